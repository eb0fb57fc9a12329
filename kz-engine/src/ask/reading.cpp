// Reading one capability against a question: values written by name, lists,
// stated numbers placed by their words, choice options, what is missing, the
// asked output, words the capability does not mention, words that tell it
// from capabilities of the same inputs, and the asked phrase and its fit.
//
// The steps run in a fixed order over one working state: a token one step
// reads is skipped by the later ones, a later value on an input replaces an
// earlier one, and the doubts keep the order in which the steps raise them.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "internal.h"
#include "kz/ask.h"
#include "kz/coerce.h"
#include "reader.h"

namespace kz {

using namespace ask_detail;

namespace {

constexpr std::array<std::string_view, 30> kOperationWords = {
    "divided", "divide",     "ratio",    "times",       "plus",       "minus",    "multiplied", "multiply",
    "product", "squared",    "square",   "root",        "twice",      "double",   "triple",     "half",
    "adding",  "add",        "subtract", "subtracting", "difference", "quotient", "reciprocal", "inverse",
    "percent", "percentage", "fraction", "proportion",  "total",      "combined",
};

// What a unit of an input's dimension adds to a stated number's score for
// that input: as much as one word of its meaning.
constexpr float kUnitScore = 1.0f;

// What asking for the target by its own symbol adds to the fit.
constexpr float kSymbolFit = 1.0f;

bool is_operation_word(std::string_view w) {
    static const WordTable table(kOperationWords);
    return table.contains(w);
}

bool is_list_type(const InputSpec& in) { return in.type == "edges" || in.type == "vector" || in.type == "matrix"; }
bool is_number_type(const InputSpec& in) { return in.type.empty() || in.type == "number" || in.type == "integer"; }

bool is_symbol(const Token& t, std::string_view chars) {
    return t.kind == TokenKind::symbol && t.text.size() == 1 && chars.find(t.text[0]) != std::string_view::npos;
}

bool zero_dimension(const Dimension& d) { return d == Dimension{}; }

WordSet word_set(const std::vector<std::string>& words) { return WordSet(words.begin(), words.end()); }

void add_words(WordSet& set, const std::vector<std::string>& words) { set.insert(words.begin(), words.end()); }

// The depth of a list: arrays met going down through first elements.
int list_depth(const json::Value& v) {
    if (!v.is_array()) return 0;
    if (v.items().empty()) return 1;
    return 1 + list_depth(v.items().front());
}

// Words engineers add to any question about a loop or a response ("the
// closed-loop system", "with unity feedback", "the dominant poles"): they
// raise no doubt about a capability that does not hold them, and a
// capability that holds them still ranks higher by them.
bool ordinary_word(std::string_view w) {
    static constexpr std::array<std::string_view, 15> kWords = {
        "closed", "open",  "loop",    "unity",   "feedback", "continuous", "discretize", "discretise",
        "steady", "state", "maximum", "percent", "dominant", "plant",      "system"};
    return std::find(kWords.begin(), kWords.end(), w) != kWords.end();
}

// A word without the ending of its verb or noun form ("prewarped",
// "prewarping" and "prewarp" are "prewarp"), at least four letters kept.
std::string_view word_stem(std::string_view w) {
    for (std::string_view ending : {"ing", "ed", "es", "e", "s"})
        if (w.size() >= ending.size() + 4 && w.ends_with(ending)) return w.substr(0, w.size() - ending.size());
    return w;
}

// A word of the set is another form of the word.
bool has_word_form(const WordSet& words, std::string_view w) {
    const std::string_view stem = word_stem(w);
    if (stem.size() < 5) return false;
    return std::any_of(words.begin(), words.end(), [&](const std::string& k) { return word_stem(k) == stem; });
}

// A list of lists of one row, or of rows of one entry each, two entries or
// more: a vector written as a row or a column ("[[1, 0]]", "[0; 1]",
// "[[0],[1]]"); "[[1]]" stays a matrix.
bool row_or_column(const json::Value& list) {
    if (list_depth(list) != 2) return false;
    const auto& rows = list.items();
    if (rows.size() == 1) return rows[0].is_array() && rows[0].items().size() >= 2;
    return std::all_of(rows.begin(), rows.end(), [](const json::Value& r) {
        return r.is_array() && r.items().size() == 1 && !r.items()[0].is_array();
    });
}

bool fits_list(const InputSpec& in, const json::Value& list) {
    const int depth = list_depth(list);
    if (in.type == "vector") return depth == 1 || row_or_column(list);
    return (in.type == "matrix" || in.type == "edges") && depth == 2;
}

// The value a list input takes: a row or a column flattened for a vector.
json::Value fitted_list(const InputSpec& in, json::Value list) {
    if (in.type != "vector" || list_depth(list) != 2) return list;
    json::Value flat = json::Value::array();
    for (const json::Value& row : list.items())
        for (const json::Value& x : row.items()) flat.push_back(x);
    return flat;
}

json::Value rows_json(const std::vector<std::vector<double>>& rows) {
    json::Value out = json::Value::array();
    for (const auto& row : rows) {
        json::Value r = json::Value::array();
        for (double x : row) r.push_back(double_json(x));
        out.push_back(std::move(r));
    }
    return out;
}

// A list token's value: JSON or a bracketed list of numbers, else matrix
// text ("[0 1; -4 -5]", "[0; 1]", "[1 0]"); a single row written without
// ";" is a plain list. The refusal of the matrix reader otherwise.
Result<json::Value, std::string> list_token_value(std::string_view text) {
    if (auto list = read_value_list(text)) return *std::move(list);
    auto rows = read_matrix_text(text);
    if (!rows.ok()) return rows.error();
    if (rows.value().size() == 1 && text.find(';') == std::string_view::npos) {
        json::Value flat = json::Value::array();
        for (double x : rows.value()[0]) flat.push_back(double_json(x));
        return flat;
    }
    return rows_json(rows.value());
}

// A number that an integer input takes.
bool integral(double x) { return std::isfinite(x) && x - std::trunc(x) == 0.0; }

std::int64_t saturating_int(double x) {
    constexpr double top = 9223372036854775808.0;  // 2^63
    if (x >= top) return std::numeric_limits<std::int64_t>::max();
    if (x < -top) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);
}

// A word token written in capitals and digits only, at least 2 characters;
// an acronym also holds a letter.
bool capital_token(const Token& t, bool needs_letter) {
    if (t.kind != TokenKind::word) return false;
    const std::u32string chars = decode_text(t.text);
    if (chars.size() < 2) return false;
    bool letter = false;
    for (char32_t c : chars) {
        if (is_uppercase(c)) {
            letter = letter || is_alphabetic(c);
        } else if (!is_ascii_digit(c)) {
            return false;
        }
    }
    return letter || !needs_letter;
}

// A stated number without a name: its unit, whether "%" follows, and the
// words around it.
struct StatedNumber {
    std::size_t position = 0;
    std::optional<UnitAfter> unit;
    bool percent = false;
    std::vector<ContextWord> context;
};

class CapabilityReader {
public:
    CapabilityReader(const CapabilityIndex& index, const Model& model, const ProcedureSpec& procedure,
                     std::span<const Token> tokens, const QuestionValues& values)
        : index_(index),
          model_(model),
          proc_(procedure),
          T_(tokens),
          values_(values),
          used_(tokens.size(), false),
          expression_placed_(values.expressions.size(), false),
          complex_placed_(values.complexes.size(), false) {
        reading_.key = procedure.key;
        for (std::string& piece : token_words(tokens)) pieces_.push_back(normalize_word(piece));
        heard_.insert(pieces_.begin(), pieces_.end());
        rare_ = std::log(1.0f + static_cast<float>(index.entries.size()) / 15.0f);
        // The tokens of expressions and complex numbers are values: no later
        // step reads their numbers, operators or letters again.
        for (const WrittenExpression& e : values.expressions)
            for (std::size_t k = e.begin; k < e.end && k < used_.size(); ++k) used_[k] = true;
        for (const WrittenComplex& c : values.complexes)
            for (std::size_t k = c.begin; k < c.end && k < used_.size(); ++k) used_[k] = true;
        for (const WrittenDelay& d : values.delays)
            for (std::size_t k = d.begin; k < d.end && k < used_.size(); ++k) used_[k] = true;
        for (const WrittenMatrix& m : values.matrices)
            for (std::size_t k = m.begin; k < m.end && k < used_.size(); ++k) used_[k] = true;
        // "a unit step at t = 0" says when the input starts, the convention
        // of every response here, not the time a response is asked at.
        for (std::size_t k = 0; k + 3 < tokens.size(); ++k)
            if (tokens[k].lower == "at" && tokens[k + 1].lower == "t" && tokens[k + 2].text == "=" &&
                tokens[k + 3].kind == TokenKind::number && tokens[k + 3].value == 0.0 &&
                std::any_of(tokens.begin() + static_cast<std::ptrdiff_t>(k >= 3 ? k - 3 : 0),
                            tokens.begin() + static_cast<std::ptrdiff_t>(k),
                            [](const Token& w) { return w.lower == "step" || w.lower == "applied"; }))
                used_[k + 1] = used_[k + 2] = used_[k + 3] = true;
        // A system's type is its class, no value: "a Type 1 system", "type-0".
        for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
            if (tokens[k].lower != "type") continue;
            const std::size_t v = tokens[k + 1].text == "-" && !tokens[k + 1].space_before ? k + 2 : k + 1;
            if (v < tokens.size() && tokens[v].kind == TokenKind::number && integral(tokens[v].value) &&
                tokens[v].value >= 0.0 && tokens[v].value <= 3.0)
                used_[v] = true;
        }
        // The step of a sample index is no value: "x(k+1)", "y(k-1)".
        for (std::size_t k = 0; k + 5 < tokens.size(); ++k)
            if (tokens[k].kind == TokenKind::word && tokens[k + 1].text == "(" &&
                tokens[k + 2].kind == TokenKind::word && (tokens[k + 3].text == "+" || tokens[k + 3].text == "-") &&
                tokens[k + 4].kind == TokenKind::number && tokens[k + 5].text == ")")
                used_[k + 4] = true;
    }

    Reading read() && {
        state_equation();
        delays();
        expression_gains();
        values_by_name();
        complex_values();
        expressions();
        lists();
        written_matrices();
        stated_numbers();
        ordinal_order();
        unity_gain();
        choices();
        placed_and_needs();
        asked_output();
        foreign_words();
        same_inputs();
        asked_phrase_fit();
        reading_.in_scope = (reading_.target && !foreign_asked_) || (read_value_ && reading_.unread == 0);
        return std::move(reading_);
    }

private:
    void doubt(std::string text) { reading_.doubts.push_back(std::move(text)); }
    // A doubt about the wording only: it lowers the reading's score.
    void soft_doubt(std::string text) { reading_.soft_doubts.push_back(std::move(text)); }

    // The content words of a text of the procedure and the words of an
    // input, each made once per reading.
    const std::vector<std::string>& words_of(const std::string& text) {
        auto [it, fresh] = text_words_.try_emplace(&text);
        if (fresh) it->second = *text_words(text);
        return it->second;
    }
    const WordSet& words_of_input(const InputSpec& in) {
        // An input of this procedure has its set in the procedure's words
        // (std::less orders pointers into different arrays too).
        const std::less<const InputSpec*> before;
        const InputSpec* first = proc_.inputs.data();
        if (!before(&in, first) && before(&in, first + proc_.inputs.size()))
            return words().input_words[static_cast<std::size_t>(&in - first)];
        auto [it, fresh] = input_words_.try_emplace(&in);
        if (fresh) it->second = input_words(in);
        return it->second;
    }
    // The procedure's word sets: the index's when it holds this procedure,
    // else made once for this reading.
    const ProcedureWords& words() {
        if (words_) return *words_;
        const auto it = index_.procedure_words.find(std::string_view(proc_.key));
        if (it != index_.procedure_words.end() && it->second.name == proc_.name &&
            it->second.input_words.size() == proc_.inputs.size())
            words_ = &it->second;
        else
            words_ = &own_words_.emplace(procedure_words(proc_));
        return *words_;
    }

