// The table viewer: one table of the open survey in a read-only grid.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QVariant>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;

namespace survey_db {

// The rows of one survey table, read once from the open survey. Long binary
// values show as their length in bytes. Nothing can be edited.
class SurveyTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // `table` must be one of the survey's tables (plain name); another name
    // gives an empty model and `error()` says why.
    explicit SurveyTableModel(const QString& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    const QString& error() const { return error_; }

  private:
    std::vector<QString> headings_;
    std::vector<std::vector<QVariant>> rows_;
    QString error_;
};

// "Database Table : <table>": shows the table named by `view_table_name`.
class Form_view_table : public QDialog {
    Q_OBJECT
  public:
    explicit Form_view_table(QWidget* parent = nullptr);

    QTableView* DBGrid_lookup;
    QLabel* Data_lookup;  // the table shown (or why none is)
    QPushButton* Command_done;

    void Command_done_Click();

  private:
    SurveyTableModel* model_;
};

}  // namespace survey_db
