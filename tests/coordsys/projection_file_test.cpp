// The definitions file projection.csv.
#include "coordsys/projection_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "base/application_files.h"
#include "coordsys/definitions.h"
#include "coordsys_fixture.h"
#include "outside/services.h"

using namespace coordsys;
using coordsys_test::lambert;
using coordsys_test::utm;

namespace {

using testenv::file_bytes;
using testenv::fresh_folder;
using testenv::write_file;

}  // namespace

// Checks writing the definition list to projection.csv, reading such a file into the list, and
// finding the default file. Most tests write a file by hand or from a filled list, read it and
// compare the list, the messages and the bytes on disk. Reading adds to the global list, so a
// round trip has to empty the list between writing and reading. Files are made in fresh folders,
// apart from the last test, which needs the real program and user folders and tidies them itself.
class ProjectionFile : public coordsys_test::CoordsysTest {};

TEST_F(ProjectionFile, WrittenFileHasHeaderCrLfAnd13Or14Fields) {
    // The bar splits the name: the part before it goes into the first field and the part after it
    // into the last, ERM. A name without a bar gives a line of 13 fields. The lines come out in
    // list order, so Lambert precedes MGA55 although it was added second.
    add_coord_definitions_to_list(utm("MGA55|GDA94 MGA 55"), messages);
    add_coord_definitions_to_list(lambert("Lambert"), messages);
    const QString path = fresh_folder() + "/projection.csv";
    ASSERT_TRUE(write_coord_projection_file(path, messages));
    // Expected lines by hand from the field order and the short number form.
    EXPECT_EQ(
        file_bytes(path),
        QByteArray(
            "Name,Datum,projection,hemisphere,Origin_Longitude,Origin_Latitude,"
            "Standard_parallel_1,Standard_parallel_2,False_easting,False_northing,"
            "Scale_factor,Zone_width,Zone_number,ERM\r\n"
            "Lambert, 20, 3, 2, 134,-32,-28,-36, 1000000, 2000000, 1, 6, 0\r\n"
            "MGA55, 12, 2, 2,-177, 0, 0, 0, 500000, 10000000, .9996, 6, 55,GDA94 MGA 55\r\n"));
}

TEST_F(ProjectionFile, WrittenFileReadsBackToTheSameList) {
    // The three names hold a comma, quotes, and a bar together with a comma, each of which could
    // upset the splitting into fields. The long latitude shows that the short number form drops no
    // digits.
    CoordSystem odd = lambert("Name, with comma", -28.123456789012, -36.5);
    odd.scale_factor = 0.99962;
    add_coord_definitions_to_list(odd, messages);
    add_coord_definitions_to_list(utm("Quoted \"grid\"", 54), messages);
    add_coord_definitions_to_list(utm("MGA55 | GDA94, zone 55", 55), messages);
    const QStringList names = list_names();
    // Copies, because the reset below empties the list. They count from 0 while coord_system_entry
    // counts from 1, hence the i - 1 in the comparison.
    std::vector<CoordSystem> before(coord_system_list.begin(), coord_system_list.begin() + 3);
    const QString path = fresh_folder() + "/projection.csv";
    ASSERT_TRUE(write_coord_projection_file(path, messages));

    reset_coordsys_state();
    int status = 5;
    read_coord_projection_file(path, status, messages);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(list_names(), names);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(compare_coordinate_system_values(coord_system_entry(i), before[i - 1])) << i;
    // The file has no field for validity, so a true flag shows that reading also decodes the
    // definition.
    EXPECT_TRUE(coord_system_entry(1).valid);
}

TEST_F(ProjectionFile, ReaderAcceptsEveryLineEndAndPassesOverNonDefinitions) {
    const QByteArray ends[] = {"\r\n", "\n", "\r"};
    for (const QByteArray& e : ends) {
        // Without this, the second pass would find A and B still listed from the first and prove
        // nothing about its own line end.
        reset_coordsys_state();
        const QString path = fresh_folder() + "/p.csv";
        write_file(path, "header" + e + e + "None of these" + e +
                             "A, 12.5, 2, 2,-177, 0, 0, 0, 500000, 0, .9996, 6, 54" + e +
                             "B, 13.5, 2, 1,-177, 0, 0, 0, 500000, 0, .9996, 6, 53,  ERM b " + e);
        int status = 0;
        read_coord_projection_file(path, status, messages);
        // The blank line and the line without fields are passed over without ending the read. The
        // fourteenth field loses its outer blanks and is joined to the name as B | ERM b.
        ASSERT_EQ(list_names(), (QStringList{"A", "B | ERM b"})) << e.toHex().toStdString();
        // 12.5 and 13.5 both lie halfway and go to the even neighbours 12 and 14.
        EXPECT_EQ(coord_system_entry(1).datum, 12);  // halves to even
        EXPECT_EQ(coord_system_entry(2).datum, 14);
    }
}

