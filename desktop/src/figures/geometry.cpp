// The geometry rewriting of figure SVG before it is drawn.
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>
#include <vector>

#include "kestro/figures.h"

namespace kestro {

namespace {

// Numbers of larger magnitude are cut to this limit, keeping their sign.
constexpr double kNumberLimit = 100000.0;
// A path of plain M and L commands is clipped once a coordinate passes this magnitude; below it
// the text is kept as it is.
constexpr double kSimplePathLimit = 3000.0;
// The clip window reaches beyond the simple limit on all four sides, so a point within that limit
// is also inside the window.
constexpr double kClipLeft = -4000.0, kClipRight = 4520.0, kClipTop = -4000.0, kClipBottom = 4340.0;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_name_char(char c) { return is_ascii_letter(c) || is_digit(c) || c == '-' || c == '_'; }

enum class Read { number, not_a_number, infinite };

// Reads the whole token as a double: an optional sign, digits with at most
// one point, an optional exponent. A value beyond the double range is
// infinite; one below its smallest value reads as zero.
Read read_double(std::string_view token, double& value) {
    std::string_view body = token;
    bool plus = false;
    // from_chars takes no leading plus, so it is removed here. The flag then refuses "+-5", which
    // would otherwise read as -5.
    if (!body.empty() && body[0] == '+') {
        body.remove_prefix(1);
        plus = true;
    }
    if (body.empty() || (plus && body[0] == '-')) return Read::not_a_number;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    // Tested before the range error, so a token such as "1e999x" counts as no number and not as
    // infinite.
    if (end != body.data() + body.size()) return Read::not_a_number;
    if (ec == std::errc::result_out_of_range) {
        // Overflow or underflow: the sign of the exponent tells which.
        const std::size_t e = body.find_first_of("eE");
        // 1e999 is infinite, while 1e-999 becomes zero. from_chars leaves `value` untouched on a
        // range error, so zero is set explicitly.
        const bool overflow = e != std::string_view::npos && e + 1 < body.size() && body[e + 1] != '-';
        if (overflow) return Read::infinite;
        value = 0.0;
        return Read::number;
    }
    if (ec != std::errc()) return Read::not_a_number;
    return std::isinf(value) ? Read::infinite : Read::number;
}

// Whole names are compared, so "stroke-width" is not taken for "width".
bool is_geometry_attribute(std::string_view name) {
    static constexpr std::array<std::string_view, 15> names = {"x",  "y",  "r",  "d",  "cx",    "cy",     "x1",    "y1",
                                                               "x2", "y2", "rx", "ry", "width", "height", "points"};
    for (std::string_view n : names)
        if (n == name) return true;
    return false;
}

struct Point {
    double x = 0.0;
    double y = 0.0;
    // Exact comparison is intended for the pen test in rewrite_path(), which asks whether a
    // segment starts at the very point last written.
    bool operator==(const Point&) const = default;
};

bool inside(Point p) { return p.x >= kClipLeft && p.x <= kClipRight && p.y >= kClipTop && p.y <= kClipBottom; }

// Clips the segment a..b to the window (parametric clipping); nothing when no
// part of it lies inside.
std::optional<std::pair<Point, Point>> clip_segment(Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    // One entry per side: left, right, top, bottom. The point at parameter t is within a side when
    // t * p <= q.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - kClipLeft, kClipRight - a.x, a.y - kClipTop, kClipBottom - a.y};
    // The visible part runs from t0 to t1. From (0,0) to (8000,0) the right side gives t = 4520 /
    // 8000 = 0.565, so the segment ends at x = 4520; the left side gives -0.5 and leaves t0 at 0.
    double t0 = 0.0, t1 = 1.0;
    for (int i = 0; i < 4; ++i) {
        // The segment is parallel to this side: wholly outside if q is negative, otherwise the
        // side sets no bound. This also avoids a division by zero.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment enters across this side and may raise t0; a positive one
        // means it leaves and may lower t1.
        if (p[i] < 0.0) {
            if (t > t0) t0 = t;
        } else if (t < t1) {
            t1 = t;
        }
    }
    if (t0 > t1) return std::nullopt;
    return std::pair{Point{a.x + t0 * dx, a.y + t0 * dy}, Point{a.x + t1 * dx, a.y + t1 * dy}};
}

// Ends with a space as separator; rewrite_path() removes the last one.
void write_point(std::string& out, char command, Point p) {
    out += command;
    out += format_svg_number(p.x);
    out += ',';
    out += format_svg_number(p.y);
    out += ' ';
}

struct PathCommand {
    char letter;
    std::vector<double> numbers;
};

}  // namespace

// Writes at most two decimals and no trailing zeros: 2.50 gives "2.5" and 3.00 gives "3".
std::string format_svg_number(double x) {
    // The largest double has 309 digits before the point, so with sign, point and decimals it
    // fits.
    char buf[400];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 2);
    std::string text = ec == std::errc() ? std::string(buf, end) : std::string("0");
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    // The fallback "0" is itself stripped to nothing above; this restores it.
    if (text.empty() || text == "-") return "0";
    return text;
}

// Writes the collected token and empties it for the next number. An unreadable token such as
// "1.2.3" is copied unchanged, an infinite one becomes 0, and 250000 becomes 100000. A number
// within the limit keeps its original spelling.
void flush_number_token(std::string& token, std::string& out) {
    if (token.empty()) return;
    double value = 0.0;
    switch (read_double(token, value)) {
    case Read::not_a_number: out += token; break;
    case Read::infinite: out += '0'; break;
    case Read::number:
        if (std::fabs(value) <= kNumberLimit)
            out += token;
        else
            out += format_svg_number(value < 0 ? -kNumberLimit : kNumberLimit);
        break;
    }
    token.clear();
}

