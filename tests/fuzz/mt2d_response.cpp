// Fuzz harness: the numerical library's 2-D forward response MT2DRESPONSE
// on an Occam2D run folder: it reads the iteration file, the model and data
// files the iteration names and the mesh the model names, solves and writes
// the response.
//
// Input: the parts iteration, model, mesh and data, in this order, written
// as "ITER.iter", "model", "mesh" and "data" into a fresh run folder.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "qnd_numlib.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("QND_THREADS", "1", 1);  // one thread: what a run found repeats
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzz::split_parts(data, size);
    const auto run = fuzz::fresh_folder("mt2d");
    const char* const names[] = {"ITER.iter", "model", "mesh", "data"};
    for (std::size_t k = 0; k < parts.size() && k < 4; ++k)
        fuzz::write_bytes(run / names[k], parts[k]);
    const std::string iteration = (run / "ITER.iter").string();
    const std::string response = (run / "RESP.resp").string();
    int info[5] = {0, 0, 0, 0, 0}, status = 0;
    MT2DRESPONSE(iteration.data(), static_cast<int>(iteration.size()), response.data(),
                 static_cast<int>(response.size()), &info[0], &info[1], &info[2], &info[3],
                 &info[4], &status);
    return 0;
}
