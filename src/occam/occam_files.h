// The program's Occam2D file routines: the readers fill the module state of
// occam/state.h, and every routine returns status 0 on success, -1 otherwise
// with the one message for the user in `message` (the fault, then the file
// and line). The formats themselves are in occam/formats/.
#pragma once

#include <QString>
#include <array>
#include <string>
#include <vector>

#include "occam/formats/data_file.h"
#include "occam/formats/iteration_file.h"

namespace occam {

// Reads the model and data file names out of a startup file (OCCAMITER_1.0
// or OCCAMITER_FLEX). The names are returned as the file gives them; a name
// that is absolute or leaves the run folder is refused. Remembers the run
// folder (the startup file's folder) and the data file's path in the state.
void read_occam_startup_file(const QString& path, QString& model_file, QString& data_file,
                             int& status, QString& message);

// Reads an iteration file's header: iteration number, Lagrange multiplier,
// roughness, misfit and parameter count; with mode 1 also the parameter
// values (entries 0 to N, entry 0 = 0). Other modes leave `values` alone.
void read_occam_iteration_file(int mode, const QString& path, int& iteration, float& lagrange,
                               float& roughness, float& misfit, int& parameter_count,
                               std::vector<double>& values, int& status, QString& message);

// Reads the header of a data file (title, site names and offsets) into
// occam_sites and returns the title; site nodes are all 0 afterwards.
void read_occam_data_header(const QString& path, QString& title, int& status, QString& message);

// Reads a model file and its mesh (named in the model file, found beside
// it) into occam_model and occam_mesh, and the site nodes of occam_sites;
// needs occam_sites read first. Sets occam_parameter_count to the model's
// free-parameter count.
void read_occam_model_and_mesh(const QString& model_path, int& status, QString& message);

// Reads a response file into occam_response. A header-less file takes its
// header from the run's data file (occam_data_file, else the data file named
// by the startup file beside the response file).
void read_occam_response_file(const QString& path, int& status, QString& message);

// Writes a mesh file of C columns and R rows: with mode 0 every triangle
// free ("?"), otherwise the given code rows (rows by triangles 1 to 4). The
// fixed resistivities that codes "1", "2", ... stand for are written too.
void write_occam_mesh_file(int mode, const QString& path, int column_count, int row_count,
                           const std::vector<double>& column_widths,
                           const std::vector<double>& row_heights,
                           const std::vector<std::array<std::string, 4>>& code_rows,
                           const std::vector<double>& fixed_resistivities, int& status,
                           QString& message);

// Writes the model file of a new run from one row of blocks and the layers,
// merging blocks down the layers; returns the number of free parameters.
// The block arrays are worked on (the caller does not use them afterwards).
// The model names its mesh `mesh_file`: the mesh file's name exactly as it
// was written beside the model.
void write_occam_model_file(const QString& path, const QString& model_name,
                            const QString& mesh_file, std::vector<double>& block_widths,
                            std::vector<int>& block_columns, int block_count,
                            const std::vector<double>& layer_thicknesses,
                            const std::vector<int>& layer_rows, int layer_count,
                            double binding_offset, double doubling_threshold, int& parameter_count,
                            int& status, QString& message);

// The startup and data files of a new run. No message: the set-up reports a
// failure with its own sentence, given the description in `error`.
bool write_occam_startup_file(const QString& path, const formats::StartupSettings& settings,
                              QString& error);
bool write_occam_data_file(const QString& path, const formats::DataFile& data, QString& error);

// Text of a file's bytes: UTF-8 when valid, Windows-1252 otherwise.
QString text_from_file_bytes(const std::string& bytes);

}  // namespace occam
