// The reader's steps for systems written as equations: state equations of
// one or several states ("xdot = -2x + u", "x1' = -x1 + u, x2' = x1 - 4x2,
// y = x2", "x[k+1] = 0.8 x[k] + w", "x' = [-1 1; 0 -3] x"), the initial
// state written as x(0), a quadratic cost ("J = ∫(x'Qx + u^2) dt", "the
// integral of (x^2 + 0.5u^2)") and a matrix equation of letters that a
// capability's own questions write ("A^T P A - P + Q = 0").
//
// A system fills the inputs A, B, C and D of a capability that takes a
// state matrix, or a, b and c of one that takes a first-order system; its
// tokens are read either way, and a system no input takes is unread.
#include <algorithm>
#include <cmath>

#include "kz/text.h"
#include "reading.h"

namespace kz::reading_detail {

// The coefficients the equations give, one row per state.
struct WrittenSystem {
    std::size_t order = 0;
    bool discrete = false;
    bool letters = false;  // "xdot = Ax + Bu": the form only, no values
    bool input = false;    // a "u" term in a state equation
    bool output = false;   // an output equation "y = ..."
    bool feedthrough = false;
    std::vector<std::vector<double>> A;
    std::vector<double> B;
    std::vector<double> C;
    double D = 0.0;
    std::vector<std::pair<std::size_t, std::size_t>> spans;  // the tokens of each equation
};

namespace {

// The state a word names: "x" is 0, "x1" and "x_2" are 1 and 2.
std::optional<std::size_t> state_index(std::string_view w) {
    if (w == "x") return 0;
    if (w.starts_with("x_"))
        w.remove_prefix(2);
    else if (w.starts_with("x"))
        w.remove_prefix(1);
    else
        return std::nullopt;
    if (w.size() != 1 || w[0] < '1' || w[0] > '9') return std::nullopt;
    return static_cast<std::size_t>(w[0] - '0');
}

bool word_is(std::span<const Token> T, std::size_t k, std::string_view lower) {
    return k < T.size() && T[k].kind == TokenKind::word && T[k].lower == lower;
}

bool text_is(std::span<const Token> T, std::size_t k, std::string_view text) {
    return k < T.size() && T[k].text == text;
}

// A word that says a sensor gives the value after it: "reads 14", "the
// sensor says 23", "the gauge indicates 7".
bool reading_word(std::string_view w) {
    return w == "reads" || w == "measures" || w == "shows" || w == "says" || w == "reports" || w == "indicates";
}

// The number at `at` is the value a sensor gives: "reads 14", "the reading
// is 2", "a measurement of 7", "measurement: 14".
bool measured_value(std::span<const Token> T, std::size_t at) {
    if (at == 0 || at >= T.size() || T[at].kind != TokenKind::number) return false;
    if (T[at - 1].kind == TokenKind::word && reading_word(T[at - 1].lower)) return true;
    return at >= 2 &&
           (word_is(T, at - 1, "is") || word_is(T, at - 1, "of") || text_is(T, at - 1, "=") ||
            text_is(T, at - 1, ":")) &&
           (word_is(T, at - 2, "reading") || word_is(T, at - 2, "measurement"));
}

// The sample step "[k+1]", "(k+1)" or "(k +1)" at k: the position after it.
std::size_t next_sample_end(std::span<const Token> T, std::size_t k) {
    if (k < T.size() && T[k].kind == TokenKind::list && remove_char(T[k].lower, ' ') == "[k+1]") return k + 1;
    if (!text_is(T, k, "(") || !word_is(T, k + 1, "k")) return 0;
    if (text_is(T, k + 2, "+") && text_is(T, k + 3, "1") && text_is(T, k + 4, ")")) return k + 5;
    if (text_is(T, k + 2, "+1") && text_is(T, k + 3, ")")) return k + 4;
    return 0;
}

// The argument after a signal: "(t)", "(k)" or "[k]"; the position after it.
std::size_t argument_end(std::span<const Token> T, std::size_t k) {
    if (k < T.size() && T[k].kind == TokenKind::list && remove_char(T[k].lower, ' ') == "[k]") return k + 1;
    if (text_is(T, k, "(") && (word_is(T, k + 1, "t") || word_is(T, k + 1, "k")) && text_is(T, k + 2, ")"))
        return k + 3;
    return k;
}

// The left side of a state equation at k, up to its "=": the derivative
// of a state ("xdot", "x_dot", "ẋ1", "x1'", "dx/dt", "dx2/dt", "x1dot") or
// its next sample ("x[k+1]", "x1(k+1)").
struct LeftSide {
    std::size_t state = 0;
    std::size_t equals = 0;
    bool discrete = false;
};

std::optional<LeftSide> left_side(std::span<const Token> T, std::size_t k) {
    const Token& t = T[k];
    if (t.kind != TokenKind::word) return std::nullopt;
    std::string w = t.lower;
    std::size_t after = k + 1;
    LeftSide side;
    // The state's number after the dot: "xdot1", "xdot_2".
    const auto dotted_number = [](std::string_view rest) {
        if (rest.starts_with("_")) rest.remove_prefix(1);
        return !rest.empty() && std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (w.starts_with("\u1e8b")) {
        w = "x" + w.substr(std::string_view("\u1e8b").size());
    } else if (w.starts_with("xdot") && dotted_number(std::string_view(w).substr(4))) {
        w = "x" + w.substr(w[4] == '_' ? 5 : 4);
    } else if (w.ends_with("_dot") && w.size() > 4) {
        w.resize(w.size() - 4);
    } else if (w.ends_with("dot") && w.size() > 3) {
        w.resize(w.size() - 3);
    } else if (w.starts_with("d") && text_is(T, k + 1, "/") && word_is(T, k + 2, "dt")) {
        w = w.substr(1);
        after = k + 3;
    } else if (text_is(T, k + 1, "'") && !T[k + 1].space_before) {
        after = k + 2;
    } else if (const std::size_t e = next_sample_end(T, k + 1)) {
        after = e;
        side.discrete = true;
    } else {
        return std::nullopt;
    }
    const auto index = state_index(w);
    if (!index) return std::nullopt;
    if (!side.discrete) after = argument_end(T, after);
    if (!text_is(T, after, "=")) return std::nullopt;
    side.state = *index;
    side.equals = after;
    return side;
}

// One term of a right side: a coefficient and its signal, a state (its
// index), the input u or a noise w or v; or a matrix letter ("Ax") or a
// written matrix ("[-1 1; 0 -3] x") before the signal.
struct Term {
    enum class Signal { state, input, noise } signal = Signal::state;
    std::size_t state = 0;
    double coefficient = 1.0;
    bool letter = false;
    std::optional<json::Value> list;
};

std::optional<Term> signal_of(std::string_view w, std::string_view noise) {
    Term term;
    if (const auto index = state_index(w)) {
        term.state = *index;
    } else if (w == "u") {
        term.signal = Term::Signal::input;
    } else if (w == noise) {
        term.signal = Term::Signal::noise;
    } else {
        return std::nullopt;
    }
    return term;
}

bool capital_letter(const Token& t) {
    return t.kind == TokenKind::word && t.text.size() == 1 && std::isupper(t.text[0]);
}

// The terms of a right side from k, each signal once; the position after
// them in `end`. `noise` is the noise letter the side may hold.
std::optional<std::vector<Term>> right_side(std::span<const Token> T, std::size_t k, std::string_view noise,
                                            std::size_t& end) {
    const std::size_t n = T.size();
    std::vector<Term> terms;
    while (k < n) {
        double sign = 1.0;
        // A dash set apart before a word ("... u[k] - which gain?") ends
        // the side as a remark's mark, no term.
        if (!terms.empty() && T[k].text == "-" && T[k].space_before && k + 1 < n && T[k + 1].space_before &&
            T[k + 1].kind == TokenKind::word && char_count(T[k + 1].text) >= 3 && !signal_of(T[k + 1].lower, noise))
            break;
        if (T[k].text == "+" || T[k].text == "-") {
            sign = T[k].text == "-" ? -1.0 : 1.0;
            ++k;
        } else if (!terms.empty()) {
            break;
        }
        if (k >= n) return std::nullopt;
        double coefficient = 1.0;
        bool letter = false;
        std::optional<json::Value> list;
        std::optional<Term> term;
        if (T[k].kind == TokenKind::number && std::isfinite(T[k].value)) {
            // A signed number after an operator ("+ -2x") is no term.
            if (!terms.empty() && (T[k].text[0] == '-' || T[k].text[0] == '+')) return std::nullopt;
            coefficient = T[k].value;
            ++k;
            if (text_is(T, k, "*")) ++k;
        } else if (T[k].kind == TokenKind::list) {
            auto value = list_token_value(T[k].text);
            if (!value.ok()) return std::nullopt;
            list = std::move(value).value();
            ++k;
            if (text_is(T, k, "*")) ++k;
        } else if (capital_letter(T[k]) && k + 1 < n && T[k + 1].kind == TokenKind::word) {
            letter = true;  // "A x(k)", "B u"
            ++k;
        } else if (T[k].kind == TokenKind::word && T[k].text.size() == 2 && std::isupper(T[k].text[0])) {
            // "Ax", "Bu": a matrix letter and its signal in one word.
            term = signal_of(T[k].lower.substr(1), noise);
            if (!term) return std::nullopt;
            letter = true;
        }
        if (!term) {
            if (k >= n || T[k].kind != TokenKind::word) return std::nullopt;
            term = signal_of(T[k].lower, noise);
            if (!term) return std::nullopt;
        }
        for (const Term& other : terms)
            if (other.signal == term->signal && other.state == term->state) return std::nullopt;
        term->coefficient = sign * coefficient;
        term->letter = letter;
        if (list && sign < 0.0) return std::nullopt;
        term->list = std::move(list);
        k = argument_end(T, k + 1);
        terms.push_back(*std::move(term));
    }
    if (terms.empty()) return std::nullopt;
    end = k;
    return terms;
}

std::optional<std::vector<double>> numbers_of(const json::Value& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<double> out;
    for (const json::Value& x : v.items()) {
        if (!x.is_number()) return std::nullopt;
        const auto d = parse_float_text(x.number_text());
        if (!d) return std::nullopt;
        out.push_back(*d);
    }
    return out;
}

// A written matrix as rows, a row or a column as one list.
std::optional<std::vector<std::vector<double>>> rows_of(const json::Value& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<std::vector<double>> rows;
    if (list_depth(v) == 1) {
        auto row = numbers_of(v);
        if (!row) return std::nullopt;
        rows.push_back(*std::move(row));
        return rows;
    }
    for (const json::Value& r : v.items()) {
        auto row = numbers_of(r);
        if (!row) return std::nullopt;
        rows.push_back(*std::move(row));
    }
    return rows;
}

std::optional<std::vector<double>> flat_of(const json::Value& v) {
    auto rows = rows_of(v);
    if (!rows) return std::nullopt;
    std::vector<double> out;
    if (rows->size() == 1) return (*rows)[0];
    for (const auto& r : *rows) {
        if (r.size() != 1) return std::nullopt;
        out.push_back(r[0]);
    }
    return out;
}

struct Equation {
    std::size_t state = 0;  // 0 for an output equation
    bool output = false;
    std::vector<Term> terms;
};

// The system the state equations and output equations of the question make,
// when they make one: states x alone or x1 ... xn each with one equation,
// every term's state among them; written matrices only in "x' = [..] x".
std::optional<WrittenSystem> system_of(const std::vector<Equation>& equations) {
    WrittenSystem s;
    std::size_t states = 0, highest = 0;
    bool plain = false, lists = false, letters = false;
    for (const Equation& e : equations) {
        if (!e.output) {
            ++states;
            highest = std::max(highest, e.state);
            plain = plain || e.state == 0;
        }
        for (const Term& t : e.terms) {
            lists = lists || t.list.has_value();
            letters = letters || t.letter;
            if (t.signal == Term::Signal::state) {
                highest = std::max(highest, t.state);
                plain = plain || t.state == 0;
            }
        }
    }
    if (states == 0 || (plain && highest > 0)) return std::nullopt;
    if (letters) {
        s.letters = true;
        return s;
    }
    s.order = plain ? 1 : highest;
    if (lists) {
        // "x' = [-1 1; 0 -3] x + [0; 1] u, y = [2 0] x": one equation each.
        // A noise added as it stands ("+ w", "+ v") enters each state or
        // the output with its own intensity and fills no matrix.
        if (!plain || states != 1) return std::nullopt;
        for (const Equation& e : equations)
            for (const Term& t : e.terms) {
                if (t.signal == Term::Signal::noise && !t.list && t.coefficient == 1.0) continue;
                if (!t.list) return std::nullopt;
                if (e.output && t.signal == Term::Signal::state) {
                    auto row = flat_of(*t.list);
                    if (!row) return std::nullopt;
                    s.C = *std::move(row);
                    s.output = true;
                } else if (!e.output && t.signal == Term::Signal::state) {
                    auto rows = rows_of(*t.list);
                    if (!rows || rows->empty()) return std::nullopt;
                    for (const auto& r : *rows)
                        if (r.size() != rows->size()) return std::nullopt;
                    s.A = *std::move(rows);
                } else if (!e.output && t.signal == Term::Signal::input) {
                    auto column = flat_of(*t.list);
                    if (!column) return std::nullopt;
                    s.B = *std::move(column);
                    s.input = true;
                } else {
                    return std::nullopt;
                }
            }
        const std::size_t n = s.A.size();
        if (n == 0 || (s.input && s.B.size() != n) || (s.output && s.C.size() != n)) return std::nullopt;
        s.order = n;
        return s;
    }
    const std::size_t n = s.order;
    if (states != n) return std::nullopt;
    s.A.assign(n, std::vector<double>(n, 0.0));
    s.B.assign(n, 0.0);
    s.C.assign(n, 0.0);
    std::vector<bool> seen(n, false);
    for (const Equation& e : equations) {
        if (e.output && s.output) return std::nullopt;  // one output
        const std::size_t row = e.output ? 0 : (plain ? 0 : e.state - 1);
        if (!e.output) {
            if (seen[row]) return std::nullopt;
            seen[row] = true;
        }
        s.output = s.output || e.output;
        for (const Term& t : e.terms) {
            const std::size_t column = plain ? 0 : t.state - 1;
            if (t.signal == Term::Signal::state) {
                (e.output ? s.C[column] : s.A[row][column]) = t.coefficient;
            } else if (t.signal == Term::Signal::input) {
                if (e.output) {
                    s.D = t.coefficient;
                    s.feedthrough = true;
                } else {
                    s.B[row] = t.coefficient;
                    s.input = true;
                }
            }
        }
    }
    return s;
}

json::Value list_json(const std::vector<double>& xs) {
    json::Value out = json::Value::array();
    for (double x : xs) out.push_back(double_json(x));
    return out;
}

}  // namespace

// Two values the same: numbers equal, lists equal entry by entry (a
// vector written as a row or column is its entries).
bool same_value(const InputValue& a, const InputValue& b) {
    const auto number = [](const InputValue& v) -> std::optional<double> {
        if (const double* f = v.as_float()) return *f;
        if (const std::int64_t* i = v.as_int()) return static_cast<double>(*i);
        if (const json::Value* j = v.as_json(); j && j->is_number()) return parse_float_text(j->number_text());
        return std::nullopt;
    };
    if (const auto x = number(a)) {
        const auto y = number(b);
        return y && *x == *y;
    }
    const json::Value* ja = a.as_json();
    const json::Value* jb = b.as_json();
    if (!ja || !jb) return a == b;
    const auto ra = rows_of(*ja), rb = rows_of(*jb);
    return ra && rb && *ra == *rb;
}

namespace {

// A matrix equation of letters from k: "A^T P A - P + Q = 0", "A'PA - P +
// Q = 0", "A P + P A' + Q = 0", or with letters on the right, moved to the
// left ("A'P + PA = -Q", "A^T P A - P = -I"). Its terms as signed products
// of letters, transposes left out and sorted, so that one form written two
// ways compares equal; the position after it in `end`. `primed` gets the
// same terms with each transposed letter followed by "'", and `moved`
// whether letters stood on the right.
using LetterTerms = std::vector<std::pair<bool, std::string>>;

std::optional<LetterTerms> letter_equation(std::span<const Token> T, std::size_t k, std::size_t& end,
                                           LetterTerms* primed = nullptr, bool* moved = nullptr) {
    const std::size_t n = T.size();
    LetterTerms terms, marked;
    // One side's signed products; `flip` moves them to the other side.
    const auto side = [&](bool flip) -> std::optional<std::size_t> {
        std::size_t count = 0;
        bool negative = false;
        std::string product, mark;
        const auto close = [&] {
            if (product.empty()) return false;
            terms.emplace_back(negative != flip, product);
            marked.emplace_back(negative != flip, mark);
            product.clear();
            mark.clear();
            ++count;
            return true;
        };
        for (; k < n; ++k) {
            const Token& t = T[k];
            if (t.text == "+" || t.text == "-") {
                if (!close() && count != 0) return std::nullopt;  // two operators
                negative = t.text == "-";
                continue;
            }
            if (t.text == "^" && k + 1 < n && T[k + 1].text == "T" && !product.empty()) {
                ++k;
                mark += '\'';
                continue;
            }
            if (t.text == "'" && !product.empty()) {
                mark += '\'';
                continue;
            }
            // A product sign between two letters ("Aᵀ·P·A", "A'*P") joins
            // them as writing them side by side does.
            if ((t.text == "·" || t.text == "*") && !product.empty() && k + 1 < n && T[k + 1].kind == TokenKind::word)
                continue;
            if (t.kind == TokenKind::word) {
                // Capitals, each maybe followed by "'" or "ᵀ" (a transpose).
                static constexpr std::string_view superscript_t = "\xE1\xB5\x80";
                std::string letters, marks;
                bool ok = true;
                for (std::size_t i = 0; i < t.text.size() && ok; ++i) {
                    const char c = t.text[i];
                    if (std::isupper(static_cast<unsigned char>(c))) {
                        letters += c;
                        marks += c;
                    } else if (c == '\'' && !marks.empty()) {
                        marks += '\'';
                    } else if (std::string_view(t.text).substr(i).starts_with(superscript_t) && !marks.empty()) {
                        marks += '\'';
                        i += superscript_t.size() - 1;
                    } else {
                        ok = false;
                    }
                }
                if (!ok || letters.empty()) break;
                product += letters;
                mark += marks;
                continue;
            }
            break;
        }
        close();
        return count;
    };
    const auto left = side(false);
    if (!left || *left == 0 || !text_is(T, k, "=") || k + 1 >= n) return std::nullopt;
    bool right = false;
    if (T[k + 1].kind == TokenKind::number && T[k + 1].value == 0.0) {
        end = k + 2;
    } else {
        // A sum on one side at least: "Q = I" is a value, no equation.
        ++k;
        const auto count = side(true);
        if (!count || *count == 0 || (*left < 2 && *count < 2)) return std::nullopt;
        end = k;
        right = true;
    }
    if (terms.size() < 2) return std::nullopt;
    std::sort(terms.begin(), terms.end());
    std::sort(marked.begin(), marked.end());
    if (primed) *primed = std::move(marked);
    if (moved) *moved = right;
    return terms;
}

bool same_form(LetterTerms a, const LetterTerms& b) {
    if (a == b) return true;
    for (auto& term : a) term.first = !term.first;
    std::sort(a.begin(), a.end());
    return a == b;
}

// The matrix equations a procedure's own questions and templates write.
std::vector<LetterTerms> written_forms(const ProcedureSpec& p) {
    std::vector<LetterTerms> out;
    for (const std::vector<std::string>* texts : {&p.questions, &p.templates})
        for (const std::string& text : *texts) {
            const auto held_tokens = text_tokens(text);
            const std::vector<Token>& tokens = *held_tokens;
            for (std::size_t k = 0; k < tokens.size(); ++k) {
                std::size_t end = 0;
                if (auto terms = letter_equation(tokens, k, end)) {
                    out.push_back(*std::move(terms));
                    k = end - 1;
                }
            }
        }
    return out;
}

}  // namespace

// Whether another procedure writes the matrix equation the question
// writes in this one's form.
bool CapabilityReader::writes_form(const ProcedureSpec& other) const {
    const std::vector<LetterTerms> forms = written_forms(other);
    return std::any_of(forms_written_.begin(), forms_written_.end(), [&](const LetterTerms& w) {
        return std::any_of(forms.begin(), forms.end(), [&](const LetterTerms& o) { return same_form(w, o); });
    });
}

bool CapabilityReader::equation_agrees(const std::string& symbol, const InputValue& value) const {
    const auto it = equation_values_.find(std::string_view(symbol));
    return it != equation_values_.end() && same_value(it->second, value);
}

void CapabilityReader::state_equation() {
    const std::size_t n = T_.size();
    std::vector<Equation> equations;
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    bool discrete = false, continuous = false;
    for (std::size_t k = 0; k + 2 < n; ++k) {
        Equation e;
        std::size_t equals = 0;
        std::string_view noise = "w";
        if (const auto side = left_side(T_, k)) {
            e.state = side->state;
            equals = side->equals;
            discrete = discrete || side->discrete;
            continuous = continuous || !side->discrete;
        } else if (T_[k].kind == TokenKind::word && (T_[k].lower == "y" || T_[k].lower == "z") &&
                   text_is(T_, argument_end(T_, k + 1), "=")) {
            e.output = true;
            equals = argument_end(T_, k + 1);
            noise = "v";
        } else {
            continue;
        }
        std::size_t end = 0;
        auto terms = right_side(T_, equals + 1, noise, end);
        if (!terms) continue;
        e.terms = *std::move(terms);
        equations.push_back(std::move(e));
        spans.emplace_back(k, end);
        k = end - 1;
    }
    // An output equation alone ("y = 4x") is no system.
    if (std::none_of(equations.begin(), equations.end(), [](const Equation& e) { return !e.output; })) return;
    // The time the equations are written in counts even where they make
    // no system this capability takes.
    written_time_ =
        discrete == continuous ? WrittenTime::either : (discrete ? WrittenTime::discrete : WrittenTime::continuous);
    auto system = system_of(equations);
    if (!system) return;
    system->discrete = discrete;
    system->spans = std::move(spans);
    place_system(*system);
    difference_equation_ = discrete;
    // "Y/U" of the equations read names their transfer function.
    if (reading_.written_system)
        for (std::size_t k = 0; k < n; ++k)
            if (output_over_input(k)) {
                heard_transfer_function_ = true;
                break;
            }
}

// "For A = [0 1; -6 -5] with the output y = 2x1 + x2, i.e. C = [2 1]": an
// output equation in the numbered states, beside a state matrix and an
// output row C written as matrices, that gives each state the coefficient
// C gives it (0 for a state it leaves out) writes C again: it states the
// model, and C is read where it is written. One that disagrees, one with
// an input or noise term and one with a state the matrix lacks stay
// unread, and so does one without a written C: an equation alone fills no
// row here.
void CapabilityReader::output_equation() {
    if (reading_.written_system || placed_.contains(std::string_view("C"))) return;
    const bool takes_row = std::any_of(proc_.inputs.begin(), proc_.inputs.end(),
                                       [](const InputSpec& in) { return in.symbol == "C" && in.type == "vector"; });
    if (!takes_row) return;
    const std::size_t n = T_.size();
    // The matrix written for a letter: "A = [...]".
    const auto written = [&](std::string_view letter) -> std::optional<std::vector<std::vector<double>>> {
        for (std::size_t k = 0; k + 2 < n; ++k) {
            if (T_[k].text != letter || T_[k + 1].text != "=" || T_[k + 2].kind != TokenKind::list) continue;
            auto value = list_token_value(T_[k + 2].text);
            if (!value.ok()) return std::nullopt;
            return rows_of(value.value());
        }
        return std::nullopt;
    };
    const auto a = written("A");
    if (!a || a->empty() || std::any_of(a->begin(), a->end(), [&](const auto& r) { return r.size() != a->size(); }))
        return;
    const std::size_t order = a->size();
    for (std::size_t k = 0; k + 2 < n; ++k) {
        if (used_[k] || !word_is(T_, k, "y")) continue;
        const std::size_t equals = argument_end(T_, k + 1);
        if (!text_is(T_, equals, "=")) continue;
        std::size_t end = 0;
        const auto terms = right_side(T_, equals + 1, "v", end);
        if (!terms) continue;
        std::vector<double> row(order, 0.0);
        const bool states = std::all_of(terms->begin(), terms->end(), [&](const Term& t) {
            return t.signal == Term::Signal::state && !t.letter && !t.list && t.state >= 1 && t.state <= order;
        });
        if (!states) return;
        for (const Term& t : *terms) row[t.state - 1] = t.coefficient;
        const auto c = written("C");
        if (!c) return;
        const std::optional<std::vector<double>> flat = flat_of(rows_json(*c));
        if (!flat || *flat != row) return;
        for (std::size_t j = k; j < end; ++j) used_[j] = true;
        return;
    }
}

// "Y/U", "Y(s)/U(s)" with its slash at k: the output of the state
// equations over their input.
bool CapabilityReader::output_over_input(std::size_t k) const {
    if (T_[k].text != "/" || k == 0 || k + 1 >= T_.size() || T_[k + 1].lower != "u") return false;
    if (T_[k - 1].lower == "y") return true;
    return k >= 4 && T_[k - 1].text == ")" && T_[k - 2].lower == "s" && T_[k - 3].text == "(" && T_[k - 4].lower == "y";
}

void CapabilityReader::place_system(const WrittenSystem& system) {
    for (const auto& [begin, end] : system.spans)
        for (std::size_t j = begin; j < end && j < used_.size(); ++j) used_[j] = true;
    // "x(k+1) = ..." says discrete time.
    if (system.discrete) heard_discrete_ = true;
    if (system.letters) return;
    const auto free_input = [&](std::string_view symbol, std::initializer_list<std::string_view> types) {
        for (const InputSpec& in : proc_.inputs)
            if (in.symbol == symbol && !placed_.contains(symbol) &&
                std::find(types.begin(), types.end(), in.type) != types.end())
                return &in;
        return static_cast<const InputSpec*>(nullptr);
    };
    const auto put = [&](const InputSpec& in, InputValue value) {
        equation_values_.insert_or_assign(in.symbol, value);
        place(in.symbol, std::move(value));
    };
    // An equation without the input term of a capability that takes one
    // ("xdot = -2x" for a and b) may have left it out: it is not read.
    const auto takes = [&](std::string_view symbol) {
        return std::any_of(proc_.inputs.begin(), proc_.inputs.end(),
                           [&](const InputSpec& in) { return in.symbol == symbol; });
    };
    // An estimator of the state (an observer or a Kalman filter gain) takes
    // the output row and no input column: the known input moves the state
    // and its estimate alike, so the gain and the error covariance do not
    // depend on it. Only a system written with its measured output ("y =
    // [1 0] x") is the plant such an estimator watches; one that also takes
    // a state or a measurement to update would need the input's part of the
    // prediction.
    const bool estimator = system.output && !takes("B") && !takes("b") && (takes("C") || takes("c")) && !takes("x0") &&
                           !takes("x") && !takes("z") && !takes("u");
    // And the other way: a design of state feedback by its poles (a
    // desired polynomial) feeds back the state, not the output, so the
    // output row is no part of it. One given a gain, or weights that may be
    // those of the output, reads every coefficient.
    const bool pole_placement = system.output && takes("B") && !takes("C") && !takes("K") && !takes("Q") &&
                                !takes("q") && !takes("x0") && !takes("u");
    if (const InputSpec* A = free_input("A", {"matrix"})) {
        if (!system.input && takes("B")) {
            ++reading_.unread;
            return;
        }
        // A system written in full says more than a property of the system
        // alone needs: the eigenvalues of "x1' = x2, x2' = -2x1 - 3x2 + u,
        // y = x1" ignore its input column, its controllability its output
        // row. A capability with a gain or a weight besides the matrices
        // reads every coefficient (a gain may feed back the output), one
        // that takes the vector but has it already leaves the equations
        // unread, and a feedthrough always needs its D.
        const bool system_alone =
            std::all_of(proc_.inputs.begin(), proc_.inputs.end(),
                        [](const InputSpec& in) {
                            return in.symbol == "A" || in.symbol == "B" || in.symbol == "C" || in.symbol == "D";
                        }) &&
            std::none_of(proc_.outputs.begin(), proc_.outputs.end(),
                         [](const OutputSpec& out) { return out.symbol == "K"; });
        const InputSpec* B = system.input ? free_input("B", {"vector"}) : nullptr;
        const InputSpec* C = system.output ? free_input("C", {"vector"}) : nullptr;
        const InputSpec* D = system.feedthrough ? free_number_input("D") : nullptr;
        if ((system.input && !B && (takes("B") || (!system_alone && !estimator))) ||
            (system.output && !C && (takes("C") || (!system_alone && !pole_placement))) || (system.feedthrough && !D)) {
            ++reading_.unread;
            return;
        }
        put(*A, InputValue::json(rows_json(system.A)));
        reading_.written_system = true;
        if (B) put(*B, InputValue::json(list_json(system.B)));
        if (C) put(*C, InputValue::json(list_json(system.C)));
        if (D) put(*D, InputValue::number(system.D));
        return;
    }
    // A first-order system on the inputs a, b and c. A capability without
    // c measures the state itself: "z = x + v" is its own convention.
    const InputSpec* a = system.order == 1 ? free_number_input("a") : nullptr;
    const InputSpec* b = system.input ? free_number_input("b") : nullptr;
    const InputSpec* c = system.output ? free_number_input("c") : nullptr;
    const bool measured = system.output && !c && system.order == 1 && system.C[0] == 1.0 && !takes("c");
    // A transition coefficient carries the state from one sample to the
    // next: the coefficient of a differential equation ("dx/dt = -2x + w")
    // is a rate, no transition coefficient.
    // And the other way: the coefficient of a difference equation ("x[k+1]
    // = 0.9 x[k] + 0.5 u[k]") is no rate of a system in continuous time.
    const bool transition = a && a->meaning.find("transition") != std::string::npos;
    const bool rate_for_transition = a && !system.discrete && transition;
    const bool transition_for_rate = a && system.discrete && !transition;
    if (!a || rate_for_transition || transition_for_rate || (system.input && !b && !estimator) ||
        (!system.input && takes("b")) || (system.output && !c && !measured) || system.feedthrough) {
        ++reading_.unread;
        return;
    }
    put(*a, InputValue::number(system.A[0][0]));
    if (b) put(*b, InputValue::number(system.B[0]));
    if (c) put(*c, InputValue::number(system.C[0]));
}

}  // namespace kz::reading_detail

namespace kz {

bool writes_state_system(std::span<const Token> tokens) {
    std::vector<std::size_t> states;
    for (std::size_t k = 0; k + 2 < tokens.size(); ++k)
        if (const auto side = reading_detail::left_side(tokens, k))
            if (std::find(states.begin(), states.end(), side->state) == states.end()) states.push_back(side->state);
    return states.size() >= 2;
}

}  // namespace kz

namespace kz::reading_detail {

// "E[v^2]", "E[v v']", "E[w w^T]", "E{v²}" at k: the expected square of
// the noise w or v, as that letter.
std::optional<char> CapabilityReader::expected_square(std::size_t k) const {
    const std::size_t n = T_.size();
    if (k + 1 >= n || T_[k].text != "E") return std::nullopt;
    std::string inner;
    if (T_[k + 1].kind == TokenKind::list && T_[k + 1].text.size() > 2) {
        inner = T_[k + 1].text.substr(1, T_[k + 1].text.size() - 2);
    } else if (T_[k + 1].text == "{") {
        std::size_t close = k + 2;
        while (close < n && close < k + 8 && T_[close].text != "}") inner += T_[close++].text;
        if (close >= n || T_[close].text != "}") return std::nullopt;
    } else {
        return std::nullopt;
    }
    std::string letters;
    for (std::string_view mark : {"^2", "\u00b2", "^T", "\u1d40", "'", "(t)", "(k)", "[k]", " "})
        for (std::size_t p; (p = inner.find(mark)) != std::string::npos;) inner.erase(p, mark.size());
    if (inner == "w" || inner == "ww") return 'w';
    if (inner == "v" || inner == "vv") return 'v';
    return std::nullopt;
}

// "var w = 0.2", "var(v) = 1", "the variance of w is 0.5": the variance of
// the process noise w of a state equation or of the measurement noise v of
// an output equation, on the input that names that noise ("process noise
// variance", "measurement noise covariance"). A matrix input takes it only
// as a 1 x 1 matrix, for a first-order system.
void CapabilityReader::noise_variances() {
    const std::size_t n = T_.size();
    for (std::size_t k = 0; k + 2 < n; ++k) {
        std::size_t letter = 0;
        std::size_t at = 0;
        char noise_letter = 0;
        if (const std::optional<char> expected = expected_square(k)) {
            // "E[v^2] = 0.05", "E{v²} = 0.05": the expected square of a
            // zero-mean noise is its variance.
            noise_letter = *expected;
            at = k + 2;
            if (T_[k + 1].kind != TokenKind::list)
                while (at < n && T_[at - 1].text != "}") ++at;
        } else {
            if (word_is(T_, k, "var") && text_is(T_, k + 1, "(") && text_is(T_, k + 3, ")"))
                letter = k + 2;
            else if (word_is(T_, k, "var"))
                letter = k + 1;
            else if (word_is(T_, k, "variance") && word_is(T_, k + 1, "of"))
                letter = k + 2;
            else
                continue;
            if (!word_is(T_, letter, "w") && !word_is(T_, letter, "v")) continue;
            noise_letter = T_[letter].lower[0];
            at = letter + (T_[k + 1].text == "(" ? 2 : 1);
        }
        if (text_is(T_, at, "=") || word_is(T_, at, "is")) ++at;
        if (at >= n || T_[at].kind != TokenKind::number || !std::isfinite(T_[at].value) || T_[at].value < 0.0 ||
            used_[at])
            continue;
        const std::string_view noise = noise_letter == 'w' ? "process noise" : "measurement noise";
        const InputSpec* target = nullptr;
        for (const InputSpec& in : proc_.inputs)
            if (in.meaning.find(noise) != std::string::npos && !placed_.contains(std::string_view(in.symbol)))
                target = &in;
        if (!target) continue;
        if (target->type == "matrix") {
            if (placed_order() != 1) continue;
            place(target->symbol, InputValue::json(rows_json({{T_[at].value}})));
        } else if (target->type == "number") {
            place(target->symbol, InputValue::number(T_[at].value));
        } else {
            continue;
        }
        for (std::size_t j = k; j <= at; ++j) used_[j] = true;
        k = at;
    }
}

// A variance said with the words of its source, and the value a sensor
// reads, where a capability takes the process and the measurement noise
// variance: "process variance 1" and "process noise variance 1" are the
// process's; "noise variance 9" beside a sensor ("the GPS (noise variance
// 9)", "a sensor with noise variance 5") or after the process's is the
// measurement's; "now reads 14", "the next reading is 23", "measures 3.2"
// give the new measurement (one with a unit is a level, read with the
// others). A variance of no source said ("with variance 4" of an estimate)
// is left to the other steps.
void CapabilityReader::sensor_values() {
    const InputSpec* q = input_meaning_starting("process noise variance");
    const InputSpec* r = input_meaning_starting("measurement noise variance");
    if (!q || !r) return;
    const InputSpec* z = input_meaning_starting("new measurement");
    const std::size_t n = T_.size();
    const auto number_after = [&](std::size_t at) -> std::optional<std::size_t> {
        if (word_is(T_, at, "of") || text_is(T_, at, "=") || word_is(T_, at, "is")) ++at;
        if (at < n && T_[at].kind == TokenKind::number && std::isfinite(T_[at].value) && T_[at].value >= 0.0 &&
            !used_[at])
            return at;
        return std::nullopt;
    };
    const auto free = [&](const InputSpec* in) { return in && !placed_.contains(std::string_view(in->symbol)); };
    bool process_said = false;
    for (std::size_t k = 0; k < n; ++k) {
        if (!word_is(T_, k, "variance")) continue;
        const std::optional<std::size_t> at = number_after(k + 1);
        if (!at) continue;
        bool process = false, noise = false, sensor = false;
        for (std::size_t j = k; j-- > 0 && k - j <= 6;) {
            // The variance said right after the value a sensor gives ("a
            // measurement of 7 arrives with noise variance 3", "reads 14
            // m, noise variance 9") is that measurement's.
            if (T_[j].kind == TokenKind::number) {
                sensor = sensor || measured_value(T_, j);
                break;
            }
            if (is_symbol(T_[j], ".;:(")) break;
            const std::string_view w = T_[j].lower;
            process = process || w == "process";
            noise = noise || w == "noise";
            sensor = sensor || w == "sensor" || w == "gps" || w == "measurement" || w == "reading" || w == "meter";
        }
        // A sensor named just before the bracket the variance stands in:
        // "the GPS (noise variance 9)".
        if (k >= 2 && text_is(T_, k - 2, "(") && k >= 3 && T_[k - 3].kind == TokenKind::word)
            sensor = sensor || T_[k - 3].lower == "gps" || T_[k - 3].lower == "sensor";
        const InputSpec* target = nullptr;
        if (process)
            target = q;
        else if (noise && (sensor || process_said))
            target = r;
        if (!free(target)) continue;
        process_said = process_said || target == q;
        place(target->symbol, InputValue::number(T_[*at].value));
        used_[*at] = true;
    }
    if (!free(z)) return;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const std::string_view w = T_[k].lower;
        std::optional<std::size_t> at;
        if (reading_word(w))
            at = number_after(k + 1);
        else if ((w == "reading" || w == "measurement") &&
                 (word_is(T_, k + 1, "is") || word_is(T_, k + 1, "of") || text_is(T_, k + 1, "=")))
            at = number_after(k + 1);
        // A reading with its unit is the signal's level, which the
        // estimate's unit must agree with: that is read where the levels
        // are.
        if (!at || stated_unit_after(T_, *at)) continue;
        place(z->symbol, InputValue::number(T_[*at].value));
        used_[*at] = true;
        return;
    }
}

// "a random walk", "a random-walk temperature estimate": the state is
// carried over unchanged from one step to the next, so its transition
// coefficient is 1. Only a capability with a scalar state transition
// coefficient takes it; how the state is measured stays unsaid.
void CapabilityReader::random_walk() {
    const InputSpec* target = input_meaning_starting("state transition coefficient");
    if (!target) return;
    const std::size_t n = T_.size();
    for (std::size_t k = 0; k < n; ++k) {
        const bool joined = word_is(T_, k, "random-walk");
        if (!joined && !word_is(T_, k, "random")) continue;
        const std::size_t walk = text_is(T_, k + 1, "-") ? k + 2 : k + 1;
        if (!joined && !word_is(T_, walk, "walk")) continue;
        place(target->symbol, InputValue::number(1.0));
        return;
    }
}

// "a double integrator with position and velocity as the states": the
// model x1' = x2, x2' = u, whose state matrix is [0 1; 0 0]. Only its state
// matrix is read, in continuous time: where the input enters and what is
// measured the question says itself, and a sampled double integrator has
// another matrix, which depends on the sampling period.
void CapabilityReader::double_integrator() {
    if (placed_.contains(std::string_view("A"))) return;
    const bool takes = std::any_of(proc_.inputs.begin(), proc_.inputs.end(),
                                   [](const InputSpec& in) { return in.symbol == "A" && in.type == "matrix"; });
    const std::string name = lower_case(proc_.name);
    if (!takes || name.find("discrete") != std::string::npos || name.find("deadbeat") != std::string::npos) return;
    const std::size_t n = T_.size();
    bool named = false;
    for (std::size_t k = 0; k < n; ++k) {
        const std::string_view w = T_[k].lower;
        if (w.starts_with("sampl") || w.starts_with("discret") || w.starts_with("digital")) return;
        named = named || w == "double-integrator" || (w == "double" && word_is(T_, k + 1, "integrator"));
    }
    if (!named) return;
    place("A", InputValue::json(rows_json({{0.0, 1.0}, {0.0, 0.0}})));
}

// "prior estimate 2 with variance 4, measurement 3 with noise variance 1:
// updated estimate?", "the measurement update of ...": an update of the
// estimate by a measurement alone, no prediction before it. A capability
// that predicts and then updates makes exactly that update when its
// prediction carries the estimate over unchanged and adds no process
// noise: a transition coefficient of 1 and a process noise variance of 0.
// Only when the question gives neither and says nothing of a prediction,
// the process noise or the transition: what it says otherwise is a whole
// step, whose values it must give.
void CapabilityReader::measurement_update() {
    const InputSpec* a = input_meaning_starting("state transition coefficient");
    const InputSpec* q = input_meaning_starting("process noise variance");
    if (!a || !q || std::none_of(proc_.inputs.begin(), proc_.inputs.end(), [](const InputSpec& in) {
            return lower_case(in.meaning).starts_with("previous estimate");
        }))
        return;
    // A measurement read, or one a sensor gives with its unit (read later,
    // with the levels): "now reads 14 m", "the sensor says 23 degC".
    const std::size_t n = T_.size();
    bool measured = std::any_of(proc_.inputs.begin(), proc_.inputs.end(), [&](const InputSpec& in) {
        return lower_case(in.meaning).starts_with("new measurement") && placed_.contains(std::string_view(in.symbol));
    });
    for (std::size_t k = 0; k < n && !measured; ++k) measured = measured_value(T_, k);
    bool update_alone = false, asked_update = false, whole_step = false;
    for (std::size_t k = 0; k < n; ++k) {
        const std::string_view w = T_[k].lower;
        // "Kalman step: x = 2, ...", "one filter iteration": a whole step,
        // whose prediction the question must give.
        if ((w == "step" || w == "steps" || w == "iteration" || w == "cycle") &&
            (k == 0 || !word_is(T_, k - 1, "update")))
            whole_step = true;
        // "my new estimate", "the updated estimate", "the posterior
        // estimate", "the fused estimate", "the estimate after the
        // reading": the estimate a measurement read corrects, with no
        // prediction said.
        if (measured && w == "estimate" && k > 0) {
            const std::string_view before = T_[k - 1].lower;
            if (before == "new" || before == "updated" || before == "posterior" || before == "corrected" ||
                before == "fused" || before == "combined" || before == "revised" || before == "a-posteriori")
                asked_update = true;
            if (word_is(T_, k + 1, "after") && (word_is(T_, k + 2, "the") ? k + 3 : k + 2) < n) {
                const std::string_view next = T_[word_is(T_, k + 2, "the") ? k + 3 : k + 2].lower;
                asked_update = asked_update || next == "update" || next == "measurement" || next == "reading";
            }
        }
        if (w.starts_with("predict") || w == "process" || w == "transition" || w == "propagate" || w == "propagation" ||
            w == "time-update")
            return;
        // "measurement update", "measurement-update step", "update step"
        if (w == "measurement-update" || (w == "update" && k > 0 && word_is(T_, k - 1, "measurement")) ||
            (w == "update" && word_is(T_, k + 1, "step")))
            update_alone = true;
        // "prior estimate", "a priori estimate", "prior state estimate":
        // the estimate a prediction has already made.
        if ((w == "prior" || w == "priori") &&
            (word_is(T_, k + 1, "estimate") || (word_is(T_, k + 1, "state") && word_is(T_, k + 2, "estimate"))))
            update_alone = true;
    }
    if (!update_alone && !(asked_update && !whole_step)) return;
    place(a->symbol, InputValue::number(1.0));
    place(q->symbol, InputValue::number(0.0));
}

// "last estimate 3 with variance 1", "an estimate of 20 degC with variance
// 4", "current estimate: 10, variance 4": the variance written right after
// an estimate's value is that estimate's error variance, never a noise's.
// The estimate's value itself is left to the steps that read values by
// their names.
void CapabilityReader::estimate_variance() {
    const InputSpec* target = input_meaning_starting("previous error variance");
    if (!target) return;
    const std::size_t n = T_.size();
    for (std::size_t k = 0; k + 4 < n; ++k) {
        if (!word_is(T_, k, "estimate")) continue;
        std::size_t at = k + 1;
        if (word_is(T_, at, "is") || word_is(T_, at, "of") || text_is(T_, at, "=") || text_is(T_, at, ":")) ++at;
        if (at >= n || T_[at].kind != TokenKind::number) continue;
        ++at;
        if (const auto u = stated_unit_after(T_, at - 1)) at += u->count;
        if (word_is(T_, at, "with") || text_is(T_, at, ",")) ++at;
        if (word_is(T_, at, "error")) ++at;
        if (!word_is(T_, at, "variance")) continue;
        const std::size_t first = at;
        ++at;
        if (word_is(T_, at, "of") || text_is(T_, at, "=")) ++at;
        if (at >= n || T_[at].kind != TokenKind::number || !std::isfinite(T_[at].value) || T_[at].value < 0.0 ||
            used_[at])
            continue;
        place(target->symbol, InputValue::number(T_[at].value));
        for (std::size_t j = first; j <= at; ++j) used_[j] = true;
        return;
    }
}

// "x(0) = [1; 0]" on the initial-state input x0; the "+" of "y'(0+)" and
// "t = 0-" says the side of 0, no operator.
void CapabilityReader::initial_state() {
    const std::size_t n = T_.size();
    for (std::size_t k = 0; k + 2 < n; ++k)
        if (T_[k].kind == TokenKind::number && T_[k].value == 0.0 && (T_[k + 1].text == "+" || T_[k + 1].text == "-") &&
            (T_[k + 2].text == ")" || is_symbol(T_[k + 2], ",.;:?")))
            used_[k + 1] = true;
    for (std::size_t k = 0; k + 5 < n; ++k) {
        if (T_[k].kind != TokenKind::word || !text_is(T_, k + 1, "(") || T_[k + 2].text != "0" ||
            !text_is(T_, k + 3, ")") || !text_is(T_, k + 4, "=") || T_[k + 5].kind != TokenKind::list || used_[k + 5])
            continue;
        const std::string key = symbol_key(T_[k].text) + "0";
        bool takes = false;
        for (const InputSpec& in : proc_.inputs) {
            if (in.type != "vector" || symbol_key(in.symbol) != key) continue;
            takes = true;
            if (placed_.contains(std::string_view(in.symbol))) continue;
            auto list = list_token_value(T_[k + 5].text);
            if (!list.ok() || !fits_list(in, list.value())) break;
            place(in.symbol, InputValue::json(fitted_list(in, std::move(list).value())));
            for (std::size_t j = k; j <= k + 5; ++j) used_[j] = true;
            break;
        }
        // The initial state of the state x on a capability that takes
        // none is no other list of it (a feedback gain): unread.
        if (!takes && T_[k].lower == "x") {
            for (std::size_t j = k; j <= k + 5; ++j) used_[j] = true;
            ++reading_.unread;
        }
    }
}

// "J = ∫(x'Qx + u^2) dt", "the integral of (x^2 + 0.5u^2)": the weight of
// x^2 on q and of u^2 on r (or R), "x'Qx" and "u'Ru" naming the weights
// given elsewhere.
void CapabilityReader::cost_function() {
    const std::size_t n = T_.size();
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t at = 0;
        if (std::string_view(T_[k].text) == "\u222b")
            at = k + 1;
        else if (std::string_view(T_[k].lower) == "integral" && word_is(T_, k + 1, "of"))
            at = k + 2;
        else
            continue;
        const bool open = text_is(T_, at, "(");
        if (open) ++at;
        std::optional<double> q, r;
        std::size_t terms = 0;
        bool ok = true;
        while (at < n && ok) {
            if (terms > 0) {
                if (T_[at].text != "+") break;
                ++at;
            }
            double weight = 1.0;
            bool given = false;
            if (at < n && T_[at].kind == TokenKind::number && std::isfinite(T_[at].value) && T_[at].value > 0.0 &&
                T_[at].text[0] != '+' && T_[at].text[0] != '-') {
                weight = T_[at].value;
                given = true;
                ++at;
                if (text_is(T_, at, "*")) ++at;
            }
            if ((word_is(T_, at, "x") || word_is(T_, at, "u")) && text_is(T_, at + 1, "^") &&
                text_is(T_, at + 2, "2")) {
                (T_[at].lower == "x" ? q : r) = weight;
                at += 3;
            } else if (word_is(T_, at, "x\u00b2") || word_is(T_, at, "u\u00b2")) {
                // The square written as a superscript: "4x² + u²".
                (T_[at].lower.front() == 'x' ? q : r) = weight;
                at += 1;
            } else if (!given && (word_is(T_, at, "x'qx") || word_is(T_, at, "u'ru"))) {
                at += 1;
            } else if (!given && (word_is(T_, at, "x") || word_is(T_, at, "u")) && text_is(T_, at + 1, "^") &&
                       text_is(T_, at + 2, "T") && at + 4 < n && capital_letter(T_[at + 3]) &&
                       T_[at + 4].lower == T_[at].lower) {
                at += 5;
            } else {
                ok = false;
                break;
            }
            ++terms;
        }
        if (!ok || terms == 0) continue;
        if (open) {
            if (!text_is(T_, at, ")")) continue;
            ++at;
        }
        if (word_is(T_, at, "dt")) ++at;
        std::size_t begin = k;
        if (k >= 2 && T_[k - 1].text == "=" && T_[k - 2].kind == TokenKind::word && T_[k - 2].lower == "j")
            begin = k - 2;
        for (std::size_t j = begin; j < at; ++j) used_[j] = true;
        const auto weigh = [&](const std::optional<double>& w, std::string_view scalar, std::string_view matrix) {
            if (!w) return;
            const InputSpec* in = free_number_input(scalar);
            if (!in) in = free_number_input(matrix);
            if (!in) {
                ++reading_.unread;
                return;
            }
            equation_values_.insert_or_assign(in->symbol, InputValue::number(*w));
            place(in->symbol, InputValue::number(*w));
            reading_.weighed_cost = true;
        };
        weigh(q, "q", "Q");
        weigh(r, "r", "R");
        k = at - 1;
    }
}

