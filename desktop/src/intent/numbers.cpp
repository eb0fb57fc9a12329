// Numbers and units in commands: numbers in digits or in words with the unit
// that follows them, number texts for actions, unit words in the one form the
// capabilities' inputs use, the base units that set and change clauses
// compare, and the words that look like input symbols.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>

#include "kestro/intent.h"
#include "kz/ask.h"
#include "kz/text.h"

namespace kestro {

using namespace intent_detail;

namespace {

// Number words from `pos`: the value and the words taken, or nothing.
// A fraction said in words before a unit: "a tenth of a second", "one
// fifth second", "three tenths of a millisecond", "a quarter of an hour".
// Only before a unit word (directly or after "of a"/"of an"), so that "a
// third of what it is" stays a part of a value and "a third order plant" no
// number; the words taken reach up to the unit.
std::optional<std::pair<double, std::size_t>> fraction_before_unit(WordSpan words, std::size_t pos) {
    static constexpr std::array<std::pair<std::string_view, double>, 6> kParts = {
        {{"half", 2.0}, {"third", 3.0}, {"quarter", 4.0}, {"fifth", 5.0}, {"tenth", 10.0}, {"hundredth", 100.0}}};
    if (pos + 1 >= words.size()) return std::nullopt;
    const std::string& count_word = words[pos].lower;
    double count = 0.0;
    if (count_word == "a" || count_word == "an" || count_word == "one") {
        count = 1.0;
    } else if (const auto n = kz::number_word_value(count_word); n && *n >= 2 && *n <= 9) {
        count = static_cast<double>(*n);
    } else {
        return std::nullopt;
    }
    std::string part = words[pos + 1].lower;
    if (count > 1.0) {
        if (!part.ends_with('s')) return std::nullopt;
        part.pop_back();
        if (part == "halve") return std::nullopt;
    }
    const auto entry = std::find_if(kParts.begin(), kParts.end(), [&](const auto& e) { return e.first == part; });
    if (entry == kParts.end()) return std::nullopt;
    std::size_t taken = 2;
    if (pos + 3 < words.size() && words[pos + 2].lower == "of" && is_a_or_an(words[pos + 3].lower)) taken = 4;
    // The unit may be one the unit words do not hold but the question
    // reader spells ("a quarter of a minute", "a tenth of an hour").
    if (!unit_word(words, pos + taken) &&
        !(pos + taken < words.size() && kz::read_written_unit(words[pos + taken].raw)))
        return std::nullopt;
    return {{count / entry->second, taken}};
}

std::optional<std::pair<double, std::size_t>> read_number_words(WordSpan words, std::size_t pos) {
    std::vector<std::string_view> lower;
    lower.reserve(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        // "nought point five", "oh point two": zero said as a digit's name
        // before the point ("oh" only there, where it is no exclamation).
        const std::string& w = words[i].lower;
        const bool before_point = i + 1 < words.size() && words[i + 1].lower == "point";
        lower.push_back(w == "nought" || w == "naught" || (w == "oh" && before_point) ? std::string_view("zero")
                                                                                      : std::string_view(w));
    }
    auto read = kz::read_number_words(lower, pos);
    // Tenths and hundredths are a value here only before a unit, as the
    // other parts of one are (read below): "set T to two tenths" names no
    // time, and the count before the part is read alone.
    if (read && read->count >= 2 &&
        (lower[pos + read->count - 1].starts_with("tenth") || lower[pos + read->count - 1].starts_with("hundredth")))
        read = kz::read_number_words(std::span(lower).first(pos + read->count - 1), pos);
    if (const auto fraction = fraction_before_unit(words, pos); fraction && (!read || fraction->second > read->count))
        return fraction;
    if (!read) return std::nullopt;
    return {{read->value, read->count}};
}

// ---- The unit table ----

enum class Case { Any, Capital, Small, Exact };

// One row of the unit table. `lower` is compared with the lower-cased word, and `typed` then
// checks the word as typed, for units that differ only in case.
struct UnitEntry {
    std::string_view lower;
    std::string_view result;  // empty: the word as typed
    Case typed = Case::Any;
    std::string_view exact = {};  // the typed form for Case::Exact
};

// Keeps the user's capitals where one lower-case row serves several units: "mPa" and "MPa" both
// meet the row "mpa" and come back unchanged.
constexpr std::string_view kAsTyped = {};

// One-word forms. Entries with a condition on the typed form come before the
// plain entries of the same word.
constexpr UnitEntry kUnits[] = {
    {"ohm", "ohm"},
    {"ohms", "ohm"},
    {"ω", "ohm"},
    {"kohm", "kohm"},
    {"kohms", "kohm"},
    {"kω", "kohm"},
    {"kilohm", "kohm"},
    {"kilohms", "kohm"},
    {"kiloohm", "kohm"},
    {"kiloohms", "kohm"},
    {"meg", "Mohm"},
    {"megohm", "Mohm"},
    {"megohms", "Mohm"},
    {"megaohm", "Mohm"},
    {"megaohms", "Mohm"},
    {"mohm", "Mohm", Case::Capital},
    {"mohms", "Mohm", Case::Capital},
    {"mohm", "mohm", Case::Small},
    {"mohms", "mohm", Case::Small},
    {"milliohm", "mohm"},
    {"milliohms", "mohm"},
    {"v", "V"},
    {"volt", "V"},
    {"volts", "V"},
    {"mv", "mV"},
    {"millivolt", "mV"},
    {"millivolts", "mV"},
    {"kv", "kV"},
    {"kilovolt", "kV"},
    {"kilovolts", "kV"},
    {"uv", "uV"},
    {"µv", "uV"},
    {"microvolt", "uV"},
    {"microvolts", "uV"},
    {"a", "A", Case::Capital},
    {"amp", "A"},
    {"amps", "A"},
    {"ampere", "A"},
    {"amperes", "A"},
    {"ma", "mA"},
    {"milliamp", "mA"},
    {"milliamps", "mA"},
    {"milliampere", "mA"},
    {"milliamperes", "mA"},
    {"ua", "uA"},
    {"µa", "uA"},
    {"microamp", "uA"},
    {"microamps", "uA"},
    {"microampere", "uA"},
    {"microamperes", "uA"},
    {"na", "nA", Case::Exact, "nA"},
    {"f", "F", Case::Capital},
    {"farad", "F"},
    {"farads", "F"},
    {"mf", "mF", Case::Exact, "mF"},
    {"uf", "uF"},
    {"µf", "uF"},
    {"microfarad", "uF"},
    {"microfarads", "uF"},
    {"nf", "nF"},
    {"nanofarad", "nF"},
    {"nanofarads", "nF"},
    {"pf", "pF"},
    {"picofarad", "pF"},
    {"picofarads", "pF"},
    {"h", "H", Case::Capital},
    {"henry", "H"},
    {"henrys", "H"},
    {"henries", "H"},
    {"mh", "mH"},
    {"millihenry", "mH"},
    {"millihenrys", "mH"},
    {"millihenries", "mH"},
    {"uh", "uH"},
    {"µh", "uH"},
    {"microhenry", "uH"},
    {"microhenries", "uH"},
    {"hz", "Hz"},
    {"hertz", "Hz"},
    {"khz", "kHz"},
    {"kilohertz", "kHz"},
    {"mhz", "MHz", Case::Capital},
    {"mhz", "mHz", Case::Small},
    {"megahertz", "MHz"},
    {"millihertz", "mHz"},
    {"ghz", "GHz"},
    {"gigahertz", "GHz"},
    {"s", "s"},
    {"sec", "s"},
    {"secs", "s"},
    {"second", "s"},
    {"seconds", "s"},
    {"ms", "ms"},
    {"msec", "ms"},
    {"millisecond", "ms"},
    {"milliseconds", "ms"},
    {"us", "us"},
    {"µs", "us"},
    {"microsecond", "us"},
    {"microseconds", "us"},
    {"ns", "ns"},
    {"nanosecond", "ns"},
    {"nanoseconds", "ns"},
    {"w", "W"},
    {"watt", "W"},
    {"watts", "W"},
    {"mw", "mW", Case::Exact, "mW"},
    {"milliwatt", "mW"},
    {"milliwatts", "mW"},
    {"kw", "kW"},
    {"kilowatt", "kW"},
    {"kilowatts", "kW"},
    {"°", "deg"},
    {"deg", "deg"},
    {"degree", "deg"},
    {"degrees", "deg"},
    {"rad", "rad"},
    {"radian", "rad"},
    {"radians", "rad"},
    {"rad/s", "rad/s"},
    {"%", "%"},
    {"percent", "%"},
    {"m", "m", Case::Small},
    {"g", kAsTyped},
    {"j", kAsTyped},
    {"l", kAsTyped},
    {"n", kAsTyped},
    {"kg", kAsTyped},
    {"kgs", "kg"},
    {"kilos", "kg"},
    {"kilogram", "kg"},
    {"kilograms", "kg"},
    {"mg", kAsTyped},
    {"km", kAsTyped},
    {"cm", kAsTyped},
    {"mm", kAsTyped},
    {"kn", kAsTyped},
    {"kj", kAsTyped},
    {"mj", kAsTyped},
    {"pa", kAsTyped},
    {"ml", kAsTyped},
    {"ev", kAsTyped},
    {"nm", kAsTyped},
    {"lb", kAsTyped},
    {"ft", kAsTyped},
    {"m/s", kAsTyped},
    {"mph", kAsTyped},
    {"kpa", kAsTyped},
    {"mpa", kAsTyped},
    {"bar", kAsTyped},
    {"atm", kAsTyped},
    {"°c", kAsTyped},
    {"°f", kAsTyped},
    {"mol", kAsTyped},
    {"kev", kAsTyped},
    {"mev", kAsTyped},
    {"rpm", kAsTyped},
    {"cal", kAsTyped},
    {"kwh", kAsTyped},
    {"m/s2", kAsTyped},
    {"km/h", kAsTyped},
    {"kcal", kAsTyped},
    {"m/s^2", kAsTyped},
};

// Looks at the first byte only for Capital and Small: "Mohm" and "MOhm" are mega, "mohm" is milli,
// and "A" is a unit while the article "a" is not.
bool typed_fits(const UnitEntry& entry, std::string_view raw) {
    switch (entry.typed) {
    case Case::Any: return true;
    case Case::Capital: return !raw.empty() && raw.front() >= 'A' && raw.front() <= 'Z';
    case Case::Small: return !raw.empty() && raw.front() >= 'a' && raw.front() <= 'z';
    // The whole spelling must agree. "mW" passes, but "MW" does not, as reading it as milliwatts
    // would be wrong by a factor of 1e9.
    case Case::Exact: return raw == entry.exact;
    }
    return false;
}

// Used for units typed in two words, such as "k ohm", where the prefix and the ohm word are
// separate.
bool is_ohm_word(std::string_view lower) { return lower == "ohm" || lower == "ohms" || lower == "ω"; }

// A value in `unit` times `factor` is the value in `base`: 5 mA is 5 * 0.001 = 0.005 A.
struct BaseEntry {
    std::string_view unit;
    std::string_view base;
    double factor;
};

constexpr BaseEntry kBases[] = {
    {"A", "A", 1.0},         {"nA", "A", 1e-9},    {"uA", "A", 1e-6},   {"mA", "A", 0.001},  {"F", "F", 1.0},
    {"pF", "F", 1e-12},      {"nF", "F", 1e-9},    {"uF", "F", 1e-6},   {"mF", "F", 0.001},  {"H", "H", 1.0},
    {"uH", "H", 1e-6},       {"mH", "H", 0.001},   {"V", "V", 1.0},     {"uV", "V", 1e-6},   {"mV", "V", 0.001},
    {"kV", "V", 1000.0},     {"W", "W", 1.0},      {"mW", "W", 0.001},  {"kW", "W", 1000.0}, {"s", "s", 1.0},
    {"ns", "s", 1e-9},       {"us", "s", 1e-6},    {"ms", "s", 0.001},  {"Hz", "Hz", 1.0},   {"kHz", "Hz", 1000.0},
    {"MHz", "Hz", 1e6},      {"mHz", "Hz", 0.001}, {"GHz", "Hz", 1e9},  {"ohm", "ohm", 1.0}, {"mohm", "ohm", 0.001},
    {"kohm", "ohm", 1000.0}, {"Mohm", "ohm", 1e6}, {"deg", "deg", 1.0}, {"rad", "rad", 1.0},
};

// Accepts up to six bytes of ASCII letters, digits and "_", starting with a letter.
bool is_symbol_like(std::string_view raw) {
    if (raw.empty() || raw.size() > 6) return false;
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(raw.front())) return false;
    bool digit = false;
    int capitals = 0;
    for (char c : raw) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c >= 'A' && c <= 'Z') {
            ++capitals;
        } else if (!(letter(c) || c == '_')) {
            return false;
        }
    }
    // A digit or two capitals are required, so a word with just its first letter capitalized is
    // not taken for a symbol. "R1" and "VCC" pass; "Set" and also "Kp" do not.
    return digit || (raw.size() > 1 && capitals >= 2);
}

}  // namespace

