// A survey opened in the test's folder with the import settings of a plain
// run: data type "Not Remote Referenced", reduction "Raw", the line, event
// and sample rate given as specified values, start station 100, step 50.
#pragma once

#include <QFile>
#include <QFileInfo>
#include <iterator>

#include "import/import_run.h"
#include "import/state.h"
#include "survey_db/reading_rows.h"
#include "survey_store_fixture.h"
#include "test_env.h"

namespace import_test {

// The lines of a run's closing message under "Files that failed:", one per
// file with a fault.
inline QStringList failed_files(const QString& closing) {
    const QString heading = QStringLiteral("\n\nFiles that failed:\n");
    const qsizetype at = closing.indexOf(heading);
    if (at < 0) return {};
    return closing.mid(at + heading.size()).section(QStringLiteral("\n\n"), 0, 0).split('\n');
}

class ImportRun : public survey_test::SurveyTest {
  public:
    // The bytes of a fixture under tests/data.
    static QByteArray fixture(const QString& relative) {
        QFile f(testenv::data_path(relative));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relative.toStdString();
        return f.readAll();
    }

  protected:
    void SetUp() override {
        survey_test::SurveyTest::SetUp();
        make_and_open();
        auto& h = importer::current_file_header;
        h.ReferenceType = 0;
        h.ReductionType = 0;
        specify("100N", "0", "1");
        settings.start_station = "100";
        settings.station_step = "50";
        settings.import_directory = folder();
    }
    // The specified values of the line, event and sample-rate rows (the
    // station row's value is checked but never used).
    void specify(const char* line, const char* event, const char* rate) {
        const char* values[5] = {"", line, "0", event, rate};
        for (int row = 1; row <= 4; ++row)
            importer::file_name_decode_rules[size_t(row)] = {false, 0, 0,
                                                             QLatin1String(values[row])};
    }
    // Lists a file of these bytes (written to the test's folder unless
    // they are null: a file listed and then deleted).
    void list(const QString& name, const QByteArray& bytes) {
        if (!bytes.isNull()) testenv::write_file(path_in(name), bytes);
        importer::listed_files.push_back({folder(), name});
    }
    // Lists the broken files `cases` (each with `name`, `bytes` and what the
    // run `says` after the file's name), then the good file, runs the import
    // and expects each broken file told in its row's words and the good one
    // imported.
    template <class Cases>
    void expect_broken_files_told(const Cases& cases, const QString& good_name,
                                  const QByteArray& good_bytes) {
        for (const auto& c : cases) list(c.name, c.bytes);
        list(good_name, good_bytes);
        const auto r = importer::run_import(1, settings);
        const QStringList shown = r.messages_for_user();
        const int bad = static_cast<int>(std::size(cases));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith(
            QStringLiteral("Data import complete\n\n1 file imported, %1 failed, 0 skipped\n\n")
                .arg(bad)))
            << shown[0].toStdString();
        const QStringList told = failed_files(shown[0]);
        ASSERT_EQ(told.size(), bad) << shown[0].toStdString();
        for (int k = 0; k < bad; ++k)
            EXPECT_TRUE(told[k].startsWith(QLatin1String(cases[k].name) + cases[k].says))
                << told[k].toStdString();
    }

    // Row counts of the tables an import writes.
    static std::vector<int> table_counts() {
        std::vector<int> n;
        for (const char* t : {"FileTable", "ReadingsDataTable", "StationsTable",
                              "LocationLookupTable", "ReadingsFrequencyTable"})
            n.push_back(scalar(std::string("SELECT COUNT(*) FROM ") + t));
        return n;
    }
    // The readings stored from files (ReductionType 0), in the order of
    // their file, event and data type.
    static std::vector<survey_db::ReadingRow> raw_readings() {
        std::vector<survey_db::ReadingRow> rows;
        auto st = survey_db::survey_database.prepare(
            std::string("SELECT ") + survey_db::kReadingRowColumns +
            " FROM ReadingsDataTable WHERE ReductionType = 0 ORDER BY FileID, EventNumber, "
            "DataType");
        while (st.step()) {
            rows.emplace_back();
            survey_db::reading_row_from(st, rows.back());
        }
        return rows;
    }
    // The map X, map Y and elevation of a station; empty when it is not stored.
    static std::vector<double> station_position(const QString& line, double station) {
        auto st = survey_db::survey_database.prepare(
            "SELECT MapX, MapY, Elevation FROM StationsTable WHERE SurveyLine = ? AND Station = ?");
        st.bind_all(line, station);
        if (!st.step()) return {};
        return {st.get_double(0), st.get_double(1), st.get_double(2)};
    }
    importer::ImportRunSettings settings;
};

}  // namespace import_test
