// Setting up a new Occam2D run of a survey line: the set-up entries and
// their checks, the conversion of each station's prepared rho+ rows into
// Occam2D data, the finite-element mesh and parameter blocks across the
// line, and the run folder with its files.
//
// The set-up window drives it:
//   1. check_occam_run_settings() on the entries as typed; a message means
//      refuse and stop (nothing saved, nothing written).
//   2. Optionally prepare_occam_run_folder() before the (slow) station walk,
//      so that a folder that cannot be made or written, or a name of the
//      run that is refused, is reported at once.
//   3. For every station of the line, in line order, once its rows have been
//      prepared (rhoplus_exchange after the rho+ preparation or fit):
//      occam_station_data(), collected into a vector.
//   4. write_occam_run() with the parameters and the collected stations; it
//      returns the message to show (also on success) and the counts.
// Nothing here shows a message, starts a program or changes the current
// folder. The batch file is written, never run.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

#include "rhoplus_data_row.h"

namespace reduction {
struct MasterFrequencyList;
}

namespace occam {

// ---- the entries --------------------------------------------------------

// The set-up entries as the user typed them (not trimmed). The defaults are
// the values a first start shows.
struct OccamRunSettings {
    QString folder;            // the chosen folder; must exist
    QString output_directory;  // a subfolder of `folder` for the run, or empty
    QString description;
    QString model_file = QStringLiteral("inmodel");
    QString data_file = QStringLiteral("occamdat");
    QString iterations = QStringLiteral("20");
    QString target_rms = QStringLiteral("1.2");
    QString res_error_floor = QStringLiteral("5");    // percent
    QString phase_error_floor = QStringLiteral("5");  // percent of the phase
    QString layer_count = QStringLiteral("24");
    QString layers_per_decade = QStringLiteral("8");
    QString top_layer = QStringLiteral("20");
    QString block_width = QStringLiteral("100");
    QString doubling_threshold = QStringLiteral("2");
    QString initial_resistivity = QStringLiteral("100");
    QString first_station;  // empty: no lower limit
    QString last_station;   // empty: no upper limit
    bool use_rhoplus_error = true;
    bool use_standard_error = true;
    bool apply_static = true;
};

// The checked entries, as the run uses them.
struct OccamRunParameters {
    QString folder;                    // trimmed
    QString output_directory;          // trimmed; empty for the folder itself
    QString description;               // trimmed, control characters made blanks
    QString model_file;                // trimmed, a plain name inside the run folder
    QString data_file;                 // trimmed, likewise
    std::int32_t max_iterations = 20;  // a whole number, at least 1
    double target_rms = 1.2;
    double res_error_floor = 5.0;    // percent
    double phase_error_floor = 5.0;  // percent of the phase
    std::int32_t layer_count = 24;   // rounded, halves to even; at least 3
    double layers_per_decade = 8.0;
    double top_layer = 20.0;
    double block_width = 100.0;
    double doubling_threshold = 2.0;
    float initial_resistivity = 100.0f;  // ohm-m
    double lower_station = -1e32;
    double upper_station = 1e32;
    bool use_rhoplus_error = true;
    bool use_standard_error = true;
    bool apply_static = true;
};

// Checks the entries in the window's order and converts them. Numbers are
// read in `locale` (the user's by default); what the run writes always has
// a point. Returns an empty text on success, otherwise the one message to
// show, and `out` is then not to be used:
//   "You must specify the model file name", "You must specify the data file
//   name", "The number of iterations is invalid" (not a whole number of at
//   least 1), "The target RMS is invalid", "The target res error floor is
//   invalid", "The target Phase error floor is invalid", "The number of
//   layers is invalid" (fewer than 3 once rounded, or more than
//   kMaxOccamLayers), "The number of layers per decade is invalid", "The top layer
//   thickness is invalid", "The block width is invalid", "The doubling
//   threshold is invalid", "The initial model res is invalid", "The start
//   station is not valid", "The end station is not valid", "The start
//   station is greater than the end station",
// and then the names: the output directory, the model file and the data
// file must each be a plain name of the run folder (no folder separator,
// no "." or "..", no control character, no drive or absolute path), and the
// model and data files must not take the name of another file of the run.
// The chosen folder must exist.
QString check_occam_run_settings(const OccamRunSettings& settings, OccamRunParameters& out,
                                 const QLocale& locale = QLocale());

// ---- a station's data ---------------------------------------------------

// One Occam2D datum of a station.
struct OccamDatum {
    std::int32_t master_position = -1;  // 0-based place of its frequency in the master list
    float frequency = 0.0f;             // Hz
    std::int32_t type = 0;              // 1 log10 resistivity, 2 phase ("EyHx"); 5 and 6 otherwise
    double datum = 0.0;                 // log10 ohm-m, or degrees
    double error = 0.0;
};

// The data of one station of the line.
struct OccamStationData {
    double station = 0.0;  // its Station value: the position along the line
    std::vector<OccamDatum> data;
};

// The errors of one resistivity and one phase. `rho_model` and
// `phase_model` are the rho+ fit's values at the frequency; a value of
// -1E30 or below means "not fitted" and the fit does not enter (nor does it
// when `use_rhoplus_error` is off). With F = res_error_floor / 100 and
// L = |log10 rho|, the resistivity error (log10 ohm-m) is
//   standard error on:  F x L, or (F + |(rho_model - rho) / rho|) x L
//   standard error off: log10(e) x F, or log10(e) x (F + |(rho_model - rho) / rho|)
// at least 0.001 (a value above 1E20, or not a number, also gives 0.001).
// The phase error (degrees), with Fp = phase_error_floor / 100:
//   Fp x |phase|, or (Fp + |(phase_model - phase) / (|phase| + 0.1)|) x (|phase| + 0.1)
// at least 0.1 (above 1E20, or not a number: 0.1).
double occam_resistivity_error(float rho, float rho_model, const OccamRunParameters& p);
double occam_phase_error(float phase, float phase_model, const OccamRunParameters& p);

// Converts the prepared rows of one station (the rho+ preparation's rows of
// THIS station, with the rho+ fit's model values when it ran) into its
// Occam2D data. `master_positions` gives each row's 0-based place in the
// master frequency list (the rho+ row index, column 1). A row counts only
// when its place is in the list and that frequency is switched on; it then
// gives a resistivity datum when its resistivity is used and a phase datum
// when its phase is used, in that order, rows in their order; the phase
// datum is the row's phase, the mode's phase that the rho+ preparation
// gave it (output::inversion_phase()), and its error is worked from that
// same phase. `data_type` "EyHx" gives types 1 and 2, any other 5 and 6. A
// station outside the station limits gives no data (but keeps its Station
// value).
OccamStationData occam_station_data(double station, std::span<const RhoplusDataRow> rows,
                                    std::span<const std::int32_t> master_positions,
                                    const reduction::MasterFrequencyList& master,
                                    const QString& data_type, const OccamRunParameters& p);

// ---- the mesh -----------------------------------------------------------

struct OccamMeshSettings {
    double block_width = 100.0;
    std::int32_t layer_count = 24;  // at least 3
    double layers_per_decade = 8.0;
    double top_layer = 20.0;
};

// The mesh across and down the line and its one row of parameter blocks.
struct OccamMeshLayout {
    std::vector<float> node_positions;        // one node at each station, more between far ones
    std::vector<double> column_widths;        // 2 x nodes + 18, left to right
    std::vector<double> block_widths;         // nodes + 4, left to right
    std::vector<std::int32_t> block_columns;  // 7, 2, ..., 2, 7
    std::vector<double> row_heights;          // layers + 5, top down
    std::vector<double> layer_thicknesses;    // one per layer; the last (padding) 0
    std::vector<std::int32_t> layer_rows;     // 2, 2, 1, ..., 1, 4
    double binding_offset = 0.0;              // left edge of block 2

