// The reader's steps for values written in place: values written by name
// ("Kp = 2", "T: 0.1 s"), matrices written by a function or a letter
// ("diag(2, 1)", "Q = I"), dead times ("e^{-2s}") and complex numbers
// ("s = -1 + 2j"); state equations are read in reading_state.cpp.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "reading.h"

namespace kz::reading_detail {

// ---- Values written by name: "Kp = 2", "T: 0.1 s", "method = tustin" ----

// The input a written symbol names: the symbol itself in any case, or
// written with Greek letters or their names and without "_" ("ωn",
// "omega_n", "ζ"); an input with a unit suffix may go without it
// ("φ_max" for phi_max_deg).
const InputSpec* CapabilityReader::named_input(const Token& t) const {
    if (t.kind != TokenKind::word) return nullptr;
    for (const InputSpec& candidate : proc_.inputs)
        if (lower_case(candidate.symbol) == t.lower) return &candidate;
    const std::string key = symbol_key(t.text);
    for (const InputSpec& candidate : proc_.inputs) {
        const std::string own = symbol_key(candidate.symbol);
        if (own == key || own == key + "deg") return &candidate;
    }
    // "tau" and "theta" are the usual letters of a lag's time constant and
    // dead time: a capability that names them otherwise ("L" and "T" of the
    // reaction curve) takes "tau = 10 s, theta = 2 s" on the inputs whose
    // words say so, when it has no input of either letter.
    const bool tau = key == "tau", theta = key == "theta";
    if (!tau && !theta) return nullptr;
    const InputSpec* meant = nullptr;
    for (std::size_t k = 0; k < proc_.inputs.size(); ++k) {
        const InputSpec& candidate = proc_.inputs[k];
        const std::string own = symbol_key(candidate.symbol);
        if (own == "tau" || own == "theta") return nullptr;
        if (!is_number_type(candidate)) continue;
        const WordSet& w = words().input_words[k];
        const bool fits = tau ? w.contains(std::string_view("time")) && w.contains(std::string_view("constant"))
                              : w.contains(std::string_view("dead")) || w.contains(std::string_view("delay"));
        if (!fits) continue;
        if (meant) return nullptr;
        meant = &candidate;
    }
    return meant;
}

// A word that names a symbol when a number follows it without "=": a
// symbol of two characters or more, or one written in Greek ("zeta
// 0.7", "wn 2 rad/s", "ζ 0.5"); single letters ("a 3 kg mass") need "=",
// unless a capital letter that is an input's own symbol stands in a list
// of values ("FOPDT K 1.4, tau 15 s"), or the letter is one of a run of
// three or more letters of this capability's inputs, each with its number
// ("a .98 c 1 q .02 r .5"): such a run is a list of values, not prose.
bool CapabilityReader::bare_symbol(const Token& t) const {
    if (t.kind != TokenKind::word) return false;
    if (letter_value_run(static_cast<std::size_t>(&t - T_.data()))) return true;
    if (is_stop_word(t.lower)) return false;
    if (char_count(symbol_key(t.text)) >= 2) return true;
    if (t.text.size() == 1 && t.text[0] >= 'A' && t.text[0] <= 'Z') {
        const std::size_t k = static_cast<std::size_t>(&t - T_.data());
        const bool listed = k + 2 < T_.size() && (is_symbol(T_[k + 2], ",;") || T_[k + 2].lower == "and");
        const bool last = k + 2 == T_.size();
        if ((listed || last) && std::any_of(proc_.inputs.begin(), proc_.inputs.end(),
                                            [&](const InputSpec& in) { return in.symbol == t.text; }))
            return true;
    }
    return std::any_of(t.text.begin(), t.text.end(), [](char c) { return (c & 0x80) != 0; });
}

bool CapabilityReader::letter_value_run(std::size_t k) const {
    const std::size_t n = T_.size();
    const auto pair_at = [&](std::size_t j) {
        return j + 1 < n && T_[j].kind == TokenKind::word && T_[j].text.size() == 1 &&
               T_[j + 1].kind == TokenKind::number &&
               std::any_of(proc_.inputs.begin(), proc_.inputs.end(),
                           [&](const InputSpec& in) { return in.symbol == T_[j].text; });
    };
    if (!pair_at(k)) return false;
    // The pairs follow each other directly or after a comma.
    const auto next = [&](std::size_t j) -> std::optional<std::size_t> {
        if (pair_at(j + 2)) return j + 2;
        if (j + 2 < n && T_[j + 2].text == "," && pair_at(j + 3)) return j + 3;
        return std::nullopt;
    };
    std::size_t first = k;
    for (std::size_t j = 0; j < first; ++j) {
        // The earliest pair whose run reaches k.
        std::size_t at = j;
        if (!pair_at(at)) continue;
        while (at < k) {
            const auto step = next(at);
            if (!step) break;
            at = *step;
        }
        if (at == k) {
            first = j;
            break;
        }
    }
    std::string letters;
    for (std::optional<std::size_t> at = first; at; at = next(*at)) {
        if (letters.find(T_[*at].text[0]) != std::string::npos) return false;  // a letter twice
        letters += T_[*at].text[0];
    }
    return letters.size() >= 3;
}

// "A is [1 0.2; 0 1]": a list or matrix input's very symbol, then "is" and
// a list, names that list as "A = [...]" does. A number after "is" stays
// with the words around it ("the gain is 2" names no input by its symbol).
bool CapabilityReader::list_named_by_is(std::size_t i) const {
    if (i + 2 >= T_.size() || T_[i + 1].lower != "is" || T_[i + 2].kind != TokenKind::list) return false;
    return std::any_of(proc_.inputs.begin(), proc_.inputs.end(),
                       [&](const InputSpec& in) { return in.symbol == T_[i].text && is_list_type(in); });
}

// "Incremental PID with Kp = 1.5, Ti = 2 s, Td = 0.1 s": a PID given in the
// standard form Kp(1 + 1/(Ti s) + Td s) gives the parallel gains a
// capability takes, Ki = Kp/Ti and Kd = Kp Td. Both times must be written
// by their symbols, in a unit of time or none, beside a proportional gain
// and no parallel gain given.
void CapabilityReader::standard_form_gains() {
    const auto takes = [&](std::string_view symbol) {
        return std::any_of(proc_.inputs.begin(), proc_.inputs.end(),
                           [&](const InputSpec& in) { return in.symbol == symbol && is_number_type(in); });
    };
    // A capability that gives the times from the gains converts the other
    // way: its question is asked with the times it gives.
    const bool gives_times = std::any_of(proc_.outputs.begin(), proc_.outputs.end(),
                                         [](const OutputSpec& o) { return o.symbol == "Ti" || o.symbol == "Td"; });
    if (!takes("Kp") || !takes("Ki") || !takes("Kd") || takes("Ti") || takes("Td") || gives_times) return;
    // Before the values by name, which set aside the times of another
    // capability: the gain is read here, and placed there.
    std::optional<double> gain;
    std::optional<double> times[2];
    std::size_t ends[2] = {0, 0}, starts[2] = {0, 0};
    const std::size_t n = T_.size();
    for (std::size_t k = 0; k + 2 < n; ++k) {
        if (T_[k].kind != TokenKind::word || T_[k + 1].text != "=" || T_[k + 2].kind != TokenKind::number) continue;
        const std::string key = symbol_key(T_[k].text);
        // A parallel gain given too: no conversion.
        if (key == "ki" || key == "kd") return;
        if (key == "kp") {
            if (gain) return;
            gain = T_[k + 2].value;
            continue;
        }
        const int which = key == "ti" ? 0 : key == "td" ? 1 : -1;
        if (which < 0 || used_[k + 2] || times[which]) continue;
        const std::optional<SecondsAt> time = seconds_at(T_, k + 2);
        if (!time) return;
        times[which] = time->seconds;
        starts[which] = k;
        ends[which] = time->end;
    }
    if (!gain || !std::isfinite(*gain) || !times[0] || !times[1] || !(*times[0] > 0.0) || !(*times[1] >= 0.0)) return;
    place("Ki", InputValue::number(*gain / *times[0]));
    place("Kd", InputValue::number(*gain * *times[1]));
    for (int which = 0; which < 2; ++which)
        for (std::size_t q = starts[which]; q < ends[which]; ++q) used_[q] = true;
}

// "a lead compensator with alpha = 0.1 and T = 0.5 s": the letters of the
// network (1 + Ts)/(1 + αTs) give its corners, the zero at 1/T and the pole
// at 1/(αT), to a capability that takes the corners. Only a lead's α
// (between 0 and 1) and a T in a unit of time or none are read, both
// written by their symbols.
void CapabilityReader::network_letters() {
    // The letters first: most questions give no T, and then no input is
    // looked for.
    const auto given = [&](std::size_t k) {
        return T_[k].kind == TokenKind::word && T_[k + 1].text == "=" && T_[k + 2].kind == TokenKind::number;
    };
    bool some_time = false;
    for (std::size_t k = 0; k + 2 < T_.size() && !some_time; ++k) some_time = T_[k].text == "T" && given(k);
    if (!some_time) return;
    const InputSpec* zero = corner_input("zero");
    const InputSpec* pole = corner_input("pole");
    if (!zero || !pole || zero == pole) return;
    std::optional<double> alpha, time;
    std::size_t alpha_at = 0, time_at = 0, time_end = 0;
    const std::size_t n = T_.size();
    for (std::size_t k = 0; k + 2 < n; ++k) {
        if (!given(k)) continue;
        const std::string key = symbol_key(T_[k].text);
        if (key == "alpha") {
            if (alpha) return;
            alpha = T_[k + 2].value;
            alpha_at = k;
        } else if (T_[k].text == "T") {
            if (time) return;
            const std::optional<SecondsAt> seconds = seconds_at(T_, k + 2);
            if (!seconds) return;
            time = seconds->seconds;
            time_at = k;
            time_end = seconds->end;
        }
    }
    if (!alpha || !time || !(*alpha > 0.0) || !(*alpha < 1.0) || !(*time > 0.0) || !std::isfinite(*time)) return;
    place(zero->symbol, InputValue::number(1.0 / *time));
    place(pole->symbol, InputValue::number(1.0 / (*alpha * *time)));
    for (std::size_t q = alpha_at; q < alpha_at + 3; ++q) used_[q] = true;
    for (std::size_t q = time_at; q < time_end; ++q) used_[q] = true;
    soft_doubt("the corners are read from the network's alpha and T");
}

void CapabilityReader::values_by_name() {
    const std::size_t n = T_.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (T_[i].kind != TokenKind::word) continue;
        const bool assigned = i + 2 < n && (T_[i + 1].text == "=" || T_[i + 1].text == ":" || list_named_by_is(i));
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
        if (!in && !bare && T_[v].kind == TokenKind::number && !used_[v])
            if (const std::optional<std::string> claim = claimed_result(v)) {
                claimed_ = claim;
                used_[i] = used_[i + 1] = used_[v] = true;
                continue;
            }
        if (!in) {
            // "peaks at 1.25 at t = 0.8 s": the time something was seen,
            // which the steps for measured responses read.
            if (T_[i].lower == "t" && assigned && i > 0 && (T_[i - 1].lower == "at" || T_[i - 1].lower == "after"))
                continue;
            // Another capability's input: the value is not this one's.
            const bool other = index_.symbols.contains(std::string_view(T_[i].lower)) ||
                               index_.symbol_keys.contains(std::string_view(symbol_key(T_[i].text)));
            if (other && !used_[v] && (T_[v].kind == TokenKind::number || T_[v].kind == TokenKind::list)) {
                used_[v] = true;
                // "B = [0; 1], C = [1 0], D = 0" beside a property of the
                // system alone that takes no such matrix (the eigenvalues of
                // A, its controllability): the rest of the same model.
                const bool model_matrix = (T_[i].text == "B" || T_[i].text == "C" || T_[i].text == "D") &&
                                          (T_[v].kind == TokenKind::number || T_[v].kind == TokenKind::list) &&
                                          system_property();
                if (!bare && (model_matrix || (T_[v].kind == TokenKind::number && related_input(T_[i].text)))) {
                    // Read, and said to be unused once the asked result is
                    // known; without one it stays unread.
                    std::string text = T_[i].text + " = " + T_[v].text;
                    if (const auto u = stated_unit_after(T_, v)) {
                        for (std::size_t k = v + 1; k <= v + u->count && k < n; ++k) used_[k] = true;
                        text += " " + u->text;
                    }
                    used_[i] = used_[i + 1] = true;
                    unused_.push_back(std::move(text));
                } else {
                    ++reading_.unread;
                }
            }
            continue;
        }
        // "driven by a step from k = 0": where the input starts, not the
        // sample asked for. A step that starts at 0 is the capability's
        // own; one that starts later is a delay it does not take.
        const bool starts = i > 0 && (T_[i - 1].lower == "from" || T_[i - 1].lower == "since" ||
                                      (i > 1 && T_[i - 1].lower == "at" && T_[i - 2].lower.starts_with("start")));
        if (starts && in->type == "integer" && !bare && T_[v].kind == TokenKind::number && !used_[v]) {
            used_[i] = used_[i + 1] = used_[v] = true;
            if (T_[v].value != 0.0) {
                ++reading_.unread;
                doubt("the input starts at " + T_[i].text + " = " + T_[v].text +
                      ", which this capability does not take");
            }
            continue;
        }
        std::optional<InputValue> value = expression_value(*in, v);
        if (!value && !used_[v]) value = named_value(*in, v);
        if (!value) continue;
        if (placed_.contains(std::string_view(in->symbol)) && !equation_agrees(in->symbol, *value)) {
            given_twice(in->symbol);
        }
        place(in->symbol, *std::move(value));
        used_[i] = used_[v] = true;
        if (!bare) used_[i + 1] = true;
    }
}

