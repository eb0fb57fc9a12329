// Values of list and matrix inputs said in a command ("1, 3, 2", "[1, 3, 2]",
// "0 1", "[[0, 1], [-2, -3]]", "0 1; -2 -3"), written the way the inputs'
// fields show them: "1, 3, 2" for a list, rows joined by "; " for a matrix.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <variant>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kestro/intent.h"
#include "kz/ask.h"
#include "kz/coerce.h"
#include "kz/pack.h"
#include "kz/text.h"

namespace kestro {

using namespace intent_detail;

namespace {

// The value words as one text for the shared matrix reader: brackets,
// braces, parentheses, separators and product marks as typed, numbers in
// digits (number words may run over several words: "twenty five"), "eye",
// "diag" and the identity "I" kept; with the numbers' texts in the order they were said.
// None when a word is of another kind (a polynomial, a unit, a name).
struct MatrixText {
    std::string text;
    std::vector<std::string> numbers;
};

std::optional<MatrixText> matrix_text_of(WordSpan words) {
    MatrixText out;
    std::vector<CommandWord> cores;
    auto add = [&](std::string_view piece) {
        if (!out.text.empty()) out.text += ' ';
        out.text += piece;
    };
    auto flush = [&]() -> bool {
        for (std::size_t i = 0; i < cores.size();) {
            std::string number;
            if (is_plain_number(cores[i].lower)) {
                std::string_view typed = cores[i].raw;
                while (!typed.empty() && typed.front() == '+') typed.remove_prefix(1);
                number = std::string(typed);
                ++i;
            } else if (cores[i].raw == "I" || cores[i].lower == "eye" || cores[i].lower == "diag") {
                add(cores[i].raw == "I" ? "I" : cores[i].lower);
                ++i;
                continue;
            } else {
                const auto read = parse_number_words(WordSpan(cores).subspan(i), 0);
                if (!read || read->unit) return false;
                number = read->text;
                i += read->words;
            }
            add(number);
            out.numbers.push_back(std::move(number));
        }
        cores.clear();
        return true;
    };
    constexpr std::string_view kOpens = "[{(", kCloses = "]})";
    for (const CommandWord& word : words) {
        std::string_view raw = word.raw;
        std::size_t opens = 0;
        while (opens < raw.size() && kOpens.find(raw[opens]) != std::string_view::npos) ++opens;
        std::size_t closes = 0;
        while (closes < raw.size() - opens && kCloses.find(raw[raw.size() - 1 - closes]) != std::string_view::npos)
            ++closes;
        const std::string_view core = raw.substr(opens, raw.size() - opens - closes);
        if (opens > 0) {
            if (!flush()) return std::nullopt;
            add(raw.substr(0, opens));
        }
        if (core == "," || core == ";") {
            if (!flush()) return std::nullopt;
            add(core);
        } else if (!core.empty()) {
            if (core.find_first_of("[]{}(),;") != std::string_view::npos) return std::nullopt;
            // A product mark ("2*eye", "0.5*I") stands apart from the words beside it.
            for (std::size_t start = 0; start <= core.size();) {
                const std::size_t star = std::min(core.find('*', start), core.size());
                const std::string_view piece = core.substr(start, star - start);
                if (!piece.empty()) cores.push_back(CommandWord{kz::lower_text(piece), std::string(piece)});
                if (star < core.size()) {
                    if (!flush()) return std::nullopt;
                    add("*");
                }
                start = star + 1;
            }
        }
        if (closes > 0) {
            if (!flush()) return std::nullopt;
            add(raw.substr(raw.size() - closes));
        }
    }
    if (!flush()) return std::nullopt;
    return out;
}

// The deepest nesting a value may have: a matrix needs two brackets, and a
// few around them are read as the same value. Deeper values are refused
// before they are read.
constexpr std::size_t kMaxBrackets = 32;

bool is_open_mark(char c) { return c == '[' || c == '{' || c == '('; }
bool is_close_mark(char c) { return c == ']' || c == '}' || c == ')'; }

std::size_t bracket_depth(std::string_view text) {
    std::size_t depth = 0, deepest = 0;
    for (char c : text) {
        if (is_open_mark(c)) deepest = std::max(deepest, ++depth);
        if (is_close_mark(c) && depth > 0) --depth;
    }
    return deepest;
}

bool brackets_pair(std::string_view text) {
    std::string open;
    for (char c : text) {
        if (is_open_mark(c)) open += c;
        if (!is_close_mark(c)) continue;
        if (open.empty()) return false;
        const char want = open.back() == '[' ? ']' : open.back() == '{' ? '}' : ')';
        if (c != want) return false;
        open.pop_back();
    }
    return open.empty();
}

// Where the bracket opened at `at` closes (the text's brackets pair).
std::size_t closing_mark(std::string_view text, std::size_t at) {
    std::size_t depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        if (is_open_mark(text[i])) ++depth;
        if (is_close_mark(text[i]) && --depth == 0) return i;
    }
    return text.size();
}

// The value the brackets hold as the shared reader takes it: brackets around
// one bracketed value alone are the same value ("[[[0, 1], [-2, -3]]]"), and
// bracketed rows one after another are the rows of a matrix ("[0, 1], [-1,
// 0]"). The text's brackets pair.
std::string_view held_value(std::string_view text, std::string& wrapped) {
    text = kz::trim_unicode_space(text);
    while (text.size() >= 2 && is_open_mark(text.front()) && closing_mark(text, 0) == text.size() - 1) {
        const std::string_view inner = kz::trim_unicode_space(text.substr(1, text.size() - 2));
        if (inner.empty() || !is_open_mark(inner.front()) || closing_mark(inner, 0) != inner.size() - 1) break;
        text = inner;
    }
    if (!text.empty() && is_open_mark(text.front()) && closing_mark(text, 0) < text.size() - 1) {
        wrapped = "[" + std::string(text) + "]";
        return wrapped;
    }
    return text;
}

// The size of the identity "I" for an input: the order of the square
// matrices among the page's other inputs, when they agree; 0 otherwise.
std::size_t identity_order_of(const std::vector<ScreenInput>& inputs, const ScreenInput& input) {
    std::size_t order = 0;
    for (const ScreenInput& other : inputs) {
        if (other.symbol == input.symbol || other.type != "matrix") continue;
        const auto rows = kz::read_matrix_text(other.value);
        if (!rows.ok() || rows.value().size() != rows.value().front().size()) continue;
        if (order != 0 && order != rows.value().size()) return 0;
        order = rows.value().size();
    }
    return order;
}

// The field text of an entry: as it was said when it is the number said
// next, else its shortest decimal (the zeros of "diag(4, 1)").
std::string entry_text(double x, const std::vector<std::string>& said, std::size_t& next) {
    if (next < said.size()) {
        const auto typed = read_decimal(said[next]);
        if (typed && *typed == x) return full_decimal(said[next++]);
    }
    return exact_number_text(x == 0.0 ? 0.0 : x);
}

// "[[0, 1], [0, 0]]" for the field text "0 1; 0 0".
std::string bracket_form(std::string_view field) {
    std::string out = "[";
    std::size_t start = 0;
    bool first_row = true;
    while (start <= field.size()) {
        const std::size_t end = std::min(field.find(';', start), field.size());
        std::string_view row = kz::trim_unicode_space(field.substr(start, end - start));
        std::string cells;
        std::size_t i = 0;
        while (i < row.size()) {
            while (i < row.size() && (row[i] == ' ' || row[i] == ',')) ++i;
            std::size_t j = i;
            while (j < row.size() && row[j] != ' ' && row[j] != ',') ++j;
            if (j > i) cells += (cells.empty() ? "" : ", ") + std::string(row.substr(i, j - i));
            i = j;
        }
        out += (first_row ? "[" : ", [") + cells + "]";
        first_row = false;
        start = end + 1;
    }
    return out + "]";
}

}  // namespace