    int node_count() const { return static_cast<int>(node_positions.size()); }
    int column_count() const { return static_cast<int>(column_widths.size()); }
    int row_count() const { return static_cast<int>(row_heights.size()); }
    int block_count() const { return static_cast<int>(block_widths.size()); }
    int layer_count() const { return static_cast<int>(layer_thicknesses.size()); }
};

// The most nodes across and layers down a set-up mesh may have: far more
// than a survey line needs, a guard against a block width typed far below
// the station spacing (or a layer count typed far too high) that would
// make a mesh of millions of cells.
inline constexpr int kMaxOccamNodes = 5000;
inline constexpr int kMaxOccamLayers = 1000;

// Empty when the stations (line order, at least 3) have distinct positions
// in increasing order as single-precision values; otherwise the message,
// naming the station.
QString check_occam_station_positions(std::span<const double> stations);

// Builds the mesh and blocks for the station positions (line order; made
// single precision). False with `message` when the positions are not
// distinct and increasing, when the mesh would need more than
// kMaxOccamNodes nodes or kMaxOccamLayers layers, or when a width or height would not fit the mesh
// file.
bool build_occam_mesh(std::span<const double> stations, const OccamMeshSettings& settings,
                      OccamMeshLayout& out, QString& message);

// ---- the run folder -----------------------------------------------------

// The file names of a run besides the model and data files.
inline const char* const kOccamMeshFileName = "mesh";
inline const char* const kOccamStartupFileName = "startup";
inline const char* const kOccamScratchFileName = "occam.tmp";
// The batch file's stem; base::run_file_name gives its name on this system.
inline const char* const kOccamRunFileStem = "occam_run";

// The run folder of the parameters: the chosen folder, or its subfolder.
QString occam_setup_run_folder(const OccamRunParameters& p);

// Makes the run folder (one level below the chosen folder, when named) and
// checks that the run's files can be written there: no name of the run is
// a symbolic link or a folder, and the folder may be written. Writes no
// file. Empty on success, else the
// message ("An error occurred while creating the Occam inversion: " and the
// cause). write_occam_run() does this itself; calling it first only reports
// a bad folder before the station walk.
QString prepare_occam_run_folder(const OccamRunParameters& p);

// What write_occam_run came to.
struct OccamRunReport {
    enum class Outcome {
        Written,            // every file of the run is complete
        TooFewStations,     // fewer than 3 stations gave data
        TooFewData,         // 1 datum or none
        TooFewFrequencies,  // no frequency received data
        Refused,            // the line cannot be meshed (repeated positions, too many nodes)
        Failed,             // a folder or file could not be made or written
    };
    Outcome outcome = Outcome::Failed;
    // The one message to show: "Output complete. Number of data written: N"
    // on success, the reason otherwise.
    QString message;
    QString run_folder;
    // The run's counts: sites (stations that gave data), frequencies that
    // received data, data records, free parameters of the model.
    std::int32_t station_count = 0;
    std::int32_t frequency_count = 0;
    std::int32_t data_count = 0;
    std::int32_t parameter_count = 0;
    // The mesh (when one was built): nodes, columns, rows, blocks across.
    std::int32_t node_count = 0;
    std::int32_t column_count = 0;
    std::int32_t row_count = 0;
    std::int32_t block_count = 0;

    bool ok() const { return outcome == Outcome::Written; }
};

// Writes the run folder for the collected stations (line order; stations
// without data are left out of the run): makes the folder, keeps the data
// in the scratch file "occam.tmp" while the run is checked, then (3 or more
// stations, 2 or more data, a frequency with data, positions that can be
// meshed) writes the run's files as one group: the batch file (it starts
// the Occam2D that OCCAM2D names, else Occam2D or occam2d from the PATH, in
// the run folder), "mesh", the model file, "startup" (dated `date`) and the
// data file. They take their names only when every one of them is
// complete; on any failure every earlier file of the folder stays as it
// was and no file of this run is left. The scratch file is removed on
// every way out; a run that stops early leaves no file.
OccamRunReport write_occam_run(const OccamRunParameters& p,
                               const std::vector<OccamStationData>& stations,
                               const QDate& date = QDate::currentDate());

}  // namespace occam
