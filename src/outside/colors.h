// Colours packed as red + 256 green + 65536 blue, as window colours.
#pragma once

#include <QColor>

#include "outside/units.h"

namespace outside {

// 0x00BBGGRR as the old colour values were written.
inline QColor color_from_packed(long packed) {
    return QColor(static_cast<int>(packed & 0xFF), static_cast<int>((packed >> 8) & 0xFF),
                  static_cast<int>((packed >> 16) & 0xFF));
}
inline long packed_from_color(const QColor& c) {
    return static_cast<long>(c.red()) + 256L * c.green() + 65536L * c.blue();
}
}  // namespace outside
