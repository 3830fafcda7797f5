// Window geometry in twips and colours packed as red + 256 green + 65536 blue.
#pragma once

#include <QColor>
#include <QRect>

namespace outside {

constexpr int kTwipsPerPixel = 15;

constexpr int twips_to_pixels(double twips) {
    return static_cast<int>(twips >= 0 ? (twips / kTwipsPerPixel + 0.5)
                                       : (twips / kTwipsPerPixel - 0.5));
}
constexpr double pixels_to_twips(double pixels) { return pixels * kTwipsPerPixel; }
// A control's geometry given in twips, in pixels.
inline QRect twips_rect(int left, int top, int width, int height) {
    return QRect(twips_to_pixels(left), twips_to_pixels(top), twips_to_pixels(width),
                 twips_to_pixels(height));
}

// 0x00BBGGRR as the old colour values were written.
inline QColor color_from_packed(long packed) {
    return QColor(static_cast<int>(packed & 0xFF), static_cast<int>((packed >> 8) & 0xFF),
                  static_cast<int>((packed >> 16) & 0xFF));
}
inline long packed_from_color(const QColor& c) {
    return static_cast<long>(c.red()) + 256L * c.green() + 65536L * c.blue();
}
constexpr long rgb(int r, int g, int b) { return r + 256L * g + 65536L * b; }

}  // namespace outside
