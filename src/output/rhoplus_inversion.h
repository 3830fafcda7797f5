// The rho+ inversion of one station: its merged sounding is prepared into
// the exchange rows and written as the station data file below the survey's
// folder, the numerical library's RHOPLUS inverts it and writes its listing,
// and the result comes back as a report the window draws from. No window
// here: the report carries what to show and the sentence for any failure.
//
// Files of a station (survey folder = the folder of the survey file):
//   <survey folder>/NRRef/<line>/<base>.dat   not remote referenced (type 0)
//   <survey folder>/RRef/<line>/<base>.dat    remote referenced (type 1)
//   <survey folder>/XRef/<line>/<base>.dat    any other reference type
// and the listing "<base>.out" beside the data file.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "display_data/state.h"
#include "output/state.h"
#include "reduction/reduced_records.h"

namespace reduction {
struct MasterFrequencyList;
}

namespace output {

// The listing box shows at most this many bytes of the listing file.
inline constexpr int rhoplus_listing_limit = 32000;

// The station to invert and where its survey lives.
struct RhoplusStationKey {
    QString database_path;  // the survey file; its folder holds the rho+ folders
    QString line;
    double station = 0.0;
    int reference_type = 0;
    QString data_type;
    float dipole_length = 0.0f;
    // Every station of the line, so that two stations rounding to the same
    // whole number get files of their own (rhoplus_base_name).
    std::vector<double> line_stations;
};

// The key of the main window's current station (display_data's current
// selection and station cache, the open survey's path).
RhoplusStationKey current_rhoplus_station();

// Folders and files of one station's inversion.
struct RhoplusStationPaths {
    QString reference_folder;  // ".../NRRef", ".../RRef" or ".../XRef"
    QString line_folder;       // reference folder / trimmed line text
    QString base_name;
    QString data_file;     // line folder / base name ".dat"
    QString listing_file;  // line folder / base name ".out"
    QString error;         // a line text that cannot name a folder; the rest is then empty
};

// "NRRef", "RRef" or "XRef".
QString rhoplus_reference_folder_name(int reference_type);

// The paths for a station. The line text, trimmed, must be a plain folder
// name (no separator, not "." or ".."), so that no survey text can place a
// file outside the survey's rho+ folders.
RhoplusStationPaths rhoplus_station_paths(const QString& database_path, int reference_type,
                                          const QString& line, const QString& base_name);

// How one inversion ended.
enum class RhoplusOutcome {
    no_record,       // no merged record: nothing to show
    no_data,         // no row to invert (no file written): observed data only
    inverted,        // the library returned 0: model, chi values and listing
    library_failed,  // the library returned another status, or could not be called
    failed,          // a folder, the store or the station file failed: `message` says why
};

// What one inversion came to.
struct RhoplusInversion {
    RhoplusOutcome outcome = RhoplusOutcome::no_record;
    QString data_type;                // of the station inverted
    int reading_id = 0;               // ID of the merged record fetched (0: none)
    reduction::ReducedRecord record;  // the merged record
    float factor = 1.0f;              // scale, times the static-shift factor when applied
    RhoplusStationPaths paths;
    int row_count = 0;        // rows handed to the library
    int library_status = -1;  // RHOPLUS's flag; -1 when it was not called
    float target_chi = 0.0f;  // valid when inverted
    float achieved_chi = 0.0f;
    QByteArray listing;    // first bytes of the listing file (inverted only)
    QString listing_text;  // what the listing box shows
    QString message;       // a failure for a message box; empty otherwise
    bool refused = false;  // another inversion was under way
};

// The listing box's text for a library status other than 0 (or -1 when the
// library could not be called, with `call_error` saying why). A listing
// that could not be written adds the system's reason, `system_error`.
QString rhoplus_failure_text(int status, const QString& call_error = QString(),
                             int system_error = 0);

// Inverts one station. Fetches its merged record (computing it when it is
// absent), makes the reference-type and line folders, writes the station
// data file with the rows left in `exchange` and, when there are rows, calls
// RHOPLUS on them; fields 8 and 9 of the rows then hold the model response.
// A failed folder, store or station-file write ends the station's run with
// `message` and no rows in `exchange`. `yield` (may be empty) is called after
// the station file is written and after the library call, where a window
// lets its events run.
RhoplusInversion invert_rhoplus_station(const RhoplusStationKey& key,
                                        const RhoplusSettings& settings,
                                        const reduction::MasterFrequencyList& master,
                                        RhoplusExchange& exchange,
                                        const std::function<void()>& yield = {});

// The inversion of the main window's current station with the program's
// options (`rhoplus_settings`), master list and `rhoplus_exchange`, for
// callers that need only its rows and model (a batch over a line). While
// another inversion is under way (`rhoplus_inversion_running`) it is
// refused at once with the row count 0; otherwise it holds that flag for
// its length and leaves the record's ID in `rhoplus_reading_id`.
RhoplusInversion invert_current_rhoplus_station(const std::function<void()>& yield = {});

// The ranges of the main window's station graphs that the axes follow.
struct RhoplusGraphRanges {
    float frequency_min = 0.0f, frequency_max = 0.0f;
    float resistivity_min = 0.0f, resistivity_max = 0.0f;
    float phase_min = 0.0f, phase_max = 0.0f;
};

// One error bar: a vertical segment at a frequency.
struct RhoplusErrorBar {
    float frequency = 0.0f;
    float low = 0.0f, high = 0.0f;
};

// One row of the window's data grid.
struct RhoplusGridRow {
    QString frequency, observed_resistivity, model_resistivity;
    QString observed_phase, model_phase;
    bool use_resistivity = false, use_phase = false;  // the record's mask flags
};

// What the window's graphs and grid show for an inversion. Graph arrays:
// row 0 the frequencies, row 1 the observed values, row 2 the model; point 0
// the header (1 in row 0, 0 below); points 1..n the record's frequencies.
// Symbols [series 1..2][point 1..n]: 1 shown, 2 masked or absent, 0 for a
// frequency switched off in the master list.
struct RhoplusView {
    display_data::GraphDataArray resistivity, phase;
    display_data::PointSymbolArray resistivity_symbols, phase_symbols;
    std::vector<RhoplusErrorBar> resistivity_bars, phase_bars;
    float x_min = 0.0f, x_max = 0.0f;
    float resistivity_axis_min = 0.0f, resistivity_axis_max = 0.0f;
    float phase_axis_min = 0.0f, phase_axis_max = 0.0f;
    std::vector<RhoplusGridRow> grid;  // one per frequency of the record
};

// Builds the view of an inversion from its record, its rows in `exchange`
// and the master list. Resistivities and their bars are in the scaled units
// of the inversion: a bar runs from factor x value - e to factor x value + e
// with e the row's error, which already carries the factor. The grid's
// observed resistivities are the values as stored. Phases, observed and
// model, in the graph and the grid, are those the inversion takes: the
// inversion_phase() of the stored ones (for "EyHx" the phase of -Zyx). The
// phase axis follows the station graphs' range, or the range of the phases
// shown where they differ from the stored ones.
RhoplusView rhoplus_view(const RhoplusInversion& inversion, const RhoplusExchange& exchange,
                         const reduction::MasterFrequencyList& master,
                         const RhoplusGraphRanges& ranges);

// The ranges of display_data's station graphs.
RhoplusGraphRanges current_station_graph_ranges();

}  // namespace output
