// English commands: one sentence, read against the window's state report,
// becomes a plan of actions with an optional sentence to say, or one refusal
// sentence. The sentence is cleaned, cut into words and the words into
// clauses; each clause goes through a fixed sequence of clause readers, and
// the first reader that takes it decides what it means. While it plans, the
// interpreter keeps its own picture of the window (`ScreenView`) and changes
// it after every clause, so a later clause sees the window as the earlier
// ones will have left it; when a clause needs figures of values the plan
// changed, the picture reruns the open capability on the calling thread.
//
// Nothing here touches the window: the state report comes in as JSON, and
// the plan goes out as values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kestro/action.h"
#include "kz/json.h"
#include "kz/pack.h"
#include "kz/text.h"

namespace kestro {

struct ScreenView;

// ---- Words, clauses and plans ----------------------------------------------------

// One word of a command: its full Unicode lower case, which every comparison
// uses, and its form as typed, which values, names and quotations keep.
struct CommandWord {
    std::string lower;
    std::string raw;
    bool operator==(const CommandWord&) const = default;
};
using WordSpan = std::span<const CommandWord>;
using Clause = std::vector<CommandWord>;

// A planned command: the actions in the order they run and an optional
// sentence for the user.
struct Plan {
    std::vector<Action> actions;
    std::optional<std::string> say;
    bool operator==(const Plan&) const = default;
};

// The result of interpreting a command: a plan, or one sentence that says why
// nothing is done.
struct CommandPlan {
    std::variant<Plan, std::string> value;

    bool refused() const { return value.index() == 1; }
    const Plan* plan() const { return std::get_if<Plan>(&value); }
    const std::string* refusal() const { return std::get_if<std::string>(&value); }
};

// What one clause reader gives: not its clause, a failure that refuses the
// whole command, or actions (possibly none) with an optional sentence.
struct ClauseOutcome {
    enum class Kind { NotMine, Failure, Result };
    Kind kind = Kind::NotMine;
    std::vector<Action> actions;
    std::optional<std::string> say;
    std::string failure;

    static ClauseOutcome not_mine() { return {}; }
    static ClauseOutcome fail(std::string sentence);
    static ClauseOutcome result(std::vector<Action> actions, std::optional<std::string> say = std::nullopt);
    static ClauseOutcome one(Action action);

