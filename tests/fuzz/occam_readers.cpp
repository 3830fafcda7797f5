// Fuzz harness: each reader of the Occam2D file formats (the small library
// the program and the numerical library share).
//
// Input: a first byte choosing the reader, then the file's bytes; the model
// reader takes a mesh file and a data file as further parts, from which it
// builds the model's blocks as the program does; the response reader takes
// the run's data file as a second part when the response has no header.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "occam/formats/data_file.h"
#include "occam/formats/iteration_file.h"
#include "occam/formats/mesh_file.h"
#include "occam/formats/model_file.h"
#include "occam/formats/response_file.h"

namespace of = occam::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int reader = data[0] % 7;
    const auto parts = fuzz::split_parts(data + 1, size - 1);
    auto part = [&](std::size_t k) { return k < parts.size() ? parts[k] : std::string(); };
    of::Report report;
    switch (reader) {
        case 0: {
            std::string model, data_file;
            of::parse_startup_file(part(0), "startup", model, data_file, report);
            break;
        }
        case 1:
        case 2: {
            of::IterationFile it;
            of::parse_iteration_file(part(0), "ITER.iter", reader == 2, it, report);
            break;
        }
        case 3: {
            of::DataFile d;
            of::parse_data_file(part(0), "data", of::DataReadLevel::Full, d, report);
            break;
        }
        case 4: {
            of::MeshFile mesh;
            of::parse_mesh_file(part(0), "mesh", mesh, report);
            break;
        }
        case 5: {
            of::ModelFile model;
            of::MeshFile mesh;
            of::DataFile sites;
            if (!of::parse_model_file(part(0), "model", model, report) ||
                !of::parse_mesh_file(part(1), "mesh", mesh, report) ||
                !of::parse_data_file(part(2), "data", of::DataReadLevel::Sites, sites, report))
                break;
            of::ModelGeometry geometry;
            of::build_model_geometry(model, mesh, sites.offsets, "model", geometry, report);
            break;
        }
        default: {
            of::DataFile header;
            const of::DataFile* header_ptr = nullptr;
            if (!of::response_has_own_header(part(0))) {
                if (!of::parse_data_file(part(1), "data", of::DataReadLevel::Header, header,
                                         report))
                    break;
                header_ptr = &header;
            }
            of::ResponseFile response;
            of::parse_response_file(part(0), "RESP.resp", header_ptr, response, report);
            break;
        }
    }
    return 0;
}
