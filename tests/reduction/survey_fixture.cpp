/*
 * Backs tests with a real survey database on disk, reached through the global
 * survey_db::survey_database. The row helpers prepare their statements on that global, so
 * open_new_survey has to run first.
 */
#include "survey_fixture.h"

#include <QFile>
#include <gtest/gtest.h>

#include "survey_db/database_file.h"
#include "survey_db/reading_values.h"
#include "survey_db/state.h"
#include "test_env.h"

namespace reduction_test {

QString open_new_survey(const QString& name) {
    survey_db::reset_survey_db_state();
    const QString path = testenv::temp_dir() + '/' + name;
    QFile::remove(path);
    survey_db::database_path = path;
    int status = 0;
    survey_db::create_database(status);
    // EXPECT rather than ASSERT, which cannot be used in a function returning a value; after a
    // failure the code still goes on to open the path.
    EXPECT_EQ(status, 0) << "creating " << path.toStdString();
    survey_db::survey_database.open(path);
    survey_db::database_open = true;
    return path;
}

int add_frequency_row(int reference_type, const std::vector<float>& freqs,
                      const std::vector<int32_t>& flags, int extra) {
    // Taken from freqs alone and used for both blobs, so flags needs at least as many entries.
    const int n = static_cast<int>(freqs.size());
    QByteArray fb = survey_db::pack_floats(freqs.data(), n);
    QByteArray mb = survey_db::pack_int32s(flags.data(), n);
    // NumFrequencies stays n: 3 frequencies with extra 4 store 3, while both blobs grow by 4
    // bytes.
    fb.append(extra, '\x7f');
    mb.append(extra, '\x7f');
    auto st = survey_db::survey_database.prepare(
        "INSERT INTO ReadingsFrequencyTable (ReferenceType, NumFrequencies, FreqBinary, "
        "MaskBinary) VALUES (?, ?, ?, ?)");
    st.bind_all(reference_type, n, fb, mb);
    st.run();
    return static_cast<int>(survey_db::survey_database.last_insert_rowid());
}

QByteArray frequency_blob(int row_id, const char* column) {
    // A placeholder can bind only values, not a column name, hence the concatenation.
    auto st = survey_db::survey_database.prepare(
        std::string("SELECT ") + column + " FROM ReadingsFrequencyTable WHERE ID = ?");
    st.bind_all(row_id);
    // An unknown ID gives an empty array, not a failure.
    return st.step() ? st.get_blob(0) : QByteArray();
}

}  // namespace reduction_test
