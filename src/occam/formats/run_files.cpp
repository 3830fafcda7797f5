#include "occam/formats/run_files.h"

#include <deque>
#include <filesystem>
#include <system_error>
#include <vector>

namespace occam::formats {

namespace fs = std::filesystem;

namespace {

// Where `path` leads on this system: every symbolic link followed and each
// ".." taken after the link before it, as the system itself resolves a
// name, also where the last parts (or a link's target) do not exist yet.
// False when the links loop or one cannot be read.
bool real_location(const fs::path& path, fs::path& out) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) return false;
    fs::path done = absolute.root_path();
    const fs::path relative = absolute.relative_path();
    std::deque<fs::path> rest(relative.begin(), relative.end());
    int links = 0;
    while (!rest.empty()) {
        const fs::path part = rest.front();
        rest.pop_front();
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            done = done.parent_path();
            continue;
        }
        const fs::path next = done / part;
        if (!fs::is_symlink(fs::symlink_status(next, ec))) {
            done = next;
            continue;
        }
        if (++links > 40) return false;
        const fs::path target = fs::read_symlink(next, ec);
        if (ec) return false;
        if (target.is_absolute()) done = target.root_path();
        const fs::path target_parts = target.relative_path();
        rest.insert(rest.begin(), target_parts.begin(), target_parts.end());
    }
    out = done;
    return true;
}

// `inner` lies inside `folder` (both as real_location gives them).
bool lies_inside(const fs::path& folder, const fs::path& inner) {
    auto f = folder.begin();
    auto i = inner.begin();
    for (; f != folder.end(); ++f, ++i) {
        if (f->empty()) continue;  // a trailing separator
        if (i == inner.end() || *f != *i) return false;
    }
    for (; i != inner.end(); ++i)
        if (!i->empty()) return true;
    return false;
}

}  // namespace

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
    // The name's text stays inside; so must the file it leads to once the
    // symbolic links on its way are followed.
    fs::path real_folder, real_file;
    const fs::path folder = run_folder.empty() ? fs::path(".") : fs::path(run_folder);
    if (!real_location(folder, real_folder) || !real_location(current, real_file))
        return refuse("leads through symbolic links that cannot be followed");
    if (!lies_inside(real_folder, real_file))
        return refuse("leads out of the run folder through a symbolic link");
    path = current.string();
    return true;
}

}  // namespace occam::formats
