// Pixels of the window's screenshots for the tests that look at them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imgui.h"
#include "kestro/app.h"

namespace kestro::test {

// The pixel (x, y) of a screenshot as RGBA, red in the high byte.
inline std::uint32_t pixel(const Image& image, int x, int y) {
    const std::uint8_t* p = image.rgba.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// A palette colour as the screenshot's opaque RGBA.
inline std::uint32_t rgba(ImU32 c) {
    return (std::uint32_t(c & 0xff) << 24) | (std::uint32_t((c >> 8) & 0xff) << 16) |
           (std::uint32_t((c >> 16) & 0xff) << 8) | 0xff;
}

// The share of the rectangle's pixels, 2 points in from its edges, that
// differ from `colour`.
inline double share_unlike(const Image& image, Rect rect, std::uint32_t colour) {
    std::size_t unlike = 0, all = 0;
    for (int y = static_cast<int>(rect.top) + 2; y < static_cast<int>(rect.bottom) - 2 && y < image.height; ++y)
        for (int x = static_cast<int>(rect.left) + 2; x < static_cast<int>(rect.right) - 2 && x < image.width; ++x) {
            ++all;
            if (pixel(image, x, y) != colour) ++unlike;
        }
    return all == 0 ? 0.0 : static_cast<double>(unlike) / static_cast<double>(all);
}

}  // namespace kestro::test