bool is_a_or_an(std::string_view lower) { return lower == "a" || lower == "an"; }

bool is_spoken_sign(WordSpan words, std::size_t pos) {
    static constexpr std::array<std::string_view, 12> kValueStarts = {"to", "=",  "at", "is",   "be", "and",
                                                                      "or", "of", ",",  "from", "as", "are"};
    if (pos + 1 >= words.size() || (words[pos].lower != "minus" && words[pos].lower != "negative")) return false;
    const std::string& next = words[pos + 1].lower;
    if (!is_plain_number(next) && !number_word_value(next) && next != "point") return false;
    if (!next.empty() && (next.front() == '-' || next.front() == '+')) return false;
    // "negative" only ever signs ("K negative two"); "minus" after a name
    // subtracts ("wn minus 1").
    if (pos == 0 || words[pos].lower == "negative") return true;
    const std::string& before = words[pos - 1].lower;
    return std::find(kValueStarts.begin(), kValueStarts.end(), before) != kValueStarts.end() || before.ends_with(',');
}

std::string full_decimal(std::string_view typed) {
    std::string text(typed);
    // ".3" and "-.3" are written with the zero they leave out; "5." without its point.
    const std::size_t sign = text.starts_with('-') ? 1 : 0;
    if (text.size() > sign + 1 && text[sign] == '.' && std::isdigit(static_cast<unsigned char>(text[sign + 1])))
        text.insert(sign, "0");
    if (text.size() > sign + 1 && text.back() == '.' && std::isdigit(static_cast<unsigned char>(text[text.size() - 2])))
        text.pop_back();
    return text;
}

