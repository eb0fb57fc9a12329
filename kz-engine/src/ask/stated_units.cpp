// Units written after a stated value: spelled unit words ("seconds",
// "degrees", "radians per second"), the unit an input's value is written in
// (its kind's, or the one its meaning names: "sampling period in seconds",
// "zero corner frequency (rad/s)"), and the conversion of a stated value to
// that unit, with 2π radians to a cycle between hertz and angular
// frequencies.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>

#include "internal.h"
#include "kz/ask.h"
#include "reader.h"

namespace kz {

using namespace ask_detail;

namespace {

// Unit words as people spell them, lower case, and the unit text that
// parse_unit reads for each.
constexpr std::pair<std::string_view, std::string_view> kSpelledUnits[] = {
    {"second", "s"},        {"seconds", "s"},     {"sec", "s"},          {"secs", "s"},          {"millisecond", "ms"},
    {"milliseconds", "ms"}, {"msec", "ms"},       {"msecs", "ms"},       {"microsecond", "us"},  {"microseconds", "us"},
    {"minute", "min"},      {"minutes", "min"},   {"mins", "min"},       {"hour", "h"},          {"hours", "h"},
    {"hertz", "Hz"},        {"kilohertz", "kHz"}, {"degree", "deg"},     {"degrees", "deg"},     {"degs", "deg"},
    {"radian", "rad"},      {"radians", "rad"},   {"rads", "rad"},       {"kilogram", "kg"},     {"kilograms", "kg"},
    {"kgs", "kg"},          {"tonne", "t"},       {"tonnes", "t"},       {"gram", "g"},          {"grams", "g"},
    {"meter", "m"},         {"meters", "m"},      {"metre", "m"},        {"metres", "m"},        {"newton", "N"},
    {"newtons", "N"},       {"ohms", "ohm"},      {"henry", "H"},        {"henries", "H"},       {"henrys", "H"},
    {"volt", "V"},          {"volts", "V"},       {"amp", "A"},          {"amps", "A"},          {"ampere", "A"},
    {"amperes", "A"},       {"percent", "%"},     {"revolution", "rev"}, {"revolutions", "rev"},
};

std::optional<std::string_view> spelled_unit(std::string_view lower) {
    for (const auto& [word, unit] : kSpelledUnits)
        if (word == lower) return unit;
    return std::nullopt;
}

bool zero_dim(const Dimension& d) { return d == Dimension{}; }

// The dimension without its angle exponent.
Dimension without_angle(Dimension d) {
    d.exps[kDimAngle] = Exponent{};
    return d;
}

// A frequency in cycles without an angle: a unit text of hertz ("Hz",
// "kHz"). Cycles written as such ("rev/s") carry their 2π in the unit.
bool in_hertz(std::string_view text) { return text.find("Hz") != std::string_view::npos; }

// The unit named by the tokens from `at` on, the first written after a
// blank and the others joined to it: the longest run that reads as a
// unit with a dimension.
std::optional<WrittenUnit> unit_at(const std::vector<Token>& tokens, std::size_t at, std::size_t end) {
    std::optional<WrittenUnit> best;
    std::string text;
    for (std::size_t k = at; k < end && k < at + 7; ++k) {
        if (k > at && tokens[k].space_before) break;
        text += tokens[k].text;
        if (auto u = read_written_unit(text); u && !zero_dim(u->unit.dim)) best = std::move(u);
    }
    return best;
}

// The unit a meaning names: after "in" ("sampling period in seconds",
// "mass in kg", "damping coefficient in N*s/m") or alone in parentheses
// ("zero corner frequency (rad/s)", "real part of the pole (1/s)").
std::optional<WrittenUnit> meaning_unit_of(std::string_view meaning) {
    const std::vector<Token> tokens = tokenize_question(meaning);
    for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
        if (tokens[k].kind == TokenKind::word && tokens[k].lower == "in")
            if (auto u = unit_at(tokens, k + 1, tokens.size())) return u;
        // Brackets inside a word ("numerator of G(s)") hold no unit.
        if (tokens[k].kind == TokenKind::symbol && tokens[k].text == "(" && (k == 0 || tokens[k].space_before)) {
            std::size_t close = k + 1;
            while (close < tokens.size() && tokens[close].text != ")") ++close;
            if (close >= tokens.size() || close == k + 1) continue;
            // Blanks kept: "(rad/s per V)" divides by its "per".
            std::string text;
            for (std::size_t j = k + 1; j < close; ++j)
                text += (j > k + 1 && tokens[j].space_before ? " " : "") + tokens[j].text;
            if (auto u = read_written_unit(text); u && !zero_dim(u->unit.dim)) return u;
        }
    }
    return std::nullopt;
}

// The meanings are the model's: each one's unit is read once.
std::optional<WrittenUnit> meaning_unit(std::string_view meaning) {
    return *cached_of_text<std::optional<WrittenUnit>>(meaning, [](std::string_view m) { return meaning_unit_of(m); });
}

bool is_number_input(const InputSpec& in) { return in.type.empty() || in.type == "number" || in.type == "integer"; }

}  // namespace

