// How many threads the library's parallel work may share.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <thread>

namespace numlib {

// QND_THREADS when it holds a count above 0, else the machine's cores, no
// more than `most_cores`; at least 1.
inline int library_threads(int most_cores = std::numeric_limits<int>::max()) {
    if (const char* env = std::getenv("QND_THREADS")) {
        const int v = std::atoi(env);
        if (v > 0) return v;
    }
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::max(1, std::min(cores, most_cores));
}

}  // namespace numlib
