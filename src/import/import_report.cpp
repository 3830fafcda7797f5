#include "import/import_report.h"

namespace importer {

QString import_problem_text(const QString& file, int line, const QString& what,
                            const QString& action) {
    QString text = file;
    if (line > 0) text += QStringLiteral(", line ") + QString::number(line);
    text += QStringLiteral(": ") + what;
    if (!action.isEmpty()) text += QStringLiteral(". ") + action;
    return text;
}

QString import_failure_text(const QString& file, int line, const QString& what,
                            const QString& action) {
    return QStringLiteral("An error occurred while importing the data file: ") +
           import_problem_text(file, line, what, action);
}

QString ImportReport::describe_first() const {
    if (problems.empty()) return QString();
    const auto& p = problems.front();
    return import_failure_text(file, p.line, p.what, p.action);
}

QString ImportReport::first_problem() const {
    if (problems.empty()) return QString();
    const auto& p = problems.front();
    return import_problem_text(file, p.line, p.what, p.action);
}

}  // namespace importer