bool is_list_input(const ScreenInput& input) { return input.type == "vector" || input.type == "matrix"; }

bool looks_like_list(WordSpan words) {
    return std::any_of(words.begin(), words.end(), [](const CommandWord& w) {
        return w.raw == "," || w.raw == ";" || w.raw.find_first_of("[]{}") != std::string::npos;
    });
}

std::optional<std::variant<SetValue, std::string>> list_set_value(const ScreenInput& input, WordSpan words,
                                                                  const std::vector<ScreenInput>& inputs) {
    if (words.empty()) return std::nullopt;
    const auto said = matrix_text_of(words);
    if (!said) return std::nullopt;
    if (bracket_depth(said->text) > kMaxBrackets)
        return "the value for " + input.symbol + " has brackets nested more than " + std::to_string(kMaxBrackets) +
               " deep";
    if (!brackets_pair(said->text)) return "the brackets of the value for " + input.symbol + " do not pair";
    std::string wrapped;
    const auto read = kz::read_matrix_text(held_value(said->text, wrapped), identity_order_of(inputs, input));
    if (!read.ok()) return "the value for " + input.symbol + " does not read: " + read.error();
    std::vector<std::vector<std::string>> texts;
    std::size_t next = 0;
    for (const auto& row : read.value()) {
        texts.emplace_back();
        for (double x : row) texts.back().push_back(entry_text(x, said->numbers, next));
    }
    const auto* rows = &texts;
    if (input.type == "vector") {
        // A row, or a column of one number a row, is a list.
        std::vector<std::string> list;
        const bool one_row = rows->size() == 1;
        const bool column = std::all_of(rows->begin(), rows->end(), [](const auto& row) { return row.size() == 1; });
        if (!one_row && !column)
            return input.symbol + " is a list of numbers (as in " + input.value + "), not a matrix";
        for (const auto& row : *rows) list.insert(list.end(), row.begin(), row.end());
        return SetValue{kz::join_text(list, ", "), std::nullopt};
    }
    // A matrix: rows of equal length; one number is a 1 x 1 matrix.
    if (rows->size() == 1 && rows->front().size() > 1)
        return input.symbol + " is a matrix: give it row by row, as in " + input.value + " or " +
               bracket_form(input.value);
    std::vector<std::string> lines;
    for (const auto& row : *rows) lines.push_back(kz::join_text(row, " "));
    return SetValue{kz::join_text(lines, "; "), std::nullopt};
}

}  // namespace kestro

