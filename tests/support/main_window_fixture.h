// The main window with a copy of the display fixture survey (made once per
// test program by the suite) ready to be opened from the File menu.
#pragma once

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <memory>
#include <string>

#include "display_data/state.h"
#include "display_fixture.h"
#include "gui/displays/state.h"
#include "gui/frame/form_main.h"
#include "gui/main_window/file_commands.h"
#include "gui/main_window/form_main_handlers.h"
#include "gui/main_window/startup.h"
#include "gui/main_window/state.h"
#include "gui_test_env.h"
#include "reduction/state.h"
#include "survey_db/sqlite_db.h"
#include "survey_db/state.h"

namespace main_window_test {

inline void reset_everything() {
    survey_db::reset_survey_db_state();
    display_data::reset_display_state();
    reduction::reset_reduction_state();
    main_window::reset_main_window_state();
    displays::reset_displays_state();
}

class MainWindowWithSurvey : public testenv::ScriptedDialogs {
  protected:
    // The suite's survey, made once under the test folder `name`.
    static void build_survey(const QString& name) {
        QString why;
        built() = display_fixture::make_survey_file(testenv::temp_dir() + '/' + name, &why);
        ASSERT_FALSE(built().isEmpty()) << why.toStdString();
    }
    static QString& built() {
        static QString path;
        return path;
    }

    void SetUp() override {
        ScriptedDialogs::SetUp();
        ASSERT_FALSE(built().isEmpty());
        reset_everything();
        folder_ = testenv::fresh_folder();
        path_ = folder_ + QStringLiteral("/survey.mdb");
        ASSERT_TRUE(QFile::copy(built(), path_));
        form_ = std::make_unique<frame::Form_main>();
        main_window::connect_form_main_handlers(*form_);
        main_window::connect_file_commands(*form_);
        main_window::Form_main_Load(*form_);
        form_->resize(1400, 980);
        form_->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        form_.reset();
        reset_everything();
        ScriptedDialogs::TearDown();
    }

    // File > Open Database with the copy of the fixture survey.
    void open_survey() {
        script().file_answers.push_back(path_);
        form_->menu_database_file[1]->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(survey_db::database_open);
    }

    // Picks `data_type` in the main window's data type list as a user does.
    void choose_data_type(const QString& data_type) {
        const int i = form_->Combo_data_type->findText(data_type);
        ASSERT_GE(i, 0) << data_type.toStdString();
        form_->Combo_data_type->setCurrentIndex(i);
        emit form_->Combo_data_type->activated(i);
        QApplication::processEvents();
        ASSERT_EQ(display_data::current_selection.data_type, data_type);
    }

    // The ID of the current station's merged record.
    static int merged_id() {
        const auto& sel = display_data::current_selection;
        return display_data::profile_data.merged_ids[static_cast<size_t>(sel.profile_column)];
    }
    // A column of a readings row as SQLite quotes it: the stored bytes,
    // comparable exactly.
    static QString quoted(int id, const char* column) {
        survey_db::Statement st = survey_db::survey_database.prepare(
            std::string("SELECT quote(") + column + ") FROM ReadingsDataTable WHERE ID = ?");
        st.bind_all(id);
        return st.step() ? st.get_text(0) : QString();
    }

    QString folder_, path_;
    std::unique_ptr<frame::Form_main> form_;
};

}  // namespace main_window_test