// A symbol that is no input or output of this capability but an input of
// another one that takes every input of this one too, while this
// capability's name says what its result is found from and names each of
// its required inputs there ("Percent overshoot from the damping ratio"): a
// value of the same situation that the result does not depend on ("ω_n"
// beside ζ, which alone fixes the overshoot).
// A capability of a property of the matrix A alone (its eigenvalues),
// in a question that writes the rest of its model too ("A = ..., B = ...,
// C = ..., D = 0": two of B, C and D) and asks nothing of the model's
// modes, which B and C tell apart ("the uncontrollable mode of A, B").
bool CapabilityReader::system_property() {
    if (proc_.inputs.size() != 1 || proc_.inputs[0].symbol != "A" || proc_.inputs[0].type != "matrix") return false;
    if (std::any_of(proc_.outputs.begin(), proc_.outputs.end(),
                    [](const OutputSpec& out) { return out.symbol == "K" || out.symbol == "L"; }))
        return false;
    std::size_t named = 0;
    for (const std::string_view m : {"B", "C", "D"})
        for (std::size_t k = 0; k + 1 < T_.size(); ++k)
            if (T_[k].text == m && T_[k + 1].text == "=") {
                ++named;
                break;
            }
    if (named < 2) return false;
    return std::none_of(pieces().begin(), pieces().end(), [](const std::string& w) {
        return w.starts_with("controllab") || w.starts_with("uncontrollab") || w.starts_with("observab") ||
               w.starts_with("unobservab") || w == "mode" || w == "modes" || w.starts_with("stabiliz") ||
               w.starts_with("stabilis") || w.starts_with("detectab") || w.starts_with("cancel") ||
               w.starts_with("minimal") || w == "hidden" || w.starts_with("transmission") || w == "zero" ||
               w == "zeros";
    });
}