    bool is_not_mine() const { return kind == Kind::NotMine; }
    bool is_failure() const { return kind == Kind::Failure; }
    bool is_result() const { return kind == Kind::Result; }
};

// Plans one English command against the window's state report.
CommandPlan interpret_command(std::string_view sentence, const kz::json::Value& report);

// ---- Shared word operations --------------------------------------------------------

// The matching key of a word: trimmed of characters that are neither letters
// nor digits, lower-cased, a final "s" dropped from texts of more than 3 bytes
// that do not end in "ss", cut to its first 6 characters.
std::string word_stem(std::string_view word);
// Whether any of the words has the stem of `key`.
bool any_word_matches(WordSpan words, std::string_view key);
// A plain decimal number: one optional sign, then digits with an optional
// point and exponent, beginning with a digit or "." and not ending with ".".
bool is_plain_number(std::string_view text);
// The first position at which the words of `phrase` (single blanks) follow one
// another, by lower-case form; none when the phrase is longer than the list.
std::optional<std::size_t> find_phrase(WordSpan words, std::string_view phrase);
// The words' lower-case forms joined by single blanks.
std::string joined_lower(WordSpan words);

// The marks step: the trimmed sentence with its marks spaced, its thousands
// commas dropped, its dashes and curly quotes made plain, and symbols pasted
// from typeset text typed plainly (the minus sign "−" is "-", "ωₙ" is "ωn",
// "\tau" is "τ", "\omega_{n}" is "ω_n").
std::string space_marks(std::string_view trimmed);
// The words of a spaced sentence: sizes split at their x, numbers split from
// the units typed against them, apostrophes and final full stops trimmed.
std::vector<CommandWord> command_words(std::string_view spaced);
// The words with each slip of typing mended ("shwo" -> "show", "sett" ->
// "set", "periode" -> "period" on a page whose inputs say "period"), when
// one word of the commands or of the page's names is the only one it is a
// slip of; symbols and words with inner capitals stay as typed.
std::vector<CommandWord> with_slips_mended(std::vector<CommandWord> words, const ScreenView& view);
// The words with the options of choices said by their meaning put as the
// options' names: a controller by its terms ("proportional-integral",
// "proportional plus derivative", "a three-term controller", "proportional
// control") as its letters, a test input by what it holds constant ("a
// constant-velocity input" is the ramp, "a parabolic input" the parabola),
// feedback as regenerative or degenerative by its sign; "only" beside an
// option ("P only", "P-only") goes. The names of the terms always stand
// for their letters; the other words only on a page whose choice offers,
// or, for controllers, is named by, such options.
std::vector<CommandWord> with_options_named(std::vector<CommandWord> words, const ScreenView& view);
// The clauses of a word list: cut at ",", ";", "and", "then" and "after
// that", each cleaned of politeness again, empty clauses dropped; a comma or
// semicolon inside brackets or between numbers stays in its clause, and so
// does "and" between the numbers of a clause of poles. With
// `after_and`, whether each clause follows the word "and" alone.
std::vector<Clause> split_clauses(WordSpan words, std::vector<bool>* after_and = nullptr);

// ---- Politeness and refusals ---------------------------------------------------------

// The words without their politeness and filler ("please", "can you", a
// leading "ok ,", a final "for me", trailing "thanks"), pass after pass, and
// without a hedge said before a number ("make zeta like 0.4", "set wn to
// about 4").
std::vector<CommandWord> strip_politeness(std::vector<CommandWord> words);
// The words without the context said before the request ("since the rig is
// slower than we thought, could you set tau to 3 s", "for the report, what
// is the phase margin?", "our board is quicker, so set T to 0.1"): a
// reason, a time or a purpose, or a statement followed by "so" or by a
// request, cut off by a comma, a colon or that "so". Context that says a
// number, an amount, an option of one of the page's choices or an order of
// its own stays: its words may be meant to set something.
std::vector<CommandWord> without_context_lead(std::vector<CommandWord> words, const ScreenView& view);
// The words without the open page's own method named before its settings
// ("Tustin with T = 0.1", "using Tustin, set T to 0.2", "Smith's method with
// t28 = 2 s" on the pages of those methods): words of the page's title that
// name none of its inputs or outputs, cut off by "with", "using", "at", a
// comma or a colon; said alone or after the settings ("set T to 0.2 using
// Tustin") they are left out too. Elsewhere the words stay.
std::vector<CommandWord> without_page_method(std::vector<CommandWord> words, const ScreenView& view);
// A failure naming the first word the program refuses to act on ("delete",
// "install", ...), with the help for the view, else not this step.
ClauseOutcome refuse_foreign_verb(WordSpan words, const ScreenView& view);

// ---- Numbers and units -----------------------------------------------------------------

// A number read from a clause: the text for an action, its canonical unit,
// its value and the words it took, unit words included.
struct NumberRead {
    std::string text;
    std::optional<std::string> unit;
    double value = 0.0;
    std::size_t words = 1;
    bool operator==(const NumberRead&) const = default;
};

// The number, in digits or in words, that begins at `pos`, with its unit. A
// spoken sign ("minus three", "negative 2.5") counts where a value begins.
std::optional<NumberRead> parse_number_words(WordSpan words, std::size_t pos);
// A number said with no unit the unit words know takes the unit the
// question reader spells in the up to three words after it ("5 N/m", "2
// minutes", "3 newtons per meter"), when they end before `end`; the longest
// such unit is taken.
void take_written_unit(WordSpan words, std::size_t pos, NumberRead& number, std::size_t end);
// The words with each number typed as arithmetic ("1/10", "10^-2", "2*pi",
// "pi/4", "2 pi") written as its value; a fraction before "of" ("3/4 of
// that") and "PI" stay as typed.
std::vector<CommandWord> evaluated_arithmetic(std::vector<CommandWord> words);
// The words without the transpose mark typed after a one-row vector ("[0,
// 1]^T", "[0 1].'"): a vector input takes its entries either way. A mark
// after a matrix stays, which no reader takes.
std::vector<CommandWord> without_transpose_marks(std::vector<CommandWord> words);
// The words with the identity said in words after a joining word ("set Q
// to the identity", "Q = identity matrix") as the "I" the matrix reader
// takes, of the order of the matrix on screen; on a page with no square
// matrix among its inputs the words stay.
std::vector<CommandWord> with_identity_as_i(std::vector<CommandWord> words, const ScreenView& view);
// A decimal as typed with the zero it leaves out before its point (".3",
// "-.3") and without a point it ends in ("5."); other texts as they are.
std::string full_decimal(std::string_view typed);
// Whether words[pos] is "minus" or "negative" said as the sign of the number
// after it, where a value begins ("set s_re to minus three", "poles at minus
// two and minus five", "= negative 1"), rather than as a subtraction ("R
// minus 2").
bool is_spoken_sign(WordSpan words, std::size_t pos);
// Six significant digits, trailing zeros dropped: plain for 1e-4 <= |x| < 1e9,
// else scientific ("1.5e9", "2e-5"); zero, infinities and NaN give "0".
std::string format_number(double x);
// The value of a lower-case number word "zero" ... "ninety" ("thirty-five").
using kz::number_word_value;
bool is_a_or_an(std::string_view lower);

// A unit read from a clause: its canonical text and the words it took (1 or 2).
struct UnitRead {
    std::string text;
    std::size_t words = 1;
    bool operator==(const UnitRead&) const = default;
};
std::optional<UnitRead> unit_word(WordSpan words, std::size_t pos);

// The typed forms of the words that look like input symbols and are no unit.
std::vector<std::string> symbol_like_words(WordSpan words);
std::vector<std::string> later_clause_symbols(std::span<const Clause> clauses);

// The base unit of a unit text and its factor to that base.
struct UnitBase {
    std::string_view base;
    double factor = 1.0;
};
std::optional<UnitBase> unit_base(std::string_view unit);

// ---- The screen view ---------------------------------------------------------------------

struct ScreenInput {
    std::string symbol;
    std::string meaning;
    std::string value;
    std::string unit;
    std::string type;
    std::vector<std::string> choices;
    bool has_unit = false;
    bool operator==(const ScreenInput&) const = default;
};

struct ScreenValue {
    std::string symbol;
    std::string meaning;
    std::string value;
    std::string unit;
    std::string digits = {};  // every digit of the value, when the page gives them; empty: only as shown
    bool operator==(const ScreenValue&) const = default;
};

struct SearchEntry {
    std::string name;
    std::string open;  // model id, "/", capability key
    bool operator==(const SearchEntry&) const = default;
};

// The interpreter's picture of the window during one command.
struct ScreenView {
    std::optional<std::uint64_t> current_figure;
    std::optional<std::uint64_t> enlarged_figure;  // figure number, from 1
    std::string view;                              // "model", "capability" or "home"
    std::string capability_name;
    std::vector<ScreenInput> inputs;
    std::string answer_state;
    std::vector<ScreenValue> answer_values;
    std::string answer_message;
    std::vector<std::string> figures;  // titles, in order
    std::string search_text;
    std::vector<SearchEntry> search_results;
    std::vector<std::string> other_readings;
    // The result a typed question asked for, while its reading shows on this
    // page ("poles" for "poles of G(s) = ..."): what "the answer" names.
    std::optional<std::string> asked;
    std::vector<std::string> closest;
    std::vector<std::string> regions;
    std::string version;
    std::vector<std::string> path;
    std::optional<std::string> model_id;
    std::optional<std::string> capability_ref;
    std::optional<std::string> explanation;
    std::optional<std::string> last_set_symbol;
    // The figure an earlier clause of this command showed ("the second
    // chart, bigger"), until an input is set: what "it" and a bare "bigger"
    // then name.
    std::optional<std::uint64_t> picked_figure;
    bool find = false;
    bool dirty = false;
    bool one_at_a_time = false;
    bool dark = false;
    bool about_open = false;
    bool banner_shown = false;
    bool layout_changed = false;
    bool tab_shown = false;
    bool closed_in_plan = false;  // this command has closed what was on top
    bool figures_tab = false;     // this command has gone to the figures tab
};

// Null gives "", a string itself, anything else its compact JSON text.
std::string json_to_text(const kz::json::Value* value);

// Builds the picture from a state report; odd or missing keys give empty
// texts, empty lists, none and false.
ScreenView screen_view_from_report(const kz::json::Value& report);
// Changes the picture as the action will change the window.
void apply_to_screen_view(ScreenView& view, const Action& action);
// Shows a capability as opening it would: with its worked example.
void open_in_screen_view(ScreenView& view, std::string_view model, std::string_view key);
// When the picture is dirty, reruns its capability with its inputs and takes
// the answer and the figure titles of the new run.
void refresh_screen_view(ScreenView& view);
// The input this command set last ("make it 5"), when the page still has it;
// null when nothing was set or the page has no input of that symbol.
const ScreenInput* last_set_input(const ScreenView& view);

// ---- Input matching ------------------------------------------------------------------------

// What a phrase names: an input (its position among the view's inputs), no
// input, or a message for the user.
struct InputMatch {
    std::variant<std::monostate, std::size_t, std::string> value;