// A matrix equation of the form this capability's own questions write is a
// word for it: its tokens are read, and the output it names is the asked
// one when the question names none. Written with letters on the right
// ("A'P + PA = -Q") or with "I" for a matrix input ("A'P + PA = -I", "Q =
// I" said in the equation), it must have the transposes where the form
// has them: "AP + PA' = -I" is another equation than "A'P + PA + Q = 0".
void CapabilityReader::own_equation() {
    const std::size_t n = T_.size();
    struct Written {
        LetterTerms terms, primed;
        bool moved = false;
        std::size_t begin = 0, end = 0;
    };
    std::vector<Written> written;
    for (std::size_t k = 0; k < n; ++k) {
        // An equation of letters starts with a capital.
        if (T_[k].kind != TokenKind::word || T_[k].text.empty() ||
            !std::isupper(static_cast<unsigned char>(T_[k].text[0])))
            continue;
        Written w;
        if (auto terms = letter_equation(T_, k, w.end, &w.primed, &w.moved)) {
            w.terms = *std::move(terms);
            w.begin = k;
            k = w.end - 1;
            written.push_back(std::move(w));
        }
    }
    if (written.empty()) return;
    // The own forms with their transposes, from the same texts.
    std::vector<LetterTerms> own, own_primed;
    for (const std::vector<std::string>* texts : {&proc_.questions, &proc_.templates})
        for (const std::string& text : *texts) {
            const auto held_tokens = text_tokens(text);
            const std::vector<Token>& tokens = *held_tokens;
            for (std::size_t k = 0; k < tokens.size(); ++k) {
                std::size_t end = 0;
                LetterTerms primed;
                if (auto terms = letter_equation(tokens, k, end, &primed)) {
                    own.push_back(*std::move(terms));
                    own_primed.push_back(std::move(primed));
                    k = end - 1;
                }
            }
        }
    const auto identity_letter = [](const LetterTerms& terms) {
        return std::any_of(terms.begin(), terms.end(), [](const auto& t) { return t.second == "I"; });
    };
    bool any_matched = false;
    for (Written& w : written) {
        std::optional<std::string> identity_for;
        if (!w.moved && !identity_letter(w.terms)) {
            if (std::none_of(own.begin(), own.end(), [&](const LetterTerms& o) { return same_form(w.terms, o); }))
                continue;
        } else {
            // "I" stands for the one free matrix input whose letter puts the
            // written form on an own one.
            bool matched = false;
            for (std::size_t f = 0; f < own_primed.size() && !matched; ++f) {
                const auto fits = [&](const LetterTerms& primed) {
                    LetterTerms sorted = primed;
                    std::sort(sorted.begin(), sorted.end());
                    return same_form(sorted, own_primed[f]);
                };
                if (!identity_letter(w.primed)) {
                    matched = fits(w.primed);
                    continue;
                }
                for (const InputSpec& in : proc_.inputs) {
                    if (in.type != "matrix" || in.symbol.size() != 1 || placed_.contains(std::string_view(in.symbol)))
                        continue;
                    LetterTerms primed = w.primed;
                    for (auto& t : primed)
                        if (t.second == "I") t.second = in.symbol;
                    if (fits(primed)) {
                        matched = true;
                        identity_for = in.symbol;
                        break;
                    }
                }
            }
            if (!matched) continue;
            for (auto& t : w.terms)
                if (identity_for && t.second == "I") t.second = *identity_for;
            std::sort(w.terms.begin(), w.terms.end());
        }
        any_matched = true;
        for (std::size_t j = w.begin; j < w.end; ++j) used_[j] = true;
        own_equation_spans_.emplace_back(w.begin, w.end);
        if (identity_for) equation_identity_ = *identity_for;
        forms_written_.push_back(w.terms);
        for (const OutputSpec& out : proc_.outputs)
            if (out.symbol.size() == 1 && std::any_of(w.terms.begin(), w.terms.end(), [&](const auto& t) {
                    return t.second.find(out.symbol[0]) != std::string::npos;
                }))
                equation_target_ = out.symbol;
    }
    if (any_matched) return;
    // The letters of the written equations, "I" left out (it stands for
    // any matrix input).
    std::string letters;
    for (const Written& w : written)
        for (const auto& term : w.terms)
            for (char c : term.second)
                if (c != 'I' && letters.find(c) == std::string::npos) letters += c;
    other_equation(letters, own);
}