    // The dimension of an input's kind when the pack's kinds give it one
    // that is not zero; a kind the pack does not list is dimensionless.
    std::optional<Dimension> kind_dimension(const InputSpec& in) const {
        auto it = model_.kinds.find(in.kind);
        if (it == model_.kinds.end() || zero_dimension(it->second.dim)) return std::nullopt;
        return it->second.dim;
    }

    bool rare(std::string_view w) const {
        auto it = index_.idf.find(w);
        return it != index_.idf.end() && it->second >= rare_;
    }

    void place(const std::string& symbol, InputValue value) {
        // A value of the question (a number, list or expression), not an
        // option word, shows that the question speaks of this capability.
        for (const InputSpec& in : proc_.inputs)
            if (in.symbol == symbol && in.type != "choice" && in.type != "text") read_value_ = true;
        placed_.insert_or_assign(symbol, std::move(value));
    }

    // ---- Values written by name: "Kp = 2", "T: 0.1 s", "method = tustin" ----

    // The input a written symbol names: the symbol itself in any case, or
    // written with Greek letters or their names and without "_" ("ωn",
    // "omega_n", "ζ"); an input with a unit suffix may go without it
    // ("φ_max" for phi_max_deg).
    const InputSpec* named_input(const Token& t) const {
        if (t.kind != TokenKind::word) return nullptr;
        for (const InputSpec& candidate : proc_.inputs)
            if (lower_case(candidate.symbol) == t.lower) return &candidate;
        const std::string key = symbol_key(t.text);
        for (const InputSpec& candidate : proc_.inputs) {
            const std::string own = symbol_key(candidate.symbol);
            if (own == key || own == key + "deg") return &candidate;
        }
        return nullptr;
    }

    // A word that names a symbol when a number follows it without "=": a
    // symbol of two characters or more, or one written in Greek ("zeta
    // 0.7", "wn 2 rad/s", "ζ 0.5"); single letters ("a 3 kg mass") need "=".
    bool bare_symbol(const Token& t) const {
        if (t.kind != TokenKind::word || is_stop_word(t.lower)) return false;
        if (char_count(symbol_key(t.text)) >= 2) return true;
        return std::any_of(t.text.begin(), t.text.end(), [](char c) { return (c & 0x80) != 0; });
    }

    void values_by_name() {
        const std::size_t n = T_.size();
        for (std::size_t i = 0; i + 1 < n; ++i) {
            if (T_[i].kind != TokenKind::word) continue;
            const bool assigned = i + 2 < n && (T_[i + 1].text == "=" || T_[i + 1].text == ":");
            const bool bare = !assigned && T_[i + 1].kind == TokenKind::number && !used_[i + 1] && bare_symbol(T_[i]);
            if (!assigned && !bare) continue;
            const InputSpec* in = named_input(T_[i]);
            if (bare && (!in || !is_number_type(*in))) continue;
            const std::size_t v = bare ? i + 1 : i + 2;
            if (!in && real_of_pair(T_[i], v)) {
                used_[i] = used_[v] = true;
                if (!bare) used_[i + 1] = true;
                continue;
            }
            if (!in) {
                // Another capability's input: the value is not this one's.
                const bool other = index_.symbols.contains(std::string_view(T_[i].lower)) ||
                                   index_.symbol_keys.contains(std::string_view(symbol_key(T_[i].text)));
                if (other && !used_[v] && (T_[v].kind == TokenKind::number || T_[v].kind == TokenKind::list)) {
                    used_[v] = true;
                    ++reading_.unread;
                }
                continue;
            }
            std::optional<InputValue> value = expression_value(*in, v);
            if (!value && !used_[v]) value = named_value(*in, v);
            if (!value) continue;
            if (placed_.contains(std::string_view(in->symbol))) doubt(in->symbol + " is given twice");
            place(in->symbol, *std::move(value));
            used_[i] = used_[v] = true;
            if (!bare) used_[i + 1] = true;
        }
    }

    std::optional<InputValue> named_value(const InputSpec& in, std::size_t v) {
        const Token& t = T_[v];
        const std::size_t n = T_.size();
        switch (t.kind) {
        case TokenKind::word: {
            if (in.type != "choice" && in.type != "text") return std::nullopt;
            const bool ends = v + 1 == n || is_symbol(T_[v + 1], "!,.;?") || T_[v + 1].lower == "and";
            if (!ends) {
                doubt(in.symbol + " is written as an expression this reader does not read");
                return std::nullopt;
            }
            return InputValue::text(t.text);
        }
        case TokenKind::number: {
            // A number that is not finite is never placed: it is left for
            // the later steps, which count it as unread.
            if (!is_number_type(in) || !std::isfinite(t.value)) return std::nullopt;
            const std::optional<UnitAfter> u = stated_unit_after(T_, v);
            if (const auto dim = kind_dimension(in)) {
                if (!u || u->unit.dim != *dim) {
                    doubt(in.symbol + " needs a unit of its kind");
                    return std::nullopt;
                }
                for (std::size_t k = v + 1; k <= v + u->count && k < n; ++k) used_[k] = true;
                return InputValue::text(t.text + " " + u->text);
            }
            if (u && !zero_dimension(u->unit.dim)) {
                // A unit of the dimension the input's meaning names is
                // converted to the input's unit ("20 ms" to 0.02 s).
                auto converted = convert_stated_unit(t.value, u->text, in, model_.kinds);
                if (!converted.ok()) {
                    doubt(converted.error());
                    return std::nullopt;
                }
                for (std::size_t k = v + 1; k <= v + u->count && k < n; ++k) used_[k] = true;
                return InputValue::number(converted.value().value);
            }
            if (percent_after(v)) {
                used_[v + 1] = true;
                return InputValue::number(t.value / 100.0);
            }
            return InputValue::number(t.value);
        }
        case TokenKind::list: {
            if (is_number_type(in)) return std::nullopt;
            auto list = list_token_value(t.text);
            if (!list.ok()) {
                doubt(in.symbol + " was written as " + t.text + ", which could not be read: " + list.error());
                used_[v] = true;  // said once, not again as an unread list
                return std::nullopt;
            }
            if (is_list_type(in) && !fits_list(in, list.value())) return std::nullopt;
            return InputValue::json(fitted_list(in, std::move(list).value()));
        }
        case TokenKind::symbol: return std::nullopt;
        }
        return std::nullopt;
    }

    // "%" or the word "percent" after the number at v.
    bool percent_after(std::size_t v) const {
        return v + 1 < T_.size() && (T_[v + 1].text == "%" || T_[v + 1].lower == "percent");
    }

    // ---- Matrices written by a function or a letter: "diag(2, 1)", "Q = I" ----

    // The order the placed square matrices fix, when they agree on one.
    std::size_t placed_order() const {
        std::size_t order = 0;
        for (const auto& [symbol, value] : placed_) {
            const json::Value* v = value.as_json();
            if (!v || list_depth(*v) != 2) continue;
            const std::size_t rows = v->items().size();
            if (rows == 0 || v->items()[0].items().size() != rows) continue;
            if (order != 0 && order != rows) return 0;
            order = rows;
        }
        return order;
    }

    void written_matrices() {
        for (const WrittenMatrix& m : values_.matrices) {
            const InputSpec* in = nullptr;
            if (!m.name.empty()) {
                for (const InputSpec& candidate : proc_.inputs)
                    if (symbol_key(candidate.symbol) == symbol_key(m.name)) in = &candidate;
            } else {
                for (const InputSpec& candidate : proc_.inputs)
                    if (candidate.type == "matrix" && !placed_.contains(std::string_view(candidate.symbol))) {
                        in = &candidate;
                        break;
                    }
            }
            if (!in || (in->type != "matrix" && in->type != "vector") ||
                placed_.contains(std::string_view(in->symbol))) {
                ++reading_.unread;
                continue;
            }
            auto rows = read_matrix_text(m.text, placed_order());
            if (!rows.ok()) {
                ++reading_.unread;
                doubt(in->symbol + " was written as " + m.text + ", which could not be read: " + rows.error());
                continue;
            }
            json::Value value = rows_json(rows.value());
            if (!fits_list(*in, value)) {
                ++reading_.unread;
                doubt(in->symbol + " was written as " + m.text + ", which is not a " + in->type);
                continue;
            }
            place(in->symbol, InputValue::json(fitted_list(*in, std::move(value))));
        }
    }

    // ---- Dead times: "e^{-2s}" on the input that is a delay ----

    // The free number input whose words say it is a delay or a dead time.
    const InputSpec* delay_input() {
        for (const InputSpec& in : proc_.inputs) {
            if (!is_number_type(in) || placed_.contains(std::string_view(in.symbol))) continue;
            const WordSet& w = words_of_input(in);
            if (w.contains(std::string_view("delay")) || w.contains(std::string_view("dead"))) return &in;
        }
        return nullptr;
    }

    void delays() {
        for (const WrittenDelay& d : values_.delays) {
            if (d.attached) {
                ++reading_.unread;
                doubt(d.text + " is a transfer function with a dead time, which this reader does not read");
                continue;
            }
            const InputSpec* in = delay_input();
            if (!in) {
                ++reading_.unread;
                continue;
            }
            std::optional<double> seconds = d.seconds;
            // "exp(-Ls) with L = 2": the value written for the letter.
            for (std::size_t k = 0; !seconds && k + 2 < T_.size(); ++k)
                if (T_[k].kind == TokenKind::word && T_[k].text == d.letter && T_[k + 1].text == "=" &&
                    T_[k + 2].kind == TokenKind::number && !used_[k + 2] && std::isfinite(T_[k + 2].value)) {
                    seconds = T_[k + 2].value;
                    used_[k] = used_[k + 1] = used_[k + 2] = true;
                }
            if (!seconds) {
                ++reading_.unread;
                doubt("the dead time is written as " + d.text + ", and the question gives no value for " + d.letter);
                continue;
            }
            place(in->symbol, InputValue::number(*seconds));
        }
    }

    // ---- A first-order state equation: "xdot = -2x + u", "dx/dt = -3x + 2u" ----

    // The position after the derivative of x written at k: "xdot", "x_dot",
    // "ẋ", "x'" or "dx/dt"; 0 when there is none.
    std::size_t derivative_end(std::size_t k) const {
        const std::size_t n = T_.size();
        const Token& t = T_[k];
        if (t.kind != TokenKind::word) return 0;
        if (t.lower == "xdot" || t.lower == "x_dot" || t.lower == "\u1e8b") return k + 1;
        if (t.lower == "x" && k + 1 < n && T_[k + 1].text == "'" && !T_[k + 1].space_before) return k + 2;
        if (t.lower == "dx" && k + 2 < n && T_[k + 1].text == "/" && T_[k + 2].lower == "dt") return k + 3;
        return 0;
    }

    // The coefficients a and b of "dx/dt = a x + b u" written from k (the
    // first token after "="), each term once, "x(t)" and "u(t)" as x and u;
    // the position after the equation in `end`.
    std::optional<std::pair<double, double>> state_terms(std::size_t k, std::size_t& end) const {
        const std::size_t n = T_.size();
        std::optional<double> a, b;
        bool first = true;
        while (k < n) {
            double sign = 1.0;
            if (T_[k].text == "+" || T_[k].text == "-") {
                sign = T_[k].text == "-" ? -1.0 : 1.0;
                ++k;
            } else if (!first) {
                break;
            }
            double coefficient = 1.0;
            if (k < n && T_[k].kind == TokenKind::number && std::isfinite(T_[k].value)) {
                // A signed number after an operator ("+ -2x") is no term.
                if (!first && (T_[k].text[0] == '-' || T_[k].text[0] == '+')) return std::nullopt;
                coefficient = T_[k].value;
                ++k;
                if (k < n && T_[k].text == "*") ++k;
            }
            if (k >= n || T_[k].kind != TokenKind::word || (T_[k].lower != "x" && T_[k].lower != "u"))
                return std::nullopt;
            std::optional<double>& slot = T_[k].lower == "x" ? a : b;
            if (slot) return std::nullopt;
            slot = sign * coefficient;
            ++k;
            if (k + 2 < n && T_[k].text == "(" && T_[k + 1].lower == "t" && T_[k + 2].text == ")") k += 3;
            first = false;
        }
        if (!a || !b) return std::nullopt;
        end = k;
        return std::pair{*a, *b};
    }

