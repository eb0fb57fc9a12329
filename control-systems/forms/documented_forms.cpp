// The control pack's documented questions, made from the procedures' example
// questions and their runs.
#include "documented_forms.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

#include "kz/engine.h"
#include "kz/num.h"

namespace ctrl {

using kz::json::Value;

namespace {

// One "sym = value" of a question: the symbol, the value as written and
// where the value stands in the question.
struct Stated {
    std::string symbol;
    std::string text;
    std::size_t at = 0;
};

// The two questions in words, whose values are written here by hand.
struct HandForm {
    std::string_view question;
    std::vector<std::pair<std::string_view, std::string_view>> inputs;
};

const std::vector<HandForm>& hand_forms() {
    static const std::vector<HandForm> forms = {
        {"Solve the Lyapunov equation A^T P + P A + Q = 0 for P with A = [-1 0; 0 -2] and Q = [2 0; 0 4].",
         {{"A", "-1, 0; 0, -2"}, {"Q", "2, 0; 0, 4"}}},
        {"Solve the discrete Lyapunov equation A^T P A - P + Q = 0 for P with A = [0.5 0; 0 0.5] and Q = [3 0; 0 3].",
         {{"A", "0.5, 0; 0, 0.5"}, {"Q", "3, 0; 0, 3"}}},
    };
    return forms;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// The values of "<phrase>: sym = value, ...": none for a question without
// ":" or with nothing after it; nothing when an item is not "sym = value".
std::optional<std::vector<Stated>> stated_values(std::string_view q) {
    const std::size_t colon = q.find(':');
    std::vector<Stated> out;
    if (colon == std::string_view::npos) return out;
    std::size_t i = colon + 1;
    while (i < q.size()) {
        // One item runs to the next "," outside brackets.
        std::size_t j = i;
        int depth = 0;
        while (j < q.size() && !(depth == 0 && q[j] == ',')) {
            if (q[j] == '[') ++depth;
            if (q[j] == ']') --depth;
            ++j;
        }
        const std::string_view item = q.substr(i, j - i);
        if (!trimmed(item).empty()) {
            const std::size_t eq = item.find('=');
            if (eq == std::string_view::npos) return std::nullopt;
            const std::string_view symbol = trimmed(item.substr(0, eq));
            const std::string_view value = trimmed(item.substr(eq + 1));
            if (symbol.empty() || value.empty()) return std::nullopt;
            const std::size_t at = static_cast<std::size_t>(value.data() - q.data());
            out.push_back({std::string(symbol), std::string(value), at});
        } else if (j < q.size()) {
            return std::nullopt;
        }
        i = j + 1;
    }
    return out;
}

std::optional<double> number_of(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double x = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), x);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return x;
}

bool is_number_type(const kz::InputSpec& in) { return in.type == "number" || in.type == "integer" || in.type.empty(); }

// A matrix written as a nested list, as rows of entries: "0, 1; 0, 0".
std::optional<std::string> matrix_rows(std::string_view text) {
    auto parsed = kz::json::parse(text);
    if (!parsed.ok() || !parsed.value().is_array()) return std::nullopt;
    std::string out;
    for (const Value& row : parsed.value().items()) {
        if (!row.is_array()) return std::nullopt;
        if (!out.empty()) out += "; ";
        std::string line;
        for (const Value& x : row.items()) {
            if (!x.is_number()) return std::nullopt;
            line += (line.empty() ? "" : ", ") + x.number_text();
        }
        out += line;
    }
    return out;
}

// A value of an input in the form's "inputs": numbers as JSON numbers with
// a decimal point, matrices as rows, everything else as the text written.
Value input_json(const kz::InputSpec& in, const std::string& text) {
    if (is_number_type(in))
        if (auto x = number_of(text)) return Value::number_unchecked(kz::float_repr(*x));
    if (in.type == "matrix")
        if (auto rows = matrix_rows(text)) return Value::string(*rows);
    return Value::string(text);
}

// A number written one more: an integer literal stays one.
std::optional<std::string> next_number_text(std::string_view text) {
    if (auto i = kz::parse_int_text(text); i && *i < INT64_MAX) return kz::int_to_text(*i + 1);
    if (auto x = number_of(text)) return kz::float_repr(*x + 1.0);
    return std::nullopt;
}

// The value of a check: a number one more, or a list whose first entry is
// one more.
std::optional<std::string> changed_text(const kz::InputSpec& in, const std::string& text) {
    if (is_number_type(in)) return next_number_text(text);
    if (in.type != "vector" || text.size() < 3 || text.front() != '[' || text.back() != ']') return std::nullopt;
    const std::size_t comma = text.find(',');
    const std::size_t end = comma == std::string::npos ? text.size() - 1 : comma;
    const auto first = next_number_text(trimmed(std::string_view(text).substr(1, end - 1)));
    if (!first) return std::nullopt;
    return "[" + *first + text.substr(end);
}

Value outcome_form(const std::string& q, const std::string& outcome) {
    return Value::object({{"q", Value::string(q)}, {"outcome", Value::string(outcome)}});
}

std::vector<kz::GivenPair> given_of(const Value& inputs) {
    std::vector<kz::GivenPair> out;
    for (const auto& [name, v] : inputs.members()) out.emplace_back(name, kz::input_from_json(v));
    return out;
}

// The form of a question whose inputs are all known, or nothing when its
// run ends as an internal error.
std::optional<Value> run_form(const kz::Model& model, const kz::ProcedureSpec& p, const std::string& q, Value inputs,
                              Value checks) {
    const kz::Answer answer = kz::run_capability(model, p.key, given_of(inputs), std::nullopt);
    if (answer.outcome == "INTERNAL_ERROR") return std::nullopt;
    if (answer.outcome != "SOLVED") return outcome_form(q, answer.outcome);
    return Value::object({{"q", Value::string(q)},
                          {"outcome", Value::string("SOLVED")},
                          {"key", Value::string(p.key)},
                          {"inputs", std::move(inputs)},
                          {"checks", std::move(checks)}});
}

const kz::InputSpec* input_named(const kz::ProcedureSpec& p, std::string_view symbol) {
    for (const kz::InputSpec& in : p.inputs)
        if (in.symbol == symbol) return &in;
    return nullptr;
}

std::optional<Value> question_form(const kz::Model& model, const kz::ProcedureSpec& p, const std::string& q) {
    for (const HandForm& hand : hand_forms()) {
        if (hand.question != q) continue;
        Value inputs = Value::object();
        for (const auto& [name, text] : hand.inputs) inputs.set(std::string(name), Value::string(std::string(text)));
        return run_form(model, p, q, std::move(inputs), Value::array());
    }
    const auto stated = stated_values(q);
    if (!stated) return outcome_form(q, "UNRECOGNIZED_FORMAT");
    for (const Stated& s : *stated)
        if (!input_named(p, s.symbol)) return outcome_form(q, "UNRECOGNIZED_FORMAT");
    for (const kz::InputSpec& in : p.inputs) {
        if (!in.required) continue;
        if (std::none_of(stated->begin(), stated->end(), [&](const Stated& s) { return s.symbol == in.symbol; }))
            return outcome_form(q, "NEEDS_INPUT");
    }

    Value inputs = Value::object();
    for (const Stated& s : *stated) inputs.set(s.symbol, input_json(*input_named(p, s.symbol), s.text));
    Value checks = Value::array();
    for (const Stated& s : *stated) {
        const kz::InputSpec& in = *input_named(p, s.symbol);
        const auto changed = changed_text(in, s.text);
        if (!changed) continue;
        Value check_inputs = inputs;
        check_inputs.set(s.symbol, input_json(in, *changed));
        const std::string check_q = q.substr(0, s.at) + *changed + q.substr(s.at + s.text.size());
        checks.push_back(Value::object({{"q", Value::string(check_q)}, {"inputs", std::move(check_inputs)}}));
    }
    return run_form(model, p, q, std::move(inputs), std::move(checks));
}

// The end of the JSON value that starts at `i` (an array or object), or
// npos: brackets are counted outside strings.
std::size_t value_end(std::string_view text, std::size_t i) {
    int depth = 0;
    bool in_string = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"')
            in_string = true;
        else if (c == '[' || c == '{')
            ++depth;
        else if (c == ']' || c == '}') {
            if (--depth == 0) return i + 1;
        }
    }
    return std::string_view::npos;
}

}  // namespace

