/*
 * Builds a survey whose curves follow two formulas, so that a test can compute the value it
 * expects. section() turns the formulas into EDI text, and import_into_open_survey() writes
 * sixteen files (2 lines x 4 stations x 2 rates) and hands them to run_import() through the
 * importer's shared state. It then switches one repeat off in the database and rebuilds the
 * records that depend on it. make_survey_file() puts this between creating and closing a database;
 * import_into_open_survey() called on its own needs a survey that is already open.
 */
#include "display_fixture.h"

#include <QDir>
#include <QFile>
#include <cmath>

#include "import/import_run.h"
#include "import/state.h"
#include "reduction/reduced_records.h"
#include "survey_db/database_file.h"
#include "survey_db/state.h"

namespace display_fixture {

// Neighbours differ by a factor of 10^0.25, four steps to a decade: 100, 56.23, 31.62, 17.78, 10.
const char* const kFrequencyTexts[12] = {"316.2", "177.8", "100",   "56.23", "31.62", "17.78",
                                         "10",    "5.623", "3.162", "1.778", "1",     "0.5623"};
const char* const kLines[2] = {"100N", "200N"};

double resistivity(int line, int station_number, int k) {
    const double base = line == 0 ? 50.0 * station_number : 200.0 + 50.0 * station_number;
    return base * std::pow(10.0, 0.05 * k);
}

double phase(int line, int station_number, int k) {
    // The formula would give 80 - 55 - 2 = 23 here. Its lowest value over the survey is 22, so
    // this point is the single negative phase.
    if (line == 1 && station_number == 3 && k == 11) return -10.0;
    return 80.0 - 5.0 * k - (station_number - 1);
}

namespace {

QString numbers(const std::vector<double>& values) {
    QStringList texts;
    // Nine significant digits are enough to bring a float back exactly.
    for (double v : values) texts << QString::number(v, 'g', 9);
    return texts.join(QLatin1Char(' ')) + QLatin1Char('\n');
}

// One section over frequencies `first` to `first + 6`, resistivities scaled.
QString section(int line, int station_number, int first, double scale) {
    // The counts of 7 here and in the block headings must match the loops below. `first` may be at
    // most 5, as k runs to first + 6 and there are twelve frequencies.
    QString s = QStringLiteral(">=MTSECT\nNFREQ=7\n>FREQ //7\n");
    QStringList f;
    for (int k = first; k < first + 7; ++k) f << QLatin1String(kFrequencyTexts[k]);
    s += f.join(QLatin1Char(' ')) + QLatin1Char('\n');
    std::vector<double> rho_xy, phs_xy, rho_yx, phs_yx, two, ten;
    for (int k = first; k < first + 7; ++k) {
        rho_xy.push_back(resistivity(line, station_number, k) * scale);
        phs_xy.push_back(phase(line, station_number, k));
        rho_yx.push_back(resistivity(line, station_number, k) * 1.2 * scale);
        phs_yx.push_back(phase(line, station_number, k) - 180.0);
        two.push_back(2.0);
        ten.push_back(10.0);
    }
    // The blocks hold references, so `two` and `ten` serve two blocks each without a copy, and the
    // vectors must outlive this array.
    const struct {
        const char* name;
        const std::vector<double>& values;
    } blocks[] = {{"RHOXX", two},    {"PHSXX", ten},    {"RHOXY", rho_xy}, {"PHSXY", phs_xy},
                  {"RHOYX", rho_yx}, {"PHSYX", phs_yx}, {"RHOYY", two},    {"PHSYY", ten}};
    for (const auto& b : blocks)
        s += QStringLiteral(">%1 //7\n").arg(QLatin1String(b.name)) + numbers(b.values);
    return s;
}

void write(const QString& path, const QString& text) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text.toLatin1());
}

}  // namespace