    // The equation fills the inputs a and b of a capability that takes them;
    // for any other capability its numbers are values it cannot place.
    void state_equation() {
        for (std::size_t k = 0; k + 1 < T_.size(); ++k) {
            const std::size_t eq = derivative_end(k);
            if (eq == 0 || eq >= T_.size() || T_[eq].text != "=") continue;
            std::size_t end = 0;
            const auto terms = state_terms(eq + 1, end);
            if (!terms) continue;
            for (std::size_t j = k; j < end; ++j) used_[j] = true;
            const InputSpec* a = free_number_input("a");
            const InputSpec* b = free_number_input("b");
            if (a && b) {
                place(a->symbol, InputValue::number(terms->first));
                place(b->symbol, InputValue::number(terms->second));
            } else {
                ++reading_.unread;
            }
            k = end - 1;
        }
    }

    // ---- Complex numbers: "s = -1 + 2j" on the inputs s_re and s_im ----

    // The pairs of number inputs X_re and X_im, in pack order.
    std::vector<std::pair<const InputSpec*, const InputSpec*>> complex_pairs() const {
        std::vector<std::pair<const InputSpec*, const InputSpec*>> out;
        for (const InputSpec& re : proc_.inputs) {
            if (!is_number_type(re) || !re.symbol.ends_with("_re")) continue;
            const std::string im = re.symbol.substr(0, re.symbol.size() - 3) + "_im";
            for (const InputSpec& other : proc_.inputs)
                if (other.symbol == im && is_number_type(other)) out.emplace_back(&re, &other);
        }
        return out;
    }

    // "s = -0.5" for the pair s_re, s_im: the real value, imaginary part 0.
    bool real_of_pair(const Token& name, std::size_t v) {
        if (T_[v].kind != TokenKind::number || used_[v] || !std::isfinite(T_[v].value)) return false;
        for (const auto& [re, im] : complex_pairs()) {
            if (symbol_key(re->symbol.substr(0, re->symbol.size() - 3)) != symbol_key(name.text)) continue;
            if (placed_.contains(std::string_view(re->symbol))) return false;
            place(re->symbol, InputValue::number(T_[v].value));
            place(im->symbol, InputValue::number(0.0));
            return true;
        }
        return false;
    }

    // "poles at -2 ± 3j" for a capability that takes the decay rate sigma
    // and the damped frequency wd: sigma = 2, wd = 3. Only a complex value
    // the words before it call a pole or a root, unnamed or named s or p.
    bool pole_parameters(const WrittenComplex& c) {
        const InputSpec* sigma = free_number_input("sigma");
        const InputSpec* wd = free_number_input("wd");
        if (!sigma || !wd || (!c.name.empty() && c.name != "s" && c.name != "p")) return false;
        bool pole = false;
        for (std::size_t k = c.begin, seen = 0; k-- > 0 && seen < 8;) {
            if (is_symbol(T_[k], ".;?!")) break;
            if (T_[k].kind != TokenKind::word) continue;
            ++seen;
            const std::string w = normalize_word(T_[k].lower);
            if (w == "pole" || w == "root" || w == "eigenvalue") pole = true;
        }
        if (!pole || c.im == 0.0) return false;
        place(sigma->symbol, InputValue::number(-c.re));
        place(wd->symbol, InputValue::number(std::fabs(c.im)));
        soft_doubt("sigma and wd are read from the poles");
        return true;
    }

    void complex_values() {
        const auto pairs = complex_pairs();
        for (std::size_t k = 0; k < values_.complexes.size(); ++k) {
            const WrittenComplex& c = values_.complexes[k];
            const std::pair<const InputSpec*, const InputSpec*>* chosen = nullptr;
            for (const auto& pair : pairs) {
                if (placed_.contains(std::string_view(pair.first->symbol))) continue;
                const std::string prefix = symbol_key(pair.first->symbol.substr(0, pair.first->symbol.size() - 3));
                if (!c.name.empty() && symbol_key(c.name) != prefix) continue;
                chosen = &pair;
                break;
            }
            if (!chosen && pole_parameters(c)) {
                complex_placed_[k] = true;
                continue;
            }
            if (!chosen) {
                ++reading_.unread;
                continue;
            }
            place(chosen->first->symbol, InputValue::number(c.re));
            place(chosen->second->symbol, InputValue::number(c.im));
            complex_placed_[k] = true;
        }
    }

    // ---- Polynomials and transfer functions written as expressions ----

    // A list input that holds a polynomial: a numerator or a denominator
    // ("num", "den_g"), or coefficients or a polynomial by its meaning.
    static bool polynomial_input(const InputSpec& in) {
        if (in.type != "vector") return false;
        const std::string symbol = lower_case(in.symbol);
        if (symbol.starts_with("num") || symbol.starts_with("den")) return true;
        const std::string meaning = lower_case(in.meaning);
        for (std::string_view w : {"polynomial", "coefficients", "numerator", "denominator"})
            if (meaning.find(w) != std::string::npos) return true;
        return false;
    }

    // The denominator input that goes with a numerator input ("den_g" for
    // "num_g"), or nullptr.
    const InputSpec* partner(const InputSpec& num) const {
        const std::string symbol = lower_case(num.symbol);
        if (!symbol.starts_with("num") || num.type != "vector") return nullptr;
        const std::string den = "den" + symbol.substr(3);
        for (const InputSpec& in : proc_.inputs)
            if (lower_case(in.symbol) == den && in.type == "vector") return &in;
        return nullptr;
    }

    // The variable a polynomial input is written in: the letter its meaning
    // names ("numerator in z", "denominator of G(s)"), else s.
    std::string input_variable(const InputSpec& in) const {
        const auto tokens = text_tokens(in.meaning);
        const std::vector<Token>& t = *tokens;
        auto letter = [&](const Token& w) {
            return w.kind == TokenKind::word && w.text.size() == 1 &&
                   index_.expression_variables.find(w.lower) != std::string::npos;
        };
        for (std::size_t k = 0; k + 1 < t.size(); ++k) {
            if ((t[k].lower == "in" || t[k].lower == "of") && letter(t[k + 1])) return t[k + 1].lower;
            if (t[k].text == "(" && letter(t[k + 1]) && k + 2 < t.size() && t[k + 2].text == ")") return t[k + 1].lower;
        }
        return "s";
    }

    bool variable_fits(const InputSpec& in, const WrittenExpression& e) const {
        return e.value.variable.empty() || e.value.variable == input_variable(in);
    }

    static json::Value coefficient_list(const std::vector<double>& c) {
        std::vector<json::Value> items;
        for (double x : c) items.push_back(double_json(x));
        return json::Value::array(std::move(items));
    }

    const WrittenExpression* expression_starting(std::size_t v, std::size_t* index = nullptr) const {
        for (std::size_t k = 0; k < values_.expressions.size(); ++k)
            if (values_.expressions[k].begin == v) {
                if (index) *index = k;
                return &values_.expressions[k];
            }
        return nullptr;
    }

    // "den = s^2 + 3s + 2": a polynomial written by name on a polynomial
    // input. A quotient is left to the placement of expressions.
    std::optional<InputValue> expression_value(const InputSpec& in, std::size_t v) {
        std::size_t k = 0;
        const WrittenExpression* e = expression_starting(v, &k);
        if (!e || !polynomial_input(in) || e->value.quotient || !variable_fits(in, *e)) return std::nullopt;
        expression_placed_[k] = true;
        return InputValue::json(coefficient_list(e->value.numerator));
    }

    // The gain letter a transfer function is written with: "K G(s) = ...",
    // "K/(s(s+1))", or "K G(s)" written elsewhere for the named G(s).
    std::string gain_of(const WrittenExpression& e) const {
        if (!e.value.gain.empty()) return e.value.gain;
        if (e.name.empty()) return {};
        for (std::size_t k = 0; k + 2 < T_.size(); ++k)
            if (T_[k].kind == TokenKind::word && (T_[k].text == "K" || T_[k].text == "k") && T_[k + 1].text == e.name &&
                T_[k + 2].text == "(")
                return T_[k].text;
        return {};
    }

    // The numerator with its gain: a gain the capability takes stays its
    // own input; another one multiplies the numerator by the value the
    // question gives it ("K G(s) = 1/(s+2) with K = 2" is 2/(s+2)), and
    // without a value the transfer function is not read.
    // Whether the capability takes or gives the gain letter itself (an
    // input K, results K_min and K_max): then the letter is its own.
    bool owns_gain(const std::string& gain) const {
        const std::string key = symbol_key(gain);
        const auto own = [&](const std::string& symbol) {
            const std::string k = symbol_key(symbol);
            return k == key || (k.starts_with(key) && symbol.size() > gain.size() && symbol[gain.size()] == '_');
        };
        return std::any_of(proc_.inputs.begin(), proc_.inputs.end(),
                           [&](const InputSpec& in) { return own(in.symbol); }) ||
               std::any_of(proc_.outputs.begin(), proc_.outputs.end(),
                           [&](const OutputSpec& out) { return own(out.symbol); });
    }

    // Before the values written by name: "K = 2" of a transfer function's
    // gain that the capability does not own is that function's, not a value
    // of another capability.
    void expression_gains() {
        gain_values_.assign(values_.expressions.size(), std::nullopt);
        for (std::size_t e = 0; e < values_.expressions.size(); ++e) {
            const std::string gain = gain_of(values_.expressions[e]);
            if (gain.empty() || owns_gain(gain)) continue;
            for (std::size_t k = 0; k + 2 < T_.size(); ++k) {
                if (T_[k].kind != TokenKind::word || T_[k].text != gain || T_[k + 1].text != "=" ||
                    T_[k + 2].kind != TokenKind::number || used_[k + 2] || !std::isfinite(T_[k + 2].value))
                    continue;
                used_[k] = used_[k + 1] = used_[k + 2] = true;
                gain_values_[e] = T_[k + 2].value;
                break;
            }
        }
    }

    std::optional<std::vector<double>> gained_numerator(const WrittenExpression& e) {
        const std::string gain = gain_of(e);
        if (gain.empty() || owns_gain(gain)) return e.value.numerator;
        const auto at = static_cast<std::size_t>(&e - values_.expressions.data());
        if (at < gain_values_.size() && gain_values_[at]) {
            std::vector<double> out = e.value.numerator;
            for (double& c : out) c *= *gain_values_[at];
            return out;
        }
        doubt("the gain " + gain + " of " + (e.name.empty() ? std::string("the transfer function") : e.name + "(s)") +
              " has no value in the question");
        return std::nullopt;
    }

    // The free number input of this symbol, if the capability has one.
    const InputSpec* free_number_input(std::string_view symbol) const {
        for (const InputSpec& in : proc_.inputs)
            if (in.symbol == symbol && is_number_type(in) && !placed_.contains(symbol)) return &in;
        return nullptr;
    }

    // "4/(3s+1)" as K = 4, tau = 3 and "16/(s^2+4s+16)" as wn = 4, zeta =
    // 0.5, on the inputs of those names. A second-order function whose gain
    // at s = 0 is not 1 has no standard form and is not read.
    bool parameters_of(const WrittenExpression& e) {
        const std::optional<std::vector<double>> numerator = gained_numerator(e);
        if (!numerator || numerator->size() != 1 || !std::isfinite((*numerator)[0])) return false;
        const double n = (*numerator)[0];
        const std::vector<double>& d = e.value.denominator;
        if (d.size() == 2 && d[1] != 0.0 && d[0] / d[1] > 0.0) {
            const InputSpec* K = free_number_input("K");
            const InputSpec* tau = free_number_input("tau");
            if (!K || !tau) return false;
            place(K->symbol, InputValue::number(n / d[1]));
            place(tau->symbol, InputValue::number(d[0] / d[1]));
            soft_doubt("K and tau are read from the transfer function");
            return true;
        }
        if (d.size() == 3 && d[0] != 0.0) {
            const InputSpec* wn = free_number_input("wn");
            const InputSpec* zeta = free_number_input("zeta");
            if (!wn || !zeta) return false;
            const double b = d[1] / d[0], c = d[2] / d[0];
            if (!(c > 0.0) || std::fabs(n / d[0] - c) > 1e-12 * std::max(1.0, c)) {
                doubt("the second-order function is not in the standard form wn^2/(s^2 + 2 zeta wn s + wn^2)");
                return true;
            }
            place(wn->symbol, InputValue::number(std::sqrt(c)));
            place(zeta->symbol, InputValue::number(b / (2.0 * std::sqrt(c))));
            soft_doubt("wn and zeta are read from the transfer function");
            return true;
        }
        return false;
    }

