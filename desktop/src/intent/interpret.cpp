// The command interpreter: the sentence is cleaned and cut into words, a
// command that is a question in disguise goes whole to the question reader,
// and otherwise each clause goes through the clause steps in their fixed
// order; the first step that takes a clause decides what it means.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>

#include "kestro/data.h"
#include "kestro/intent.h"
#include "kz/ask.h"
#include "kz/text.h"

namespace kestro {

namespace {

// What a clause step is given besides its clause.
struct StepContext {
    ScreenView& view;
    const std::vector<std::string>& later_symbols;
    bool more_clauses = false;
    bool question_mark = false;                  // the sentence holds a "?", which the clauses lose
    bool alone = false;                          // the clause is the sentence's only clause
    std::span<const Clause> later_clauses = {};  // the clauses after this one
    bool first = false;                          // the clause is the sentence's first
};

using ClauseStep = ClauseOutcome (*)(const Clause&, StepContext&);

// Whether a clause holds a question mark or a number.
bool has_question_mark_or_number(WordSpan clause) {
    for (std::size_t i = 0; i < clause.size(); ++i)
        if (clause[i].lower == "?" || parse_number_words(clause, i)) return true;
    return false;
}

ClauseOutcome help(const Clause& clause, StepContext& c) { return read_help(clause, c.view); }
ClauseOutcome foreign_verbs(const Clause& clause, StepContext& c) { return refuse_foreign_verb(clause, c.view); }
ClauseOutcome quit(const Clause& clause, StepContext&) { return read_quit(clause); }
ClauseOutcome home(const Clause& clause, StepContext&) { return read_home(clause); }
ClauseOutcome navigation(const Clause& clause, StepContext&) { return read_navigation(clause); }
ClauseOutcome theme(const Clause& clause, StepContext&) { return read_theme(clause); }
ClauseOutcome about(const Clause& clause, StepContext&) { return read_about(clause); }
ClauseOutcome version(const Clause& clause, StepContext& c) { return read_version(clause, c.view.version); }
ClauseOutcome screenshot(const Clause& clause, StepContext& c) { return read_screenshot(clause, c.view); }
ClauseOutcome copy(const Clause& clause, StepContext& c) { return read_copy(clause, c.view.view); }
ClauseOutcome close(const Clause& clause, StepContext& c) { return read_close(clause, c.view); }
ClauseOutcome compute_or_reset(const Clause& clause, StepContext& c) {
    return read_compute_or_reset(clause, c.view.view);
}
ClauseOutcome tab(const Clause& clause, StepContext& c) { return read_tab(clause, c.view); }
// "compute the peak time", "calculate the damped frequency", "work out the
// gain margin": a verb of working out before a value of the page asks for
// it as "what is" does; before an input ("compute the current gain") it is
// left to the reader of solving for an input.
ClauseOutcome screen_answer(const Clause& clause, StepContext& c) {
    static constexpr std::array<std::string_view, 5> kWorkingOut = {"compute", "calculate", "work out", "determine",
                                                                    "figure out"};
    const auto verb = intent_detail::longest_leading_phrase(clause, kWorkingOut);
    if (verb && *verb < clause.size() && read_solve_for(clause, c.view).is_not_mine()) {
        Clause asked = {CommandWord{"what", "what"}, CommandWord{"is", "is"}};
        asked.insert(asked.end(), clause.begin() + static_cast<std::ptrdiff_t>(*verb), clause.end());
        if (ClauseOutcome answer = answer_from_screen(asked, c.view); answer.is_result()) return answer;
        return ClauseOutcome::not_mine();
    }
    return answer_from_screen(clause, c.view);
}
ClauseOutcome compared_value(const Clause& clause, StepContext& c) { return read_comparison(clause, c.view); }
ClauseOutcome output_at_position(const Clause& clause, StepContext& c) {
    return read_output_at_position(clause, c.view);
}
ClauseOutcome choose(const Clause& clause, StepContext& c) { return read_choose(clause, c.view); }
ClauseOutcome said_measurement(const Clause& clause, StepContext& c) { return read_said_measurement(clause, c.view); }
ClauseOutcome share_of_value(const Clause& clause, StepContext& c) { return read_share_of_value(clause, c.view); }
ClauseOutcome change(const Clause& clause, StepContext& c) { return read_change(clause, c.view); }
// The clause without the value an input is said to change from: "Kp from 3
// to 5" is "Kp to 5", "Kp should be 5 instead of 3" is "Kp should be 5", "make
// tau 4 s rather than 5 s" is "make tau 4 s", "PID instead of PI" is "PID".
// None when it says no such value.
std::optional<Clause> without_old_value(WordSpan clause) {
    for (std::size_t i = 0; i + 2 < clause.size(); ++i) {
        const std::string& w = clause[i].lower;
        const bool from = w == "from";
        const bool instead = w == "instead" && clause[i + 1].lower == "of";
        const bool rather = w == "rather" && clause[i + 1].lower == "than";
        if (!from && !instead && !rather) continue;
        const std::size_t at = from ? i + 1 : i + 2;
        const auto number = parse_number_words(clause, at);
        // "PID instead of PI": one word said instead, at the clause's end.
        if (!number && !from && i > 0 && at + 1 == clause.size())
            return Clause(clause.begin(), clause.begin() + static_cast<std::ptrdiff_t>(i));
        if (!number || i == 0) continue;
        std::size_t end = at + number->words;
        if (from) {
            // "from 3 to 5": the new value follows "to".
            if (end >= clause.size() || clause[end].lower != "to" || !parse_number_words(clause, end + 1)) continue;
        } else {
            // "instead of 3 s" ends the clause, a unit word at most after
            // its number; a value said before it is the new one.
            if (end + 1 < clause.size()) continue;
            end = clause.size();
            bool said_before = false;
            for (std::size_t k = 0; k < i && !said_before; ++k) said_before = parse_number_words(clause, k).has_value();
            if (!said_before) continue;
        }
        Clause out(clause.begin(), clause.begin() + static_cast<std::ptrdiff_t>(i));
        out.insert(out.end(), clause.begin() + static_cast<std::ptrdiff_t>(end), clause.end());
        return out;
    }
    return std::nullopt;
}

// Where a number said in full ends at words[end] (its unit words
// included), its first word; none when no number ends there.
std::optional<std::size_t> number_ending_at(WordSpan words, std::size_t end) {
    for (std::size_t k = end >= 5 ? end - 5 : 0; k < end; ++k)
        if (const auto number = parse_number_words(words, k); number && k + number->words == end) return k;
    return std::nullopt;
}

// Whether a value replaced ends at words[at]: the sentence or its clause
// ends there, or what it is meant for follows ("for z", "on wn").
bool ends_replaced_value(WordSpan words, std::size_t at) {
    static constexpr std::array<std::string_view, 12> kEnds = {",",   ";",    "?",  "!",  ".",  "for",
                                                               "but", "then", "on", "in", "as", "please"};
    if (at >= words.size() || intent_detail::is_one_of(kEnds, words[at].lower)) return true;
    return words[at].lower == "and" && !parse_number_words(words, at + 1);
}

// The sentence without the values a correction says are not meant: "I
// meant 5, not 4, for z" is "5 for z", "not 4 but 5 for wn" is "5 for wn",
// "use 0.5 instead of 0.3 for zeta" is "use 0.5 for zeta", "put R at 2
// rather than 1" is "put R at 2". The value replaced names nothing and is
// never checked against the screen; only the value meant is read. A
// "not", "instead of" or "rather than" before anything but a number stays,
// and so does a "not" with no value meant beside it, which no reader takes;
// "instead of 4 for Pu", with no value meant, is refused.
std::variant<std::vector<CommandWord>, std::string> without_replaced_values(std::vector<CommandWord> words) {
    const auto erase = [&](std::size_t begin, std::size_t end) {
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(begin),
                    words.begin() + static_cast<std::ptrdiff_t>(end));
        // "5, for z": the comma left before what the value is for goes.
        if (begin < words.size() && words[begin].lower == "," &&
            (begin + 1 == words.size() || words[begin + 1].lower == "for" || words[begin + 1].lower == "as" ||
             words[begin + 1].lower == "on" || words[begin + 1].lower == "in"))
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(begin));
    };
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        const std::string& w = words[i].lower;
        if (w == "not") {
            // "not to 4 but to 5": the value meant keeps its "to".
            const bool to = words[i + 1].lower == "to";
            const std::size_t at = to ? i + 2 : i + 1;
            const auto replaced = parse_number_words(words, at);
            if (!replaced) continue;
            const std::size_t end = at + replaced->words;
            // "not 4 but 5", "not 4, but 5".
            std::size_t k = end;
            if (k < words.size() && words[k].lower == ",") ++k;
            if (k < words.size() && words[k].lower == "but") {
                ++k;
                if (k < words.size() && words[k].lower == ",") ++k;
                if (to && k < words.size() && words[k].lower == "to") {
                    if (parse_number_words(words, k + 1)) {
                        erase(i, k);
                        continue;
                    }
                } else if (!to && parse_number_words(words, k)) {
                    erase(i, k);
                    continue;
                }
            }
            // "5, not 4", "wn 5 not 4": the value meant just before.
            if (to || !ends_replaced_value(words, end) || words[std::min(end, words.size() - 1)].lower == "but")
                continue;
            const std::size_t begin = i > 0 && words[i - 1].lower == "," ? i - 1 : i;
            if (begin == 0 || !number_ending_at(words, begin)) continue;
            erase(begin, end);
            if (begin > 0) i = begin - 1;
            continue;
        }
        const bool instead = w == "instead" && words[i + 1].lower == "of";
        const bool rather = w == "rather" && words[i + 1].lower == "than";
        if (!instead && !rather) continue;
        const auto replaced = parse_number_words(words, i + 2);
        if (!replaced) continue;
        const std::size_t end = i + 2 + replaced->words;
        if (!ends_replaced_value(words, end)) continue;
        // The value meant is said before, in the same clause ("use 0.5
        // instead of 0.3 for zeta"), or, when the replaced one leads its
        // clause, after it ("instead of 0.3, use 0.5 for zeta").
        bool meant = false;
        for (std::size_t k = i; k-- > 0 && !meant;) {
            const std::string& before = words[k].lower;
            if (before == "," || before == ";" || before == "and" || before == "then") break;
            meant = number_ending_at(words, k + 1).has_value();
        }
        const bool leads = i == 0 || words[i - 1].lower == ",";
        if (!meant && leads && end < words.size() && words[end].lower == ",") {
            for (std::size_t k = end + 1; k < words.size() && !meant; ++k) {
                if (words[k].lower == "," || words[k].lower == ";" || words[k].lower == "and") break;
                meant = parse_number_words(words, k).has_value();
            }
            if (meant) {
                erase(i, end + 1);
                if (i > 0) --i;
                continue;
            }
        }
        if (!meant)
            return "\"" + phrase_text(WordSpan(words).subspan(i, end - i)) +
                   "\" says only the value that is not meant; nothing was done: say the value meant as well";
        erase(i, end);
        if (i > 0) --i;
    }
    return words;
}

// A setting, or one said with the value it changes from. The retry of
// plan_clauses alone is not enough: read_set refuses some such clauses
// outright, and a refusal ends the plan before any clause is read again.
// "the overshoot we measured was 4.3%", "the ultimate gain I found was 8":
// who found a value and how, said between the name and its verb of being,
// names nothing; the clause without them, or none when it says no finder so.
std::optional<Clause> without_finder(const Clause& clause) {
    static constexpr std::array<std::string_view, 4> kFinders = {"we", "i", "they", "you"};
    static constexpr std::array<std::string_view, 9> kFound = {"measured", "found", "got",       "saw",     "observed",
                                                               "recorded", "read",  "estimated", "obtained"};
    static constexpr std::array<std::string_view, 3> kBeing = {"was", "were", "is"};
    for (std::size_t i = 1; i + 3 < clause.size(); ++i)
        if (intent_detail::is_one_of(kFinders, clause[i].lower) &&
            intent_detail::is_one_of(kFound, clause[i + 1].lower) &&
            intent_detail::is_one_of(kBeing, clause[i + 2].lower)) {
            Clause out = clause;
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(i), out.begin() + static_cast<std::ptrdiff_t>(i + 2));
            return out;
        }
    return std::nullopt;
}

