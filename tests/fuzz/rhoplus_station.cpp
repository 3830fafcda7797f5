// Fuzz harness: the numerical library's rho+ inversion RHOPLUS reading a
// station data file ("<base>.dat", source 1) in place of the rows.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "qnd_rhoplus.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto folder = fuzz::fresh_folder("rhoplus");
    fuzz::write_bytes(folder / "station.dat",
                      std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string dir = folder.string() + "/";
    const std::string base = "station";
    const int source = 1, surface = size > 0 ? data[0] & 1 : 0;
    // Rows for the model's response, as the program passes them: as many
    // as it listed in the file it wrote (here: as many as fit a file this
    // size at one row a line).
    int row_count = static_cast<int>(std::count(data, data + size, '\n'));
    std::vector<RhoplusDataRow> rows(static_cast<std::size_t>(row_count) + 1);
    int model_count = 0, flag = -1;
    float model[128], target = 0, achieved = 0;
    RHOPLUS(dir.data(), static_cast<int>(dir.size()), base.data(), static_cast<int>(base.size()),
            &source, &row_count, rows.data(), &surface, &model_count, model, &target, &achieved,
            &flag);
    return 0;
}
