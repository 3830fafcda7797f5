// What the fuzz harnesses share, in plain C++ (the numerical library's
// harnesses link nothing of the program): a folder of the process's own for
// the files a harness writes, and the parts of an input that stands for
// several files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Parts of an input are separated by this line; a harness that reads a
// folder of files takes its files from the parts in a fixed order.
inline constexpr std::string_view kPartSeparator = "\n%%%%\n";

inline std::vector<std::string> split_parts(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (;;) {
        const std::size_t cut = all.find(kPartSeparator, at);
        if (cut == std::string_view::npos) {
            parts.emplace_back(all.substr(at));
            return parts;
        }
        parts.emplace_back(all.substr(at, cut - at));
        at = cut + kPartSeparator.size();
    }
}

// A fresh, empty folder of this process (in memory where the system has
// such a folder, so that syncing files costs nothing), removed at exit.
inline const std::filesystem::path& work_folder() {
    static const std::filesystem::path folder = [] {
        namespace fs = std::filesystem;
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "pelorin-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        static const fs::path made(pattern);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(made, ec);
        });
        return made;
    }();
    return folder;
}

// Empties the work folder's subfolder `name` and returns it.
inline std::filesystem::path fresh_folder(const std::string& name) {
    const auto folder = work_folder() / name;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);
    return folder;
}

inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fuzz