ClauseOutcome set(const Clause& clause, StepContext& c) {
    if (const auto said = without_finder(clause)) {
        ClauseOutcome found = read_set(*said, c.view);
        if (found.is_result()) return found;
    }
    ClauseOutcome read = read_set(clause, c.view);
    if (read.is_result()) return read;
    if (const auto restated = without_old_value(clause)) {
        ClauseOutcome again = read_change(*restated, c.view);
        if (again.is_not_mine()) again = read_set(*restated, c.view);
        if (again.is_result()) return again;
    }
    return read;
}
// "try Ku from 8 to 12", "sweep R from 0.1 to 10", "let t go from 0 to 5 s":
// a verb of trying values over a span, then an input and two values joined
// by "from ... to", says a range, and a page computes at one value of each
// input. Setting either end would show a value nobody asked for alone, so
// the clause is refused, naming the input. "from 3 to 5" after any other
// verb, or none ("raise Kp from 3 to 5", "Kp from 3 to 5"), is the old and
// the new value, and is left to the setters. "between 8 and 12" is a range
// after any verb or none ("set Ku between 8 and 12", "Ku between 8 and 12").
ClauseOutcome value_range(const Clause& clause, StepContext& c) {
    static constexpr std::array<std::string_view, 9> kSweeps = {"try",   "sweep", "vary",    "scan", "let",
                                                                "range", "step",  "iterate", "run"};
    if (c.view.view != "capability" || clause.size() < 4) return ClauseOutcome::not_mine();
    for (std::size_t i = 1; i + 3 < clause.size(); ++i) {
        if (clause[i].lower != "between") continue;
        const auto low = parse_number_words(clause, i + 1);
        if (!low) continue;
        const std::size_t to = i + 1 + low->words;
        if (to + 1 >= clause.size() || clause[to].lower != "and" || !parse_number_words(clause, to + 1)) continue;
        std::size_t begin = intent_detail::is_one_of(kSweeps, clause[0].lower) ? 1 : 0;
        if (begin == 0 && (clause[0].lower == "set" || clause[0].lower == "make" || clause[0].lower == "put"))
            begin = 1;
        if (i <= begin) continue;
        const InputMatch named = match_input(c.view.inputs, WordSpan(clause).subspan(begin, i - begin));
        const std::size_t* input = named.input();
        if (!input) return ClauseOutcome::not_mine();
        const ScreenInput& in = c.view.inputs[*input];
        return ClauseOutcome::fail(in.symbol + " takes one value, and \"" + phrase_text(WordSpan(clause).subspan(i)) +
                                   "\" is a range: set one value (\"set " + in.symbol + " to ...\") and compute");
    }
    if (clause.size() < 5 || !intent_detail::is_one_of(kSweeps, clause[0].lower)) return ClauseOutcome::not_mine();
    for (std::size_t i = 2; i + 2 < clause.size(); ++i) {
        if (clause[i].lower != "from") continue;
        const auto low = parse_number_words(clause, i + 1);
        if (!low) continue;
        const std::size_t to = i + 1 + low->words;
        if (to + 1 >= clause.size() || clause[to].lower != "to" || !parse_number_words(clause, to + 1)) continue;
        // The input's words lie between the verb and "from", a verb of
        // moving after them ("let t go from") aside.
        std::size_t end = i;
        static constexpr std::array<std::string_view, 4> kMoves = {"go", "run", "vary", "range"};
        if (end > 2 && intent_detail::is_one_of(kMoves, clause[end - 1].lower)) --end;
        const InputMatch named = match_input(c.view.inputs, WordSpan(clause).subspan(1, end - 1));
        const std::size_t* input = named.input();
        if (!input) return ClauseOutcome::not_mine();
        const ScreenInput& in = c.view.inputs[*input];
        return ClauseOutcome::fail(in.symbol + " takes one value, and \"" + phrase_text(WordSpan(clause).subspan(i)) +
                                   "\" is a range: set one value (\"set " + in.symbol + " to ...\") and compute");
    }
    return ClauseOutcome::not_mine();
}
// "wn * 2", "wn x2", "wn / 2", "wn + 1", "wn += 1", "wn +50%": an input's
// symbol, an arithmetic mark and an amount change the input from its value
// as "multiply wn by 2", "divide wn by 2", "increase wn by 1" would, never
// setting the amount itself. A sign written onto the number ("wn -1") is
// the value's own sign and is left to the setters, unless a percentage
// follows it, which no value takes.
ClauseOutcome arithmetic_change(const Clause& clause, StepContext& c) {
    if (c.view.view != "capability" || clause.size() < 2 || clause.size() > 5) return ClauseOutcome::not_mine();
    const auto input = std::find_if(c.view.inputs.begin(), c.view.inputs.end(), [&](const ScreenInput& in) {
        return clause[0].raw == in.symbol || (in.symbol.size() > 1 && clause[0].lower == kz::lower_text(in.symbol));
    });
    if (input == c.view.inputs.end()) return ClauseOutcome::not_mine();
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kMarks = {{{"*=", "multiply"},
                                                                                              {"/=", "divide"},
                                                                                              {"+=", "increase"},
                                                                                              {"-=", "decrease"},
                                                                                              {"*", "multiply"},
                                                                                              {"x", "multiply"},
                                                                                              {"\u00d7", "multiply"},
                                                                                              {"/", "divide"},
                                                                                              {"+", "increase"},
                                                                                              {"-", "decrease"},
                                                                                              {"\u2212", "decrease"},
                                                                                              {"\u00f7", "divide"},
                                                                                              {"times", "multiply"}}};
    Clause rest(clause.begin() + 1, clause.end());
    std::string_view verb;
    for (const auto& [mark, name] : kMarks) {
        if (rest[0].lower == mark) {
            verb = name;
            rest.erase(rest.begin());
            break;
        }
        if (!rest[0].lower.starts_with(mark) || rest[0].lower.size() == mark.size()) continue;
        const std::string number = rest[0].raw.substr(mark.size());
        // "-1", "+2": a sign of the value, but "+50%" and "x2" are changes.
        const bool sign = mark == "+" || mark == "-" || mark == "\u2212";
        const bool percent =
            number.ends_with('%') || (rest.size() > 1 && (rest[1].lower == "%" || rest[1].lower == "percent"));
        if (sign && !percent) return ClauseOutcome::not_mine();
        verb = name;
        rest[0] = CommandWord{kz::lower_text(number), number};
        break;
    }
    // "wn += 1" typed with the mark and "=" apart.
    if (!verb.empty() && rest.size() > 1 && rest[0].lower == "=") rest.erase(rest.begin());
    if (verb.empty() || rest.empty()) return ClauseOutcome::not_mine();
    const auto number = parse_number_words(rest, 0);
    if (!number || number->words != rest.size()) return ClauseOutcome::not_mine();
    Clause change = {CommandWord{std::string(verb), std::string(verb)}, clause[0], CommandWord{"by", "by"}};
    change.insert(change.end(), rest.begin(), rest.end());
    ClauseOutcome outcome = read_change(change, c.view);
    return outcome.is_not_mine() ? ClauseOutcome::not_mine() : outcome;
}
ClauseOutcome figure(const Clause& clause, StepContext& c) { return read_figure_command(clause, c.view); }
// A figure drawn or shown by its axes or plane is read before the questions
// and the settings, which would take its words for a value or an input. A
// clause with a number in it is left to them ("show the output over 2 s").
ClauseOutcome drawn_figure(const Clause& clause, StepContext& c) {
    if (!asks_a_drawn_figure(clause, c.view) ||
        std::any_of(clause.begin(), clause.end(), [](const CommandWord& w) { return is_plain_number(w.lower); }))
        return ClauseOutcome::not_mine();
    return read_figure_command(clause, c.view);
}
ClauseOutcome scroll(const Clause& clause, StepContext& c) { return read_scroll(clause, c.view.view); }
ClauseOutcome recording_step(const Clause& clause, StepContext& c) { return read_recording_step(clause, c.view); }
ClauseOutcome resize(const Clause& clause, StepContext&) { return read_resize(clause); }
ClauseOutcome pause(const Clause& clause, StepContext&) { return read_pause(clause); }
ClauseOutcome solve_for(const Clause& clause, StepContext& c) { return read_solve_for(clause, c.view); }
ClauseOutcome search(const Clause& clause, StepContext&) { return read_search(clause); }
// "show the poles", "display the output": a verb of showing with a value of
// the page for its object shows that value, as "show me the poles" does;
// the words name a page to search or open only when the page shows no such
// value. Shown "in" a unit or a place ("show the phase in degrees"), it
// asks for a way of showing, which this reader does not take as a value.
// So do a wish to know or to have one ("I need the phase margin", "know
// the gain margin" of "I'd like to know ...", "gimme Kp").
ClauseOutcome shown_value(const Clause& clause, StepContext& c) {
    static constexpr std::array<std::string_view, 4> kShowing = {"show", "display", "know", "gimme"};
    static constexpr std::array<std::string_view, 2> kWishers = {"i", "we"};
    static constexpr std::array<std::string_view, 2> kWishes = {"need", "want"};
    if (c.view.view != "capability" || clause.size() < 2) return ClauseOutcome::not_mine();
    // A wish says the unit the value is wanted in ("I need the gain margin
    // in dB"); only a verb of showing takes "in" for a way of showing.
    const bool in = (clause[0].lower == "show" || clause[0].lower == "display") &&
                    std::any_of(clause.begin(), clause.end(), [](const CommandWord& w) { return w.lower == "in"; });
    std::size_t at = 0;
    if (intent_detail::is_one_of(kShowing, clause[0].lower))
        at = 1;
    else if (clause.size() > 2 && intent_detail::is_one_of(kWishers, clause[0].lower) &&
             intent_detail::is_one_of(kWishes, clause[1].lower))
        at = 2;
    if (at == 0 || clause[at].lower == "me" || clause[at].lower == "to") return ClauseOutcome::not_mine();
    Clause question = {CommandWord{"show", "show"}, CommandWord{"me", "me"}};
    question.insert(question.end(), clause.begin() + static_cast<std::ptrdiff_t>(at), clause.end());
    ScreenView trial = c.view;
    ClauseOutcome answer = in ? ClauseOutcome::not_mine() : answer_from_screen(question, trial);
    if (answer.is_result() && answer.say) {
        c.view = std::move(trial);
        return answer;
    }
    // "show the vectors": no value, but the words of one figure's title
    // ("...: the vectors"), as "show the vectors figure" names it.
    if (at != 1 || clause[0].lower == "know") return ClauseOutcome::not_mine();
    Clause figure(clause.begin(), clause.end());
    figure.push_back(CommandWord{"figure", "figure"});
    ScreenView shown = c.view;
    ClauseOutcome found = read_figure_command(figure, shown);
    if (!found.is_result() || found.actions.size() != 1 || !found.actions.front().get_if<act::Figure>())
        return ClauseOutcome::not_mine();
    c.view = std::move(shown);
    return found;
}
ClauseOutcome said_polynomial(const Clause& clause, StepContext& c) { return read_spoken_polynomial(clause, c.view); }
ClauseOutcome said_choice(const Clause& clause, StepContext& c) { return read_spoken_choice(clause, c.view); }
// A question ("is the feedback positive?", "which controller is it")
// never chooses, nor does the option said to be replaced ("instead of PI").
// A condition said before the question in clauses of its own ("with a ramp
// input, what's the steady-state error?", "with den s^2 + s and a ramp
// input, ...") is a choice as it is in a command.
ClauseOutcome choice_by_option(const Clause& clause, StepContext& c) {
    static constexpr std::array<std::string_view, 2> kReplaced = {"instead", "rather"};
    if ((c.question_mark && !c.more_clauses) || clause.empty() ||
        intent_detail::is_one_of(intent_detail::kQuestionOpeners, clause[0].lower) ||
        intent_detail::is_one_of(kReplaced, clause[0].lower))
        return ClauseOutcome::not_mine();
    return read_choice_by_option(clause, c.view);
}
// "what about a ramp?", "how about PI instead", "what about the PI
// version?": a follow-up that names an option of one of the page's choices
// alone asks for the page with that option, which is choosing it. The words
// after the option may only be the choice's noun or words of a variant;
// anything else ("what about the output for PI?") is a question, left to
// the readers of answers.
ClauseOutcome choice_follow_up(const Clause& clause, StepContext& c) {
    static constexpr std::array<std::string_view, 2> kHeads = {"what about", "how about"};
    static constexpr std::array<std::string_view, 8> kAfter = {"?",       "instead", "then", "now",
                                                               "version", "one",     "case", "variant"};
    if (c.view.view != "capability" || std::none_of(c.view.inputs.begin(), c.view.inputs.end(),
                                                    [](const ScreenInput& in) { return in.type == "choice"; }))
        return ClauseOutcome::not_mine();
    const auto head = intent_detail::longest_leading_phrase(clause, kHeads);
    if (!head) return ClauseOutcome::not_mine();
    std::size_t begin = *head;
    if (begin < clause.size() && (is_a_or_an(clause[begin].lower) || clause[begin].lower == "the")) ++begin;
    std::size_t end = clause.size();
    while (end > begin && intent_detail::is_one_of(kAfter, clause[end - 1].lower)) --end;
    if (begin >= end) return ClauseOutcome::not_mine();
    const Clause option(clause.begin() + static_cast<std::ptrdiff_t>(begin),
                        clause.begin() + static_cast<std::ptrdiff_t>(end));
    ClauseOutcome chosen = read_choice_by_option(option, c.view);
    const bool only_choices =
        chosen.is_result() && !chosen.actions.empty() &&
        std::all_of(chosen.actions.begin(), chosen.actions.end(), [&](const Action& a) {
            const act::Set* set = a.get_if<act::Set>();
            return set && std::any_of(c.view.inputs.begin(), c.view.inputs.end(), [&](const ScreenInput& in) {
                       return in.symbol == set->input && in.type == "choice";
                   });
        });
    return only_choices ? chosen : ClauseOutcome::not_mine();
}
ClauseOutcome said_position(const Clause& clause, StepContext& c) { return read_said_position(clause, c.view); }
ClauseOutcome said_setting(const Clause& clause, StepContext& c) { return read_spoken_setting(clause, c.view); }
ClauseOutcome output_by_name(const Clause& clause, StepContext& c) {
    return read_output_by_name(clause, c.view, c.question_mark);
}
ClauseOutcome output_at_level(const Clause& clause, StepContext& c) {
    return read_output_at_level(clause, c.view, c.question_mark);
}
ClauseOutcome choice_with(const Clause& clause, StepContext& c) { return read_choice_with_settings(clause, c.view); }
ClauseOutcome where_find(const Clause& clause, StepContext& c) { return read_where_to_find(clause, c.view); }
ClauseOutcome where_settle(const Clause& clause, StepContext& c) {
    ClauseOutcome settles = read_where_settles(clause, c.view);
    return settles.is_not_mine() ? read_where_crosses(clause, c.view) : settles;
}
bool title_holds(std::string_view key, WordSpan words);

// The number of capability titles that hold every word.
std::size_t titles_holding(WordSpan words);
std::optional<std::string> only_title_holding_outside_parentheses(WordSpan words);
bool names_only_capabilities(const CommandWord& word);

// Whether a word of the clause is a word of an input or an output of the
// open page, its meaning, its symbol or an option of a choice ("PI" beside a
// controller type): such a clause is about the page.
bool names_page_words(WordSpan clause, const ScreenView& view) {
    std::vector<std::string> page;
    // The little words of a meaning ("the", "of", "in") are no words of
    // the page: "gain k of the zero-pole-gain form" says nothing of a
    // sentence that holds "the".
    const auto keep = [&](const std::string& meaning, const std::string& symbol) {
        for (std::string& w : intent_detail::text_stems(meaning))
            if (!intent_detail::is_input_stop_word(w)) page.push_back(std::move(w));
        page.push_back(kz::lower_text(symbol));
    };
    for (const ScreenInput& in : view.inputs) {
        keep(in.meaning, in.symbol);
        for (const std::string& option : in.choices) page.push_back(kz::lower_text(option));
    }
    for (const ScreenValue& out : view.answer_values) keep(out.meaning, out.symbol);
    for (const CommandWord& w : clause) {
        if (std::find(page.begin(), page.end(), w.lower) != page.end()) return true;
        for (const std::string& stem : intent_detail::text_stems(w.lower))
            if (std::find(page.begin(), page.end(), stem) != page.end()) return true;
    }
    return false;
}

// "observer gain by pole placement" off a capability page, and one name
// word such as "jury" or "routh pls" on any page: a capability's name said
// alone, without a verb, opens the one capability it names, when every word
// is a word of its title, so a question, a value or a part of a longer
// command ("search for gain and phase margins") is never taken for a name.
// On a capability page, the word must name nothing of the page.
// Whether each of the clauses names an input of the capability's page by
// its symbol.
bool later_clauses_name_inputs(std::string_view key, std::span<const Clause> clauses) {
    return std::all_of(clauses.begin(), clauses.end(), [&](const Clause& clause) {
        return std::any_of(clause.begin(), clause.end(),
                           [&](const CommandWord& w) { return page_has_symbols(key, {w.raw}); });
    });
}

