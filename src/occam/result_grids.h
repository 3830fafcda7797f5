// Grids and tables of one Occam2D result, for mapping software: the model
// of an iteration (log10 resistivity of every parameter block) sampled onto
// a regular grid of square cells in the vertical section of the line and
// written as Geosoft grids of log10 resistivity and of resistivity; the
// block centres as a text table and, for the numerical library's minimum-
// curvature gridding, as a point file; two smooth grids interpolated from
// those points; and the observed and modelled response per site and
// frequency.
//
// Every file goes into the product folder "Pelorin" of the run folder,
// named after the iteration file (ITER17.iter gives ITER17.xyz,
// ITER17_logres.grd, ITER17_res.grd, ITER17_res_smth.grd,
// ITER17_LogRes_smth.grd and ITER17_data_fit.dat), each written through a
// temporary file of that folder. Nothing here shows a message: the writers
// return a report.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "occam/formats/mesh_file.h"
#include "occam/formats/model_file.h"
#include "occam/formats/response_file.h"

namespace occam {

struct OccamRun;

// A grid node without data.
inline constexpr float kGridDummy = -1.0e32f;
// The most nodes a grid may have (the smooth grids' gridding takes no more).
inline constexpr double kMaxGridNodes = 4.0e6;

// The regular grid of a section (elevation = minus the depth below the top
// of the mesh). Across, node k lies at xmin + (k - 1) cell. Down, zmin and
// zmax are the limits the node count is taken between; the rows themselves
// run down from the top, so every grid written has its bottom-left node at
// xmin and ResultGrid::row_zmin, which lies at or below zmin.
struct ResultGridGeometry {
    float cell = 0;  // side of a cell, across and down
    float xmin = 0, zmin = 0;
    float xmax = 0, zmax = 0;  // the far limits the nodes must reach
    int nx = 0, nz = 0;        // nodes across and rows

    bool empty() const { return nx < 1 || nz < 1; }
    double node_count() const { return static_cast<double>(nx) * static_cast<double>(nz); }
};

// The geometry on a model's mesh down to `max_depth`. The cell is half the
// smallest column width, halved while half the smallest row height plus 2.5
// is below it. Across, the nodes run from half a cell inside the first
// block of the first layer to half a cell beyond the left edge of its last
// block; down, from half a cell below the top to half a cell above
// `max_depth`. Node counts are the nearest whole numbers (halves to even),
// one more when the last node falls short of the far limit. Both counts are
// 0 when the model has no layer or the mesh no usable cell size; a count
// can come out 0 or negative (an extent that holds no node).
ResultGridGeometry result_grid_geometry(const formats::MeshFile& mesh,
                                        const formats::ModelGeometry& model, float max_depth);

// One block centre: position, elevation, resistivity and its log10.
struct BlockCentre {
    float x = 0, z = 0, res = 0, logres = 0;
};

struct ResultGrid {
    ResultGridGeometry geometry;
    // Elevation of the first (deepest) row as sampled: the top row lies half
    // a cell below the top of the mesh and every row one cell below the row
    // above it, so this is zmax - (nz - 1) cell, which lies below
    // geometry.zmin by less than a cell where the depth span is not a whole
    // number of cells. All four grids written carry it as their origin: the
    // sampled grids hold the model where their header puts it, and the
    // smooth grids are interpolated onto the same nodes, none above the top.
    float row_zmin = 0;
    // nx x nz log10 resistivities, first index across; the first row (the
    // first nx values) is the deepest. kGridDummy where there is no data.
    std::vector<float> values;
    // The centres of the blocks sampled, in the order sampled.
    std::vector<BlockCentre> centres;

