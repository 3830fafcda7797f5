// Module state of the Occam2D files: one instance each, filled by the
// readers in occam_files.h and read by the set-up, the results viewer and the
// topography mask.
#pragma once

#include <QString>
#include <vector>

#include "occam/formats/mesh_file.h"
#include "occam/formats/model_file.h"
#include "occam/formats/response_file.h"

namespace occam {

// The parameter count of the iteration shown and the free-parameter count
// of the model are one and the same number: reading a model sets it to the
// model's free blocks, reading an iteration file to the file's count.
extern int occam_parameter_count;

// The iteration shown.
struct OccamIterate {
    // Entries 0 to occam_parameter_count: entry p the log10 resistivity of
    // parameter p; entry 0 holds 0 (the value of a block without a free
    // parameter).
    std::vector<double> values;
};
extern OccamIterate occam_iterate;

// The sites of the run's data file.
struct OccamSites {
    QString title;
    int site_count = 0;
    std::vector<QString> site_names;  // index 0 = site 1, as read
    std::vector<float> site_offsets;  // position along the line
    std::vector<int> site_nodes;  // mesh node line of each site (1-based); 0 until a model is read
};
extern OccamSites occam_sites;

// The mesh (with node positions and edge flags once a model is read).
extern formats::MeshFile occam_mesh;
// The model's parameter blocks.
extern formats::ModelGeometry occam_model;
// The response of the iteration shown.
extern formats::ResponseFile occam_response;

// The run being shown: the folder of the startup file read last, and the
// path of the data file it names (a header-less response file takes its
// header from that data file).
extern QString occam_run_folder;
extern QString occam_data_file;

void reset_occam_state();

}  // namespace occam
