#include "numlib_test_env.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace numtest {

namespace {

namespace fs = std::filesystem;

// Made at first use beside the system's temporary files, removed at exit.
struct ProcessFolder {
    fs::path path;
    ProcessFolder() {
        path = fs::temp_directory_path() / ("pelorin-numlib-" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ProcessFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

}  // namespace

std::string temp_dir() {
    static ProcessFolder folder;
    return folder.path.string();
}

std::string data_path(const std::string& relative) {
    return std::string(PELORIN_TEST_DATA) + "/" + relative;
}

}  // namespace numtest
