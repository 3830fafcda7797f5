// The table viewer: the chosen table's columns and rows, read-only.
#include "gui/survey_db/view_table.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "gui_test_env.h"
#include "survey_store_fixture.h"

using namespace survey_db;

namespace {

// These tests drive the table viewer against a fresh survey that SetUp creates and opens for each
// test. The table is chosen through the shared view_table_name, which must be set before a
// Form_view_table is constructed: title, model and message are checked straight afterwards, with
// no load call between.
class ViewTableTest : public survey_test::SurveyTestOn<testenv::ScriptedDialogs> {
  protected:
    void SetUp() override {
        SurveyTestOn::SetUp();
        make_and_open();
    }
};

TEST_F(ViewTableTest, NewSurveyHeaderShowsFifteenHeadingsAndNoRows) {
    view_table_name = QStringLiteral("SurveyHeader");
    Form_view_table form;
    EXPECT_EQ(form.windowTitle(), "Database Table : SurveyHeader");
    auto* model = form.DBGrid_lookup->model();
    EXPECT_EQ(model->columnCount(), 15);
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "PelorinVersion");
    // Each heading shows whole: its column is wider than its text.
    QHeaderView* header = form.DBGrid_lookup->horizontalHeader();
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString heading = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // The comparison is strict: a heading 60 pixels wide needs a column of at least 65.
        EXPECT_GT(header->sectionSize(c), header->fontMetrics().horizontalAdvance(heading) + 4)
            << heading.toStdString();
    }
}

TEST_F(ViewTableTest, RowsShowAndCannotBeEdited) {
    survey_database.exec("INSERT INTO FileTable (SurveyFile, Station) VALUES ('a.edi', 250)");
    survey_database.exec(
        "INSERT INTO ReadingsDataTable (DataType, FreqBinary) VALUES ('ExHy', x'0000803F00')");
    view_table_name = QStringLiteral("FileTable");
    Form_view_table form;
    EXPECT_EQ(form.windowTitle(), "Database Table : FileTable");
    auto* model = form.DBGrid_lookup->model();
    // Stops the test here if the row is absent, since the checks below read row 0.
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->data(model->index(0, 1)).toString(), "a.edi");
    EXPECT_FALSE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->setData(model->index(0, 1), "b.edi"));
    EXPECT_EQ(form.DBGrid_lookup->editTriggers(), QAbstractItemView::NoEditTriggers);

    view_table_name = QStringLiteral("ReadingsDataTable");
    Form_view_table readings;
    auto* rm = readings.DBGrid_lookup->model();
    EXPECT_EQ(rm->columnCount(), 23);
    // The blob literal x'0000803F00' has ten hex digits, hence 5 bytes; the grid gives a blob's
    // size in place of its content.
    EXPECT_EQ(rm->data(rm->index(0, 20)).toString(), "(5 bytes)");

    // A name that is not a survey table shows nothing and runs nothing.
    view_table_name = QStringLiteral("FileTable; DROP TABLE FileTable");
    Form_view_table other;
    // FileTable holds one row by now, so a lookup that accepted just the leading "FileTable" would
    // give 1 here.
    EXPECT_EQ(other.DBGrid_lookup->model()->rowCount(), 0);
    EXPECT_TRUE(other.Data_lookup->text().contains("not a table"));
    // A widget that was never shown is already invisible, so without this the last check would
    // pass even if the button did nothing.
    form.show();
    form.Command_done->click();
    EXPECT_FALSE(form.isVisible());
}

}  // namespace
