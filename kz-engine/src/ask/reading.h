// The working state of the capability reader (read_capability): one
// CapabilityReader reads one procedure against one question's tokens in
// steps whose order is part of the result. reading.cpp sets the state up and
// runs the steps; they are defined by stage in reading_values.cpp,
// reading_state.cpp, reading_expressions.cpp, reading_numbers.cpp and
// reading_checks.cpp. The free helpers here are the ones more than one of
// those files uses.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "internal.h"
#include "kz/ask.h"
#include "kz/coerce.h"
#include "reader.h"

namespace kz::reading_detail {

using namespace ask_detail;

// The type is compared as a view: its length tells most types apart
// before any character is compared.
inline bool is_list_type(const InputSpec& in) {
    const std::string_view type = in.type;
    return type == "edges" || type == "vector" || type == "matrix";
}
// Two values the same: numbers equal, lists equal entry by entry.
bool same_value(const InputValue& a, const InputValue& b);

inline bool is_number_type(const InputSpec& in) {
    const std::string_view type = in.type;
    return type.empty() || type == "number" || type == "integer";
}

inline bool is_symbol(const Token& t, std::string_view chars) {
    return t.kind == TokenKind::symbol && t.text.size() == 1 && chars.find(t.text[0]) != std::string_view::npos;
}

// The "half" of "half plane", "half-plane" or "half of the plane": a part
// of the s-plane, no factor of two and no operation on a value.
inline bool half_of_plane(std::span<const Token> tokens, std::size_t k) {
    if (k >= tokens.size()) return false;
    const std::string& w = tokens[k].lower;
    if (w == "half-plane") return true;
    if (w != "half" || k + 1 >= tokens.size()) return false;
    const std::string& next = tokens[k + 1].lower;
    return next == "plane" || (next == "-" && k + 2 < tokens.size() && tokens[k + 2].lower == "plane");
}

inline bool zero_dimension(const Dimension& d) { return d == Dimension{}; }
// The dimension with its time and angle left out: what a unit measures
// besides a time or a rate ("degC", "kPa", "kg", none for "rad/s").
inline Dimension dimension_besides_time(Dimension d) {
    d.exps[kDimTime] = Exponent{};
    d.exps[kDimAngle] = Exponent{};
    return d;
}

inline WordSet word_set(const std::vector<std::string>& words) { return WordSet(words.begin(), words.end()); }

// The depth of a list: arrays met going down through first elements.
inline int list_depth(const json::Value& v) {
    if (!v.is_array()) return 0;
    if (v.items().empty()) return 1;
    return 1 + list_depth(v.items().front());
}

// A list of lists of one row, or of rows of one entry each, two entries or
// more: a vector written as a row or a column ("[[1, 0]]", "[0; 1]",
// "[[0],[1]]"); "[[1]]" stays a matrix.
inline bool row_or_column(const json::Value& list) {
    if (list_depth(list) != 2) return false;
    const auto& rows = list.items();
    if (rows.size() == 1) return rows[0].is_array() && rows[0].items().size() >= 2;
    return std::all_of(rows.begin(), rows.end(), [](const json::Value& r) {
        return r.is_array() && r.items().size() == 1 && !r.items()[0].is_array();
    });
}

inline bool fits_list(const InputSpec& in, const json::Value& list) {
    const int depth = list_depth(list);
    if (in.type == "vector") return depth == 1 || row_or_column(list);
    return (in.type == "matrix" || in.type == "edges") && depth == 2;
}

// The value a list input takes: a row or a column flattened for a vector.
inline json::Value fitted_list(const InputSpec& in, json::Value list) {
    if (in.type != "vector" || list_depth(list) != 2) return list;
    json::Value flat = json::Value::array();
    for (const json::Value& row : list.items())
        for (const json::Value& x : row.items()) flat.push_back(x);
    return flat;
}

inline json::Value rows_json(const std::vector<std::vector<double>>& rows) {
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
inline Result<json::Value, std::string> list_token_value(std::string_view text) {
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
inline bool integral(double x) { return std::isfinite(x) && x - std::trunc(x) == 0.0; }

// A stated number without a name: its unit, whether "%" follows, and the
// words around it.
struct StatedNumber {
    std::size_t position = 0;
    std::optional<UnitAfter> unit;
    bool percent = false;
    bool decibels = false;  // "dB" or "decibels" follows
    std::vector<ContextWord> context;
};

// A system of state equations written out (reading_state.cpp).
struct WrittenSystem;

// A moment written as a multiple of the time constant ("t = 2 tau", "after
// three time constants"): the factor and its last token (reading_numbers.cpp).
std::optional<std::pair<double, std::size_t>> time_constant_multiple(std::span<const Token> tokens, std::size_t k);

class CapabilityReader {
public:
    CapabilityReader(const CapabilityIndex& index, const Model& model, const ProcedureSpec& procedure,
                     std::span<const Token> tokens, const QuestionValues& values);
    Reading read() &&;

private:
    // A level the response reaches is asked ("how long to reach 90 %").
    bool level_reached_ = false;
    void doubt(std::string text) { reading_.doubts.push_back(std::move(text)); }
    // The asked words name this input: a doubt, and the input kept for the
    // ranking.
    void doubt_asked_input(const std::string& symbol) {
        doubt("the asked quantity is the input " + symbol);
        if (!reading_.asked_input) reading_.asked_input = symbol;
    }
    // A doubt about the wording only: it lowers the reading's score.
    void soft_doubt(std::string text) { reading_.soft_doubts.push_back(std::move(text)); }

    // The content words of a text of the procedure and the words of an
    // input, each made once per reading.
    const std::vector<std::string>& words_of(const std::string& text) {
        auto [it, fresh] = text_words_.try_emplace(&text);
        if (fresh) it->second = text_words(text);
        return *it->second;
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
    const ProcedureWords& words() const {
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

    const InputSpec* named_input(const Token& t) const;
    bool bare_symbol(const Token& t) const;
    bool list_named_by_is(std::size_t i) const;
    // Token k starts one letter-number pair of a run of three or more,
    // each letter a distinct input symbol of this capability.
    bool letter_value_run(std::size_t k) const;
    bool system_property();
    bool related_input(std::string_view symbol);
    // The input of a related capability (related_input) that the words of
    // a stated number left unplaced name, with those words, or nothing.
    std::optional<std::pair<const InputSpec*, std::string>> related_input_named(const StatedNumber& s);
    // A value in prose with a physical unit no input takes ("weighs 14 tonnes").
    bool equipment_fact(const StatedNumber& s);
    bool implementation_rate(const StatedNumber& s);
    bool levels_apart();
    void values_by_name();
    std::optional<InputValue> named_value(const InputSpec& in, std::size_t v);
    bool percent_after(std::size_t v) const;

    // ---- Matrices written by a function or a letter: "diag(2, 1)", "Q = I" ----

    std::size_t placed_order() const;
    void written_matrices();

    // ---- Dead times: "e^{-2s}" on the input that is a delay ----

    const InputSpec* delay_input();
    bool delayed_first_order(const WrittenDelay& d);
    void delays();

    // ---- State equations, cost functions and matrix equations written out:
    // "x1' = -x1 + u, x2' = x1 - 4x2, y = x2", "x[k+1] = 0.8 x[k] + w",
    // "J = ∫(x'Qx + u^2) dt", "A^T P A - P + Q = 0" (reading_state.cpp) ----

    void state_equation();
    void output_equation();
    void double_integrator();
    void noise_variances();
    std::optional<char> expected_square(std::size_t k) const;
    void sensor_values();
    // "a random-walk temperature": a state carried over unchanged, a = 1.
    void random_walk();
    // "prior estimate 2 ...: updated estimate?": an update with no
    // prediction before it, a = 1 and q = 0.
    void measurement_update();
    // "estimate 20 with variance 4": the variance of that estimate.
    void estimate_variance();
    void place_system(const WrittenSystem& system);
    void initial_state();
    void cost_function();
    void own_equation();
    void other_equation(const std::string& letters, const std::vector<std::vector<std::pair<bool, std::string>>>& own);
    void equation_identity();
    bool equation_agrees(const std::string& symbol, const InputValue& value) const;
    bool writes_form(const ProcedureSpec& other) const;

    // ---- Complex numbers: "s = -1 + 2j" on the inputs s_re and s_im ----

    std::vector<std::pair<const InputSpec*, const InputSpec*>> complex_pairs() const;
    bool real_of_pair(const Token& name, std::size_t v);
    bool pole_parameters(const WrittenComplex& c);
    const InputSpec* time_constant_input(const InputSpec* besides);
    void first_order_pole();
    void gain_over_lettered_lag();
    bool names_result_root(const WrittenComplex& c);
    const InputSpec* desired_polynomial_input();
    void pole_of_frequency_and_damping();
    void polynomial_of_frequency_and_damping();
    void complex_values();
    std::optional<char> point_plane() const;

    // ---- Polynomials and transfer functions written as expressions ----

    static bool polynomial_input(const InputSpec& in);
    const InputSpec* partner(const InputSpec& num) const;
    std::string input_variable(const InputSpec& in) const;
    bool variable_fits(const InputSpec& in, const WrittenExpression& e) const;
    static json::Value coefficient_list(const std::vector<double>& c);
    static std::vector<double> characteristic(std::vector<double> den, const std::vector<double>& num);
    const WrittenExpression* expression_starting(std::size_t v, std::size_t* index = nullptr) const;
    std::optional<InputValue> expression_value(const InputSpec& in, std::size_t v);
    std::string gain_of(const WrittenExpression& e) const;
    bool owns_gain(const std::string& gain) const;
    bool locus_gain() const;
    void expression_gains();
    std::optional<std::vector<double>> gained_numerator(const WrittenExpression& e);
    bool open_loop_pair(const InputSpec& num) const;
    bool plain_transfer_pair(const InputSpec& num) const;
    bool loop_said(bool closed) const;
    bool written_as_closed_loop(const WrittenExpression& e) const;
    const InputSpec* free_number_input(std::string_view symbol) const;
    bool controller_gains(const WrittenExpression& e);
    bool constant_controller(const WrittenExpression& e);
    bool standard_controller_gains(const WrittenExpression& e);
    bool written_standard(const WrittenExpression& e) const;
    bool controller_beside_plant(std::size_t k) const;
    bool named_controller(const WrittenExpression& e) const;
    bool loop_of_controller_and_plant(std::span<const std::pair<const InputSpec*, const InputSpec*>> pairs);
    const InputSpec* corner_input(std::string_view root) const;
    bool compensator_corners(const WrittenExpression& e);
    bool parameters_of(const WrittenExpression& e);
    bool connection_terms(const WrittenExpression& e,
                          std::span<const std::pair<const InputSpec*, const InputSpec*>> pairs);
    bool restated_polynomial(const WrittenExpression& e, std::span<const InputSpec* const> singles,
                             std::span<const std::pair<const InputSpec*, const InputSpec*>> pairs);
    void expressions();
    bool form_letter(const Token& t, std::span<const std::string> named, std::span<const std::string> own,
                     std::span<const std::string> results) const;
    void letter_forms();
    void constant_transfer_functions();
    void feedback_path_gain();
    void numerator_constant();
    void coefficients_in_words();
    bool per_second_unit(const WrittenExpression& e) const;
    void loop_gain_valued();

    // ---- Lists: list tokens, and runs such as "0.2, 0.5, 0.9 and 1.0" ----

    struct FoundList {
        std::size_t position;
        json::Value value;
    };

    // Roots written after "poles" or "zeros": "open-loop poles at s = 0,
    // -1, -5", "a pair of zeros at s = -1 ± j2", "the pole -1+j".
    struct RootGroup {
        bool pole = false;                        // poles, else zeros
        std::size_t begin = 0, end = 0;           // from the word "poles" past the last root
        std::vector<std::complex<double>> roots;  // as written, a "±" pair as two
        std::vector<std::size_t> complexes;       // the complex numbers, by index
        std::optional<std::size_t> count;         // "one zero", "a pair of zeros", "two poles"
        std::size_t count_at = 0;                 // the token of the count
        bool repeated = false;                    // the count says one root repeated: "double", "repeated"
        bool uncounted = false;                   // "all at" one root with no count
    };
    const std::vector<RootGroup>& root_groups();
    std::optional<RootGroup> root_group_at(std::size_t k) const;
    const InputSpec* root_polynomial(const RootGroup& g);
    bool in_root_group(std::size_t complex_index);
    void root_lists();
    std::optional<double> stated_root_gain(std::size_t from, std::size_t to);

    void lists();
    bool sample_argument(std::size_t t);
    bool set_to_a_list(std::size_t k) const;
    bool names_roots_before(std::size_t t) const;
    bool desired_poles(std::size_t t);
    static bool same_coefficients(const json::Value& a, const json::Value& b);
    bool restated_list(const json::Value& list, std::span<const InputSpec* const> free_inputs);
    bool takes_roots();
    std::optional<json::Value> number_run(std::size_t t);

    // ---- Times a response reached a percent of its change: "28.3% at 2 s",
    // and stated numbers: "a mass of 3 kg", "a damping ratio of 0.5" ----

    const InputSpec* time_to_percent(std::optional<double> percent);
    const InputSpec* lag_time_constant() const;
    void percent_times();
    const InputSpec* input_meaning_starting(std::string_view words) const;
    void measured_response();
    std::vector<std::pair<std::size_t, std::size_t>> step_sizes(
        const std::function<std::size_t(std::size_t)>& unit) const;
    void step_changes();
    void bump_test_changes();
    void overshoot_of_step();
    void gains_per_input_unit();
    void controller_gain_per_unit();
    void time_constant_moments();
    void gain_at_cycling();
    void tangent_times();
    void peaks_cycles_apart();
    void delay_before_rise();
    static bool peak_word(std::string_view lower);
    std::optional<std::pair<double, std::size_t>> part_of_first_peak(std::size_t from) const;
    bool takes_peaks();
    bool gives_response_at_time();
    bool tunes_controller() const;
    std::optional<std::pair<std::size_t, int>> peaks_by_order() const;
    void ramp_slope();
    void test_signal_function();
    void constant_rate_input();
    void stated_numbers();
    std::vector<std::size_t> numbers_in_asked_phrase() const;
    bool response_argument(std::size_t p);
    bool function_notation(std::size_t p) const;
    bool wording_number(std::size_t p);
    std::optional<std::string> claimed_result(std::size_t p) const;
    void claimed_target();
    void standard_form_gains();
    void network_letters();
    bool settling_band_said(std::size_t p);
    std::vector<ContextWord> phrase_before(std::size_t p) const;
    bool unit_fits(const InputSpec& in, const std::optional<UnitAfter>& u);
    // unit_fits, apart from a level of a signal written in its own unit
    // (level_units), which says nothing of which input the value is.
    bool unit_tells(const InputSpec& in, const std::optional<UnitAfter>& u);
    bool level_units(const InputSpec& in, const UnitAfter& u);
    bool estimate_units(const InputSpec& in, const UnitAfter& u);
    bool one_unit_written(std::string_view text) const;
    bool level_change_units(const InputSpec& in, const UnitAfter& u);
    bool signal_change(const InputSpec& in) const;
    bool gain_units(const InputSpec& in, const UnitAfter& u);
    bool amplitude_units(const InputSpec& in, const UnitAfter& u);
    const std::optional<InputUnit>& unit_of(const InputSpec& in);
    bool lone_number_fits(const StatedNumber& s, const InputSpec& in);
    InputValue stated_value(const StatedNumber& s, const InputSpec& in);
    const InputSpec& unit_source(const InputSpec& in);
    bool names_sampling_or_oscillation() const;
    bool rate_for_period(const StatedNumber& s, const InputSpec& in);
    bool period_for_rate(const StatedNumber& s, const InputSpec& in);
    bool rate_of_running(const StatedNumber& s) const;
    bool rate_of_discretization(const StatedNumber& s) const;
    bool frequency_to_match(std::size_t p) const;
    bool evaluation_time(const InputSpec& in);
    bool response_at_time(const StatedNumber& s) const;
    bool time_after_step(const StatedNumber& s) const;
    bool time_since_step(const InputSpec& in);
    bool time_input(const InputSpec& in);
    bool level_misfits(bool percent, bool decibels, const InputSpec& in);
    std::size_t named_again(const std::vector<StatedNumber>& numbers,
                            std::vector<std::pair<std::size_t, std::size_t>>& pairs);
    // The question gives the input two values: a doubt, and neither is shown.
    void given_twice(const std::string& symbol) {
        if (std::find(given_twice_.begin(), given_twice_.end(), symbol) != given_twice_.end()) return;
        doubt(symbol + " is given twice");
        given_twice_.push_back(symbol);
    }
    void moments_in_time();
    void levels_reached();

    // ---- An order written as an ordinal: "second-order", "a third order" ----

    void ordinal_order();
    bool order_pair(std::size_t at);

    // ---- A gain of 1 written in words: "unity DC gain", "a unity-gain lag" ----

    void unity_feedback_loop_gain();
    void unity_gain();
    void unit_step();
    std::optional<std::pair<std::size_t, double>> factor_before(std::size_t at) const;
    void ratio_words();

    // ---- Choices: option words written in the question ----

    void choices();

    // ---- The reading's lists, and optional inputs the question mentions ----

    std::optional<std::string> unread_number_word() const;
    void placed_and_needs();

    // ---- The asked output, and the words that single it out ----

    std::optional<std::string> other_asked_choice() const;
    bool takes_delayed_lag();
    bool said_with_qualifier(const std::vector<std::string>& head, const std::string& last) const;
    std::optional<std::string> first_part_output() const;
    void asked_output();
    std::optional<std::string> asked_symbol_combination() const;

    // The content words of the procedure's name, hyphen pieces included.
    const WordSet& name_words() { return words().name_words; }

    const std::vector<std::string>& asked_terms();
    std::optional<std::string> extreme_word_of_other();
    std::optional<std::string> part_of_named();
    std::optional<std::string> closing_unit_output() const;
    void peak_not_its_time();
    bool asks_when() const;
    std::optional<std::string> lag_amount_output() const;
    std::optional<std::string> output_at_stated_time() const;
    std::optional<std::string> right_half_plane_count() const;
    std::optional<std::string> word_of_other_result();
    std::optional<std::string> greek_symbol_of_other();
    std::optional<std::string> number_for_yes_or_no() const;
    const OutputSpec* target_output() const;

    // ---- A telling word of the question this capability does not mention ----

    bool own_option(std::string_view w) const;
    bool own_symbol(std::string_view w) const;
    bool slash_of_words(std::size_t k) const;
    bool output_over_input(std::size_t k) const;
    bool stated_equation(std::size_t k) const;
    bool definition_of_target(std::size_t k) const;
    bool output_row_restated(std::size_t k) const;
    bool blocks_combined_as_written(std::size_t k) const;
    bool words_joined(std::size_t k) const;
    bool form_of_meaning(std::size_t k) const;
    bool modulus_of_target(std::size_t k) const;
    bool asked_unit(std::size_t k) const;
    bool bracketed_unit(std::size_t k) const;
    std::optional<std::pair<std::string, std::string>> unit_asked_otherwise(const OutputSpec& out) const;
    std::optional<InputUnit> output_unit(const OutputSpec& out) const;
    bool context_acronym(std::size_t k) const;
    bool acronym_of_context(std::size_t k, std::string_view w) const;
    bool product_of_own_symbols(std::size_t k) const;

    // The words of the procedure's name and outputs, made once per reading.
    const WordSet& name_and_output_words() { return words().name_and_output_words; }

    // The words of the procedure's name, topic, outputs, inputs and
    // keywords, made once per reading.
    const WordSet& result_words() { return words().result_words; }

    void foreign_words();
    // The question scales a value it states ("if the gain is doubled").
    void scaled_values();

    // ---- Words that tell this capability from those of the same inputs ----

    const ProcedureSpec* procedure_of(std::string_view key) const;
    bool key_said(const ProcedureSpec& other, const WordSet& other_name, const WordSet& plain) const;
    bool asks_own_symbol(const ProcedureSpec& other) const;
    void same_inputs();

    // ---- Continuous and discrete time ----

    void time_domain();

    // ---- A response's transform and the system that gives it ----

    void response_transform();

    // ---- The asked phrase, the fit, and asked words this capability lacks ----

    bool within_written_value(std::size_t k) const;
    std::vector<std::pair<std::size_t, std::size_t>> worked_out_value_names() const;
    const std::vector<std::pair<std::size_t, std::size_t>>& value_name_ranges();
    std::vector<std::pair<std::size_t, std::size_t>> own_value_names_;
    bool other_plane_asked(const AskedPhrase& phrase, const InputSpec& in) const;
    void asked_phrase_fit();
    void asked_missing_input(const AskedPhrase& phrase);
    void asked_choice_of_input(std::size_t from, std::size_t end);

    // ---- An estimate the question sets aside: "not the 4/(ζωn) estimate" ----

    void set_aside_formulas();

    const CapabilityIndex& index_;
    const Model& model_;
    const ProcedureSpec& proc_;
    std::span<const Token> T_;
    const QuestionValues& values_;
    std::vector<bool> used_;
    std::vector<bool> expression_placed_;
    std::vector<bool> complex_placed_;
    std::optional<std::vector<RootGroup>> root_groups_;
    std::vector<std::size_t> root_words_;             // "poles" of roots read: no asked word
    std::vector<std::size_t> named_root_words_;       // "pole" of "the pole at -2+3j" a result is of
    std::vector<std::optional<double>> gain_values_;  // the value of each expression's gain, when given
    // The number written before each named expression's name elsewhere
    // ("10 G(s)" beside "G(s) = ..."), which multiplies it.
    std::vector<std::optional<double>> name_factors_;
    PlacedMap placed_;
    // Inputs given two different values by name: neither value is shown.
    std::vector<std::string> given_twice_;
    PlacedMap equation_values_;                                            // the values the written equations placed
    std::vector<std::pair<std::size_t, std::size_t>> own_equation_spans_;  // the tokens of own equations read
    std::optional<std::string> equation_identity_;  // the matrix input an own equation wrote as "I"
    std::optional<std::string> equation_target_;    // the output a written equation of this capability solves for
    std::optional<std::string> claimed_;            // the result a value is claimed for ("am I right that Ki = 10?")
    bool difference_equation_ = false;              // the system placed is written as x[k+1] = ...
    // A wanted pole pair said by its natural frequency (rad/s) and damping
    // ratio, read before the values by name and made a polynomial once the
    // state matrix is read.
    std::optional<std::pair<double, double>> frequency_and_damping_;
    // The time the state equations are written in: x[k+1] = ... or x' = ...
    enum class WrittenTime { either, discrete, continuous } written_time_ = WrittenTime::either;
    // The matrix equations of this capability's own form the question writes,
    // as signed products of letters.
    std::vector<std::vector<std::pair<bool, std::string>>> forms_written_;
    // The question's word pieces, normalised, in order, and the same as a
    // set with the events it says are reached: the question's store's when
    // it has one (shared by every candidate), else this reading's own.
    const std::vector<std::string>& pieces() const { return *pieces_; }
    bool heard(std::string_view w) const {
        return heard_->contains(w) || (heard_discrete_ && w == "discrete") ||
               (heard_transfer_function_ && (w == "transfer" || w == "function"));
    }
    const std::vector<std::string>* pieces_ = nullptr;
    const WordSet* heard_ = nullptr;
    std::vector<std::string> own_pieces_;
    WordSet own_heard_;
    bool heard_discrete_ = false;  // a written difference equation says discrete time
    // "Y/U" beside the state equations read says "transfer function".
    bool heard_transfer_function_ = false;
    float rare_ = 0.0f;  // the weight of a word found in 15 entries
    std::unordered_map<const std::string*, std::shared_ptr<const std::vector<std::string>>> text_words_;
    std::unordered_map<const InputSpec*, WordSet> input_words_;
    std::unordered_map<const InputSpec*, std::optional<InputUnit>> input_units_;
    mutable const ProcedureWords* words_ = nullptr;
    mutable std::optional<ProcedureWords> own_words_;
    std::optional<std::vector<std::string>> asked_terms_;
    bool target_unsure_ = false;       // no target, or its meaning's qualifier unsaid
    bool foreign_asked_ = false;       // an asked word is no word of this capability
    bool roots_formed_ = false;        // a transfer function is formed from the poles and zeros written
    bool read_value_ = false;          // a value of the question is placed
    std::vector<std::string> unused_;  // values of a related capability's inputs, as written
    Reading reading_;
};

}  // namespace kz::reading_detail