// Off a capability page, the name of a quantity a capability computes,
// alone or with what it is found from ("percent overshoot", "pole angle
// from overshoot", "critical gain"), opens that capability: every word of
// the output's name, and no other, is said before a word of relation
// ("from", "of", "for"), and the words after it words of its title (a
// purpose tells what else it computes) or a unit. A name of two words at least: one word ("gain",
// "bandwidth") names too many values. Several capabilities computing it
// are shown by the search.
ClauseOutcome output_name_alone(const Clause& clause, const StepContext& c) {
    static constexpr std::array<std::string_view, 7> kRelations = {"from", "of", "for", "given", "with", "in", "by"};
    if (c.view.view == "capability" || !c.alone || c.question_mark || has_question_mark_or_number(clause))
        return ClauseOutcome::not_mine();
    std::size_t begin = 0;
    while (begin < clause.size() && (clause[begin].lower == "the" || is_a_or_an(clause[begin].lower))) ++begin;
    std::size_t relation = begin;
    while (relation < clause.size() && !intent_detail::is_one_of(kRelations, clause[relation].lower)) ++relation;
    const auto content_stems = [](WordSpan words) {
        std::vector<std::string> out;
        for (const CommandWord& w : words)
            for (std::string& stem : intent_detail::text_stems(w.lower))
                if (!intent_detail::is_input_stop_word(stem)) out.push_back(std::move(stem));
        return out;
    };
    const WordSpan all(clause);
    const std::vector<std::string> name = content_stems(all.subspan(begin, relation - begin));
    // "in dB", "in seconds": the unit asked for names no other quantity.
    const WordSpan after = all.subspan(std::min(relation + 1, clause.size()));
    const bool unit_asked =
        relation < clause.size() && clause[relation].lower == "in" && intent_detail::named_unit(phrase_text(after));
    const std::vector<std::string> rest = unit_asked ? std::vector<std::string>{} : content_stems(after);
    if (name.size() < 2 || (relation + 1 >= clause.size() && relation < clause.size()))
        return ClauseOutcome::not_mine();
    const IndexModel* index = index_model("control_systems");
    if (!index) return ClauseOutcome::not_mine();
    const auto holds = [](const std::vector<std::string>& stems, const std::string& stem) {
        return std::find(stems.begin(), stems.end(), stem) != stems.end();
    };
    std::vector<const IndexCap*> fits;
    for (const IndexTopic& topic : index->topics)
        for (const IndexCap& cap : topic.caps) {
            const CapData* data = cap_data("control_systems", cap.key);
            if (!data) continue;
            const std::vector<std::string> title = intent_detail::text_stems(cap.title);
            const bool computed = std::any_of(data->outputs.begin(), data->outputs.end(), [&](const Output& out) {
                std::vector<std::string> own;
                for (const std::string_view word :
                     intent_detail::blank_words(intent_detail::meaning_head(out.meaning))) {
                    const std::string lower = kz::lower_text(word);
                    if (intent_detail::is_one_of(kRelations, lower) || lower == "at" || lower == "to") break;
                    for (std::string& stem : intent_detail::text_stems(lower))
                        if (!intent_detail::is_input_stop_word(stem)) own.push_back(std::move(stem));
                }
                if (own.empty()) return false;
                return std::all_of(own.begin(), own.end(), [&](const std::string& s) { return holds(name, s); }) &&
                       std::all_of(name.begin(), name.end(), [&](const std::string& s) { return holds(own, s); });
            });
            if (computed &&
                std::all_of(rest.begin(), rest.end(), [&](const std::string& s) { return holds(title, s); }))
                fits.push_back(&cap);
        }
    if (fits.empty()) return ClauseOutcome::not_mine();
    if (fits.size() == 1) return ClauseOutcome::one(act::Open{"control_systems", fits.front()->key});
    // Of several, the one whose title names the quantity and what it is
    // found from ("Percent overshoot from the damping ratio" for "percent
    // overshoot"); a title naming more first ("Natural frequency and
    // damping ratio of ...") is no better than the others.
    std::vector<const IndexCap*> leading;
    for (const IndexCap* cap : fits) {
        std::vector<std::string> head;
        for (const std::string_view word : intent_detail::blank_words(cap->title)) {
            const std::string lower = kz::lower_text(word);
            if (lower == "and") {
                head.clear();
                break;
            }
            if (intent_detail::is_one_of(kRelations, lower) || lower == "at" || lower == "to") break;
            for (std::string& stem : intent_detail::text_stems(lower))
                if (!intent_detail::is_input_stop_word(stem)) head.push_back(std::move(stem));
        }
        if (head == name) leading.push_back(cap);
    }
    if (leading.size() == 1) return ClauseOutcome::one(act::Open{"control_systems", leading.front()->key});
    const std::string query = phrase_text(all.subspan(begin));
    std::string names;
    for (std::size_t i = 0; i < fits.size() && i < 4; ++i) names += (i ? "; " : "") + fits[i]->title;
    return ClauseOutcome::result({act::Search{query}}, "Several capabilities match \"" + query + "\": " + names +
                                                           ". The search shows them; say \"choose 1\" (or another "
                                                           "number).");
}

ClauseOutcome bare_title(const Clause& whole_clause, const StepContext& c) {
    // "bode pt", "routh hurwitz tbl": short forms of the names' words, written out.
    Clause clause = written_out_short_names(whole_clause);
    // "i need the routh table thing": a wish before the name and a vague
    // word after it are no words of a title.
    static constexpr std::array<std::string_view, 3> kWishes = {"i need", "i want", "give me"};
    // "the dc motor model", "routh hurwitz table", "the SIMC rules",
    // "forward Euler instead": a word for a page, its form or its way
    // after the name, or "instead", is no word of a title either.
    static constexpr std::array<std::string_view, 10> kVague = {"thing", "stuff", "calculator", "page",  "model",
                                                                "table", "tool",  "method",     "rules", "instead"};
    for (std::string_view wish : kWishes)
        if (const auto at = find_phrase(clause, wish); at && *at == 0 && clause.size() > 2) {
            clause.erase(clause.begin(), clause.begin() + 2);
            break;
        }
    while (clause.size() > 1 && intent_detail::is_one_of(kVague, clause.back().lower)) clause.pop_back();
    // "the lqr": an article before the name is no word of a title.
    if (clause.size() > 1 && clause.front().lower == "the") clause.erase(clause.begin());
    // One word is a name when it joins two names by a hyphen
    // ("routh-hurwitz") or few titles hold it and it names no quantity
    // ("routh", "jury"), never a single word that many titles hold ("gain")
    // or the name of a value ("bandwidth").
    static constexpr std::size_t kMostTitlesOfOneWord = 4;
    const bool joined_name = clause.size() == 1 && clause[0].lower.find('-') != std::string::npos &&
                             clause[0].lower.front() != '-' && clause[0].lower.back() != '-';
    const bool page = c.view.view == "capability";
    // "zn ultimate gain, set Ku to 12": a name before clauses that each name
    // an input of the page it opens, by its symbol as typed, opens that page
    // for them.
    const bool before_settings = c.first && !c.alone;
    if (c.question_mark || !(c.alone || before_settings) || clause.empty() || has_question_mark_or_number(clause))
        return ClauseOutcome::not_mine();
    if (clause.size() == 1 && !joined_name &&
        (intent_detail::is_input_stop_word(clause[0].lower) || titles_holding(clause) > kMostTitlesOfOneWord ||
         !names_only_capabilities(clause[0])))
        return ClauseOutcome::not_mine();
    // A name that a few titles hold, every word of it a word of each and no
    // word naming a quantity ("lyapunov", "kalman filter"): several
    // capabilities, which the search shows rather than one picked for them.
    // A word of five letters or more with a slip ("ziegler nicols") counts
    // as the one word of the names it is close to; a shorter one is close to
    // too many words ("pidf" to "pid") to be read so.
    static constexpr std::size_t kShortestRespelt = 5;
    const auto names_few_titles = [&] {
        Clause respelt = clause;
        for (CommandWord& w : respelt)
            if (const std::vector<std::string> close = close_name_spellings(w.lower);
                close.size() == 1 && kz::char_count(w.lower) >= kShortestRespelt)
                w = CommandWord{close.front(), close.front()};
        const std::size_t holding = titles_holding(respelt);
        return !joined_name && holding >= 2 && holding <= kMostTitlesOfOneWord &&
               std::all_of(respelt.begin(), respelt.end(), [](const CommandWord& w) {
                   return intent_detail::is_input_stop_word(w.lower) || names_only_capabilities(w);
               });
    };
    // On a capability page, only a name that names nothing of the page
    // ("cohen coon tunning" beside the peak time); every word must still be a
    // word of the one title it opens.
    if (page && names_page_words(clause, c.view)) return ClauseOutcome::not_mine();
    Clause said = {CommandWord{"open", "open"}};
    said.insert(said.end(), clause.begin(), clause.end());
    ClauseOutcome whole = read_open(said, c.later_symbols, search_rows, c.more_clauses);
    if (!whole.is_result() || whole.actions.empty()) return ClauseOutcome::not_mine();
    // Each word is a word of the title opened, as typed or respelt
    // ("niquist"); a small word ("a" for the title's "an") need not be.
    const auto title_holds_said = [&](std::string_view key) {
        return std::all_of(clause.begin(), clause.end(), [&](const CommandWord& w) {
            if (title_holds(key, WordSpan(&w, 1)) || intent_detail::is_input_stop_word(w.lower)) return true;
            // "bode point": a word of the capability's own key names it too.
            if (w.lower.size() > 2 && ("_" + std::string(key) + "_").find("_" + w.lower + "_") != std::string::npos)
                return true;
            const std::vector<std::string> close = close_name_spellings(w.lower);
            return std::any_of(close.begin(), close.end(), [&](const std::string& spelt) {
                const CommandWord respelt{spelt, spelt};
                return title_holds(key, WordSpan(&respelt, 1));
            });
        });
    };
    // One short form written out ("tf2ss", "rlocus"): the words are the
    // short form's, not the user's, and need not be the title's.
    const bool short_form = whole_clause.size() == 1 && clause.size() > 1;
    if (const act::Open* opened = whole.actions.size() == 1 ? whole.actions[0].get_if<act::Open>() : nullptr)
        return opened->capability && (short_form || title_holds_said(*opened->capability)) &&
                       (c.alone || later_clauses_name_inputs(*opened->capability, c.later_clauses))
                   ? whole
                   : ClauseOutcome::not_mine();
    if (!c.alone) return ClauseOutcome::not_mine();
    if (!whole.actions[0].get_if<act::Search>()) return ClauseOutcome::not_mine();
    // Several capabilities: the one whose title holds every word outside its
    // parentheses ("routh" is the Routh-Hurwitz test, not the gain range
    // "(Routh, j-omega crossing)"); where none or several do, the search.
    if (clause.size() == 1 && !joined_name)
        if (const auto key = only_title_holding_outside_parentheses(clause))
            return ClauseOutcome::one(act::Open{"control_systems", *key});
    return short_form || names_few_titles() ? whole : ClauseOutcome::not_mine();
}

ClauseOutcome wished_setting(const Clause& clause, StepContext& c);
// The words the later clauses set by name: "set zeta to 0.3", "make R 2",
// "zeta = 0.3", "zeta 0.3". Each is one word of letters (a digit or "_"
// after the first letter allowed), never a small word ("set it to 3").
std::vector<std::string> later_set_names(std::span<const Clause> clauses) {
    static constexpr std::array<std::string_view, 5> kVerbs = {"set", "make", "put", "change", "use"};
    static constexpr std::array<std::string_view, 4> kTo = {"to", "=", "at", "as"};
    const auto name_like = [](const CommandWord& w) {
        if (w.raw.empty() || w.raw.size() > 8 || !std::isalpha(static_cast<unsigned char>(w.raw[0])) ||
            intent_detail::is_input_stop_word(w.lower) || w.lower == "it" || w.lower == "them")
            return false;
        return std::all_of(w.raw.begin(), w.raw.end(),
                           [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; });
    };
    std::vector<std::string> out;
    for (const Clause& clause : clauses) {
        std::size_t at = 0;
        while (at < clause.size() && (clause[at].lower == "then" || clause[at].lower == "and")) ++at;
        const std::size_t left = clause.size() - at;
        if (left >= 4 && intent_detail::is_one_of(kVerbs, clause[at].lower) && name_like(clause[at + 1]) &&
            intent_detail::is_one_of(kTo, clause[at + 2].lower) && parse_number_words(clause, at + 3))
            out.push_back(clause[at + 1].raw);
        else if (left >= 3 && name_like(clause[at]) && (clause[at + 1].lower == "=" || clause[at + 1].lower == ":") &&
                 parse_number_words(clause, at + 2))
            out.push_back(clause[at].raw);
        else if (left >= 2 && name_like(clause[at]) && parse_number_words(clause, at + 1) &&
                 at + 1 + parse_number_words(clause, at + 1)->words == clause.size())
            out.push_back(clause[at].raw);
    }
    return out;
}

ClauseOutcome open(const Clause& clause, StepContext& c) {
    // "I want zeta to be 0.3", "I need a settling time of 2 s": on a
    // capability page a wish whose words set the page's inputs is that
    // setting, read before "i want" and "i need" are taken to open a page.
    if (c.view.view == "capability" && clause.size() > 2 && (clause[0].lower == "i" || clause[0].lower == "we") &&
        (clause[1].lower == "want" || clause[1].lower == "need"))
        if (ClauseOutcome wished = wished_setting(clause, c); wished.is_result()) return wished;
    ClauseOutcome opened = read_open(clause, c.later_symbols, search_rows, c.more_clauses);
    // A name that fits several capabilities before clauses that set inputs
    // by name opens the one page among them that has all those inputs.
    if (opened.is_failure() && opened.failure.starts_with("Nothing was done:"))
        if (ClauseOutcome holding = read_open_holding(clause, later_set_names(c.later_clauses), c.more_clauses);
            holding.is_result())
            return holding;
    // A plain "find" off a capability page, where it asks for no result.
    // A word that names no capability, said as the option of a choice on
    // the page ("use a PD controller"), is refused with the options.
    // So is one whose word is only near some names ("use a PIDF
    // controller", which the search would show as PID pages): an option is
    // a whole word.
    const bool only_searched = opened.is_result() && !opened.actions.empty() &&
                               std::all_of(opened.actions.begin(), opened.actions.end(),
                                           [](const Action& a) { return a.get_if<act::Search>() != nullptr; });
    if (c.view.view == "capability" &&
        (only_searched || (opened.is_failure() && opened.failure.starts_with("no capability matches"))))
        if (ClauseOutcome choice = refuse_unknown_choice(c.view, clause); choice.is_failure()) {
            // A word of a name ("use a lead controller") still searches.
            const std::size_t end = choice.failure.find('"', 1);
            const std::string word = end == std::string::npos ? std::string() : choice.failure.substr(1, end - 1);
            const Clause said = command_words(word);
            if (!only_searched || said.size() != 1 || titles_holding(said) == 0) return choice;
        }
    if (opened.is_not_mine() && c.view.view != "capability") opened = read_find_open(clause, c.later_symbols);
    if (opened.is_not_mine()) opened = bare_title(clause, c);
    if (opened.is_not_mine()) opened = output_name_alone(clause, c);
    // A job said with its verb; on a capability page only when it names
    // nothing of the page, whose own values it may be about.
    // "check if it is stable" on a capability page asks about the page.
    const bool about_page =
        c.view.view == "capability" &&
        (names_page_words(clause, c.view) || std::any_of(clause.begin(), clause.end(), [](const CommandWord& w) {
             return w.lower == "it" || w.lower == "this" || w.lower == "here";
         }));
    if (opened.is_not_mine() && !about_page) {
        opened = read_job_open(clause, c.more_clauses);
        // "check if my loop is stable with Routh": the method said after
        // "with", "using" or "by", one word that names a capability by its
        // own name, is the page, over others that only mention it.
        if (!opened.is_not_mine())
            for (std::size_t i = 0; i + 1 < clause.size(); ++i) {
                if (clause[i].lower != "with" && clause[i].lower != "using" && clause[i].lower != "by") continue;
                std::size_t at = i + 1;
                while (at + 1 < clause.size() && intent_detail::is_input_stop_word(clause[at].lower)) ++at;
                if (at + 1 != clause.size() || !names_only_capabilities(clause[at])) continue;
                if (const auto key = only_title_holding_outside_parentheses(WordSpan(clause).subspan(at, 1)))
                    return ClauseOutcome::one(act::Open{"control_systems", *key});
            }
    }
    return opened;
}