    bool none() const { return value.index() == 0; }
    const std::size_t* input() const { return std::get_if<std::size_t>(&value); }
    const std::string* error() const { return std::get_if<std::string>(&value); }
};

InputMatch match_input(const std::vector<ScreenInput>& inputs, WordSpan phrase);
// Whether a meaning holds a level in percent ("time to 63.2 % of the change"
// holds "63.2").
bool holds_level(std::string_view meaning, std::string_view level);
// Whether the percentage read at words[at] is a word of a name: a word of
// the meaning of an input that holds the level follows it ("the 63.2 %
// time"), not a word of place or a number ("10 % at 2 s").
bool level_in_name(const std::vector<ScreenInput>& inputs, WordSpan words, std::size_t at, const NumberRead& level);
// The typed forms of the words joined by single blanks.
std::string phrase_text(WordSpan phrase);
// The choice (as declared) or truth value ("true", "false") the words name.
std::optional<std::string> choice_value_of_input(const ScreenInput& input, WordSpan words);
ClauseOutcome match_choice_value(bool verb, const ScreenView& view, WordSpan clause, std::size_t start);
// "PI please": a clause that is one option of one choice input and nothing
// else sets it; else not this step.
ClauseOutcome match_lone_choice(const ScreenView& view, WordSpan clause);
// "use a PD controller", "switch to a step-ramp input": a verb, then one
// word that is none of the options before the word naming a choice input
// (its symbol or the first word of its meaning), is refused with the
// options; else not this step.
ClauseOutcome refuse_unknown_choice(const ScreenView& view, WordSpan clause);
// "PD", "a PD one", "plain PD control": words after a verb of choosing that
// are one controller named by its terms' letters, which the page's choice
// of controllers does not offer, besides small words and words of the
// choice's meaning, are refused with the options; else not this step.
ClauseOutcome refuse_unknown_controller(const ScreenView& view, WordSpan words);

// ---- Set, change, compute, reset and solve-for clauses -----------------------------------------

// The value text and optional unit a `Set` carries, or a message.
struct SetValue {
    std::string value;
    std::optional<std::string> unit;
};
// With a unit, for an input of the model that shows no unit of its own, the
// value is converted to the unit its kind or meaning names.
std::variant<SetValue, std::string> check_set_value(const ScreenView& view, const ScreenInput& input,
                                                    const NumberRead& number);
std::string input_symbols_text(const std::vector<ScreenInput>& inputs);
bool looks_like_symbol(WordSpan phrase);
Action new_set_action(std::string symbol, std::string value, std::optional<std::string> unit);

ClauseOutcome read_set(WordSpan clause, const ScreenView& view);
// "at twenty radians a second" after a value that named its input: a number
// with a unit (not a percentage) that fits one number input of the page
// alone, but those in `taken`, is that input's value; none when the words are
// no such number or its unit fits no input or several.
std::optional<ClauseOutcome> read_value_by_unit(WordSpan words, const ScreenView& view,
                                                const std::vector<std::string>& taken);

// Whether an input takes a list ("vector") or a matrix.
bool is_list_input(const ScreenInput& input);
// Whether words hold list marks: a comma, a semicolon or a bracket.
bool looks_like_list(WordSpan words);
// The field text of a list or matrix said in words ("1, 3, 2" from "[1, 3,
// 2]", "(1, 3, 2)" or "1 3 2"; "0 1; -2 -3" from "[[0, 1], [-2, -3]]" or
// "{{0, 1}, {-2, -3}}"; "4 0; 0 1" from "diag(4, 1)"; "2 0; 0 2" from
// "2*eye(2)"), read by the shared
// matrix reader, "I" the size of the square matrices among the page's
// `inputs`; or a message when the words do not make a value of the input's
// shape; none when the words are not numbers, brackets, separators and those
// matrix names alone.
std::optional<std::variant<SetValue, std::string>> list_set_value(const ScreenInput& input, WordSpan words,
                                                                  const std::vector<ScreenInput>& inputs = {});
// Why a value computed for an input cannot be set: it leaves a bound the model
// declares or the input's meaning states ("(> 0)", "(0 to 90)", "(0 <= zeta <
// 1)"), it is not finite, or it is none of the values the meaning lists
// ("settling band: 2% (default) or 5%"); none when it may be set.
// The model's declaration of an input of the capability the view shows, when
// it is one of the model's.
const kz::InputSpec* model_input(const ScreenView& view, std::string_view symbol);
std::optional<std::string> bound_refusal(const ScreenView& view, const ScreenInput& input, double value,
                                         std::string_view value_text);

std::variant<double, std::string> amount_in_input_unit(const ScreenView& view, const ScreenInput& input,
                                                       const NumberRead& number);
// Why a change of `input` cannot take its amount: another input was set just
// before it and the clause says the amount against a value it does not name
// ("set z to 2 and the pole at 5 times that"); none otherwise.
std::optional<std::string> doubt_against_value_just_set(WordSpan clause, const ScreenView& view,
                                                        const ScreenInput& input);
// A number with its unit in the unit the open capability's input takes (its
// kind's, or the one its meaning names), by the question reader's rule, or
// that rule's refusal; none when the model has no such input.
std::optional<std::variant<double, std::string>> stated_value(const ScreenView& view, const ScreenInput& input,
                                                              const NumberRead& number);
// The shortest decimal text that reads back as x ("12.566370614359172"), or
// the short decimal within 15 significant digits of it (0.7000000000000001
// gives "0.7", 119.99999999999999 "120").
std::string exact_number_text(double x);
// The text of a value computed from the one on screen ("a third of it"):
// rounded to 15 significant digits, past which the digits are the
// arithmetic's rounding, so a third of 1 is "0.333333333333333".
std::string computed_number_text(double x);
bool number_follows(WordSpan words, std::size_t pos);
extern const std::string_view kDivisionByZeroMessage;
// Changes of an input from its value on screen ("double R", "increase VCC by
// 10%"), sampling sped up or slowed down ("sample five times faster"), a verb
// of change with "to" and a value ("tighten Ts to 0.5 s"), and wanted poles
// that give a desired characteristic polynomial ("place the poles at -2 and
// -3").
ClauseOutcome read_change(WordSpan clause, const ScreenView& view);

ClauseOutcome read_compute_or_reset(WordSpan clause, std::string_view view_name);
ClauseOutcome read_solve_for(WordSpan clause, const ScreenView& view);
// Whether the words read as a quantitative question for the question reader.
bool reads_as_question(WordSpan words);

// ---- Settings and questions said as speech ------------------------------------------------

// "numerator s plus five", "set the denominator to s squared plus 6 s plus
// 8", "numerator s + 5": a polynomial in words, or typed after a clipped
// name, set as if typed after "set ... to"; else not this step.
ClauseOutcome read_spoken_polynomial(WordSpan clause, const ScreenView& view);
// "go with plain P control", "switch to PID": a verb of choosing and one
// option of one choice input, with no words but small ones and the words of
// the input's meaning; else not this step.
// "PI controller please", "switch to the PID one", "a ramp input": the
// option of the page's one choice input that the words name, with nothing
// else said but small words, words of the input's meaning and a lead such
// as "switch to" or "make it".
ClauseOutcome read_choice_by_option(WordSpan clause, const ScreenView& view);
// "the third sample", "second order please" (an ordinal before the words of
// a whole-number input), "go to sample 10" and "start from [1, 0]" (the
// initial-state input): settings said as a place to look or to start.
ClauseOutcome read_said_position(WordSpan clause, const ScreenView& view);
// "output at the third sample?", "value at the 5th step", "what is the
// output at sample 4?": a value on screen asked at a place of a counted
// input sets that input and says the value the page gives there.
ClauseOutcome read_output_at_position(WordSpan clause, ScreenView& view);
ClauseOutcome read_spoken_choice(WordSpan clause, const ScreenView& view);
// "forty five degrees of lead", "settle within 2 s with 5% overshoot max",
// "same frequency": values said before the input their words name, a
// specification's verb and its value, an input kept as it is; else not this
// step.
ClauseOutcome read_spoken_setting(WordSpan clause, const ScreenView& view);
// "new reading is 3.5", "the sensor now reads 5", "we measured 2.5": a value
// said as what was measured, set to the input "the measurement" names; else
// not this step.
ClauseOutcome read_said_measurement(WordSpan clause, const ScreenView& view);
// "where do I find the log decrement thing?" off a capability page: the
// capability opened as "find" opens it, else the search; else not this step.
ClauseOutcome read_where_to_find(WordSpan clause, const ScreenView& view);
// "where does y settle?": the final value the screen shows, as "what does y
// tend to" says it; else not this step.
ClauseOutcome read_where_settles(WordSpan clause, ScreenView& view);
// "where do the asymptotes cross the real axis?": the value on screen that
// is that axis's intercept or crossing; else not this step.
ClauseOutcome read_where_crosses(WordSpan clause, ScreenView& view);

// ---- Terse commands beside an open page --------------------------------------------------

// "closed-loop DC gain?", "and the integral time it picks?": an output named
// by its words alone in a sentence with a question mark, answered from the
// screen as "what is the ..." would be; else not this step.
ClauseOutcome read_output_by_name(WordSpan clause, ScreenView& view, bool question_mark);
// "2% settling time?", "what's the settling time for 5%": on a page that
// gives a value for each level as an output of its own and takes no level,
// the output whose meaning says the level asked.
ClauseOutcome read_output_at_level(WordSpan clause, const ScreenView& view, bool question_mark);
// "q down to a third of what it is", "make the band a fifth of that", "beta
// to twice what it is": an input set to a share of the value it has now;
// else not this step.
ClauseOutcome read_share_of_value(WordSpan clause, const ScreenView& view);
// "den -> 1 5 6", "G2 := 5/(s^2+4s)", "T: 0.2 s": an arrow, a colon or ":="
// between a name and a value made the "=" of a setting.
std::vector<CommandWord> assignment_marks(std::vector<CommandWord> words);
// "pid std form -> parallel gains": in a command of names alone, with no
// digit, "=" or question mark, an arrow between two words made "to".
std::vector<CommandWord> arrows_between_names(std::vector<CommandWord> words);
// Whether a command ends with a bare verb of computing in a clause of its own
// ("T 0.2 s, w 5 rad/s, compute"): its values are settings, not a question's data.
bool ends_with_bare_compute(WordSpan words);
// "PI with K 3", "PID with tau 12": an option of a choice input, "with", and
// a setting, both set; else not this step.
ClauseOutcome read_choice_with_settings(WordSpan clause, const ScreenView& view);

// ---- Opening, searching and choosing -------------------------------------------------------

// One capability search result as the window lists it, best first.
struct SearchRow {
    std::string key;
    std::string name;
    std::string topic;
    std::string model_name;
    std::string model_id;
    float score = 0.0f;
    bool operator==(const SearchRow&) const = default;
};

// The capability search for a query: at most `limit` rows, best first (score,
// then model id and key), titles and topics taken from the embedded index.
std::vector<SearchRow> search_rows(std::string_view query, std::size_t limit);
using SearchFunction = std::vector<SearchRow> (*)(std::string_view query, std::size_t limit);

// "open the lag compensator", "go to the control systems model": a model by
// its name, a capability when one search row fits clearly, else the search.
// `search` is the capability search (replaceable for tests).
// With `more_clauses` (later clauses of the command need the page), names
// that fit several capabilities fail the command instead of searching.
ClauseOutcome read_open(WordSpan clause, const std::vector<std::string>& later_symbols,
                        SearchFunction search = search_rows, bool more_clauses = false);
// "open the percent overshoot page, set zeta to 0.3": of the capabilities a
// name fits, the one whose inputs hold every symbol given; not this step when
// none or several do.
ClauseOutcome read_open_holding(WordSpan clause, const std::vector<std::string>& symbols, bool more_clauses);
// "find the SIMC PI tuning": a plain "find" opens a capability when one
// search row fits clearly, as "open" does; else not this step.
ClauseOutcome read_find_open(WordSpan clause, const std::vector<std::string>& later_symbols,
                             SearchFunction search = search_rows);
// "turn a TF into state space", "I want to tune a PI controller with
// SIMC": a job said with its verb is read as the description of the page
// that does it ("the page that turns ..."); not this step when it
// describes none.
ClauseOutcome read_job_open(WordSpan clause, bool more_clauses);
// "I have a state matrix and want its eigenvalues", "need the discrete
// version of my plant": a sentence that says the job in mind opens the one
// capability that does it; several alike refuse the command, naming them.
// None for a sentence that says no job, or holds a number or a question mark.
std::optional<ClauseOutcome> read_job(WordSpan words);
// "the damping ratio from the decay between two peaks": a task said as a
// noun phrase after an article opens the one capability that does it;
// several alike refuse, naming them. None for other sentences.
std::optional<ClauseOutcome> read_described_task(WordSpan words);
// "search for Bode plots", "find me the Routh table".
ClauseOutcome read_search(WordSpan clause);
// The words of the capabilities' names (and the form words "table",
// "array", ...) that a word not among them is a slip of the keyboard for:
// one letter added, dropped, changed or two swapped ("tabel", "niquist",
// "bod"), two for a word of eight letters or more; when none is, the words
// it shortens ("eqn" of equation, "aprox" of approximation). Empty for a
// word of the names, a small word, a word under three letters or one with no
// letter.
std::vector<std::string> close_name_spellings(std::string_view word);
// The words of a name with the short forms users type for words of the
// capabilities' names written out: "bode pt" is "bode point", "zn"
// "ziegler-nichols", "tf" "transfer function"; other words as they are.
std::vector<CommandWord> written_out_short_names(WordSpan words);
// Whether the capability's page has an input for every symbol.
bool page_has_symbols(std::string_view key, const std::vector<std::string>& symbols);
// "open the second result", "take the next reading".
ClauseOutcome read_choose(WordSpan clause, const ScreenView& view);
// The number a clause names ("first", "3rd", "#2", "number 4", "last"), given
// the number of entries of the list; a bare number is none.
std::optional<std::uint64_t> read_ordinal(WordSpan words, std::uint64_t entries);

// ---- Figures -------------------------------------------------------------------------------

// The figure a clause names: none, its number (from 1), or a failure sentence.
struct FigureFound {
    std::variant<std::monostate, std::uint64_t, std::string> value;