QStringList import_into_open_survey(const QString& folder) {
    using namespace importer;
    // The reset comes before the header fields, decode rules and file list are filled in, so that
    // it cannot wipe them.
    reset_import_state();
    current_file_header.ReferenceType = 0;
    current_file_header.ReductionType = 0;
    // "100N_0200_0032.edi": line, station and sample rate from the name.
    file_name_decode_rules[row_line] = {true, 1, 4, QString()};
    // Start positions count from 1: in "100N_0200_0032" the line is characters 1 to 4, the station
    // 6 to 9 and the sample rate 11 to 14.
    file_name_decode_rules[row_station] = {true, 6, 4, QString()};
    file_name_decode_rules[row_event] = {false, 0, 0, QStringLiteral("0")};
    file_name_decode_rules[row_sample_rate] = {true, 11, 4, QString()};
    const QString head = QStringLiteral(
        ">HEAD\nFILEDATE=03/15/05\n>=DEFINEMEAS\n>HMEAS ID=1 CHTYPE=HX AZM=0\n"
        ">HMEAS ID=2 CHTYPE=HY AZM=90\n>EMEAS ID=3 CHTYPE=EX X=0 Y=0\n>EMEAS ID=4 CHTYPE=EY\n");
    listed_files.clear();
    for (int line = 0; line < 2; ++line)
        for (int s = 1; s <= 4; ++s)
            for (int rate : {1024, 32}) {
                // Station and rate are padded to four digits because the decode rules read fixed
                // positions: 32 has to appear as "0032".
                const QString name = QStringLiteral("%1_%2_%3.edi")
                                         .arg(QLatin1String(kLines[line]))
                                         .arg(int(kStations[s - 1]), 4, 10, QLatin1Char('0'))
                                         .arg(rate, 4, 10, QLatin1Char('0'));
                const int first = rate == 1024 ? 0 : 5;
                QString text = head;
                // Three sections in one file make the repeats. The mean of 0.95 and 1.05 is 1,
                // which gives the curve back once 1.3 is switched off; with all three it would be
                // 1.1.
                if (line == 0 && s == 2 && rate == 32)
                    for (double scale : {0.95, 1.3, 1.05}) text += section(line, s, first, scale);
                else
                    text += section(line, s, first, 1.0);
                write(folder + QLatin1Char('/') + name, text + QStringLiteral(">END\n"));
                listed_files.push_back({folder, name});
            }
    ImportRunSettings settings;
    settings.import_directory = folder;
    const ImportRunResult result = run_import(1, settings);
    QStringList messages = result.messages_for_user();

    // The outlier of the three repeats is switched off, as the repeat grid
    // would, and its average and the station's merge recalculated.
    auto st = survey_db::survey_database.prepare(
        "UPDATE ReadingsDataTable SET UseReading = 0 WHERE LineNumber = ? AND Station = ? AND "
        "SampleRate = ? AND EventNumber = 1 AND DataType = ? AND ReductionType = 0");
    st.bind_all(QStringLiteral("100N"), 200.0, 32.0f, QStringLiteral("ExHy"));
    st.run();
    const reduction::ReductionKey key{QStringLiteral("100N"), 200.0, 0, 32.0f,
                                      QStringLiteral("ExHy"), 100.0f};
    // A braced list is evaluated from left to right, so the average is rebuilt before the merge.
    // Failures are put in front, which keeps the closing message last and makes make_survey_file()
    // reject the run.
    for (const auto& rec :
         {reduction::calculate_average_data(key), reduction::calculate_merged_data(key)})
        if (!rec.failure.isEmpty()) messages.prepend(rec.failure);
    return messages;
}

QString make_survey_file(const QString& folder, QString* why) {
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/displays.mdb");
    // A file left from an earlier call is removed so that the database starts empty.
    QFile::remove(path);
    int status = 0;
    const QString made = survey_db::create_database(path, status);
    if (status < 0) {
        if (why) *why = made;
        return QString();
    }
    // open_database() reports failure by its text; an empty string means that the survey is open.
    const QString opened = survey_db::open_database(path);
    if (!opened.isEmpty()) {
        if (why) *why = opened;
        return QString();
    }
    const QStringList messages = import_into_open_survey(folder);
    // Closing comes before the messages are judged, so the survey is shut on the failure path too.
    survey_db::close_database(status);
    survey_db::database_open = false;
    // Success is exactly one message, the closing one. One more message of whatever kind fails the
    // fixture, and the size test keeps front() off an empty list.
    if (messages.size() != 1 ||
        !messages.front().startsWith(QLatin1String("Data import complete"))) {
        if (why) *why = messages.join(QLatin1Char('\n'));
        return QString();
    }
    return path;
}

}  // namespace display_fixture