TEST_F(ProjectionFile, FileWithoutDefinitionsIsLeftUntouchedAndSaysSo) {
    const QString path = fresh_folder() + "/projection.csv";
    const QByteArray content = "Name,Datum\r\n\r\nNone\r\n";
    write_file(path, content);
    int status = 0;
    read_coord_projection_file(path, status, messages);
    EXPECT_EQ(coord_system_count, 0);
    // A file that yields nothing is neither rewritten nor set aside as a backup; the one sign of
    // it is a message naming the path.
    EXPECT_EQ(file_bytes(path), content);
    EXPECT_FALSE(QFile::exists(path + ".bak"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages.front().contains(path));
}

TEST_F(ProjectionFile, BadLineEndsReadingWithFileAndLine) {
    const QString path = fresh_folder() + "/p.csv";
    write_file(path,
               "header\n"
               "A, 12, 2, 2,-177, 0, 0, 0, 500000, 0, .9996, 6, 54\n"
               "B, 12, 2, 2,-177, 0, 0, 0, 500000, 0, x, 6, 53\n"
               "C, 12, 2, 2,-177, 0, 0, 0, 500000, 0, .9996, 6, 52\n"
               "D, 12, 2, 2, 0\n");
    int status = 0;
    read_coord_projection_file(path, status, messages);
    EXPECT_EQ(status, -1);
    // What was read before the bad line stays in the list, although the status is -1. A caller
    // can't take a failed read to mean an unchanged list.
    EXPECT_EQ(list_names(), (QStringList{"A"}));
    ASSERT_EQ(messages.size(), 1u);
    const QString m = messages.front();
    EXPECT_TRUE(m.startsWith("An error occured while reading the projection definitions: "));
    EXPECT_TRUE(m.contains(path + ", line 3")) << m.toStdString();
}

TEST_F(ProjectionFile, NothingWrittenForAnEmptyListAndFailuresKeepTheOldFile) {
    const QString path = fresh_folder() + "/projection.csv";
    write_file(path, "old");
    // An empty list counts as success but writes nothing, so true does not promise that the file
    // was renewed.
    EXPECT_TRUE(write_coord_projection_file(path, messages));  // empty list
    EXPECT_EQ(file_bytes(path), "old");

    add_coord_definitions_to_list(utm("A"), messages);
    // The folder is never made, so the file can't be opened for writing.
    const QString bad = testenv::temp_dir() + "/no such folder/projection.csv";
    EXPECT_FALSE(write_coord_projection_file(bad, messages));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages.front().startsWith(
        "An error occurred while writing the coordinate projection file " + bad + ": "));
}

TEST_F(ProjectionFile, DefaultFileIsFetchedFromTheUserFolder) {
    // The program folder lacks projection.csv; the per-user folder has it.
    const QString program = outside::program_folder() + "/projection.csv";
    QFile::remove(program);
    const QString user = outside::user_data_folder() + "/projection.csv";
    write_file(user, "h\nUser grid, 12, 2, 2,-177, 0, 0, 0, 500000, 0, .9996, 6, 54\n");
    // A name of blanks gives an empty result and does not fall back to projection.csv; that
    // default belongs to the reader.
    EXPECT_EQ(base::find_application_file("   "), QString());
    int status = 0;
    // An empty path asks for the default file. As the program folder has none, the user's copy is
    // brought there first and then read, which the equal bytes below confirm.
    read_coord_projection_file(QString(), status, messages);
    EXPECT_EQ(list_names(), (QStringList{"User grid"}));
    EXPECT_EQ(file_bytes(program), file_bytes(user));
    EXPECT_EQ(base::find_application_file(" " + program + " "), program);  // present: trimmed
    QFile::remove(program);
    // Both copies must go before the last check, since a remaining user copy could be fetched
    // again. It also keeps this grid out of other tests that look for the default file.
    QFile::remove(user);
    EXPECT_EQ(base::find_application_file(program), QString());
}
