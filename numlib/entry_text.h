// Texts passed to the library's entries as characters and a length.
#pragma once

#include <cstring>
#include <string>

namespace qnd {

// The text of `length` characters at `p`; it ends early at a NUL. Empty for
// a null pointer or a length of 0 or less.
inline std::string entry_text(const char* p, int length) {
    if (!p || length <= 0) return {};
    const void* nul = std::memchr(p, 0, static_cast<std::size_t>(length));
    return std::string(p, nul ? static_cast<const char*>(nul) - p : length);
}

}  // namespace qnd