Value documented_forms(const kz::Model& model) {
    // By procedure key, as the pack lists its procedures, whatever the order
    // in which the groups are assembled.
    std::vector<const kz::ProcedureSpec*> procedures;
    for (const kz::ProcedureSpec& p : model.procedures) procedures.push_back(&p);
    std::stable_sort(procedures.begin(), procedures.end(),
                     [](const kz::ProcedureSpec* a, const kz::ProcedureSpec* b) { return a->key < b->key; });
    Value forms = Value::array();
    for (const kz::ProcedureSpec* p : procedures)
        for (const std::string& q : p->questions)
            if (auto form = question_form(model, *p, q)) forms.push_back(*std::move(form));
    return forms;
}

std::optional<std::string> with_forms(std::string_view base, const Value& forms) {
    constexpr std::string_view kMember = "\n \"forms\": ";
    const std::size_t at = base.find(kMember);
    if (at == std::string_view::npos || !forms.is_array()) return std::nullopt;
    const std::size_t start = at + kMember.size();
    if (start >= base.size() || base[start] != '[') return std::nullopt;
    const std::size_t end = value_end(base, start);
    if (end == std::string_view::npos) return std::nullopt;
    std::string list = "[";
    for (std::size_t i = 0; i < forms.items().size(); ++i)
        list += (i ? ",\n  " : "\n  ") + kz::json::write(forms.items()[i]);
    list += forms.items().empty() ? "]" : "\n ]";
    return std::string(base.substr(0, start)) + list + std::string(base.substr(end));
}

}  // namespace ctrl