// The first plan any clause step but the suppositions' own makes of a
// clause, or not_mine; a step that refuses it leaves it to the later steps.
ClauseOutcome planned_by_a_step(const Clause& clause, StepContext& c);

// "what if Ku were three times bigger", "what if Ku was 12?", "what if we
// doubled Ku": a change or a setting supposed in a question is that change
// or setting, and the page then shows what comes of it. The supposed clause
// is read by the clause steps, as a command would be; only a supposition
// they plan is this step's, and any other goes on to the later steps and to
// the question reader.
ClauseOutcome what_if(const Clause& clause, StepContext& c) {
    static constexpr std::array<std::string_view, 5> kBe = {"were", "was", "is", "became", "got"};
    static constexpr std::array<std::string_view, 4> kWho = {"we", "i", "you", "they"};
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kPast = {
        {{"doubled", "double"},
         {"halved", "halve"},
         {"tripled", "triple"},
         {"quadrupled", "quadruple"},
         {"set", "set"},
         {"made", "make"},
         {"increased", "increase"},
         {"decreased", "decrease"},
         {"reduced", "reduce"},
         {"raised", "raise"},
         {"lowered", "lower"},
         {"cut", "cut"},
         {"changed", "change"},
         {"used", "use"},
         {"switched", "switch"}}};
    // Only settings come of a supposition.
    const auto only_settings = [](ClauseOutcome outcome) {
        if (outcome.is_result() && !outcome.actions.empty() &&
            std::all_of(outcome.actions.begin(), outcome.actions.end(),
                        [](const Action& a) { return a.get_if<act::Set>() != nullptr; }))
            return outcome;
        return ClauseOutcome::not_mine();
    };
    // "what happens if Kp is 3?", "see what happens when we double Kp": the
    // supposition said with what comes of it; "what happens with Kp = 3"
    // supposes the setting after "with".
    static constexpr std::array<std::string_view, 6> kHappensIf = {"what happens if",       "what happens when",
                                                                   "what would happen if",  "see what happens if",
                                                                   "see what happens when", "what would happen when"};
    static constexpr std::array<std::string_view, 3> kHappensWith = {"what happens with", "see what happens with",
                                                                     "what would happen with"};
    if (const auto head = intent_detail::longest_leading_phrase(clause, kHappensIf); head && *head < clause.size()) {
        Clause supposed = {CommandWord{"what", "what"}, CommandWord{"if", "if"}};
        supposed.insert(supposed.end(), clause.begin() + static_cast<std::ptrdiff_t>(*head), clause.end());
        return what_if(supposed, c);
    }
    if (const auto head = intent_detail::longest_leading_phrase(clause, kHappensWith); head && *head < clause.size()) {
        Clause setting(clause.begin() + static_cast<std::ptrdiff_t>(*head), clause.end());
        while (!setting.empty() && setting.back().lower == "?") setting.pop_back();
        return only_settings(planned_by_a_step(setting, c));
    }
    if (clause.size() < 4 || clause[0].lower != "what" || clause[1].lower != "if") return ClauseOutcome::not_mine();
    Clause rest(clause.begin() + 2, clause.end());
    while (!rest.empty() && rest.back().lower == "?") rest.pop_back();
    if (rest.size() < 2) return ClauseOutcome::not_mine();
    if (intent_detail::is_one_of(kWho, rest[0].lower)) {
        const auto past =
            std::find_if(kPast.begin(), kPast.end(), [&](const auto& p) { return p.first == rest[1].lower; });
        // "what if we double Kp": the change said as a command.
        if (past == kPast.end()) return only_settings(planned_by_a_step(Clause(rest.begin() + 1, rest.end()), c));
        Clause command(rest.begin() + 1, rest.end());
        command[0] = CommandWord{std::string(past->second), std::string(past->second)};
        return planned_by_a_step(command, c);
    }
    std::size_t be = 1;
    while (be < rest.size() && !intent_detail::is_one_of(kBe, rest[be].lower)) ++be;
    // "what if K = 4?", "what if tau = 2 s": an assignment supposed is that
    // setting, and only a setting.
    if (be >= rest.size() && rest.size() >= 3 && rest[1].lower == "=") {
        ClauseOutcome supposed = planned_by_a_step(rest, c);
        if (supposed.is_result() && !supposed.actions.empty() &&
            std::all_of(supposed.actions.begin(), supposed.actions.end(),
                        [](const Action& a) { return a.get_if<act::Set>() != nullptr; }))
            return supposed;
        return ClauseOutcome::not_mine();
    }
    if (be + 1 >= rest.size()) return ClauseOutcome::not_mine();
    const auto name_end = rest.begin() + static_cast<std::ptrdiff_t>(be);
    const auto value_begin = rest.begin() + static_cast<std::ptrdiff_t>(be + 1);
    // "the delay were doubled", "Kp was increased by 20 %", "PI were used":
    // the change said in the passive is the command its verb says ("double
    // the delay").
    if (const auto past =
            std::find_if(kPast.begin(), kPast.end(), [&](const auto& p) { return p.first == value_begin->lower; });
        past != kPast.end()) {
        Clause command{CommandWord{std::string(past->second), std::string(past->second)}};
        command.insert(command.end(), rest.begin(), name_end);
        command.insert(command.end(), value_begin + 1, rest.end());
        if (ClauseOutcome done = planned_by_a_step(command, c); done.is_result()) return done;
    }
    // "Ku was 12": a setting; "Ku were three times bigger": a change.
    if (parse_number_words(rest, be + 1)) {
        Clause setting{CommandWord{"set", "set"}};
        setting.insert(setting.end(), rest.begin(), name_end);
        setting.push_back(CommandWord{"to", "to"});
        setting.insert(setting.end(), value_begin, rest.end());
        if (ClauseOutcome done = planned_by_a_step(setting, c); done.is_result()) return done;
    }
    Clause changing{CommandWord{"make", "make"}};
    changing.insert(changing.end(), rest.begin(), name_end);
    changing.insert(changing.end(), value_begin, rest.end());
    return planned_by_a_step(changing, c);
}

// "recompute with T = 0.05", "calculate it again using zeta 0.3", "run
// that once more at t = 2", "do it with 10 rad/s": a verb of working the
// answer out, the words of what is worked out again, and "with", "using" or
// "at" head a rerun with the values after them. The number of words of the
// head; none when the clause has no such head or nothing after it.
std::size_t rerun_head(WordSpan clause) {
    static constexpr std::array<std::string_view, 13> kVerbs = {
        "rerun", "re-run", "recompute", "recalculate", "compute", "calculate", "evaluate",
        "redo",  "repeat", "run",       "solve",       "do",      "work"};
    static constexpr std::array<std::string_view, 12> kWhat = {"it",     "this",        "that",        "everything",
                                                               "again",  "once",        "more",        "the",
                                                               "answer", "calculation", "computation", "out"};
    static constexpr std::array<std::string_view, 3> kJoins = {"with", "using", "at"};
    if (clause.empty() || !intent_detail::is_one_of(kVerbs, clause[0].lower)) return 0;
    std::size_t at = 1;
    while (at < clause.size() && intent_detail::is_one_of(kWhat, clause[at].lower)) ++at;
    // "work" and "do" say a rerun only with what they work out ("work it out", "do it").
    if ((clause[0].lower == "work" || clause[0].lower == "do") && at == 1) return 0;
    if (at + 1 >= clause.size() || !intent_detail::is_one_of(kJoins, clause[at].lower)) return 0;
    return at + 1;
}

// "I'd like zeta at 0.9", "go with a damping ratio of 0.6", "how about a
// damping ratio of 0.3", "suppose zeta = 0.3", "a damping ratio of 0.4
// please": a wish, a supposition or an
// article before a setting the other steps read without it. Only a reading
// that sets inputs and does nothing else is taken, so a wish that opens a
// page or asks for a value ("I'd like the phase margin") stays with the
// readers that know it, and an article before a change ("a bit more
// damping") is read by the change reader first.
ClauseOutcome wished_setting(const Clause& clause, StepContext& c) {
    // A supposition or a rerun with another value ("suppose zeta = 0.3",
    // "same but with zeta 0.3", "what about zeta 0.3?") sets it as well.
    // A need, an aim or a try said the same way ("I need zeta = 0.3", "aim
    // for a closed-loop time constant of 1 s", "let us have zeta 0.4", "try
    // 2 seconds") is a setting too.
    // A rerun said with its verb ("redo it with T = 0.05", "repeat with a
    // 50 ms sampling period") and values one has ("I've got K = 2") are
    // settings as well.
    // "same thing at t = 0.5", "the same again with zeta 0.3": a rerun at
    // another value.
    // Each head, and whether it starts a rerun with another value, after which
    // a value alone is meant ("what about 0.9?", "try 0.7").
    struct Wish {
        std::string_view words;
        bool rerun;
    };
    static constexpr auto kWishes = std::to_array<Wish>({{"i'd like", false},
                                                         {"i would like", false},
                                                         {"id like", false},
                                                         {"i want", false},
                                                         {"we want", false},
                                                         {"i'd go with", false},
                                                         {"go with", true},
                                                         {"let's go with", true},
                                                         {"how about", true},
                                                         {"let's have", false},
                                                         {"let us have", false},
                                                         {"suppose", false},
                                                         {"assume", false},
                                                         {"same but with", true},
                                                         {"same but", true},
                                                         {"the same but", true},
                                                         {"the same but with", true},
                                                         {"same again but", true},
                                                         {"same again but with", true},
                                                         {"same with", true},
                                                         {"but with", true},
                                                         {"what about", true},
                                                         {"now with", true},
                                                         {"with", true},
                                                         {"i need", false},
                                                         {"we need", false},
                                                         {"aim for", false},
                                                         {"go for", false},
                                                         {"target", false},
                                                         {"have", false},
                                                         {"try", true},
                                                         {"now try", true},
                                                         {"for", true},
                                                         {"i'd want", false},
                                                         {"i would want", false},
                                                         {"redo it with", true},
                                                         {"redo with", true},
                                                         {"rerun it with", true},
                                                         {"rerun with", true},
                                                         {"repeat it with", true},
                                                         {"repeat with", true},
                                                         {"run it again with", true},
                                                         {"try again with", true},
                                                         {"do it again with", true},
                                                         {"i've got", false},
                                                         {"i have", false},
                                                         {"we have", false},
                                                         {"we've got", false},
                                                         {"make it", false},
                                                         {"give it", false},
                                                         {"same thing but with", false},
                                                         {"same thing but at", false},
                                                         {"same thing with", false},
                                                         {"same thing at", false},
                                                         {"the same again with", false},
                                                         {"the same again at", false},
                                                         {"same again with", false},
                                                         {"same again at", false},
                                                         {"the same with", false},
                                                         {"the same at", false},
                                                         {"same but at", false},
                                                         {"same at", false}});
    if (c.view.view != "capability" || c.view.inputs.empty()) return ClauseOutcome::not_mine();
    std::size_t start = rerun_head(clause);
    bool rerun = start > 0;
    // "we sample at 50 Hz", "I use zeta 0.3": a command said with its
    // subject, the verb one of setting or using. A past verb ("we measured
    // 3.5") says what was found, for the readers of measurements.
    static constexpr std::array<std::string_view, 4> kSubjects = {"we", "i", "we'll", "i'll"};
    static constexpr std::array<std::string_view, 12> kPresentVerbs = {
        "use", "set", "sample", "try", "take", "choose", "pick", "put", "make", "double", "halve", "switch"};
    if (clause.size() > 2 && intent_detail::is_one_of(kSubjects, clause[0].lower) &&
        intent_detail::is_one_of(kPresentVerbs, clause[1].lower))
        start = 1;
    for (const Wish& wish : kWishes) {
        const std::size_t length = static_cast<std::size_t>(std::count(wish.words.begin(), wish.words.end(), ' ')) + 1;
        if (const auto at = find_phrase(clause, wish.words);
            at && *at == 0 && clause.size() > length && length > start) {
            start = length;
            rerun = wish.rerun;
        }
    }
    // "the 5 % criterion", "the 2 % band please": "the" before a value
    // named by its level is an article as "a" is.
    if (start < clause.size() && (is_a_or_an(clause[start].lower) ||
                                  (clause[start].lower == "the" && parse_number_words(WordSpan(clause), start + 1))))
        ++start;
    if (start == 0 || start >= clause.size()) return ClauseOutcome::not_mine();
    Clause rest(clause.begin() + static_cast<std::ptrdiff_t>(start), clause.end());
    ClauseOutcome outcome = planned_by_a_step(rest, c);
    if (outcome.is_result() && !outcome.actions.empty() && !outcome.say &&
        std::all_of(outcome.actions.begin(), outcome.actions.end(),
                    [](const Action& a) { return a.get_if<act::Set>() != nullptr; }))
        return outcome;
    // "what about 10 rad/s?", "now with 2 s", "try 0.7": a value alone after
    // the wish is the next value of the one input it can be. A quantity with
    // a unit fits one number input alone; a plain number is the value of
    // the page's only input. Anything else names nothing.
    if (!rerun) return ClauseOutcome::not_mine();
    while (!rest.empty() && (rest.back().lower == "?" || rest.back().lower == "instead" ||
                             rest.back().lower == "then" || rest.back().lower == "now"))
        rest.pop_back();
    const auto number = parse_number_words(rest, 0);
    // "try 1, 4, 6, 4, 1", "what about [1 3 2]?": a list for the page's only input.
    const bool list = c.view.inputs.size() == 1 && !rest.empty() &&
                      (rest[0].raw == "[" ||
                       (number && rest.size() > 1 && (rest[1].raw == "," || parse_number_words(rest, number->words))));
    if (!number && !list) return ClauseOutcome::not_mine();
    if (number && !list)
        if (auto by_unit = read_value_by_unit(rest, c.view, {})) return std::move(*by_unit);
    if (!list && (number->unit || number->words != rest.size() || c.view.inputs.size() != 1))
        return ClauseOutcome::not_mine();
    Clause setting = {CommandWord{"set", "set"},
                      CommandWord{kz::lower_text(c.view.inputs[0].symbol), c.view.inputs[0].symbol},
                      CommandWord{"to", "to"}};
    setting.insert(setting.end(), rest.begin(), rest.end());
    ClauseOutcome set = read_set(setting, c.view);
    return set.is_result() ? set : ClauseOutcome::not_mine();
}

