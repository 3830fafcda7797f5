// The lines of a written file, split as the readers split them.
#pragma once

#include <string>
#include <vector>

#include "occam/formats/occam_text.h"

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    occam::formats::LineReader reader(text);
    std::string line;
    while (reader.next(line)) out.push_back(line);
    return out;
}
