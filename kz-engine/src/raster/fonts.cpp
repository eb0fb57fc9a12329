// The embedded font files and the font databases made of them.
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <sys/mman.h>
#include <unistd.h>

#include <mutex>
#include <utility>

#include "kz/raster.h"

#include "kz/figkit.h"

// The font files are placed into the program's read-only data as they are
// (no conversion to source text); CMake passes their paths and makes this
// file depend on them.
#define KZ_EMBED_FONT(name, path)                            \
    asm(".section .rodata.kz_font_" #name                    \
        ",\"a\",@progbits\n"                                 \
        ".balign 16\n"                                       \
        ".hidden kz_font_" #name                             \
        "_begin\n"                                           \
        ".globl kz_font_" #name                              \
        "_begin\n"                                           \
        "kz_font_" #name                                     \
        "_begin:\n"                                          \
        ".incbin \"" path                                    \
        "\"\n"                                               \
        ".hidden kz_font_" #name                             \
        "_end\n"                                             \
        ".globl kz_font_" #name                              \
        "_end\n"                                             \
        "kz_font_" #name                                     \
        "_end:\n"                                            \
        ".byte 0\n"                                          \
        ".previous\n");                                      \
    extern "C" const unsigned char kz_font_##name##_begin[]; \
    extern "C" const unsigned char kz_font_##name##_end[];

KZ_EMBED_FONT(liberation_sans, KZ_FONT_LIBERATION_SANS)
KZ_EMBED_FONT(liberation_sans_bold, KZ_FONT_LIBERATION_SANS_BOLD)
KZ_EMBED_FONT(noto_sans_mono, KZ_FONT_NOTO_SANS_MONO)
KZ_EMBED_FONT(dejavu_sans, KZ_FONT_DEJAVU_SANS)
KZ_EMBED_FONT(dejavu_sans_bold, KZ_FONT_DEJAVU_SANS_BOLD)
KZ_EMBED_FONT(dejavu_sans_mono, KZ_FONT_DEJAVU_SANS_MONO)
KZ_EMBED_FONT(dejavu_serif, KZ_FONT_DEJAVU_SERIF)
KZ_EMBED_FONT(dejavu_serif_italic, KZ_FONT_DEJAVU_SERIF_ITALIC)
KZ_EMBED_FONT(dejavu_serif_bold, KZ_FONT_DEJAVU_SERIF_BOLD)

// Fontconfig keeps the patterns of the loaded faces in caches it never frees;
// under the leak sanitizer these would fail every program that draws. The
// sanitizer reads this hook of its own at exit (it is unused otherwise).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace kz {

namespace {

struct Embedded {
    const unsigned char* begin;
    const unsigned char* end;
    std::string_view name;
};

const Embedded& embedded(FontFile file) {
    static const Embedded table[kFontFileCount] = {
        {kz_font_liberation_sans_begin, kz_font_liberation_sans_end, "LiberationSans-Regular.ttf"},
        {kz_font_liberation_sans_bold_begin, kz_font_liberation_sans_bold_end, "LiberationSans-Bold.ttf"},
        {kz_font_noto_sans_mono_begin, kz_font_noto_sans_mono_end, "NotoSansMono-Regular.ttf"},
        {kz_font_dejavu_sans_begin, kz_font_dejavu_sans_end, "DejaVuSans.ttf"},
        {kz_font_dejavu_sans_bold_begin, kz_font_dejavu_sans_bold_end, "DejaVuSans-Bold.ttf"},
        {kz_font_dejavu_sans_mono_begin, kz_font_dejavu_sans_mono_end, "DejaVuSansMono.ttf"},
        {kz_font_dejavu_serif_begin, kz_font_dejavu_serif_end, "DejaVuSerif.ttf"},
        {kz_font_dejavu_serif_italic_begin, kz_font_dejavu_serif_italic_end, "DejaVuSerif-Italic.ttf"},
        {kz_font_dejavu_serif_bold_begin, kz_font_dejavu_serif_bold_end, "DejaVuSerif-Bold.ttf"},
    };
    return table[static_cast<std::size_t>(file)];
}

// The bytes of a face in a memory file of their own, kept open for the life
// of the process; its path under /proc/self/fd names it to fontconfig, which
// has no way to load a face from memory. Empty on failure.
std::string memory_file(FontFile file) {
    const std::span<const unsigned char> bytes = font_bytes(file);
    const int fd = memfd_create(std::string(font_file_name(file)).c_str(), MFD_CLOEXEC);
    if (fd < 0) return {};
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            close(fd);
            return {};
        }
        done += static_cast<std::size_t>(n);
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

// The font maps of the calling thread, one per database it has drawn with;
// the thread's default font map is the one of the database bound last.
struct ThreadFontMaps {
    std::vector<std::pair<const FontDatabase*, PangoFontMap*>> maps;
    const FontDatabase* bound = nullptr;

