#include "occam/formats/run_files.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace occam::formats {

namespace fs = std::filesystem;

std::string folder_of(const std::string& path) {
    const std::size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos) return {};
    return path.substr(0, cut);
}

bool resolve_run_file(const std::string& run_folder, const std::string& name, std::string& path,
                      Report& report) {
    report = Report{};
    std::string text = trim(name);
    for (char& c : text)
        if (c == '\\') c = '/';
    auto refuse = [&](const std::string& why) {
        report.file = name;
        report.message = "The file name \"" + trim(name) + "\" " + why;
        return false;
    };
    if (text.empty()) return refuse("is empty");
    if (text[0] == '/' || (text.size() >= 2 && text[1] == ':'))
        return refuse("is not relative to the run folder");

    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t slash = text.find('/', at);
        const std::string part =
            text.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (part == "..") {
            if (parts.empty()) return refuse("leaves the run folder");
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    if (parts.empty()) return refuse("does not name a file");

    // Each part as written, else the one entry of the folder that matches it
    // regardless of letter case.
    fs::path current = run_folder.empty() ? fs::path(".") : fs::path(run_folder);
    for (const std::string& part : parts) {
        fs::path next = current / part;
        std::error_code ec;
        if (!fs::exists(next, ec)) {
            const std::string wanted = upper(part);
            for (fs::directory_iterator it(current, ec), end; !ec && it != end; it.increment(ec)) {
                if (upper(it->path().filename().string()) == wanted) {
                    next = it->path();
                    break;
                }
            }
        }
        current = next;
    }
    path = current.string();
    return true;
}

}  // namespace occam::formats
