// SVG text to straight RGBA pixels.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstring>

#include "kz/raster.h"
#include "kz/raster/unpremultiply.h"

namespace kz {

namespace {

// The calling thread's canvas, kept between drawings of the same size: a
// fresh image surface costs an allocation and a page fault per page, where
// clearing a kept one is a single pass over memory. The clear gives the
// zeros a new surface starts with, so the drawing is the same.
class ThreadCanvas {
public:
    ThreadCanvas() = default;
    ThreadCanvas(const ThreadCanvas&) = delete;
    ThreadCanvas& operator=(const ThreadCanvas&) = delete;
    ~ThreadCanvas() { release(); }

    // A cleared ARGB32 surface of the size; nullptr when cairo fails.
    cairo_surface_t* cleared(std::uint32_t width, std::uint32_t height) {
        if (!surface_ || width != width_ || height != height_) {
            release();
            surface_ =
                cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
            if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
                release();
                return nullptr;
            }
            width_ = width, height_ = height;
            return surface_;  // new surfaces start cleared
        }
        cairo_surface_flush(surface_);
        std::memset(cairo_image_surface_get_data(surface_), 0,
                    static_cast<std::size_t>(cairo_image_surface_get_stride(surface_)) * height);
        cairo_surface_mark_dirty(surface_);
        return surface_;
    }

    // Drops the surface, after a failed drawing may have left it unusable.
    void release() {
        if (surface_) cairo_surface_destroy(surface_);
        surface_ = nullptr;
        width_ = height_ = 0;
    }

private:
    cairo_surface_t* surface_ = nullptr;
    std::uint32_t width_ = 0, height_ = 0;
};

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

namespace {

// A parsed document with its intrinsic size in user units (0 x 0 when it
// gives none); nullptr when the text does not parse.
struct Document {
    RsvgHandle* handle = nullptr;
    double width = 0, height = 0;

    Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document() {
        if (handle) g_object_unref(handle);
    }
};

// From data, with no base file: references to other files load nothing.
bool parse(std::string_view svg, const FontDatabase& fonts, Document& doc) {
    if (svg.empty() || !fonts.error.empty() || !fonts.config) return false;
    bind_font_database(fonts);
    GError* error = nullptr;
    doc.handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
    if (!doc.handle) {
        g_clear_error(&error);
        return false;
    }
    if (!rsvg_handle_get_intrinsic_size_in_pixels(doc.handle, &doc.width, &doc.height)) {
        gboolean has_viewbox = FALSE;
        RsvgRectangle viewbox{0, 0, 0, 0};
        rsvg_handle_get_intrinsic_dimensions(doc.handle, nullptr, nullptr, nullptr, nullptr, &has_viewbox, &viewbox);
        doc.width = has_viewbox ? viewbox.width : 0;
        doc.height = has_viewbox ? viewbox.height : 0;
    }
    return true;
}

// Draws the document into the surface through `cr`; false when librsvg or
// cairo fails.
bool draw(const Document& doc, cairo_t* cr, cairo_surface_t* surface, const RsvgRectangle& viewport) {
    GError* error = nullptr;
    const bool drawn = rsvg_handle_render_document(doc.handle, cr, &viewport, &error);
    g_clear_error(&error);
    return drawn && cairo_status(cr) == CAIRO_STATUS_SUCCESS && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::optional<RasterImage> render_svg(std::string_view svg, float scale, const FontDatabase& fonts) {
    Document doc;
    if (!parse(svg, fonts, doc)) return std::nullopt;
    const double w = doc.width, h = doc.height;
    RasterImage image;
    image.svg_size = {static_cast<float>(w), static_cast<float>(h)};
    image.width = pixel_extent(image.svg_size[0], scale);
    image.height = pixel_extent(image.svg_size[1], scale);

    thread_local ThreadCanvas canvas;
    cairo_surface_t* surface = canvas.cleared(image.width, image.height);
    if (!surface) return std::nullopt;
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    const bool drawn = draw(doc, cr, surface, RsvgRectangle{0, 0, w, h});
    cairo_destroy(cr);
    if (!drawn) {
        canvas.release();
        return std::nullopt;
    }

    // Cairo's ARGB32 is premultiplied and native-endian 0xAARRGGBB.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    std::uint8_t* out = image.rgba.data();
    const std::uint8_t* straight = raster_detail::unpremultiply_table().values.data();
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
                const std::uint8_t* row_of_a = straight + 256 * a;
                out[0] = row_of_a[r], out[1] = row_of_a[g], out[2] = row_of_a[b];
                out[3] = static_cast<std::uint8_t>(a);
            }
        }
    }
    return image;
}

std::optional<RasterImage> render_svg_canvas(std::string_view svg, std::uint32_t width, std::uint32_t height,
                                             const FontDatabase& fonts) {
    Document doc;
    if (!parse(svg, fonts, doc)) return std::nullopt;
    if (width == 0 || height == 0 || width > 32767 || height > 32767) return std::nullopt;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    cairo_t* cr = cairo_create(surface);
    // The document's own size is the viewport, so user units stay pixels;
    // a document without a size is laid out in the canvas.
    const double vw = doc.width > 0 ? doc.width : width, vh = doc.height > 0 ? doc.height : height;
    const bool drawn = draw(doc, cr, surface, RsvgRectangle{0, 0, vw, vh});
    cairo_destroy(cr);
    std::optional<RasterImage> image;
    if (drawn) {
        // Premultiplied native-endian 0xAARRGGBB to premultiplied R, G, B, A.
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        image.emplace();
        image->premultiplied = true;
        image->svg_size = {static_cast<float>(doc.width), static_cast<float>(doc.height)};
        image->width = width;
        image->height = height;
        image->rgba.resize(static_cast<std::size_t>(width) * height * 4);
        std::uint8_t* out = image->rgba.data();
        for (std::uint32_t y = 0; y < height; ++y) {
            const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
            for (std::uint32_t x = 0; x < width; ++x, out += 4) {
                std::uint32_t p = 0;
                std::memcpy(&p, row + 4 * static_cast<std::size_t>(x), 4);
                out[0] = static_cast<std::uint8_t>(p >> 16), out[1] = static_cast<std::uint8_t>(p >> 8);
                out[2] = static_cast<std::uint8_t>(p), out[3] = static_cast<std::uint8_t>(p >> 24);
            }
        }
    }
    cairo_surface_destroy(surface);
    return image;
}

std::optional<std::array<double, 4>> svg_logical_extent(std::string_view svg, const FontDatabase& fonts) {
    Document doc;
    if (!parse(svg, fonts, doc)) return std::nullopt;
    RsvgRectangle ink{0, 0, 0, 0}, logical{0, 0, 0, 0};
    GError* error = nullptr;
    const bool measured = rsvg_handle_get_geometry_for_element(doc.handle, nullptr, &ink, &logical, &error);
    g_clear_error(&error);
    if (!measured) return std::nullopt;
    return std::array<double, 4>{logical.x, logical.y, logical.width, logical.height};
}

}  // namespace kz
