// The per-user settings store (application, section, key -> text value).
//
// Held in one INI file per user (QSettings). Tests and anyone else can point
// it elsewhere with set_settings_file() or the environment variable
// PELORIN_SETTINGS_FILE. Keys are escaped so that any name, "/", "\", "|" and
// blanks included, round-trips.
#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace outside {

// False when the store could not be written (the value is then lost).
bool save_setting(const QString& app, const QString& section, const QString& key,
                  const QString& value);

// The stored value, or `default_value` when the key is not there.
QString get_setting(const QString& app, const QString& section, const QString& key,
                    const QString& default_value);

// Deletes one key, or the whole section when `key` is empty.
void delete_setting(const QString& app, const QString& section, const QString& key = QString());

// Every (name, value) of one section, in the store's order (sorted by name).
std::vector<std::pair<QString, QString>> section_settings(const QString& app,
                                                          const QString& section);

// Where the store lives. An empty path restores the default location.
void set_settings_file(const QString& path);
QString settings_file();

}  // namespace outside
