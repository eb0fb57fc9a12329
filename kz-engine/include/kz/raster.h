// Drawing SVG documents into pixels: the font files compiled into the
// program, the font databases made of them, and the renderer that turns an
// SVG text into straight RGBA with one of those databases.
//
// A font database is a font configuration that knows only its embedded
// faces (no installed font can change a drawing) with the generic family
// names mapped onto them. Each database is built once per process; each
// rendering thread binds a text layout font map of its own to the database
// it draws with, so threads drawing with different databases never share
// a font map.
//
// This module is its own library (kz_raster), linked by the desktop and by
// the figure tests; the engine library itself draws nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kz {

// ---- Embedded font files ---------------------------------------------------------

enum class FontFile : std::uint8_t {
    liberation_sans,
    liberation_sans_bold,
    noto_sans_mono,
    dejavu_sans,
    dejavu_sans_bold,
    dejavu_sans_mono,
    dejavu_serif,
    dejavu_serif_italic,
    dejavu_serif_bold,
};
inline constexpr std::size_t kFontFileCount = 9;

// The bytes of an embedded font file, where they lie in the program.
std::span<const unsigned char> font_bytes(FontFile file);
// The file's name as its package installs it ("DejaVuSans.ttf").
std::string_view font_file_name(FontFile file);

// ---- Font databases ----------------------------------------------------------------

// One generic family name and the family it stands for.
struct FamilyAlias {
    std::string_view generic;
    std::string_view family;
};

struct FontDatabase {
    std::vector<FontFile> faces;  // in loading order
    std::string default_family;   // for text whose families match no face
    std::string error;            // empty when every face is loaded
    std::size_t application_fonts = 0;
    std::size_t system_fonts = 0;
    void* config = nullptr;  // the font configuration (FcConfig), never freed
};

// Builds a database of the faces (each copied into a memory file of its
// own), the aliases and the default family. Used once per database.
FontDatabase make_font_database(std::span<const FontFile> faces, std::span<const FamilyAlias> aliases,
                                std::string_view default_family);

// The card database of recordings: Liberation Sans Regular and Bold, then
// DejaVu Sans Book and Bold for the characters Liberation Sans lacks;
// sans-serif and the default family are "Liberation Sans".
const FontDatabase& load_font_database();
// The figure database: DejaVu Sans Book and Bold and DejaVu Sans Mono;
// serif and sans-serif are "DejaVu Sans", monospace is "DejaVu Sans Mono",
// and so is the default family "DejaVu Sans".
const FontDatabase& load_figure_font_database();

// Makes the database the one that text drawn on the calling thread uses
// from now on. render_svg calls it itself.
void bind_font_database(const FontDatabase& fonts);

// ---- Drawing -------------------------------------------------------------------------

// A drawn document: RGBA, rows top to bottom; straight (not premultiplied)
// unless `premultiplied` says otherwise.
struct RasterImage {
    std::vector<std::uint8_t> rgba;
    bool premultiplied = false;
    std::array<float, 2> svg_size{0.0f, 0.0f};
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    // The red, green, blue and alpha bytes of pixel (x, y).
    std::array<std::uint8_t, 4> pixel(std::uint32_t x, std::uint32_t y) const;
};

// The side of a canvas: size times scale in 32-bit floats, rounded up and
// limited to 1..4096 (NaN gives 1).
std::uint32_t pixel_extent(float size, float scale);

// Parses and draws an SVG text at a scale (pixels per user unit) with the
// database's fonts onto a transparent canvas of the document's size times the
// scale (pixel_extent). The document has no base file, so it loads no other
// file or resource. Nothing when the text is empty, does not parse, or the
// database failed to load.
std::optional<RasterImage> render_svg(std::string_view svg, float scale, const FontDatabase& fonts);

// Parses and draws an SVG text at scale 1 onto a transparent width x height
// canvas, in premultiplied RGBA: user units are pixels, the document is laid
// out in a viewport of its own size, so its width and height scale nothing,
// and content outside the canvas is cut off. Nothing when the text does not
// parse or draw, or the canvas cannot be made (cairo's limit is 32767 pixels
// a side).
std::optional<RasterImage> render_svg_canvas(std::string_view svg, std::uint32_t width, std::uint32_t height,
                                             const FontDatabase& fonts);

// The logical extent of a document's laid-out content in user units: x, y,
// width and height (for text, the boxes of its glyph advances and line
// height, blanks included). Nothing when the text does not parse or cannot be
// measured.
std::optional<std::array<double, 4>> svg_logical_extent(std::string_view svg, const FontDatabase& fonts);

}  // namespace kz
