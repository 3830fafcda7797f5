// Window geometry in twips and colours packed as red + 256 green + 65536 blue.
#pragma once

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

constexpr long rgb(int r, int g, int b) { return r + 256L * g + 65536L * b; }

}  // namespace outside