// "zeta 0.3 wn 4", "zeta=0.3 wn=4 t=2", "damping 0.5 natural frequency 4",
// "mass 3 kg stiffness 12 N/m": settings said one after another with no
// mark between them. The clause is cut after each value, with its unit; a
// unit word that is an input's symbol followed by a value ("m 3 k 12")
// starts the next piece instead. Each piece must name its input before its
// value and be read as a setting of one input alone, no input twice, and
// every word must lie in a piece, so a list of values ("damping 0.5 0.6"),
// a name with no value or any other word leaves the clause to the other
// readers.
ClauseOutcome settings_in_a_row(const Clause& clause, StepContext& c) {
    if (c.view.view != "capability" || c.view.inputs.empty() || clause.size() < 4) return ClauseOutcome::not_mine();
    const auto is_symbol = [&](std::size_t i) {
        return std::any_of(c.view.inputs.begin(), c.view.inputs.end(),
                           [&](const ScreenInput& in) { return clause[i].raw == in.symbol; });
    };
    const auto starts_value = [&](std::size_t i) {
        return i < clause.size() &&
               (clause[i].lower == "=" || clause[i].lower == ":" || parse_number_words(clause, i).has_value());
    };
    std::vector<Action> actions;
    std::size_t start = 0;
    while (start < clause.size()) {
        // The piece's value: the first number after at least one word.
        std::size_t at = start + 1;
        std::optional<NumberRead> number;
        for (; at < clause.size(); ++at) {
            std::size_t end = clause.size();
            for (std::size_t k = at + 1; k < clause.size(); ++k)
                if (is_symbol(k) && starts_value(k + 1)) {
                    end = k;
                    break;
                }
            if ((number = parse_number_words(WordSpan(clause).first(end), at))) break;
        }
        if (!number) return ClauseOutcome::not_mine();
        std::size_t next_name = at + number->words;
        while (next_name < clause.size() && !is_symbol(next_name)) ++next_name;
        take_written_unit(clause, at, *number, next_name);
        const std::size_t end = at + number->words;
        const Clause piece(clause.begin() + static_cast<std::ptrdiff_t>(start),
                           clause.begin() + static_cast<std::ptrdiff_t>(end));
        ClauseOutcome read = read_set(piece, c.view);
        const act::Set* set =
            read.is_result() && read.actions.size() == 1 ? read.actions.front().get_if<act::Set>() : nullptr;
        if (!set) return ClauseOutcome::not_mine();
        // One input said twice has no one value.
        if (std::any_of(actions.begin(), actions.end(),
                        [&](const Action& a) { return a.get_if<act::Set>()->input == set->input; }))
            return ClauseOutcome::not_mine();
        actions.push_back(std::move(read.actions.front()));
        start = end;
    }
    if (actions.size() < 2) return ClauseOutcome::not_mine();
    return ClauseOutcome::result(std::move(actions));
}

// "wn needs to go up to 9", "let tau go to 3 s", "K should drop to 2", "the
// delay must rise to 4 s": an input said to move to a value, with a verb of
// moving and "to", is set to it. The words before the verb, without "let"
// and a modal, must name the input, so "go to 3 rad/s" (a look at a point)
// and "go to the figures" are left to their readers.
ClauseOutcome moved_to_value(const Clause& clause, StepContext& c) {
    static constexpr std::array<std::string_view, 10> kMoves = {"go",    "goes", "move",  "moves", "drop",
                                                                "drops", "rise", "rises", "fall",  "falls"};
    static constexpr std::array<std::string_view, 3> kWays = {"up", "down", "back"};
    static constexpr std::array<std::string_view, 11> kModals = {"to",   "needs", "need",  "should", "must", "has",
                                                                 "have", "can",   "could", "will",   "would"};
    if (c.view.view != "capability" || c.view.inputs.empty()) return ClauseOutcome::not_mine();
    std::size_t verb = 0;
    while (verb < clause.size() && !intent_detail::is_one_of(kMoves, clause[verb].lower)) ++verb;
    if (verb == 0 || verb >= clause.size()) return ClauseOutcome::not_mine();
    std::size_t to = verb + 1;
    if (to < clause.size() && intent_detail::is_one_of(kWays, clause[to].lower)) ++to;
    if (to + 1 >= clause.size() || clause[to].lower != "to" || !parse_number_words(clause, to + 1))
        return ClauseOutcome::not_mine();
    std::size_t begin = clause[0].lower == "let" ? 1 : 0;
    std::size_t end = verb;
    while (end > begin && intent_detail::is_one_of(kModals, clause[end - 1].lower)) --end;
    if (end == begin) return ClauseOutcome::not_mine();
    Clause setting = {CommandWord{"set", "set"}};
    setting.insert(setting.end(), clause.begin() + static_cast<std::ptrdiff_t>(begin),
                   clause.begin() + static_cast<std::ptrdiff_t>(end));
    setting.insert(setting.end(), clause.begin() + static_cast<std::ptrdiff_t>(to), clause.end());
    ClauseOutcome read = read_set(setting, c.view);
    const act::Set* set =
        read.is_result() && read.actions.size() == 1 ? read.actions.front().get_if<act::Set>() : nullptr;
    if (!set) return ClauseOutcome::not_mine();
    // "up" or "down" must be the way the value goes from the one on screen.
    const std::string& way = clause[verb + 1].lower;
    if (way == "up" || way == "down")
        for (const ScreenInput& in : c.view.inputs) {
            if (in.symbol != set->input) continue;
            char* now_end = nullptr;
            char* new_end = nullptr;
            const double now = std::strtod(in.value.c_str(), &now_end);
            const double said = std::strtod(set->value.c_str(), &new_end);
            if (now_end == in.value.c_str() || new_end == set->value.c_str()) break;
            if ((way == "up" && said <= now) || (way == "down" && said >= now))
                return ClauseOutcome::fail(in.symbol + " is " + in.value + " now, and " + set->value + " is not " +
                                           (way == "up" ? "more" : "less") + ": to set it, say \"set " + in.symbol +
                                           " to " + set->value + "\"");
        }
    return read;
}

// "a step of 3", "apply a step input of 4", "use a step of amplitude 2",
// "the step is 3 now": the size of the step the page applies, said with the
// word "step" and a number after it. Read after the setters, which set a
// step size the page names in their own words; here the page's one input
// named a step size ("step size", "input step size") takes the number, and
// a page without one refuses it with its inputs, for the number is no time
// ("time after the step") nor any other input's value. A moment counted in
// steps ("at step 3", "the 5th step") and a solver's "time step" are no
// step size and are left alone.
ClauseOutcome step_size(const Clause& clause, StepContext& c) {
    static constexpr std::array<std::string_view, 17> kBefore = {"a",    "an",   "the", "with",  "use", "apply",
                                                                 "give", "it",   "try", "make",  "set", "put",
                                                                 "now",  "then", "and", "input", "its"};
    static constexpr std::array<std::string_view, 13> kBetween = {
        "input", "size", "amplitude", "height", "magnitude", "of", "with", "an", "a", "is", "=", "should", "be"};
    static constexpr std::array<std::string_view, 4> kSizeWords = {"size", "amplitude", "height", "magnitude"};
    static constexpr std::array<std::string_view, 3> kAfter = {"now", "instead", "please"};
    if (c.view.view != "capability" || c.view.inputs.empty()) return ClauseOutcome::not_mine();
    std::size_t at = 0;
    while (at < clause.size() && intent_detail::is_one_of(kBefore, clause[at].lower)) ++at;
    // "an input of size 3": the input's size, said with the noun "input" and
    // a word of size, is the size of the page's step or input.
    const bool input_noun =
        at > 0 && at < clause.size() && clause[at].lower != "step" && clause[at - 1].lower == "input";
    if (at >= clause.size() || (clause[at].lower != "step" && !input_noun)) return ClauseOutcome::not_mine();
    const std::size_t noun = input_noun ? at - 1 : at;
    std::size_t value = noun + 1;
    bool size_said = false;
    while (value < clause.size() && intent_detail::is_one_of(kBetween, clause[value].lower)) {
        size_said = size_said || intent_detail::is_one_of(kSizeWords, clause[value].lower);
        ++value;
    }
    if (value == noun + 1 || (input_noun && !size_said)) return ClauseOutcome::not_mine();
    const auto number = parse_number_words(clause, value);
    if (!number) return ClauseOutcome::not_mine();
    // "a step of 2 at t = 3", "a step of 2 at 3 seconds": the place after
    // "at" is set as "at 3 s" sets it, after the step.
    std::size_t end = value + number->words;
    std::optional<Clause> place;
    if (end + 1 < clause.size() && clause[end].lower == "at") {
        place = Clause(clause.begin() + static_cast<std::ptrdiff_t>(end), clause.end());
    } else {
        for (std::size_t k = end; k < clause.size(); ++k)
            if (!intent_detail::is_one_of(kAfter, clause[k].lower)) return ClauseOutcome::not_mine();
    }
    const std::string step = word_stem("step"), size = word_stem("size"), input = word_stem("input");
    std::vector<const ScreenInput*> sizes;
    for (const ScreenInput& in : c.view.inputs) {
        const std::vector<std::string> name = intent_detail::text_stems(intent_detail::meaning_head(in.meaning));
        const bool holds_size = std::find(name.begin(), name.end(), size) != name.end();
        const bool holds_step = std::find(name.begin(), name.end(), step) != name.end();
        const bool holds_input = std::find(name.begin(), name.end(), input) != name.end();
        if (holds_size && (holds_step || (input_noun && holds_input))) sizes.push_back(&in);
    }
    if (sizes.empty()) {
        if (input_noun) return ClauseOutcome::not_mine();
        return ClauseOutcome::fail("this page takes no step size, so \"" + phrase_text(clause) +
                                   "\" sets nothing; its inputs are " + input_symbols_text(c.view.inputs));
    }
    if (sizes.size() > 1) return ClauseOutcome::not_mine();
    Clause setting = {CommandWord{"set", "set"},
                      CommandWord{kz::lower_text(sizes.front()->symbol), sizes.front()->symbol},
                      CommandWord{"to", "to"}};
    setting.insert(setting.end(), clause.begin() + static_cast<std::ptrdiff_t>(value),
                   clause.begin() + static_cast<std::ptrdiff_t>(value + number->words));
    ClauseOutcome sized = read_set(setting, c.view);
    if (!place || !sized.is_result()) return place ? ClauseOutcome::not_mine() : sized;
    ScreenView after = c.view;
    for (const Action& action : sized.actions) apply_to_screen_view(after, action);
    ClauseOutcome placed = read_set(*place, after);
    if (!placed.is_result() || placed.actions.size() != 1 || !placed.actions.front().get_if<act::Set>() || placed.say)
        return ClauseOutcome::not_mine();
    sized.actions.push_back(std::move(placed.actions.front()));
    return sized;
}

// The clause steps in their order.
constexpr std::array<ClauseStep, 49> kClauseSteps = {
    help,                // 1 help phrases
    foreign_verbs,       // 2 refusal of foreign verbs
    choice_follow_up,    // 2b a follow-up naming an option of a choice
    recording_step,      // 2a recording, captions, zooms and highlights
    quit,                // 3 quit phrases
    home,                // 4 going home
    navigation,          // 5 showing and hiding the navigation
    theme,               // 6 light and dark theme
    about,               // 7 About phrases
    version,             // 8 the version
    screenshot,          // 9 screenshots
    copy,                // 10 copying the answer
    close,               // 11 closing things, going back
    compute_or_reset,    // 12 compute and reset
    tab,                 // 13 tabs
    drawn_figure,        // 13e a figure drawn, or shown by its axes or plane
    compared_value,      // 13f a value on screen compared with a bound
    value_range,         // 13c a range of values said for an input
    arithmetic_change,   // 13d an input changed by an arithmetic mark
    what_if,             // 13b a change or a setting supposed in a question
    output_at_position,  // 13a a value asked at a sample or another counted place
    screen_answer,       // 14 answers from the screen
    where_settle,        // 15 where a signal settles or crosses an axis
    said_measurement,    // 15a a value said as what was measured
    choose,              // 16 choosing a result
    said_polynomial,     // 17 polynomials said in words
    choice_by_option,    // 17a a choice named by its option alone
    said_position,       // 17b ordinals, moves to a number, where a response starts
    share_of_value,      // 18 an input set to a share of its value
    change,              // 19 changing an input
    set,                 // 20 setting an input
    said_choice,         // 21 a choice picked by a verb of choosing
    said_setting,        // 22 values before their names, specifications, kept inputs
    figure,              // 23 figures
    scroll,              // 24 scrolling
    resize,              // 25 resizing the window
    pause,               // 26 pausing
    solve_for,           // 27 solving for an input
    where_find,          // 28 where to find a capability
    step_size,           // 28a the size of the step said with "step" and a number
    shown_value,         // 28b a value of the page shown by its name
    search,              // 29 searching
    open,                // 30 opening a capability or a model
    output_by_name,      // 31 an output named by its words alone, with a question mark
    output_at_level,     // 31a an output of its own for the level named with it
    choice_with,         // 32 a choice and the settings said with it
    wished_setting,      // 33 a setting after a wish or an article
    settings_in_a_row,   // 34 settings said one after another without marks
    moved_to_value,      // 35 an input said to move to a value
};

ClauseOutcome planned_by_a_step(const Clause& clause, StepContext& c) {
    for (const ClauseStep step : kClauseSteps) {
        if (step == what_if) continue;
        if (ClauseOutcome outcome = step(clause, c); outcome.is_result()) return outcome;
    }
    return ClauseOutcome::not_mine();
}

CommandPlan refuse(std::string sentence) { return CommandPlan{std::move(sentence)}; }

// The question for the question reader; asked on a capability page, its
// reading's page starts from this page's values where they share inputs.
CommandPlan ask(std::string_view trimmed, const ScreenView& view) {
    Plan plan;
    plan.actions.push_back(act::Ask{std::string(trimmed), view.view == "capability"});
    return CommandPlan{std::move(plan)};
}

bool has_question_word(WordSpan words);
bool asks_anything(WordSpan words);

// A command nobody understood: a question for the question reader, or a
// refusal that quotes the clause no reader took when the command has more.
CommandPlan not_understood(WordSpan words, std::string_view trimmed, const ScreenView& view,
                           const Clause* clause = nullptr, bool several = false) {
    // "set the spring constant to 3 seconds": an order to set something,
    // with no question word, is no question for the question reader.
    const bool order = !words.empty() && (words[0].lower == "set" || words[0].lower == "change") &&
                       !asks_anything(words) && !has_question_word(words);
    if (reads_as_question(words) && !order) return ask(trimmed, view);
    if (clause && several)
        return refuse("Not understood: \"" + phrase_text(*clause) + "\" in \"" + std::string(trimmed) +
                      "\"; nothing was done. " + command_help_text(view));
    return refuse("Not understood: \"" + std::string(trimmed) + "\". " + command_help_text(view));
}

// Whether every word of `words` is a word of the capability's title, so
// that "phase at one frequency" continues "open the Bode magnitude and"
// while "compute" does not continue "open the DC gain and".
bool title_holds(std::string_view key, WordSpan words) {
    const IndexModel* index = index_model("control_systems");
    if (!index) return false;
    for (const IndexTopic& topic : index->topics)
        for (const IndexCap& cap : topic.caps) {
            if (cap.key != key) continue;
            const std::vector<std::string> title = intent_detail::text_stems(cap.title);
            for (const CommandWord& w : words)
                for (const std::string& stem : intent_detail::text_stems(w.lower))
                    if (std::find(title.begin(), title.end(), stem) == title.end()) return false;
            return true;
        }
    return false;
}