// ---- Bounds of inputs ----------------------------------------------------------------

namespace kestro {

using namespace intent_detail;

namespace {

struct Limit {
    double value = 0.0;
    std::string text;
    bool strict = false;
};

// The procedure of the open capability page, if it is one of the control model's.
const kz::ProcedureSpec* view_procedure(const ScreenView& view) {
    if (!view.capability_ref) return nullptr;
    const std::size_t slash = view.capability_ref->find('/');
    if (slash == std::string::npos || view.capability_ref->substr(0, slash) != "control_systems") return nullptr;
    ctrl::ensure_control_model();
    return kz::find_procedure(ctrl::control_model().procedures,
                              std::string_view(*view.capability_ref).substr(slash + 1));
}

struct Limits {
    std::optional<Limit> low;
    std::optional<Limit> high;
};

void tighten(std::optional<Limit>& limit, Limit next, bool low) {
    if (!limit || (low ? next.value > limit->value : next.value < limit->value)) limit = std::move(next);
}

// The pieces of a meaning: numbers ("0", "-1.5"), comparisons ("<", "<=",
// ">", ">="), words, and every other character alone.
std::vector<std::string> meaning_pieces(std::string_view text) {
    std::vector<std::string> out;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto word_char = [&](char c) {
        return digit(c) || c == '_' || c == '.' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == ' ') {
            ++i;
        } else if (c == '<' || c == '>') {
            const bool equal = i + 1 < text.size() && text[i + 1] == '=';
            out.emplace_back(text.substr(i, equal ? 2 : 1));
            i += equal ? 2 : 1;
        } else if (c == '-' && i + 1 < text.size() && digit(text[i + 1]) && (out.empty() || !word_char(text[i - 1]))) {
            std::size_t j = i + 1;
            while (j < text.size() && word_char(text[j])) ++j;
            out.emplace_back(text.substr(i, j - i));
            i = j;
        } else if (word_char(c)) {
            std::size_t j = i;
            while (j < text.size() && word_char(text[j])) ++j;
            out.emplace_back(text.substr(i, j - i));
            i = j;
        } else {
            out.emplace_back(1, c);
            ++i;
        }
    }
    return out;
}

bool is_comparison(std::string_view piece) { return piece == "<" || piece == "<=" || piece == ">" || piece == ">="; }

// The bounds a meaning states: "(> 0)", "(>= 0)", ", >= 0", "(0 to 90)", "(0
// <= zeta < 1)", "(positive)".
Limits meaning_limits(std::string_view meaning) {
    Limits limits;
    const std::vector<std::string> p = meaning_pieces(meaning);
    const auto number = [&](std::size_t i) { return i < p.size() ? read_decimal(p[i]) : std::nullopt; };
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == "(" && i + 2 < p.size() && p[i + 1] == "positive" && p[i + 2] == ")")
            tighten(limits.low, {0.0, "0", true}, true);
        // "(0 to 90)": both ends included.
        if (p[i] == "(" && i + 4 < p.size() && p[i + 2] == "to" && p[i + 4] == ")") {
            const auto low = number(i + 1), high = number(i + 3);
            if (low && high) {
                tighten(limits.low, {*low, p[i + 1], false}, true);
                tighten(limits.high, {*high, p[i + 3], false}, false);
            }
        }
        if (!is_comparison(p[i])) continue;
        const bool below = p[i][0] == '<';
        const bool strict = p[i].size() == 1;
        // "x < 1", "(> 0)": the number on the right bounds the input.
        if (const auto right = number(i + 1))
            tighten(below ? limits.high : limits.low, {*right, p[i + 1], strict}, !below);
        // "0 <= zeta": the number on the left, before a word, bounds it the other way.
        if (i > 0 && i + 1 < p.size() && !number(i + 1) && std::isalpha(static_cast<unsigned char>(p[i + 1][0])))
            if (const auto left = number(i - 1))
                tighten(below ? limits.low : limits.high, {*left, p[i - 1], strict}, below);
    }
    return limits;
}