std::vector<CommandWord> evaluated_arithmetic(std::vector<CommandWord> words) {
    std::vector<CommandWord> out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const CommandWord& w = words[i];
        // "3/4 of that" is a share of a value, which its own reader takes.
        const bool share = i + 1 < words.size() && words[i + 1].lower == "of";
        // "PI" is a controller: pi is read only with a number or an operator.
        const bool capital_pi = w.raw.find("PI") != std::string::npos;
        std::optional<double> value = share || capital_pi ? std::nullopt : kz::read_arithmetic_word(w.lower);
        if (value && w.lower.find_first_of("*/^") == std::string::npos &&
            !std::isdigit(static_cast<unsigned char>(w.lower[0])) && w.lower != "\u03c0")
            value.reset();  // "pi" alone: a word, not a number
        // "2 pi", "2 π": a number before pi said apart.
        if (!value && i + 1 < words.size() && is_plain_number(w.lower) &&
            (words[i + 1].lower == "\u03c0" || words[i + 1].raw == "pi") &&
            !(i + 2 < words.size() && words[i + 2].lower == "of")) {
            const auto number = read_decimal(w.lower);
            if (number) {
                const std::string text = exact_number_text(*number * std::numbers::pi);
                out.push_back(CommandWord{text, text});
                ++i;
                continue;
            }
        }
        if (!value) {
            out.push_back(w);
            continue;
        }
        const std::string text = exact_number_text(*value);
        out.push_back(CommandWord{text, text});
    }
    return out;
}