// Whether one word names capabilities rather than a quantity: no
// capability says a value with it whose title does not hold it ("routh" is
// in the Routh-Hurwitz test's output and title; "stable" and "bandwidth"
// name values of pages whose titles lack them).
bool names_only_capabilities(const CommandWord& word) {
    const IndexModel* index = index_model("control_systems");
    if (!index) return false;
    const std::vector<std::string> stems = intent_detail::text_stems(word.lower);
    const auto holds = [&](std::string_view text) {
        const std::vector<std::string> words = intent_detail::text_stems(text);
        return std::all_of(stems.begin(), stems.end(), [&](const std::string& stem) {
            return std::find(words.begin(), words.end(), stem) != words.end();
        });
    };
    for (const IndexTopic& topic : index->topics)
        for (const IndexCap& cap : topic.caps) {
            if (holds(cap.title)) continue;
            const CapData* data = cap_data("control_systems", cap.key);
            if (!data) continue;
            for (const Output& output : data->outputs)
                if (holds(output.meaning)) return false;
        }
    return true;
}

std::optional<std::string> only_title_holding_outside_parentheses(WordSpan words) {
    const IndexModel* index = index_model("control_systems");
    if (!index) return std::nullopt;
    std::optional<std::string> found;
    for (const IndexTopic& topic : index->topics)
        for (const IndexCap& cap : topic.caps) {
            std::string plain;
            int depth = 0;
            for (char ch : cap.title) {
                if (ch == '(') ++depth;
                if (depth == 0) plain += ch;
                if (ch == ')' && depth > 0) --depth;
            }
            const std::vector<std::string> title = intent_detail::text_stems(plain);
            const bool holds = std::all_of(words.begin(), words.end(), [&](const CommandWord& w) {
                const std::vector<std::string> stems = intent_detail::text_stems(w.lower);
                return std::all_of(stems.begin(), stems.end(), [&](const std::string& stem) {
                    return std::find(title.begin(), title.end(), stem) != title.end();
                });
            });
            if (!holds) continue;
            if (found) return std::nullopt;
            found = cap.key;
        }
    return found;
}

std::size_t titles_holding(WordSpan words) {
    const IndexModel* index = index_model("control_systems");
    if (!index) return 0;
    std::size_t count = 0;
    for (const IndexTopic& topic : index->topics)
        for (const IndexCap& cap : topic.caps)
            if (title_holds(cap.key, words)) ++count;
    return count;
}

// Whether the words go on a figure title that holds "and" ("damping" after
// "show the peak time over natural frequency and"): each of their words
// but the figure nouns and small words is a word of such a title.
bool continues_figure_title(const ScreenView& view, WordSpan words) {
    static constexpr std::array<std::string_view, 14> kFigureWords = {"figure",  "plot",    "graph", "chart", "diagram",
                                                                      "picture", "the",     "a",     "of",    "vs",
                                                                      "versus",  "against", "over",  "one"};
    std::vector<std::string> said;
    for (const CommandWord& w : words)
        if (!intent_detail::is_one_of(kFigureWords, w.lower))
            for (std::string& stem : intent_detail::text_stems(w.lower)) said.push_back(std::move(stem));
    if (said.empty()) return false;
    for (const std::string& title : view.figures) {
        const std::vector<std::string> stems = intent_detail::text_stems(title);
        if (std::find(stems.begin(), stems.end(), "and") == stems.end()) continue;
        if (std::all_of(said.begin(), said.end(), [&](const std::string& stem) {
                return std::find(stems.begin(), stems.end(), stem) != stems.end();
            }))
            return true;
    }
    return false;
}

// Whether a clause asks for a value: "what is ...", "how much ...", "tell me ...".
bool asks_a_value(WordSpan clause) {
    static constexpr std::array<std::string_view, 6> kHeads = {"what", "what's", "whats", "how", "tell", "give"};
    return !clause.empty() && intent_detail::is_one_of(kHeads, clause[0].lower);
}

// Whether a clause is a unit alone after "in": "in percent", "in dB", "in degrees".
bool names_a_unit(WordSpan clause) {
    if (clause.size() < 2 || clause.size() > 3 || clause[0].lower != "in") return false;
    const std::string& unit = clause[1].lower;
    if (unit == "percent" || unit == "%" || unit == "db" || unit == "decibels") return clause.size() == 2;
    std::string rest;
    for (const CommandWord& w : clause.subspan(1)) rest += (rest.empty() ? "" : " ") + w.raw;
    return kz::read_written_unit(rest).has_value();
}

// Numbers with a unit other than "%" that do not continue a number begun at
// the word before.
std::size_t count_quantities(WordSpan words) {
    std::size_t count = 0;
    bool number_before = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto number = parse_number_words(words, i);
        if (number && number->unit && *number->unit != "%" && !number_before) ++count;
        number_before = number.has_value();
    }
    return count;
}

// Whether a command holds a "?", "what", "how", "which" or a verb that asks
// for a result ("find", "compute"): with two quantities said, such a command
// may be a question for the question reader. The short forms "what's" and
// "whats" are not among them, unlike the asking words.
bool has_question_word(WordSpan words) {
    static constexpr std::array<std::string_view, 9> kWords = {"?",       "how",      "what",      "find",     "which",
                                                               "compute", "estimate", "calculate", "determine"};
    for (const CommandWord& w : words)
        for (std::string_view q : kWords)
            if (w.lower == q) return true;
    return false;
}

// Whether a symbol is an input of some capability of the model, read once.
bool is_model_input_symbol(std::string_view symbol) {
    static const std::vector<std::string> symbols = [] {
        std::vector<std::string> out;
        const IndexModel* index = index_model("control_systems");
        if (!index) return out;
        for (const IndexTopic& topic : index->topics)
            for (const IndexCap& cap : topic.caps)
                if (const auto page = load_capability_page(cap.key))
                    for (const PageInput& input : page->inputs) out.push_back(input.symbol);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }();
    return std::binary_search(symbols.begin(), symbols.end(), symbol);
}

// "wn = 8 rad/s also" on a page without wn: a clause that is only an
// assignment of an input symbol of the model that this page does not take
// is refused with the page's inputs, never handed on as a question. None for
// any other clause.
std::optional<std::string> foreign_assignment(const Clause& clause, const ScreenView& view) {
    static constexpr std::array<std::string_view, 6> kAfter = {"also", "too", "please", "now", "instead", "."};
    if (view.view != "capability" || view.inputs.empty() || clause.size() < 3 || clause[1].lower != "=")
        return std::nullopt;
    const auto number = parse_number_words(clause, 2);
    if (!number) return std::nullopt;
    for (std::size_t i = 2 + number->words; i < clause.size(); ++i)
        if (!intent_detail::is_one_of(kAfter, clause[i].lower)) return std::nullopt;
    const std::string& symbol = clause[0].raw;
    if (std::any_of(view.inputs.begin(), view.inputs.end(), [&](const ScreenInput& in) { return in.symbol == symbol; }))
        return std::nullopt;
    if (!is_model_input_symbol(symbol)) return std::nullopt;
    return "this page has no input " + symbol + "; its inputs are " + input_symbols_text(view.inputs);
}

// Whether every word of a name is a word of the meaning of some input or
// output of the model: a quantity the model knows ("derivative time"), not
// a word of something else ("font size").
bool names_model_quantity(WordSpan name) {
    const IndexModel* index = index_model("control_systems");
    if (!index) return false;
    const auto holds = [&](std::string_view meaning) {
        const std::vector<std::string> words = intent_detail::text_stems(meaning);
        for (const CommandWord& w : name)
            for (const std::string& stem : intent_detail::text_stems(w.lower))
                if (std::find(words.begin(), words.end(), stem) == words.end()) return false;
        return true;
    };
    for (const IndexTopic& topic : index->topics)
        for (const IndexCap& cap : topic.caps) {
            if (const CapData* data = cap_data("control_systems", cap.key))
                for (const Output& output : data->outputs)
                    if (holds(output.meaning)) return true;
            if (const auto page = load_capability_page(cap.key))
                for (const PageInput& input : page->inputs)
                    if (holds(input.meaning)) return true;
        }
    return false;
}

// "set the derivative time to 2 s" on a page without one: a setting of a
// number to a quantity of the model, named in two words or more, that no
// input of the page is is refused
// with the page's inputs, never handed on as a question, which another
// capability would answer. None for any other clause.
std::optional<std::string> setting_of_no_input(const Clause& clause, const ScreenView& view) {
    static constexpr std::array<std::string_view, 2> kVerbs = {"set", "change"};
    static constexpr std::array<std::string_view, 2> kEnds = {"to", "="};
    static constexpr std::array<std::string_view, 4> kSmall = {"the", "a", "an", "its"};
    if (view.view != "capability" || view.inputs.empty() || clause.size() < 4 ||
        !intent_detail::is_one_of(kVerbs, clause[0].lower))
        return std::nullopt;
    Clause name;
    std::size_t i = 1;
    for (; i < clause.size() && !intent_detail::is_one_of(kEnds, clause[i].lower); ++i)
        if (!intent_detail::is_one_of(kSmall, clause[i].lower)) name.push_back(clause[i]);
    // A one-word name ("zero", "u") is too loose to call a quantity, unless
    // the value is said with a unit ("set the mass to 3 kg"); the setting
    // reader judges the others by their symbols.
    if (name.empty() || i + 1 >= clause.size()) return std::nullopt;
    const auto number = parse_number_words(clause, i + 1);
    if (!number) return std::nullopt;
    if (name.size() < 2 &&
        (!number->unit || *number->unit == "%" || name[0].lower.size() < 4 ||
         !std::all_of(name[0].lower.begin(), name[0].lower.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; })))
        return std::nullopt;
    if (!match_input(view.inputs, name).none() || !names_model_quantity(name)) return std::nullopt;
    return "this page has no input \"" + phrase_text(name) + "\"; its inputs are " + input_symbols_text(view.inputs);
}

// Whether a clause only says the values stay as they are ("with the
// reaction-curve numbers as they are", "keeping the inputs unchanged"): it
// qualifies the clause after it and asks nothing itself.
bool keeps_values(WordSpan clause) {
    static constexpr std::array<std::string_view, 4> kHeads = {"with", "keeping", "keep", "leaving"};
    static constexpr std::array<std::string_view, 6> kEnds = {"as they are",   "as it is",  "as is",
                                                              "as they stand", "unchanged", "as they were"};
    if (clause.size() < 3 || !intent_detail::is_one_of(kHeads, clause[0].lower)) return false;
    for (std::string_view end : kEnds) {
        const auto at = find_phrase(clause, end);
        const std::size_t length = static_cast<std::size_t>(std::count(end.begin(), end.end(), ' ')) + 1;
        if (at && *at > 1 && *at + length == clause.size()) return true;
    }
    return false;
}

// Whether a command asks something: a question mark or an asking word.
bool asks_anything(WordSpan words) {
    return std::any_of(words.begin(), words.end(), [](const CommandWord& w) {
        return w.lower == "?" || intent_detail::is_one_of(intent_detail::kAskingWords, w.lower);
    });
}

// The words before the steps of a recording that end the command ("...,
// compute, and zoom in on the answer for three seconds"): those steps say
// nothing of a question, so whether the command ends with a bare compute is
// read without them.
std::vector<CommandWord> before_recording_steps(std::vector<CommandWord> words, const ScreenView& view) {
    static constexpr std::array<std::string_view, 5> kCuts = {",", ";", "and", "then", "."};
    for (bool cut = true; cut;) {
        cut = false;
        for (std::size_t p = words.size(); p-- > 0;) {
            if (!intent_detail::is_one_of(kCuts, words[p].lower)) continue;
            if (p + 1 >= words.size()) break;
            ScreenView trial = view;
            if (!read_recording_step(WordSpan(words).subspan(p + 1), trial).is_result()) break;
            while (p > 0 && intent_detail::is_one_of(kCuts, words[p - 1].lower)) --p;
            words.resize(p);
            cut = true;
            break;
        }
    }
    return words;
}

// "the second chart, bigger", "show figure 2 and make it bigger": a figure
// shown by one clause and enlarged by the next is enlarged, which shows it;
// the step that only showed it goes.
void drop_figure_enlarged_next(std::vector<Action>& actions, const Action& next) {
    const auto* enlarge = next.get_if<act::Enlarge>();
    if (!enlarge || actions.empty()) return;
    const auto* figure = actions.back().get_if<act::Figure>();
    if (!figure) return;
    const auto* shown = std::get_if<ItemRef::Number>(&figure->which.value);
    const auto* enlarged = std::get_if<ItemRef::Number>(&enlarge->which.value);
    if (shown && enlarged && shown->n == enlarged->n) actions.pop_back();
}

// "open the Nyquist criterion with K = 2 and G(s) = 1/(s-1)", "Nyquist
// criterion for G(s) = 1/(s-1) with K = 2": a capability's name, then
// "with" or "for" and an assignment of one of its inputs, is cut before the
// assignment, so that the page opens and the settings are read on it as
// they are after a comma. Only where the words before open one capability.
void cut_settings_after_a_name(std::vector<Clause>& clauses, std::vector<bool>& after_and, const ScreenView& view) {
    // Whether an assignment starts at `i`: a name of letters, or a function
    // of s or z ("G(s)"), then "="; in a clause that says "open" or a move
    // to a page, also a name and its value ("open ... with Ku 8", "take me
    // to Ackermann's formula with alpha 1, 6, 9", "with a Ku of 8").
    static constexpr std::array<std::string_view, 6> kOpening = {"open", "go", "take", "navigate", "jump", "head"};
    const auto assignment_at = [](const Clause& clause, std::size_t i) {
        const bool opening = !clause.empty() && intent_detail::is_one_of(kOpening, clause[0].lower);
        if (opening && i < clause.size() && (clause[i].lower == "a" || clause[i].lower == "an")) ++i;
        if (opening && i + 1 < clause.size() && !intent_detail::is_input_stop_word(clause[i].lower)) {
            std::size_t value = i + 1;
            if (clause[value].lower == "of" || clause[value].lower == "to") ++value;
            if (value < clause.size() &&
                (parse_number_words(WordSpan(clause), value) || clause[value].lower.starts_with("[") ||
                 clause[value].lower.starts_with("eye") || clause[value].lower.starts_with("diag")))
                return true;
        }
        if (i >= clause.size() || clause[i].raw.empty() || clause[i].raw.size() > 8 ||
            !std::isalpha(static_cast<unsigned char>(clause[i].raw[0])) ||
            intent_detail::is_input_stop_word(clause[i].lower))
            return false;
        if (!std::all_of(clause[i].raw.begin(), clause[i].raw.end(),
                         [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; }))
            return false;
        std::size_t at = i + 1;
        if (at + 2 < clause.size() && clause[at].lower == "(" &&
            (clause[at + 1].lower == "s" || clause[at + 1].lower == "z") && clause[at + 2].lower == ")")
            at += 3;
        return at + 1 < clause.size() && clause[at].lower == "=";
    };
    for (std::size_t c = 0; c < clauses.size(); ++c) {
        const Clause& clause = clauses[c];
        for (std::size_t w = 2; w + 2 < clause.size(); ++w) {
            if ((clause[w].lower != "with" && clause[w].lower != "for") || !assignment_at(clause, w + 1)) continue;
            Clause head(clause.begin(), clause.begin() + static_cast<std::ptrdiff_t>(w));
            ClauseOutcome opened = read_open(head, {});
            if (opened.is_not_mine() && view.view != "capability") {
                Clause said = {CommandWord{"open", "open"}};
                said.insert(said.end(), head.begin(), head.end());
                opened = read_open(said, {});
            }
            const act::Open* open =
                opened.is_result() && opened.actions.size() == 1 ? opened.actions[0].get_if<act::Open>() : nullptr;
            if (!open || !open->capability) break;
            Clause settings(clause.begin() + static_cast<std::ptrdiff_t>(w + 1), clause.end());
            clauses[c] = std::move(head);
            clauses.insert(clauses.begin() + static_cast<std::ptrdiff_t>(c + 1), std::move(settings));
            after_and.insert(after_and.begin() + static_cast<std::ptrdiff_t>(c + 1), false);
            break;
        }
    }
}

