// An Occam2D run opened for its results: the run's description (sites, mesh,
// model blocks), the history of its iteration files, and the response of an
// iteration, found in the run folder, in its product folder "Pelorin", or
// computed there by the numerical library.
//
// Nothing here shows a message: every routine returns what it read and the
// problems it met, each naming the file. The run folder is kept as a path;
// the process's current folder is never changed.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "occam/formats/mesh_file.h"
#include "occam/formats/model_file.h"
#include "occam/formats/response_file.h"

namespace occam {

// Iteration numbers the history holds: 0 to 512.
inline constexpr int kHighestIterationNumber = 512;
// A value no iteration file gave.
inline constexpr float kHistoryMissing = -1e32f;
// The product folder inside the run folder.
inline const char* const kProductFolderName = "Pelorin";

// What the iteration files of a run gave, entry n for iteration number n.
struct OccamIterationHistory {
    std::vector<QString> iteration_file;  // file name, no folder part
    std::vector<QString> response_file;   // response file name, no folder part
    std::vector<float> lagrange;          // PMU / Lagrange value
    std::vector<float> roughness;         // RLAST / roughness
    std::vector<float> misfit;            // TLAST / RMS misfit
    int highest = 0;                      // largest iteration number read

    OccamIterationHistory();
    // Every value missing, the highest number 0; the names stay.
    void reset_values();
    // True when a file gave iteration n.
    bool has(int n) const;
};

// The response file name of an iteration file: "ITER07.iter" gives
// "RESP07.resp"; a name whose extension is not "iter" (any case) gives
// "RESP_" + the name without its extension + ".out" ("ITER5" gives
// "RESP_ITER5.out").
QString response_file_name(const QString& iteration_file_name);

// One iteration file read while scanning a run folder.
struct IterationScan {
    int files_listed = 0;
    // One sentence per file left out (unreadable, or a number outside 0 to
    // 512), each naming the file.
    std::vector<QString> skipped;
    int parameter_count = 0;  // the count of the last file read
};

// Lists the files of `run_folder` whose names begin with "ITER" (any case),
// in name order, and fills `history` from their headers. Values are reset
// first; a later file with the same number replaces the entry.
IterationScan scan_iteration_files(const QString& run_folder, OccamIterationHistory& history);

// Everything the results viewer shows of a run, apart from the iteration
// values and responses it reads when they are shown.
struct OccamRun {
    QString run_folder;    // absolute, without a final "/"
    QString startup_file;  // absolute path of the startup file chosen
    QString model_file;    // absolute paths of the files the startup names
    QString data_file;
    QString title;  // the data file's title
    std::vector<QString> site_names;
    std::vector<double> site_offsets;  // distance along the line
    formats::MeshFile mesh;            // with node positions and edge flags
    formats::ModelGeometry model;
    OccamIterationHistory history;
    int parameter_count = 0;  // of the last iteration file read

    QString product_folder() const;
    // Absolute paths of a name of the run folder and of the product folder.
    QString in_run_folder(const QString& name) const;
    QString in_product_folder(const QString& name) const;
};

struct RunOpening {
    bool ok = false;  // the viewer can show the run
    // Problems met, in order; when ok is false the last one says why the
    // run was not opened. Files skipped by the scan are gathered in one
    // sentence.
    std::vector<QString> messages;
    OccamRun run;
};

// Opens the run whose startup file is `startup_path`: reads the startup
// file, the data file's sites, the model and its mesh (names resolved inside
// the startup file's folder), scans the iteration files and makes the
// product folder when it is missing (a failure to make it is reported and
// the run still opens).
RunOpening open_occam_run(const QString& startup_path);

// ---- parameter values of one iteration ---------------------------------------

struct IterationValues {
    bool ok = false;
    QString why;                 // when not ok: what was wrong, naming the file
    std::vector<double> values;  // entries 0 to N, entry 0 = 0
};

// Reads the parameter values of an iteration file of the run. Not ok when
// the file is unreadable or truncated, or when its count differs from the
// model's free parameters.
IterationValues read_iteration_values(const OccamRun& run, const QString& iteration_file);

// ---- the response of one iteration ---------------------------------------------

// The meaning of a status of MT2DRESPONSE.
QString mt2d_status_text(int status);

// Computes a response: the iteration file and response file paths in, the
// library's status out; false (with `error`) when the library could not be
// called at all. A negative status may come with `error` saying more (the
// system's reason of a file that could not be written).
using ResponseComputer = std::function<bool(
    const QString& iteration_path, const QString& response_path, int& status, QString& error)>;
// The numerical library's MT2DRESPONSE.
ResponseComputer numlib_response_computer();

struct ResponseLoad {
    bool ok = false;
    QString path;           // relative to the run folder: "RESP17.resp" or "Pelorin/RESP17.resp"
    bool computed = false;  // the library wrote it during this load
    int compute_status = 0;
    QString message;  // when not ok: why no response is shown
    formats::ResponseFile response;
};

// Finds the response of `iteration`: the response file in the run folder,
// else in the product folder, else computed into the product folder with
// `compute` (when given). Then reads it; a header-less response takes its
// header from the run's data file.
ResponseLoad load_iteration_response(const OccamRun& run, int iteration,
                                     const ResponseComputer& compute);

// Reads a response file of the run (absolute path).
bool read_run_response(const OccamRun& run, const QString& path, formats::ResponseFile& response,
                       QString& why);

}  // namespace occam