namespace {

// A unit written with a dot, a point or a cross between its factors and
// superscript powers ("N·s/m", "N.s/m", "kg·m²", "N×m"), or with a newton glued to a metre or a
// second ("Ns/m", "Nm/A"), in the form the unit reader takes ("N*s/m",
// "kg*m^2", "N*m/A").
std::string product_unit_text(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size();) {
        bool replaced = false;
        for (const auto& [mark, written] : {std::pair<std::string_view, std::string_view>{"\u00B7", "*"},
                                            {"\u22C5", "*"},
                                            {"\u00D7", "*"},
                                            {"\u00B2", "^2"},
                                            {"\u00B3", "^3"}}) {
            if (raw.substr(i).starts_with(mark)) {
                out += written;
                i += mark.size();
                replaced = true;
                break;
            }
        }
        // "N.s/m": a point between two letters multiplies them.
        if (!replaced && raw[i] == '.' && i > 0 && i + 1 < raw.size() &&
            std::isalpha(static_cast<unsigned char>(raw[i - 1])) &&
            std::isalpha(static_cast<unsigned char>(raw[i + 1]))) {
            out += '*';
            ++i;
            replaced = true;
        }
        if (!replaced) out += raw[i++];
    }
    if (out.size() > 2 && out[0] == 'N' && (out[1] == 's' || out[1] == 'm') &&
        (out[2] == '/' || out[2] == '*' || out[2] == 's' || out[2] == 'm'))
        out.insert(1, "*");
    return out;
}

