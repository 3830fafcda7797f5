// Helpers of the numerical library's tests, in plain C++: they link
// nothing of the program.
#pragma once

#include <string>

namespace numtest {

// A fresh folder for this test process (removed at exit).
std::string temp_dir();
// The path of a fixture file under tests/data.
std::string data_path(const std::string& relative);

}  // namespace numtest
