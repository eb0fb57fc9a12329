// Reading the PNG files that the desktop tests' runs write.
#pragma once

#include <png.h>

#include <filesystem>

#include "kestro/record.h"

namespace kestro::test {

// The RGBA pixels of a PNG file (empty when it cannot be read).
inline Picture read_png(const std::filesystem::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture out;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return out;
    image.format = PNG_FORMAT_RGBA;
    out.width = image.width;
    out.height = image.height;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return Picture{};
    return out;
}

}  // namespace kestro::test