// A stated decimal brought into another unit keeps its digits: a product
// within 15 significant digits of a decimal of at most 12 digits is that
// decimal ("700 ms" is 0.7 s, not 0.7000000000000001; "30 deg" through
// radians stays 30), while a conversion whose digits run on (2 Hz is 4π
// rad/s) keeps every bit.
double kept_decimal(double x) {
    if (!std::isfinite(x) || x == 0.0) return x;
    char rounded[64];
    const int length = std::snprintf(rounded, sizeof rounded, "%.15g", x);
    int digits = 0;
    int pending_zeros = 0;
    bool leading = true;
    for (int i = 0; i < length && rounded[i] != 'e'; ++i) {
        const char c = rounded[i];
        if (c < '0' || c > '9') continue;
        if (leading && c == '0') continue;
        leading = false;
        // Trailing zeros of the mantissa are no digits of the decimal.
        if (c == '0') {
            ++pending_zeros;
            continue;
        }
        digits += pending_zeros + 1;
        pending_zeros = 0;
    }
    return digits <= 12 ? std::strtod(rounded, nullptr) : x;
}

namespace {

std::optional<WrittenUnit> worked_out_written_unit(std::string_view text) {
    const std::string valid = valid_text(text);
    const std::string_view trimmed = trim_unicode_space(valid);
    if (trimmed.empty()) return std::nullopt;
    std::string rewritten;
    // Words are spelled-out units or unit atoms; "per" divides, and a blank
    // between two units multiplies them ("kg m^2", "N m s").
    const std::u32string chars = decode_text(trimmed);
    std::size_t i = 0;
    bool blank = false;
    auto ends_operand = [&] {
        if (rewritten.empty()) return false;
        const char last = rewritten.back();
        return std::isalnum(static_cast<unsigned char>(last)) || last == ')' || (last & 0x80) != 0;
    };
    while (i < chars.size()) {
        if (is_alphabetic(chars[i])) {
            std::size_t k = i;
            while (k < chars.size() && is_alphabetic(chars[k])) ++k;
            const std::string word = encode_text(std::u32string_view(chars).substr(i, k - i));
            const std::string lower = lower_case(word);
            // Cycles are a unit only in a rate ("cycles per second"); alone
            // they are counted ("3 cycles later").
            std::size_t after = k;
            while (after < chars.size() && is_white(chars[after])) ++after;
            const bool rate = after < chars.size() &&
                              (chars[after] == U'/' || (after + 2 < chars.size() && chars[after] == U'p' &&
                                                        chars[after + 1] == U'e' && chars[after + 2] == U'r'));
            if (lower == "per") {
                rewritten += "/";
            } else if ((lower == "cycle" || lower == "cycles") && rate) {
                if (blank && ends_operand()) rewritten += "*";
                rewritten += "rev";
            } else {
                if (blank && ends_operand()) rewritten += "*";
                const auto u = spelled_unit(lower);
                rewritten += u ? std::string(*u) : word;
            }
            blank = false;
            i = k;
            continue;
        }
        if (is_white(chars[i])) {
            blank = true;
        } else {
            blank = false;
            rewritten += encode_text(std::u32string_view(chars).substr(i, 1));
        }
        ++i;
    }
    auto unit = parse_unit(rewritten);
    if (!unit.ok()) return std::nullopt;
    return WrittenUnit{rewritten, unit.value()};
}

}  // namespace

// The unit of a text depends on the text alone, and every candidate's
// reading asks for the units written after the question's numbers and in
// the inputs' meanings again: each text is read once.
std::optional<WrittenUnit> read_written_unit(std::string_view text) {
    return *cached_of_text<std::optional<WrittenUnit>>(text,
                                                       [](std::string_view t) { return worked_out_written_unit(t); });
}

std::optional<InputUnit> input_unit(const InputSpec& input, const KindMap& kinds) {
    if (auto kind = kinds.find(input.kind); kind != kinds.end() && !zero_dim(kind->second.dim)) {
        Unit unit;
        unit.dim = kind->second.dim;
        // A kind's unit is the model's text: it is parsed once.
        const auto parsed = cached_of_text<std::optional<Unit>>(kind->second.unit, [](std::string_view text) {
            auto u = parse_unit(text);
            return u.ok() ? std::optional<Unit>(u.value()) : std::nullopt;
        });
        if (*parsed && (*parsed)->dim == unit.dim) unit = **parsed;
        return InputUnit{kind->second.unit, unit, true};
    }
    if (!is_number_input(input)) return std::nullopt;
    if (auto u = meaning_unit(input.meaning)) return InputUnit{u->text, u->unit, false};
    if (lower_case(input.symbol).ends_with("_deg")) return InputUnit{"deg", parse_unit("deg").value(), false};
    return std::nullopt;
}

namespace {

// The power of time a PID gain carries when written with its unit: 1 for a
// derivative gain (seconds), -1 for an integral gain (per second), 0 for
// any other pure number.
int gain_time_power(const InputSpec& input) {
    const std::string meaning = lower_case(input.meaning);
    if (meaning.starts_with("derivative gain")) return 1;
    if (meaning.starts_with("integral gain")) return -1;
    return 0;
}

}  // namespace