// The values an input takes, when its meaning lists them: numbers joined by
// "or" (and commas), each with an optional "%" and "(default)" ("settling
// band: 2% (default) or 5%"), as written and in the input's own terms (a
// percentage converted as a said one is). None for a meaning that lists no
// values, or that writes one value two ways ("overshoot (write 20% or 0.2)").
struct Allowed {
    std::vector<double> values;
    std::string text;
};

std::optional<Allowed> allowed_values(const ScreenView& view, const ScreenInput& input) {
    const std::vector<std::string> p = meaning_pieces(input.meaning);
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (!read_decimal(p[i]) || (i > 0 && (p[i - 1] == "write" || read_decimal(p[i - 1])))) continue;
        Allowed out;
        std::vector<std::string> written;
        bool joined_by_or = false;
        std::size_t k = i;
        for (;;) {
            const auto number = k < p.size() ? read_decimal(p[k]) : std::nullopt;
            if (!number) break;
            NumberRead said;
            said.value = *number;
            said.text = p[k];
            std::string text = p[k++];
            if (k < p.size() && p[k] == "%") {
                said.unit = "%";
                text += "%";
                ++k;
            }
            double value = *number;
            if (said.unit) {
                const auto converted = stated_value(view, input, said);
                if (!converted || !std::holds_alternative<double>(*converted)) return std::nullopt;
                value = std::get<double>(*converted);
            }
            out.values.push_back(value);
            written.push_back(std::move(text));
            if (k + 2 < p.size() && p[k] == "(" && p[k + 1] == "default" && p[k + 2] == ")") k += 3;
            if (k + 1 < p.size() && (p[k] == "or" || p[k] == ",") && read_decimal(p[k + 1])) {
                joined_by_or = joined_by_or || p[k] == "or";
                ++k;
                continue;
            }
            break;
        }
        if (!joined_by_or || out.values.size() < 2) continue;
        std::vector<double> sorted = out.values;
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return std::nullopt;
        for (std::size_t w = 0; w < written.size(); ++w)
            out.text += (w == 0 ? "" : w + 1 == written.size() ? " or " : ", ") + written[w];
        return out;
    }
    return std::nullopt;
}