// Whether one word is a unit by its marks: a quotient or a product of units
// ("N/m", "N*s/m"). A power alone ("s^2") is a term of a polynomial in s,
// and brackets or a sum ("2/(s+1)") make a transfer function, not a unit.
bool has_product_mark(std::string_view text) {
    return text.find_first_of("/*") != std::string_view::npos && text.find_first_of("()+-") == std::string_view::npos;
}

// Whether a written unit has a dimension (a pure ratio such as "%" is the
// unit table's).
bool dimensioned_unit(std::string_view text) {
    const auto unit = kz::read_written_unit(text);
    if (!unit) return false;
    return unit->unit.dim != kz::Dimension{};
}

// A unit written as a product or a quotient of units after a number: one
// word with a mark between its factors ("N*s/m", "N·m/A", "kg·m²", "Ns/m"),
// or a newton or a kilogram followed by unit words the blank multiplies
// ("N s/m", "N m s", "N m/A", "kg m^2"). A word that a number or "=" follows
// is a name being set ("2 N s = 3"), not a factor. The unit's text and the
// words it takes.
std::optional<std::pair<std::string, std::size_t>> product_unit(WordSpan words, std::size_t pos) {
    if (pos >= words.size()) return std::nullopt;
    const std::string first = product_unit_text(words[pos].raw);
    static constexpr std::array<std::string_view, 5> kFactorHeads = {"N", "kN", "mN", "kg", "g"};
    std::string text = first;
    std::size_t taken = 1;
    if (is_one_of(kFactorHeads, first)) {
        for (std::size_t k = pos + 1; k < words.size() && k < pos + 4; ++k) {
            const std::string factor = product_unit_text(words[k].raw);
            if (factor.empty() || !(std::isalpha(static_cast<unsigned char>(factor[0]))) ||
                !kz::read_written_unit(factor))
                break;
            if (k + 1 < words.size() &&
                (is_plain_number(words[k + 1].lower) || words[k + 1].lower == "=" || words[k + 1].lower == "to"))
                break;
            text += " " + factor;
            taken = k - pos + 1;
        }
    }
    if (taken == 1 && !has_product_mark(text)) return std::nullopt;
    // The longest run of words that reads as one unit.
    while (taken > 0) {
        if (dimensioned_unit(text)) return std::pair{text, taken};
        const std::size_t blank = text.rfind(' ');
        if (blank == std::string::npos) break;
        text.resize(blank);
        --taken;
        if (taken == 1 && !has_product_mark(text)) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<NumberRead> parse_number_words(WordSpan words, std::size_t pos) {
    if (pos >= words.size()) return std::nullopt;
    if (is_spoken_sign(words, pos)) {
        auto number = parse_number_words(words, pos + 1);
        if (!number) return std::nullopt;
        number->value = -number->value;
        number->text = number->text.starts_with('-') ? number->text.substr(1) : "-" + number->text;
        ++number->words;
        return number;
    }
    NumberRead out;
    const CommandWord& start = words[pos];
    if (is_plain_number(start.lower)) {
        const auto value = read_decimal(start.lower);
        if (!value) return std::nullopt;
        std::string_view typed = start.raw;
        while (!typed.empty() && typed.front() == '+') typed.remove_prefix(1);
        out.text = full_decimal(typed);
        out.value = *value;
        out.words = 1;
    } else {
        const auto read = read_number_words(words, pos);
        if (!read) return std::nullopt;
        out.value = read->first;
        out.words = read->second;
        out.text = format_number(out.value);
    }
    // "1 N s/m", "0.5 N·m/rad", "0.02 kg m^2": a unit of several factors,
    // before the unit table reads its first factor alone.
    if (const auto product = product_unit(words, pos + out.words)) {
        out.unit = product->first;
        out.words += product->second;
        return out;
    }
    if (const auto unit = unit_word(words, pos + out.words)) {
        out.unit = unit->text;
        out.words += unit->words;
        // "radians per second", "rad a second": an angle per second is an
        // angular frequency.
        const std::size_t next = pos + out.words;
        if (out.unit == "rad" && next + 1 < words.size() && (words[next].lower == "per" || words[next].lower == "a") &&
            (words[next + 1].lower == "second" || words[next + 1].lower == "sec" || words[next + 1].lower == "s")) {
            out.unit = "rad/s";
            out.words += 2;
        }
    }
    return out;
}

void take_written_unit(WordSpan words, std::size_t pos, NumberRead& number, std::size_t end) {
    if (number.unit) return;
    const std::size_t from = pos + number.words;
    end = std::min(end, words.size());
    for (std::size_t k = std::min<std::size_t>(3, end > from ? end - from : 0); k > 0; --k)
        if (const auto written = kz::read_written_unit(phrase_text(words.subspan(from, k)))) {
            number.unit = written->text;
            number.words += k;
            return;
        }
}

// Writes about six significant digits without trailing zeros. Zero, infinities and NaN all become
// "0", which also keeps them away from log10 below.
std::string format_number(double x) {
    if (x == 0.0 || !std::isfinite(x)) return "0";
    const double magnitude = std::fabs(x);
    char buf[64];
    if (magnitude >= 0.0001 && magnitude < 1e9) {
        // Decimals are chosen from the size of the number: 1234.5678 has a floored log10 of 3, so
        // 2 decimals give "1234.57"; 0.0025 has -3 and gets 8. From 1e6 up the count is clamped to
        // 0 and the whole part is written in full.
        const int digits = std::clamp(5 - static_cast<int>(std::floor(std::log10(magnitude))), 0, 12);
        const auto end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, digits).ptr;
        std::string text(buf, end);
        // Zeros may be cut only after a decimal point. 500000 is written with no decimals, and
        // cutting there would leave "5".
        if (text.find('.') != std::string::npos) {
            while (text.back() == '0') text.pop_back();
            if (text.back() == '.') text.pop_back();
        }
        return text == "-0" ? "0" : text;
    }
    // Five decimals after the leading digit again make six significant digits. The rest rewrites
    // the exponent in short form: "1.00000e-06" becomes "1e-6" and "2.50000e+09" becomes "2.5e9".
    const auto end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 5).ptr;
    const std::string_view text(buf, static_cast<std::size_t>(end - buf));
    const std::size_t e = text.find('e');
    std::string mantissa(text.substr(0, e));
    if (mantissa.find('.') != std::string::npos) {
        while (mantissa.back() == '0') mantissa.pop_back();
        if (mantissa.back() == '.') mantissa.pop_back();
    }
    std::string_view exponent = text.substr(e + 1);
    bool negative = false;
    // The sign is taken off by hand because std::from_chars does not accept a leading "+".
    if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) {
        negative = exponent.front() == '-';
        exponent.remove_prefix(1);
    }
    int power = 0;
    // Reading the exponent as an integer drops its leading zero, "06" to 6.
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), power);
    return mantissa + "e" + (negative ? "-" : "") + std::to_string(power);
}

