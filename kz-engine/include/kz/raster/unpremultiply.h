// Premultiplied colour bytes back to straight ones, as the renderer stores them.
#pragma once

#include <array>
#include <cstdint>

namespace kz::raster_detail {

// The straight value of premultiplied channel c under alpha a (1..255):
// c * 255 / a rounded half up, 255 at most. The exact integer form of
// floor(c * 255.0f / a + 0.5f), which it matches for every byte pair.
constexpr std::uint8_t unpremultiply_exact(std::uint32_t c, std::uint32_t a) {
    const std::uint32_t v = (510 * c + a) / (2 * a);
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

// unpremultiply_exact for every (alpha, channel) pair, indexed [a * 256 + c];
// row 0 is all zeros.
struct UnpremultiplyTable {
    std::array<std::uint8_t, 256 * 256> values{};
    constexpr UnpremultiplyTable() {
        for (std::uint32_t a = 1; a < 256; ++a)
            for (std::uint32_t c = 0; c < 256; ++c) values[a * 256 + c] = unpremultiply_exact(c, a);
    }
};

inline const UnpremultiplyTable& unpremultiply_table() {
    static const UnpremultiplyTable table;
    return table;
}

}  // namespace kz::raster_detail