// The bounds a procedure's assumption states for one input, when it is a
// plain comparison of inputs with numbers: "T > 0", "K, L, T > 0", "0 < zeta
// < 1", "1 <= n <= 6". An assumption with a unit, another quantity or a
// condition ("0 < OS < 100 %", "0 < z < p", "tau_c > 0 when given") bounds
// nothing here: the procedure itself checks it when it runs.
void tighten_by_assumption(Limits& limits, std::string_view assumption, std::string_view symbol) {
    const std::vector<std::string> p = meaning_pieces(assumption);
    const auto number = [&](std::size_t i) { return i < p.size() ? read_decimal(p[i]) : std::nullopt; };
    const auto name = [&](std::size_t i) {
        return i < p.size() && !read_decimal(p[i]) && std::isalpha(static_cast<unsigned char>(p[i][0]));
    };
    const auto bound = [&](std::string_view cmp, double value, const std::string& text, bool symbol_left) {
        const bool below = (cmp[0] == '<') == symbol_left;
        tighten(below ? limits.high : limits.low, {value, text, cmp.size() == 1}, !below);
    };
    // "a < X < b": both comparisons pointing the same way.
    if (p.size() == 5 && number(0) && is_comparison(p[1]) && name(2) && is_comparison(p[3]) && number(4) &&
        p[1][0] == p[3][0]) {
        if (p[2] != symbol) return;
        bound(p[1], *number(0), p[0], false);
        bound(p[3], *number(4), p[4], true);
        return;
    }
    // "X > 0", "K, L, T > 0": names joined by commas, one comparison, a number.
    if (p.size() < 3 || !is_comparison(p[p.size() - 2]) || !number(p.size() - 1)) return;
    bool named = false;
    for (std::size_t i = 0; i + 2 < p.size(); ++i) {
        if (i % 2 == 1) {
            if (p[i] != ",") return;
        } else if (!name(i)) {
            return;
        } else if (p[i] == symbol) {
            named = true;
        }
    }
    if (p.size() % 2 == 1 && named) bound(p[p.size() - 2], *number(p.size() - 1), p.back(), true);
}

// The bounds of an input: those the model declares (with its procedure's
// assumptions), and those its meaning states.
Limits input_limits(const ScreenView& view, const ScreenInput& input) {
    Limits limits = meaning_limits(input.meaning);
    if (const kz::InputSpec* in = model_input(view, input.symbol)) {
        if (in->min) tighten(limits.low, {in->min->value, in->min->text, false}, true);
        if (in->max) tighten(limits.high, {in->max->value, in->max->text, false}, false);
    }
    if (const kz::ProcedureSpec* spec = view_procedure(view))
        for (const std::string& assumption : spec->assumptions) tighten_by_assumption(limits, assumption, input.symbol);
    return limits;
}

}  // namespace

const kz::InputSpec* model_input(const ScreenView& view, std::string_view symbol) {
    const kz::ProcedureSpec* spec = view_procedure(view);
    if (!spec) return nullptr;
    for (const kz::InputSpec& in : spec->inputs)
        if (in.symbol == symbol) return &in;
    return nullptr;
}

std::optional<std::variant<double, std::string>> stated_value(const ScreenView& view, const ScreenInput& input,
                                                              const NumberRead& number) {
    const kz::InputSpec* in = model_input(view, input.symbol);
    if (!in) return std::nullopt;
    auto converted = kz::convert_stated_unit(number.value, number.unit.value_or(""), *in, ctrl::control_model().kinds);
    if (!converted.ok()) return std::move(converted).error();
    return converted.value().value;
}

std::string exact_number_text(double x) {
    // A said decimal brought into another unit keeps its digits, as the
    // question reader keeps them ("700 ms" is 0.7 s).
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, kz::kept_decimal(x)).ptr;
    return std::string(buffer, end);
}