Result<ConvertedValue, std::string> convert_stated_unit(double value, std::string_view unit_text,
                                                        const InputSpec& input, const KindMap& kinds) {
    const std::optional<InputUnit> target = input_unit(input, kinds);
    const std::string_view written = trim_unicode_space(unit_text);
    if (written.empty()) return ConvertedValue{value, target ? target->text : std::string()};
    const std::optional<WrittenUnit> stated = read_written_unit(written);
    if (!stated) return "'" + valid_text(written) + "' is not a unit this reader knows";
    const Unit& u = stated->unit;

    if (!target) {
        // A controller's derivative gain is written in seconds ("Kd = 0.8
        // s") and its integral gain per second ("Ki = 2.5 s^-1", "1/min"):
        // the number the model takes is the gain with its time in seconds.
        if (const int power = gain_time_power(input); power != 0 && u.offset == 0.0) {
            Dimension time;
            time.exps[kDimTime] = Exponent{power, 1};
            if (u.dim == time) return ConvertedValue{kept_decimal(value * u.factor), ""};
        }
        // A pure number: only a unit without dimension ("%") goes with it,
        // and a percent stays as written for an input counted in percent.
        if (!zero_dim(u.dim)) return input.symbol + " is a pure number, but a unit is written after it";
        if (stated->text == "%" && lower_case(input.meaning).find("percent") != std::string::npos)
            return ConvertedValue{value, ""};
        return ConvertedValue{kept_decimal(value * u.factor + u.offset), ""};
    }

    const Unit& t = target->unit;
    double si = value * u.factor + u.offset;
    if (u.dim != t.dim) {
        if (target->of_kind || without_angle(u.dim) != without_angle(t.dim)) {
            if (target->of_kind) return input.symbol + " needs a unit of its kind";
            return input.symbol + " takes a value in " + target->text + ", not in " + stated->text;
        }
        // Angle against no angle: a cycle is 2π radians between a frequency
        // in hertz and an angular frequency; otherwise a radian counts 1.
        const Exponent& ua = u.dim.exps[kDimAngle];
        const Exponent& ta = t.dim.exps[kDimAngle];
        if (in_hertz(stated->text) && ua == Exponent{} && ta == Exponent{1, 1}) si *= 2.0 * std::numbers::pi;
        if (in_hertz(target->text) && ta == Exponent{} && ua == Exponent{1, 1}) si /= 2.0 * std::numbers::pi;
    }
    return ConvertedValue{kept_decimal((si - t.offset) / t.factor), target->text};
}

std::optional<double> period_of_rate(double value, std::string_view unit_text, const InputSpec& input,
                                     const KindMap& kinds) {
    const std::optional<InputUnit> target = input_unit(input, kinds);
    if (!target || target->of_kind || !std::isfinite(value) || value <= 0.0) return std::nullopt;
    if (!time_alone(target->unit.dim)) return std::nullopt;
    const std::optional<WrittenUnit> stated = read_written_unit(trim_unicode_space(unit_text));
    if (!stated || stated->unit.offset != 0.0) return std::nullopt;
    Dimension per_time;
    per_time.exps[kDimTime] = Exponent{-1, 1};
    if (without_angle(stated->unit.dim) != per_time) return std::nullopt;
    const double rate = value * stated->unit.factor;
    double seconds = 0.0;
    if (stated->unit.dim.exps[kDimAngle] == Exponent{1, 1})
        seconds = 2.0 * std::numbers::pi / rate;  // radians per second
    else if (stated->unit.dim.exps[kDimAngle] == Exponent{} && in_hertz(stated->text))
        seconds = 1.0 / rate;  // cycles per second
    else
        return std::nullopt;
    return kept_decimal((seconds - target->unit.offset) / target->unit.factor);
}

std::optional<double> rate_of_period(double value, std::string_view unit_text, const InputSpec& input,
                                     const KindMap& kinds) {
    const std::optional<InputUnit> target = input_unit(input, kinds);
    if (!target || target->of_kind || target->unit.offset != 0.0 || !std::isfinite(value) || value <= 0.0)
        return std::nullopt;
    Dimension per_time;
    per_time.exps[kDimTime] = Exponent{-1, 1};
    if (without_angle(target->unit.dim) != per_time) return std::nullopt;
    const std::optional<WrittenUnit> stated = read_written_unit(trim_unicode_space(unit_text));
    if (!stated || stated->unit.offset != 0.0 || !time_alone(stated->unit.dim)) return std::nullopt;
    const double seconds = value * stated->unit.factor;
    // One cycle a period: 2 pi radians, or one cycle of a rate in hertz.
    double rate = 0.0;
    if (target->unit.dim.exps[kDimAngle] == Exponent{1, 1})
        rate = 2.0 * std::numbers::pi / seconds;
    else if (target->unit.dim.exps[kDimAngle] == Exponent{} && in_hertz(target->text))
        rate = 1.0 / seconds;
    else
        return std::nullopt;
    return kept_decimal(rate / target->unit.factor);
}

}  // namespace kz
