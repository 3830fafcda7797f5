// Fuzz harness: an Occam2D run folder read by the program's routines, as
// the Occam2D window reads a run: the startup file (which names the model
// and data files), the data file's header, the model and its mesh (named in
// the model file), an iteration with its values and a response.
//
// Input: the parts startup, model, mesh, data, iteration and response, in
// this order, written as "startup", "model", "mesh", "data", "ITER.iter"
// and "RESP.resp" into a fresh run folder.
#include <cstdint>
#include <vector>

#include "occam/occam_files.h"
#include "occam/state.h"
#include "program_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start_program();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzz::split_parts(data, size);
    const auto run = fuzz::fresh_folder("run");
    const char* const names[] = {"startup", "model", "mesh", "data", "ITER.iter", "RESP.resp"};
    for (std::size_t k = 0; k < parts.size() && k < 6; ++k)
        fuzz::write_bytes(run / names[k], parts[k]);

    occam::reset_occam_state();
    QString message, model, data_name, title;
    int status = -1;
    occam::read_occam_startup_file(fuzz::qpath(run / "startup"), model, data_name, status, message);
    if (status == 0) {
        occam::read_occam_data_header(occam::occam_data_file, title, status, message);
        if (status == 0)
            occam::read_occam_model_and_mesh(fuzz::qpath(run) + '/' + model, status, message);
    }
    int iteration = 0, count = 0;
    float lagrange = 0, roughness = 0, misfit = 0;
    std::vector<double> values;
    occam::read_occam_iteration_file(1, fuzz::qpath(run / "ITER.iter"), iteration, lagrange,
                                     roughness, misfit, count, values, status, message);
    occam::read_occam_response_file(fuzz::qpath(run / "RESP.resp"), status, message);
    return 0;
}