// "at 5 rad/s what's the phase?", "for t = 3 what's y", "with K = 0.5 is it
// stable?": a place or a supposition with its number said first, without a
// comma, before a question, is cut before the question, so that the two are
// read as they are with the comma ("at 5 rad/s, what's the phase?").
void cut_supposition_before_question(std::vector<Clause>& clauses, std::vector<bool>& after_and) {
    static constexpr std::array<std::string_view, 9> kSupposing = {"at",    "for",      "with",    "if",       "when",
                                                                   "given", "assuming", "suppose", "supposing"};
    static constexpr std::array<std::string_view, 7> kAsking = {"what",  "what's", "whats", "how",
                                                                "which", "tell",   "give"};
    static constexpr std::array<std::string_view, 3> kIs = {"is", "are", "would"};
    static constexpr std::array<std::string_view, 5> kSubjects = {"it", "this", "that", "the", "they"};
    for (std::size_t c = 0; c < clauses.size(); ++c) {
        const Clause& clause = clauses[c];
        if (clause.size() < 4 || !intent_detail::is_one_of(kSupposing, clause[0].lower)) continue;
        // The supposition ends with its number, or the number and its unit
        // ("at 5 rad/s", "with K = 0.5"): "with 12 as Ku" is not cut so.
        std::optional<std::size_t> number_end;
        for (std::size_t i = 1; i + 1 < clause.size(); ++i) {
            const std::string& w = clause[i].lower;
            const bool asks =
                intent_detail::is_one_of(kAsking, w) ||
                (intent_detail::is_one_of(kIs, w) && intent_detail::is_one_of(kSubjects, clause[i + 1].lower));
            if (number_end && asks) {
                if (*number_end != i) break;
                Clause question(clause.begin() + static_cast<std::ptrdiff_t>(i), clause.end());
                clauses[c].resize(i);
                clauses.insert(clauses.begin() + static_cast<std::ptrdiff_t>(c + 1), std::move(question));
                after_and.insert(after_and.begin() + static_cast<std::ptrdiff_t>(c + 1), false);
                ++c;
                break;
            }
            if (is_plain_number(w)) {
                const auto said = parse_number_words(clause, i);
                number_end = i + (said ? said->words : 1);
            }
        }
    }
}

// Whether a clause only asks back for what was just named: "what is it",
// "what's that", "what is its value".
bool asks_back_for_it(WordSpan clause) {
    static constexpr std::array<std::string_view, 3> kWhat = {"what", "what's", "whats"};
    static constexpr std::array<std::string_view, 8> kBack = {"it",  "that", "its", "value",
                                                              "the", "then", "is",  "exactly"};
    if (clause.size() < 2 || !intent_detail::is_one_of(kWhat, clause[0].lower)) return false;
    bool named = false;
    for (const CommandWord& w : clause.subspan(1)) {
        if (w.lower == "?") continue;
        if (!intent_detail::is_one_of(kBack, w.lower)) return false;
        named = named || w.lower == "it" || w.lower == "that" || w.lower == "its";
    }
    return named;
}

// The clauses of a command, planned one after another against the view.
// The verbs of a change by an amount that a following clause of a name and
// an amount alone shares.
constexpr std::array<std::string_view, 14> kSharedChangeVerbs = {"increase", "decrease", "raise",  "lower", "reduce",
                                                                 "cut",      "boost",    "drop",   "bump",  "shorten",
                                                                 "lengthen", "multiply", "divide", "scale"};

// Puts the verb of `previous` ("increase Kp by 1") before `clause` when the
// clause is the name of an input of the page, "by" and an amount ("Ki by
// 2"), so that it reads as the same change.
void carry_verb_of_change(const Clause& previous, Clause& clause, const ScreenView& view) {
    if (previous.size() < 4 || !intent_detail::is_one_of(kSharedChangeVerbs, previous[0].lower) ||
        std::none_of(previous.begin(), previous.end(), [](const CommandWord& w) { return w.lower == "by"; }))
        return;
    if (view.view != "capability" || clause.size() < 3 || intent_detail::is_one_of(kSharedChangeVerbs, clause[0].lower))
        return;
    std::size_t by = 1;
    while (by < clause.size() && clause[by].lower != "by") ++by;
    if (by + 1 >= clause.size()) return;
    const auto amount = parse_number_words(clause, by + 1);
    if (!amount) return;
    std::size_t end = by + 1 + amount->words;
    if (end < clause.size() && (clause[end].lower == "%" || clause[end].lower == "percent")) ++end;
    if (end != clause.size()) return;
    if (!match_input(view.inputs, WordSpan(clause).first(by)).input()) return;
    clause.insert(clause.begin(), previous[0]);
}

// Puts the place that ends `next` ("phase at 2 rad/s?") after `clause`
// when `clause` is a value asked from the screen with no place, number or
// verb of its own ("magnitude"): the place said once is that of both.
void share_place_of_next(Clause& clause, const Clause& next, const ScreenView& view) {
    if (view.view != "capability" || clause.empty() || next.size() < 3) return;
    std::size_t end = next.size();
    while (end > 0 && next[end - 1].lower == "?") --end;
    std::size_t at = end;
    while (at > 1 && next[at - 1].lower != "at") --at;
    if (at <= 1) return;
    const auto place = parse_number_words(next, at);
    if (!place || !place->unit || at + place->words != end) return;
    if (std::any_of(clause.begin(), clause.end(), [](const CommandWord& w) {
            return w.lower == "at" || w.lower == "=" || w.lower == "for" || is_plain_number(w.lower);
        }))
        return;
    // A bare name ("magnitude") is asked as "what is" asks it.
    Clause asked = clause;
    if (!asks_a_value(clause)) asked.insert(asked.begin(), {CommandWord{"what", "what"}, CommandWord{"is", "is"}});
    ScreenView trial = view;
    const ClauseOutcome alone = answer_from_screen(asked, trial);
    if (!alone.is_result() || !alone.actions.empty() || !alone.say) return;
    Clause placed = asked;
    placed.insert(placed.end(), next.begin() + static_cast<std::ptrdiff_t>(at - 1), next.end());
    trial = view;
    const ClauseOutcome there = answer_from_screen(placed, trial);
    if (!there.is_result() || there.actions.size() != 1 || !there.say) return;
    clause = std::move(placed);
}

CommandPlan plan_clauses(const std::vector<CommandWord>& words, std::string_view trimmed, ScreenView view) {
    std::vector<bool> after_and;
    std::vector<Clause> clauses = split_clauses(words, &after_and);
    cut_supposition_before_question(clauses, after_and);
    cut_settings_after_a_name(clauses, after_and, view);
    // "gain and phase margins", "natural frequency and damping of a
    // mass-spring-damper", "peak time from zeta and wn": off a capability
    // page, two clauses joined by "and" that are one capability's title, or
    // the name of what it computes, said without a verb open it, as they do
    // said whole.
    if (view.view != "capability" && clauses.size() == 2 && after_and[1] && read_open(clauses[0], {}).is_not_mine()) {
        Clause merged = clauses[0];
        merged.push_back(CommandWord{"and", "and"});
        merged.insert(merged.end(), clauses[1].begin(), clauses[1].end());
        ScreenView trial = view;
        const std::vector<std::string> none;
        const StepContext whole{trial, none, false, false, true, {}, true};
        ClauseOutcome named = bare_title(merged, whole);
        if (!named.is_result()) named = output_name_alone(merged, whole);
        if (named.is_result() && named.actions.size() == 1)
            if (const act::Open* open = named.actions[0].get_if<act::Open>(); open && open->capability)
                return CommandPlan{Plan{std::move(named.actions), std::nullopt}};
    }
    Plan plan;
    // Where the plan stood before the last clause that a search took, for a
    // search phrase cut at its "and" ("search for gain and phase margins").
    struct Before {
        ScreenView view;
        std::size_t actions = 0;
        std::optional<std::string> say;
    };
    std::optional<Before> before_search;
    bool opened_before = false;  // the clause before opened one capability page
    for (std::size_t i = 0; i < clauses.size(); ++i) {
        // "increase Kp by 1 and Ki by 2", "reduce wn by 1, zeta by 0.1": a
        // name and an amount after "by", with no verb of their own, change
        // as the clause before them says; never set to the amount.
        if (i > 0) carry_verb_of_change(clauses[i - 1], clauses[i], view);
        // A name with "and" in it ("open the Bode magnitude and phase at one
        // frequency") was cut in two: the whole name is read when it opens a
        // capability outright.
        if (i + 1 < clauses.size() && after_and[i + 1] && !read_open(clauses[i], {}).is_not_mine()) {
            Clause merged = clauses[i];
            merged.push_back(CommandWord{"and", "and"});
            merged.insert(merged.end(), clauses[i + 1].begin(), clauses[i + 1].end());
            const auto later = later_clause_symbols(std::span<const Clause>(clauses).subspan(i + 2));
            ClauseOutcome whole = read_open(merged, later, search_rows, i + 2 < clauses.size());
            const act::Open* opened =
                whole.is_result() && whole.actions.size() == 1 ? whole.actions[0].get_if<act::Open>() : nullptr;
            if (opened && opened->capability && title_holds(*opened->capability, clauses[i + 1])) {
                clauses[i] = std::move(merged);
                clauses.erase(clauses.begin() + static_cast<std::ptrdiff_t>(i + 1));
                after_and.erase(after_and.begin() + static_cast<std::ptrdiff_t>(i + 1));
                apply_to_screen_view(view, whole.actions[0]);
                plan.actions.push_back(std::move(whole.actions[0]));
                before_search.reset();
                opened_before = true;
                continue;
            }
        }
        // "how much does it overshoot, in percent?": a unit after a comma
        // qualifies the question before it.
        if (i + 1 < clauses.size() && !after_and[i + 1] && asks_a_value(clauses[i]) && names_a_unit(clauses[i + 1])) {
            clauses[i].insert(clauses[i].end(), clauses[i + 1].begin(), clauses[i + 1].end());
            clauses.erase(clauses.begin() + static_cast<std::ptrdiff_t>(i + 1));
            after_and.erase(after_and.begin() + static_cast<std::ptrdiff_t>(i + 1));
        }
        // A figure title with "and" in it ("show the peak time over natural
        // frequency and damping") was cut in two: the whole title is read
        // when it names a figure.
        if (i + 1 < clauses.size() && after_and[i + 1] && continues_figure_title(view, clauses[i + 1])) {
            Clause merged = clauses[i];
            merged.push_back(CommandWord{"and", "and"});
            merged.insert(merged.end(), clauses[i + 1].begin(), clauses[i + 1].end());
            ScreenView trial = view;
            ClauseOutcome whole = read_figure_command(merged, trial);
            if (whole.is_result()) {
                view = std::move(trial);
                clauses[i] = std::move(merged);
                clauses.erase(clauses.begin() + static_cast<std::ptrdiff_t>(i + 1));
                after_and.erase(after_and.begin() + static_cast<std::ptrdiff_t>(i + 1));
                for (Action& action : whole.actions) {
                    apply_to_screen_view(view, action);
                    plan.actions.push_back(std::move(action));
                }
                if (whole.say) plan.say = plan.say ? *plan.say + " " + *whole.say : std::move(*whole.say);
                before_search.reset();
                continue;
            }
        }
        if (i + 1 < clauses.size() && !after_and[i + 1] && keeps_values(clauses[i])) continue;
        // "magnitude and phase at 2 rad/s?", "what are y and the error at 3
        // s": a place said after the last of values joined by "and" is the
        // place of each of them, so a value asked before it is asked there
        // too, never said where the page stands now.
        if (i + 1 < clauses.size() && after_and[i + 1]) share_place_of_next(clauses[i], clauses[i + 1], view);
        // "I need the phase margin, what is it?": a question back for "it"
        // after a clause that said something asks for what was just said.
        if (i > 0 && plan.say && asks_back_for_it(clauses[i])) continue;
        const std::vector<std::string> later = later_clause_symbols(std::span<const Clause>(clauses).subspan(i + 1));
        StepContext context{
            view,
            later,
            i + 1 < clauses.size(),
            std::any_of(words.begin(), words.end(), [](const CommandWord& w) { return w.lower == "?"; }),
            clauses.size() == 1,
            std::span<const Clause>(clauses).subspan(i + 1),
            i == 0};
        const Before here{view, plan.actions.size(), plan.say};
        std::optional<std::size_t> taken;
        // A clause no step takes is read again without the value it says
        // is replaced ("PID instead of PI").
        std::optional<Clause> restated;
        for (int attempt = 0; attempt < 2 && !taken; ++attempt) {
            if (attempt == 1 && !(restated = without_old_value(clauses[i]))) break;
            const Clause& clause = attempt == 0 ? clauses[i] : *restated;
            for (std::size_t s = 0; s < kClauseSteps.size(); ++s) {
                ClauseOutcome outcome = kClauseSteps[s](clause, context);
                if (outcome.is_not_mine()) continue;
                if (outcome.is_failure()) return refuse(std::move(outcome.failure));
                for (Action& action : outcome.actions) {
                    // The place a value before this one was asked at, set again.
                    if (i > 0 && !plan.actions.empty() && action.get_if<act::Set>() && plan.actions.back() == action &&
                        plan.say)
                        continue;
                    apply_to_screen_view(view, action);
                    drop_figure_enlarged_next(plan.actions, action);
                    plan.actions.push_back(std::move(action));
                }
                if (outcome.say) plan.say = plan.say ? *plan.say + " " + *outcome.say : std::move(*outcome.say);
                taken = s;
                break;
            }
        }
        if (!taken && before_search && after_and[i]) {
            // The search reads the words after its "and" too.
            Clause merged = clauses[i - 1];
            merged.push_back(CommandWord{"and", "and"});
            merged.insert(merged.end(), clauses[i].begin(), clauses[i].end());
            view = before_search->view;
            plan.actions.resize(before_search->actions);
            plan.say = before_search->say;
            ClauseOutcome outcome = read_search(merged);
            for (Action& action : outcome.actions) {
                apply_to_screen_view(view, action);
                plan.actions.push_back(std::move(action));
            }
            clauses[i] = std::move(merged);
            before_search.reset();
            continue;
        }
        // "show me the bode point page and then the margins page", "open
        // the peak time page, then the overshoot one": a page named after
        // a clause that opened one, with no verb of its own, opens too, in
        // the order said; only when it opens one capability outright, and
        // never for a question or a clause with a number, which say
        // something of the page opened.
        if (!taken && opened_before && !context.question_mark && !asks_anything(clauses[i]) &&
            !has_question_word(clauses[i]) && !has_question_mark_or_number(clauses[i])) {
            Clause as_open = clauses[i];
            as_open.insert(as_open.begin(), CommandWord{"open", "open"});
            ClauseOutcome next = read_open(as_open, later, search_rows, context.more_clauses);
            const act::Open* page =
                next.is_result() && next.actions.size() == 1 ? next.actions[0].get_if<act::Open>() : nullptr;
            if (page && page->capability) {
                apply_to_screen_view(view, next.actions[0]);
                plan.actions.push_back(std::move(next.actions[0]));
                before_search.reset();
                continue;
            }
            // A name that fits several pages refuses the sentence, naming
            // them, as it does said first with clauses after it.
            const bool searched = next.is_result() && !next.actions.empty() && next.say &&
                                  std::all_of(next.actions.begin(), next.actions.end(),
                                              [](const Action& a) { return a.get_if<act::Search>() != nullptr; });
            if (searched) {
                std::string fits = *next.say;
                if (const std::size_t cut = fits.find(" The search shows"); cut != std::string::npos) fits.resize(cut);
                if (!fits.empty() && fits[0] >= 'A' && fits[0] <= 'Z') fits[0] = static_cast<char>(fits[0] - 'A' + 'a');
                return refuse("Nothing was done: in \"" + phrase_text(clauses[i]) + "\", " + fits +
                              " Say which one to open.");
            }
        }
        // A clause no step takes drops what the earlier clauses planned.
        if (!taken) {
            if (auto foreign = foreign_assignment(clauses[i], view); foreign && !asks_anything(words))
                return refuse(std::move(*foreign));
            if (auto missing = setting_of_no_input(clauses[i], view); missing && !asks_anything(words))
                return refuse(std::move(*missing));
            return not_understood(words, trimmed, view, &clauses[i], clauses.size() > 1);
        }
        before_search.reset();
        if (kClauseSteps[*taken] == search) before_search = here;
        opened_before = plan.actions.size() == here.actions + 1 && plan.actions.back().get_if<act::Open>() &&
                        plan.actions.back().get_if<act::Open>()->capability;
    }
    if (!plan.actions.empty() || plan.say) return CommandPlan{std::move(plan)};
    return not_understood(words, trimmed, view);
}