bool CapabilityReader::related_input(std::string_view symbol) {
    const std::string name = lower_case(proc_.name);
    const std::size_t from = name.find(" from ");
    if (from == std::string::npos) return false;
    const std::vector<std::string> source = *text_words(proc_.name.substr(from + 6));
    for (const InputSpec& in : proc_.inputs) {
        if (!in.required) continue;
        const std::vector<std::string>& own = words_of(in.meaning);
        if (std::none_of(own.begin(), own.end(), [&](const std::string& w) {
                return std::find(source.begin(), source.end(), w) != source.end();
            }))
            return false;
    }
    const std::string key = symbol_key(symbol);
    for (const OutputSpec& out : proc_.outputs)
        if (symbol_key(out.symbol) == key) return false;
    for (const ProcedureSpec& other : model_.procedures) {
        if (other.key == proc_.key) continue;
        const auto takes = [&](std::string_view written) {
            return std::any_of(other.inputs.begin(), other.inputs.end(),
                               [&](const InputSpec& in) { return symbol_key(in.symbol) == symbol_key(written); });
        };
        if (!takes(symbol)) continue;
        if (std::all_of(proc_.inputs.begin(), proc_.inputs.end(),
                        [&](const InputSpec& in) { return !in.required || takes(in.symbol); }))
            return true;
    }
    return false;
}

