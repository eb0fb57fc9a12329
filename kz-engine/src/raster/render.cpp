// SVG text to straight RGBA pixels.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstring>

#include "kz/raster.h"

namespace kz {

namespace {

std::uint8_t unpremultiply(std::uint32_t c, std::uint32_t a) {
    const float v = static_cast<float>(c) * 255.0f / static_cast<float>(a) + 0.5f;
    return v >= 255.0f ? 255 : static_cast<std::uint8_t>(v);
}

}  // namespace

std::array<std::uint8_t, 4> RasterImage::pixel(std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

std::uint32_t pixel_extent(float size, float scale) {
    const float v = std::ceil(size * scale);
    if (!(v >= 1.0f)) return 1;
    if (v >= 4096.0f) return 4096;
    return static_cast<std::uint32_t>(v);
}

std::optional<RasterImage> render_svg(std::string_view svg, float scale, const FontDatabase& fonts) {
    if (svg.empty() || !fonts.error.empty() || !fonts.config) return std::nullopt;
    bind_font_database(fonts);

    // From data, with no base file: references to other files load nothing.
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
    if (!handle) {
        g_clear_error(&error);
        return std::nullopt;
    }
    gdouble w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
        gboolean has_viewbox = FALSE;
        RsvgRectangle viewbox{0, 0, 0, 0};
        rsvg_handle_get_intrinsic_dimensions(handle, nullptr, nullptr, nullptr, nullptr, &has_viewbox, &viewbox);
        w = has_viewbox ? viewbox.width : 0;
        h = has_viewbox ? viewbox.height : 0;
    }
    RasterImage image;
    image.svg_size = {static_cast<float>(w), static_cast<float>(h)};
    image.width = pixel_extent(image.svg_size[0], scale);
    image.height = pixel_extent(image.svg_size[1], scale);

    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(image.width), static_cast<int>(image.height));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    const RsvgRectangle viewport{0, 0, w, h};
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
    g_clear_error(&error);
    cairo_destroy(cr);
    g_object_unref(handle);
    if (!drawn || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }

    // Cairo's ARGB32 is premultiplied and native-endian 0xAARRGGBB.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    std::uint8_t* out = image.rgba.data();
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (std::uint32_t x = 0; x < image.width; ++x, out += 4) {
            std::uint32_t p = 0;
            std::memcpy(&p, row + 4 * static_cast<std::size_t>(x), 4);
            const std::uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (a == 255) {
                out[0] = static_cast<std::uint8_t>(r), out[1] = static_cast<std::uint8_t>(g);
                out[2] = static_cast<std::uint8_t>(b), out[3] = 255;
            } else if (a == 0) {
                out[0] = out[1] = out[2] = out[3] = 0;
            } else {
                out[0] = unpremultiply(r, a), out[1] = unpremultiply(g, a), out[2] = unpremultiply(b, a);
                out[3] = static_cast<std::uint8_t>(a);
            }
        }
    }
    cairo_surface_destroy(surface);
    return image;
}

}  // namespace kz
