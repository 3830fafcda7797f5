// Helpers every test can use.
#pragma once

#include <gtest/gtest.h>

#include <QString>

namespace testenv {

// A fresh, empty folder for this test process (removed at exit).
QString temp_dir();
// The path of a fixture file under tests/data.
QString data_path(const QString& relative);
// Copies a fixture into temp_dir() and returns the copy's path.
QString copy_fixture(const QString& relative, const QString& new_name = QString());

}  // namespace testenv
