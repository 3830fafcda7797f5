/*
 * Builds the one-line fault texts of an import, each form wrapping the plain "file, line n: what.
 * action" text.
 */
#include "import/import_report.h"

namespace importer {

namespace {
constexpr QLatin1String kFailureLead("An error occurred while importing the data file: ");
}

QString import_problem_text(const QString& file, int line, const QString& what,
                            const QString& action) {
    QString text = file;
    if (line > 0) text += QStringLiteral(", line ") + QString::number(line);
    text += QStringLiteral(": ") + what;
    // The separator supplies the full stop, so `what` should come without one.
    if (!action.isEmpty()) text += QStringLiteral(". ") + action;
    return text;
}

QString import_failure_text(const QString& file, int line, const QString& what,
                            const QString& action) {
    return kFailureLead + import_problem_text(file, line, what, action);
}

QString ImportReport::describe_first() const {
    // Without this check an empty report would yield the bare lead.
    if (problems.empty()) return QString();
    return kFailureLead + first_problem();
}

QString ImportReport::first_problem() const {
    if (problems.empty()) return QString();
    const auto& p = problems.front();
    return import_problem_text(file, p.line, p.what, p.action);
}

}  // namespace importer
