/*
 * Moves Occam2D run files between disk and the module state. Each reader resolves the path, loads
 * all the bytes, passes them to a parser in the formats namespace, and stores the result only
 * after the last step that can fail, so a failed read keeps the earlier contents of what it was
 * filling. Order matters: the data header supplies the site offsets that the model reader needs,
 * and the startup or data header read supplies the data file path that a response without its own
 * header relies on. The writers format the text in memory first and then replace the target file.
 */
#include "occam/occam_files.h"

#include <QFile>
#include <QFileInfo>

#include "base/output_file.h"
#include "base/text_helpers.h"
#include "occam/formats/mesh_file.h"
#include "occam/formats/model_file.h"
#include "occam/formats/occam_text.h"
#include "occam/formats/response_file.h"
#include "occam/formats/run_files.h"
#include "occam/state.h"
#include "outside/file_utility.h"

namespace occam {

namespace f = formats;

namespace {

// Paths are decoded with the platform's file name encoding, unlike titles and names inside files,
// which go through text_from_file_bytes. Mixing the two could give a path that no longer matches
// the file on disk.
QString from_path(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// A relative name is taken in the current folder.
QString full_path(const QString& path) { return outside::resolve_in_current_folder(path); }

// The one message of a fault: the fault, then where it is.
void show_report(QString& message, const f::Report& report, const QString& path) {
    QString where = path;
    if (report.line > 0) where += QStringLiteral(", line %1").arg(report.line);
    message = text_from_file_bytes(report.message) + "\n" + where;
}

// Reads the file's bytes; on failure the message is "<sentence><description>".
bool read_bytes(QString& message, const QString& path, const QString& sentence,
                std::string& bytes) {
    // The reason from the read comes between the caller's sentence and the path, so callers pass a
    // sentence that already ends in a colon and a space.
    std::string error;
    if (f::read_file_bytes(base::native_path(path).string(), bytes, error)) return true;
    message = sentence + QString::fromStdString(error) + ": " + path;
    return false;
}

// On failure the path is appended to the description that the replacing write left in `error`.
// Callers add their own sentence in front, if they have one.
bool write_bytes(const QString& path, const std::string& bytes, QString& error) {
    if (base::write_file_replacing(path, QByteArray::fromStdString(bytes), error)) return true;
    error += QStringLiteral(": ") + path;
    return false;
}

// The resolved path of a name read from a file of the run folder; refused
// names are reported.
bool resolve_named_file(QString& message, const QString& folder, const std::string& name,
                        QString& resolved, const QString& named_in) {
    // `resolved` is assigned only on success. A refusal is reported against `named_in`, the file
    // that contains the name, because that is where the user has to correct it.
    std::string path;
    f::Report report;
    if (!f::resolve_run_file(base::native_path(folder).string(), name, path, report)) {
        show_report(message, report, named_in);
        return false;
    }
    resolved = from_path(path);
    return true;
}

// Shared by the data header reader and the response reader. `level` tells the parser how much of
// the file is wanted, and `sentence` lets a read failure be described in terms of what the user
// asked for.
bool read_data_file_at(QString& message, const QString& path, f::DataReadLevel level,
                       f::DataFile& data, const QString& sentence) {
    std::string bytes;
    if (!read_bytes(message, path, sentence, bytes)) return false;
    f::Report report;
    if (!f::parse_data_file(bytes, base::native_path(path).string(), level, data, report)) {
        show_report(message, report, path);
        return false;
    }
    return true;
}

}  // namespace

QString text_from_file_bytes(const std::string& bytes) {
    return base::decode_text_bytes(QByteArray::fromStdString(bytes));
}

void read_occam_startup_file(const QString& path, QString& model_file, QString& data_file,
                             int& status, QString& message) {
    // Failure is the starting value, so every early return reports it without further work; only
    // the last statement sets 0. The other readers and writers with a status follow the same
    // pattern.
    status = -1;
    const QString file = full_path(path);
    std::string bytes;
    if (!read_bytes(message, file,
                    QStringLiteral("An error occurred while reading the control file: "), bytes))
        return;
    std::string model, data;
    f::Report report;
    if (!f::parse_startup_file(bytes, base::native_path(file).string(), model, data, report)) {
        show_report(message, report, file);
        return;
    }
    // Names in the startup file are resolved against the folder of that file, not the current
    // folder.
    const QString folder = QFileInfo(file).absolutePath();
    QString model_path, data_path;
    // Both names must resolve before anything is stored. The resolved model path serves only as
    // this check; the caller receives the name as written in the file.
    if (!resolve_named_file(message, folder, model, model_path, file) ||
        !resolve_named_file(message, folder, data, data_path, file))
        return;
    // The outputs carry the names as text for the user, while the state keeps the resolved data
    // path for later reads.
    model_file = text_from_file_bytes(model);
    data_file = text_from_file_bytes(data);
    occam_run_folder = folder;
    occam_data_file = data_path;
    status = 0;
}

void read_occam_iteration_file(int mode, const QString& path, int& iteration, float& lagrange,
                               float& roughness, float& misfit, int& parameter_count,
                               std::vector<double>& values, int& status, QString& message) {
    status = -1;
    const QString file = full_path(path);
    std::string bytes;
    if (!read_bytes(message, file,
                    QStringLiteral("An error occurred while reading the iteration file: "), bytes))
        return;
    f::IterationFile it;
    f::Report report;
    // The flag asks the parser for the parameter values as well, which only mode 1 needs.
    if (!f::parse_iteration_file(bytes, base::native_path(file).string(), mode == 1, it, report)) {
        show_report(message, report, file);
        return;
    }
    // Outputs are assigned only after a successful parse, so on failure the caller's variables
    // other than status and message keep their values. The parsed numbers are narrowed to the
    // caller's float and int types.
    iteration = it.iteration;
    lagrange = static_cast<float>(it.lagrange);
    roughness = static_cast<float>(it.roughness);
    misfit = static_cast<float>(it.misfit);
    parameter_count = static_cast<int>(it.parameter_count);
    if (mode == 1) values = std::move(it.values);
    status = 0;
}

void read_occam_data_header(const QString& path, QString& title, int& status, QString& message) {
    status = -1;
    const QString file = full_path(path);
    f::DataFile data;
    if (!read_data_file_at(message, file, f::DataReadLevel::Sites, data,
                           QStringLiteral("An error occurred while reading the data file: ")))
        return;
    // The sites are built in a local object and moved into the state whole, which drops everything
    // from a previously read data file.
    OccamSites sites;
    sites.title = text_from_file_bytes(data.title);
    sites.site_count = static_cast<int>(data.site_names.size());
    for (const auto& name : data.site_names) sites.site_names.push_back(text_from_file_bytes(name));
    for (double x : data.offsets) sites.site_offsets.push_back(static_cast<float>(x));
    // One node per site name, all 0 until read_occam_model_and_mesh fills in the real ones.
    // Reading a data header again therefore requires the model to be read again.
    sites.site_nodes.assign(data.site_names.size(), 0);
    occam_sites = std::move(sites);
    // Stored as an absolute path, so a later response read finds the file even if the current
    // folder has changed.
    occam_data_file = QFileInfo(file).absoluteFilePath();
    title = occam_sites.title;
    status = 0;
}

void read_occam_model_and_mesh(const QString& model_path, int& status, QString& message) {
    status = -1;
    const QString file = full_path(model_path);
    std::string bytes;
    if (!read_bytes(message, file,
                    QStringLiteral("An error occurred while reading the model file: "), bytes))
        return;
    f::ModelFile model;
    f::Report report;
    if (!f::parse_model_file(bytes, base::native_path(file).string(), model, report)) {
        show_report(message, report, file);
        return;
    }
    QString mesh_path;
    if (!resolve_named_file(message, QFileInfo(file).absolutePath(), model.mesh_file, mesh_path,
                            file))
        return;
    // Checked separately so that a missing mesh gets its own plain message instead of a general
    // read error.
    if (!outside::file_exists(mesh_path)) {
        message = QStringLiteral("The specified mesh file does not exist") + "\n" + mesh_path;
        return;
    }
    std::string mesh_bytes;
    if (!read_bytes(message, mesh_path,
                    QStringLiteral("An error occurred while reading the mesh file: "), mesh_bytes))
        return;
    f::MeshFile mesh;
    if (!f::parse_mesh_file(mesh_bytes, base::native_path(mesh_path).string(), mesh, report)) {
        show_report(message, report, mesh_path);
        return;
    }
    // The geometry builder takes doubles, so the stored float offsets are widened here. They come
    // from the last data header read; without one the list is empty.
    std::vector<double> offsets(occam_sites.site_offsets.begin(), occam_sites.site_offsets.end());
    f::ModelGeometry geometry;
    if (!f::build_model_geometry(model, mesh, offsets, base::native_path(file).string(), geometry,
                                 report)) {
        show_report(message, report, file);
        return;
    }
    // All four state items change together, after the geometry has been built from both files. The
    // nodes and the count must be copied out before `geometry` is moved from.
    occam_sites.site_nodes = geometry.site_nodes;
    occam_parameter_count = geometry.free_parameter_count;
    occam_mesh = std::move(mesh);
    occam_model = std::move(geometry);
    status = 0;
}

void read_occam_response_file(const QString& path, int& status, QString& message) {
    status = -1;
    const QString file = full_path(path);
    const QString sentence = QStringLiteral("An error occurred while reading the response file: ");
    std::string bytes;
    if (!read_bytes(message, file, sentence, bytes)) return;
    // Declared at this level because `header_ptr` may point to it until the response has been
    // parsed. A null pointer tells the parser that the response has its own header.
    f::DataFile header;
    const f::DataFile* header_ptr = nullptr;
    if (!f::response_has_own_header(bytes)) {
        QString data_path = occam_data_file;
        if (data_path.isEmpty()) {
            // No run read yet: the startup file beside the response names it.
            std::string startup;
            f::Report ignored;
            const QString folder = QFileInfo(file).absolutePath();
            f::resolve_run_file(base::native_path(folder).string(), "startup", startup, ignored);
            QString model, data;
            int st = -1;
            if (!outside::file_exists(from_path(startup))) {
                message = sentence +
                          "The response file has no header, and no run "
                          "data file is known: " +
                          file;
                return;
            }
            // Called for its side effect of setting occam_data_file; the two returned names are
            // not used. It also sets the run folder, and both stay set even if the response then
            // fails to parse. On failure its own message is passed on to the user.
            read_occam_startup_file(from_path(startup), model, data, st, message);
            if (st < 0) return;
            data_path = occam_data_file;
        }
        if (!read_data_file_at(message, data_path, f::DataReadLevel::Header, header, sentence))
            return;
        header_ptr = &header;
    }
    f::ResponseFile response;
    f::Report report;
    if (!f::parse_response_file(bytes, base::native_path(file).string(), header_ptr, response,
                                report)) {
        show_report(message, report, file);
        return;
    }
    occam_response = std::move(response);
    status = 0;
}

void write_occam_mesh_file(int mode, const QString& path, int column_count, int row_count,
                           const std::vector<double>& column_widths,
                           const std::vector<double>& row_heights,
                           const std::vector<std::array<std::string, 4>>& code_rows,
                           const std::vector<double>& fixed_resistivities, int& status,
                           QString& message) {
    status = -1;
    // Only the first column_count widths are used, limited to those present: of 12 widths a count
    // of 10 takes 10, a count of 20 takes all 12, and a negative count takes none. Without the
    // limits the end iterator could fall outside the vector. Row heights are treated alike.
    const std::vector<double> widths(
        column_widths.begin(),
        column_widths.begin() +
            std::min<std::size_t>(column_widths.size(), std::max(column_count, 0)));
    const std::vector<double> heights(
        row_heights.begin(),
        row_heights.begin() + std::min<std::size_t>(row_heights.size(), std::max(row_count, 0)));
    QString error;
    if (!write_bytes(
            full_path(path),
            f::format_mesh_file(mode == 0, widths, heights, code_rows, fixed_resistivities),
            error)) {
        message = QStringLiteral("An error occurred while creating the Occam mesh file: ") + error;
        return;
    }
    status = 0;
}

void write_occam_model_file(const QString& path, const QString& model_name,
                            const QString& mesh_file, std::vector<double>& block_widths,
                            std::vector<int>& block_columns, int block_count,
                            const std::vector<double>& layer_thicknesses,
                            const std::vector<int>& layer_rows, int layer_count,
                            double binding_offset, double doubling_threshold, int& parameter_count,
                            int& status, QString& message) {
    status = -1;
    const std::size_t blocks = static_cast<std::size_t>(std::max(block_count, 0));
    // Taking the smaller size means the resize can only shorten, never pad with zeros: 8 widths
    // with a count of 5 become 5, with a count of 20 they stay 8. This trims the caller's own
    // vectors, and they stay trimmed even if the write fails.
    block_widths.resize(std::min(block_widths.size(), blocks));
    block_columns.resize(std::min(block_columns.size(), blocks));
    const std::size_t layers = static_cast<std::size_t>(std::max(layer_count, 0));
    const std::vector<double> thickness(
        layer_thicknesses.begin(),
        layer_thicknesses.begin() + std::min(layers, layer_thicknesses.size()));
    const std::vector<int> rows(layer_rows.begin(),
                                layer_rows.begin() + std::min(layers, layer_rows.size()));
    // Filled in by the formatter, which finds the number of free parameters while it lays out the
    // blocks. The caller gets it only once the file has been written.
    long count = 0;
    const std::string text = f::format_model_file(model_name.toStdString(), mesh_file.toStdString(),
                                                  block_widths, block_columns, thickness, rows,
                                                  binding_offset, doubling_threshold, count);
    QString error;
    if (!write_bytes(full_path(path), text, error)) {
        message = QStringLiteral("An error occurred while creating the Occam model file: ") + error;
        return;
    }
    parameter_count = static_cast<int>(count);
    status = 0;
}

// Unlike the routines above, this and the data file writer return a bool and put no sentence in
// front; `error` holds the description followed by the path.
bool write_occam_startup_file(const QString& path, const f::StartupSettings& settings,
                              QString& error) {
    return write_bytes(full_path(path), f::format_startup_file(settings), error);
}

bool write_occam_data_file(const QString& path, const f::DataFile& data, QString& error) {
    return write_bytes(full_path(path), f::format_data_file(data), error);
}

}  // namespace occam