// An equation written in the letters of this capability's own equation but
// in another form ("A'PA - P + Q = 0" beside the own "A'P + PA + Q = 0") is
// the equation of a twin that takes the same inputs: a doubt that stops
// this reading, so that the twin the equation names answers alone.
void CapabilityReader::other_equation(const std::string& letters,
                                      const std::vector<std::vector<std::pair<bool, std::string>>>& own) {
    if (letters.size() < 2) return;
    for (const LetterTerms& form : own) {
        std::string theirs;
        for (const auto& term : form)
            for (char c : term.second) theirs += c;
        if (std::all_of(letters.begin(), letters.end(), [&](char c) { return theirs.find(c) != std::string::npos; })) {
            doubt("the equation written is another one than this capability's own");
            return;
        }
    }
}

// The identity an own equation wrote for a matrix input ("= -I"), of the
// order the placed matrices fix; none when they fix none.
void CapabilityReader::equation_identity() {
    if (!equation_identity_ || placed_.contains(std::string_view(*equation_identity_))) return;
    const InputSpec* in = nullptr;
    for (const InputSpec& candidate : proc_.inputs)
        if (candidate.symbol == *equation_identity_) in = &candidate;
    const std::size_t order = placed_order();
    if (!in || order == 0) {
        doubt(*equation_identity_ + " is the identity in the written equation, whose order no matrix fixes");
        return;
    }
    auto rows = read_matrix_text("I", order);
    if (!rows.ok()) return;
    json::Value value = rows_json(rows.value());
    if (!fits_list(*in, value)) return;
    place(in->symbol, InputValue::json(fitted_list(*in, std::move(value))));
}

}  // namespace kz::reading_detail
