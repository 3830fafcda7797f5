// Reading an Occam2D iteration into the 2-D forward problem: the
// conductivity section of its model on its mesh, the node line of each
// site, and the data whose response is asked for.
#pragma once

#include <string>
#include <vector>

#include "mt2d.h"
#include "occam/formats/data_file.h"

namespace numlib::mt2d {

// MT2DRESPONSE's statuses; see qnd_numlib.h.
enum Status {
    ok = 0,
    bad_arguments = -1,
    iteration_unreadable = -2,
    model_unreadable = -3,
    mesh_unreadable = -4,
    data_unreadable = -5,
    geometry_refused = -6,
    solve_failed = -7,
    write_failed = -8,
};

struct ForwardRun {
    Section section;
    std::vector<int> sites;  // node line of each site, 0-based
    occam::formats::DataFile data;
    // Per frequency, whether its data ask for TE or TM.
    std::vector<char> need_te, need_tm;
    int unsupported = 0;  // data of types not modelled
};

// Reads the iteration file at `iteration_path` with the model, mesh and
// data files it names. Returns ok or the status of the first failure.
int read_run(const std::string& iteration_path, ForwardRun& run);

// The node line (0-based) of each site offset on node lines at
// `positions` (ascending), as Occam2D places sites: the nearest line, the
// right one of the two when a site lies exactly halfway. Occam2D takes the
// first node line at or right of the site and keeps it unless the line left
// of it is strictly nearer. Block edges do not move a site, and two sites may
// share a line (Occam2D then solves both there). False when a site lies
// outside the lines, beyond a rounding of the offsets' tenth of a metre.
bool site_node_lines(const std::vector<double>& positions, const std::vector<double>& offsets,
                     std::vector<int>& lines);

}  // namespace numlib::mt2d
