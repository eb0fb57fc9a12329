// The figure document: number and text writing, the stylesheet, the root
// element and the two framings of a figure with its caption.
#include <charconv>
#include <cmath>

#include "kz/figkit.h"
#include "kz/num.h"
#include "kz/text.h"

namespace kz {

// ---- Numbers and texts ----

std::string fixed_text(double x, int decimals) {
    // Non-finite values get their spelling here, before to_chars, so the result for them does not
    // depend on decimals.
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    // The largest double has 309 integral digits.
    char buf[360];
    // A sign, 309 digits and the point take 311 of the 360 characters, which leaves room for 49
    // decimals at any magnitude. decimals must stay within that, as r.ec is not read. The sign
    // survives rounding: -0.04 with one decimal gives "-0.0".
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

std::string shortest_text(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    return plain_decimal(x);
}

// Works byte by byte, which suits UTF-8: the bytes of a multi-byte character are all 0x80 or above
// and never match an ASCII case. An apostrophe passes unchanged, so an attribute that holds the
// result must be quoted with double quotes.
std::string xml_escape(std::string_view text) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '"': out += "&quot;"; continue;
        default: break;
        }
        // XML 1.0 allows no control character below 0x20 but tab, line feed and carriage return,
        // not even as a character reference, so the others are replaced instead of escaped.
        if (b < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += kReplacement;
        } else if (b == 0xEF && i + 2 < text.size() && text[i + 1] == '\xBF' &&
                   (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
            // U+FFFE and U+FFFF, the two noncharacters XML excludes.
            out += kReplacement;
            // Skips the two continuation bytes; the loop's own step passes the lead byte, so three
            // bytes become one replacement character.
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The limit counts characters, not bytes, so no UTF-8 sequence is cut. The dots count towards it:
// 12 characters at limit 10 become the first 7 plus "...". Below a limit of 3 nothing of the text
// is kept and the three dots still appear.
std::string truncate_text(std::string_view text, std::size_t limit) {
    const std::vector<std::string_view> chars = utf8_characters(text);
    if (chars.size() <= limit) return std::string(text);
    const std::size_t keep = limit >= 3 ? limit - 3 : 0;
    std::string out;
    for (std::size_t i = 0; i < keep; ++i) out += chars[i];
    return out + "...";
}

// The counterpart of truncate_text for texts whose end tells them apart. "speed_ratio" with n = 5
// keeps 3 characters and gives "..tio"; with n below 2 a longer text becomes just "..".
std::string keep_tail(std::string_view text, std::size_t n) {
    const std::vector<std::string_view> chars = utf8_characters(text);
    if (chars.size() <= n) return std::string(text);
    const std::size_t keep = n >= 2 ? n - 2 : 0;
    std::string out = "..";
    // The start index cannot wrap below zero: this point is reached only with more than n
    // characters, and keep is at most n.
    for (std::size_t i = chars.size() - keep; i < chars.size(); ++i) out += chars[i];
    return out;
}

// ---- The stylesheet and the root element ----

namespace {

struct StyleRule {
    std::string_view selector;
    std::string_view declarations;
};

// The order of the rows matters. The selectors are equally specific, so a later rule wins: .kzp-c4
// takes its width of 1.8 over the 2.4 of the shared rule only because it stands after it. Colours
// with eight hex digits carry their opacity in the last two.
constexpr StyleRule kStyleRules[] = {
    {".kzp-g", "stroke:#8a879455;stroke-width:1"},
    {".kzp-f", "fill:none;stroke:#8a8794"},
    {".kzp-t", "fill:#85828f;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:14px"},
    {".kzp-l", "fill:#7f7c8a;font-size:15px;font-weight:600"},
    {".kzp-c", "fill:none;stroke:#e0306f;stroke-width:2.6;stroke-linejoin:round;stroke-linecap:round"},
    {".kzp-c2,.kzp-c3,.kzp-c4", "fill:none;stroke-width:2.4;stroke-linejoin:round;stroke-linecap:round"},
    {".kzp-c2", "stroke:#18a874"},
    {".kzp-c3", "stroke:#7a5cf0"},
    {".kzp-c4", "stroke:#8a8794;stroke-width:1.8"},
    {".kzp-m", "fill:#18a874;stroke:#8a8794;stroke-width:1"},
    {".kzp-mt", "fill:#18a874;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:15px;font-weight:600"},
    {".kzp-d", "fill:#e0306f"},
    {".kzp-d2", "fill:#18a874"},
    {".kzp-d3", "fill:#7a5cf0"},
    {".kzp-d4", "fill:#8a8794"},
    {".kzp-b", "fill:#e0306f99"},
    {".kzp-b2", "fill:#18a87499"},
    {".kzp-b3", "fill:#7a5cf099"},
    {".kzp-b4", "fill:#8a879473"},
    {".kzp-s", "fill:#e0306f40"},
    {".kzp-s2", "fill:#18a87440"},
    {".kzp-s3", "fill:#7a5cf040"},
    {".kzp-s4", "fill:#8a879440"},
    // Verdicts: good (stable) and bad (unstable), as bands and as cells,
    // in the window's good and bad colours (the dark theme swaps them).
    {".kzp-sg", "fill:#0f805540"},
    {".kzp-sr", "fill:#b0352840"},
    {".kzp-bg", "fill:#0f805599"},
    {".kzp-br", "fill:#b0352899"},
    {".kzp-bt", "fill:#7f7c8a;font-size:13px;font-weight:600"},
    // Text on a coloured cell: dark on the light theme's cells (at least
    // 4.5:1 on the strongest), light on the dark theme's.
    {".kzp-ct", "fill:#1f1d24;font-size:13px;font-weight:600"},
    {".kzp-lt", "fill:#7f7c8a;font-size:13px"},
    {".kzp-k", "fill:none;stroke:#8a8794;stroke-width:2;stroke-linejoin:round;stroke-linecap:round"},
    {".kzp-kd", "fill:#8a8794"},
    {".kzp-ka", "fill:#8a879424"},
    {".kzp-vt", "fill:#18a874;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:13px"},
    {".kzp-hp", "fill:#e0306f"},
    {".kzp-hn", "fill:#7a5cf0"},
    {".kzp-ht", "fill:#1f1d24;font-family:ui-monospace,Menlo,Consolas,monospace"},
};

std::string make_stylesheet() {
    std::string out;
    for (const StyleRule& r : kStyleRules) {
        out += r.selector;
        out += '{';
        out += r.declarations;
        out += '}';
    }
    return out;
}

}  // namespace

std::string_view figure_stylesheet() {
    // Built on the first call and kept for the life of the program, so the returned view stays
    // valid between calls. The language makes this initialization run once even when threads race
    // to it.
    static const std::string sheet = make_stylesheet();
    return sheet;
}

// title and description are escaped here, while body is inserted as finished markup and id as it
// stands, so id must already be fit for an attribute. The ids derived from it (-t, -d, -k) keep
// figures on one page apart as long as their ids differ.
std::string svg_root(std::string_view id, std::string_view title, std::string_view description, double height,
                     std::string_view body) {
    // The rounded height goes into both the viewBox and the height attribute. With 520 as the
    // width in both, one drawing unit equals one pixel at the default size.
    const std::string h = shortest_text(std::round(height));
    const std::string ids(id);
    std::string out;
    out.reserve(body.size() + figure_stylesheet().size() + title.size() + description.size() + 400);
    out += "<svg class=\"kzp\" viewBox=\"0 0 520 " + h + "\" role=\"img\" aria-labelledby=\"" + ids +
           "-t\" aria-describedby=\"" + ids +
           "-d\" xmlns=\"http://www.w3.org/2000/svg\" font-family=\"system-ui, sans-serif\" font-size=\"12\" "
           "width=\"520\" height=\"" +
           h + "\">";
    out += "<style>";
    out += figure_stylesheet();
    out += "</style><title id=\"" + ids + "-t\">" + xml_escape(title) + "</title><desc id=\"" + ids + "-d\">" +
           xml_escape(description) + "</desc>";
    // Only the body has its placeholder replaced, so a title or description that happens to
    // contain the same word is left alone.
    out += replace_all(body, "CLIPID", ids + "-k");
    out += "</svg>";
    return out;
}

// ---- Framing ----

std::string key_slug(std::string_view key) {
    // The length is unchanged, but the mapping is not reversible: "a_b" and "a-b" both give "a-b".
    std::string out(key);
    for (char& c : out)
        if (c == '_') c = '-';
    return out;
}

// ---- Captions ----

std::optional<std::string> input_value_text(const InputValue& value) {
    if (const auto* t = value.as_text()) return *t;
    if (const auto* i = value.as_int()) return int_to_text(*i);
    if (const auto* f = value.as_float()) return float_repr(*f);
    // The dereference relies on the value holding one of the four kinds, JSON being what is left
    // here. A JSON null, number, array or object yields nullopt, and the caller chooses the
    // wording for it.
    const json::Value& j = *value.as_json();
    if (j.is_bool()) return std::string(j.as_bool() ? "true" : "false");
    if (j.is_string()) return j.as_string();
    return std::nullopt;
}

std::string inputs_summary(const std::vector<GivenPair>& inputs) {
    // The empty text and the leading blank of the other result let a caller append the summary to
    // a caption without a test.
    if (inputs.empty()) return "";
    std::string items;
    // Only the first eight inputs are listed, and nothing in the text marks the rest. Each value
    // is cut to 28 characters, which bounds the values' share of the caption.
    const std::size_t n = inputs.size() < 8 ? inputs.size() : 8;
    for (std::size_t i = 0; i < n; ++i) {
        if (i) items += ", ";
        const std::optional<std::string> text = input_value_text(inputs[i].second);
        items += inputs[i].first + " = " + truncate_text(text ? *text : "(list)", 28);
    }
    return " Your inputs: " + items + ".";
}

}  // namespace kz
