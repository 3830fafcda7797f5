// File names read from Occam2D files (the model and data file of a startup
// file, the mesh file of a model file), resolved against the run folder.
#pragma once

#include <string>

#include "occam/formats/occam_text.h"

namespace occam::formats {

// Resolves `name` against `run_folder`. "/" and "\" both separate folders;
// letter case does not matter when the name as written does not exist (a
// model file names "MESH", the file is "mesh"). An absolute name, a drive
// name or one that leaves the run folder is refused with a report, whether
// it leaves by its text ("..") or through a symbolic link on its way (the
// file itself, or a folder, linked to a place outside). On success `path`
// is the file's path, whether or not it exists.
bool resolve_run_file(const std::string& run_folder, const std::string& name, std::string& path,
                      Report& report);

// The folder part of a path ("" when it has none), "/" or "\" separated.
std::string folder_of(const std::string& path);

}  // namespace occam::formats