    void expressions() {
        std::vector<std::pair<const InputSpec*, const InputSpec*>> pairs;
        std::vector<const InputSpec*> singles;
        for (const InputSpec& in : proc_.inputs) {
            if (!polynomial_input(in)) continue;
            if (const InputSpec* den = partner(in)) {
                pairs.emplace_back(&in, den);
            } else if (!std::any_of(proc_.inputs.begin(), proc_.inputs.end(),
                                    [&](const InputSpec& num) { return partner(num) == &in; })) {
                singles.push_back(&in);
            }
        }
        auto free = [&](const InputSpec* in) { return !placed_.contains(std::string_view(in->symbol)); };
        for (std::size_t k = 0; k < values_.expressions.size(); ++k) {
            if (expression_placed_[k]) continue;
            const WrittenExpression& e = values_.expressions[k];
            if (e.value.quotient || (!e.name.empty() && !pairs.empty())) {
                // A transfer function: the pair its name names ("G1" for
                // "numerator of G1", "H" for "the feedback path H"), else
                // the first free one.
                const std::pair<const InputSpec*, const InputSpec*>* chosen = nullptr;
                const std::string name = lower_case(e.name);
                for (const auto& pair : pairs) {
                    if (!free(pair.first) || !free(pair.second) || !variable_fits(*pair.first, e)) continue;
                    const auto words = phrase_words(pair.first->meaning + " " + pair.second->meaning);
                    if (!name.empty() && std::find(words.begin(), words.end(), name) != words.end()) {
                        chosen = &pair;
                        break;
                    }
                    if (!chosen) chosen = &pair;
                }
                if (chosen) {
                    const std::optional<std::vector<double>> numerator = gained_numerator(e);
                    if (!numerator) {
                        ++reading_.unread;
                        expression_placed_[k] = true;
                        continue;
                    }
                    place(chosen->first->symbol, InputValue::json(coefficient_list(*numerator)));
                    place(chosen->second->symbol, InputValue::json(coefficient_list(e.value.denominator)));
                    expression_placed_[k] = true;
                    continue;
                }
                // A first-order or standard second-order transfer function
                // for a capability that takes its parameters.
                if (e.value.quotient && pairs.empty() && parameters_of(e)) {
                    expression_placed_[k] = true;
                    continue;
                }
                // The poles of a quotient are those of its denominator.
                for (const InputSpec* in : singles)
                    if (free(in) && lower_case(in->symbol) == "den" && e.value.quotient && variable_fits(*in, e)) {
                        place(in->symbol, InputValue::json(coefficient_list(e.value.denominator)));
                        expression_placed_[k] = true;
                        soft_doubt("only the denominator of " +
                                   (e.name.empty() ? std::string("the quotient") : e.name) + " is read");
                        break;
                    }
                if (!expression_placed_[k]) ++reading_.unread;
                continue;
            }
            // A lone polynomial: the one polynomial input, else the numerator
            // or denominator that the words before it name.
            for (const InputSpec* in : singles)
                if (free(in) && variable_fits(*in, e)) {
                    place(in->symbol, InputValue::json(coefficient_list(e.value.numerator)));
                    expression_placed_[k] = true;
                    break;
                }
            if (!expression_placed_[k]) {
                const std::vector<ContextWord> context = value_context_words(T_, e.begin, 0);
                const InputSpec* best = nullptr;
                float best_score = 0.0f, second = 0.0f;
                for (const auto& pair : pairs)
                    for (const InputSpec* in : {pair.first, pair.second}) {
                        if (!free(in) || !variable_fits(*in, e)) continue;
                        const float score = context_score(context, words_of_input(*in), index_.idf);
                        if (score > best_score) {
                            second = best_score;
                            best_score = score;
                            best = in;
                        } else {
                            second = std::max(second, score);
                        }
                    }
                if (best && best_score > second) {
                    place(best->symbol, InputValue::json(coefficient_list(e.value.numerator)));
                    expression_placed_[k] = true;
                }
            }
            if (!expression_placed_[k]) ++reading_.unread;
        }
    }

    // ---- Lists: list tokens, and runs such as "0.2, 0.5, 0.9 and 1.0" ----

    struct FoundList {
        std::size_t position;
        json::Value value;
    };

    void lists() {
        const std::size_t n = T_.size();
        const bool takes_lists = std::any_of(proc_.inputs.begin(), proc_.inputs.end(), is_list_type);
        const auto pairs = std::count_if(
            T_.begin(), T_.end(), [](const Token& t) { return t.kind == TokenKind::list && t.text.starts_with("("); });
        std::vector<FoundList> found;
        for (std::size_t t = 0; t < n; ++t) {
            if (used_[t]) continue;
            if (T_[t].kind == TokenKind::list) {
                // "e[k]", "x[k+1]": a sample index written after a name, no value.
                if (t > 0 && !T_[t].space_before && T_[t - 1].kind == TokenKind::word && T_[t].text.starts_with("[") &&
                    T_[t].text.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) {
                    used_[t] = true;
                    continue;
                }
                if (T_[t].text.starts_with("(") && pairs >= 2)
                    doubt("points written as pairs are read only by a documented form");
                if (auto list = list_token_value(T_[t].text); list.ok())
                    found.push_back({t, std::move(list).value()});
                else
                    doubt(T_[t].text + " could not be read: " + list.error());
                used_[t] = true;
            } else if (T_[t].kind == TokenKind::number && takes_lists && desired_poles(t)) {
                continue;
            } else if (T_[t].kind == TokenKind::number && takes_lists) {
                const bool roots = names_roots_before(t);
                if (auto list = number_run(t)) {
                    // Roots are no coefficients: "poles at s = 0, -1, -5"
                    // goes only to an input of poles or roots.
                    if (roots && !takes_roots()) {
                        ++reading_.unread;
                        doubt("the roots written as " + T_[t].text + ", ... are no coefficients of a polynomial");
                    } else {
                        found.push_back({t, *std::move(list)});
                    }
                }
            }
        }

        std::vector<const InputSpec*> inputs;
        std::size_t cursor = 0;
        while (const InputSpec* in = next_free_list_input(proc_.inputs, placed_, cursor)) inputs.push_back(in);

        if (found.size() >= 2 && inputs.size() >= 2) {
            std::vector<std::vector<float>> rows;
            bool any = false;
            for (const FoundList& l : found) {
                const std::vector<ContextWord> context = value_context_words(T_, l.position, 0);
                std::vector<float>& row = rows.emplace_back(inputs.size(), 0.0f);
                for (std::size_t j = 0; j < inputs.size(); ++j) {
                    if (!fits_list(*inputs[j], l.value)) continue;
                    row[j] = context_score(context, words_of_input(*inputs[j]), index_.idf);
                    any = any || row[j] > 0.0f;
                }
            }
            const Placement p = place_values(rows, 1.25f);
            if (p.rows.empty() && p.pairs.size() == found.size()) {
                for (const auto& [row, column] : p.pairs)
                    place(inputs[column]->symbol, InputValue::json(fitted_list(*inputs[column], found[row].value)));
                return;
            }
            if (any) doubt("which list is which is not clear from the words before them");
        }

        // In order: each list takes the next input it fits, passing over
        // optional inputs it does not fit; a required one stops it.
        std::size_t j = 0;
        for (FoundList& l : found) {
            std::size_t k = j;
            while (k < inputs.size() && !fits_list(*inputs[k], l.value) && !inputs[k]->required) ++k;
            if (k < inputs.size() && fits_list(*inputs[k], l.value)) {
                place(inputs[k]->symbol, InputValue::json(fitted_list(*inputs[k], std::move(l.value))));
                j = k + 1;
            } else {
                ++reading_.unread;
                j = k;
            }
        }
    }

    // A run of three or more unread numbers joined by "," or a final "and",
    // as a JSON array; its tokens are then read. A number that is not finite
    // neither starts nor continues a run.
    // A word naming roots stands just before position t: "poles at s = 0,
    // -1", "zeros at -2, -3", "eigenvalues -1, -2".
    bool names_roots_before(std::size_t t) const {
        for (std::size_t k = t, seen = 0; k-- > 0 && seen < 4;) {
            if (T_[k].kind == TokenKind::number || is_symbol(T_[k], ".;?!")) return false;
            if (T_[k].kind != TokenKind::word) continue;
            ++seen;
            const std::string w = normalize_word(T_[k].lower);
            if (w == "pole" || w == "zero" || w == "root" || w == "eigenvalue") return true;
        }
        return false;
    }

    // Real poles written as numbers ("desired poles -1 and -2", "observer
    // poles at -5, -6") for a capability that takes the desired
    // characteristic polynomial and no list of poles: the polynomial with
    // those roots, highest power first, placed here. False, and nothing
    // read, when the poles are not all real numbers written one by one.
    bool desired_poles(std::size_t t) {
        if (!names_roots_before(t) || takes_roots()) return false;
        // The poles must be the wanted ones ("desired poles", "place the
        // closed-loop poles at", "observer poles"), and the only poles
        // written: a plant's own poles beside them are no polynomial.
        bool wanted = false;
        for (std::size_t k = t, seen = 0; k-- > 0 && seen < 6;) {
            if (is_symbol(T_[k], ".;?!")) break;
            if (T_[k].kind != TokenKind::word) continue;
            ++seen;
            for (const std::string& piece : hyphen_pieces(T_[k].lower)) {
                const std::string w = normalize_word(piece);
                wanted = wanted || w == "desired" || w == "closed" || w == "observer" || w == "estimator" ||
                         w == "place" || w == "placing" || w == "put" || w == "target" || w == "wanted";
            }
        }
        if (!wanted) return false;
        std::size_t root_lists = 0;
        for (std::size_t k = 0; k < T_.size(); ++k)
            root_lists += T_[k].kind == TokenKind::number && names_roots_before(k);
        if (root_lists != 1) return false;
        const InputSpec* target = nullptr;
        for (const InputSpec& in : proc_.inputs) {
            if (!is_list_type(in) || placed_.contains(std::string_view(in.symbol))) continue;
            const std::vector<std::string>& words = words_of(in.meaning);
            const bool characteristic = std::find(words.begin(), words.end(), "characteristic") != words.end();
            const bool desired = std::any_of(words.begin(), words.end(),
                                             [](const std::string& w) { return w == "desired" || w == "observer"; });
            if (characteristic && desired) {
                if (target) return false;  // two such inputs: which one is not said
                target = &in;
            }
        }
        if (!target) return false;
        const std::size_t n = T_.size();
        std::vector<std::size_t> run = {t};
        for (std::size_t q = t + 1; q < n;) {
            std::size_t next = q;
            if (next < n && T_[next].text == ",") ++next;
            if (next < n && T_[next].lower == "and") ++next;
            if (next == q || next >= n || T_[next].kind != TokenKind::number || used_[next]) break;
            run.push_back(next);
            q = next + 1;
        }
        for (std::size_t k : run) {
            if (!std::isfinite(T_[k].value)) return false;
            // A complex pole ("-4 ± 4j", "-1 + 2j") is not read here.
            if (k + 1 < n && (T_[k + 1].kind == TokenKind::symbol || T_[k + 1].kind == TokenKind::word) &&
                (T_[k + 1].text == "+" || T_[k + 1].text == "-" || T_[k + 1].text == "±" || T_[k + 1].lower == "j" ||
                 T_[k + 1].lower == "i" || T_[k + 1].text == "+/-"))
                return false;
        }
        // As many poles as the system has states (the rows of A): "s = -1
        // and s = -2" read as one pole would give a polynomial of the
        // wrong order.
        const std::size_t order = run.size();
        const auto a = placed_.find(std::string_view("A"));
        if (a == placed_.end()) return false;
        const json::Value rows = input_value_json(a->second);
        if (!rows.is_array() || rows.items().size() != order) return false;
        std::vector<double> coefficients = {1.0};
        for (std::size_t k : run) {
            // (s - r) times the polynomial so far.
            std::vector<double> next(coefficients.size() + 1, 0.0);
            for (std::size_t i = 0; i < coefficients.size(); ++i) {
                next[i] += coefficients[i];
                next[i + 1] -= T_[k].value * coefficients[i];
            }
            coefficients = std::move(next);
        }
        std::vector<json::Value> items;
        for (double c : coefficients) items.push_back(double_json(c == 0.0 ? 0.0 : c));
        for (std::size_t k : run) used_[k] = true;
        place(target->symbol, InputValue::json(json::Value::array(std::move(items))));
        soft_doubt(target->symbol + " is formed from the poles");
        return true;
    }