// Copies the text and limits the numbers in it, leaving separators and command letters as they
// are.
std::string clamp_svg_numbers(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::string token;
    for (char c : text) {
        if (is_digit(c) || c == '.') {
            token += c;
        } else if (c == '+' || c == '-') {
            // A sign starts a number or continues an exponent. After other digits it ends the
            // token and is copied directly, so "5-250000" becomes "5-100000"; the limit is
            // symmetric, so reading the second number without its sign does no harm.
            if (token.empty() || token.back() == 'e' || token.back() == 'E') {
                token += c;
            } else {
                flush_number_token(token, out);
                out += c;
            }
        } else if ((c == 'e' || c == 'E') && !token.empty()) {
            // An e counts as an exponent only after a number has begun; elsewhere it is copied as
            // a letter.
            token += c;
        } else {
            flush_number_token(token, out);
            out += c;
        }
    }
    // The text may end in a number, which no later character would flush.
    flush_number_token(token, out);
    return out;
}

// Has three results: paths other than plain M and L get their numbers limited, plain paths within
// the simple limit come back unchanged, and the remaining ones are clipped segment by segment.
std::string rewrite_path(std::string_view value) {
    std::vector<PathCommand> commands;
    std::string number;
    bool simple = true;
    const auto end_number = [&] {
        if (number.empty()) return;
        double v = 0.0;
        if (read_double(number, v) != Read::number || commands.empty())
            simple = false;
        else
            commands.back().numbers.push_back(v);
        number.clear();
    };
    for (char c : value) {
        // The letter e is left out because it may belong to an exponent.
        if (is_ascii_letter(c) && c != 'e' && c != 'E') {
            end_number();
            commands.push_back({c, {}});
        } else if (c == ' ' || c == ',') {
            end_number();
        } else if (c == '-' && !(!number.empty() && (number.back() == 'e' || number.back() == 'E'))) {
            // A minus also separates numbers: "M10-5" holds 10 and -5, while "1e-5" stays whole.
            end_number();
            number.push_back('-');
        } else {
            // Other characters, line breaks included, join the token; if it then cannot be read,
            // the path counts as not simple.
            number += c;
        }
    }
    end_number();
    bool within = true;
    for (const PathCommand& command : commands) {
        // Relative and curve commands, closing commands and unpaired coordinates are left to the
        // number limiter.
        if ((command.letter != 'M' && command.letter != 'L') || command.numbers.size() % 2 != 0) simple = false;
        for (double v : command.numbers) within = within && std::fabs(v) <= kSimplePathLimit;
    }
    if (!simple) return clamp_svg_numbers(value);
    if (within) return std::string(value);

    std::string out;
    // `previous` is the last point of the source path, `pen` the last point written. They differ
    // once a segment has been cut.
    Point previous, pen;
    bool has_previous = false, has_pen = false;
    for (const PathCommand& command : commands) {
        for (std::size_t i = 0; i + 1 < command.numbers.size(); i += 2) {
            const Point p{command.numbers[i], command.numbers[i + 1]};
            // Only the first pair of an M moves; its further pairs draw lines, as SVG defines. A
            // path that opens with L also starts with a move.
            if ((command.letter == 'M' && i == 0) || !has_previous) {
                has_pen = inside(p);
                if (has_pen) {
                    write_point(out, 'M', p);
                    pen = p;
                }
            } else if (const auto segment = clip_segment(previous, p)) {
                // A new M is needed where the line comes back into the window; otherwise the L
                // would join it to the point where it left.
                if (!has_pen || !(pen == segment->first)) write_point(out, 'M', segment->first);
                write_point(out, 'L', segment->second);
                pen = segment->second;
                has_pen = true;
            }
            previous = p;
            has_previous = true;
        }
    }
    if (!out.empty()) out.pop_back();
    // With nothing visible a lone move remains, so the attribute is still a valid path but draws
    // no line.
    return out.empty() ? std::string("M0,0") : out;
}

// Scans for attributes by their `="` and copies all text between values unchanged; double-quoted
// values of geometry attributes are rewritten.
std::string rewrite_svg_geometry(std::string_view svg) {
    std::string out;
    out.reserve(svg.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t eq = svg.find("=\"", pos);
        if (eq == std::string_view::npos) {
            out.append(svg.substr(pos));
            break;
        }
        std::size_t name_start = eq;
        while (name_start > 0 && is_name_char(svg[name_start - 1])) --name_start;
        const std::size_t value_start = eq + 2;
        const std::size_t close = svg.find('"', value_start);
        // An unclosed value ends the scan, and the rest is copied as it is.
        if (close == std::string_view::npos) {
            out.append(svg.substr(pos));
            break;
        }
        out.append(svg.substr(pos, value_start - pos));
        const std::string_view name = svg.substr(name_start, eq - name_start);
        const std::string_view value = svg.substr(value_start, close - value_start);
        // The space before the name rules out prefixed names: in "a:x" the scan back stops at the
        // colon and finds "x", which must not be rewritten.
        if (is_geometry_attribute(name) && name_start > 0 && svg[name_start - 1] == ' ')
            out += name == "d" ? rewrite_path(value) : clamp_svg_numbers(value);
        else
            out.append(value);
        out += '"';
        // Continues behind the closing quote, so the text of a value is not searched for
        // attributes.
        pos = close + 1;
    }
    return out;
}

}  // namespace kestro
