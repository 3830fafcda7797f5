// Set-up of the harnesses of the program's own code: settings and per-user
// folders inside the harness's work folder (never the user's), and a core
// application as the program has one.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <cstdlib>

#include "fuzz_support.h"

namespace fuzz {

inline void start_program() {
    static bool started = false;
    if (started) return;
    started = true;
    const auto base = work_folder();
    std::filesystem::create_directories(base / "user");
    std::filesystem::create_directories(base / "program");
    ::setenv("PELORIN_USER_FOLDER", (base / "user").c_str(), 1);
    ::setenv("PELORIN_PROGRAM_FOLDER", (base / "program").c_str(), 1);
    ::setenv("PELORIN_SETTINGS_FILE", (base / "settings.ini").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
    static int argc = 1;
    static char name[] = "pelorin_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

inline QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

}  // namespace fuzz
