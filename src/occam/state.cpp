/*
 * Holds the one instance of each Occam2D state object, and a reset that puts them all back to
 * empty together, so no part of an earlier run remains beside a new one.
 */
#include "occam/state.h"

namespace occam {

int occam_parameter_count = 0;
OccamIterate occam_iterate;
OccamSites occam_sites;
formats::MeshFile occam_mesh;
formats::ModelGeometry occam_model;
formats::ResponseFile occam_response;
QString occam_run_folder;
QString occam_data_file;

void reset_occam_state() {
    occam_parameter_count = 0;
    occam_iterate = OccamIterate{};
    occam_sites = OccamSites{};
    occam_mesh = formats::MeshFile{};
    occam_model = formats::ModelGeometry{};
    occam_response = formats::ResponseFile{};
    occam_run_folder.clear();
    occam_data_file.clear();
}

}  // namespace occam