// A matrix said row by row across clauses ("A first row 0 1, second row -2
// -3", "row 1 of A is 0 1 and row 2 is -2 -3", "A's rows are 0 1 and -2 -3"):
// the rows would land in separate clauses, so they are read from the whole
// sentence first and put back as one setting of the matrix.
struct MatrixRows {
    std::size_t begin = 0, end = 0;  // the words the rows take
    std::string name;
    std::vector<std::pair<std::size_t, std::vector<std::string>>> rows;  // row number (from 1), entries
};

bool is_row_cut(const CommandWord& w) { return w.lower == "," || w.lower == ";" || w.lower == "and"; }

// The row number an ordinal or "row N" says: "first" to "sixth", "1st" to
// "6th", or a whole number.
std::optional<std::size_t> row_number_word(std::string_view w) {
    static constexpr std::array<std::string_view, 6> kWords = {"first", "second", "third", "fourth", "fifth", "sixth"};
    static constexpr std::array<std::string_view, 6> kShort = {"1st", "2nd", "3rd", "4th", "5th", "6th"};
    for (std::size_t i = 0; i < kWords.size(); ++i)
        if (w == kWords[i] || w == kShort[i]) return i + 1;
    return std::nullopt;
}

// The entries from `i` on: plain numbers, read until a word that is none.
std::size_t read_row_entries(WordSpan words, std::size_t i, std::vector<std::string>& entries) {
    while (i < words.size()) {
        const auto number = parse_number_words(words, i);
        if (!number || number->unit) break;
        entries.push_back(number->text);
        i += number->words;
    }
    return i;
}

// One row at `i`: ["the"] ORDINAL "row" | "row" N, then ["of" NAME], then
// ["is" | "=" | ":"], then its entries. The index after it, or none.
std::optional<std::size_t> read_row_item(WordSpan words, std::size_t i, MatrixRows& out) {
    if (i < words.size() && words[i].lower == "the") ++i;
    if (i + 1 >= words.size()) return std::nullopt;
    std::optional<std::size_t> number;
    if (words[i + 1].lower == "row" && (number = row_number_word(words[i].lower))) {
        i += 2;
    } else if (words[i].lower == "row" && is_plain_number(words[i + 1].lower)) {
        const double said = intent_detail::read_decimal(words[i + 1].lower).value_or(0.0);
        if (said < 1 || said > 16 || said != std::floor(said)) return std::nullopt;
        number = static_cast<std::size_t>(said);
        i += 2;
    } else {
        return std::nullopt;
    }
    if (i + 1 < words.size() && words[i].lower == "of") {
        if (!out.name.empty() && out.name != words[i + 1].raw) return std::nullopt;
        out.name = words[i + 1].raw;
        i += 2;
    }
    if (i < words.size() && (words[i].lower == "is" || words[i].lower == "=" || words[i].lower == ":")) ++i;
    std::vector<std::string> entries;
    const std::size_t after = read_row_entries(words, i, entries);
    if (entries.empty()) return std::nullopt;
    out.rows.emplace_back(*number, std::move(entries));
    return after;
}

// The rows said from `begin`, which starts the sentence or follows a cut.
std::optional<MatrixRows> rows_from(WordSpan words, std::size_t begin) {
    MatrixRows rows;
    rows.begin = begin;
    std::size_t i = begin;
    if (i < words.size() && words[i].lower == "set") ++i;
    // "A's rows are 0 1 and -2 -3", "the rows of A are ...": rows in order.
    const auto rows_in_order = [&](std::size_t at) -> std::optional<MatrixRows> {
        if (at >= words.size() || (words[at].lower != "are" && words[at].lower != "=" && words[at].lower != ":"))
            return std::nullopt;
        ++at;
        for (std::size_t n = 1;; ++n) {
            std::vector<std::string> entries;
            const std::size_t after = read_row_entries(words, at, entries);
            if (entries.empty()) break;
            rows.rows.emplace_back(n, std::move(entries));
            rows.end = at = after;
            if (at + 1 < words.size() && is_row_cut(words[at]) && parse_number_words(words, at + 1))
                ++at;
            else
                break;
        }
        if (rows.rows.empty()) return std::nullopt;
        return rows;
    };
    if (i + 1 < words.size() && words[i].raw.ends_with("'s") && words[i].raw.size() > 2 &&
        words[i + 1].lower == "rows") {
        rows.name = words[i].raw.substr(0, words[i].raw.size() - 2);
        return rows_in_order(i + 2);
    }
    if (i + 3 < words.size() && words[i].lower == "the" && words[i + 1].lower == "rows" && words[i + 2].lower == "of") {
        rows.name = words[i + 3].raw;
        return rows_in_order(i + 4);
    }
    // "A first row 0 1": the name before the first row.
    if (i + 1 < words.size() && (words[i + 1].lower == "row" || row_number_word(words[i + 1].lower)) &&
        words[i].lower != "the" && !row_number_word(words[i].lower) && words[i].lower != "row")
        rows.name = words[i++].raw;
    auto next = read_row_item(words, i, rows);
    if (!next) return std::nullopt;
    rows.end = *next;
    while (rows.end < words.size() && is_row_cut(words[rows.end])) {
        std::size_t at = rows.end;
        while (at < words.size() && is_row_cut(words[at])) ++at;
        next = read_row_item(words, at, rows);
        if (!next) break;
        rows.end = *next;
    }
    return rows;
}

// The sentence with an input's symbol said as an owner ("set R's value to
// 3", "double tau's value") put as the symbol itself; the words of names
// take "value" beside it.
std::vector<CommandWord> without_possessive_symbols(std::vector<CommandWord> words, const ScreenView& view) {
    for (CommandWord& w : words) {
        for (std::string_view mark : {std::string_view("'s"), std::string_view("\u2019s")}) {
            if (w.raw.size() <= mark.size() || !w.raw.ends_with(mark)) continue;
            const std::string base = w.raw.substr(0, w.raw.size() - mark.size());
            if (std::any_of(view.inputs.begin(), view.inputs.end(),
                            [&](const ScreenInput& input) { return input.symbol == base; }))
                w = CommandWord{kz::lower_text(base), base};
        }
    }
    return words;
}

// The sentence with a matrix said row by row put as one setting ("set A to
// [[0, 1], [-2, -3]]"), the sentence as it is when it says no rows, or the
// refusal of rows that are not a whole matrix: a row missing or said twice,
// or rows of different lengths.
std::variant<std::vector<CommandWord>, std::string> with_matrix_rows(std::vector<CommandWord> words,
                                                                     const ScreenView& view) {
    if (view.view != "capability") return words;
    for (std::size_t begin = 0; begin < words.size(); ++begin) {
        if (begin > 0 && !is_row_cut(words[begin - 1]) && words[begin - 1].lower != "then") continue;
        auto rows = rows_from(words, begin);
        if (!rows || rows->name.empty()) continue;
        const auto input = std::find_if(view.inputs.begin(), view.inputs.end(),
                                        [&](const ScreenInput& in) { return in.symbol == rows->name; });
        if (input == view.inputs.end() || input->value.find(';') == std::string::npos) continue;
        const std::string& name = rows->name;
        std::sort(rows->rows.begin(), rows->rows.end());
        for (std::size_t r = 0; r < rows->rows.size(); ++r)
            if (rows->rows[r].first != r + 1)
                return "the rows of " + name + " must be said from the first on, each once; row " +
                       (rows->rows[r].first > r + 1 ? std::to_string(r + 1) + " is missing"
                                                    : std::to_string(rows->rows[r].first) + " is said twice");
        const std::size_t columns = rows->rows.front().second.size();
        for (const auto& [number, entries] : rows->rows)
            if (entries.size() != columns)
                return "the rows of " + name + " differ in length: row 1 has " + std::to_string(columns) +
                       " entries, row " + std::to_string(number) + " has " + std::to_string(entries.size());
        if (rows->rows.size() == 1)
            return "only row 1 of " + name + " was said: say every row (\"set " + name + " to 0 1; -2 -3\")";
        // A matrix shown square stays square: every row is said.
        const std::size_t shown_rows =
            static_cast<std::size_t>(std::count(input->value.begin(), input->value.end(), ';')) + 1;
        const std::string first_row = input->value.substr(0, input->value.find(';'));
        std::vector<CommandWord> shown = command_words(space_marks(first_row));
        const std::size_t shown_columns = static_cast<std::size_t>(
            std::count_if(shown.begin(), shown.end(), [](const CommandWord& w) { return w.lower != ","; }));
        if (shown_rows == shown_columns && rows->rows.size() != columns)
            return name + " is square: it takes as many rows as a row has entries (" +
                   std::to_string(rows->rows.size()) + " rows of " + std::to_string(columns) + " said)";
        std::string text = "set " + name + " to [";
        for (std::size_t r = 0; r < rows->rows.size(); ++r) {
            text += r ? ", [" : "[";
            text += kz::join_text(rows->rows[r].second, ", ");
            text += "]";
        }
        text += "]";
        std::vector<CommandWord> said = command_words(space_marks(text));
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(rows->begin),
                    words.begin() + static_cast<std::ptrdiff_t>(rows->end));
        words.insert(words.begin() + static_cast<std::ptrdiff_t>(rows->begin), said.begin(), said.end());
        begin = rows->begin + said.size() - 1;
    }
    return words;
}

// The plan of a job reading: its capability opened, or its refusal.
CommandPlan job_plan(ClauseOutcome job) {
    if (job.is_failure()) return refuse(std::move(job.failure));
    return CommandPlan{Plan{std::move(job.actions), std::move(job.say)}};
}

}  // namespace

CommandPlan interpret_command(std::string_view sentence, const kz::json::Value& report) {
    const std::string_view trimmed = kz::trim_unicode_space(sentence);
    ScreenView view = screen_view_from_report(report);
    if (trimmed.empty()) return refuse("Say what to do. " + command_help_text(view));
    auto meant = without_replaced_values(strip_politeness(without_page_method(
        without_context_lead(with_slips_mended(command_words(space_marks(trimmed)), view), view), view)));
    if (auto* refusal = std::get_if<std::string>(&meant)) return refuse(std::move(*refusal));
    auto rowed = with_matrix_rows(
        arrows_between_names(assignment_marks(evaluated_arithmetic(with_identity_as_i(
            without_transpose_marks(with_options_named(std::move(std::get<std::vector<CommandWord>>(meant)), view)),
            view)))),
        view);
    if (auto* refusal = std::get_if<std::string>(&rowed)) return refuse(std::move(*refusal));
    // After the rows, whose reader takes "A's rows" as it is.
    const std::vector<CommandWord> words =
        without_possessive_symbols(std::move(std::get<std::vector<CommandWord>>(rowed)), view);

    if (ClauseOutcome foreign = refuse_foreign_verb(words, view); foreign.is_failure())
        return refuse(std::move(foreign.failure));

    if (!words.empty() && has_question_word(words) && count_quantities(words) >= 2 && reads_as_question(words) &&
        !ends_with_bare_compute(before_recording_steps(words, view))) {
        // A question that names the open page's inputs or outputs ("delay
        // 2 s, tau 5 s, what is y at t=10") is planned on the page when each
        // of its clauses reads there; else the question reader takes it.
        if (view.view == "capability" && names_page_words(words, view)) {
            CommandPlan planned = plan_clauses(words, trimmed, view);
            if (!planned.refused()) return planned;
        }
        return ask(trimmed, view);
    }

    // A job in mind ("I have a state matrix and want its eigenvalues") is
    // read whole, its "and" no cut between commands, from the words as typed:
    // "I want to" is its head, which the politeness step drops. Off a
    // capability page it comes first; on one, where the same words may
    // change the page, only when the clauses are refused, and when it names
    // nothing of the page.
    std::optional<ClauseOutcome> job;
    if (view.view != "capability" || !names_page_words(words, view))
        job = read_job(command_words(space_marks(trimmed)));
    if (job && !job->is_not_mine() && view.view != "capability") return job_plan(std::move(*job));
    CommandPlan planned = plan_clauses(words, trimmed, view);
    if (job && !job->is_not_mine() && planned.refused()) return job_plan(std::move(*job));
    // A task said as a noun phrase that no clause reads, and that names
    // nothing of the open page, describes the page to open.
    if (planned.refused() && planned.refusal()->starts_with("Not understood") &&
        (view.view != "capability" || !names_page_words(words, view)))
        if (auto task = read_described_task(command_words(space_marks(trimmed))); task && !task->is_not_mine())
            return job_plan(std::move(*task));
    return planned;
}

}  // namespace kestro