    // A free list input of poles or roots.
    bool takes_roots() {
        for (const InputSpec& in : proc_.inputs) {
            if (!is_list_type(in) || placed_.contains(std::string_view(in.symbol)) || polynomial_input(in)) continue;
            for (const std::string& w : words_of(in.meaning))
                if (w == "pole" || w == "root" || w == "eigenvalue" || w == "zero") return true;
        }
        return false;
    }

    std::optional<json::Value> number_run(std::size_t t) {
        const std::size_t n = T_.size();
        if (!std::isfinite(T_[t].value)) return std::nullopt;
        std::vector<std::size_t> run = {t};
        while (true) {
            std::size_t q = run.back() + 1;
            bool comma = false, and_met = false;
            if (q < n && T_[q].text == ",") {
                comma = true;
                ++q;
            }
            if (q < n && T_[q].lower == "and") {
                and_met = true;
                ++q;
                // "1, 2 and 3, 4": the number after "and" begins a new list.
                if (q + 1 < n && T_[q + 1].text == ",") break;
            }
            if (!comma && !and_met) break;
            if (q >= n || T_[q].kind != TokenKind::number || used_[q] || !std::isfinite(T_[q].value)) break;
            if (run.size() >= 2000) break;
            run.push_back(q);
            if (and_met) break;
        }
        if (run.size() < 3) return std::nullopt;
        std::vector<json::Value> items;
        items.reserve(run.size());
        for (std::size_t k : run) {
            items.push_back(double_json(T_[k].value));
            used_[k] = true;
        }
        return json::Value::array(std::move(items));
    }

    // ---- Stated numbers: "a mass of 3 kg", "a damping ratio of 0.5" ----

