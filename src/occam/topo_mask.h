// The topography mask of an Occam2D mesh: a topography profile of the line
// is read from a text file and fitted with a cubic spline (the numerical
// library's CUBSPL and CUBVAL), and every mesh triangle that lies above the
// ground surface gets the fixed code "0" in place of its code. The masked
// code rows are saved as a new mesh file beside the model, and the model's
// blocks that still hold a free triangle are counted.
//
// The mask works on its own copy of the model and mesh: the results viewer
// and the module state of the Occam2D files are left as they are. Nothing
// here shows a message: routines return what they did and why they failed.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <string>
#include <vector>

#include "occam/formats/mesh_file.h"
#include "occam/formats/model_file.h"

namespace occam {

// ---- the topography file -----------------------------------------------------

// How a topography file is read. Lines before `first_line` are passed
// over; from there on every `step`-th line that is not a comment ("!" or
// "\" first) is a record (a step of 0 or less takes every line); an empty
// line counts toward the step but is never a record. Words are cut as
// next_token cuts them (blanks, commas, apostrophes, semicolons, tabs).
struct TopoReadSettings {
    int first_line = 2;
    int step = 1;
    int station_column = 2;    // word number of the position along the line
    int elevation_column = 3;  // word number of the elevation (up positive)
};

// Checks the dialog's four texts in this order and converts them (nearest
// whole numbers, halves to even): "First data line" must be a number above
// 0; "Data read step" is its leading number (0 when none); "Stn column" is
// its leading number and must be 1 or more; "DTM column" must be a number
// above 0. False with the message of the first fault.
bool topo_read_settings(const QString& first_line, const QString& step,
                        const QString& station_column, const QString& elevation_column,
                        TopoReadSettings& settings, QString& message);

struct TopoPoint {
    double station = 0;    // position along the line
    double elevation = 0;  // up positive
};

struct TopoReading {
    bool ok = false;                // the file could be read
    QString message;                // when not ok: why, naming the file
    std::vector<TopoPoint> points;  // in file order
    // Records left out: too few words to reach both columns, or a station
    // or elevation word that is not a number. Neither gives a point, and no
    // value of another record stands in for theirs.
    int short_records = 0;
    int unreadable_records = 0;
    // One sentence per kind of record left out, with its count.
    QStringList notes;
    // Smallest and largest station and elevation of the points.
    double xmin = 0, xmax = 0, zmin = 0, zmax = 0;
};

// Reads a topography file (any line ending; text that is not UTF-8 is
// Windows-1252).
TopoReading read_locations_file(const QString& path, const TopoReadSettings& settings);
// The same on the file's bytes; `file_name` names it in the notes.
TopoReading read_locations_text(const QByteArray& bytes, const TopoReadSettings& settings,
                                const QString& file_name);

// ---- the ground surface ---------------------------------------------------------

struct TopoSpline {
    std::vector<double> x;     // station positions, in the order fitted
    std::vector<double> coef;  // n x 4, the point index varying fastest
    double top = 0;            // the highest elevation: the top of the mesh

    int count() const { return static_cast<int>(x.size()); }
};

// Fits the spline through the points: in file order, or in reverse order
// when the last station lies before the first. False (with `error`) when
// there is no point or the numerical library could not be called.
bool fit_topo_spline(const TopoReading& reading, TopoSpline& spline, QString& error);

// The depth of the ground below the top of the mesh at each position: the
// highest elevation less the spline's elevation there. Before the point of
// the smallest station and after that of the largest the ground is held
// level at that point's elevation.
bool ground_depths(const TopoSpline& spline, const std::vector<double>& positions,
                   std::vector<double>& depths, QString& error);

// The ground under a mesh: its depth below the top of the mesh at increasing
// positions, running straight from one to the next and level beyond the
// first and the last.
struct GroundSurface {
    std::vector<double> position;
    std::vector<double> depth;

    double depth_at(double x) const;
};

// Samples the fitted ground across a mesh whose node lines lie at
// `node_positions`: at every node line, the middle of every column and every
// topography point, and at 16 equal steps between each two of these within
// the topography's reach (beyond it the ground is level). Straight lines
// between the samples then follow the spline to a small part of a cell.
bool ground_surface(const TopoSpline& spline, const std::vector<double>& node_positions,
                    GroundSurface& surface, QString& error);

// ---- the mask --------------------------------------------------------------------

// Code rows of a mesh: [row][triangle], rows from the top, triangles 1 top,
// 2 left, 3 bottom, 4 right; one character per column.
using MeshCodeRows = std::vector<std::array<std::string, 4>>;

enum TopoMaskStyle : int { kTriangularMask = 0, kRectangularMask = 1 };

// The mesh's code rows with the triangles above the ground set to "0"; the
// node lines lie at `mesh.node_positions`.
//
// Where the ground cuts a triangle, the node lines decide: at node line j
// with the ground at depth d > 0, k is the number of node depths above d
// (row k is the row the ground crosses there); the columns on both sides of
// the node line lose every triangle of rows 1 to k - 1, and in row k the top
// triangle and the triangle facing the node line (triangular style); in the
// rectangular style all of rows 1 to k.
//
// A triangle that lies wholly above the ground (the ground nowhere above its
// lower edges) is always set to "0", and one that lies wholly below it (the
// ground nowhere below its upper edges) keeps its code: a node line's ground
// neither reaches into the earth beside a steep slope nor leaves ground in
// the air above a row it does not count. The rectangular style takes the
// same two exceptions cell by cell. A triangle that only touches the ground,
// along an edge or at a corner, lies wholly on its side of it.
MeshCodeRows mask_code_rows(const formats::MeshFile& mesh, const GroundSurface& ground, int style);

// The blocks of the model that still hold a "?" in the code rows.
int free_block_count(const formats::ModelGeometry& model, const MeshCodeRows& rows);

// The code rows of one triangle (1 to 4), one line per mesh row, each
// ended by CR LF.
QString triangle_rows_text(const MeshCodeRows& rows, int triangle);

// ---- model and mesh ------------------------------------------------------------------

struct MaskModel {
    QString model_path;  // absolute
    QString mesh_path;   // the mesh file the model names, absolute
    formats::MeshFile mesh;
    formats::ModelGeometry model;

    bool mesh_empty() const { return mesh.nodes_across < 1 || mesh.nodes_down < 1; }
};

// Reads a model file and the mesh it names (found in the model's folder)
// and builds the blocks; no sites are placed. False with the message for
// the user (the fault, then the file and line).
bool read_mask_model(const QString& model_path, MaskModel& out, QString& message);

// Why the masked mesh may not be written at `path`, or an empty text when
// it may: it goes into the model's folder and replaces neither the model
// nor the mesh the model names (the run stays readable), nor a folder or a
// file that is not a mesh file.
QString masked_mesh_target_problem(const MaskModel& model, const QString& path);

// Writes the mesh with the given code rows (through a temporary file of
// the folder). False with the message for the user.
bool write_masked_mesh(const QString& path, const formats::MeshFile& mesh, const MeshCodeRows& rows,
                       QString& message);

// The first `max_lines` lines of a text file, each followed by CR LF; an
// empty text when the file cannot be read.
QString file_preview_text(const QString& path, int max_lines = 32);

}  // namespace occam
