// A fixture for the survey store's tests: scripted dialogs, fresh module
// state, and helpers that make and open surveys in the test's folder.
#pragma once

#include <QDir>
#include <QFile>
#include <QUuid>
#include <string>

#include "import/state.h"
#include "survey_db/database_file.h"
#include "survey_db/state.h"
#include "test_env.h"

namespace survey_test {

class SurveyTest : public testenv::ScriptedDialogs {
  protected:
    void SetUp() override {
        ScriptedDialogs::SetUp();
        survey_db::reset_survey_db_state();
        importer::reset_import_state();
        folder_ = testenv::temp_dir() + '/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QDir().mkpath(folder_);
    }
    void TearDown() override {
        survey_db::reset_survey_db_state();
        ScriptedDialogs::TearDown();
    }
    QString folder() const { return folder_; }
    QString path_in(const QString& name) const { return folder_ + '/' + name; }

    // A new survey file at `name`; fails the test when it could not be made.
    QString make_survey(const QString& name = QStringLiteral("survey.mdb")) {
        survey_db::database_path = path_in(name);
        int status = 0;
        survey_db::create_database(status);
        EXPECT_EQ(status, 0);
        return survey_db::database_path;
    }
    // A new survey, opened as the current one through the database steps of
    // the open (no main window needed).
    void make_and_open(const QString& name = QStringLiteral("survey.mdb")) {
        const QString p = make_survey(name);
        const QString err = survey_db::open_survey_file(p);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    }

    // The first column of the first row a query on the open survey gives, as
    // a whole number; -1 when it gives no row.
    static int scalar(const std::string& sql) {
        survey_db::Statement st = survey_db::survey_database.prepare(sql);
        return st.step() ? st.get_int(0) : -1;
    }
    static void write_file(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray bytes_of(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }
    QStringList files_in_folder() const {
        return QDir(folder_).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

  private:
    QString folder_;
};

}  // namespace survey_test
