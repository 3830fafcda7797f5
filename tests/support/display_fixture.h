// A small survey for the displays' tests, made the way a user makes one:
// EDI MT files written here, imported by the program's own import run.
//
//   lines "100N" and "200N", four stations each: 100, 200, 300, 400 (local
//   X the station, local Y the line's number);
//   two sample rates per station: 1024 Hz over the seven highest of the
//   twelve frequencies, 32 Hz over the seven lowest (they share 17.78 and
//   10 Hz, where both carry the same values);
//   ExHy (the component shown): resistivity base x 10^(0.05 k) at frequency
//   k (0 the highest), base 50 x station number on 100N and 200 + 50 x
//   station number on 200N; phase 80 - 5k - (station number - 1), except
//   -10 at the lowest frequency of 200N station 300 (the negative phase);
//   station 100N 200 has three repeats at 32 Hz (events 0, 1, 2 with the
//   resistivities x 0.95, x 1.3, x 1.05); event 1 (ExHy) is switched off
//   and the average recalculated, so it equals the curve;
//   every other sample rate one reading; dipole length 100.
#pragma once

#include <QString>
#include <QStringList>

namespace display_fixture {

// The twelve frequencies, highest first, as the files write them.
extern const char* const kFrequencyTexts[12];
// The station numbers 1 to 4 along a line, and the lines.
inline constexpr double kStations[4] = {100.0, 200.0, 300.0, 400.0};
extern const char* const kLines[2];

// The ExHy curve of line index (0, 1), station number (1 to 4) and
// frequency index k (0 the highest frequency).
double resistivity(int line, int station_number, int k);
double phase(int line, int station_number, int k);

// Writes the EDI files into `folder`, imports them into the open survey
// and switches the repeat off; returns the messages of the run (the last
// one the closing message) so that a test can check nothing failed.
QStringList import_into_open_survey(const QString& folder);

// A new survey file `folder`/displays.mdb with the fixture imported; it is
// closed again afterwards. Returns its path (empty when it could not be
// made, with the reason in `why`).
QString make_survey_file(const QString& folder, QString* why = nullptr);

}  // namespace display_fixture
