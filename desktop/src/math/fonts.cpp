// The window's font families on the toolkit's font atlas.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "kestro/math.h"
#include "kz/raster.h"

namespace kestro {

namespace {

using kz::FontFile;

// The characters beyond Latin-1 and Greek that the window and the model
// descriptor use: the descriptor's texts and formula trees (a test checks that
// they are all here), the operators, delimiters and primes the formula layout
// treats apart, and the window's own marks.
constexpr char32_t kFurtherCharacters[] = {
    // combining accents of the descriptor's texts
    0x0302,
    0x0303,
    0x0307,
    // modifier letters and subscripts
    0x1D4F,
    0x1D62,
    0x1D63,
    0x2C7C,
    // punctuation: dashes, quotes, bullet, ellipsis, double bar, primes
    0x2013,
    0x2014,
    0x2016,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2026,
    0x2032,
    0x2033,
    0x2034,
    // single angle quotes of the figure window's Previous and Next
    0x2039,
    0x203A,
    // superscripts and subscripts
    0x2070,
    0x2071,
    0x2074,
    0x2075,
    0x2076,
    0x2077,
    0x2078,
    0x2079,
    0x207A,
    0x207B,
    0x207C,
    0x207D,
    0x207E,
    0x207F,
    0x2080,
    0x2081,
    0x2082,
    0x2083,
    0x2084,
    0x2085,
    0x2086,
    0x2087,
    0x2088,
    0x2089,
    0x208A,
    0x208B,
    0x208C,
    0x208D,
    0x208E,
    0x2090,
    0x2091,
    0x2092,
    0x2093,
    0x2094,
    0x2095,
    0x2096,
    0x2097,
    0x2098,
    0x2099,
    0x209A,
    0x209B,
    0x209C,
    // letter-like symbols
    0x2113,
    0x211D,
    0x2102,
    // arrows
    0x2190,
    0x2191,
    0x2192,
    0x2193,
    0x2194,
    0x21D0,
    0x21D2,
    0x21D4,
    // operators and relations
    0x2200,
    0x2202,
    0x2203,
    0x2206,
    0x2207,
    0x2208,
    0x2209,
    0x220F,
    0x2211,
    0x2212,
    0x2213,
    0x2216,
    0x2217,
    0x2218,
    0x2219,
    0x221A,
    0x221D,
    0x221E,
    0x2220,
    0x2227,
    0x2228,
    0x2229,
    0x222A,
    0x222B,
    0x222C,
    0x222D,
    0x222E,
    0x222F,
    0x223C,
    0x2248,
    0x2260,
    0x2261,
    0x2264,
    0x2265,
    0x226A,
    0x226B,
    0x2282,
    0x2286,
    0x2293,
    0x2294,
    0x2295,
    0x2297,
    0x2299,
    0x22C5,
    0x22EE,
    0x22EF,
    // delimiters
    0x2308,
    0x2309,
    0x230A,
    0x230B,
    0x27E8,
    0x27E9,
    // the window's marks: a check mark and the drop-down triangle
    0x2713,
    0x25BE,
    // the top bar's marks: the navigation switch, the sun and the moon
    0x2630,
    0x2600,
    0x263E,
};

std::vector<ImWchar> make_ranges() {
    std::vector<char32_t> cps(std::begin(kFurtherCharacters), std::end(kFurtherCharacters));
    for (char32_t c = 0x20; c <= 0xFF; ++c) cps.push_back(c);    // Latin-1
    for (char32_t c = 0x370; c <= 0x3FF; ++c) cps.push_back(c);  // Greek
    // The superscript letters of names written as text (kz::typeset_marks):
    // modifier letters and the phonetic extensions.
    for (char32_t c = 0x2B0; c <= 0x2E4; ++c) cps.push_back(c);
    for (char32_t c = 0x1D2C; c <= 0x1D5B; ++c) cps.push_back(c);
    for (const char32_t c : {0x1D9C, 0x1DA0, 0x1DBB, 0x2C7D}) cps.push_back(c);
    std::sort(cps.begin(), cps.end());
    cps.erase(std::unique(cps.begin(), cps.end()), cps.end());
    std::vector<ImWchar> out;
    for (char32_t c : cps) {
        const auto w = static_cast<ImWchar>(c);
        if (!out.empty() && out.back() + 1 == w)
            out.back() = w;
        else
            out.insert(out.end(), {w, w});
    }
    out.push_back(0);
    return out;
}

struct FamilyFaces {
    const char* name;
    std::vector<FontFile> faces;
};

// The faces of each family, in the order that decides which face draws a
// character; the interface faces close every list.
const FamilyFaces kFamilies[kFontFamilyCount] = {
    {"proportional", {FontFile::liberation_sans, FontFile::dejavu_sans}},
    {"monospace", {FontFile::noto_sans_mono, FontFile::dejavu_sans_mono, FontFile::dejavu_sans}},
    {"bold",
     {FontFile::liberation_sans_bold, FontFile::dejavu_sans_bold, FontFile::dejavu_sans, FontFile::liberation_sans}},
    {"math", {FontFile::dejavu_serif, FontFile::liberation_sans, FontFile::dejavu_sans}},
    {"math-it",
     {FontFile::dejavu_serif_italic, FontFile::dejavu_serif, FontFile::liberation_sans, FontFile::dejavu_sans}},
    {"math-bf",
     {FontFile::dejavu_serif_bold, FontFile::dejavu_serif, FontFile::liberation_sans, FontFile::dejavu_sans}},
};

std::string bake_name(std::size_t family, int bake) {
    return std::string("kestro ") + kFamilies[family].name + (bake == 0 ? " small" : " large");
}

}  // namespace

std::span<const ImWchar> window_glyph_ranges() {
    static const std::vector<ImWchar> ranges = make_ranges();
    return ranges;
}

bool window_glyphs_cover(char32_t c) {
    const auto ranges = window_glyph_ranges();
    for (std::size_t i = 0; i + 1 < ranges.size(); i += 2)
        if (c >= ranges[i] && c <= ranges[i + 1]) return true;
    return false;
}

ImFont* WindowFonts::font(FontFamily family, float size) const {
    const auto f = static_cast<std::size_t>(family);
    return size <= kSmallBake ? bakes[f][0] : bakes[f][1];
}

bool WindowFonts::complete() const {
    for (const auto& family : bakes)
        if (!family[0] || !family[1]) return false;
    return true;
}

WindowFonts window_fonts(ImGuiContext* context) {
    WindowFonts fonts;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context);
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    for (ImFont* font : atlas->Fonts) {
        if (!font->ConfigData) continue;
        for (std::size_t f = 0; f < kFontFamilyCount; ++f)
            for (int b = 0; b < 2; ++b)
                if (bake_name(f, b) == font->ConfigData[0].Name) fonts.bakes[f][b] = font;
    }
    ImGui::SetCurrentContext(previous);
    return fonts;
}