// Returns the unit in its table form and how many words it took, 2 for "k ohm" or "per cent".
// Forms with two words or special case rules are settled before the table is searched.
std::optional<UnitRead> unit_word(WordSpan words, std::size_t pos) {
    if (pos >= words.size()) return std::nullopt;
    const std::string& lower = words[pos].lower;
    const std::string& raw = words[pos].raw;
    // The limit is in bytes and equals the longest words in the table, such as "milliseconds" with
    // 12. A longer row would never be reached unless this is raised.
    if (lower.empty() || lower.size() > 12) return std::nullopt;
    const bool ohm_next = pos + 1 < words.size() && is_ohm_word(words[pos + 1].lower);

    // The forms that depend on the next word.
    if (lower == "k" || lower == "kilo") return ohm_next ? UnitRead{"kohm", 2} : UnitRead{"k", 1};
    // Tests the typed form, since the lower-cased "m" would lose the difference between "M" here
    // and the metre in the table.
    if (raw == "M") return ohm_next ? UnitRead{"Mohm", 2} : UnitRead{"M", 1};
    if (lower == "per") {
        if (pos + 1 < words.size() && words[pos + 1].lower == "cent") return UnitRead{"%", 2};
        return std::nullopt;
    }
    // A capital M before an omega is mega; a small m before a capital omega
    // (or the ohm sign) is no unit here.
    if (lower == "mω") {
        // Capital omega and the ohm sign look alike but are different code points, so both
        // spellings have to be listed.
        if (raw == "m\u03A9" || raw == "m\u2126") return std::nullopt;
        return UnitRead{"Mohm", 1};
    }
    for (const UnitEntry& entry : kUnits) {
        if (entry.lower.size() != lower.size() || entry.lower != lower) continue;
        // A row whose case does not fit is passed over, not treated as a failure, so "mohm" skips
        // the Capital row and reaches the Small one. The first row that fits wins.
        if (!typed_fits(entry, raw)) continue;
        return UnitRead{entry.result.empty() ? raw : std::string(entry.result), 1};
    }
    return std::nullopt;
}

