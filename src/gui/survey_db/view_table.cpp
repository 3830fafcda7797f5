/*
 * Copies one whole table of the open survey into memory and shows it in a read-only grid. The
 * model's constructor does all the database work, and the view is then served from the copied
 * rows, so later changes to the survey do not appear. A database error is kept as text instead of
 * being passed on, and the dialog shows it in the label that otherwise holds the table's name. The
 * dialog takes the table from the shared `view_table_name`, which must be set before it is
 * constructed.
 */
#include "gui/survey_db/view_table.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "survey_db/schema.h"
#include "survey_db/state.h"

namespace survey_db {

SurveyTableModel::SurveyTableModel(const QString& table, QObject* parent)
    : QAbstractTableModel(parent) {
    const TableDef* def = find_table(table.toStdString());
    if (!def) {
        error_ = QStringLiteral("%1 is not a table of the survey").arg(table);
        return;
    }
    // The schema's headings go in first, so that a query that cannot be prepared still leaves the
    // grid with its columns.
    for (const auto& c : def->columns) headings_.push_back(QString::fromLatin1(c.name));
    try {
        // The table's name comes from the schema, never from the caller.
        Statement st = survey_database.prepare(std::string("SELECT * FROM ") + def->name);
        // The statement's own columns replace the schema's, so headings and row cells agree in
        // number and order; `data` relies on that.
        headings_.clear();
        for (int c = 0; c < st.column_count(); ++c) headings_.push_back(st.column_name(c));
        while (st.step()) {
            std::vector<QVariant> row;
            row.reserve(headings_.size());
            for (int c = 0; c < st.column_count(); ++c) {
                switch (st.column_kind(c)) {
                    case ColumnKind::Null:
                        // An invalid QVariant stands for NULL and keeps the later values of the
                        // row under their own headings.
                        row.emplace_back();
                        break;
                    case ColumnKind::Integer:
                        row.emplace_back(static_cast<qlonglong>(st.get_int64(c)));
                        break;
                    case ColumnKind::Real:
                        row.emplace_back(st.get_double(c));
                        break;
                    case ColumnKind::Text:
                        row.emplace_back(st.get_text(c));
                        break;
                    case ColumnKind::Blob:
                        row.emplace_back(QStringLiteral("(%1 bytes)").arg(st.get_blob(c).size()));
                        break;
                }
            }
            rows_.push_back(std::move(row));
        }
    } catch (const DbError& e) {
        // Rows read before the error stay in the model, so a grid with rows can still come with an
        // error text.
        error_ = e.description();
    }
}

int SurveyTableModel::rowCount(const QModelIndex& parent) const {
    // Qt asks for the children of a cell through a valid parent; a flat table has none.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SurveyTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headings_.size());
}

QVariant SurveyTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    // There is no range check: the index must lie within `rowCount` and `columnCount`, as those a
    // view obtains from this model do.
    return rows_[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
}

QVariant SurveyTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) {
        if (section >= 0 && section < static_cast<int>(headings_.size()))
            return headings_[static_cast<size_t>(section)];
        return {};
    }
    // Rows are numbered from 1, so section 0 shows "1".
    return section + 1;
}

Qt::ItemFlags SurveyTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;  // never editable
}

Form_view_table::Form_view_table(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Database Table : ") + view_table_name);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    DBGrid_lookup = new QTableView(this);
    DBGrid_lookup->setObjectName(QStringLiteral("DBGrid_lookup"));
    DBGrid_lookup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // `setModel` takes no ownership; the dialog as parent deletes the model.
    model_ = new SurveyTableModel(view_table_name, this);
    DBGrid_lookup->setModel(model_);
    // Every column wide enough for its heading and its first rows' values.
    DBGrid_lookup->horizontalHeader()->setResizeContentsPrecision(200);
    // This has to follow `setModel`, as before it there are no columns to measure.
    DBGrid_lookup->resizeColumnsToContents();
    Data_lookup = new QLabel(this);
    Data_lookup->setObjectName(QStringLiteral("Data_lookup"));
    Data_lookup->setText(model_->error().isEmpty() ? view_table_name : model_->error());
    Command_done = new QPushButton(QStringLiteral("Done"), this);
    Command_done->setObjectName(QStringLiteral("Command_done"));
    QFont bold = Command_done->font();
    bold.setBold(true);
    Command_done->setFont(bold);
    connect(Command_done, &QPushButton::clicked, this, [this] { Command_done_Click(); });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Data_lookup, 1);
    bottom->addWidget(Command_done);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid_lookup, 1);
    layout->addLayout(bottom);
    resize(640, 420);
}

void Form_view_table::Command_done_Click() { close(); }

}  // namespace survey_db
