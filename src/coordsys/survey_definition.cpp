/*
 * Moves the open survey's coordinate system between memory and its database table. Opening resets
 * the definition in memory, fills it from the table and decodes it, so that nothing of the
 * previous survey remains. Adopting an edited definition goes the other way: a copy is decoded,
 * then replaces the one in memory, then is saved. Saving leaves a single row, while reading takes
 * the row with the highest ID, so tables holding several rows can be read too.
 */
#include "coordsys/survey_definition.h"

#include "coordsys/definitions.h"
#include "survey_db/record_helpers.h"
#include "survey_db/state.h"

namespace coordsys {

using survey_db::DbError;

void read_projection_definition(CoordSystem& cs, int& status) {
    (void)status;
    if (!survey_db::survey_database.is_open()) return;
    try {
        auto st = survey_db::survey_database.prepare(
            "SELECT Name, Projection, Datum, Hemisphere, OriginLongitude, OriginLatitude, "
            "StandardParallel1, StandardParallel2, FalseEasting, FalseNorthing, ScaleFactor, "
            "ZoneWidth, ZoneNumber FROM [Projection Defintion Table] ORDER BY ID DESC LIMIT 1");
        if (!st.step()) return;
        if (!st.is_null(0)) cs.Name = st.get_text(0);
        // The targets must follow the column order of the query, where Projection comes before
        // Datum. Columns 1 to 3 go to these, 4 to 11 to the doubles and 12 to the zone number.
        int* ints[] = {&cs.projection, &cs.datum, &cs.hemisphere};
        for (int i = 0; i < 3; ++i)
            if (!st.is_null(1 + i)) *ints[i] = st.get_int(1 + i);
        double* doubles[] = {&cs.Origin_Longitude,    &cs.Origin_Latitude, &cs.Standard_parallel_1,
                             &cs.Standard_parallel_2, &cs.false_easting,   &cs.false_northing,
                             &cs.scale_factor,        &cs.zone_width};
        for (int i = 0; i < 8; ++i)
            if (!st.is_null(4 + i)) *doubles[i] = st.get_double(4 + i);
        if (!st.is_null(12)) cs.zone_number = st.get_int(12);
    } catch (const DbError&) {
        // A survey without the table, or one that cannot be read, keeps
        // the definition as it was.
    }
}

bool save_projection_definition(const CoordSystem& cs, QStringList& messages) {
    // Tested before the database is looked at, so a name that is too long is reported even with no
    // survey open. A name of 32 characters passes, one of 33 does not.
    if (cs.Name.size() > kSurveyDefinitionNameWidth) {
        messages << (QStringLiteral(
                         "The coordinate system name \"%1\" is longer than the %2 characters a "
                         "survey can hold; the survey's coordinate system was not saved.")
                         .arg(cs.Name)
                         .arg(kSurveyDefinitionNameWidth));
        return false;
    }
    // This failure gives no message; the caller sees only the result.
    if (!survey_db::survey_database.is_open()) return false;
    auto& db = survey_db::survey_database;
    try {
        survey_db::Transaction tx(db);
        // 0 stands for no row found, which makes the code below add one.
        int id = 0;
        {
            // The inner block ends the lookup statement's life before the writing starts.
            auto find = db.prepare("SELECT ID FROM [Projection Defintion Table] WHERE Name = ?1");
            find.bind_all(cs.Name);
            if (find.step()) id = find.get_int(0);
        }
        if (id == 0) {
            // The new row gets only its ID and name; the update that follows fills the other
            // columns for new and existing rows alike.
            id = survey_db::next_id(QStringLiteral("[Projection Defintion Table]"),
                                    QStringLiteral("ID"));
            auto ins =
                db.prepare("INSERT INTO [Projection Defintion Table] (ID, Name) VALUES (?1, ?2)");
            ins.bind_all(id, cs.Name);
            ins.run();
        }
        // The zone width is stored as it is: a fraction is kept, not rounded.
        auto upd = db.prepare(
            "UPDATE [Projection Defintion Table] SET Projection = ?1, Datum = ?2, Hemisphere = ?3, "
            "OriginLongitude = ?4, OriginLatitude = ?5, StandardParallel1 = ?6, "
            "StandardParallel2 = ?7, FalseEasting = ?8, FalseNorthing = ?9, ScaleFactor = ?10, "
            "ZoneWidth = ?11, ZoneNumber = ?12 WHERE ID = ?13 AND Name = ?14");
        upd.bind_all(cs.projection, cs.datum, cs.hemisphere, cs.Origin_Longitude,
                     cs.Origin_Latitude, cs.Standard_parallel_1, cs.Standard_parallel_2,
                     cs.false_easting, cs.false_northing, cs.scale_factor, cs.zone_width,
                     cs.zone_number, id, cs.Name);
        upd.run();
        // Comes after the row has been written, so that one row is left. Rows of the same name
        // under another ID are removed as well.
        auto others = db.prepare(
            "DELETE FROM [Projection Defintion Table] WHERE NOT (ID = ?1 AND Name = ?2)");
        others.bind_all(id, cs.Name);
        others.run();
        // The commit is last, so the rewritten row and the removals take effect together.
        tx.commit();
        return true;
    } catch (const DbError& e) {
        messages << (QStringLiteral(
                         "An error occurred while saving the survey's coordinate system: ") +
                     e.description());
        return false;
    }
}

bool adopt_survey_coord_system(const CoordSystem& edited, const QString& name,
                               QStringList& messages) {
    // Works on a copy because decoding writes into its argument; a refusal then leaves both the
    // edited definition and the survey's own untouched.
    CoordSystem candidate = edited;
    candidate.Name = name;
    int status = -1;
    decode_coordinate_system(candidate, status, messages);
    if (status != 0) return false;
    survey_coord_system = candidate;
    // A failed save does not undo the adoption: the new definition stays in memory and the result
    // is still true.
    save_projection_definition(candidate, messages);
    return true;
}

void reset_survey_coord_system() { survey_coord_system = CoordSystem{}; }

void open_survey_coord_system(int& status, QStringList& messages) {
    // Columns without a value keep what is in the definition, so it has to be blank before the
    // reading.
    reset_survey_coord_system();
    read_projection_definition(survey_coord_system, status);
    // The reading does not change status, so this tests what the caller passed in: after an
    // earlier failure the definition is read but not decoded.
    if (status != 0) return;
    // A stored definition that does not decode is reported and stays not
    // valid; the survey itself still opens.
    int decoded = 0;
    decode_coordinate_system(survey_coord_system, decoded, messages);
}

}  // namespace coordsys