    float at(int k, int r) const {
        return values[static_cast<std::size_t>(k - 1) +
                      static_cast<std::size_t>(geometry.nx) * static_cast<std::size_t>(r - 1)];
    }
};

// Samples the model of one iteration onto its grid (`values` holds entries
// 0 to N of the iteration; entry p is the log10 resistivity of parameter
// p). Row r lies at elevation row_zmin + (r - 1) cell. Layer by layer from
// the top, the rows whose depth lies in a layer take that layer's inner
// blocks (the first and last block of every layer are the side padding): a
// node takes the value of the first block whose right edge lies right of
// it; nodes right of the last block's edge repeat the last value set. A
// layer whose depth range holds no row gives nothing; rows below the last
// layer repeat the deepest row filled.
// Each inner block of a sampled layer with |log10 resistivity| of at most 10
// gives one centre. A fixed block (no free parameter) has no value: its
// nodes hold no data and it gives no centre.
ResultGrid sample_result_grid(const formats::MeshFile& mesh, const formats::ModelGeometry& model,
                              const std::vector<double>& values, float max_depth);

// The resistivity grid of a log10 grid: 10 to the power of each value, no
// data where there was none or where |v| exceeds 10.
std::vector<float> resistivity_grid(const std::vector<float>& log_values);

// ---- tables --------------------------------------------------------------------

// "         X,         Z,         Res,      LogRes"
QString result_xyz_header();
// "         X,        Freq,         Res,      ResMod,      ResErr,        ResZ,
// Phz,      PhzMod,      PhzErr,        PhzZ" (a field of 10, nine of 12).
QString data_fit_header();

// The block-centre table: the header, then one line per centre: X and Z
// "0.00" in 10 characters, resistivity and log10 resistivity "0.00000E+00"
// in 12, joined by ","; lines end in CR LF.
QByteArray result_xyz_text(const std::vector<BlockCentre>& centres);
// The point file: per centre X, Z, resistivity, log10 resistivity as
// little-endian 4-byte floats, 16 bytes a record, no header.
QByteArray result_point_records(const std::vector<BlockCentre>& centres);
// The data-fit table: the header, then per site (in order) and frequency
// (in order) the site offset "0.0" in 10 characters, the frequency
// "0.00000E+00" in 12, and the observed, modelled, error and normalised
// misfit of the resistivity, then of the phase, "0.0000" in 12 each; an
// absent value is "           *". Lines end in CR LF.
QByteArray data_fit_text(const formats::ResponseFile& response);

// ---- writing -------------------------------------------------------------------------

struct GridWriteReport {
    // Nothing was written: no iteration loaded, no product folder, or an
    // empty or oversized grid; `messages` says which.
    bool stopped = false;
    int files_written = 0;
    int files_failed = 0;
    // One sentence per problem, each naming its file; notes that are no
    // failure too (smooth grids without any point).
    QStringList messages;
    ResultGridGeometry geometry;
    int centre_count = 0;

    bool all_written() const { return !stopped && files_failed == 0; }
};

// The files of the iteration file `iteration_file` (a name of the run
// folder) whose parameter values are `values` (entries 0 to N), down to the
// depth given by `max_depth_text` (its leading number; 0 when it has none):
// the block-centre table, the log10 and resistivity grids and the two
// smooth grids, in that order. The four grids share one lattice (origin,
// spacing and node counts). The point file the smooth grids are made
// from is a temporary file of the product folder, removed afterwards. A
// file that fails is reported and the others are still written.
// `progress` (when given) hears the path of each file before it is written,
// with its number and the count; it may be called from any thread the
// writer runs on. The writer touches nothing but its arguments and the
// files, so it may run on a worker thread while `run` stays unchanged.
using GridProgress = std::function<void(const QString& path, int number, int count)>;
GridWriteReport write_result_grids(const OccamRun& run, const QString& iteration_file,
                                   const std::vector<double>& values, const QString& max_depth_text,
                                   const GridProgress& progress = {});

// The data-fit table of `iteration_file` from `response` (null: no response
// of that iteration is loaded, and the table is not written).
GridWriteReport write_data_fit_table(const OccamRun& run, const QString& iteration_file,
                                     const formats::ResponseFile* response);

// The base of the file names: the iteration file name without the part
// from its last dot on; empty when the name is empty or not a bare file
// name of the run folder.
QString result_file_base(const QString& iteration_file);

}  // namespace occam