    void stated_numbers() {
        const std::size_t n = T_.size();
        std::vector<StatedNumber> numbers;
        for (std::size_t p = 0; p < n; ++p) {
            if (T_[p].kind != TokenKind::number || used_[p] || (p > 0 && T_[p - 1].text == "^")) continue;
            if (response_argument(p)) continue;
            if (wording_number(p) || function_notation(p)) continue;
            StatedNumber s;
            s.position = p;
            s.unit = stated_unit_after(T_, p);
            s.percent = percent_after(p);
            const std::size_t skip = s.percent ? 1 : (s.unit ? s.unit->count : 0);
            s.context = value_context_words(T_, p, skip);
            // A number's unit is no word of the question's request.
            for (std::size_t k = p + 1; k <= p + skip && k < n; ++k) used_[k] = true;
            numbers.push_back(std::move(s));
        }
        std::vector<const InputSpec*> inputs;
        std::size_t cursor = 0;
        while (const InputSpec* in = next_free_number_input(proc_.inputs, placed_, cursor)) inputs.push_back(in);
        std::vector<const WordSet*> words;
        for (const InputSpec* in : inputs) words.push_back(&words_of_input(*in));
        // A word two inputs share ("ultimate" of the ultimate gain and the
        // ultimate period) tells neither from the other: it counts half, so
        // the word they do not share decides.
        std::vector<WordSet> shared(inputs.size());
        for (std::size_t j = 0; j < inputs.size(); ++j)
            for (const std::string& w : *words[j])
                for (std::size_t k = 0; k < inputs.size(); ++k)
                    if (k != j && words[k]->contains(std::string_view(w))) {
                        shared[j].insert(w);
                        break;
                    }

        std::vector<std::vector<float>> rows;
        for (const StatedNumber& s : numbers) {
            std::vector<float>& row = rows.emplace_back(inputs.size(), 0.0f);
            const double x = T_[s.position].value;
            if (!std::isfinite(x)) continue;
            for (std::size_t j = 0; j < inputs.size(); ++j) {
                if (!unit_fits(*inputs[j], s.unit)) continue;
                if (inputs[j]->type == "integer" && (!integral(x) || s.percent)) continue;
                row[j] = context_score(s.context, *words[j], index_.idf) -
                         0.5f * context_score(s.context, shared[j], index_.idf);
                // A unit of the input's dimension tells as much as a word.
                if (s.unit && !zero_dimension(s.unit->unit.dim)) row[j] += kUnitScore;
            }
        }
        Placement placement = place_values(rows, 1.5f);
        std::vector<std::pair<std::size_t, std::size_t>> pairs = placement.pairs;
        std::size_t left = placement.rows.size();
        if (placement.rows.size() == 1) {
            const std::size_t r = placement.rows[0];
            std::optional<std::size_t> lone;
            std::size_t required = 0;
            for (std::size_t c : placement.columns)
                if (inputs[c]->required && required++ == 0) lone = c;
            const bool silent = std::all_of(rows[r].begin(), rows[r].end(), [](float v) { return v == 0.0f; });
            if (required == 1 && silent && lone_number_fits(numbers[r], *inputs[*lone])) {
                pairs.emplace_back(r, *lone);
                left = 0;
            }
        }
        // A percent that no words place goes to the one input left whose
        // meaning writes a percent ("settling band: 2% (default) or 5%").
        for (std::size_t r : placement.rows) {
            if (!numbers[r].percent ||
                std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == r; }))
                continue;
            std::optional<std::size_t> only;
            std::size_t count = 0;
            for (std::size_t c : placement.columns) {
                const bool taken =
                    std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.second == c; });
                const std::string meaning = lower_case(inputs[c]->meaning);
                if (!taken && !kind_dimension(*inputs[c]) &&
                    (meaning.find('%') != std::string::npos || meaning.find("percent") != std::string::npos) &&
                    count++ == 0)
                    only = c;
            }
            if (count == 1) {
                pairs.emplace_back(r, *only);
                --left;
            }
        }

        std::vector<WordSet> output_sets;
        for (const OutputSpec& out : proc_.outputs) {
            WordSet set = word_set(words_of(out.meaning));
            const std::string symbol = lower_case(out.symbol);
            for (std::string_view piece : split_text(symbol, '_')) set.insert(normalize_word(piece));
            output_sets.push_back(std::move(set));
        }
        const std::vector<std::size_t> asked_numbers = numbers_in_asked_phrase();
        for (const auto& [r, c] : pairs) {
            const StatedNumber& s = numbers[r];
            // A number of the asked phrase ("the exact 2 % settling time")
            // qualifies the result it goes with.
            if (std::find(asked_numbers.begin(), asked_numbers.end(), s.position) != asked_numbers.end()) continue;
            std::vector<ContextWord> near = phrase_before(s.position);
            // and the word right after the number and its unit.
            for (const ContextWord& w : s.context)
                if (w.weight == 1.5f) near.push_back(w);
            const float own = context_score(near, *words[c], index_.idf);
            for (const WordSet& set : output_sets)
                if (context_score(near, set, index_.idf) > own) {
                    doubt("the words before " + T_[s.position].text + " describe a result, not " + inputs[c]->symbol);
                    break;
                }
        }
        for (const auto& [r, c] : pairs) place(inputs[c]->symbol, stated_value(numbers[r], *inputs[c]));
        reading_.unread += left;
        // A number left over whose words name an input that takes another
        // unit: that input's refusal says which unit it takes ("a sampling
        // period of 0.1 kg").
        for (std::size_t r : placement.rows) {
            const StatedNumber& s = numbers[r];
            if (!s.unit || zero_dimension(s.unit->unit.dim) || left == 0) continue;
            const InputSpec* named = nullptr;
            float best = 0.0f;
            for (std::size_t j = 0; j < inputs.size(); ++j) {
                const float score = context_score(s.context, *words[j], index_.idf);
                if (score > best) best = score, named = inputs[j];
            }
            if (!named || kind_dimension(*named) || unit_fits(*named, s.unit)) continue;
            auto converted = convert_stated_unit(T_[s.position].value, s.unit->text, *named, model_.kinds);
            if (!converted.ok() &&
                std::find(reading_.doubts.begin(), reading_.doubts.end(), converted.error()) == reading_.doubts.end())
                doubt(converted.error());
        }
    }

    // The positions of the numbers written in the asked range before its
    // last asked word.
    std::vector<std::size_t> numbers_in_asked_phrase() const {
        std::vector<std::size_t> out;
        const auto [from, to] = asked_range(T_);
        std::size_t last_word = from;
        for (std::size_t k = from; k < to && k < T_.size(); ++k) {
            if (T_[k].kind == TokenKind::word && is_connector_word(T_[k].lower)) break;
            if (T_[k].kind == TokenKind::word) last_word = k;
        }
        for (std::size_t k = from; k < last_word; ++k)
            if (T_[k].kind == TokenKind::number) out.push_back(k);
        // A percentage right after the asked words, or in brackets there,
        // qualifies them too: "settling time 2%", "Ts (2%)".
        std::size_t after = last_word + 1;
        if (after < T_.size() && T_[after].text == "(") ++after;
        if (last_word >= from && after + 1 < T_.size() && T_[after].kind == TokenKind::number &&
            T_[after + 1].text == "%")
            out.push_back(after);
        return out;
    }

    // The argument of a response written as a function of time, "y(2)",
    // "x(1.5)": the time t of a capability that takes it, placed here;
    // false for any other number.
    bool response_argument(std::size_t p) {
        if (p < 2 || p + 1 >= T_.size() || T_[p - 1].space_before || T_[p - 2].kind != TokenKind::word) return false;
        const std::string& name = T_[p - 2].lower;
        if (name != "y" && name != "x" && name != "c") return false;
        if (T_[p - 1].text != "(" || T_[p + 1].text != ")" || !std::isfinite(T_[p].value)) return false;
        const auto input = std::find_if(proc_.inputs.begin(), proc_.inputs.end(),
                                        [](const InputSpec& in) { return in.symbol == "t"; });
        if (input == proc_.inputs.end() || placed_.contains(std::string_view(input->symbol)) || !is_number_type(*input))
            return false;
        used_[p] = true;
        place(input->symbol, InputValue::number(T_[p].value));
        return true;
    }

    // A number written as the argument of a name, "G(0)" or "y(1)":
    // notation, not a value.
    bool function_notation(std::size_t p) const {
        return p >= 2 && p + 1 < T_.size() && T_[p - 1].text == "(" && !T_[p - 1].space_before &&
               T_[p - 2].kind == TokenKind::word && T_[p + 1].text == ")";
    }

    // A number the capability's name or results write with the same
    // neighbour ("encirclements of -1", "10-90 % rise time"): part of the
    // wording, not a value.
    bool wording_number(std::size_t p) {
        if (!wording_tokens_) {
            std::vector<std::vector<Token>> texts = {*text_tokens(proc_.name)};
            for (const OutputSpec& o : proc_.outputs) texts.push_back(*text_tokens(o.meaning));
            wording_tokens_ = std::move(texts);
        }
        for (const std::vector<Token>& text : *wording_tokens_)
            for (std::size_t k = 0; k < text.size(); ++k) {
                if (text[k].kind != TokenKind::number || text[k].text != T_[p].text) continue;
                const bool before = k > 0 && p > 0 && text[k - 1].lower == T_[p - 1].lower;
                const bool after = k + 1 < text.size() && p + 1 < T_.size() && text[k + 1].lower == T_[p + 1].lower;
                if (before || after) return true;
                // The pair of numbers of a name written with a blank or a
                // dash between them alike: "10 90 rise time", "10-90 %".
                const auto number_after = [](const auto& tokens, std::size_t at) -> const Token* {
                    std::size_t q = at + 1;
                    if (q < tokens.size() && tokens[q].text == "-") ++q;
                    return q < tokens.size() && tokens[q].kind == TokenKind::number ? &tokens[q] : nullptr;
                };
                const auto number_before = [](const auto& tokens, std::size_t at) -> const Token* {
                    std::size_t q = at;
                    if (q > 0 && tokens[q - 1].text == "-") --q;
                    return q > 0 && tokens[q - 1].kind == TokenKind::number ? &tokens[q - 1] : nullptr;
                };
                const Token* mine = number_after(text, k);
                const Token* theirs = number_after(T_, p);
                if (mine && theirs && remove_char(mine->text, '-') == remove_char(theirs->text, '-')) return true;
                mine = number_before(text, k);
                theirs = number_before(T_, p);
                if (mine && theirs && remove_char(mine->text, '-') == remove_char(theirs->text, '-')) return true;
            }
        return false;
    }

    // The words of the phrase a number ends: back from it up to the second
    // stop word ("a final speed ratio of 0.5" gives ratio, speed, final;
    // "phase of a first-order lag at 1 rad/s" gives lag, first, order).
    std::vector<ContextWord> phrase_before(std::size_t p) const {
        std::vector<ContextWord> out;
        std::size_t stops = 0;
        for (std::size_t k = p; k-- > 0;) {
            const Token& t = T_[k];
            if (t.kind == TokenKind::number || t.kind == TokenKind::list || is_symbol(t, ".?!;,")) break;
            if (t.kind != TokenKind::word) continue;
            // What is evaluated "at" a value, or the words before the
            // clause of the value, are no name of the value ("the settling
            // time with a 5% band").
            if (t.lower == "and" || t.lower == "at" || opens_clause(t) || (is_stop_word(t.lower) && ++stops == 2))
                break;
            if (is_stop_word(t.lower)) continue;
            for (std::string_view piece : split_text(t.lower, '-')) {
                const std::string w = normalize_word(remove_char(piece, '\''));
                if (!w.empty() && !is_stop_word(w)) out.push_back({w, 1.0f});
            }
        }
        return out;
    }

    // The unit written after a number suits an input: of the input's own
    // dimension, or none or dimensionless for a dimensionless input.
    bool unit_fits(const InputSpec& in, const std::optional<UnitAfter>& u) {
        if (const auto dim = kind_dimension(in)) return u && u->unit.dim == *dim;
        if (!u || zero_dimension(u->unit.dim)) return true;
        return unit_of(in) && convert_stated_unit(1.0, u->text, in, model_.kinds).ok();
    }

    // The unit of an input named by its meaning, made once per reading.
    const std::optional<InputUnit>& unit_of(const InputSpec& in) {
        auto [it, fresh] = input_units_.try_emplace(&in);
        if (fresh) it->second = input_unit(in, model_.kinds);
        return it->second;
    }

    // The one number no words place may still go to the one required input
    // left when that input is a plain value ("the value 5") and no output's
    // words stand around the number.
    bool lone_number_fits(const StatedNumber& s, const InputSpec& in) {
        const double x = T_[s.position].value;
        if (!std::isfinite(x) || kind_dimension(in)) return false;
        if (in.type == "integer" && !integral(x)) return false;
        if (s.unit && !zero_dimension(s.unit->unit.dim)) return false;
        for (const std::string& w : words_of(in.meaning))
            if (!is_list_noun(w) && char_count(w) != 1) return false;
        for (const OutputSpec& out : proc_.outputs)
            if (context_score(s.context, word_set(words_of(out.meaning)), index_.idf) > 0.0f) return false;
        return true;
    }

    InputValue stated_value(const StatedNumber& s, const InputSpec& in) const {
        const Token& t = T_[s.position];
        if (kind_dimension(in)) return InputValue::text(t.text + " " + (s.unit ? s.unit->text : std::string()));
        if (s.unit && !zero_dimension(s.unit->unit.dim))
            if (auto converted = convert_stated_unit(t.value, s.unit->text, in, model_.kinds); converted.ok())
                return InputValue::number(converted.value().value);
        if (s.percent && lower_case(in.meaning).find("percent") == std::string::npos)
            return InputValue::number(t.value / 100.0);
        if (in.type == "integer") return InputValue::integer(saturating_int(t.value));
        return InputValue::number(t.value);
    }

    // ---- An order written as an ordinal: "second-order", "a third order" ----

    // The one free integer input whose meaning says "order" takes the
    // ordinal written before "order"; ordinals that disagree place nothing.
    void ordinal_order() {
        static constexpr std::array<std::string_view, 6> kOrdinals = {"first",  "second", "third",
                                                                      "fourth", "fifth",  "sixth"};
        const InputSpec* order = nullptr;
        for (const InputSpec& in : proc_.inputs) {
            if (in.type != "integer" || placed_.contains(std::string_view(in.symbol))) continue;
            const std::vector<std::string>& words = words_of(in.meaning);
            if (std::find(words.begin(), words.end(), "order") == words.end()) continue;
            if (order) return;
            order = &in;
        }
        if (!order) return;
        std::optional<std::size_t> found;
        for (std::size_t k = 0; k < T_.size(); ++k) {
            if (T_[k].kind != TokenKind::word) continue;
            const std::vector<std::string> pieces = hyphen_pieces(T_[k].lower);
            std::string_view ordinal;
            if (pieces.size() == 2 && pieces[1] == "order")
                ordinal = pieces[0];
            else if (pieces.size() == 1 && k + 1 < T_.size() && T_[k + 1].lower == "order")
                ordinal = T_[k].lower;
            const auto at = std::find(kOrdinals.begin(), kOrdinals.end(), ordinal);
            if (ordinal.empty() || at == kOrdinals.end()) continue;
            const std::size_t n = static_cast<std::size_t>(at - kOrdinals.begin()) + 1;
            if (found && *found != n) return;
            found = n;
        }
        if (found) place(order->symbol, InputValue::integer(static_cast<std::int64_t>(*found)));
    }

    // ---- A gain of 1 written in words: "unity DC gain", "a unity-gain lag" ----

    // The one free number input whose meaning names a gain takes 1; "unity
    // gain crossover" and "unity-gain frequency" name a frequency instead.
    void unity_gain() {
        bool said = false;
        for (std::size_t k = 0; k < T_.size() && !said; ++k) {
            if (T_[k].kind != TokenKind::word || used_[k]) continue;
            std::size_t next = k + 1;
            if (T_[k].lower == "unity-gain") {
                said = true;
            } else if (T_[k].lower == "unity" && next < T_.size()) {
                if (T_[next].lower == "dc" || T_[next].lower == "steady-state" || T_[next].lower == "static") ++next;
                said = next < T_.size() && T_[next].lower == "gain";
                ++next;
            }
            if (said && next < T_.size() && T_[next].kind == TokenKind::word) {
                const std::string w = normalize_word(T_[next].lower);
                if (w == "crossover" || w == "frequency" || w == "bandwidth" || w == "margin") said = false;
            }
        }
        if (!said) return;
        const InputSpec* gain = nullptr;
        for (const InputSpec& in : proc_.inputs) {
            if (!is_number_type(in) || placed_.contains(std::string_view(in.symbol)) || kind_dimension(in)) continue;
            const std::vector<std::string>& words = words_of(in.meaning);
            if (std::find(words.begin(), words.end(), "gain") == words.end()) continue;
            if (gain) return;  // two gains: which one is 1 is not said
            gain = &in;
        }
        if (gain) place(gain->symbol, InputValue::number(1.0));
    }

    // ---- Choices: option words written in the question ----

    void choices() {
        const std::vector<std::string> written = token_words(T_);
        std::size_t cursor = 0;
        while (const InputSpec* in = next_free_choice_input(proc_.inputs, placed_, cursor)) {
            std::vector<std::size_t> options;
            for (std::size_t k = 0; k < in->choices.size(); ++k) {
                const std::vector<std::string> words = phrase_words(in->choices[k]);
                if (!words.empty() && words.size() <= written.size() &&
                    std::search(written.begin(), written.end(), words.begin(), words.end()) != written.end())
                    options.push_back(k);
            }
            if (options.empty()) {
                std::size_t at = 0;
                while (auto k = next_phrase_in(in->choices, at, pieces_)) options.push_back(*k);
            }
            if (options.size() == 1)
                place(in->symbol, InputValue::text(in->choices[options[0]]));
            else if (options.size() >= 2)
                doubt("several values of " + in->symbol + " are written");
        }
    }

    // ---- The reading's lists, and optional inputs the question mentions ----

    // A number written as a word that no step reads: "five times", "ten
    // times", "a factor of five", "twice", "half"; its text as written.
    std::optional<std::string> unread_number_word() const {
        static constexpr std::array<std::string_view, 17> kCardinals = {
            "two",    "three",  "four",   "five",  "six",   "seven",   "eight",    "nine",   "ten",
            "eleven", "twelve", "twenty", "fifty", "forty", "hundred", "thousand", "fifteen"};
        const auto cardinal = [](std::string_view w) {
            return std::find(kCardinals.begin(), kCardinals.end(), w) != kCardinals.end();
        };
        for (std::size_t k = 0; k < T_.size(); ++k) {
            const Token& t = T_[k];
            if (used_[k] || t.kind != TokenKind::word) continue;
            if (t.lower == "twice" || t.lower == "thrice" || t.lower == "half") return t.text;
            const std::vector<std::string> pieces = hyphen_pieces(t.lower);
            if (pieces.size() == 2 && cardinal(pieces[0]) && (pieces[1] == "fold" || pieces[1] == "times"))
                return t.text;
            if (!cardinal(t.lower)) continue;
            if (k + 1 < T_.size() && (T_[k + 1].lower == "times" || T_[k + 1].lower == "fold"))
                return t.text + " " + T_[k + 1].text;
            if (k >= 2 && T_[k - 1].lower == "of" && T_[k - 2].lower == "factor") return "a factor of " + t.text;
        }
        return std::nullopt;
    }

    void placed_and_needs() {
        // A number word left unread while an optional input keeps its
        // default: the question may set that input in words.
        if (const auto word = unread_number_word())
            for (const InputSpec& in : proc_.inputs)
                if (!in.required && is_number_type(in) && !placed_.contains(std::string_view(in.symbol))) {
                    doubt("'" + *word + "' is not read, and the optional input " + in.symbol + " keeps its default");
                    break;
                }
        for (const InputSpec& in : proc_.inputs) {
            if (auto it = placed_.find(std::string_view(in.symbol)); it != placed_.end()) {
                reading_.placed.emplace_back(in.symbol, it->second);
            } else if (in.required) {
                reading_.needs.push_back(in.symbol);
            } else if (in.type != "choice") {
                for (const std::string& w : words_of(in.meaning)) {
                    if (is_list_noun(w) || !heard_.contains(std::string_view(w)) || !rare(w)) continue;
                    // A word the capability's name or results hold says
                    // nothing of the optional input ("settling" of "settling
                    // band" in a question about the settling time).
                    if (name_and_output_words().contains(std::string_view(w)) || own_symbol(w)) continue;
                    soft_doubt("the question mentions '" + w + "' of the optional input " + in.symbol +
                               ", which is not read");
                    break;
                }
            }
        }
    }

    // ---- The asked output, and the words that single it out ----

    // "the zero or the pole?", "Ti or Td?": another output named after an
    // "or" of the asked words, beside the target.
    std::optional<std::string> other_asked_choice() const {
        const auto [from, to] = asked_range(T_);
        for (std::size_t k = from; k + 1 < to && k + 1 < T_.size(); ++k) {
            if (T_[k].lower != "or") continue;
            std::size_t w = k + 1;
            while (w < to && w < T_.size() && (T_[w].lower == "the" || T_[w].lower == "a" || T_[w].lower == "an")) ++w;
            if (w >= T_.size() || T_[w].kind != TokenKind::word) continue;
            const std::string word = normalize_word(T_[w].lower);
            for (const OutputSpec& out : proc_.outputs) {
                if (out.symbol == *reading_.target) continue;
                std::size_t cursor = 0;
                const bool named = names_symbol(word, out.symbol) ||
                                   (is_label_word(word) && output_for_word(std::span(&out, 1), word, cursor));
                if (named) return out.symbol;
            }
        }
        return std::nullopt;
    }

    void asked_output() {
        reading_.target = find_asked_output(proc_, T_);
        target_unsure_ = true;
        if (!reading_.target) {
            // The primary result answers a question that names no result;
            // one that names other results of this capability and asks none
            // of them is not answered by the primary one.
            std::vector<std::string> named;
            bool primary = false;
            for (const OutputSpec& out : proc_.outputs) {
                const auto meaning_tokens = text_tokens(out.meaning);
                const std::vector<Token>& meaning = *meaning_tokens;
                const std::vector<std::string> head = asked_phrase(meaning, 0, meaning.size()).head;
                const std::string last = head.empty() ? std::string() : normalize_word(head.back());
                const bool said = std::any_of(pieces_.begin(), pieces_.end(), [&](const std::string& w) {
                    return (!last.empty() && is_label_word(last) && w == last) ||
                           (char_count(out.symbol) >= 2 && names_symbol(w, out.symbol));
                });
                if (!said) continue;
                if (out.symbol == proc_.primary) primary = true;
                named.push_back(out.symbol);
            }
            if (!named.empty() && !primary) {
                std::string list;
                for (const std::string& n : named) list += (list.empty() ? "" : ", ") + n;
                doubt("the question names " + list + " but asks for none of them");
            } else {
                soft_doubt("the question does not name a result this capability gives");
            }
            return;
        }
        if (const auto other = other_asked_choice()) {
            doubt("the question asks for " + *reading_.target + " or " + *other + " and chooses neither");
            return;
        }
        const OutputSpec* out = target_output();
        if (!out) return;
        const auto meaning_tokens = text_tokens(out->meaning);
        const std::vector<Token>& meaning = *meaning_tokens;
        const std::vector<std::string> phrase = asked_phrase(meaning, 0, meaning.size()).head;
        target_unsure_ = false;
        if (phrase.size() < 2) return;
        // The result that the capability's name stands for (no asked word
        // names it) has no qualifier the question should say.
        WordSet target_words = word_set(words_of(out->meaning));
        // The pieces view the lowered symbol, which must outlive the loop.
        const std::string symbol = lower_case(out->symbol);
        for (std::string_view piece : split_text(symbol, '_')) target_words.insert(normalize_word(piece));
        const bool named = std::any_of(asked_terms().begin(), asked_terms().end(), [&](const std::string& w) {
            return target_words.contains(std::string_view(w)) || names_symbol(w, out->symbol);
        });
        if (!named) return;
        // "damped natural frequency" asked as "natural frequency"; a word no
        // other capability uses tells nothing apart.
        const float unique = std::log(static_cast<float>(index_.entries.size()) + 1.0f);
        for (std::size_t k = 0; k + 1 < phrase.size(); ++k)
            for (const std::string& piece : hyphen_pieces(phrase[k]))
                if (is_label_word(piece) && !ordinary_word(piece) && !heard_.contains(std::string_view(piece)) &&
                    !(index_.idf.contains(std::string_view(piece)) && index_.idf.at(piece) >= unique)) {
                    soft_doubt("the result is the '" + piece + "' one, which the question does not say");
                    target_unsure_ = true;
                    return;
                }
    }

    // The content words of the procedure's name, hyphen pieces included.
    const WordSet& name_words() { return words().name_words; }

    // The asked words of the question, normalised, with their hyphen
    // pieces; for a yes-or-no question its words.
    const std::vector<std::string>& asked_terms() {
        if (asked_terms_) return *asked_terms_;
        std::vector<std::string> terms;
        std::vector<std::string> words = asked_words(T_);
        if (words.empty()) words = yes_no_words(T_);
        for (const std::string& w : words) {
            terms.push_back(normalize_word(w));
            if (w.find('-') != std::string::npos)
                for (const std::string& piece : hyphen_pieces(w)) terms.push_back(piece);
        }
        asked_terms_ = std::move(terms);
        return *asked_terms_;
    }

    const OutputSpec* target_output() const {
        if (!reading_.target) return nullptr;
        for (const OutputSpec& out : proc_.outputs)
            if (out.symbol == *reading_.target) return &out;
        return nullptr;
    }

    // ---- A telling word of the question this capability does not mention ----

    // A word that is an option of one of this procedure's choice inputs.
    bool own_option(std::string_view w) const {
        for (const InputSpec& in : proc_.inputs)
            for (const std::string& option : in.choices)
                if (normalize_word(lower_case(option)) == w) return true;
        return false;
    }

    // A word that names one of this procedure's own inputs or outputs.
    bool own_symbol(std::string_view w) const {
        return std::any_of(proc_.outputs.begin(), proc_.outputs.end(),
                           [&](const OutputSpec& o) { return names_symbol(w, o.symbol); }) ||
               std::any_of(proc_.inputs.begin(), proc_.inputs.end(),
                           [&](const InputSpec& in) { return names_symbol(w, in.symbol); });
    }

    // The words of the procedure's name and outputs, made once per reading.
    const WordSet& name_and_output_words() { return words().name_and_output_words; }

    // The words of the procedure's name, topic, outputs, inputs and
    // keywords, made once per reading.
    const WordSet& result_words() { return words().result_words; }

    void foreign_words() {
        const auto at = index_.positions.find(std::string_view(proc_.key));
        if (at == index_.positions.end()) return;
        const std::optional<std::size_t> entry = at->second;
        // A word the entry holds in another form ("percentage" of
        // "percent") or an option of an input ("PI") is no foreign word.
        auto lacks = [&](std::string_view w) {
            if (entry_has_word(index_.entries, *entry, w) || own_option(w)) return false;
            if (char_count(w) < 5) return true;
            for (const IndexField& f : index_.entries[*entry].fields)
                for (const std::string& u : f.words) {
                    const std::string_view shorter = u.size() < w.size() ? std::string_view(u) : w;
                    const std::string_view longer = u.size() < w.size() ? w : std::string_view(u);
                    if (char_count(shorter) >= 5 && longer.starts_with(shorter)) return false;
                }
            return true;
        };
        std::optional<std::string> found;
        for (std::size_t k = 0; k < T_.size(); ++k) {
            const Token& t = T_[k];
            if (used_[k] || !capital_token(t, true)) continue;
            std::string w = normalize_word(t.lower);
            if (index_.idf.contains(std::string_view(w)) && lacks(w)) {
                found = std::move(w);
                break;
            }
        }
        if (!found) {
            const auto [start, end] = request_span(T_);
            for (std::size_t k = start; k < end && !found; ++k) {
                const Token& t = T_[k];
                // Values, their units and expressions are read already.
                if (used_[k]) continue;
                if (is_symbol(t, "/+*|")) {
                    if (lacks(t.text)) found = t.text;
                    continue;
                }
                if (t.kind != TokenKind::word) continue;
                const bool capitals = capital_token(t, false);
                for (std::string_view piece : split_text(t.lower, '-')) {
                    std::string w = normalize_word(remove_char(piece, '\''));
                    if (is_stop_word(w) || char_count(w) < 2 || own_symbol(w) || ordinary_word(w)) continue;
                    // "a first-order lag" is a first-order system, not a
                    // lag compensator.
                    if (w == "lag" && k > 0 && T_[k - 1].lower.ends_with("order")) continue;
                    // A rare word tells only when it is a word of another
                    // capability's key ("system", "unit", "criterion" are
                    // none).
                    const bool telling =
                        capitals || is_operation_word(w) || (rare(w) && index_.key_words.contains(std::string_view(w)));
                    if (telling && lacks(w)) {
                        found = std::move(w);
                        break;
                    }
                }
            }
        }
        if (found) doubt("the question asks about '" + *found + "', which this capability does not mention");
    }

    // ---- Words that tell this capability from those of the same inputs ----

    // The model's procedure of a key: where the index puts it when the model
    // is the one the index was built from, else the first of that key.
    const ProcedureSpec* procedure_of(std::string_view key) const {
        if (auto at = index_.positions.find(key); at != index_.positions.end()) {
            const std::size_t relations = model_.relations.size();
            if (at->second >= relations && at->second - relations < model_.procedures.size()) {
                const ProcedureSpec& p = model_.procedures[at->second - relations];
                if (p.key == key) return &p;
            }
        }
        return find_procedure(model_.procedures, key);
    }

    // The question says a word of this capability's key that the other's
    // key lacks ("DLQR" of ctrl_dlqr against ctrl_lqr).
    bool key_said(const ProcedureSpec& other, const WordSet& other_name, const WordSet& plain) const {
        const auto theirs_words = text_words(replace_char(other.key, '_', ' '));
        const std::vector<std::string>& theirs = *theirs_words;
        for (const std::string& w : *text_words(replace_char(proc_.key, '_', ' ')))
            if (w != "ctrl" && char_count(w) >= 3 && rare(w) &&
                std::find(theirs.begin(), theirs.end(), w) == theirs.end() &&
                !other_name.contains(std::string_view(w)) && plain.contains(std::string_view(w)))
                return true;
        return false;
    }

    void same_inputs() {
        const std::vector<std::string> keys = same_signature_capabilities(index_, proc_.inputs);
        if (keys.size() < 2) return;
        WordSet plain, hyphenated;
        for (const Token& t : T_) {
            if (t.kind != TokenKind::word) continue;
            std::string w = remove_char(t.lower, '\'');
            if (w.find('-') == std::string::npos)
                plain.insert(normalize_word(w));
            else
                hyphenated.insert(std::move(w));
        }
        const auto own_labels = text_labels(proc_.name);
        const std::vector<LabelCandidate>& own = *own_labels;
        std::size_t looked = 0;
        for (const std::string& key : keys) {
            if (key == proc_.key) continue;
            if (looked++ == 64) break;
            const ProcedureSpec* other = procedure_of(key);
            if (!other) continue;
            // The index holds the label words of every name it was built
            // from; a name it does not know has its words taken here.
            const auto at = index_.positions.find(std::string_view(key));
            WordSet computed;
            const WordSet* theirs = &computed;
            if (at != index_.positions.end() && at->second < index_.name_labels.size() &&
                index_.entries[at->second].name == other->name) {
                theirs = &index_.name_labels[at->second];
            } else {
                for (const LabelCandidate& c : *text_labels(other->name)) computed.insert(c.word);
            }
            std::vector<const LabelCandidate*> telling;
            for (const LabelCandidate& c : own)
                if (!theirs->contains(std::string_view(c.word))) telling.push_back(&c);
            if (telling.empty()) continue;
            sort_label_candidates(telling);
            // Continuous time is what a question means unless it says
            // discrete ("LQR gain for A = ..." is the continuous one) or
            // writes a polynomial in z.
            const bool discrete = heard_.contains(std::string_view("discrete")) ||
                                  std::any_of(values_.expressions.begin(), values_.expressions.end(),
                                              [](const WrittenExpression& e) { return e.value.variable == "z"; });
            const auto said_term = [&](const LabelCandidate* c) {
                if (c->word == "continuous" && !discrete) return true;
                if (c->word == "discrete" && discrete) return true;
                if (!c->whole) return heard_.contains(std::string_view(c->word));
                if (plain.contains(std::string_view(c->word)) || hyphenated.contains(std::string_view(*c->whole)))
                    return true;
                // "zero-order" says the "zero" of "zero-order-hold": a
                // hyphenated word whose pieces run in the whole word.
                const std::vector<std::string> whole = hyphen_pieces(*c->whole);
                for (const std::string& h : hyphenated) {
                    const std::vector<std::string> pieces = hyphen_pieces(h);
                    if (std::find(pieces.begin(), pieces.end(), c->word) == pieces.end()) continue;
                    if (std::search(whole.begin(), whole.end(), pieces.begin(), pieces.end()) != whole.end())
                        return true;
                }
                return false;
            };
            const bool said =
                std::any_of(telling.begin(), telling.end(), said_term) || key_said(*other, *theirs, plain);
            // When the question says the words of neither, the reading
            // whose result it names in full is the one meant ("settling
            // time" is the rule's, not the "exact settling time").
            bool theirs_said = false;
            if (!said) {
                const auto other_labels = text_labels(other->name);
                const std::vector<LabelCandidate>& other_terms = *other_labels;
                // The question says the other's whole name ("the lead
                // compensator" of "Lead compensator" against "Lead
                // compensator gain").
                theirs_said =
                    !other_terms.empty() && std::all_of(other_terms.begin(), other_terms.end(),
                                                        [&](const LabelCandidate& c) { return said_term(&c); });
                WordSet own_words;
                for (const LabelCandidate& c : own) own_words.insert(c.word);
                // A word of this capability's results says nothing of the
                // other ("damped frequency" is a result of both).
                for (const LabelCandidate& c : other_terms)
                    if (!own_words.contains(std::string_view(c.word)) && said_term(&c) &&
                        !result_words().contains(std::string_view(c.word)))
                        theirs_said = true;
            }
            // A name that opens with a word the other lacks, where the
            // other opens with a word of this one, names a variant of the
            // other ("Exact settling time" of "Settling time").
            const auto other_labels = text_labels(other->name);
            const std::vector<LabelCandidate>& other_terms = *other_labels;
            const bool variant =
                !said && own.size() > 2 && !other_terms.empty() &&
                !theirs->contains(std::string_view(own.front().word)) &&
                std::equal(other_terms.begin(), other_terms.begin() + std::min<std::size_t>(2, other_terms.size()),
                           own.begin() + 1,
                           [](const LabelCandidate& a, const LabelCandidate& b) { return a.word == b.word; });
            // A discrete capability whose twin is continuous is no reading
            // of a question that says nothing of discrete time.
            const bool discrete_twin =
                !discrete && std::any_of(telling.begin(), telling.end(),
                                         [](const LabelCandidate* c) { return c->word == "discrete"; });
            if (!said && (theirs_said || target_unsure_ || variant || discrete_twin)) {
                doubt("the question does not say '" + telling[0]->word + "', which tells this capability from " +
                      other->name);
                return;
            }
        }
    }

    // ---- The asked phrase, the fit, and asked words this capability lacks ----

    // A token of an expression, a complex number, a dead time or a matrix
    // the question writes.
    bool within_written_value(std::size_t k) const {
        const auto in = [k](const auto& values) {
            return std::any_of(values.begin(), values.end(), [k](const auto& v) { return k >= v.begin && k < v.end; });
        };
        return in(values_.expressions) || in(values_.complexes) || in(values_.delays) || in(values_.matrices);
    }

    void asked_phrase_fit() {
        const auto [from, end] = asked_range(T_);
        // The values and expressions read are no asked words ("of G(s)" qualifies
        // nothing).
        std::vector<Token> masked(T_.begin(), T_.end());
        for (std::size_t k = 0; k < masked.size(); ++k)
            if (used_[k] && masked[k].kind == TokenKind::word) masked[k].kind = TokenKind::symbol;
        // Nor are the words that name a value read ("overshoot for a damping
        // ratio of 0.5" asks the overshoot): a given quantity, not the asked one.
        for (std::size_t k = 0; k < masked.size(); ++k) {
            if (T_[k].kind != TokenKind::number || within_written_value(k)) continue;
            std::size_t j = k;
            while (j > 0 && (T_[j - 1].text == "=" || T_[j - 1].lower == "of" || T_[j - 1].lower == "is")) --j;
            const std::size_t last = j;
            while (j > 0 && last - j < 3) {
                const Token& w = T_[j - 1];
                if (w.kind != TokenKind::word || is_connector_word(w.lower) || is_stop_word(w.lower) ||
                    is_phrase_verb(w.lower) || request_word_at(T_, j - 1))
                    break;
                --j;
            }
            // Only a quantity that a connector brings in ("for a damping
            // ratio of 0.5", "with a gain of 2"); "the mean of 1, 2" asks.
            std::size_t before = j;
            while (before > 0 &&
                   (T_[before - 1].lower == "a" || T_[before - 1].lower == "an" || T_[before - 1].lower == "the"))
                --before;
            if (j == last || before == 0 || !is_connector_word(T_[before - 1].lower)) continue;
            for (std::size_t w = j; w < last; ++w) masked[w].kind = TokenKind::symbol;
        }
        AskedPhrase phrase;
        if (!asked_words(T_).empty()) {
            phrase = asked_phrase(masked, from, end);
        } else if (const OutputSpec* out = target_output()) {
            // A yes-or-no question asks with the word that names its result.
            const auto meaning_tokens = text_tokens(out->meaning);
            const std::vector<Token>& meaning = *meaning_tokens;
            const AskedPhrase own = asked_phrase(meaning, 0, meaning.size());
            const std::string last = own.head.empty() ? std::string() : normalize_word(own.head.back());
            const std::vector<std::string> words = yes_no_words(T_);
            for (auto w = words.rbegin(); w != words.rend() && phrase.head.empty(); ++w)
                if (names_symbol(*w, out->symbol) || *w == last) phrase.head.push_back(*w);
        }
        // Without a target the question already names no result: the
        // missing or unknown asked words say no more.
        if (phrase.head.empty() && reading_.target) soft_doubt("the question does not say which quantity it asks for");

        WordSet asked;
        for (const std::string& w : phrase.head) add_label_word(asked, w);
        for (const std::string& w : phrase.complement) add_label_word(asked, w);

        const OutputSpec* out = target_output();
        if (reading_.target) {
            WordSet target_words;
            if (out) {
                target_words = word_set(words_of(out->meaning));
                target_words.insert(normalize_word(lower_case(out->symbol)));
            }
            const std::size_t c = count_common_words(asked, target_words);
            reading_.fit = static_cast<float>(c);
            if (*reading_.target == proc_.primary) reading_.fit += 1.5f;
            // The output asked by its very symbol ("is it stable", "find Tp").
            if (out && std::any_of(phrase.head.begin(), phrase.head.end(),
                                   [&](const std::string& w) { return names_symbol(normalize_word(w), out->symbol); }))
                reading_.fit += kSymbolFit;
            // Asked words that name an input better than the result and the
            // capability itself ask for that input.
            // What a name says after "from" are its inputs ("Percent
            // overshoot from the damping ratio").
            const std::string& name = proc_.name;
            const std::size_t cut = lower_case(name).find(" from ");
            const std::size_t named = std::max(
                c, cut == std::string::npos ? count_common_words(asked, name_words())
                                            : count_common_words(asked, word_set(words_of(name.substr(0, cut)))));
            for (const InputSpec& in : proc_.inputs)
                if (count_common_words(asked, words_of_input(in)) > named) {
                    doubt("the asked quantity is the input " + in.symbol);
                    break;
                }
        }

        WordSet known = word_set(words_of(proc_.name));
        add_words(known, words_of(replace_char(proc_.key, '_', ' ')));
        for (const InputSpec& in : proc_.inputs)
            for (const std::string& option : in.choices) known.insert(normalize_word(lower_case(option)));
        add_words(known, words_of(proc_.topic));
        for (const std::string& k : proc_.keywords) add_words(known, words_of(k));
        if (out) {
            add_words(known, words_of(out->meaning));
            const std::string symbol = lower_case(out->symbol);
            for (std::string_view piece : split_text(symbol, '_')) known.insert(normalize_word(piece));
            known.insert(normalize_word(symbol));
        }
        for (const std::string& p : phrase.head) {
            const std::string w = normalize_word(p);
            if (is_stop_word(w) || is_list_noun(w)) continue;
            if (char_count(w) < 3) {
                // An output's symbol or a word of the capability ("DC gain")
                // is no stray symbol.
                const bool output = std::any_of(proc_.outputs.begin(), proc_.outputs.end(),
                                                [&](const OutputSpec& o) { return names_symbol(w, o.symbol); });
                if (output || known.contains(std::string_view(w))) continue;
                doubt("the asked quantity is written as the symbol '" + w + "'");
                break;
            }
            if (known.contains(std::string_view(w)) || has_word_form(known, w)) continue;
            // A hyphenated word may be new as a whole and known by most of
            // its pieces ("discrete-time").
            bool foreign = p.find('-') == std::string::npos;
            if (!foreign) {
                std::size_t unknown = 0, pieces = 0;
                for (const std::string& piece : hyphen_pieces(p)) {
                    if (!is_label_word(piece)) continue;
                    ++pieces;
                    unknown += !known.contains(std::string_view(piece));
                }
                foreign = unknown > 0 && 2 * unknown >= pieces;
            }
            if (foreign) {
                if (reading_.target) soft_doubt("the asked '" + w + "' is not a word of this capability");
                break;
            }
        }

        // Most asked words unknown here ("boiling point of water"): the
        // question asks about something else.
        std::size_t known_asked = 0, unknown_asked = 0;
        for (const std::vector<std::string>* list : {&phrase.head, &phrase.complement})
            for (const std::string& p : *list) {
                const std::string w = normalize_word(p);
                if (!is_label_word(w)) continue;
                (known.contains(std::string_view(w)) || result_words().contains(std::string_view(w)) ? known_asked
                                                                                                     : unknown_asked)++;
            }
        foreign_asked_ = unknown_asked > known_asked;

        if (phrase.complement.empty()) return;
        const WordSet& results = result_words();
        // A complement with a word of this capability qualifies what it
        // gives ("of a mass-spring system").
        for (const std::string& q : phrase.complement)
            for (const std::string& piece : hyphen_pieces(q))
                if (is_label_word(piece) && results.contains(std::string_view(piece))) return;
        for (const std::string& q : phrase.complement)
            for (const std::string& piece : hyphen_pieces(q)) {
                // An ordinary word ("of a system") qualifies a result the
                // question names; without one it may ask for another.
                if (is_stop_word(piece) || is_list_noun(piece) || (reading_.target && ordinary_word(piece)) ||
                    results.contains(std::string_view(piece)))
                    continue;
                soft_doubt("the question asks about a result of '" + piece + "', which this capability does not name");
                return;
            }
    }

    const CapabilityIndex& index_;
    const Model& model_;
    const ProcedureSpec& proc_;
    std::span<const Token> T_;
    const QuestionValues& values_;
    std::vector<bool> used_;
    std::vector<bool> expression_placed_;
    std::vector<bool> complex_placed_;
    std::vector<std::optional<double>> gain_values_;  // the value of each expression's gain, when given
    PlacedMap placed_;
    std::vector<std::string> pieces_;  // the question's word pieces, normalised, in order
    WordSet heard_;                    // the same as a set
    float rare_ = 0.0f;                // the weight of a word found in 15 entries
    std::unordered_map<const std::string*, std::vector<std::string>> text_words_;
    std::unordered_map<const InputSpec*, WordSet> input_words_;
    std::unordered_map<const InputSpec*, std::optional<InputUnit>> input_units_;
    const ProcedureWords* words_ = nullptr;
    std::optional<ProcedureWords> own_words_;
    std::optional<std::vector<std::string>> asked_terms_;
    std::optional<std::vector<std::vector<Token>>> wording_tokens_;
    bool target_unsure_ = false;  // no target, or its meaning's qualifier unsaid
    bool foreign_asked_ = false;  // an asked word is no word of this capability
    bool read_value_ = false;     // a value of the question is placed
    Reading reading_;
};

}  // namespace

Reading read_capability(const CapabilityIndex& index, const Model& model, const ProcedureSpec& procedure,
                        std::span<const Token> tokens) {
    return read_capability(index, model, procedure, tokens, question_values(tokens, index.expression_variables));
}

Reading read_capability(const CapabilityIndex& index, const Model& model, const ProcedureSpec& procedure,
                        std::span<const Token> tokens, const QuestionValues& values) {
    return CapabilityReader(index, model, procedure, tokens, values).read();
}

}  // namespace kz
