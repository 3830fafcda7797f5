// A fixture for the survey store's tests: fresh module state, and helpers
// that make and open surveys in the test's folder. The window tests put it
// over their scripted dialogs.
#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>
#include <string>

#include "import/state.h"
#include "survey_db/database_file.h"
#include "survey_db/reading_store.h"
#include "survey_db/state.h"
#include "test_env.h"

namespace survey_test {

template <class Base>
class SurveyTestOn : public Base {
  protected:
    void SetUp() override {
        Base::SetUp();
        survey_db::reset_survey_db_state();
        importer::reset_import_state();
        folder_ = testenv::fresh_folder();
    }
    void TearDown() override {
        survey_db::reset_survey_db_state();
        Base::TearDown();
    }
    // The messages the store returned, as the window shows them.
    QStringList shown;

    // The store's routines as the tests call them: on the survey at
    // `database_path` and the shared header, reading and station, each
    // message kept in `shown`.
    void create_database(int& status) {
        tell(survey_db::create_database(survey_db::database_path, status));
    }
    void open_database(int& status) {
        const QString m = survey_db::open_database(survey_db::database_path);
        if (!m.isEmpty()) status = -1;
        tell(m);
    }
    void close_database(int& status) { survey_db::close_database(status); }
    void store_header_block(int& ierr) {
        told_file_ = false;
        survey_db::store_header_block(importer::current_file_header, ierr);
        tell_store_failure(ierr);
    }
    void store_readings_data(const QString& type, int& ierr, bool* sorted = nullptr) {
        survey_db::store_readings_data(importer::current_file_header, survey_db::current_reading,
                                       type, survey_db::current_station_location, ierr, sorted);
        tell_store_failure(ierr);
    }
    void finish_file_store(int& ierr) {
        survey_db::finish_file_store(ierr);
        tell_store_failure(ierr);
    }
    void add_frequency_list(int reference_type, float rate, int n, const float* f) {
        tell(survey_db::add_frequency_list(reference_type, rate, n, f));
    }

    QString folder() const { return folder_; }
    QString path_in(const QString& name) const { return folder_ + '/' + name; }

    // A new survey file at `name`; fails the test when it could not be made.
    QString make_survey(const QString& name = QStringLiteral("survey.mdb")) {
        survey_db::database_path = path_in(name);
        int status = 0;
        survey_db::create_database(survey_db::database_path, status);
        EXPECT_EQ(status, 0);
        return survey_db::database_path;
    }
    // A new survey, opened as the current one through the database steps of
    // the open (no main window needed).
    void make_and_open(const QString& name = QStringLiteral("survey.mdb")) {
        const QString p = make_survey(name);
        const QString err = survey_db::open_database(p);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    }

    // The first column of the first row a query on the open survey gives, as
    // a whole number; -1 when it gives no row.
    static int scalar(const std::string& sql) {
        survey_db::Statement st = survey_db::survey_database.prepare(sql);
        return st.step() ? st.get_int(0) : -1;
    }
    QStringList files_in_folder() const {
        return QDir(folder_).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

  private:
    bool told_file_ = false;
    void tell(const QString& m) {
        if (!m.isEmpty()) shown << m;
    }
    // A file's failure is told once.
    void tell_store_failure(int ierr) {
        if (ierr >= 0 || told_file_) return;
        const QString m = survey_db::file_store_failure();
        if (m.isEmpty()) return;
        shown << m;
        told_file_ = true;
    }

    QString folder_;
};

using SurveyTest = SurveyTestOn<::testing::Test>;

}  // namespace survey_test
