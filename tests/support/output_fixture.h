// A small survey for the output files of a line, made with the program's
// own store and reduction.
//
// Reference type 0, data type ExHy, dipole 50 m, one sample rate (32), one
// reading per station, so each merged record holds the reading's values.
// The frequency list: 0.1, 9.9996, 10, 300 (switched off), 999.96, 1000 and
// 12345.6 Hz.
//
//  line  stations                      what it shows
//  200N  100, 150, 162.5, 200          every frequency; 10 Hz resistivity
//                                      masked at 100; 200 switched off; at
//                                      100 also a 25 m and an EyHx reading,
//                                      at 175 a remote-referenced one
//  300   10, 20 (local X = station)    a line due east, a numeric name
//  400S  1, 2 (2 moved south of 1)     a line due south
//  500W  1, 2 (2 moved west of 1)      a line due west
//  600N  12.2, 12.4                    two stations that round to 12
// The lines 300 to 600N hold 0.1 and 1000 Hz only.
#pragma once

#include <QString>
#include <vector>

namespace output_test {

// One frequency of a fixture reading.
struct FixtureValue {
    float frequency, resistivity, phase;
    int mask_resistivity = 1;
};

// The values of a fixture station's ExHy 50 m reading.
std::vector<FixtureValue> fixture_values(const QString& line, double station);

// Creates the survey as `name` in the test folder, opens it as the
// program's survey, averages and merges it, and switches 300 Hz off.
QString open_output_survey(const QString& name);

}  // namespace output_test
