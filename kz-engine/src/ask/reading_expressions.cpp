// The reader's steps for polynomials and lists: transfer functions and
// polynomials written as expressions, with their gains and the parameters
// of the standard forms they are written in, list tokens, desired poles
// written as numbers, and runs of numbers ("0.2, 0.5, 0.9 and 1.0").
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

#include "reading.h"

namespace kz::reading_detail {

// ---- Polynomials and transfer functions written as expressions ----

// A list input that holds a polynomial: a numerator or a denominator
// ("num", "den_g"), or coefficients or a polynomial by its meaning.
bool CapabilityReader::polynomial_input(const InputSpec& in) {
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
const InputSpec* CapabilityReader::partner(const InputSpec& num) const {
    const std::string symbol = lower_case(num.symbol);
    if (!symbol.starts_with("num") || num.type != "vector") return nullptr;
    const std::string den = "den" + symbol.substr(3);
    for (const InputSpec& in : proc_.inputs)
        if (lower_case(in.symbol) == den && in.type == "vector") return &in;
    return nullptr;
}

// The variable a polynomial input is written in: the letter its meaning
// names ("numerator in z", "denominator of G(s)"), else s.
std::string CapabilityReader::input_variable(const InputSpec& in) const {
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

bool CapabilityReader::variable_fits(const InputSpec& in, const WrittenExpression& e) const {
    return e.value.variable.empty() || e.value.variable == input_variable(in);
}

json::Value CapabilityReader::coefficient_list(const std::vector<double>& c) {
    std::vector<json::Value> items;
    for (double x : c) items.push_back(double_json(x));
    return json::Value::array(std::move(items));
}

const WrittenExpression* CapabilityReader::expression_starting(std::size_t v, std::size_t* index) const {
    for (std::size_t k = 0; k < values_.expressions.size(); ++k)
        if (values_.expressions[k].begin == v) {
            if (index) *index = k;
            return &values_.expressions[k];
        }
    return nullptr;
}

// "den = s^2 + 3s + 2": a polynomial written by name on a polynomial
// input. A quotient is left to the placement of expressions.
std::optional<InputValue> CapabilityReader::expression_value(const InputSpec& in, std::size_t v) {
    std::size_t k = 0;
    const WrittenExpression* e = expression_starting(v, &k);
    if (!e || !polynomial_input(in) || e->value.quotient || !variable_fits(in, *e)) return std::nullopt;
    expression_placed_[k] = true;
    return InputValue::json(coefficient_list(e->value.numerator));
}

// The gain letter a transfer function is written with: "K G(s) = ...",
// "K/(s(s+1))", or "K G(s)" written elsewhere for the named G(s).
std::string CapabilityReader::gain_of(const WrittenExpression& e) const {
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
// input K, results K_min and K_max), or varies the loop gain as a root
// locus does ("K(s+3)/(s(s+1))" on a breakaway capability is the locus
// of 1 + K G(s)): then the letter is its own.
bool CapabilityReader::owns_gain(const std::string& gain) const {
    if (locus_gain()) return true;
    const std::string key = symbol_key(gain);
    const auto own = [&](const std::string& symbol) {
        const std::string k = symbol_key(symbol);
        return k == key || (k.starts_with(key) && symbol.size() > gain.size() && symbol[gain.size()] == '_');
    };
    return std::any_of(proc_.inputs.begin(), proc_.inputs.end(), [&](const InputSpec& in) { return own(in.symbol); }) ||
           std::any_of(proc_.outputs.begin(), proc_.outputs.end(),
                       [&](const OutputSpec& out) { return own(out.symbol); });
}

// A root-locus capability, by its name or topic: its gain K is the one
// the locus runs over, never a value of the question.
bool CapabilityReader::locus_gain() const {
    for (const std::string* text : {&proc_.name, &proc_.topic}) {
        const auto held_words = text_phrase_words(*text);
        for (const std::string& word : *held_words)
            for (const std::string& piece : hyphen_pieces(word))
                if (piece == normalize_word("locus")) return true;
    }
    return false;
}

// Before the values written by name: "K = 2" of a transfer function's
// gain that the capability does not own is that function's, not a value
// of another capability.
void CapabilityReader::expression_gains() {
    gain_values_.assign(values_.expressions.size(), std::nullopt);
    name_factors_.assign(values_.expressions.size(), std::nullopt);
    // "10 G(s) with G(s) = 1/(s(s+1))", "5·G(s), where G(s) = ...": a
    // number right before the name of a transfer function the question
    // writes elsewhere, the name not given a value there, scales it.
    for (std::size_t e = 0; e < values_.expressions.size(); ++e) {
        const WrittenExpression& x = values_.expressions[e];
        if (x.name.empty() || !x.value.quotient || !x.value.gain.empty() || x.loop) continue;
        for (std::size_t k = 1; k + 3 < T_.size(); ++k) {
            if (k >= x.begin && k < x.end) continue;
            if (T_[k].kind != TokenKind::word || T_[k].text != x.name || T_[k + 1].text != "(" ||
                T_[k + 1].space_before || T_[k + 2].lower != x.value.variable || T_[k + 3].text != ")")
                continue;
            if (k + 4 < T_.size() && (T_[k + 4].text == "=" || T_[k + 4].text == "/")) continue;
            std::size_t at = k - 1;
            const bool times = T_[at].text == "*" || T_[at].text == "\u00b7";
            if (times && at > 0) --at;
            // A number set against the name is its factor even where it
            // would otherwise number a word before it ("loop 10 G(s)").
            if (T_[at].kind != TokenKind::number || (used_[at] && times) || !std::isfinite(T_[at].value) ||
                T_[at].value == 0.0)
                continue;
            // The number is no term of a sum or a power ("1 + G(s)",
            // "s^2 G(s)").
            if (at > 0 && is_symbol(T_[at - 1], "+-*/^=(")) continue;
            for (std::size_t q = at; q < k; ++q) used_[q] = true;
            name_factors_[e] = T_[at].value;
            break;
        }
    }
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

std::optional<std::vector<double>> CapabilityReader::gained_numerator(const WrittenExpression& e) {
    const std::string gain = gain_of(e);
    const auto at = static_cast<std::size_t>(&e - values_.expressions.data());
    if (gain.empty() && at < name_factors_.size() && name_factors_[at]) {
        std::vector<double> out = e.value.numerator;
        for (double& c : out) c *= *name_factors_[at];
        return out;
    }
    if (gain.empty() || owns_gain(gain)) return e.value.numerator;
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
const InputSpec* CapabilityReader::free_number_input(std::string_view symbol) const {
    for (const InputSpec& in : proc_.inputs)
        if (in.symbol == symbol && is_number_type(in) && !placed_.contains(symbol)) return &in;
    return nullptr;
}

// The expression holds "(1 + 1/" of the standard form Kp(1 + 1/(Ti s) +
// Td s).
bool CapabilityReader::written_standard(const WrittenExpression& e) const {
    for (std::size_t k = e.begin; k + 4 < e.end && k + 4 < T_.size(); ++k)
        if (T_[k].text == "(" && T_[k + 1].kind == TokenKind::number && T_[k + 1].value == 1.0 &&
            T_[k + 2].text == "+" && T_[k + 3].kind == TokenKind::number && T_[k + 3].value == 1.0 &&
            T_[k + 4].text == "/")
            return true;
    return false;
}

// A PID controller written as a transfer function, "2 + 0.5/s + 0.1s" or
// "(4s^2 + 8s + 2)/s" (a PI: "(2s + 1)/s"), as its parallel gains Kp, Ki
// and Kd on a capability that takes them: terms in 1, 1/s and s only.
bool CapabilityReader::controller_gains(const WrittenExpression& e) {
    const std::vector<double>& n = e.value.numerator;
    const std::vector<double>& d = e.value.denominator;
    if (!e.value.gain.empty() || d.size() != 2 || d[1] != 0.0 || d[0] == 0.0 || n.size() < 2 || n.size() > 3 ||
        n.back() == 0.0)
        return false;
    if (!std::all_of(n.begin(), n.end(), [](double c) { return std::isfinite(c); })) return false;
    const InputSpec* Kp = free_number_input("Kp");
    const InputSpec* Ki = free_number_input("Ki");
    const InputSpec* Kd = free_number_input("Kd");
    if (Kp && !Ki && !Kd) return standard_controller_gains(e);
    if (!Kp || !Ki || (n.size() == 3 && !Kd)) return false;
    // A controller written in the standard form already ("4(1 + 1/(2s) +
    // 0.5s)") asks no conversion to it: its Ti and Td are written.
    if (written_standard(e) && std::any_of(proc_.outputs.begin(), proc_.outputs.end(),
                                           [](const OutputSpec& o) { return o.symbol == "Ti" || o.symbol == "Td"; }))
        doubt("the controller is written in the standard form already");
    place(Kp->symbol, InputValue::number(n[n.size() - 2] / d[0]));
    place(Ki->symbol, InputValue::number(n.back() / d[0]));
    if (Kd) place(Kd->symbol, InputValue::number(n.size() == 3 ? n[0] / d[0] : 0.0));
    soft_doubt("the gains are read from the controller's transfer function");
    return true;
}

// The same controller written in the standard form Kp(1 + 1/(Ti s) + Td
// s), "C(s) = 2(1 + 1/(4s) + 0.5s)" or the PI "4(1 + 1/(8s))", on a
// capability that takes Kp, Ti and Td: Ti = Kp/Ki, Td = Kd/Kp (a PI has Td
// = 0). A controller written in parallel form ("3 + 0.6/s + 1.5s") gives
// its parallel gains only: the question then asks what its standard form
// is, not what it is in parallel form.
bool CapabilityReader::standard_controller_gains(const WrittenExpression& e) {
    if (!written_standard(e)) return false;
    const std::vector<double>& n = e.value.numerator;
    const double d0 = e.value.denominator[0];
    const InputSpec* Kp = free_number_input("Kp");
    const InputSpec* Ti = free_number_input("Ti");
    const InputSpec* Td = free_number_input("Td");
    if (!Kp || !Ti || !Td) return false;
    const double kp = n[n.size() - 2] / d0, ki = n.back() / d0, kd = n.size() == 3 ? n[0] / d0 : 0.0;
    if (!(kp > 0.0) || !(ki > 0.0) || !std::isfinite(kp) || !std::isfinite(ki) || !std::isfinite(kd)) return false;
    place(Kp->symbol, InputValue::number(kp));
    place(Ti->symbol, InputValue::number(kp / ki));
    place(Td->symbol, InputValue::number(kd / kp));
    soft_doubt("the gains are read from the controller's transfer function");
    return true;
}

namespace {

// Terms in 1, 1/s and s only: the transfer function of a P, PI, PD or
// PID controller in parallel form over s.
bool controller_form(const PolynomialText& v) {
    return v.quotient && v.denominator.size() == 2 && v.denominator[1] == 0.0 && v.denominator[0] != 0.0 &&
           v.numerator.size() >= 2 && v.numerator.size() <= 3;
}

}  // namespace

// A controller of a controller's form that the question names as one:
// C(s), Gc(s), D(s), or after "controller", "PID", "PI".
bool CapabilityReader::named_controller(const WrittenExpression& e) const {
    if (!controller_form(e.value)) return false;
    const std::string name = lower_case(e.name);
    bool named = name == "c" || name == "gc" || name == "g_c" || name == "d" || name == "c_pid";
    for (std::size_t t = e.begin >= 3 ? e.begin - 3 : 0; !named && t < e.begin; ++t) {
        const std::string_view w = T_[t].lower;
        named = w == "controller" || w == "pid" || w == "pi" || w == "compensator";
    }
    return named;
}

// Expression k is a named controller and another transfer function of the
// question, not of a controller's form, is the plant.
bool CapabilityReader::controller_beside_plant(std::size_t k) const {
    if (!named_controller(values_.expressions[k])) return false;
    for (std::size_t j = 0; j < values_.expressions.size(); ++j)
        if (j != k && values_.expressions[j].value.quotient && !controller_form(values_.expressions[j].value))
            return true;
    return false;
}

namespace {

// The name or the word before a transfer function says what it is: a
// controller ("C(s)", "Gc(s)", "the controller 5/s") or a plant ("P(s)",
// "Gp(s)", "plant 1/(s+1)").
enum class LoopPart { none, controller, plant };

LoopPart loop_part(const WrittenExpression& e, std::span<const Token> t) {
    const std::string name = lower_case(e.name);
    if (name == "c" || name == "gc" || name == "g_c" || name == "c_pid") return LoopPart::controller;
    if (name == "g" || name == "p" || name == "gp" || name == "g_p") return LoopPart::plant;
    for (std::size_t k = e.begin >= 3 ? e.begin - 3 : 0; k < e.begin; ++k) {
        const std::string_view w = t[k].lower;
        if (w == "controller" || w == "compensator") return LoopPart::controller;
        if (w == "plant" || w == "process") return LoopPart::plant;
    }
    return LoopPart::none;
}

std::vector<double> product(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.empty() || b.empty()) return {};
    std::vector<double> out(a.size() + b.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) out[i + j] += a[i] * b[j];
    return out;
}

}  // namespace

// A controller that is a constant, named as one ("C(s) = 2", "Gc(s) = 10",
// "the controller 5"), is a proportional controller: its gain Kp on a
// capability that takes the gain beside a plant, the other gains left at
// 0. A constant of no controller's name is a transfer function.
bool CapabilityReader::constant_controller(const WrittenExpression& e) {
    const std::vector<double>& n = e.value.numerator;
    const std::vector<double>& d = e.value.denominator;
    if (!e.value.gain.empty() || n.size() != 1 || !std::isfinite(n[0]) || n[0] == 0.0) return false;
    if (e.value.quotient && (d.size() != 1 || d[0] != 1.0)) return false;
    const InputSpec* Kp = free_number_input("Kp");
    const bool plant = std::any_of(proc_.inputs.begin(), proc_.inputs.end(),
                                   [](const InputSpec& in) { return in.symbol == "num" || in.symbol == "K"; });
    if (!Kp || !plant || loop_part(e, T_) != LoopPart::controller) return false;
    place(Kp->symbol, InputValue::number(n[0]));
    soft_doubt("the proportional gain is the controller's constant transfer function");
    return true;
}

// A controller and its plant written apart ("P(s) = 1/(s(s+4)), C(s) =
// 12", "Gp(s) = 5/((s+1)(s+3)), Gc(s) = 2"), on a capability whose one
// transfer function is the open loop or the forward path of a loop: that
// function is their product, L = C P. The controller stands in the forward
// path, so it never goes on a feedback path; a loop said to be closed with
// unity feedback has H = 1.
bool CapabilityReader::loop_of_controller_and_plant(
    std::span<const std::pair<const InputSpec*, const InputSpec*>> pairs) {
    std::optional<std::size_t> controller, plant;
    for (std::size_t k = 0; k < values_.expressions.size(); ++k) {
        const WrittenExpression& e = values_.expressions[k];
        if (expression_placed_[k] || e.loop) continue;
        const LoopPart part = loop_part(e, T_);
        if (part == LoopPart::none) return false;
        std::optional<std::size_t>& slot = part == LoopPart::controller ? controller : plant;
        if (slot) return false;
        slot = k;
    }
    if (!controller || !plant) return false;
    const WrittenExpression& c = values_.expressions[*controller];
    const WrittenExpression& p = values_.expressions[*plant];
    const auto has = [](const InputSpec& in, std::string_view w) {
        const auto held_words = text_phrase_words(in.meaning);
        const std::vector<std::string>& words = *held_words;
        return std::find(words.begin(), words.end(), w) != words.end();
    };
    const std::pair<const InputSpec*, const InputSpec*>* loop = nullptr;
    const std::pair<const InputSpec*, const InputSpec*>* feedback = nullptr;
    for (const auto& pair : pairs) {
        const InputSpec& num = *pair.first;
        if (has(num, "feedback"))
            feedback = &pair;
        else if (has(num, "loop") || has(num, "open-loop") || has(num, "forward")) {
            if (loop) return false;
            loop = &pair;
        } else {
            return false;
        }
    }
    if (!loop || placed_.contains(std::string_view(loop->first->symbol)) || !variable_fits(*loop->first, c) ||
        !variable_fits(*loop->first, p))
        return false;
    if (feedback && !values_.unity_feedback) return false;
    const std::optional<std::vector<double>> cn = gained_numerator(c);
    const std::optional<std::vector<double>> pn = gained_numerator(p);
    expression_placed_[*controller] = expression_placed_[*plant] = true;
    if (!cn || !pn) {
        ++reading_.unread;
        return true;
    }
    const std::vector<double> one{1.0};
    const std::vector<double>& cd = c.value.quotient ? c.value.denominator : one;
    const std::vector<double>& pd = p.value.quotient ? p.value.denominator : one;
    place(loop->first->symbol, InputValue::json(coefficient_list(product(*cn, *pn))));
    place(loop->second->symbol, InputValue::json(coefficient_list(product(cd, pd))));
    if (feedback) {
        place(feedback->first->symbol, InputValue::json(coefficient_list(one)));
        place(feedback->second->symbol, InputValue::json(coefficient_list(one)));
    }
    soft_doubt("the loop is the controller times the plant, C(s) P(s)");
    return true;
}

// The free number input whose meaning speaks of a corner frequency of a
// zero or a pole ("zero corner frequency (rad/s)").
const InputSpec* CapabilityReader::corner_input(std::string_view root) const {
    for (const InputSpec& in : proc_.inputs) {
        if (!is_number_type(in) || placed_.contains(std::string_view(in.symbol))) continue;
        const auto held_words = text_phrase_words(in.meaning);
        const std::vector<std::string>& words = *held_words;
        const auto has = [&](std::string_view w) {
            return std::any_of(words.begin(), words.end(),
                               [&](const std::string& x) { return normalize_word(x) == w; });
        };
        if (has(root) && (has("corner") || has("frequency"))) return &in;
    }
    return nullptr;
}

// A lead or lag network written as a ratio of two first-order factors,
// "(0.5s+1)/(0.05s+1)" or "(s+2)/(s+20)", as its zero and pole corners
// (2 and 20) on a capability that takes them. Such a capability studies
// (s + z)/(s + p): a network of another high-frequency gain gives its
// corners, but not a gain or magnitude result.
bool CapabilityReader::compensator_corners(const WrittenExpression& e) {
    const std::vector<double>& n = e.value.numerator;
    const std::vector<double>& d = e.value.denominator;
    if (!e.value.gain.empty() || n.size() != 2 || d.size() != 2 || n[0] == 0.0 || d[0] == 0.0) return false;
    const double z = n[1] / n[0], p = d[1] / d[0];
    if (!(z > 0.0) || !(p > 0.0) || !std::isfinite(z) || !std::isfinite(p)) return false;
    const InputSpec* zero = corner_input("zero");
    const InputSpec* pole = corner_input("pole");
    if (!zero || !pole || zero == pole) return false;
    place(zero->symbol, InputValue::number(z));
    place(pole->symbol, InputValue::number(p));
    soft_doubt("the corners are read from the compensator's transfer function");
    if (std::fabs(n[0] / d[0] - 1.0) > 1e-12) {
        const std::optional<std::string> asked = find_asked_output(proc_, T_);
        const auto out = std::find_if(proc_.outputs.begin(), proc_.outputs.end(),
                                      [&](const OutputSpec& o) { return asked && o.symbol == *asked; });
        if (out == proc_.outputs.end() || out->meaning.find("dB") != std::string::npos ||
            out->meaning.find('|') != std::string::npos || lower_case(out->meaning).find("gain") != std::string::npos)
            doubt("the compensator's gain differs from that of (s + z)/(s + p)");
    }
    return true;
}

// "4/(3s+1)" as K = 4, tau = 3 and "16/(s^2+4s+16)" as wn = 4, zeta =
// 0.5, on the inputs of those names. A second-order function whose gain
// at s = 0 is not 1 has no standard form and is not read.
bool CapabilityReader::parameters_of(const WrittenExpression& e) {
    if (controller_gains(e) || compensator_corners(e)) return true;
    const std::optional<std::vector<double>> numerator = gained_numerator(e);
    if (!numerator || numerator->size() != 1 || !std::isfinite((*numerator)[0])) return false;
    const double n = (*numerator)[0];
    const std::vector<double>& d = e.value.denominator;
    if (d.size() == 2 && d[1] != 0.0 && d[0] / d[1] > 0.0) {
        const InputSpec* K = free_number_input("K");
        const InputSpec* tau = free_number_input("tau");
        if (!K || !tau) return false;
        // Closed with unity feedback, n/(a s + b) is the loop
        // n/(a s + b + n), whose response is asked unless the question
        // says the open loop, as a step response of the loop is the closed
        // loop's. A capability that takes more than K and tau (a
        // controller's gain besides its plant) closes the loop itself.
        double b = d[1];
        if (e.unity_loop && proc_.inputs.size() == 2 && !loop_said(false)) {
            if (d[1] + n == 0.0 || d[0] / (d[1] + n) <= 0.0) {
                doubt("the loop closed with unity feedback is not stable");
                return true;
            }
            b = d[1] + n;
            reading_.unity_loop = true;
            soft_doubt("K and tau are read from the closed loop of the unity-feedback loop");
        }
        place(K->symbol, InputValue::number(n / b));
        place(tau->symbol, InputValue::number(d[0] / b));
        if (b != d[1]) return true;
        // Written as K/(tau s + 1) with its time constant shown
        // ("5/(0.5s+1)") its numbers are K and tau as they stand; any other
        // first-order form ("2/(s+2)", "1/(s+1)") is converted to them.
        if (d[1] != 1.0 || d[0] == 1.0) soft_doubt("K and tau are read from the transfer function");
        return true;
    }
    // "2x'' + 8x' + 50x = F", or X/F = 1/(2s^2 + 8s + 50), for a
    // capability of a mass, a damper and a spring: m, c and k as written.
    if (d.size() == 3 && n == 1.0 && d[0] > 0.0 && d[1] >= 0.0 && d[2] > 0.0) {
        const InputSpec* m = free_number_input("m");
        const InputSpec* c = free_number_input("c");
        const InputSpec* k = free_number_input("k");
        if (m && c && k) {
            place(m->symbol, InputValue::number(d[0]));
            place(c->symbol, InputValue::number(d[1]));
            place(k->symbol, InputValue::number(d[2]));
            soft_doubt("m, c and k are read from the equation of motion");
            return true;
        }
    }
    // Closed with unity feedback, an open loop wn^2/(s(s + 2 zeta wn)) is
    // the standard second-order loop wn^2/(s^2 + 2 zeta wn s + wn^2):
    // "10/(s(s+5)) with unity feedback: how much overshoot?" asks that
    // loop's.
    if (e.unity_loop && d.size() == 3 && d[0] != 0.0 && d[2] == 0.0 && n / d[0] > 0.0) {
        const InputSpec* zeta = free_number_input("zeta");
        const InputSpec* wn = free_number_input("wn");
        const bool takes_wn = std::any_of(proc_.inputs.begin(), proc_.inputs.end(),
                                          [](const InputSpec& in) { return in.symbol == "wn"; });
        if (!zeta || (!wn && takes_wn) || free_number_input("K")) return false;
        const double b = d[1] / d[0], c = n / d[0];
        if (wn) place(wn->symbol, InputValue::number(std::sqrt(c)));
        place(zeta->symbol, InputValue::number(b / (2.0 * std::sqrt(c))));
        reading_.unity_loop = true;
        soft_doubt(wn ? "wn and zeta are read from the unity-feedback loop"
                      : "zeta is read from the unity-feedback loop");
        return true;
    }
    // Another second-order loop closed with unity feedback is no
    // standard form as written.
    if (e.unity_loop && d.size() == 3) return false;
    if (d.size() == 3 && d[0] != 0.0) {
        // A capability of the damping ratio alone ("overshoot from zeta")
        // takes zeta, the shape of the response, without wn.
        const InputSpec* wn = free_number_input("wn");
        const InputSpec* zeta = free_number_input("zeta");
        const bool takes_wn = std::any_of(proc_.inputs.begin(), proc_.inputs.end(),
                                          [](const InputSpec& in) { return in.symbol == "wn"; });
        if (!zeta || (!wn && takes_wn)) return false;
        const double b = d[1] / d[0], c = d[2] / d[0];
        // K wn^2/(s^2 + 2 zeta wn s + wn^2), "50/(s^2 + 4s + 25)", on a
        // capability that takes the DC gain K besides wn and zeta: K =
        // N(0)/D(0) = 2, wn = 5, zeta = 0.4.
        const InputSpec* dc = free_number_input("K");
        if (dc) {
            const auto held_words = text_phrase_words(lower_case(dc->meaning));
            const std::vector<std::string>& words = *held_words;
            const auto has = [&](std::string_view w) {
                return std::find(words.begin(), words.end(), w) != words.end();
            };
            if (!has("dc") || !has("gain")) dc = nullptr;
        }
        if (dc && wn && c > 0.0 && std::isfinite(n) && n != 0.0 && std::fabs(n / d[0] - c) > 1e-12 * std::max(1.0, c)) {
            place(dc->symbol, InputValue::number(n / d[2]));
            place(wn->symbol, InputValue::number(std::sqrt(c)));
            place(zeta->symbol, InputValue::number(b / (2.0 * std::sqrt(c))));
            soft_doubt("K, wn and zeta are read from the transfer function");
            return true;
        }
        if (!(c > 0.0) || std::fabs(n / d[0] - c) > 1e-12 * std::max(1.0, c)) {
            doubt("the second-order function is not in the standard form wn^2/(s^2 + 2 zeta wn s + wn^2)");
            return true;
        }
        if (wn) place(wn->symbol, InputValue::number(std::sqrt(c)));
        place(zeta->symbol, InputValue::number(b / (2.0 * std::sqrt(c))));
        soft_doubt(wn ? "wn and zeta are read from the transfer function" : "zeta is read from the transfer function");
        return true;
    }
    return false;
}

// A word that stands for a value in a formula: the symbol of one of this
// capability's number inputs or results ("Ti" and "Td" of the form
// Kp(1 + 1/(Ti s) + Td s) a conversion gives), or a symbol the question
// gives a value by name ("tau" of "tau = 0.5 s"); also two such symbols
// written together ("ζωn" is ζ times ωn).
// Whether a word is a letter of a formula: a key among the number inputs'
// (`own`), the results' (`results`) or the letters named with a value.
bool CapabilityReader::form_letter(const Token& t, std::span<const std::string> named, std::span<const std::string> own,
                                   std::span<const std::string> results) const {
    if (t.kind != TokenKind::word) return false;
    const auto letter = [&](std::string_view key) {
        if (key.empty()) return false;
        return std::find(own.begin(), own.end(), key) != own.end() ||
               std::find(results.begin(), results.end(), key) != results.end() ||
               std::find(named.begin(), named.end(), key) != named.end();
    };
    const std::string key = symbol_key(t.text);
    if (letter(key)) return true;
    // Only a word with a Greek letter is read as two symbols: "at" is no
    // a times t.
    if (std::all_of(t.text.begin(), t.text.end(), [](char c) { return (c & 0x80) == 0; })) return false;
    for (std::size_t cut = 1; cut < key.size(); ++cut)
        if (letter(symbol_key(key.substr(0, cut))) && letter(symbol_key(key.substr(cut)))) return true;
    return false;
}

// A formula written in the letters of its values is the form the question
// speaks of, not a value: "K/(tau s + 1) with K = 10, tau = 0.5 s",
// "Kp(1 + 1/(Ti s) + Td s)", "Kp + Ki/s + Kd s", "s^2 + 2ζωn s + ωn^2 with
// ζ = 0.8". Its tokens and any expression read inside it are set aside; the
// values come from where the question names them. Such a formula holds an
// operator, no number but 1, 2 and small powers, and either two different
// value letters or one written beside the variable ("tau s"): "K/(s+1)"
// with K = 2 is a transfer function and "x(t)" a signal, not a form.
void CapabilityReader::letter_forms() {
    const std::size_t n = T_.size();
    std::vector<std::string> named;
    for (std::size_t k = 0; k + 2 < n; ++k)
        if (T_[k].kind == TokenKind::word && T_[k + 1].text == "=" &&
            (T_[k + 2].kind == TokenKind::number || T_[k + 2].text == "-"))
            named.push_back(symbol_key(T_[k].text));
    // The keys of the number inputs and of the results, made once for all
    // the tokens.
    std::vector<std::string> own, results;
    for (const InputSpec& in : proc_.inputs)
        if (is_number_type(in)) own.push_back(symbol_key(in.symbol));
    for (const OutputSpec& out : proc_.outputs) results.push_back(symbol_key(out.symbol));
    const auto variable = [&](const Token& t) {
        return t.kind == TokenKind::word && t.text.size() == 1 &&
               index_.expression_variables.find(t.lower) != std::string::npos;
    };
    // A letter squared or cubed by a superscript, "ωn²" or "s²": the
    // letter itself.
    // The token itself when it has no such superscript, else the copy cut
    // in `scratch`: most tokens are compared as they are, uncopied.
    const auto base_of = [](const Token& t, Token& scratch) -> const Token& {
        static constexpr std::string_view kPowers[] = {"\u00b2", "\u00b3"};
        if (t.kind != TokenKind::word || std::none_of(std::begin(kPowers), std::end(kPowers), [&](std::string_view p) {
                return t.text.size() > p.size() && t.text.ends_with(p);
            }))
            return t;
        scratch = t;
        for (std::string_view power : kPowers)
            if (scratch.text.size() > power.size() && scratch.text.ends_with(power)) {
                scratch.text.resize(scratch.text.size() - power.size());
                scratch.lower.resize(scratch.lower.size() - power.size());
            }
        return scratch;
    };
    // A Greek value letter written against the variable, "τs" of
    // "K/(τs + 1)": the letter beside the variable. A Latin word is cut so
    // only when what stands before the "s" is a symbol of this capability
    // and the whole word is none, nor a name given a value: "Ts" of
    // "(1 + Ts)/(1 + αTs)" is T times s for a lead network's design, but
    // stays a word of its own where Ts is a settling time.
    const auto letter_by_variable = [&](const Token& t) {
        if (t.kind != TokenKind::word || t.text.size() < 2 ||
            index_.expression_variables.find(t.lower.back()) == std::string::npos)
            return false;
        if (std::all_of(t.text.begin(), t.text.end(), [](char c) { return (c & 0x80) == 0; })) {
            if (t.text.back() != 's' || t.text.size() > 3 || form_letter(t, named, own, results)) return false;
            const std::string key = symbol_key(std::string_view(t.text).substr(0, t.text.size() - 1));
            return std::find(own.begin(), own.end(), key) != own.end() ||
                   std::find(results.begin(), results.end(), key) != results.end();
        }
        if (t.text.size() < 3) return false;
        Token letter = t;
        letter.text.pop_back();
        letter.lower.pop_back();
        return form_letter(letter, named, own, results);
    };
    const auto allowed_at = [&](std::size_t k) {
        const Token& t = T_[k];
        if (t.kind == TokenKind::number)
            return t.value == 1.0 || t.value == 2.0 ||
                   (k > 0 && T_[k - 1].text == "^" && integral(t.value) && t.value >= 2.0 && t.value <= 4.0);
        if (t.kind == TokenKind::symbol) return is_symbol(t, "+-*/^()") || t.text == "\u00b7";
        Token scratch;
        const Token& base = base_of(t, scratch);
        return variable(base) || form_letter(base, named, own, results) || letter_by_variable(base);
    };
    // Each token is asked for again where a run of allowed tokens ends and
    // the next is looked for: worked out once per token.
    std::vector<signed char> allowed_memo(n, -1);
    const auto allowed = [&](std::size_t k) {
        if (allowed_memo[k] < 0) allowed_memo[k] = allowed_at(k) ? 1 : 0;
        return allowed_memo[k] == 1;
    };
    std::size_t k = 0;
    while (k < n) {
        if (!allowed(k) || (T_[k].kind == TokenKind::symbol && T_[k].text != "(")) {
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end < n && allowed(end)) ++end;
        // A formula that goes on in other numbers is a value
        // ("s^2 + 2s + 5").
        if (end < n && T_[end].kind == TokenKind::number) {
            k = end + 1;
            continue;
        }
        // A formula ends on a letter, a number or a closing parenthesis.
        while (end > k && T_[end - 1].kind == TokenKind::symbol && T_[end - 1].text != ")") --end;
        int depth = 0;
        bool balanced = true, op = false, beside = false, value_letter = false;
        std::vector<std::string> letters;
        // "z" in a form in s, "(s + z)/(s + p)" with z = 1: the letter of
        // the zero, no second variable.
        const bool in_s = std::any_of(T_.begin() + static_cast<std::ptrdiff_t>(k),
                                      T_.begin() + static_cast<std::ptrdiff_t>(end), [&](const Token& t) {
                                          return t.kind == TokenKind::word &&
                                                 (t.lower == "s" || (t.lower.back() == 's' && letter_by_variable(t)));
                                      });
        for (std::size_t q = k; q < end; ++q) {
            Token scratch;
            const Token& t = base_of(T_[q], scratch);
            if (t.text == "(") ++depth;
            if (t.text == ")") balanced = balanced && --depth >= 0;
            op = op || (t.kind == TokenKind::symbol && t.text != "(" && t.text != ")");
            const bool zero_letter =
                in_s && t.kind == TokenKind::word && t.lower == "z" && form_letter(t, named, own, {});
            if (t.kind != TokenKind::word || (variable(t) && !zero_letter)) continue;
            if (!form_letter(t, named, own, results) && letter_by_variable(t)) {
                const std::string key = symbol_key(t.text.substr(0, t.text.size() - 1));
                if (std::find(letters.begin(), letters.end(), key) == letters.end()) letters.push_back(key);
                value_letter = beside = true;
                continue;
            }
            const std::string key = symbol_key(t.text);
            if (std::find(letters.begin(), letters.end(), key) == letters.end()) letters.push_back(key);
            value_letter = value_letter || form_letter(t, named, own, {});
            Token next_scratch;
            beside = beside || (q + 1 < end && variable(base_of(T_[q + 1], next_scratch)));
        }
        // Letters of results alone are no form of the values ("b/(z - a)"
        // names the outputs a and b), unless two of them shape a network in
        // s with a letter written against the variable: "(1 + Ts)/(1 +
        // αTs)" is the lead network whose T and α a design gives.
        const bool result_network = in_s && beside && letters.size() >= 2;
        if (balanced && depth == 0 && op && (value_letter || result_network) &&
            (letters.size() >= 2 || (letters.size() == 1 && beside))) {
            for (std::size_t q = k; q < end; ++q) used_[q] = true;
            for (std::size_t e = 0; e < values_.expressions.size(); ++e)
                if (values_.expressions[e].begin < end && k < values_.expressions[e].end) {
                    expression_placed_[e] = true;
                    for (std::size_t q = values_.expressions[e].begin; q < values_.expressions[e].end && q < n; ++q)
                        used_[q] = true;
                }
            for (std::size_t c = 0; c < values_.complexes.size(); ++c)
                if (values_.complexes[c].begin < end && k < values_.complexes[c].end) complex_placed_[c] = true;
        }
        k = std::max(end, k + 1);
    }
}

// The characteristic polynomial of a negative feedback loop around
// num/den: den + num, the numerator aligned on the lowest power.
std::vector<double> CapabilityReader::characteristic(std::vector<double> den, const std::vector<double>& num) {
    if (num.size() > den.size()) den.insert(den.begin(), num.size() - den.size(), 0.0);
    for (std::size_t i = 0; i < num.size(); ++i) den[den.size() - num.size() + i] += num[i];
    return den;
}

// "1/s" written as the unit of a value ("Ki 0.5 1/s") or of the asked
// result ("Ki in 1/s") is a unit, no integrator's transfer function.
bool CapabilityReader::per_second_unit(const WrittenExpression& e) const {
    if (e.end != e.begin + 3 || e.begin == 0 || e.end > T_.size()) return false;
    if (T_[e.begin].text != "1" || T_[e.begin + 1].text != "/" || T_[e.begin + 2].lower != "s") return false;
    const Token& before = T_[e.begin - 1];
    return (before.kind == TokenKind::number && std::isfinite(before.value)) || before.lower == "in";
}

namespace {

// The text of tokens [a, b), blanks where the question has them.
std::string token_text(std::span<const Token> T, std::size_t a, std::size_t b) {
    std::string out;
    for (std::size_t k = a; k < b; ++k) {
        if (k > a && T[k].space_before) out += ' ';
        out += T[k].text;
    }
    return out;
}

// The last word of an input's meaning, the name of its block: "G1" of
// "numerator of G1".
std::string block_name(const InputSpec& in) {
    const auto held_words = text_phrase_words(in.meaning);
    const std::vector<std::string>& words = *held_words;
    return words.empty() ? std::string() : lower_case(words.back());
}

}  // namespace

// A connection of two blocks written as one sum or product of two
// transfer functions, "1/(s+2) + 3/(s+5)" or "G(s) = 1/(s+1) * 2/(s+3)",
// on a capability whose result is the sum ("numerator of G1 + G2") or the
// product ("... of G1 G2") of its two pairs: each term on its own pair. A
// term after a minus is its block with the numerator's sign turned. Only
// a run of exactly two quotients in one variable at the top level splits:
// "1/(s+1) + 2/(s+3) + 1" and "(s+1)/(s+2) + 3" stay whole.
bool CapabilityReader::connection_terms(const WrittenExpression& e,
                                        std::span<const std::pair<const InputSpec*, const InputSpec*>> pairs) {
    if (!e.value.quotient || !e.value.gain.empty() || e.loop || e.unity_loop) return false;
    const auto free = [&](const InputSpec* in) { return !placed_.contains(std::string_view(in->symbol)); };
    std::vector<const std::pair<const InputSpec*, const InputSpec*>*> open;
    for (const auto& pair : pairs)
        if (free(pair.first) && free(pair.second) && variable_fits(*pair.first, e)) open.push_back(&pair);
    if (open.size() != 2 || pairs.size() != 2) return false;
    const std::string a = block_name(*open[0]->first), b = block_name(*open[1]->first);
    if (a.empty() || b.empty() || a == b) return false;
    bool sum = false, product = false;
    for (const OutputSpec& out : proc_.outputs) {
        const std::string meaning = lower_case(out.meaning);
        sum = sum || meaning.find(a + " + " + b) != std::string::npos;
        product = product || meaning.find(a + " " + b) != std::string::npos;
    }
    if (sum == product) return false;
    // The terms start after a "G(s) =" prefix and end before an "= 0".
    std::size_t from = e.begin, to = std::min(e.end, T_.size());
    for (std::size_t k = from; k < to; ++k)
        if (T_[k].text == "=" && !(k + 2 == to && T_[k + 1].kind == TokenKind::number)) from = k + 1;
    if (to >= from + 2 && T_[to - 2].text == "=") to -= 2;
    std::size_t cut = 0, cuts = 0;
    int depth = 0;
    for (std::size_t k = from; k < to; ++k) {
        const std::string& t = T_[k].text;
        if (t == "(") ++depth;
        if (t == ")") --depth;
        if (depth != 0 || k == from || is_symbol(T_[k - 1], "^*/(")) continue;
        const bool join = sum ? (t == "+" || t == "-") : (t == "*" || t == "\u00b7" || t == "\u00d7");
        const bool other = sum ? (t == "*" || t == "\u00b7" || t == "\u00d7") : (t == "+" || t == "-");
        if (other) return false;
        if (join) {
            cut = k;
            ++cuts;
        }
    }
    if (cuts != 1) return false;
    const std::string variables = e.value.variable.empty() ? std::string("s") : e.value.variable;
    auto left = read_polynomial_text(token_text(T_, from, cut), variables);
    auto right = read_polynomial_text(token_text(T_, cut + 1, to), variables);
    if (!left.ok() || !right.ok()) return false;
    PolynomialText g1 = std::move(left).value(), g2 = std::move(right).value();
    if (!g1.quotient || !g2.quotient || !g1.gain.empty() || !g2.gain.empty() || !g1.name.empty() || !g2.name.empty() ||
        g1.variable != e.value.variable || g2.variable != e.value.variable)
        return false;
    if (T_[cut].text == "-")
        for (double& c : g2.numerator) c = -c;
    place(open[0]->first->symbol, InputValue::json(coefficient_list(g1.numerator)));
    place(open[0]->second->symbol, InputValue::json(coefficient_list(g1.denominator)));
    place(open[1]->first->symbol, InputValue::json(coefficient_list(g2.numerator)));
    place(open[1]->second->symbol, InputValue::json(coefficient_list(g2.denominator)));
    return true;
}

// A numerator that a loop names ("numerator of the open loop L(s)",
// "numerator of G(s)"): the capability takes the open loop of a feedback
// loop, not a closed one. A plant's or a signal's (Y(s)) is another thing.
bool CapabilityReader::open_loop_pair(const InputSpec& num) const {
    const std::string m = lower_case(num.meaning);
    return m.find("open loop") != std::string::npos || m.find("open-loop") != std::string::npos ||
           m.find("l(s)") != std::string::npos || m.find("g(s)") != std::string::npos;
}

// A numerator of no named function, loop or plant ("numerator",
// "numerator coefficients"): that of whichever transfer function is asked.
bool CapabilityReader::plain_transfer_pair(const InputSpec& num) const {
    const std::string m = lower_case(num.meaning);
    return m.find('(') == std::string::npos && m.find("loop") == std::string::npos &&
           m.find("plant") == std::string::npos && m.find(" z") == std::string::npos;
}

// The question says "closed loop" ("closed-loop", "closed loop") and
// never "open loop", or (closed false) says "open loop" and never
// "closed loop".
bool CapabilityReader::loop_said(bool closed) const {
    bool open_said = false, closed_said = false;
    for (std::size_t k = 0; k < T_.size(); ++k) {
        const std::string& w = T_[k].lower;
        const bool loop_next = k + 1 < T_.size() && T_[k + 1].lower == "loop";
        if (w == "open-loop" || (w == "open" && loop_next)) open_said = true;
        if (w == "closed-loop" || (w == "closed" && loop_next)) closed_said = true;
    }
    return closed ? closed_said && !open_said : open_said && !closed_said;
}

// The words just before the transfer function name it the closed loop:
// "closed-loop transfer function is", "closed loop T(s) =", "the closed
// loop: ...". Only words of naming stand between: "the closed loop of
// 5/(s(s+1))" is the loop closed around the function written.
bool CapabilityReader::written_as_closed_loop(const WrittenExpression& e) const {
    const std::string name = lower_case(e.name);
    if (!name.empty() && name != "t") return false;
    for (std::size_t j = e.begin, steps = 0; j-- > 0 && steps < 6; ++steps) {
        const std::string& w = T_[j].lower;
        if (w == "closed-loop" || (w == "loop" && j > 0 && T_[j - 1].lower == "closed")) return true;
        static const std::array<std::string_view, 6> naming = {"transfer", "function", "is", "tf", "=", ":"};
        if (std::find(naming.begin(), naming.end(), w) == naming.end()) return false;
    }
    return false;
}

void CapabilityReader::expressions() {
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
    loop_of_controller_and_plant(pairs);
    for (std::size_t k = 0; k < values_.expressions.size(); ++k) {
        if (expression_placed_[k]) continue;
        const WrittenExpression& e = values_.expressions[k];
        if (per_second_unit(e)) {
            expression_placed_[k] = true;
            continue;
        }
        if (e.loop) {
            // "1 + L(s) = 0": L(s) on a capability that takes the loop's
            // transfer function; else its characteristic polynomial, the
            // denominator plus the numerator of L(s), on one that takes a
            // polynomial, when the gain of L(s) has a value.
            expression_placed_[k] = true;
            const auto pair = std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) {
                return free(p.first) && free(p.second) && variable_fits(*p.first, e);
            });
            const auto single = std::find_if(singles.begin(), singles.end(),
                                             [&](const InputSpec* in) { return free(in) && variable_fits(*in, e); });
            const std::optional<std::vector<double>> numerator =
                pair != pairs.end() || single != singles.end() ? gained_numerator(e) : std::nullopt;
            if (!numerator) {
                ++reading_.unread;
                continue;
            }
            if (pair != pairs.end()) {
                place(pair->first->symbol, InputValue::json(coefficient_list(*numerator)));
                place(pair->second->symbol, InputValue::json(coefficient_list(e.value.denominator)));
                continue;
            }
            place((*single)->symbol,
                  InputValue::json(coefficient_list(characteristic(e.value.denominator, *numerator))));
            soft_doubt("the characteristic polynomial is read from 1 + L(s) = 0");
            continue;
        }
        if (e.unity_loop && pairs.empty()) {
            // A transfer function closed with unity feedback, on a
            // capability whose one polynomial is a characteristic one: the
            // closed loop's polynomial, denominator plus numerator. A
            // desired polynomial (pole placement) is no such loop's.
            const auto single = std::find_if(singles.begin(), singles.end(), [&](const InputSpec* in) {
                const std::vector<std::string>& words = words_of(in->meaning);
                const auto has = [&](std::string_view w) {
                    return std::find(words.begin(), words.end(), w) != words.end();
                };
                return free(in) && variable_fits(*in, e) && has("characteristic") && !has("desired") &&
                       !has("observer");
            });
            if (single != singles.end()) {
                expression_placed_[k] = true;
                const std::optional<std::vector<double>> numerator = gained_numerator(e);
                if (!numerator) {
                    ++reading_.unread;
                    continue;
                }
                place((*single)->symbol,
                      InputValue::json(coefficient_list(characteristic(e.value.denominator, *numerator))));
                soft_doubt("the characteristic polynomial of the unity-feedback loop is read");
                reading_.unity_loop = true;
                continue;
            }
            // Any other one polynomial of the function ("a second-order
            // denominator") is the open loop's, not that of the loop the
            // question closes: its natural frequency or damping would be
            // another loop's.
            if (e.value.quotient && std::any_of(singles.begin(), singles.end(), [&](const InputSpec* in) {
                    return free(in) && variable_fits(*in, e);
                })) {
                expression_placed_[k] = true;
                doubt(
                    "the transfer function is closed with unity feedback, and this capability reads its written "
                    "denominator");
                continue;
            }
        }
        // A transfer function written as the closed loop ("whose
        // closed-loop transfer function is 4/(s^2+2s+4)", "with closed loop
        // T(s) = ...") is no open loop: a capability that takes the loop
        // L(s) or G(s) of a feedback loop does not read it as that.
        if (e.value.quotient && pairs.size() == 1 && open_loop_pair(*pairs.front().first) &&
            written_as_closed_loop(e)) {
            expression_placed_[k] = true;
            doubt("the transfer function is written as the closed loop, and this capability takes the open loop");
            continue;
        }
        // The step response of a loop closed with unity feedback ("with
        // unity feedback around 10/(s+2), the final value of the step
        // response") is that of the closed loop N/(D + N), never of the
        // open loop written.
        if (e.unity_loop && !pairs.empty() && e.value.quotient) {
            const std::string name = lower_case(proc_.name);
            const bool step =
                (name.find("step response") != std::string::npos || name.find("final value") != std::string::npos) &&
                name.find("theorem") == std::string::npos;
            // A capability of any one transfer function (its bandwidth,
            // norms, value at a frequency, DC gain) asked of "the closed
            // loop" of a unity-feedback loop reads that closed loop. A
            // measure of the frequency response (a bandwidth, a norm, a
            // Bode value) of "a unity-feedback system" asked of neither
            // loop by name could be either; a plant's zeros, form or
            // discretization are the plant's own.
            const bool plain = pairs.size() == 1 && plain_transfer_pair(*pairs.front().first);
            const bool response_measure = name.find("bandwidth") != std::string::npos ||
                                          name.find("norm") != std::string::npos ||
                                          name.find("bode") != std::string::npos;
            if (!step && plain && response_measure && !loop_said(true) && !loop_said(false)) {
                expression_placed_[k] = true;
                doubt(
                    "the transfer function is closed with unity feedback, and the question does not say whether "
                    "the open or the closed loop is asked");
                continue;
            }
            const bool response = step || (plain && loop_said(true));
            const auto pair = std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) {
                return free(p.first) && free(p.second) && variable_fits(*p.first, e);
            });
            if (response && pair != pairs.end()) {
                expression_placed_[k] = true;
                const std::optional<std::vector<double>> numerator = gained_numerator(e);
                if (!numerator) {
                    ++reading_.unread;
                    continue;
                }
                place(pair->first->symbol, InputValue::json(coefficient_list(*numerator)));
                place(pair->second->symbol,
                      InputValue::json(coefficient_list(characteristic(e.value.denominator, *numerator))));
                soft_doubt("the closed loop of the unity-feedback loop is read");
                reading_.unity_loop = true;
                continue;
            }
        }
        // A controller beside its plant ("C(s) = 3 + 2/s on plant
        // 1/(s+1)", "PID controller 10 + 5/s + s"): its gains, so that the
        // plant's pair stays for the plant.
        if (e.value.quotient && !pairs.empty() && controller_beside_plant(k) && controller_gains(e)) {
            expression_placed_[k] = true;
            continue;
        }
        if (constant_controller(e)) {
            expression_placed_[k] = true;
            continue;
        }
        if (connection_terms(e, pairs)) {
            expression_placed_[k] = true;
            continue;
        }
        if (e.value.quotient || (!e.name.empty() && !pairs.empty())) {
            // A transfer function: the pair its name names ("G1" for
            // "numerator of G1", "H" for "the feedback path H"), else
            // the first free one.
            const std::pair<const InputSpec*, const InputSpec*>* chosen = nullptr;
            const std::string name = lower_case(e.name);
            for (const auto& pair : pairs) {
                if (!free(pair.first) || !free(pair.second) || !variable_fits(*pair.first, e)) continue;
                const auto held_words = text_phrase_words(pair.first->meaning + " " + pair.second->meaning);
                const std::vector<std::string>& words = *held_words;
                if (!name.empty() && std::find(words.begin(), words.end(), name) != words.end()) {
                    chosen = &pair;
                    break;
                }
                if (!chosen) chosen = &pair;
            }
            if (chosen) {
                // "C(s) = 2 + 0.5/s + 0.1s" is no plant of a tuning rule, and
                // a controller stands in the forward path, never on the
                // feedback path ("G(s) = 1/(s+1) with controller C(s) =
                // (2s+1)/s" is no loop closed through C).
                const std::string chosen_meaning = lower_case(chosen->first->meaning + " " + chosen->second->meaning);
                if (named_controller(e) && chosen_meaning.find("plant") != std::string::npos)
                    doubt("the controller's transfer function is no plant");
                if ((named_controller(e) || loop_part(e, T_) == LoopPart::controller) &&
                    chosen_meaning.find("feedback") != std::string::npos)
                    doubt("the controller stands in the forward path, not on the feedback path");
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
            // The poles of a quotient are those of its denominator. A
            // constant numerator goes to the number input whose meaning is
            // the numerator's constant, where the capability has one
            // ("5/(0.5s^2 + 2s + 8)": K = 5): the whole function is read.
            for (const InputSpec* in : singles)
                if (free(in) && lower_case(in->symbol) == "den" && e.value.quotient && variable_fits(*in, e)) {
                    place(in->symbol, InputValue::json(coefficient_list(e.value.denominator)));
                    expression_placed_[k] = true;
                    const std::optional<std::vector<double>> numerator = gained_numerator(e);
                    const auto constant =
                        std::find_if(proc_.inputs.begin(), proc_.inputs.end(), [&](const InputSpec& c) {
                            return c.type == "number" && free(&c) &&
                                   lower_case(c.meaning).starts_with("numerator constant");
                        });
                    if (numerator && numerator->size() == 1 && constant != proc_.inputs.end()) {
                        place(constant->symbol, InputValue::number((*numerator)[0]));
                        break;
                    }
                    soft_doubt("only the denominator of " + (e.name.empty() ? std::string("the quotient") : e.name) +
                               " is read");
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
        if (!expression_placed_[k] && restated_polynomial(e, singles, pairs)) expression_placed_[k] = true;
        if (!expression_placed_[k]) ++reading_.unread;
    }
}

// A polynomial written again in another notation beside its coefficient
// list ("den = [3 4.2 27]; % 3s^2 + 4.2s + 27", "alpha = [1 16 64], i.e.
// s^2 + 16s + 64"): the value placed already, said twice. Only when every
// polynomial input it could fill holds a value, one of them the same
// coefficients; a polynomial that differs, or one an input still waits
// for, stays unread.
bool CapabilityReader::restated_polynomial(const WrittenExpression& e, std::span<const InputSpec* const> singles,
                                           std::span<const std::pair<const InputSpec*, const InputSpec*>> pairs) {
    if (e.value.quotient || e.loop || e.unity_loop || !e.value.gain.empty() || e.value.numerator.empty()) return false;
    std::vector<const InputSpec*> fitting;
    for (const InputSpec* in : singles)
        if (variable_fits(*in, e)) fitting.push_back(in);
    for (const auto& pair : pairs)
        for (const InputSpec* in : {pair.first, pair.second})
            if (variable_fits(*in, e)) fitting.push_back(in);
    bool same = false;
    for (const InputSpec* in : fitting) {
        const auto placed = placed_.find(std::string_view(in->symbol));
        if (placed == placed_.end()) return false;
        const json::Value coefficients = input_value_json(placed->second);
        if (!coefficients.is_array() || coefficients.items().size() != e.value.numerator.size()) continue;
        bool equal = true;
        for (std::size_t i = 0; i < e.value.numerator.size() && equal; ++i) {
            const std::optional<double> c = json_number_value(coefficients.items()[i]);
            const double x = e.value.numerator[i];
            equal = c && std::abs(*c - x) <= 1e-9 * std::max(1.0, std::abs(x));
        }
        same = same || equal;
    }
    return same;
}

// ---- Roots written as lists: "poles at s = 0, -1 and a zero at -3" ----

namespace {

// normalize_word gives a root of four letters or more that ends in neither
// "s" nor "y" ("pole", "zero") for the root itself and its plural alone:
// those two are compared, with no word normalised.
bool root_word(const Token& t, std::string_view root) {
    if (t.kind != TokenKind::word) return false;
    const std::string_view w = t.lower;
    return w == root || (w.size() == root.size() + 1 && w.back() == 's' && w.starts_with(root));
}

// The number of roots a word before "poles" or "zeros" gives: "one zero",
// "a pair of zeros", "two poles", "a double pole".
std::optional<std::size_t> count_word(std::string_view w) {
    static constexpr std::array<std::pair<std::string_view, std::size_t>, 9> kCounts = {{{"one", 1},
                                                                                         {"single", 1},
                                                                                         {"two", 2},
                                                                                         {"pair", 2},
                                                                                         {"both", 2},
                                                                                         {"double", 2},
                                                                                         {"three", 3},
                                                                                         {"triple", 3},
                                                                                         {"four", 4}}};
    for (const auto& [word, n] : kCounts)
        if (w == word) return n;
    return std::nullopt;
}

// The product of (s - r) over the roots, highest power first; the roots
// come in conjugate pairs, so the coefficients are real.
std::vector<double> monic_from_roots(const std::vector<std::complex<double>>& roots) {
    std::vector<std::complex<double>> c = {1.0};
    for (std::complex<double> r : roots) {
        std::vector<std::complex<double>> next(c.size() + 1, 0.0);
        for (std::size_t i = 0; i < c.size(); ++i) {
            next[i] += c[i];
            next[i + 1] -= r * c[i];
        }
        c = std::move(next);
    }
    std::vector<double> real;
    for (const std::complex<double>& x : c) real.push_back(x.real() == 0.0 ? 0.0 : x.real());
    return real;
}

}  // namespace

// The roots written after a word "poles" or "zeros" at k: "s =", "at",
// "located at", "are at", "sit at" before each, joined by "," and "and"; a complex number
// with "±" is a pair; "the origin" is 0. Nothing when the poles are
// wanted ones (closed-loop, desired, observer: not those of G(s)), when
// no root follows, or when a unit follows a root ("a pole at 20 rad/s"
// is a corner frequency). Closed-loop or characteristic poles are the
// roots of the characteristic polynomial a capability takes alone ("the
// closed loop has poles at -1 and -3: stable?"), and are read for it.
std::optional<CapabilityReader::RootGroup> CapabilityReader::root_group_at(std::size_t k) const {
    RootGroup g;
    std::optional<std::size_t> own_count;
    g.pole = root_word(T_[k], "pole");
    if (!g.pole && !root_word(T_[k], "zero")) {
        // "a pole at the origin and two others at -2 and -5", "a zero at
        // -1 and one more at -3", "two poles at -1 and a third at -10", "a
        // pole at 0 and two at -3": the word stands for the roots named last
        // in its sentence, when those are read as a group themselves.
        const std::string_view w = T_[k].lower;
        // "a pole at 0 and two at -3": a count standing for the roots.
        if (w == "two" || w == "three" || w == "four") own_count = count_word(w);
        if ((w != "others" && w != "more" && w != "third" && w != "fourth" && !own_count) || k + 1 >= T_.size() ||
            T_[k + 1].lower != "at")
            return std::nullopt;
        bool named = false;
        for (std::size_t j = k; j-- > 0 && !is_symbol(T_[j], ".;?!");) {
            if (!root_word(T_[j], "pole") && !root_word(T_[j], "zero")) continue;
            if (!root_group_at(j)) return std::nullopt;
            g.pole = root_word(T_[j], "pole");
            named = true;
            break;
        }
        if (!named) return std::nullopt;
    }
    const bool characteristic_alone =
        g.pole && std::any_of(proc_.inputs.begin(), proc_.inputs.end(), [](const InputSpec& in) {
            return polynomial_input(in) && lower_case(in.symbol).starts_with("den") &&
                   lower_case(in.meaning).find("characteristic") != std::string::npos;
        });
    // A number before a comma is another value ("gain 10, poles at 0 and
    // -4"), no count of these roots.
    bool comma = false;
    std::optional<std::size_t> repeated_at;
    for (std::size_t j = k, seen = 0; j-- > 0 && seen < 6;) {
        if (is_symbol(T_[j], ".;?!:")) break;
        comma = comma || T_[j].text == ",";
        // "a zero at -1 and one more at -3, poles at 0 and -2": a value
        // before a comma ends the words that may count these roots.
        if (T_[j].kind == TokenKind::number && comma) break;
        if (T_[j].kind == TokenKind::number && seen < 3 && integral(T_[j].value) && T_[j].value > 0 && !g.count &&
            !comma) {
            g.count = static_cast<std::size_t>(T_[j].value);
            g.count_at = j;
        }
        if (T_[j].kind != TokenKind::word) continue;
        ++seen;
        for (std::string_view piece : split_text(T_[j].lower, '-')) {
            if ((piece == "closed" || piece == "characteristic") && characteristic_alone) continue;
            if (piece == "closed" || piece == "desired" || piece == "dominant" || piece == "observer" ||
                piece == "estimator" || piece == "target" || piece == "wanted" || piece == "place" ||
                piece == "placing" || piece == "characteristic")
                return std::nullopt;
            if (seen <= 3 && !g.count && (g.count = count_word(piece))) {
                g.count_at = j;
                // "a double pole at -1 ± j" repeats the pair.
                g.repeated = piece == "double" || piece == "triple";
            }
            if (seen <= 3 && !repeated_at && (piece == "repeated" || piece == "coincident")) repeated_at = j;
        }
        if (T_[j].lower == "and" || T_[j].lower == "with") seen = 6;  // the count is of this group only
    }
    if (own_count) {
        if (g.count) return std::nullopt;
        g.count = own_count;
        g.count_at = k;
    }
    // "repeated poles at -3", "a repeated pole at -1": one root twice,
    // unless a count says how many ("three repeated poles at -1").
    if (repeated_at && !g.count) {
        g.count = 2;
        g.count_at = *repeated_at;
        g.repeated = true;
    }
    const std::size_t n = T_.size();
    // "two poles, one at -2 and one at -4", "poles: one at 0, another at
    // -3": each root said as "one" of them.
    const auto each_one = [&](std::size_t j) {
        return (T_[j].lower == "one" || T_[j].lower == "another" || T_[j].lower == "other") && j + 1 < n &&
               T_[j + 1].lower == "at";
    };
    // "three poles, all at -1", "two zeros, both at -3", "poles each at
    // -2": the roots said once for all of them.
    const auto all_at = [&](std::size_t j) {
        return (T_[j].lower == "all" || T_[j].lower == "both" || T_[j].lower == "each") && j + 1 < n &&
               (T_[j + 1].lower == "at" || T_[j + 1].lower == "located" || T_[j + 1].lower == "placed" ||
                T_[j + 1].lower == "lie" || T_[j + 1].lower == "sit");
    };
    std::optional<std::size_t> all_word;
    // Whether each root was said as "one" of them ("one at -4").
    std::vector<bool> said_as_one;
    bool one_said = false;
    // How many times the root just read is said to be one, and the
    // position past those words: "-1 (double)", "-2 twice", "-3 repeated
    // three times", "0 with multiplicity 2"; none is 0.
    bool repeated_after = false, complex_repeated = false;
    const auto multiplicity_after = [&](std::size_t j) -> std::pair<std::size_t, std::size_t> {
        // A word the index knows in its "-ing" form comes in that form
        // ("(double)" as "(doubling)").
        const auto times_word = [](std::string_view w) -> std::size_t {
            return w == "double" || w == "doubling" || w == "twice"    ? 2
                   : w == "triple" || w == "tripling" || w == "thrice" ? 3
                                                                       : 0;
        };
        if (j + 2 < n && T_[j].text == "(" && T_[j + 2].text == ")" && times_word(T_[j + 1].lower))
            return {times_word(T_[j + 1].lower), j + 3};
        // "-2 twice", but not "-2 twice as far as ...", which compares.
        const auto compares = [&](std::size_t at) {
            if (at >= n) return false;
            const std::string_view w = T_[at].lower;
            return w == "as" || w == "the" || w == "that" || w == "a" || w == "more" || w == "less" ||
                   w.ends_with("er");
        };
        if (j < n && (T_[j].lower == "twice" || T_[j].lower == "thrice") && !compares(j + 1))
            return {times_word(T_[j].lower), j + 1};
        if (j + 1 < n && T_[j].lower == "repeated" && (T_[j + 1].lower == "twice" || T_[j + 1].lower == "thrice"))
            return {times_word(T_[j + 1].lower), j + 2};
        if (j + 2 < n && T_[j].lower == "repeated" && T_[j + 2].lower == "times")
            if (const std::optional<std::size_t> c = count_word(T_[j + 1].lower);
                c || (T_[j + 1].kind == TokenKind::number && integral(T_[j + 1].value)))
                return {c ? *c : static_cast<std::size_t>(T_[j + 1].value), j + 3};
        if (j + 2 < n && (T_[j].lower == "with" || T_[j].lower == "of") && T_[j + 1].lower == "multiplicity" &&
            T_[j + 2].kind == TokenKind::number && integral(T_[j + 2].value))
            return {static_cast<std::size_t>(T_[j + 2].value), j + 3};
        return {0, j};
    };
    const auto skip_fillers = [&](std::size_t j) {
        one_said = false;
        while (j < n && (each_one(j) || (T_[j].text == "," && j + 1 < n && each_one(j + 1)) || T_[j].lower == "at" ||
                         T_[j].lower == "located" || T_[j].lower == "placed" || T_[j].lower == "s" ||
                         T_[j].text == "=" || T_[j].text == ":" || T_[j].lower == "the" || T_[j].lower == "are" ||
                         T_[j].lower == "is" || T_[j].lower == "lie" || T_[j].lower == "lies" || T_[j].lower == "sit" ||
                         T_[j].lower == "sits" || T_[j].lower == "situated" ||
                         (T_[j].text == "," && j + 1 < n && all_at(j + 1) && !all_word) || (all_at(j) && !all_word))) {
            if (all_at(j)) all_word = j;
            one_said = one_said || each_one(j);
            ++j;
        }
        return j;
    };
    const auto root_at = [&](std::size_t& j) {
        for (std::size_t c = 0; c < values_.complexes.size(); ++c)
            if (values_.complexes[c].begin == j) {
                const WrittenComplex& z = values_.complexes[c];
                g.roots.emplace_back(z.re, z.im);
                if (z.pair) g.roots.emplace_back(z.re, -z.im);
                g.complexes.push_back(c);
                j = z.end;
                said_as_one.push_back(one_said);
                // "-1 ± 2j twice" is a repeated pair, which is not read.
                complex_repeated = complex_repeated || multiplicity_after(j).first > 0;
                return true;
            }
        const bool origin = j < n && T_[j].lower == "origin";
        if (origin || (j < n && T_[j].kind == TokenKind::number && std::isfinite(T_[j].value) && !used_[j])) {
            g.roots.emplace_back(origin ? 0.0 : T_[j].value, 0.0);
            ++j;
            said_as_one.push_back(one_said);
            if (const auto [times, end] = multiplicity_after(j); times > 0) {
                g.roots.insert(g.roots.end(), times - 1, g.roots.back());
                said_as_one.insert(said_as_one.end(), times - 1, false);
                repeated_after = true;
                j = end;
            }
            return true;
        }
        return false;
    };
    g.begin = k;
    std::size_t first = k + 1;
    // "a pole of multiplicity 2 at -3": the count said after the word.
    if (first + 2 < n && (T_[first].lower == "of" || T_[first].lower == "with") &&
        T_[first + 1].lower == "multiplicity" && T_[first + 2].kind == TokenKind::number &&
        integral(T_[first + 2].value) && T_[first + 2].value >= 1.0) {
        if (g.count) return std::nullopt;
        g.count = static_cast<std::size_t>(T_[first + 2].value);
        g.count_at = first + 2;
        first += 3;
    }
    std::size_t j = skip_fillers(first);
    if (!root_at(j)) return std::nullopt;
    // "both at" counts two; "all at" counts as many as are said, and
    // roots said "all at" one place with no count are not read as one.
    if (all_word && !g.count && T_[*all_word].lower == "both") {
        g.count = 2;
        g.count_at = *all_word;
    }
    g.uncounted = all_word && !g.count;
    while (true) {
        if (stated_unit_after(T_, j - 1)) return std::nullopt;
        std::size_t next = j;
        if (next < n && T_[next].text == ",") ++next;
        if (next < n && T_[next].lower == "and") ++next;
        if (next == j) break;
        next = skip_fillers(next);
        if (!root_at(next)) break;
        j = next;
    }
    g.end = j;
    // A count before the roots and one after a root say the roots twice
    // over ("two poles at -1 (double) and -4"): not read.
    if ((repeated_after && g.count) || complex_repeated) g.uncounted = true;
    // "two poles at the origin and one at -5": the count is of the first
    // root, and the root said as "one" more is another pole; in "two
    // poles, one at -2 and one at -4" each root is one of those counted.
    if (g.count && *g.count > 1 && said_as_one.size() >= 2 && !said_as_one[0] &&
        std::any_of(said_as_one.begin() + 1, said_as_one.end(), [](bool one) { return one; })) {
        if (g.roots[0].imag() != 0.0) {
            g.uncounted = true;
        } else {
            g.roots.insert(g.roots.begin(), *g.count - 1, g.roots[0]);
            g.count = g.roots.size();
        }
    }
    return g;
}

const std::vector<CapabilityReader::RootGroup>& CapabilityReader::root_groups() {
    if (root_groups_) return *root_groups_;
    std::vector<RootGroup> groups;
    for (std::size_t k = 0; k < T_.size(); ++k)
        if (auto g = root_group_at(k)) groups.push_back(*std::move(g));
    return *(root_groups_ = std::move(groups));
}

// The polynomial input the roots of a group belong to: the denominator
// for poles, the numerator for zeros; nullptr for a capability that takes
// roots as they are.
const InputSpec* CapabilityReader::root_polynomial(const RootGroup& g) {
    if (takes_roots()) return nullptr;
    const std::string_view prefix = g.pole ? "den" : "num";
    for (const InputSpec& in : proc_.inputs)
        if (polynomial_input(in) && lower_case(in.symbol).starts_with(prefix)) return &in;
    return nullptr;
}

bool CapabilityReader::in_root_group(std::size_t complex_index) {
    for (const RootGroup& g : root_groups())
        if (std::find(g.complexes.begin(), g.complexes.end(), complex_index) != g.complexes.end())
            return root_polynomial(g) != nullptr;
    return false;
}

// Before the other lists: each group of roots on its polynomial. Roots
// of a polynomial already read ("the pole -1+j of G(s) = ...") must be
// its roots, and are then read as a restatement; otherwise they make the
// polynomial, monic with a conjugate added to a lone complex root, when
// the capability takes a numerator and denominator pair ("poles at 0, -1,
// -5 and a zero at -3"); the numerator is 1 when no zeros are written.
void CapabilityReader::root_lists() {
    std::vector<std::pair<const InputSpec*, std::vector<std::complex<double>>>> formed;
    bool formed_den = false;
    for (const RootGroup& g : root_groups()) {
        const InputSpec* in = root_polynomial(g);
        if (!in) continue;
        // The roots and the words between them are read; the word that
        // names them tells poles from zeros but asks nothing ("breakaway
        // points for poles at 0 and -4").
        for (std::size_t t = g.begin + 1; t < g.end; ++t) used_[t] = true;
        root_words_.push_back(g.begin);
        if (g.count) root_words_.push_back(g.count_at);
        for (std::size_t c : g.complexes) complex_placed_[c] = true;
        const auto placed = placed_.find(std::string_view(in->symbol));
        if (placed != placed_.end()) {
            const json::Value coefficients = input_value_json(placed->second);
            std::vector<double> a;
            if (coefficients.is_array())
                for (const json::Value& x : coefficients.items())
                    if (const std::optional<double> v = json_number_value(x)) a.push_back(*v);
            const bool all = !a.empty() && std::all_of(g.roots.begin(), g.roots.end(), [&](std::complex<double> z) {
                std::complex<double> p = 0.0, dp = 0.0;
                for (double c : a) {
                    dp = dp * z + p;
                    p = p * z + c;
                }
                // A root written to a few digits is still that root: the
                // Newton step from it is short.
                const double scale = std::max(1.0, std::abs(z));
                return std::abs(p) <= 1e-12 * scale || (std::abs(dp) > 0.0 && std::abs(p / dp) <= 1e-3 * scale);
            });
            if (!all) {
                ++reading_.unread;
                doubt(std::string(g.pole ? "the poles" : "the zeros") + " written are not those of " + in->symbol);
            }
            continue;
        }
        std::vector<std::complex<double>> roots = g.roots;
        // "the poles are all at -1" says no number of them; a repeated
        // complex pole is a repeated pair, which no count here says.
        if (g.uncounted || (g.repeated && std::any_of(roots.begin(), roots.end(),
                                                      [](std::complex<double> z) { return z.imag() != 0.0; }))) {
            ++reading_.unread;
            doubt(std::string(g.pole ? "the poles" : "the zeros") + " written do not say how many there are");
            continue;
        }
        if (g.count && *g.count != roots.size()) {
            if (roots.size() == 1 && roots[0].imag() == 0.0 && *g.count <= 4) {
                roots.assign(*g.count, roots[0]);  // "two poles at s = -2"
            } else {
                ++reading_.unread;
                doubt(std::string(g.pole ? "the poles" : "the zeros") +
                      " written are not as many as the question says");
                continue;
            }
        }
        for (std::size_t i = 0, m = roots.size(); i < m; ++i)
            if (roots[i].imag() != 0.0 && std::none_of(roots.begin(), roots.end(), [&](std::complex<double> z) {
                    return z == std::conj(roots[i]);
                }))
                roots.push_back(std::conj(roots[i]));
        // Poles are the roots of a characteristic polynomial the capability
        // takes alone ("poles at -1, -3 and ±2j: stable?"); zeros make no
        // polynomial of their own, and a pole pair beside a second-order
        // denominator is the pair's own capability's (sigma and wd).
        const bool lone_denominator = g.pole && lower_case(in->symbol).starts_with("den") &&
                                      lower_case(in->meaning).find("characteristic") != std::string::npos;
        if (!lone_denominator && !partner(*in) &&
            std::none_of(proc_.inputs.begin(), proc_.inputs.end(),
                         [&](const InputSpec& num) { return partner(num) == in; })) {
            ++reading_.unread;
            doubt(std::string(g.pole ? "the poles" : "the zeros") + " are read only for a numerator and denominator");
            continue;
        }
        const auto same = std::find_if(formed.begin(), formed.end(), [&](const auto& f) { return f.first == in; });
        if (same != formed.end())
            same->second.insert(same->second.end(), roots.begin(), roots.end());
        else
            formed.emplace_back(in, std::move(roots));
        formed_den = formed_den || g.pole;
    }
    // "an integrator and poles at -2 and -4", "two integrators and a pole
    // at -5": an integrator is a pole at s = 0 of the same function,
    // said by its name in the sentence of the poles. One of a controller
    // said there ("a PI controller adds an integrator") is no pole of the
    // plant, and a pole written at 0 already is that integrator.
    if (formed_den && !root_groups().empty()) {
        std::size_t from = root_groups().front().begin, to = root_groups().back().end;
        while (from > 0 && !is_symbol(T_[from - 1], ".?!")) --from;
        while (to < T_.size() && !is_symbol(T_[to], ".?!")) ++to;
        std::size_t integrators = 0, at = 0;
        bool controller = false, unread = false;
        for (std::size_t k = from; k < to; ++k) {
            const std::string_view w = T_[k].lower;
            controller = controller || w == "controller" || w == "compensator" || w == "pi" || w == "pid";
            if (w != "integrator" && w != "integrators") continue;
            const std::string before = k > from ? T_[k - 1].lower : std::string();
            const std::size_t count = before == "two" || before == "double"     ? 2
                                      : before == "three" || before == "triple" ? 3
                                      : before == "an" || before == "a" || before == "one" || before == "single" ||
                                              before == "free" || before == "pure"
                                          ? 1
                                          : 0;
            if (count == 0 || integrators != 0) {
                integrators = 0;
                unread = true;
                break;
            }
            integrators = count;
            at = k;
        }
        const auto den = std::find_if(formed.begin(), formed.end(),
                                      [&](const auto& f) { return lower_case(f.first->symbol).starts_with("den"); });
        const bool written_at_zero =
            den != formed.end() && std::any_of(den->second.begin(), den->second.end(), [](std::complex<double> z) {
                return z == std::complex<double>(0.0, 0.0);
            });
        if (integrators && !controller && den != formed.end() && !written_at_zero) {
            den->second.insert(den->second.begin(), integrators, std::complex<double>(0.0, 0.0));
            used_[at] = used_[at - 1] = true;
            root_words_.push_back(at);
        }
        // Integrators said in a way not counted here ("the integrator",
        // "integrators" twice) would be poles left out of the plant: the
        // reading stops rather than answer for another plant.
        if (unread && !controller && den != formed.end() && !written_at_zero)
            doubt("the integrators said beside the poles are not read");
    }
    // A gain written beside the roots ("poles at -1 and -5 and a gain of
    // 5", "zeros: -1; poles: 0, -2; gain: 10") multiplies the numerator; it
    // is read only in the sentence of the roots, and only when the
    // capability has no gain of its own.
    std::optional<double> gain;
    if (formed_den && !root_groups().empty()) {
        std::size_t from = root_groups().front().begin, to = root_groups().back().end;
        while (from > 0 && !is_symbol(T_[from - 1], ".?!")) --from;
        while (to < T_.size() && !is_symbol(T_[to], ".?!")) ++to;
        gain = stated_root_gain(from, to);
    }
    for (const auto& [in, roots] : formed) {
        std::vector<double> c = monic_from_roots(roots);
        if (gain && lower_case(in->symbol).starts_with("num"))
            for (double& x : c) x *= *gain;
        place(in->symbol, InputValue::json(coefficient_list(c)));
    }
    if (!formed.empty()) {
        soft_doubt("the transfer function is formed from the poles and zeros written");
        roots_formed_ = true;
    }
    // Poles without zeros: the numerator is the gain, 1 unless written.
    if (formed_den)
        for (const InputSpec& num : proc_.inputs)
            if (const InputSpec* den = partner(num);
                den && placed_.contains(std::string_view(den->symbol)) &&
                !placed_.contains(std::string_view(num.symbol)) &&
                std::any_of(formed.begin(), formed.end(), [&](const auto& f) { return f.first == den; }))
                place(num.symbol, InputValue::json(coefficient_list({gain.value_or(1.0)})));
}

// The gain written between tokens from and to, beside roots: "a gain of
// 10", "gain 6", "with gain K = 4". The number and the word are then read.
// Nothing when the gain is another one ("a DC gain of 2" fixes the value
// at s = 0, "a controller gain of 5" is no part of the plant), when a unit
// follows, when no number is written ("an adjustable gain K"), or when the
// capability takes a gain of its own.
std::optional<double> CapabilityReader::stated_root_gain(std::size_t from, std::size_t to) {
    if (std::any_of(proc_.inputs.begin(), proc_.inputs.end(), [](const InputSpec& in) {
            const std::string s = lower_case(in.symbol);
            return s == "k" || s == "kp" || s == "gain";
        }))
        return std::nullopt;
    std::optional<double> found;
    std::size_t found_at = 0, number_at = 0;
    for (std::size_t k = from; k < to; ++k) {
        if (T_[k].kind != TokenKind::word || normalize_word(T_[k].lower) != "gain") continue;
        bool other = false;
        for (std::size_t j = k, seen = 0; j-- > from && seen < 3;) {
            if (T_[j].kind != TokenKind::word) break;
            ++seen;
            for (std::string_view piece : split_text(T_[j].lower, '-'))
                if (piece == "dc" || piece == "static" || piece == "steady" || piece == "state" ||
                    piece == "frequency" || piece == "closed" || piece == "feedback" || piece == "critical" ||
                    piece == "ultimate" || piece == "proportional" || piece == "derivative" || piece == "integral" ||
                    piece == "controller" || piece == "compensator" || piece == "sensor" || piece == "peak" ||
                    piece == "maximum" || piece == "minimum" || piece == "adjustable" || piece == "variable" ||
                    piece == "unknown" || piece == "what" || piece == "which")
                    other = true;
            if (T_[j].lower == "a" || T_[j].lower == "and" || T_[j].lower == "with") break;
        }
        if (other) continue;
        std::size_t j = k + 1;
        while (j < to && (T_[j].lower == "of" || T_[j].lower == "k" || T_[j].text == "=" || T_[j].text == ":" ||
                          T_[j].lower == "is"))
            ++j;
        if (j >= to || T_[j].kind != TokenKind::number || used_[j] || !std::isfinite(T_[j].value) ||
            T_[j].value == 0.0 || stated_unit_after(T_, j))
            continue;
        // A level in decibels is no factor of the numerator.
        if (j + 1 < to && (T_[j + 1].lower == "db" || normalize_word(T_[j + 1].lower) == "decibel")) continue;
        if (found) return std::nullopt;  // two gains: which one is not clear
        found = T_[j].value;
        found_at = k;
        number_at = j;
    }
    if (!found) return std::nullopt;
    for (std::size_t t = found_at + 1; t <= number_at; ++t) used_[t] = true;
    root_words_.push_back(found_at);
    return found;
}

// ---- Lists: list tokens, and runs such as "0.2, 0.5, 0.9 and 1.0" ----

namespace {

// A bracket of capital letters, the powers after "^" and separators only:
// the blocks of a matrix by their names ("[B AB]", "[C; CA]").
bool names_matrix_blocks(std::string_view text) {
    if (text.size() < 4 || text.front() != '[' || text.back() != ']') return false;
    bool letter = false;
    for (std::size_t k = 1; k + 1 < text.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(text[k]);
        if (c >= 'A' && c <= 'Z') {
            letter = true;
        } else if (c >= '0' && c <= '9') {
            if (text[k - 1] != '^' && !(text[k - 1] >= '0' && text[k - 1] <= '9')) return false;
        } else if (c != ' ' && c != ',' && c != ';' && c != '^' && c != '\'' && c < 0x80) {
            return false;
        }
    }
    return letter;
}

}  // namespace

void CapabilityReader::lists() {
    root_lists();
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
            if (sample_argument(t) || order_pair(t)) continue;
            // "[B AB]", "[C; CA]", "[B AB A^2B]": the matrix written by its
            // blocks' names says which matrix is meant, no value.
            if (names_matrix_blocks(T_[t].text)) {
                used_[t] = true;
                continue;
            }
            // "[chat] The old controller ...", "[urgent]": a word in
            // brackets tags the question or remarks on it, no value.
            const std::string& text = T_[t].text;
            if (text.size() >= 5 && text.front() == '[' && text.back() == ']' &&
                std::all_of(text.begin() + 1, text.end() - 1,
                            [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); })) {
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
            if (!restated_list(l.value, inputs)) ++reading_.unread;
            j = k;
        }
    }
}

// Two lists of the same numbers, entry by entry (a polynomial formed from
// its roots may differ from the one written in its last digits).
bool CapabilityReader::same_coefficients(const json::Value& a, const json::Value& b) {
    if (!a.is_array() || !b.is_array() || a.items().size() != b.items().size()) return false;
    for (std::size_t i = 0; i < a.items().size(); ++i) {
        const json::Value& x = a.items()[i];
        const json::Value& y = b.items()[i];
        if (x.is_array() || y.is_array()) {
            if (!same_coefficients(x, y)) return false;
            continue;
        }
        const std::optional<double> p = json_number_value(x), q = json_number_value(y);
        if (!p || !q || !(std::abs(*p - *q) <= 1e-9 * std::max(1.0, std::abs(*q)))) return false;
    }
    return true;
}

// A list that no free list input takes, with the numbers an input holds
// already ("poles both at -8 -> [1 16 64]", "(s+8)^2 = [1 16 64]"): that
// value said twice, read. When the input's polynomial was formed from the
// poles, the coefficients written say it was the one meant.
bool CapabilityReader::restated_list(const json::Value& list, std::span<const InputSpec* const> free_inputs) {
    if (std::any_of(free_inputs.begin(), free_inputs.end(), [&](const InputSpec* in) {
            return !placed_.contains(std::string_view(in->symbol)) && fits_list(*in, list);
        }))
        return false;
    for (const InputSpec& in : proc_.inputs) {
        if (!is_list_type(in)) continue;
        const auto held = placed_.find(std::string_view(in.symbol));
        if (held == placed_.end() || !same_coefficients(input_value_json(held->second), fitted_list(in, list)))
            continue;
        const std::string formed = in.symbol + " is formed from the poles";
        std::erase(reading_.soft_doubts, formed);
        return true;
    }
    return false;
}

// "y[4]" of a discrete response: the sample index 4 on the integer input
// k, as "y(2)" is the time t of a continuous one.
bool CapabilityReader::sample_argument(std::size_t t) {
    if (t == 0 || T_[t].space_before || T_[t - 1].kind != TokenKind::word || !T_[t].text.starts_with("[")) return false;
    const std::string& name = T_[t - 1].lower;
    if (name != "y" && name != "x" && name != "c") return false;
    const auto list = read_value_list(T_[t].text);
    if (!list || !list->is_array() || list->items().size() != 1) return false;
    const std::optional<double> index = json_number_value(list->items()[0]);
    if (!index || !integral(*index) || *index < 0.0) return false;
    const auto input = std::find_if(proc_.inputs.begin(), proc_.inputs.end(),
                                    [](const InputSpec& in) { return in.symbol == "k" && in.type == "integer"; });
    if (input == proc_.inputs.end() || placed_.contains(std::string_view(input->symbol))) return false;
    used_[t] = true;
    place(input->symbol, InputValue::number(*index));
    return true;
}

// The word at k names a matrix or a vector written right after it: "A =
// [0 1; 0 0]", "B = [0; 1]".
bool CapabilityReader::set_to_a_list(std::size_t k) const {
    return k + 2 < T_.size() && T_[k].kind == TokenKind::word && T_[k + 1].text == "=" &&
           T_[k + 2].kind == TokenKind::list;
}

// A run of three or more unread numbers joined by "," or a final "and",
// as a JSON array; its tokens are then read. A number that is not finite
// neither starts nor continues a run.
// A word naming roots stands just before position t: "poles at s = 0,
// -1", "zeros at -2, -3", "eigenvalues -1, -2".
// The name of a matrix set to its value between them ("the poles of A =
// [0 1; 0 0], B = [0; 1] at -2 ± 2j") counts no word.
bool CapabilityReader::names_roots_before(std::size_t t) const {
    for (std::size_t k = t, seen = 0; k-- > 0 && seen < 4;) {
        if (T_[k].kind == TokenKind::number || is_symbol(T_[k], ".;?!")) return false;
        if (T_[k].kind != TokenKind::word) continue;
        if (set_to_a_list(k)) continue;
        ++seen;
        const std::string w = normalize_word(T_[k].lower);
        if (w == "pole" || w == "zero" || w == "root" || w == "eigenvalue") return true;
    }
    return false;
}

// Poles written as numbers or complex numbers ("desired poles -1 and -2",
// "observer poles at -5, -6", "observer poles at -8 ± j6", "both observer
// poles at s = -10") from position t, for a capability that takes the
// desired characteristic polynomial and no list of poles: the polynomial
// with those roots, highest power first, placed here; a lone complex pole
// brings its conjugate. False, and nothing read, when the poles are not
// as many as the system has states.
bool CapabilityReader::desired_poles(std::size_t t) {
    if (!names_roots_before(t) || takes_roots()) return false;
    // The poles must be the wanted ones ("desired poles", "place the
    // closed-loop poles at", "observer poles"), and the only poles
    // written: a plant's own poles beside them are no polynomial. "est"
    // and "obs" are the estimator and observer shortened. A pole said as
    // one asked for is wanted too ("the poles should be at", "we want the
    // poles at", "poles required at", "the poles are to be at").
    bool wanted = false;
    std::optional<std::size_t> count;
    for (std::size_t k = t, seen = 0; k-- > 0 && seen < 6;) {
        if (is_symbol(T_[k], ".;?!")) break;
        if (T_[k].kind != TokenKind::word) continue;
        if (set_to_a_list(k)) continue;
        ++seen;
        for (const std::string& piece : hyphen_pieces(T_[k].lower)) {
            const std::string w = normalize_word(piece);
            wanted = wanted || w == "desired" || w == "closed" || w == "observer" || w == "estimator" || w == "est" ||
                     w == "obs" || w == "place" || w == "placing" || w == "put" || w == "putting" || w == "assign" ||
                     w == "assigning" || w == "target" || w == "wanted" || w == "should" || w == "must" ||
                     w == "want" || w == "need" || w == "needed" || w == "require" || w == "required" ||
                     w == "assigned" || w == "specified" || w == "chosen";
        }
        if (T_[k].lower == "be" && k > 0 && T_[k - 1].lower == "to") wanted = true;
        for (std::string_view piece : split_text(T_[k].lower, '-'))
            if (!count) count = count_word(piece);
    }
    if (!wanted) return false;
    std::size_t root_lists = 0;
    for (std::size_t k = 0; k < T_.size(); ++k) root_lists += T_[k].kind == TokenKind::number && names_roots_before(k);
    if (root_lists != 1) return false;
    // The input may hold its polynomial already ("poles both at -8 ->
    // (s+8)^2 = [1 16 64]"): the poles then say it again.
    const InputSpec* target = nullptr;
    for (const InputSpec& in : proc_.inputs) {
        if (!is_list_type(in)) continue;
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
    std::vector<std::complex<double>> roots;
    std::vector<std::size_t> numbers, complexes;
    // A pole at q: a complex number written there, else a real one.
    const auto pole_at = [&](std::size_t& q) {
        for (std::size_t c = 0; c < values_.complexes.size(); ++c)
            if (values_.complexes[c].begin == q && !complex_placed_[c]) {
                const WrittenComplex& z = values_.complexes[c];
                roots.emplace_back(z.re, z.im);
                if (z.pair) roots.emplace_back(z.re, -z.im);
                complexes.push_back(c);
                q = z.end;
                return true;
            }
        if (q >= n || T_[q].kind != TokenKind::number || used_[q] || !std::isfinite(T_[q].value)) return false;
        roots.emplace_back(T_[q].value, 0.0);
        numbers.push_back(q++);
        return true;
    };
    std::size_t q = t;
    if (!pole_at(q)) return false;
    while (q < n) {
        std::size_t next = q;
        if (next < n && T_[next].text == ",") ++next;
        if (next < n && T_[next].lower == "and") ++next;
        if (next == q || !pole_at(next)) break;
        q = next;
    }
    // "both poles at s = -10" is one pole twice.
    if (count && *count != roots.size() && roots.size() == 1 && roots[0].imag() == 0.0 && *count <= 4)
        roots.assign(*count, roots[0]);
    for (std::size_t i = 0, m = roots.size(); i < m; ++i)
        if (roots[i].imag() != 0.0 &&
            std::none_of(roots.begin(), roots.end(), [&](std::complex<double> z) { return z == std::conj(roots[i]); }))
            roots.push_back(std::conj(roots[i]));
    // As many poles as the system has states (the rows of A): "s = -1
    // and s = -2" read as one pole would give a polynomial of the
    // wrong order.
    const auto a = placed_.find(std::string_view("A"));
    if (a == placed_.end()) return false;
    const json::Value rows = input_value_json(a->second);
    if (!rows.is_array() || rows.items().size() != roots.size()) return false;
    const json::Value formed = coefficient_list(monic_from_roots(roots));
    const auto held = placed_.find(std::string_view(target->symbol));
    // Poles whose polynomial is the one the input holds are that value
    // said twice, and are read; other poles stay unread.
    if (held != placed_.end() && !same_coefficients(input_value_json(held->second), formed)) return false;
    for (std::size_t k : numbers) used_[k] = true;
    for (std::size_t c : complexes) complex_placed_[c] = true;
    if (held != placed_.end()) return true;
    place(target->symbol, InputValue::json(formed));
    soft_doubt(target->symbol + " is formed from the poles");
    return true;
}

// A free list input of poles or roots.
bool CapabilityReader::takes_roots() {
    for (const InputSpec& in : proc_.inputs) {
        if (!is_list_type(in) || placed_.contains(std::string_view(in.symbol)) || polynomial_input(in)) continue;
        for (const std::string& w : words_of(in.meaning))
            if (w == "pole" || w == "root" || w == "eigenvalue" || w == "zero") return true;
    }
    return false;
}

std::optional<json::Value> CapabilityReader::number_run(std::size_t t) {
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

// ---- A transfer function that is a constant: "sensor gain H = 0.5" ----

// A number given by "=" to the letter that names a pair of numerator and
// denominator inputs ("the feedback path H"): the constant transfer function
// of that gain, num = [x] and den = [1]. The letter is a capital and no
// polynomial's variable ("s = 0" is a root); it must be no input's own
// symbol and the number must end the value ("H = 0.5," but not "H = 0.5 s",
// which is an expression and read as one).
void CapabilityReader::constant_transfer_functions() {
    const std::size_t n = T_.size();
    for (std::size_t k = 0; k + 2 < n; ++k) {
        const Token& name = T_[k];
        // A capital letter that is no polynomial's variable: "s = 0" is a root.
        if (name.kind != TokenKind::word || name.text.size() != 1 || name.text[0] < 'A' || name.text[0] > 'Z' ||
            index_.expression_variables.find(name.lower) != std::string::npos || used_[k] || T_[k + 1].text != "=" ||
            T_[k + 2].kind != TokenKind::number || used_[k + 2] || !std::isfinite(T_[k + 2].value))
            continue;
        if (k + 3 < n && T_[k + 3].kind != TokenKind::word && !is_symbol(T_[k + 3], ",.;:?!)")) continue;
        if (k + 3 < n && T_[k + 3].kind == TokenKind::word && !T_[k + 3].space_before) continue;
        if (named_input(name) || stated_unit_after(T_, k + 2)) continue;
        const InputSpec* chosen = nullptr;
        std::size_t count = 0;
        for (const InputSpec& num : proc_.inputs) {
            const InputSpec* den = partner(num);
            if (!den || placed_.contains(std::string_view(num.symbol)) ||
                placed_.contains(std::string_view(den->symbol)))
                continue;
            const auto held_words = text_phrase_words(num.meaning + " " + den->meaning);
            const std::vector<std::string>& words = *held_words;
            if (std::find(words.begin(), words.end(), name.lower) == words.end()) continue;
            if (count++ == 0) chosen = &num;
        }
        if (count != 1) continue;
        json::Value numerator = json::Value::array();
        numerator.push_back(double_json(T_[k + 2].value));
        json::Value denominator = json::Value::array();
        denominator.push_back(double_json(1.0));
        place(chosen->symbol, InputValue::json(std::move(numerator)));
        place(partner(*chosen)->symbol, InputValue::json(std::move(denominator)));
        used_[k] = used_[k + 1] = used_[k + 2] = true;
    }
    feedback_path_gain();
    numerator_constant();
    coefficients_in_words();
}

// "numerator coefficients 1, 2 and denominator coefficients 1, 3, 2",
// "numerator 1 2, denominator 1 3 2", "the denominator coefficients are 1,
// 3 and 2": a transfer function's two polynomials as the numbers after
// their names, highest power first, on a capability with one free pair of
// them. Both must be written, the denominator with two numbers or more; a
// number with a unit, or an expression, ends a list.
void CapabilityReader::coefficients_in_words() {
    const std::size_t n = T_.size();
    const InputSpec* pair = nullptr;
    for (const InputSpec& num : proc_.inputs) {
        const InputSpec* den = partner(num);
        if (!den || placed_.contains(std::string_view(den->symbol))) continue;
        if (pair) return;
        pair = &num;
    }
    if (!pair) return;
    // A constant numerator read already ("numerator 0.5 and denominator 1
    // -0.8") leaves the denominator.
    const bool numerator_read = placed_.contains(std::string_view(pair->symbol));
    struct Written {
        std::vector<double> coefficients;
        std::size_t begin = 0, end = 0;
    };
    std::optional<Written> numerator, denominator;
    for (std::size_t k = 0; k < n; ++k) {
        const bool is_numerator = T_[k].lower == "numerator";
        if ((!is_numerator && T_[k].lower != "denominator") || used_[k]) continue;
        std::size_t v = k + 1;
        while (v < n && (T_[v].lower == "coefficients" || T_[v].lower == "coefficient" || T_[v].lower == "is" ||
                         T_[v].lower == "are" || T_[v].text == "=" || T_[v].text == ":"))
            ++v;
        Written w;
        w.begin = k;
        while (v < n && T_[v].kind == TokenKind::number && !used_[v] && std::isfinite(T_[v].value) &&
               !expression_starting(v) && !stated_unit_after(T_, v)) {
            w.coefficients.push_back(T_[v].value);
            w.end = ++v;
            // "1, 3, 2", "1, 3 and 2", "1 3 2": the next number follows.
            if (v + 1 < n && (T_[v].text == "," || T_[v].lower == "and") && T_[v + 1].kind == TokenKind::number) ++v;
        }
        if (w.coefficients.empty()) continue;  // the name alone ("the closed-loop numerator?")
        // A word or a bracket joined to the last number ("2s", "2(") makes
        // it no coefficient.
        if (w.end < n && !T_[w.end].space_before && T_[w.end].kind != TokenKind::symbol) return;
        if (w.end < n && (T_[w.end].text == "(" || T_[w.end].text == "/" || T_[w.end].text == "^")) return;
        std::optional<Written>& slot = is_numerator ? numerator : denominator;
        if (slot) return;
        slot = std::move(w);
    }
    if (numerator_read == numerator.has_value() || !denominator || denominator->coefficients.size() < 2 ||
        denominator->coefficients[0] == 0.0)
        return;
    if (numerator) {
        place(pair->symbol, InputValue::json(coefficient_list(numerator->coefficients)));
        for (std::size_t m = numerator->begin; m < numerator->end; ++m) used_[m] = true;
    }
    place(partner(*pair)->symbol, InputValue::json(coefficient_list(denominator->coefficients)));
    for (std::size_t m = denominator->begin; m < denominator->end; ++m) used_[m] = true;
}

// A numerator that is a constant, said by its name beside the denominator:
// "numerator 0.2 and denominator z^2 - 1.1z + 0.3", "the numerator is 10",
// "a numerator of 4", "numerator = 3": the one-coefficient numerator [x] of
// the numerator input whose denominator the question gives, or of the one
// numerator input the capability has. The number must end the value: "the
// numerator 2s + 1" is an expression and "numerator 0.2 s" a time.
void CapabilityReader::numerator_constant() {
    const std::size_t n = T_.size();
    for (std::size_t k = 0; k + 1 < n; ++k) {
        if (T_[k].lower != "numerator" || used_[k]) continue;
        std::size_t v = k + 1;
        if (T_[v].lower == "is" || T_[v].lower == "of" || T_[v].text == "=" || T_[v].text == ":") ++v;
        if (v >= n || T_[v].kind != TokenKind::number || used_[v] || !std::isfinite(T_[v].value) ||
            expression_starting(v) || stated_unit_after(T_, v))
            continue;
        if (v + 1 < n && T_[v + 1].kind != TokenKind::word && !is_symbol(T_[v + 1], ",.;:?!)")) continue;
        if (v + 1 < n && T_[v + 1].kind == TokenKind::word && !T_[v + 1].space_before) continue;
        const InputSpec* chosen = nullptr;
        std::size_t free = 0, given = 0;
        const InputSpec* given_one = nullptr;
        for (const InputSpec& num : proc_.inputs) {
            const InputSpec* den = partner(num);
            if (!den || placed_.contains(std::string_view(num.symbol))) continue;
            if (free++ == 0) chosen = &num;
            if (placed_.contains(std::string_view(den->symbol)) && given++ == 0) given_one = &num;
        }
        if (given == 1)
            chosen = given_one;
        else if (free != 1)
            continue;
        json::Value numerator = json::Value::array();
        numerator.push_back(double_json(T_[v].value));
        place(chosen->symbol, InputValue::json(std::move(numerator)));
        for (std::size_t m = k; m <= v; ++m) used_[m] = true;
        return;
    }
}

// A gain written in words in the feedback path: "a plain gain of 2 in the
// feedback path", "a gain of 0.5 in the feedback loop", "feedback gain of
// 4": the constant transfer function of the one numerator and denominator
// pair whose meaning names the feedback path. A gain said of another place
// ("a gain of 2 in the forward path") or with a unit after it is not one.
void CapabilityReader::feedback_path_gain() {
    const InputSpec* chosen = nullptr;
    std::size_t count = 0;
    for (const InputSpec& num : proc_.inputs) {
        const InputSpec* den = partner(num);
        if (!den) continue;
        const auto held_words = text_phrase_words(num.meaning);
        const std::vector<std::string>& words = *held_words;
        if (std::find(words.begin(), words.end(), "feedback") == words.end()) continue;
        if (count++ == 0) chosen = &num;
    }
    if (count != 1 || placed_.contains(std::string_view(chosen->symbol)) ||
        placed_.contains(std::string_view(partner(*chosen)->symbol)))
        return;
    const std::size_t n = T_.size();
    for (std::size_t k = 1; k < n; ++k) {
        if (T_[k].kind != TokenKind::number || used_[k] || !std::isfinite(T_[k].value) || stated_unit_after(T_, k))
            continue;
        std::size_t g = k;
        if (g > 0 && (T_[g - 1].lower == "of" || T_[g - 1].text == "=")) --g;
        if (g == 0 || T_[g - 1].lower != "gain") continue;
        // "feedback gain of 4", or "... gain of 2 in the feedback path".
        bool feedback = g >= 2 && T_[g - 2].lower == "feedback";
        if (!feedback && k + 3 < n && (T_[k + 1].lower == "in" || T_[k + 1].lower == "on")) {
            std::size_t w = k + 2;
            if (T_[w].lower == "the") ++w;
            feedback = w + 1 < n && T_[w].lower == "feedback" &&
                       (T_[w + 1].lower == "path" || T_[w + 1].lower == "loop" || T_[w + 1].lower == "branch");
        }
        if (!feedback) continue;
        json::Value numerator = json::Value::array();
        numerator.push_back(double_json(T_[k].value));
        json::Value denominator = json::Value::array();
        denominator.push_back(double_json(1.0));
        place(chosen->symbol, InputValue::json(std::move(numerator)));
        place(partner(*chosen)->symbol, InputValue::json(std::move(denominator)));
        used_[k] = true;
        return;
    }
}

// A loop written with its gain letter ("1 + K/(s^3 + 2s^2 + 8) = 0", "s^3 +
// 2s^2 + Ks + 8") on a capability that takes that gain as an input, where
// the question gives the gain no value: the input's default is no value
// of the question, so the loop is not run for it. So is a transfer
// function written with its gain letter ("K/((s+1)^3)") where that gain is
// an optional input: "How large can K get before K/((s+1)^3) encircles
// -1?" asks about K, and no count at the default gain answers it.
void CapabilityReader::loop_gain_valued() {
    for (const WrittenExpression& e : values_.expressions) {
        const std::string gain = gain_of(e);
        if (gain.empty() || locus_gain()) continue;
        const auto input = std::find_if(proc_.inputs.begin(), proc_.inputs.end(),
                                        [&](const InputSpec& in) { return symbol_key(in.symbol) == symbol_key(gain); });
        if (input == proc_.inputs.end() || placed_.contains(std::string_view(input->symbol))) continue;
        if (!e.loop && input->required) continue;
        doubt("the gain " + gain + " of the loop has no value in the question");
        return;
    }
}

}  // namespace kz::reading_detail