    ThreadFontMaps() = default;
    ThreadFontMaps(const ThreadFontMaps&) = delete;
    ThreadFontMaps& operator=(const ThreadFontMaps&) = delete;
    ~ThreadFontMaps() {
        if (bound) pango_cairo_font_map_set_default(nullptr);
        for (auto& entry : maps) g_object_unref(entry.second);
    }
};

}  // namespace

std::span<const unsigned char> font_bytes(FontFile file) {
    const Embedded& e = embedded(file);
    return {e.begin, static_cast<std::size_t>(e.end - e.begin)};
}

std::string_view font_file_name(FontFile file) { return embedded(file).name; }

FontDatabase make_font_database(std::span<const FontFile> faces, std::span<const FamilyAlias> aliases,
                                std::string_view default_family) {
    FontDatabase db;
    db.faces.assign(faces.begin(), faces.end());
    db.default_family = std::string(default_family);
    // An empty configuration: no system font directories and no configuration
    // files, so nothing installed on the machine can change a drawing.
    FcConfig* config = FcConfigCreate();
    if (!config) {
        db.error = "fontconfig could not create a configuration";
        return db;
    }
    std::string rules = "<?xml version=\"1.0\"?><fontconfig>";
    for (const FamilyAlias& a : aliases)
        rules += "<alias><family>" + xml_escape(a.generic) + "</family><prefer><family>" + xml_escape(a.family) +
                 "</family></prefer></alias>";
    // Text whose families name no loaded face gets the default family.
    rules += "<match target=\"pattern\"><edit name=\"family\" mode=\"append_last\"><string>" +
             xml_escape(default_family) + "</string></edit></match></fontconfig>";
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rules.c_str()), FcTrue)) {
        db.error = "fontconfig refused the family rules";
        return db;
    }
    for (FontFile face : faces) {
        const std::string path = memory_file(face);
        if (path.empty() || !FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) {
            db.error = "cannot load the embedded font " + std::string(font_file_name(face));
            return db;
        }
    }
    if (const FcFontSet* set = FcConfigGetFonts(config, FcSetApplication)) db.application_fonts = set->nfont;
    if (const FcFontSet* set = FcConfigGetFonts(config, FcSetSystem)) db.system_fonts = set->nfont;
    db.config = config;
    return db;
}

const FontDatabase& load_font_database() {
    static const FontDatabase db = [] {
        const FontFile faces[] = {FontFile::liberation_sans, FontFile::liberation_sans_bold, FontFile::dejavu_sans,
                                  FontFile::dejavu_sans_bold};
        const FamilyAlias aliases[] = {{"sans-serif", "Liberation Sans"}};
        return make_font_database(faces, aliases, "Liberation Sans");
    }();
    return db;
}

const FontDatabase& load_figure_font_database() {
    static const FontDatabase db = [] {
        const FontFile faces[] = {FontFile::dejavu_sans, FontFile::dejavu_sans_bold, FontFile::dejavu_sans_mono};
        const FamilyAlias aliases[] = {
            {"serif", "DejaVu Sans"}, {"sans-serif", "DejaVu Sans"}, {"monospace", "DejaVu Sans Mono"}};
        return make_font_database(faces, aliases, "DejaVu Sans");
    }();
    return db;
}

void bind_font_database(const FontDatabase& fonts) {
    thread_local ThreadFontMaps thread_maps;
    if (thread_maps.bound == &fonts || !fonts.config) return;
    PangoFontMap* map = nullptr;
    for (auto& entry : thread_maps.maps)
        if (entry.first == &fonts) map = entry.second;
    if (!map) {
        map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), static_cast<FcConfig*>(fonts.config));
        thread_maps.maps.emplace_back(&fonts, map);
    }
    pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map));
    thread_maps.bound = &fonts;
}

}  // namespace kz