namespace {

// Adds the window's families to `atlas` and builds it.
void add_window_fonts(ImFontAtlas* atlas) {
    // The toolkit's own font stays the first, the default of every widget
    // that names no family.
    if (atlas->Fonts.empty()) atlas->AddFontDefault();
    const ImWchar* ranges = window_glyph_ranges().data();
    for (std::size_t f = 0; f < kFontFamilyCount; ++f) {
        for (int b = 0; b < 2; ++b) {
            const float pixels = b == 0 ? kSmallBake : kLargeBake;
            bool first = true;
            for (FontFile face : kFamilies[f].faces) {
                const auto bytes = kz::font_bytes(face);
                ImFontConfig config;
                config.FontDataOwnedByAtlas = false;  // the bytes lie in the program
                config.MergeMode = !first;
                config.OversampleH = 2;
                config.OversampleV = 1;
                const std::string name = bake_name(f, b);
                std::snprintf(config.Name, sizeof config.Name, "%s", first ? name.c_str() : "merged");
                // The atlas only reads the bytes.
                atlas->AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                                            pixels, &config, ranges);
                first = false;
            }
        }
    }
    atlas->Build();
}

}  // namespace

void setup_fonts(ImGuiContext* context) {
    if (window_fonts(context).complete()) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context);
    add_window_fonts(ImGui::GetIO().Fonts);
    ImGui::SetCurrentContext(previous);
}

void bake_window_fonts(ImFontAtlas* atlas) {
    add_window_fonts(atlas);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas->GetTexDataAsRGBA32(&pixels, &width, &height);  // kept in the atlas for the renderer
}

HeadlessGui::HeadlessGui() {
    previous_ = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // writes no settings file
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(1280.0f, 800.0f);
    io.DeltaTime = 1.0f / 60.0f;
    setup_fonts(context_);
    fonts_ = window_fonts(context_);
    // A texture id is all a frame needs; nothing is ever rendered.
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));
}

HeadlessGui::~HeadlessGui() {
    ImGui::DestroyContext(context_);
    ImGui::SetCurrentContext(previous_);
}

ImDrawList* HeadlessGui::begin_frame() {
    ImGui::SetCurrentContext(context_);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("formulas", nullptr, ImGuiWindowFlags_NoDecoration);
    return ImGui::GetWindowDrawList();
}

void HeadlessGui::end_frame() {
    ImGui::End();
    ImGui::EndFrame();
}

}  // namespace kestro
