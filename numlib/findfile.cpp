// FINDFILEINPATH: a bare file name looked up along the PATH directories.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "qnd_numlib.h"

namespace {

bool regular_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

QND_EXPORT int FINDFILEINPATH(const char* name, int name_length, char* buffer, int buffer_length) {
    if (!name || name_length <= 0 || !buffer || buffer_length <= 0) return -1;
    const std::string_view file(name, static_cast<std::size_t>(name_length));
    // Only a bare name: a folder part, "." or ".." would make the lookup
    // reach outside the PATH directories.
    if (file == "." || file == ".." || file.find('/') != std::string_view::npos ||
        file.find('\0') != std::string_view::npos)
        return -1;
    const char* path = std::getenv("PATH");
    if (!path) return 0;
    std::string_view rest(path);
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        // An empty entry would mean the current folder; it is not searched.
        if (!dir.empty()) {
            std::string candidate(dir);
            if (candidate.back() != '/') candidate += '/';
            candidate.append(file);
            if (regular_file(candidate)) {
                if (candidate.size() > static_cast<std::size_t>(buffer_length)) return -2;
                std::memcpy(buffer, candidate.data(), candidate.size());
                if (candidate.size() < static_cast<std::size_t>(buffer_length))
                    buffer[candidate.size()] = '\0';
                return static_cast<int>(candidate.size());
            }
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return 0;
}