std::optional<InputValue> CapabilityReader::named_value(const InputSpec& in, std::size_t v) {
    const Token& t = T_[v];
    const std::size_t n = T_.size();
    switch (t.kind) {
    case TokenKind::word: {
        if (in.type != "choice" && in.type != "text") return std::nullopt;
        // "PID controller: Kd?" asks a result: a symbol of the capability's
        // outputs that is none of the choices is no value of the choice.
        if (in.type == "choice" &&
            std::none_of(in.choices.begin(), in.choices.end(),
                         [&](const std::string& c) { return lower_case(c) == t.lower; }) &&
            std::any_of(proc_.outputs.begin(), proc_.outputs.end(),
                        [&](const OutputSpec& out) { return symbol_key(out.symbol) == symbol_key(t.text); }))
            return std::nullopt;
        const bool ends = v + 1 == n || is_symbol(T_[v + 1], "!,.;?") || T_[v + 1].lower == "and";
        // "P controller: process gain 2, ...": the colon opens the values
        // that follow, and a word none of the choices is none of them.
        if (!ends && in.type == "choice" && v > 0 && T_[v - 1].text == ":" &&
            std::none_of(in.choices.begin(), in.choices.end(),
                         [&](const std::string& c) { return lower_case(c) == t.lower; }))
            return std::nullopt;
        if (!ends) {
            doubt(in.symbol + " is written as an expression this reader does not read");
            return std::nullopt;
        }
        return InputValue::text(t.text);
    }
    case TokenKind::number: {
        // A number that is not finite is never placed: it is left for
        // the later steps, which count it as unread.
        if (!std::isfinite(t.value)) return std::nullopt;
        // "Q = 1" beside a first-order difference equation ("x[k+1] = 0.95
        // x[k] + 0.1 u[k]"): a weight matrix of order 1, as the placed
        // matrices fix. A weight beside a differential equation is left to
        // the capabilities that take a first-order system's numbers; a
        // noise's covariance ("W = 3" beside "dx/dt = -x + w") is of order 1
        // either way, as a noise's variance written "var w = 3" is.
        // A question that writes no matrix at all and gives its state matrix
        // a plain number ("Scalar system with A = 0.95, C = 1, Q = 0.01")
        // speaks of a system of order 1: every matrix is 1 x 1.
        // The state matrix (the capability's first matrix) fixes the order:
        // the other matrices follow it.
        const bool ends_value = v + 1 == n || ((is_symbol(T_[v + 1], ",;.?!") || T_[v + 1].lower == "and") &&
                                               (v + 2 >= n || T_[v + 2].kind != TokenKind::number));
        if (in.type == "matrix" || in.type == "vector") {
            const std::size_t order = placed_order();
            const bool no_matrix_written = values_.matrices.empty() && equation_values_.empty() &&
                                           std::none_of(T_.begin(), T_.end(), [](const Token& k) {
                                               return k.kind == TokenKind::list || is_symbol(k, "[{");
                                           });
            if (in.type == "matrix") {
                const auto first_matrix = std::find_if(proc_.inputs.begin(), proc_.inputs.end(),
                                                       [](const InputSpec& s) { return s.type == "matrix"; });
                const bool state_matrix = first_matrix != proc_.inputs.end() && first_matrix->symbol == in.symbol;
                const bool one_by_one =
                    (order == 1 && (difference_equation_ || in.meaning.find("noise") != std::string::npos)) ||
                    (no_matrix_written && (order == 1 || (order == 0 && state_matrix)));
                if (one_by_one && !stated_unit_after(T_, v) && !percent_after(v))
                    return InputValue::json(json::Value::array({json::Value::array({double_json(t.value)})}));
            } else {
                // "C = 1" beside a 1 x 1 state matrix of a question that
                // writes no matrix: the input or output row of that system,
                // of one entry.
                const bool starts_no_run =
                    v + 1 == n || (T_[v + 1].kind != TokenKind::number && T_[v + 1].kind != TokenKind::list &&
                                   (ends_value || !is_symbol(T_[v + 1], ",;")));
                if (no_matrix_written && order == 1 && starts_no_run && !stated_unit_after(T_, v) && !percent_after(v))
                    return InputValue::json(json::Value::array({double_json(t.value)}));
            }
        }
        // "num = 10" beside "den = [1 4 3 0]": a constant numerator, the
        // list of its one coefficient. The number must end the value ("num
        // = 2s + 1" is an expression, read by its own step) and start no
        // run of numbers ("num = 1, 2, 3").
        if (is_list_type(in) && partner(in) && !stated_unit_after(T_, v) && !percent_after(v) && ends_value)
            return InputValue::json(json::Value::array({double_json(t.value)}));
        if (!is_number_type(in)) return std::nullopt;
        const std::optional<UnitAfter> u = stated_unit_after(T_, v);
        if (const auto dim = kind_dimension(in)) {
            if (!u || u->unit.dim != *dim) {
                doubt(in.symbol + " needs a unit of its kind");
                return std::nullopt;
            }
            for (std::size_t k = v + 1; k <= v + u->count && k < n; ++k) used_[k] = true;
            return InputValue::text(t.text + " " + u->text);
        }
        // A gain in its signals' units ("K = 0.8 mm/V"), an oscillation's
        // amplitude in the one unit of all of them ("x1 = 5 mm") and a
        // filter's level or variance in its signal's ("r = 9 cm^2") are
        // pure numbers.
        if (u && !zero_dimension(u->unit.dim) &&
            (gain_units(in, *u) || amplitude_units(in, *u) || (!unit_of(unit_source(in)) && estimate_units(in, *u)))) {
            for (std::size_t k = v + 1; k <= v + u->count && k < n; ++k) used_[k] = true;
            return InputValue::number(t.value);
        }
        if (u && !zero_dimension(u->unit.dim)) {
            // A unit of the dimension the input's meaning names is
            // converted to the input's unit ("20 ms" to 0.02 s).
            auto converted = convert_stated_unit(t.value, u->text, unit_source(in), model_.kinds);
            if (!converted.ok()) {
                doubt(converted.error());
                return std::nullopt;
            }
            for (std::size_t k = v + 1; k <= v + u->count && k < n; ++k) used_[k] = true;
            return InputValue::number(converted.value().value);
        }
        if (level_misfits(percent_after(v), decibels_after(T_, v), in)) {
            doubt(in.symbol + " cannot take " + t.text + " " + T_[v + 1].text);
            return std::nullopt;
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
bool CapabilityReader::percent_after(std::size_t v) const {
    return v + 1 < T_.size() && (T_[v + 1].text == "%" || T_[v + 1].lower == "percent");
}

// ---- Matrices written by a function or a letter: "diag(2, 1)", "Q = I" ----

// The order the placed square matrices fix, when they agree on one.
std::size_t CapabilityReader::placed_order() const {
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

void CapabilityReader::written_matrices() {
    // A matrix whose size the others fix ("C picks the first state", "Q is
    // the identity") is read after those written in full, wherever it stands.
    std::vector<const WrittenMatrix*> ordered;
    for (const WrittenMatrix& m : values_.matrices)
        if (read_matrix_text(m.text, 0).ok()) ordered.push_back(&m);
    for (const WrittenMatrix& m : values_.matrices)
        if (std::find(ordered.begin(), ordered.end(), &m) == ordered.end()) ordered.push_back(&m);
    for (const WrittenMatrix* written : ordered) {
        const WrittenMatrix& m = *written;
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
        if (!in || (in->type != "matrix" && in->type != "vector") || placed_.contains(std::string_view(in->symbol))) {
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
const InputSpec* CapabilityReader::delay_input() {
    for (const InputSpec& in : proc_.inputs) {
        if (!is_number_type(in) || placed_.contains(std::string_view(in.symbol))) continue;
        const WordSet& w = words_of_input(in);
        if (w.contains(std::string_view("delay")) || w.contains(std::string_view("dead"))) return &in;
    }
    return nullptr;
}

// The free number input that is a time constant: tau, or one whose words
// say "time constant", other than `besides`.
const InputSpec* CapabilityReader::time_constant_input(const InputSpec* besides) {
    if (const InputSpec* tau = free_number_input("tau")) return tau;
    for (const InputSpec& in : proc_.inputs)
        if (&in != besides && is_number_type(in) && !placed_.contains(std::string_view(in.symbol)) &&
            words_of_input(in).contains(std::string_view("time")) &&
            words_of_input(in).contains(std::string_view("constant")))
            return &in;
    return nullptr;
}

// "a first-order lag with its pole at s = -0.25", "first order system,
// pole at -2": the one pole of a first-order system is -1/tau, so a
// capability that takes a time constant takes 1/0.25 = 4. Only when the
// question says the system is of first order ("first-order", "first
// order", "a single pole") and writes one pole, a negative real number; a
// question of "poles" writes a system of more, and a closed-loop or a
// desired pole is none of the plant.
void CapabilityReader::first_order_pole() {
    const InputSpec* tau = time_constant_input(nullptr);
    if (!tau) return;
    const std::size_t n = T_.size();
    const auto word = [&](std::size_t k) -> const std::string& {
        static const std::string none;
        return k < n ? T_[k].lower : none;
    };
    bool first_order = false;
    for (std::size_t k = 0; k < n; ++k) {
        const std::string& w = word(k);
        first_order = first_order || w == "first-order" || w == "1st-order" ||
                      ((w == "first" || w == "1st") && word(k + 1) == "order") ||
                      ((w == "single" || w == "one") && word(k + 1) == "pole");
    }
    if (!first_order) return;
    std::optional<std::size_t> at;
    for (std::size_t k = 0; k < n; ++k) {
        if (T_[k].kind != TokenKind::word || normalize_word(word(k)) != "pole") continue;
        if (word(k) != "pole") return;
        // A closed-loop or a desired pole is no pole of the plant.
        if (k > 0 && (word(k - 1) == "closed-loop" || word(k - 1) == "desired" || word(k - 1) == "dominant" ||
                      word(k - 1) == "loop"))
            continue;
        std::size_t v = k + 1;
        if (word(v) == "is" || word(v) == "sits" || word(v) == "lies" || word(v) == "located") ++v;
        if (word(v) != "at" && word(v) != "=") continue;
        ++v;
        if (word(v) == "s" && word(v + 1) == "=") v += 2;
        if (v >= n || T_[v].kind != TokenKind::number || !std::isfinite(T_[v].value) || !(T_[v].value < 0.0)) continue;
        if (at) return;  // two poles written
        at = v;
    }
    if (!at) return;
    // The value may be read as a complex number "s = -0.25" with no
    // imaginary part.
    std::optional<std::size_t> complex;
    for (std::size_t c = 0; c < values_.complexes.size(); ++c)
        if (values_.complexes[c].begin <= *at && *at < values_.complexes[c].end) complex = c;
    if (complex ? complex_placed_[*complex] || values_.complexes[*complex].im != 0.0 : used_[*at]) return;
    if (complex) complex_placed_[*complex] = true;
    used_[*at] = true;
    place(tau->symbol, InputValue::number(-1.0 / T_[*at].value));
}

// "0.4/(τs + 1)", "3/(tau s + 1)" or "5/(1 + τs)" with the time constant
// written as its letter (its value given by name, "τ = 20 min"): the
// number over the lag is the gain K of a capability that takes K and a
// time constant. The lag in letters is set aside as a formula; only a
// lone one is read: a factor beside it (a dead time, another lag) makes
// another transfer function.
void CapabilityReader::gain_over_lettered_lag() {
    // A number over a bracket first: without one no input is looked for.
    bool over_bracket = false;
    for (std::size_t k = 0; k + 2 < T_.size() && !over_bracket; ++k)
        over_bracket = T_[k].kind == TokenKind::number && T_[k + 1].text == "/" && T_[k + 2].text == "(";
    if (!over_bracket) return;
    const InputSpec* K = free_number_input("K");
    // The time constant, placed by name or not.
    const auto tau = std::find_if(proc_.inputs.begin(), proc_.inputs.end(), [&](const InputSpec& in) {
        return is_number_type(in) &&
               (in.symbol == "tau" || (words_of_input(in).contains(std::string_view("time")) &&
                                       words_of_input(in).contains(std::string_view("constant"))));
    });
    if (!K || tau == proc_.inputs.end() || &*tau == K) return;
    const std::string key = symbol_key(tau->symbol);
    const std::size_t n = T_.size();
    const auto text = [&](std::size_t k) -> std::string_view { return k < n ? std::string_view(T_[k].text) : ""; };
    const auto one = [&](std::size_t k) { return k < n && T_[k].kind == TokenKind::number && T_[k].value == 1.0; };
    // The tokens of "τ s" or "τs" at k, or 0.
    const auto lag_letter = [&](std::size_t k) -> std::size_t {
        if (k >= n || T_[k].kind != TokenKind::word) return 0;
        const std::string_view w = T_[k].text;
        if (symbol_key(w) == key && k + 1 < n && T_[k + 1].text == "s") return 2;
        if (w.size() > 1 && w.back() == 's' && symbol_key(w.substr(0, w.size() - 1)) == key) return 1;
        return 0;
    };
    // "G(s) = 2" before "/(τs + 1)" is read as a constant function that
    // ends at the gain: the gain is still free.
    const auto constant_ending = [&](std::size_t k) {
        return std::any_of(values_.expressions.begin(), values_.expressions.end(), [&](const WrittenExpression& e) {
            return e.begin <= k && e.end == k + 1 && !e.value.quotient;
        });
    };
    std::optional<std::size_t> at;
    std::size_t stop = 0;
    for (std::size_t k = 0; k + 2 < n; ++k) {
        if (T_[k].kind != TokenKind::number || (used_[k] && !constant_ending(k)) || !std::isfinite(T_[k].value) ||
            T_[k].value == 0.0 || text(k + 1) != "/" || text(k + 2) != "(")
            continue;
        std::size_t end = 0;
        if (const std::size_t c = lag_letter(k + 3);
            c && text(k + 3 + c) == "+" && one(k + 4 + c) && text(k + 5 + c) == ")")
            end = k + 6 + c;
        else if (one(k + 3) && text(k + 4) == "+")
            if (const std::size_t c2 = lag_letter(k + 5); c2 && text(k + 5 + c2) == ")") end = k + 6 + c2;
        if (!end) continue;
        const std::string_view before = k > 0 ? text(k - 1) : "";
        const std::string_view after = text(end);
        if (before == "*" || before == "/" || before == ")" || before == "}" || before == "^" || after == "*" ||
            after == "(" || after == "^" ||
            (end < n && T_[end].kind == TokenKind::word && (T_[end].lower.starts_with("e") || T_[end].lower == "s")))
            continue;
        if (at) return;  // two such lags
        at = k;
        stop = end;
    }
    if (!at) return;
    for (std::size_t q = *at; q < stop; ++q) used_[q] = true;
    for (std::size_t e = 0; e < values_.expressions.size(); ++e)
        if (values_.expressions[e].begin < stop && *at < values_.expressions[e].end) expression_placed_[e] = true;
    place(K->symbol, InputValue::number(T_[*at].value));
}

// "G(s) = 1.2 exp(-0.3s)/(1.5s + 1)", "e^{-2s} 4/(3s+1)": a first-order
// lag with a dead time on a capability that takes its gain K, a time
// constant (tau, or an input meaning one) and a dead time: K = 1.2, the
// time constant 1.5 and the dead time 0.3, the parameters as written.
bool CapabilityReader::delayed_first_order(const WrittenDelay& d) {
    const auto read = read_polynomial_text(d.function, index_.expression_variables);
    if (!read.ok() || !read.value().gain.empty() || read.value().variable != "s") return false;
    const std::vector<double>& n = read.value().numerator;
    const std::vector<double>& den = read.value().denominator;
    if (n.size() != 1 || den.size() != 2 || !(den[1] != 0.0) || !(den[0] / den[1] > 0.0)) return false;
    const InputSpec* K = free_number_input("K");
    const InputSpec* delay = delay_input();
    const InputSpec* tau = time_constant_input(delay);
    if (!K || !tau || !delay || delay == K || delay == tau) return false;
    place(K->symbol, InputValue::number(n[0] / den[1]));
    place(tau->symbol, InputValue::number(den[0] / den[1]));
    place(delay->symbol, InputValue::number(*d.seconds));
    reading_.delayed_lag = true;
    return true;
}

void CapabilityReader::delays() {
    for (const WrittenDelay& d : values_.delays) {
        if (d.attached) {
            if (d.seconds && delayed_first_order(d)) continue;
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

// ---- Complex numbers: "s = -1 + 2j" on the inputs s_re and s_im ----

// The pairs of number inputs X_re and X_im, in pack order.
std::vector<std::pair<const InputSpec*, const InputSpec*>> CapabilityReader::complex_pairs() const {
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
bool CapabilityReader::real_of_pair(const Token& name, std::size_t v) {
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
// the words before it call a pole or a root, unnamed or named s or p. The
// subject of a sentence may be described before its value ("the dominant
// poles of a disk-drive read-head positioner lie at s = ..."), so the
// words are looked for back to the sentence's start, and a zero met first
// makes the value no pole.
//
// A capability of the standard second-order system that takes its natural
// frequency and damping ratio instead ("peak time for poles at -2 ± 3j")
// gets wn = |p| and zeta = -Re p/|p| of the pair: the standard system's
// poles are -zeta wn ± j wn sqrt(1 - zeta^2). Only for one pair written
// with "±" in the left half-plane and no other complex value: poles of
// another order or unstable ones fix no standard system.
bool CapabilityReader::pole_parameters(const WrittenComplex& c) {
    const InputSpec* sigma = free_number_input("sigma");
    const InputSpec* wd = free_number_input("wd");
    const auto takes = [&](std::string_view symbol) {
        return std::any_of(proc_.inputs.begin(), proc_.inputs.end(),
                           [&](const InputSpec& in) { return in.symbol == symbol; });
    };
    const InputSpec* wn = nullptr;
    const InputSpec* zeta = nullptr;
    if (!takes("sigma") && !takes("wd")) {
        wn = free_number_input("wn");
        zeta = free_number_input("zeta");
        if (!zeta || (takes("wn") && !wn) || !c.pair || !(c.re < 0.0) || values_.complexes.size() != 1) return false;
        // A gain said beside the poles without "DC" ("poles -1 ± 2j, gain
        // 5") is that of a zero-pole-gain form, 5/(s^2 + 2s + 5), no DC
        // gain of the standard system: not read so.
        if (takes("K"))
            for (std::size_t k = 0; k < T_.size(); ++k) {
                if (normalize_word(T_[k].lower) != "gain") continue;
                const auto before = [&](std::size_t back) {
                    return k >= back ? normalize_word(T_[k - back].lower) : std::string();
                };
                const bool dc = before(1) == "dc" || before(1) == "static" || before(1) == "steady-state" ||
                                (before(1) == "state" && before(2) == "steady");
                if (!dc) return false;
            }
    } else if (!sigma || !wd) {
        return false;
    }
    if (!c.name.empty() && c.name != "s" && c.name != "p") return false;
    bool pole = false, closed = false, open = false;
    for (std::size_t k = c.begin, seen = 0; k-- > 0 && seen < 16;) {
        if (is_symbol(T_[k], ".;?!")) break;
        if (T_[k].kind != TokenKind::word) continue;
        ++seen;
        const std::string w = normalize_word(T_[k].lower);
        for (std::string_view piece : split_text(T_[k].lower, '-')) {
            closed = closed || piece == "closed";
            open = open || piece == "open" || piece == "plant" || piece == "process";
        }
        if (pole) continue;  // the words before the root word describe it
        if (w == "zero") break;
        if (w == "pole" || w == "root" || w == "eigenvalue") pole = true;
    }
    if (!pole || c.im == 0.0) return false;
    if (zeta) {
        // The poles of a plant or an open loop are not those of the loop
        // the question closes around it: only poles called closed-loop
        // ones, or poles of a question that speaks of no loop nor plant,
        // are the system's.
        const bool loop = std::any_of(T_.begin(), T_.end(), [](const Token& t) {
            for (std::string_view piece : split_text(t.lower, '-'))
                if (piece == "feedback" || piece == "loop" || piece == "controller" || piece == "compensator")
                    return true;
            return false;
        });
        if (!closed && (open || loop)) return false;
        const double magnitude = std::hypot(c.re, c.im);
        if (wn) place(wn->symbol, InputValue::number(magnitude));
        place(zeta->symbol, InputValue::number(-c.re / magnitude));
        soft_doubt(wn ? "wn and zeta are read from the poles" : "zeta is read from the poles");
        return true;
    }
    place(sigma->symbol, InputValue::number(-c.re));
    place(wd->symbol, InputValue::number(std::fabs(c.im)));
    soft_doubt("sigma and wd are read from the poles");
    return true;
}

// The list input not placed yet that takes a desired characteristic
// polynomial (of the closed loop or of an observer), the last such one;
// none when the capability takes no such list.
const InputSpec* CapabilityReader::desired_polynomial_input() {
    const InputSpec* polynomial = nullptr;
    for (const InputSpec& in : proc_.inputs) {
        if (!is_list_type(in) || placed_.contains(std::string_view(in.symbol))) continue;
        const std::vector<std::string>& words = words_of(in.meaning);
        const auto has = [&](std::string_view w) { return std::find(words.begin(), words.end(), w) != words.end(); };
        if (has("characteristic") && (has("desired") || has("observer"))) polynomial = &in;
    }
    return polynomial;
}

// "a pole with wn = 5 rad/s and ζ = 0.6", "desired poles with a natural
// frequency of 2 rad/s and a damping ratio of 0.7": a pole pair said by
// its natural frequency and damping ratio, for a capability that takes the
// s-plane pole itself (its real and imaginary parts) or the desired
// characteristic polynomial, and neither of the two values: the pole
// -ζωn + jωn√(1-ζ²), or the polynomial s² + 2ζωn s + ωn² once the state
// matrix is known to be 2 x 2. Only when the question speaks of poles,
// writes none as a number, and names each of the two values once, by its
// words or its symbol; a frequency in hertz is turned into rad/s.
void CapabilityReader::pole_of_frequency_and_damping() {
    const InputSpec* re = nullptr;
    const InputSpec* im = nullptr;
    for (const auto& [r, i] : complex_pairs()) {
        const std::vector<std::string>& words = words_of(r->meaning);
        if (!r->symbol.starts_with("s_") || std::find(words.begin(), words.end(), "pole") == words.end()) continue;
        if (placed_.contains(std::string_view(r->symbol)) || placed_.contains(std::string_view(i->symbol))) return;
        re = r, im = i;
    }
    const InputSpec* polynomial = desired_polynomial_input();
    if ((!re && !polynomial) || !values_.complexes.empty()) return;
    for (const InputSpec& in : proc_.inputs)
        if (symbol_key(in.symbol) == "wn" || symbol_key(in.symbol) == "zeta") return;
    if (std::none_of(pieces().begin(), pieces().end(),
                     [](const std::string& w) { return w == "pole" || w == "root" || w == "eigenvalue"; }))
        return;
    const std::size_t n = T_.size();
    std::optional<std::size_t> wn_at, zeta_at;
    std::size_t wn_count = 0, zeta_count = 0, wn_skip = 0, zeta_skip = 0;
    double wn = 0.0;
    for (std::size_t p = 0; p < n; ++p) {
        if (T_[p].kind != TokenKind::number || used_[p] || !std::isfinite(T_[p].value) ||
            (p > 0 && T_[p - 1].text == "^"))
            continue;
        const bool percent = p + 1 < n && (T_[p + 1].text == "%" || T_[p + 1].lower == "percent");
        const std::optional<UnitAfter> unit = percent ? std::nullopt : stated_unit_after(T_, p);
        const std::size_t skip = percent ? 1 : (unit ? unit->count : 0);
        bool natural = false, frequency = false, wn_symbol = false, damping = false, zeta = false, other = false;
        for (const ContextWord& w : value_context_words(T_, p, skip)) {
            if (w.weight < 0.8f) continue;
            const std::string key = symbol_key(w.text);
            natural = natural || w.text == "natural";
            frequency = frequency || w.text == "frequency";
            wn_symbol = wn_symbol || key == "wn";
            damping = damping || w.text == "damping";
            zeta = zeta || key == "zeta";
            // "damped natural frequency" is the imaginary part, "damping
            // coefficient" a damper's, "damping time" no ratio.
            other = other || w.text == "damped" || w.text == "coefficient" || w.text == "time";
        }
        const bool names_wn = (wn_symbol || natural) && !damping && !zeta && !other;
        const bool names_zeta = (damping || zeta) && !natural && !frequency && !wn_symbol && !other;
        if (names_wn) {
            ++wn_count;
            if (percent) continue;
            double value = T_[p].value;
            if (unit) {
                Dimension d = unit->unit.dim;
                d.exps[kDimAngle] = Exponent{};
                Dimension rate;
                rate.exps[kDimTime] = Exponent{-1, 1};
                if (!(d == rate) || unit->unit.offset != 0.0) continue;
                value *= unit->unit.factor;
                if (unit->text.find("Hz") != std::string::npos) value *= 2.0 * std::numbers::pi;
            }
            wn_at = p, wn_skip = skip, wn = value;
        } else if (names_zeta) {
            ++zeta_count;
            if (percent || (unit && !zero_dimension(unit->unit.dim))) continue;
            zeta_at = p, zeta_skip = skip;
        }
    }
    if (wn_count != 1 || zeta_count != 1 || !wn_at || !zeta_at || !(wn > 0.0)) return;
    const double zeta = T_[*zeta_at].value;
    if (!(zeta >= 0.0) || (re && zeta > 1.0)) return;
    // The value, its unit and the words of its name are read: "damping
    // ratio" asks nothing of this capability.
    const auto name_word = [&](std::size_t k) {
        const std::string_view w = T_[k].lower;
        const std::string key = symbol_key(T_[k].text);
        return w == "natural" || w == "undamped" || w == "frequency" || w == "damping" || w == "ratio" || key == "wn" ||
               key == "zeta";
    };
    const auto read_named = [&](std::size_t at, std::size_t skip) {
        for (std::size_t k = at; k <= at + skip && k < n; ++k) used_[k] = true;
        for (std::size_t k = at; k-- > 0;) {
            const bool joiner = T_[k].text == "=" || T_[k].text == ":" || T_[k].lower == "of" || T_[k].lower == "is" ||
                                T_[k].lower == "to" || T_[k].lower == "equal" || T_[k].lower == "about";
            if (!joiner && !name_word(k)) break;
            used_[k] = true;
        }
        for (std::size_t k = at + skip + 1; k < n && name_word(k); ++k) used_[k] = true;
    };
    read_named(*wn_at, wn_skip);
    read_named(*zeta_at, zeta_skip);
    if (re) {
        place(re->symbol, InputValue::number(kept_decimal(-zeta * wn)));
        place(im->symbol, InputValue::number(kept_decimal(wn * std::sqrt(1.0 - zeta * zeta))));
        soft_doubt(re->symbol + " and " + im->symbol + " are formed from the natural frequency and the damping ratio");
        return;
    }
    frequency_and_damping_ = std::pair(wn, zeta);
}

// The desired polynomial of a pole pair said by its natural frequency and
// damping ratio, for a 2 x 2 state matrix; for any other the two values
// stay unread.
void CapabilityReader::polynomial_of_frequency_and_damping() {
    if (!frequency_and_damping_) return;
    const auto [wn, zeta] = *frequency_and_damping_;
    const InputSpec* polynomial = desired_polynomial_input();
    const auto a = placed_.find(std::string_view("A"));
    const json::Value rows = a == placed_.end() ? json::Value() : input_value_json(a->second);
    if (!polynomial || !rows.is_array() || rows.items().size() != 2) {
        reading_.unread += 2;
        return;
    }
    place(polynomial->symbol,
          InputValue::json(coefficient_list({1.0, kept_decimal(2.0 * zeta * wn), kept_decimal(wn * wn)})));
    soft_doubt(polynomial->symbol + " is formed from the natural frequency and the damping ratio");
}

// A point that is a root of a transfer function written in the question,
// for a capability whose result is one of its poles or zeros ("the angle
// at which the locus leaves the pole at -2+3j for G(s) = ..."): the point
// says which pole the result is about, a thing the transfer function
// already holds, and is no value left over. A point that is no root of the
// written denominator (numerator for a zero) stays unread.
bool CapabilityReader::names_result_root(const WrittenComplex& c) {
    const auto gives = [&](std::string_view symbol) {
        return std::any_of(proc_.outputs.begin(), proc_.outputs.end(),
                           [&](const OutputSpec& o) { return o.symbol == symbol; });
    };
    const bool pole = gives("pole"), zero = gives("zero");
    // The result is of the root of positive imaginary part: the one below
    // the axis alone would be answered with the other's angle.
    if ((!pole && !zero) || !c.name.empty() || c.im == 0.0 || (c.im < 0.0 && !c.pair)) return false;
    // Horner's rule on a polynomial, highest power first.
    const auto value_at = [](const std::vector<double>& poly, std::complex<double> s) {
        std::complex<double> v = 0.0;
        for (double a : poly) v = v * s + a;
        return v;
    };
    const auto has_root = [&](const std::vector<double>& poly) {
        if (poly.size() < 2) return false;
        const std::complex<double> s(c.re, c.im);
        double scale = 0.0;
        for (std::size_t i = 0; i < poly.size(); ++i)
            scale += std::fabs(poly[i]) * std::pow(std::abs(s), static_cast<double>(poly.size() - 1 - i));
        return std::abs(value_at(poly, s)) <= 1e-9 * std::max(scale, 1.0);
    };
    if (!std::any_of(values_.expressions.begin(), values_.expressions.end(), [&](const WrittenExpression& e) {
            return e.value.variable == "s" && e.value.quotient &&
                   ((pole && has_root(e.value.denominator)) || (zero && has_root(e.value.numerator)));
        }))
        return false;
    // The word that introduces the point ("leaves the open-loop pole at")
    // names the given root, not the asked result.
    for (std::size_t k = c.begin, seen = 0; k-- > 0 && seen < 3;) {
        if (T_[k].kind != TokenKind::word) break;
        ++seen;
        const std::string w = normalize_word(T_[k].lower);
        if (w == "pole" || w == "zero") {
            named_root_words_.push_back(k);
            break;
        }
    }
    return true;
}

// The plane a point written without a name ("the pole at -10 ± 10j") lies
// in, by the words of the question: the plane it comes from ("the s-plane
// pole", "the discrete pole", "from the z-plane") or the other one of the
// plane it goes to ("discrete equivalent of", "equivalent continuous pole",
// "to the z-plane", "the corresponding (matching) z-plane pole", "where does it go in
// the z-plane"). 's' or 'z'; nothing when the words say neither, or both.
std::optional<char> CapabilityReader::point_plane() const {
    std::vector<std::string> w;
    for (const Token& t : T_) {
        if (t.kind != TokenKind::word) {
            w.emplace_back("#");
            continue;
        }
        for (const std::string& piece : hyphen_pieces(t.lower))
            if (!piece.empty()) w.push_back(piece);
    }
    const auto plane_of = [](const std::string& x) -> char {
        if (x == "s" || x == "continuous" || x == "analog" || x == "analogue") return 's';
        if (x == "z" || x == "discrete" || x == "digital" || x == "sampled") return 'z';
        return 0;
    };
    const auto other = [](char p) { return p == 's' ? 'z' : 's'; };
    const auto at = [&](std::size_t i) -> const std::string& {
        static const std::string none;
        return i < w.size() ? w[i] : none;
    };
    const auto is_point = [](const std::string& x) {
        return x == "pole" || x == "poles" || x == "point" || x == "root" || x == "roots";
    };
    bool s_said = false, z_said = false;
    const auto says = [&](char p) { (p == 's' ? s_said : z_said) = true; };
    for (std::size_t i = 0; i < w.size(); ++i) {
        const char p = plane_of(w[i]);
        const std::string& before = i > 0 ? w[i - 1] : at(w.size());
        const bool goes_to = before == "equivalent" || before == "corresponding" || before == "resulting" ||
                             before == "mapped" || before == "matching" ||
                             (i > 1 && before == "the" && (w[i - 2] == "corresponding" || w[i - 2] == "equivalent"));
        if (p && at(i + 1) == "equivalent") {
            says(other(p));  // "discrete equivalent of"
        } else if (p && goes_to) {
            says(other(p));  // "equivalent continuous pole", "corresponding z-plane pole"
        } else if ((p == 's' || p == 'z') && w[i].size() == 1) {
            // A plane by its letter: "to the z-plane", "from the s-plane",
            // "the s-plane pole", "go in the z-plane".
            std::size_t b = i;
            if (b > 0 && w[b - 1] == "the") --b;
            const std::string& prep = b > 0 ? w[b - 1] : at(w.size());
            const std::string& verb = b > 1 ? w[b - 2] : at(w.size());
            const bool plane = at(i + 1) == "plane" || at(i + 1) == "domain";
            if (prep == "to" || prep == "into" || prep == "onto" ||
                ((prep == "in" || prep == "on") && plane &&
                 (verb == "go" || verb == "goes" || verb == "land" || verb == "lands" || verb == "end" ||
                  verb == "up" || verb == "lie" || verb == "lies")))
                says(other(p));
            else if (prep == "from" || (plane && is_point(at(i + 2))) || is_point(at(i + 1)))
                says(p);
        } else if (p && is_point(at(i + 1))) {
            says(p);  // "the discrete pole", "a continuous root"
        }
    }
    if (s_said == z_said) return std::nullopt;
    return s_said ? 's' : 'z';
}

void CapabilityReader::complex_values() {
    const auto pairs = complex_pairs();
    // A capability that maps a point of one plane to the other (s_re, s_im
    // in, z_re, z_im out) takes a point written without a name only where
    // the words put it in its own plane: "discrete equivalent of the pole
    // at -10 ± 10j" maps s to z, and a point of no plane said is not read
    // as either.
    const auto maps_planes = [&](const InputSpec& re) {
        const std::string prefix = re.symbol.substr(0, re.symbol.size() - 3);
        if (prefix != "s" && prefix != "z") return false;
        const std::string other = prefix == "s" ? "z" : "s";
        return std::any_of(proc_.outputs.begin(), proc_.outputs.end(),
                           [&](const OutputSpec& o) { return o.symbol == other + "_re"; });
    };
    for (std::size_t k = 0; k < values_.complexes.size(); ++k) {
        if (complex_placed_[k]) continue;  // a desired pole read with the ones before it
        const WrittenComplex& c = values_.complexes[k];
        // "-I" closing a matrix equation read already is the identity.
        if (std::any_of(own_equation_spans_.begin(), own_equation_spans_.end(),
                        [&](const auto& span) { return span.first <= c.begin && c.end <= span.second; }))
            continue;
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
        if (!chosen && names_result_root(c)) continue;  // which pole or zero the result is of
        if (!chosen && in_root_group(k)) continue;      // read with its polynomial
        if (!chosen && desired_poles(c.begin)) continue;
        if (!chosen) {
            ++reading_.unread;
            continue;
        }
        if (c.name.empty() && maps_planes(*chosen->first)) {
            const char own = chosen->first->symbol[0];
            const std::optional<char> plane = point_plane();
            if (!plane)
                doubt("the question does not say whether the point is in the s-plane or the z-plane");
            else if (*plane != own)
                doubt(std::string("the question writes the point in the ") + *plane +
                      "-plane, and this capability maps one of the " + own + "-plane");
        }
        place(chosen->first->symbol, InputValue::number(c.re));
        place(chosen->second->symbol, InputValue::number(c.im));
        complex_placed_[k] = true;
    }
}

}  // namespace kz::reading_detail