std::string computed_number_text(double x) {
    if (x == 0.0 || !std::isfinite(x)) return exact_number_text(x == 0.0 ? 0.0 : x);
    char rounded[32];
    std::snprintf(rounded, sizeof rounded, "%.15g", x);
    return exact_number_text(std::strtod(rounded, nullptr));
}

std::optional<std::string> bound_refusal(const ScreenView& view, const ScreenInput& input, double value,
                                         std::string_view value_text) {
    const Limits limits = input_limits(view, input);
    const std::string start = input.symbol + " would be " + std::string(value_text) + ", but it must be ";
    if (limits.low && (limits.low->strict ? value <= limits.low->value : value < limits.low->value))
        return start + (limits.low->strict ? "greater than " : "at least ") + limits.low->text;
    if (limits.high && (limits.high->strict ? value >= limits.high->value : value > limits.high->value))
        return start + (limits.high->strict ? "less than " : "at most ") + limits.high->text;
    if (!std::isfinite(value)) return input.symbol + " would not be a finite number";
    // A count or an order ("approximation order (1 to 6)") takes whole numbers only.
    if (input.type == "integer" && value != std::floor(value))
        return input.symbol + " is a whole number: " + std::string(value_text) + " is none";
    if (const auto allowed = allowed_values(view, input)) {
        const bool listed = std::any_of(allowed->values.begin(), allowed->values.end(), [&](double x) {
            return std::fabs(x - value) <= 1e-12 * std::max(std::fabs(x), std::fabs(value));
        });
        if (!listed)
            return input.symbol + " would be " + std::string(value_text) + ", but it takes " + allowed->text + " only";
    }
    return std::nullopt;
}

std::vector<CommandWord> without_transpose_marks(std::vector<CommandWord> words) {
    static constexpr std::array<std::string_view, 4> kMarks = {"]^T", "]^t", "].", "]^\u22a4"};
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& raw = words[i].raw;
        const auto mark =
            std::find_if(kMarks.begin(), kMarks.end(), [&](std::string_view m) { return raw.ends_with(m); });
        if (mark == kMarks.end()) continue;
        // The brackets back to the "[" the mark closes: one row, no ";" nor
        // a bracket inside.
        std::size_t opens = 0, closes = 1;
        bool row = true;
        for (std::size_t k = i + 1; k-- > 0 && opens < closes;) {
            const std::string_view text =
                k == i ? std::string_view(raw).substr(0, raw.size() - mark->size()) : std::string_view(words[k].raw);
            if (text.find(';') != std::string_view::npos) row = false;
            opens += static_cast<std::size_t>(std::count(text.begin(), text.end(), '['));
            closes += static_cast<std::size_t>(std::count(text.begin(), text.end(), ']'));
        }
        if (!row || opens != 1 || closes != 1) continue;
        const std::string kept = raw.substr(0, raw.size() - mark->size() + 1);
        words[i] = CommandWord{kz::lower_text(kept), kept};
    }
    return words;
}

std::vector<CommandWord> with_identity_as_i(std::vector<CommandWord> words, const ScreenView& view) {
    static constexpr std::array<std::string_view, 7> kJoins = {"=", "to", "be", "is", ":", "as", "equals"};
    const bool square_matrix = std::any_of(view.inputs.begin(), view.inputs.end(), [](const ScreenInput& in) {
        return in.value.find(';') != std::string::npos || in.meaning.find("n x n") != std::string::npos;
    });
    if (!square_matrix) return words;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i].lower != "identity") continue;
        std::size_t from = i;
        if (from > 0 && (words[from - 1].lower == "the" || is_a_or_an(words[from - 1].lower))) --from;
        const std::size_t to = i + 1 < words.size() && words[i + 1].lower == "matrix" ? i + 2 : i + 1;
        // "set Q to the identity", "Q = identity matrix": after a joining word.
        if (from == 0 || !is_one_of(kJoins, words[from - 1].lower)) continue;
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(from), words.begin() + static_cast<std::ptrdiff_t>(to));
        words.insert(words.begin() + static_cast<std::ptrdiff_t>(from), CommandWord{"i", "I"});
        i = from;
    }
    return words;
}

}  // namespace kestro