// Returns the words as typed, in their order, with repeats kept.
std::vector<std::string> symbol_like_words(WordSpan words) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!is_symbol_like(words[i].raw)) continue;
        // Units can look like symbols: "MHz" has two capitals. The span of one word keeps the
        // following word from changing the answer.
        if (unit_word(words.subspan(i, 1), 0)) continue;
        out.push_back(words[i].raw);
    }
    return out;
}

// Joins the symbol-like words of every clause it is given, in clause order and without removing
// repeats; choosing which clauses count as later is up to the caller.
std::vector<std::string> later_clause_symbols(std::span<const Clause> clauses) {
    std::vector<std::string> out;
    for (const Clause& clause : clauses) {
        auto symbols = symbol_like_words(clause);
        out.insert(out.end(), std::make_move_iterator(symbols.begin()), std::make_move_iterator(symbols.end()));
    }
    return out;
}

// The match is exact, so pass a unit as unit_word spells it: "kHz" gives base "Hz" and factor
// 1000, "khz" gives nothing. Units without a row, such as "%" or "kg", give nothing either.
std::optional<UnitBase> unit_base(std::string_view unit) {
    for (const BaseEntry& entry : kBases)
        if (entry.unit == unit) return UnitBase{entry.base, entry.factor};
    return std::nullopt;
}

}  // namespace kestro