    bool none() const { return value.index() == 0; }
    const std::uint64_t* number() const { return std::get_if<std::uint64_t>(&value); }
    const std::string* failure() const { return std::get_if<std::string>(&value); }
};
// By number ("figure 2", "the second plot") or by the words of its title; may
// rerun the view for the figures of changed inputs.
FigureFound find_figure(WordSpan words, ScreenView& view);
// Enlarging, stepping, showing one figure and the figures tab.
ClauseOutcome read_figure_command(WordSpan clause, ScreenView& view);
// Whether a clause on a capability page asks for a figure by drawing it
// ("plot the poles", "draw the output against time") or by showing it with
// words of its axes or of its plane ("show the output over time", "show me
// where the poles sit in the complex plane").
bool asks_a_drawn_figure(WordSpan clause, const ScreenView& view);

// ---- Help ----------------------------------------------------------------------------------

// The help text, said by the help phrases and quoted after "Say what to do."
// and "Not understood", with examples of the loaded model: the open
// capability's inputs and primary output when it has a number input, else
// those of the model's first capability that has one.
std::string command_help_text(const ScreenView& view);
// A command of the usage text made the same way ("open the lag compensator
// placement and set beta to 20").
std::string command_example();

// ---- Fixed window phrases --------------------------------------------------------------------

ClauseOutcome read_help(WordSpan clause, const ScreenView& view);
ClauseOutcome read_quit(WordSpan clause);
ClauseOutcome read_home(WordSpan clause);
ClauseOutcome read_navigation(WordSpan clause);
ClauseOutcome read_theme(WordSpan clause);
ClauseOutcome read_about(WordSpan clause);
ClauseOutcome read_version(WordSpan clause, std::string_view version);
ClauseOutcome read_screenshot(WordSpan clause, ScreenView& view);
ClauseOutcome read_copy(WordSpan clause, std::string_view view_name);
ClauseOutcome read_close(WordSpan clause, const ScreenView& view);

// ---- Window control --------------------------------------------------------------------------

ClauseOutcome read_tab(WordSpan clause, const ScreenView& view);
ClauseOutcome read_pause(WordSpan clause);
ClauseOutcome read_resize(WordSpan clause);
ClauseOutcome read_scroll(WordSpan clause, std::string_view view_name);
// The steps of a recording said in words: starting a recording to a named
// video file (at a rate said in frames a second) and stopping it, a caption
// with its text, and zooming in on or highlighting a part of the window, each
// for the time said.
ClauseOutcome read_recording_step(WordSpan clause, ScreenView& view);

// ---- Answers from the screen -----------------------------------------------------------------

// A value's name as said: the head of its meaning ("phase" for "phase in
// degrees, (-180, 180]"), or its symbol's words for a meaning that is a
// formula ("magnitude" for "|G(jw)|"), else the meaning or the symbol.
std::string spoken_name(std::string_view meaning, std::string_view symbol);
// The value said as speech: "The phase is -135 degrees.", "The closed-loop
// poles are [-1, -2].", "It is controllable."; the unit is the value's own
// or the one its meaning names.
std::string value_sentence(const ScreenValue& value);
// "what is the collector current?", "where am I", "what theme is this": one
// sentence and no action, or not its clause; never a failure.
// After a setting in the same command, an answer not on screen any more is
// computed again (the view reruns its capability).
ClauseOutcome answer_from_screen(WordSpan clause, ScreenView& view);
// "is the phase margin above 30 degrees?", "is the overshoot under 10 %":
// a value on screen, named as "what is ..." names it, compared with the
// bound said last, answered yes or no with the value; else not this step.
ClauseOutcome read_comparison(WordSpan clause, ScreenView& view);
// Whether the words end in a unit a value is asked in: "in dB", "in
// radians", "in milliseconds", "in Hz".
bool ends_in_asked_unit(WordSpan words);

// ---- Character classes shared by the readers ----------------------------------------------

namespace intent_detail {

// The code points of a UTF-8 text; ill-formed bytes give U+FFFD.
std::vector<std::int32_t> code_points(std::string_view text);
// Unicode alphabetic, or a digit or other number (categories Nd, Nl, No).
bool is_letter_or_digit(std::int32_t c);
bool has_letter_or_digit(std::string_view text);
bool is_white_space(std::int32_t c);
// The text read as a decimal number (one leading "+" allowed), or nothing.
std::optional<double> read_decimal(std::string_view text);

// Input matching's word lists: whether a lower-case word is one of the 37
// input stop words; the content stems of a phrase; the stems of a meaning.
bool is_input_stop_word(std::string_view lower);
std::vector<std::string> content_words(WordSpan phrase);
std::vector<std::string> meaning_words(std::string_view meaning);
// The name part of a meaning: before its first bracket, comma, semicolon or
// colon, without a final "in <unit>" ("angular frequency in rad/s" gives
// "angular frequency"; "numerator in z" stays whole).
std::string_view meaning_head(std::string_view meaning);
// Whether a word of a meaning is a unit by the question reader's unit words
// ("seconds", "dB", "rad/s", "N*m/A").
bool named_unit(std::string_view text);
// The stem of the last word of a meaning's head before its first
// preposition: "measurement noise variance" gives "varian".
std::string head_noun(std::string_view meaning);

// Which of several named things the content words of a phrase name, by the
// words of their meanings: the candidates (every word fits), and the one
// chosen: the only candidate, else the only exact one (its meaning or its
// head says the words and nothing more, counting the name-like stop words
// `kept_stop` the meaning holds), else the only one whose head noun is said.
// A name with no candidate is looked at again allowing synonyms and words
// that share their first five letters.
struct NameFit {
    std::vector<std::size_t> candidates;
    std::optional<std::size_t> chosen;
};
NameFit fit_by_meaning(const std::vector<std::vector<std::string>>& words, const std::vector<std::string>& meanings,
                       const std::vector<std::string>& content, const std::vector<std::string>& kept_stop);

// Words that ask something wherever they stand in a command ("what", "how",
// "which"): a command holding one, or a "?", asks rather than orders.
inline constexpr std::array<std::string_view, 5> kAskingWords = {"what", "what's", "whats", "how", "which"};
// The asking words that ask for a value, so that a clause they begin reads as
// "what is ..." already. "which" is no such word: it asks to pick one thing
// among several, and "what is the" put before it would make no question.
inline constexpr std::array<std::string_view, 4> kValueAskingWords = {"what", "what's", "whats", "how"};
// First words that make a clause a question: the asking words, the other
// question words and the verbs that open a yes-or-no question ("is Ki the
// same?", "does tau stay unchanged", "can it be PID"). A question never
// chooses, sets or keeps anything.
inline constexpr std::array<std::string_view, 19> kQuestionOpeners = {
    "what", "what's", "whats", "how", "which", "why",   "when", "is",    "are",   "was",
    "were", "do",     "does",  "did", "can",   "could", "will", "would", "should"};

// Whether a lower-case word is in a list; whether any word of a clause is.
bool is_one_of(std::span<const std::string_view> list, std::string_view lower);
bool has_any(WordSpan words, std::span<const std::string_view> list);
// The largest word count among the phrases that begin the words, or none.
std::optional<std::size_t> longest_leading_phrase(WordSpan words, std::span<const std::string_view> phrases);
// The stems of a text cut at every character that is neither letter nor digit.
std::vector<std::string> text_stems(std::string_view text);
// The words of a text cut at its blanks, as typed; runs of blanks give no
// empty words.
std::vector<std::string_view> blank_words(std::string_view text);
// A non-empty run of ASCII digits after one optional "+", fitting 64 bits.
std::optional<std::uint64_t> read_whole(std::string_view text);

}  // namespace intent_detail

}  // namespace kestro
