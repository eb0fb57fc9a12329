// The given inputs as figures see them: the numbers a figure can vary, the
// inputs rewritten with one value changed, and the readers that recognise
// truth-value assignments and boolean formulas typed into a text input.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "kz/coerce.h"
#include "kz/figures/chooser.h"
#include "kz/num.h"
#include "kz/text.h"

namespace kz {

namespace {

// Turns typed inputs into numbers that can be varied one at a time, and writes a varied number
// back as the text of its input. Collecting yields records that hold the current value together
// with what is needed to rebuild the text: the typed unit, the full list of entries, or the digit
// positions inside a sentence. Rewriting takes such a record and a new value and returns a fresh
// list of inputs, leaving the given one unchanged. The assignment and formula readers also act as
// a filter, since text that either accepts is not searched for numbers.
bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool ascii_alnum(char c) { return ascii_letter(c) || ascii_digit(c); }
bool name_char(char c) { return ascii_alnum(c) || c == '_'; }

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The whole number nearest to x (halves away from zero) as a 64-bit integer:
// not-a-number gives 0 and values beyond the range the nearest limit.
std::int64_t nearest_integer(double x) {
    // Rounding a NaN would leave it a NaN, and casting that to an integer is undefined, so it is
    // handled first.
    if (std::isnan(x)) return 0;
    const double r = std::round(x);
    // The largest 64-bit integer has no exact double; the nearest one is 2^63, which is already
    // out of range, hence ">=". The lower limit -2^63 is exact and fits, so the next test is a
    // strict "<".
    if (r >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (r < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

const InputView* view_of(const std::vector<InputView>& views, std::string_view symbol) {
    for (const InputView& v : views)
        if (v.symbol == symbol) return &v;
    return nullptr;
}

}  // namespace

// ---- Assignments and formulas ----

std::optional<std::vector<Assignment>> read_assignments(std::string_view text) {
    // One cursor walks the text through name, "=" or ":", and value, and the first thing out of
    // place rejects the whole text. In "p=T, q:0" the value of p spans offsets 2 to 3 and that of
    // q 7 to 8, ends excluded.
    if (text.empty() || text.size() > 400) return std::nullopt;
    const auto blank = [](char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; };
    std::vector<Assignment> out;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (true) {
        while (i < n && (blank(text[i]) || text[i] == ',' || text[i] == ';')) ++i;
        if (i >= n) break;
        if (!ascii_letter(text[i]) && text[i] != '_') return std::nullopt;
        const std::size_t name_start = i;
        while (i < n && name_char(text[i])) ++i;
        const std::string_view name = text.substr(name_start, i - name_start);
        while (i < n && blank(text[i])) ++i;
        if (i >= n || (text[i] != '=' && text[i] != ':')) return std::nullopt;
        ++i;
        while (i < n && blank(text[i])) ++i;
        // Underscores are left out of values but allowed in names, so "a=1_b=0" reads as a and _b,
        // while "a=1b=0" fails because its value would be "1b".
        const std::size_t value_start = i;
        while (i < n && ascii_alnum(text[i])) ++i;
        if (i == value_start) return std::nullopt;
        const std::string value = ascii_lower(text.substr(value_start, i - value_start));
        if (value != "false" && value != "true" && value != "0" && value != "1" && value != "f" && value != "t")
            return std::nullopt;
        // A name given twice is rejected, not overwritten. Names compare with their case, so "p"
        // and "P" are two names, although values ignore case.
        for (const Assignment& a : out)
            if (a.name == name) return std::nullopt;
        if (out.size() >= 6) return std::nullopt;
        // Stores where the value stands, not its truth value, so the offsets must be used with
        // this same text.
        out.push_back(Assignment{std::string(name), value_start, i});
        // What follows a value: a separator, the end, or "_" starting the next name.
        if (i < n && !blank(text[i]) && text[i] != ',' && text[i] != ';' && text[i] != '_') return std::nullopt;
    }
    // Reached with nothing read when the text holds only blanks and separators.
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<FormulaScan> scan_formula(std::string_view text) {
    // Checks tokens only, not how they are arranged: brackets need not balance and operators need
    // not have operands. "p and not q" gives two operators and the variables p at 0 to 1 and q at
    // 10 to 11. The length cap also keeps the offsets within the 32-bit index used below.
    if (text.size() > 400) return std::nullopt;
    FormulaScan scan;
    std::size_t operators = 0;
    const auto n = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    // Reading past the end gives a zero character, which matches none of the lookahead tests, so
    // they need no bounds check of their own.
    const auto at = [&](std::int32_t k) { return k < n ? text[static_cast<std::size_t>(k)] : '\0'; };
    while (i < n) {
        const std::int32_t start = i;
        UChar32 c;
        // Moves i past a whole code point, so from here start marks the token's first byte and i
        // the byte after it. Malformed UTF-8 gives a negative c.
        U8_NEXT(text.data(), i, n, c);
        if (c < 0) return std::nullopt;
        if ((c >= 0 && u_isUWhiteSpace(c)) || c == '(' || c == ')') continue;
        switch (c) {
        case '!':
        case '&':
        case '^':
        case '|':
        case '~':
        case 0x00AC:
        case 0x2192:
        case 0x2194:
        case 0x21D2:
        case 0x21D4:
        case 0x2227:
        case 0x2228:
        case 0x2295: ++operators; continue;
        default: break;
        }
        // These two count only as the start of "->" or "=>"; a lone minus or equals sign, as in
        // "x-1" or "a=b", means the text is not a formula.
        if (c == '-' || c == '=') {
            if (at(i) != '>') return std::nullopt;
            ++i;
            ++operators;
            continue;
        }
        // Accepts "<->" and "<=>" in full, so a comparison such as "a <= b" is rejected.
        if (c == '<') {
            if ((at(i) == '-' || at(i) == '=') && at(i + 1) == '>') {
                i += 2;
                ++operators;
                continue;
            }
            return std::nullopt;
        }
        // A single 0 or 1 is a constant, neither operator nor variable. "10", "1.5" and "1x" are
        // rejected by the character that follows, and other digits match no case at all.
        if (c == '0' || c == '1') {
            const char next = at(i);
            if (next == '.' || ascii_alnum(next)) return std::nullopt;
            continue;
        }
        if (c < 0x80 && (ascii_letter(static_cast<char>(c)) || c == '_')) {
            while (i < n && name_char(at(i))) ++i;
            const std::string_view word =
                text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
            const std::string lower = ascii_lower(word);
            // Word operators match in any case, so "AND" is no variable. "true" and "false" are
            // constants, but a single "t" or "f" is a variable here, unlike in read_assignments.
            static constexpr std::string_view kOperators[] = {"or",  "and",  "not",  "xor",    "iff",
                                                              "nor", "nand", "xnor", "implies"};
            if (std::find(std::begin(kOperators), std::end(kOperators), lower) != std::end(kOperators)) {
                ++operators;
            } else if (lower != "true" && lower != "false") {
                scan.occurrences.push_back(VariableOccurrence{static_cast<std::size_t>(start),
                                                              static_cast<std::size_t>(i), std::string(word)});
            }
            continue;
        }
        return std::nullopt;
    }
    // Occurrences keep text order and repeats for later substitution, while variables becomes a
    // sorted list of distinct names; unique removes only neighbours, so the sort must come first.
    for (const VariableOccurrence& o : scan.occurrences) scan.variables.push_back(o.name);
    std::sort(scan.variables.begin(), scan.variables.end());
    scan.variables.erase(std::unique(scan.variables.begin(), scan.variables.end()), scan.variables.end());
    // Demanding an operator keeps a single word from passing as a formula. Empty text also ends
    // here.
    if (operators == 0 || scan.variables.empty() || scan.variables.size() > 6) return std::nullopt;
    return scan;
}

std::string substitute_values(std::string_view text, const std::vector<VariableOccurrence>& occurrences,
                              const std::function<bool(std::string_view)>& value, std::string_view true_text,
                              std::string_view false_text) {
    // Copies the text between occurrences and puts a truth word in place of each name, so "p & q"
    // with p true and q false becomes "1 & 0" for the words "1" and "0". Occurrences must be in
    // ascending order and belong to this text, as scan_formula delivers them.
    std::string out;
    std::size_t pos = 0;
    for (const VariableOccurrence& o : occurrences) {
        // Skips a span that overlaps the previous one or runs past the end; this also keeps pos
        // within the text, which the final append requires.
        if (o.start < pos || o.end > text.size()) continue;
        out.append(text, pos, o.start - pos);
        out += value(o.name) ? true_text : false_text;
        pos = o.end;
    }
    out.append(text, pos);
    return out;
}

// ---- The numbers a figure can vary ----

std::vector<std::string> graph_node_names(const std::vector<GivenPair>& inputs, const std::vector<InputView>& views) {
    std::vector<std::string> names;
    const auto add = [&names](const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    for (const GivenPair& given : inputs) {
        const InputView* view = view_of(views, given.first);
        if (!view || view->type != "edges" || !view->declaration) continue;
        // The coerced result stays in a local because edges points into it.
        auto coerced = coerce_input(*view->declaration, given.second);
        if (!coerced.ok()) continue;
        const auto* edges = std::get_if<CoercedValue::Edges>(&coerced.value().value);
        if (!edges) continue;
        // Only the first 200 edges of an input contribute names.
        for (std::size_t k = 0; k < edges->v.size() && k < 200; ++k) {
            add(edges->v[k].u);
            add(edges->v[k].v);
        }
    }
    return names;
}

bool keep_sweep_input(const std::vector<std::string>& names, const std::vector<InputView>& views,
                      const SweepInput& input) {
    // A whole number spelled like a graph node may be a reference to that node and not a quantity.
    // With nodes 1, 2 and 3, a "number" input of 2 is dropped, while 2.5 stays, and so does an
    // "integer" input of 2.
    bool found = false;
    if (std::isfinite(input.x) && input.x == std::floor(input.x)) {
        const std::string t = int_to_text(nearest_integer(input.x));
        found = std::find(names.begin(), names.end(), t) != names.end();
    }
    const InputView* view = view_of(views, input.name);
    if (!view) return true;
    return !(found && (view->type == "number" || view->type == "vector"));
}

std::vector<SweepInput> collect_sweep_inputs(const std::vector<GivenPair>& inputs,
                                             const std::vector<InputView>& views) {
    if (inputs.empty() || views.empty()) return {};
    // Three pools by priority: whole inputs, then entries of vectors and numbers in text, then
    // matrix entries, which are used only if the first two pools are empty.
    std::vector<SweepInput> whole;
    std::vector<SweepInput> entries;
    std::vector<SweepInput> matrix_entries;
    for (const GivenPair& given : inputs) {
        const InputView* view = view_of(views, given.first);
        if (!view) continue;
        // The head of the meaning: its details would crowd titles and axes.
        const std::string base = view->meaning.empty() ? view->symbol : short_meaning(view->meaning);
        const std::string& type = view->type;
        if (type == "number" || type == "integer") {
            const std::optional<std::string> text = input_value_text(given.second);
            if (!text) continue;
            const std::optional<NumberWithUnit> read = number_with_unit(*text);
            if (!read) continue;
            SweepInput s;
            s.name = given.first;
            s.label = base;
            s.x = read->value;
            s.min = view->min;
            s.max = view->max;
            if (type == "number") {
                // The typed unit is kept apart from the display unit, because only the typed one
                // is written back when the value changes.
                s.typed_unit = read->unit;
                s.unit = read->unit.empty() ? view->unit : read->unit;
            } else {
                // An integer with a unit, a fraction or a magnitude above 1e15 is left out.
                if (!read->unit.empty() || std::fabs(read->value) > 1e15 || read->value != std::floor(read->value))
                    continue;
                s.integer = true;
            }
            whole.push_back(std::move(s));
        } else if (type == "vector" || type == "matrix") {
            if (!view->declaration) continue;
            auto coerced = coerce_input(*view->declaration, given.second);
            if (!coerced.ok()) continue;
            if (type == "vector") {
                const auto* vec = std::get_if<CoercedValue::Vector>(&coerced.value().value);
                if (!vec || vec->v.empty() || vec->v.size() > 64) continue;
                for (std::size_t k = 0; k < vec->v.size() && k < 6; ++k) {
                    SweepInput s;
                    s.kind = SweepKind::Entry;
                    s.entry = k;
                    s.name = given.first;
                    s.x = vec->v[k];
                    // The full list travels with each entry, since changing one entry means
                    // writing out the whole vector again.
                    s.values = vec->v;
                    s.label = base + ", entry " + std::to_string(k + 1);
                    s.unit = view->unit;
                    entries.push_back(std::move(s));
                }
            } else {
                const auto* mat = std::get_if<CoercedValue::Matrix>(&coerced.value().value);
                // A matrix without rows, or with rows but no columns, has no entries.
                if (!mat || mat->v.empty() || mat->v[0].empty()) continue;
                // The width of the first row stands for all rows in the flat index below: with 3
                // columns, index 3 is row 2 column 1.
                const std::size_t columns = mat->v[0].size();
                if (mat->v.size() > 400 || mat->v.size() * columns > 400) continue;
                std::vector<double> flat;
                for (const std::vector<double>& row : mat->v) flat.insert(flat.end(), row.begin(), row.end());
                for (std::size_t i = 0; i < flat.size() && i < 4; ++i) {
                    SweepInput s;
                    s.kind = SweepKind::Entry;
                    s.entry = i;
                    s.matrix = true;
                    s.columns = columns;
                    s.name = given.first;
                    s.x = flat[i];
                    s.values = flat;
                    s.label = base + ", row " + std::to_string(i / columns + 1) + " column " +
                              std::to_string(i % columns + 1);
                    s.unit = view->unit;
                    matrix_entries.push_back(std::move(s));
                }
            }
        } else if (type == "text") {
            const std::optional<std::string> text = input_value_text(given.second);
            if (!text || text->size() > 400 || read_assignments(*text) || scan_formula(*text)) continue;
            const std::string& t = *text;
            // At most two numbers are taken from one text; skipped digit runs do not count towards
            // the two.
            std::size_t found = 0;
            std::size_t i = 0;
            while (i < t.size() && found < 2) {
                if (!ascii_digit(t[i])) {
                    ++i;
                    continue;
                }
                const std::size_t start = i;
                while (i < t.size() && ascii_digit(t[i])) ++i;
                const std::size_t end = i;
                // Both halves of a decimal are skipped: in "3.14" the 3 stands before a fraction
                // and the 14 after a point.
                const bool after_point = start > 0 && t[start - 1] == '.';
                const bool before_fraction = end + 1 < t.size() && t[end] == '.' && ascii_digit(t[end + 1]);
                if (after_point || before_fraction || end - start > 6) continue;
                // At most six digits: the number always fits.
                std::int64_t n = 0;
                for (std::size_t k = start; k < end; ++k) n = n * 10 + (t[k] - '0');
                SweepInput s;
                s.name = given.first;
                s.x = static_cast<double>(n);
                s.label = "the number " + int_to_text(n) + " in " + given.first + " (" + truncate_text(t, 24) + ")";
                s.text_number = TextNumber{t, start, end};
                // A digit run carries no sign, so its values start at zero.
                s.min = 0.0;
                s.integer = true;
                entries.push_back(std::move(s));
                ++found;
            }
        }
    }
    std::vector<SweepInput> result = std::move(whole);
    if (result.size() <= 9) {
        // Entries fill the list up to ten, and never more than eight of them: no whole inputs
        // leave room for 8, five for 5, nine for 1.
        const std::size_t take = std::min<std::size_t>({8, 10 - result.size(), entries.size()});
        for (std::size_t k = 0; k < take; ++k) result.push_back(std::move(entries[k]));
    }
    if (!result.empty()) {
        if (result.size() > 10) result.resize(10);
    } else {
        result = std::move(matrix_entries);
        if (result.size() > 10) result.resize(10);
    }
    // Node references are removed after the cap, so a dropped input is not replaced by one that
    // was cut, and the result may be empty.
    const std::vector<std::string> names = graph_node_names(inputs, views);
    std::vector<SweepInput> kept;
    for (SweepInput& s : result)
        if (keep_sweep_input(names, views, s)) kept.push_back(std::move(s));
    return kept;
}

// ---- Inputs with one value changed ----

namespace {

// Replaces the value of any pair with this name and copies the rest in order; an unknown name
// gives an unchanged copy.
std::vector<GivenPair> with_text(const std::vector<GivenPair>& inputs, std::string_view name, const std::string& text) {
    std::vector<GivenPair> out;
    out.reserve(inputs.size());
    for (const GivenPair& given : inputs) {
        if (given.first == name) {
            out.emplace_back(given.first, InputValue::text(text));
        } else {
            out.push_back(given);
        }
    }
    return out;
}

}  // namespace

// The text is rebuilt from what the record stored, not from the current value in inputs. Nested
// calls therefore keep both changes only when they concern different input names; for the same
// name the outer call wins.
std::vector<GivenPair> inputs_with_axis_value(const std::vector<GivenPair>& inputs, const SweepInput& input, double x) {
    std::string text;
    if (input.text_number) {
        const TextNumber& t = *input.text_number;
        // The offsets refer to the stored original, so the new number may have another length:
        // "take 12 of 40" with offsets 5 to 7 and x = 15 becomes "take 15 of 40".
        text = t.text.substr(0, t.start) + int_to_text(nearest_integer(x)) + t.text.substr(t.end);
    } else if (input.kind == SweepKind::Entry) {
        std::vector<double> values = input.values;
        if (input.entry < values.size()) values[input.entry] = x;
        if (!input.matrix) {
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (i) text += ", ";
                text += float_repr(values[i]);
            }
        } else {
            // At least one column, because the remainder below would otherwise divide by zero.
            const std::size_t columns = std::max<std::size_t>(input.columns, 1);
            for (std::size_t i = 0; i < values.size(); ++i) {
                // A new row starts after a semicolon, so four values in two columns are joined as
                // "a b; c d".
                if (i) text += i % columns == 0 ? "; " : " ";
                text += float_repr(values[i]);
            }
        }
    } else if (input.integer) {
        text = int_to_text(nearest_integer(x));
    } else {
        text = float_repr(x);
        // Without the typed unit the new number could be read on another scale than the entered
        // one.
        if (!input.typed_unit.empty()) text += " " + input.typed_unit;
    }
    return with_text(inputs, input.name, text);
}

// Takes a complete replacement text, for changes that are not a single varied number.
std::vector<GivenPair> inputs_with_text(const std::vector<GivenPair>& inputs, std::string_view name,
                                        std::string_view text) {
    return with_text(inputs, name, std::string(text));
}

}  // namespace kz
