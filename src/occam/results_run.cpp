/*
 * Opens an inversion run from its startup file and afterwards serves the values and responses of
 * its iterations. Opening follows the names from file to file: startup, data, model, mesh, then
 * the geometry built from them; next the iteration files are scanned into a history indexed by
 * iteration number. The loaders for values and responses work from that opened run, and a response
 * absent from both folders can be computed on demand. Failures come back as text in the returned
 * structures, and notes may accompany a run that opened well.
 */
#include "occam/results_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/output_file.h"
#include "base/text_helpers.h"
#include "occam/formats/data_file.h"
#include "occam/formats/iteration_file.h"
#include "occam/formats/occam_text.h"
#include "occam/formats/run_files.h"
#include "outside/numlib_mt2d.h"

namespace occam {

namespace f = formats;

namespace {

// The history lists are indexed by the iteration number itself, from 0 up to and including the
// highest, hence the extra entry.
constexpr int kHistorySize = kHighestIterationNumber + 1;

// Paths and file contents are decoded differently: paths by Qt's file-name rules here, names and
// messages by the text decoder in the next function.
QString from_path(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}
QString text(const std::string& bytes) {
    return base::decode_text_bytes(QByteArray::fromStdString(bytes));
}

// "<what was wrong>" then where: "<file>, line <n>".
QString describe(const f::Report& report, const QString& file) {
    QString where = file;
    // A line number of 0 or less means that the problem belongs to no particular line, and then
    // only the file is named.
    if (report.line > 0) where += QStringLiteral(", line %1").arg(report.line);
    return text(report.message) + QStringLiteral(" (") + where + QStringLiteral(")");
}

// On failure `why` is a complete sentence with the path in it, so callers pass it on unchanged.
bool read_bytes(const QString& path, std::string& bytes, QString& why) {
    std::string error;
    if (f::read_file_bytes(base::native_path(path).string(), bytes, error)) return true;
    why = QStringLiteral("The file could not be read: ") + text(error) + QStringLiteral(" (") +
          path + QStringLiteral(")");
    return false;
}

// A name read from a file of `folder`, resolved inside that folder.
bool resolve(const QString& folder, const std::string& name, const QString& named_in,
             QString& resolved, QString& why) {
    // `named_in` serves the message only: it is the file that holds the name, which is where a
    // wrong name has to be corrected.
    std::string path;
    f::Report report;
    if (!f::resolve_run_file(base::native_path(folder).string(), name, path, report)) {
        why = describe(report, named_in);
        return false;
    }
    // Made absolute so that later reads do not depend on the current folder of the process.
    resolved = QFileInfo(from_path(path)).absoluteFilePath();
    return true;
}

// Returns false in every case, so that a step can record its reason and leave in one statement.
bool fail(RunOpening& opening, const QString& why) {
    opening.messages.push_back(why);
    opening.ok = false;
    return false;
}

// Fills opening.run as it goes, so after a failure the run holds only what was read up to that
// point; callers have to look at `ok` before using it. Each step needs the names or data of the
// one before, which fixes the order.
bool read_description(const QString& startup_path, RunOpening& opening) {
    OccamRun& run = opening.run;
    const QFileInfo startup(startup_path);
    run.startup_file = startup.absoluteFilePath();
    // This folder becomes the base for the iteration files, the responses and the product folder.
    run.run_folder = QDir::cleanPath(startup.absolutePath());

    std::string bytes;
    QString why;
    if (!read_bytes(run.startup_file, bytes, why)) return fail(opening, why);
    std::string model_name, data_name;
    f::Report report;
    if (!f::parse_startup_file(bytes, base::native_path(startup.fileName()).string(), model_name,
                               data_name, report))
        return fail(opening, describe(report, run.startup_file));
    // The model name is tried first and the second call is skipped if it fails, so `why` still
    // describes the first problem.
    if (!resolve(run.run_folder, model_name, run.startup_file, run.model_file, why) ||
        !resolve(run.run_folder, data_name, run.startup_file, run.data_file, why))
        return fail(opening, why);

    // The sites of the data file.
    if (!read_bytes(run.data_file, bytes, why)) return fail(opening, why);
    f::DataFile data;
    // Read only as far as the sites, since the title, site names and offsets are all that is taken
    // from it here.
    if (!f::parse_data_file(bytes, base::native_path(run.data_file).string(),
                            f::DataReadLevel::Sites, data, report))
        return fail(opening, describe(report, run.data_file));
    run.title = text(data.title);
    for (const auto& name : data.site_names) run.site_names.push_back(text(name));
    run.site_offsets = data.offsets;

    // The model, its mesh and the blocks built from both.
    if (!read_bytes(run.model_file, bytes, why)) return fail(opening, why);
    f::ModelFile model;
    if (!f::parse_model_file(bytes, base::native_path(run.model_file).string(), model, report))
        return fail(opening, describe(report, run.model_file));
    QString mesh_file;
    // The mesh name is looked up beside the model file, not beside the startup file; the two
    // folders differ when the model lies in a subfolder.
    if (!resolve(QFileInfo(run.model_file).absolutePath(), model.mesh_file, run.model_file,
                 mesh_file, why))
        return fail(opening, why);
    // Tested separately so that a missing mesh gets its own message and not the general one for a
    // failed read.
    if (!QFileInfo(mesh_file).isFile())
        return fail(opening, QStringLiteral("The specified mesh file does not exist (") +
                                 mesh_file + QStringLiteral(")"));
    if (!read_bytes(mesh_file, bytes, why)) return fail(opening, why);
    // The mesh goes straight into the run because later sampling needs it, whereas the parsed
    // model file is dropped once the geometry has been built.
    if (!f::parse_mesh_file(bytes, base::native_path(mesh_file).string(), run.mesh, report))
        return fail(opening, describe(report, mesh_file));
    // Comes last because it combines the model, the mesh and the site offsets, all of which must
    // have been read.
    if (!f::build_model_geometry(model, run.mesh, run.site_offsets,
                                 base::native_path(run.model_file).string(), run.model, report))
        return fail(opening, describe(report, run.model_file));
    // A first value from the model; open_occam_run replaces it with the count found in the
    // iteration files.
    run.parameter_count = run.model.free_parameter_count;
    return true;
}

}  // namespace

// ---- history -------------------------------------------------------------------

OccamIterationHistory::OccamIterationHistory()
    : iteration_file(kHistorySize), response_file(kHistorySize) {
    // The two name lists get their size in the initialiser list above; the three value lists get
    // both size and contents here.
    reset_values();
}

void OccamIterationHistory::reset_values() {
    lagrange.assign(kHistorySize, kHistoryMissing);
    roughness.assign(kHistorySize, kHistoryMissing);
    misfit.assign(kHistorySize, kHistoryMissing);
    highest = 0;
}

bool OccamIterationHistory::has(int n) const {
    // The range tests stand before the index, so any number may be asked for. Numbers may have
    // gaps: if only 1 and 3 were read, `highest` is 3 and has(2) is false because its name is
    // empty.
    return n >= 0 && n <= highest && n < kHistorySize && !iteration_file[n].isEmpty();
}

QString response_file_name(const QString& iteration_file_name) {
    // The extension is compared without regard to case, and the first four letters of the base are
    // replaced: "ITER17.iter" gives "RESP17.resp". With another extension the whole base is kept,
    // so "ITER17.txt" gives "RESP_ITER17.out".
    if (base::file_extension(iteration_file_name).toUpper() == QLatin1String("ITER"))
        return QStringLiteral("RESP") + base::strip_extension(iteration_file_name).mid(4) +
               QStringLiteral(".resp");
    return QStringLiteral("RESP_") + base::strip_extension(iteration_file_name) +
           QStringLiteral(".out");
}

IterationScan scan_iteration_files(const QString& run_folder, OccamIterationHistory& history) {
    IterationScan scan;
    const QDir folder(run_folder);
    // The list is sorted by name as text, so ITER10 comes before ITER2. The order matters where
    // two files carry the same iteration number.
    const QStringList names = folder.entryList({QStringLiteral("ITER*")}, QDir::Files, QDir::Name);
    // Counts the files found, not those read, so that the caller can tell an empty folder from one
    // whose files were all skipped.
    scan.files_listed = static_cast<int>(names.size());
    history.reset_values();
    for (const QString& name : names) {
        std::string bytes;
        QString why;
        // A file that cannot be used is noted and passed over in each of the three checks; one bad
        // file does not end the scan.
        if (!read_bytes(folder.filePath(name), bytes, why)) {
            scan.skipped.push_back(name + QStringLiteral(": ") + why);
            continue;
        }
        f::IterationFile it;
        f::Report report;
        // Called with false because the scan takes only the summary numbers; read_iteration_values
        // passes true and takes the parameter values as well.
        if (!f::parse_iteration_file(bytes, base::native_path(name).string(), false, it, report)) {
            scan.skipped.push_back(
                name + QStringLiteral(": ") + text(report.message) +
                (report.line > 0 ? QStringLiteral(" (line %1)").arg(report.line) : QString()));
            continue;
        }
        // The number comes from inside the file and is used as an index below, so it must be
        // checked against the size of the lists first.
        if (it.iteration < 0 || it.iteration > kHighestIterationNumber) {
            scan.skipped.push_back(name +
                                   QStringLiteral(": the iteration number %1 is outside 0 to %2")
                                       .arg(it.iteration)
                                       .arg(kHighestIterationNumber));
            continue;
        }
        const int n = it.iteration;
        history.highest = std::max(history.highest, n);
        // The slot follows the number in the file, not the one in its name. If two files give the
        // same number, the later one in name order replaces the earlier in all the lists.
        history.iteration_file[n] = name;
        history.response_file[n] = response_file_name(name);
        history.lagrange[n] = static_cast<float>(it.lagrange);
        history.roughness[n] = static_cast<float>(it.roughness);
        history.misfit[n] = static_cast<float>(it.misfit);
        // Overwritten by each file read, so the count that remains is that of the last one in name
        // order, which need not be the highest iteration.
        scan.parameter_count = static_cast<int>(it.parameter_count);
    }
    return scan;
}

// ---- the run --------------------------------------------------------------------

QString OccamRun::product_folder() const {
    return run_folder + QLatin1Char('/') + QLatin1String(kProductFolderName);
}
QString OccamRun::in_run_folder(const QString& name) const {
    return run_folder + QLatin1Char('/') + name;
}
QString OccamRun::in_product_folder(const QString& name) const {
    return product_folder() + QLatin1Char('/') + name;
}

RunOpening open_occam_run(const QString& startup_path) {
    // Messages and `ok` are separate: skipped iteration files and a missing product folder are
    // only noted, while a call to fail() ends the opening. A caller should show the messages in
    // both cases.
    RunOpening opening;
    if (!read_description(startup_path, opening)) return opening;
    OccamRun& run = opening.run;

    const IterationScan scan = scan_iteration_files(run.run_folder, run.history);
    if (scan.files_listed == 0) {
        fail(opening, QStringLiteral("No iteration files were found at the specified location"));
        return opening;
    }
    // Added before the next check, so that when no usable iteration is left the user also sees why
    // the files were passed over.
    if (!scan.skipped.empty()) {
        // This local variable hides the helper function of the same name within the block.
        QString text = scan.skipped.size() == 1
                           ? QStringLiteral("This iteration file was skipped:")
                           : QStringLiteral("These iteration files were skipped:");
        for (const QString& s : scan.skipped) text += QStringLiteral("\n") + s;
        opening.messages.push_back(text);
    }
    // Iteration 0 alone is not enough to open a run. `highest` is 0 both when nothing was read and
    // when only iteration 0 was.
    if (run.history.highest < 1) {
        fail(opening, QStringLiteral("No iteration from 1 to %1 could be read in ")
                              .arg(kHighestIterationNumber) +
                          run.run_folder);
        return opening;
    }
    run.parameter_count = scan.parameter_count;

    const QFileInfo product(run.product_folder());
    // mkdir is tried only when the folder is absent. Its failure is no reason to refuse the run,
    // because the model and existing responses can still be read.
    if (!product.isDir() && !QDir(run.run_folder).mkdir(QLatin1String(kProductFolderName)))
        opening.messages.push_back(
            QStringLiteral("The folder ") + run.product_folder() +
            QStringLiteral(" could not be made: responses the program computes cannot be kept"));
    opening.ok = true;
    return opening;
}

// ---- iteration values -------------------------------------------------------------

IterationValues read_iteration_values(const OccamRun& run, const QString& iteration_file) {
    // `ok` stays false on every early return, with the reason in `why`; the values are filled only
    // at the very end.
    IterationValues out;
    const QString path = run.in_run_folder(iteration_file);
    std::string bytes;
    if (!read_bytes(path, bytes, out.why)) return out;
    f::IterationFile it;
    f::Report report;
    if (!f::parse_iteration_file(bytes, base::native_path(path).string(), true, it, report)) {
        out.why = describe(report, path);
        return out;
    }
    // Each block finds its value by its parameter number, so a file with another count would not
    // match this model. The comparison uses the model's own count, not run.parameter_count, which
    // was taken from the scanned files.
    if (it.parameter_count != run.model.free_parameter_count) {
        out.why = QStringLiteral(
                      "The iteration file holds %1 parameters, the model has %2 free "
                      "blocks (%3)")
                      .arg(it.parameter_count)
                      .arg(run.model.free_parameter_count)
                      .arg(path);
        return out;
    }
    out.values = std::move(it.values);
    out.ok = true;
    return out;
}

// ---- responses ------------------------------------------------------------------------

QString mt2d_status_text(int status) {
    // The default branch covers two cases: an unknown negative status is still a failure, while a
    // positive one is not. load_iteration_response draws the same line at 0.
    switch (status) {
        case 0:
            return QStringLiteral("the response was written");
        case -1:
            return QStringLiteral("the library was called with a missing file name");
        case -2:
            return QStringLiteral("the iteration file is missing or cannot be read");
        case -3:
            return QStringLiteral("the model file is missing or cannot be read");
        case -4:
            return QStringLiteral("the mesh file is missing or cannot be read");
        case -5:
            return QStringLiteral("the data file is missing or cannot be read");
        case -6:
            return QStringLiteral(
                "the model does not fit its mesh or sites, or a block has no "
                "usable resistivity");
        case -7:
            return QStringLiteral("the equations of a frequency could not be solved");
        case -8:
            return QStringLiteral("the response file could not be written");
        default:
            return status < 0 ? QStringLiteral("the library reported a failure it does not name")
                              : QStringLiteral("the library reported no failure");
    }
}

ResponseComputer numlib_response_computer() {
    // There are two levels of result. The returned bool says whether the library could be called,
    // and `status` says how the computation went, so a true return can still go with a failed
    // response.
    return [](const QString& iteration_path, const QString& response_path, int& status,
              QString& error) {
        int outputs[5] = {0, 0, 0, 0, 0};
        status = 0;
        const outside::NumlibCall call =
            outside::call_MT2DRESPONSE(iteration_path, response_path, outputs, status);
        if (!call) error = call.error;
        // The system's reason of a response file that could not be written.
        if (call && status == -8 && call.system_error != 0)
            error = base::write_reason({call.system_error, false});
        return call.ok;
    };
}

bool read_run_response(const OccamRun& run, const QString& path, f::ResponseFile& response,
                       QString& why) {
    std::string bytes;
    if (!read_bytes(path, bytes, why)) return false;
    // Declared out here and not inside the branch because header_ptr may point to it while the
    // response is parsed. A null pointer stands for a response that brings its own header.
    f::DataFile header;
    const f::DataFile* header_ptr = nullptr;
    f::Report report;
    if (!f::response_has_own_header(bytes)) {
        // A response without header takes it from the run's data file.
        std::string data_bytes;
        if (!read_bytes(run.data_file, data_bytes, why)) return false;
        if (!f::parse_data_file(data_bytes, base::native_path(run.data_file).string(),
                                f::DataReadLevel::Header, header, report)) {
            why = describe(report, run.data_file);
            return false;
        }
        header_ptr = &header;
    }
    // Parsed into a local object and moved out only on success, so a failed read leaves the
    // caller's `response` as it was.
    f::ResponseFile read;
    if (!f::parse_response_file(bytes, base::native_path(path).string(), header_ptr, read,
                                report)) {
        why = describe(report, path);
        return false;
    }
    response = std::move(read);
    return true;
}

ResponseLoad load_iteration_response(const OccamRun& run, int iteration,
                                     const ResponseComputer& compute) {
    ResponseLoad load;
    // This test also makes the two history lookups below valid, since it keeps the number within
    // the lists.
    if (!run.history.has(iteration)) {
        load.message =
            QStringLiteral("No iteration file gave the iteration number %1").arg(iteration);
        return load;
    }
    const QString name = run.history.response_file[iteration];
    const QString product_name = QLatin1String(kProductFolderName) + QLatin1Char('/') + name;
    // A response in the run folder is preferred to one in the product folder, and computing is the
    // last resort. load.path is kept relative to the run folder in both cases.
    if (QFileInfo(run.in_run_folder(name)).isFile()) {
        load.path = name;
    } else {
        load.path = product_name;
        // An empty `compute` means that nothing is to be computed; the missing file is then
        // reported by the check after this block.
        if (!QFileInfo(run.in_run_folder(product_name)).isFile() && compute) {
            const QString iteration_path = run.in_run_folder(run.history.iteration_file[iteration]);
            // The folder may be absent here, since opening a run goes on without it. A failed
            // attempt shows up as a failure of the computation.
            if (!QFileInfo(run.product_folder()).isDir())
                QDir(run.run_folder).mkdir(QLatin1String(kProductFolderName));
            QString error;
            int status = 0;
            if (!compute(iteration_path, run.in_run_folder(product_name), status, error)) {
                load.message = QStringLiteral("The response of ") +
                               run.history.iteration_file[iteration] +
                               QStringLiteral(" could not be computed: ") + error;
                return load;
            }
            // Stored before the test, so the caller gets the status of a failed computation too.
            load.compute_status = status;
            if (status < 0) {
                load.message =
                    QStringLiteral("The response of ") + run.history.iteration_file[iteration] +
                    QStringLiteral(" could not be computed (MT2DRESPONSE status %1: ").arg(status) +
                    mt2d_status_text(status) +
                    (error.isEmpty() ? QString() : QStringLiteral(": ") + error) +
                    QStringLiteral(")");
                return load;
            }
            load.computed = true;
        }
    }
    // Checked for all the ways of getting here, so a computation that reported no failure but left
    // no file ends in a clear message as well.
    if (!QFileInfo(run.in_run_folder(load.path)).isFile()) {
        load.message = QStringLiteral("The response file does not exist (") +
                       run.in_run_folder(load.path) + QStringLiteral(")");
        return load;
    }
    QString why;
    if (!read_run_response(run, run.in_run_folder(load.path), load.response, why)) {
        load.message = why;
        return load;
    }
    load.ok = true;
    return load;
}

}  // namespace occam
