// Reading one capability against a question: values written by name, lists,
// stated numbers placed by their words, choice options, what is missing, the
// asked output, words the capability does not mention, words that tell it
// from capabilities of the same inputs, and the asked phrase and its fit.
//
// The steps run in a fixed order over one working state: a token one step
// reads is skipped by the later ones, a later value on an input replaces an
// earlier one, and the doubts keep the order in which the steps raise them.
//
// This file sets up the working state (reading.h) and runs the steps in
// their order; the steps are defined by stage in reading_values.cpp,
// reading_state.cpp, reading_expressions.cpp, reading_numbers.cpp and
// reading_checks.cpp.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "kz/ask.h"
#include "reader.h"
#include "reading.h"

namespace kz {

namespace reading_detail {

namespace {

void question_pieces(std::span<const Token> tokens, std::vector<std::string>& pieces, WordSet& heard) {
    for (std::string& piece : token_words(tokens)) pieces.push_back(normalize_word(piece));
    heard.insert(pieces.begin(), pieces.end());
    // "reach its maximum" says the peak it reaches.
    for (std::size_t k = 0; k < tokens.size(); ++k)
        if (auto event = reached_event(tokens, k)) heard.insert(*std::move(event));
}

// The tokens no step reads as values: those of the expressions, complex
// numbers, dead times and matrices written, of formulas that name an
// estimate, and numbers that name, count or date things rather than measure
// them.
std::vector<bool> held_tokens(std::span<const Token> tokens, const QuestionValues& values) {
    std::vector<bool> used(tokens.size(), false);
    // The tokens of expressions and complex numbers are values: no later
    // step reads their numbers, operators or letters again.
    for (const WrittenExpression& e : values.expressions)
        for (std::size_t k = e.begin; k < e.end && k < used.size(); ++k) used[k] = true;
    for (const WrittenComplex& c : values.complexes)
        for (std::size_t k = c.begin; k < c.end && k < used.size(); ++k) used[k] = true;
    for (const WrittenDelay& d : values.delays)
        for (std::size_t k = d.begin; k < d.end && k < used.size(); ++k) used[k] = true;
    for (const WrittenMatrix& m : values.matrices)
        for (std::size_t k = m.begin; k < m.end && k < used.size(); ++k) used[k] = true;
    // A formula that names an estimate holds no values ("not the 4/(ζωn)
    // estimate").
    for (const auto& [begin, end] : named_formulas(tokens))
        for (std::size_t k = begin; k < end && k < used.size(); ++k) used[k] = true;
    // "a unit step at t = 0" and "a unit step goes in at k = 0" say when
    // the input starts, the convention of every response here, not the
    // time or the sample a response is asked at. The step is said in the
    // same clause: "unit step: output at k = 0?" asks the first sample.
    for (std::size_t k = 0; k + 3 < tokens.size(); ++k) {
        if (tokens[k].lower != "at" || (tokens[k + 1].lower != "t" && tokens[k + 1].lower != "k") ||
            tokens[k + 2].text != "=" || tokens[k + 3].kind != TokenKind::number || tokens[k + 3].value != 0.0)
            continue;
        bool step = false;
        for (std::size_t j = k; j > 0 && j + 3 > k; --j) {
            const Token& w = tokens[j - 1];
            if (w.kind == TokenKind::symbol) break;
            step = step || w.lower == "step" || w.lower == "applied";
        }
        // A change by an amount at t = 0 ("open the valve by 10 % at t = 0",
        // "raise it by 2 V at t = 0", "opened a further 15 % at t = 0") is
        // the step said by its size: the amount, at most two unit tokens
        // after it, then "at".
        for (std::size_t j = k; !step && j > 1 && j + 3 > k; --j) {
            if (tokens[j - 1].kind == TokenKind::number) {
                step =
                    tokens[j - 2].lower == "by" || tokens[j - 2].lower == "further" || tokens[j - 2].lower == "another";
                break;
            }
            if (tokens[j - 1].kind != TokenKind::word && tokens[j - 1].text != "%") break;
        }
        // "At t = 0 the heater output is stepped up by 12 %": a sentence
        // that opens with the moment and makes the step with a verb of its
        // own clause. A clause that asks ("at t = 0, what is the output
        // after a step?") asks the output at that moment.
        if (!step && (k == 0 || is_symbol(tokens[k - 1], ".;:!?"))) {
            static constexpr auto kStepVerbs =
                std::to_array<std::string_view>({"steps", "stepped", "applied", "bumped", "opened", "raised",
                                                 "increased", "switched", "jumps", "jumped"});
            for (std::size_t j = k + 4; j < tokens.size() && j < k + 24 && !step; ++j) {
                if (is_symbol(tokens[j], ".;:!?") || is_request_word(tokens[j].lower)) break;
                step = among(tokens[j].lower, kStepVerbs);
            }
        }
        if (step) used[k + 1] = used[k + 2] = used[k + 3] = true;
    }
    // A moment written as a multiple of the time constant ("t = 2 tau",
    // "after three time constants") is no value of its own: it is read
    // once the time constant is.
    for (std::size_t k = 1; k < tokens.size(); ++k)
        if (const auto multiple = time_constant_multiple(tokens, k)) {
            std::size_t from = k;
            if (k >= 2 && tokens[k - 1].text == "=" && tokens[k - 2].lower == "t") from = k - 2;
            for (std::size_t j = from; j <= multiple->second; ++j) used[j] = true;
        }
    // A system's type is its class, no value: "a Type 1 system", "type-0".
    for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
        if (tokens[k].lower != "type") continue;
        const std::size_t v = tokens[k + 1].text == "-" && !tokens[k + 1].space_before ? k + 2 : k + 1;
        if (v < tokens.size() && tokens[v].kind == TokenKind::number && integral(tokens[v].value) &&
            tokens[v].value >= 0.0 && tokens[v].value <= 3.0)
            used[v] = true;
    }
    // A plant's part numbered in a log ("furnace zone 2", "Extruder zone 3
    // heater", "tank 2:") is named, not measured: a whole number right
    // after such a noun, with no unit and no "=", is no value. "zone 2 m"
    // or "tank = 2" stay values.
    static constexpr auto kNumberedParts = std::to_array<std::string_view>(
        {"zone",    "tank",   "pump",     "line",    "reactor", "train",   "bay",     "cell",    "valve",
         "loop",    "motor",  "axis",     "heater",  "sensor",  "joint",   "drive",   "fan",     "boiler",
         "furnace", "column", "actuator", "channel", "station", "machine", "spindle", "conveyor"});
    for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
        if (!among(tokens[k].lower, kNumberedParts)) continue;
        const Token& v = tokens[k + 1];
        if (v.kind != TokenKind::number || !integral(v.value) || v.value < 0.0 || v.value >= 100.0 ||
            v.text.find_first_not_of("0123456789") != std::string::npos || !v.space_before)
            continue;
        if (stated_unit_after(tokens, k + 1) ||
            (k + 2 < tokens.size() && (tokens[k + 2].text == "%" || tokens[k + 2].lower == "percent")))
            continue;
        used[k + 1] = true;
    }
    // A place in a document or a bench named by its number ("In Figure 3",
    // "see Table 2", "eq. 4", "rig 7", "page 12") and a step of a procedure
    // ("Step 2 of the lab", "step 3:") are named, not measured: a whole
    // number right after such a noun, with no unit, is no value. "a step of
    // 2" and "a 2 V step" stay the step's size.
    static constexpr auto kReferences = std::to_array<std::string_view>(
        {"figure",  "fig",     "table", "chapter", "section", "page",       "equation", "eq",       "eqn",
         "slide",   "rig",     "sheet", "plot",    "problem", "exercise",   "question", "rev",      "revision",
         "version", "example", "lab",   "test",    "trial",   "experiment", "case",     "reviewer", "referee"});
    for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
        const bool reference = among(tokens[k].lower, kReferences);
        const bool step = tokens[k].lower == "step" && k + 2 < tokens.size() &&
                          (tokens[k + 2].lower == "of" || tokens[k + 2].text == ":" || tokens[k + 2].text == ",");
        if (!reference && !step) continue;
        const Token& v = tokens[k + 1];
        // A numbered part of a document ("section 5.2", "eq. 7.2",
        // "Exercise 2.1", "rev 4.1") is named by its dotted number too.
        static constexpr auto kDotted = std::to_array<std::string_view>(
            {"figure", "fig", "table", "chapter", "section", "page", "equation", "eq", "eqn", "slide", "problem",
             "exercise", "question", "example", "rev", "revision", "version"});
        const std::size_t dot = v.text.find('.');
        const bool dotted = reference && v.kind == TokenKind::number && among(tokens[k].lower, kDotted) &&
                            dot != std::string::npos && dot > 0 && dot + 1 < v.text.size() &&
                            v.text.find_first_not_of("0123456789.") == std::string::npos &&
                            v.text.find('.', dot + 1) == std::string::npos;
        const bool whole = integral(v.value) && v.text.find_first_not_of("0123456789") == std::string::npos;
        if (v.kind != TokenKind::number || !(whole || dotted) || v.value < 0.0 || v.value >= 1000.0 ||
            !v.space_before || stated_unit_after(tokens, k + 1) ||
            (k + 2 < tokens.size() && (tokens[k + 2].text == "%" || tokens[k + 2].lower == "percent")))
            continue;
        used[k + 1] = true;
    }
    // A ticket, job, work order, course or module named by its number
    // ("ticket 4471", "job 10233", "work order 5512", "course 4220"), of
    // any size.
    for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
        const bool named = tokens[k].lower == "ticket" || tokens[k].lower == "job" || tokens[k].lower == "course" ||
                           tokens[k].lower == "module" ||
                           (tokens[k].lower == "order" && k > 0 && tokens[k - 1].lower == "work");
        const Token& v = tokens[k + 1];
        if (!named || v.kind != TokenKind::number || v.text.find_first_not_of("0123456789") != std::string::npos ||
            !v.space_before || stated_unit_after(tokens, k + 1))
            continue;
        used[k + 1] = true;
    }
    // A version said with its point ("firmware rev 3.2", "version 2.1") and
    // a run or a batch named by its number ("test run 47", "batch 12")
    // are named, not measured.
    for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
        static constexpr std::array<std::string_view, 5> kVersions = {"rev", "revision", "version", "firmware",
                                                                      "release"};
        static constexpr std::array<std::string_view, 4> kRuns = {"run", "batch", "lot", "serial"};
        const bool version = among(tokens[k].lower, kVersions);
        const bool run = among(tokens[k].lower, kRuns);
        const Token& v = tokens[k + 1];
        if ((!version && !run) || v.kind != TokenKind::number || !v.space_before || stated_unit_after(tokens, k + 1))
            continue;
        const std::size_t dot = v.text.find('.');
        const bool digits = v.text.find_first_not_of("0123456789.") == std::string::npos &&
                            (dot == std::string::npos || (version && v.text.find('.', dot + 1) == std::string::npos));
        if (digits && (k + 2 >= tokens.size() || (tokens[k + 2].text != "%" && tokens[k + 2].lower != "percent")))
            used[k + 1] = true;
    }
    // A version written against its "v" ("firmware v2.1", "app V3.0"): the
    // point and the digits after it name the version, no value.
    for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
        const Token& name = tokens[k];
        const Token& v = tokens[k + 1];
        if (name.kind == TokenKind::word && name.text.size() >= 2 && (name.text[0] == 'v' || name.text[0] == 'V') &&
            name.text.find_first_not_of("0123456789", 1) == std::string::npos && v.kind == TokenKind::number &&
            !v.space_before && v.text.size() >= 2 && v.text[0] == '.' &&
            v.text.find_first_not_of("0123456789", 1) == std::string::npos)
            used[k + 1] = true;
    }
    // A part number ("model TC-440", "part no. LS-2210"): capitals joined
    // to digits by a hyphen, with no space, name a part.
    for (std::size_t k = 0; k + 2 < tokens.size(); ++k) {
        const Token& name = tokens[k];
        const Token& v = tokens[k + 2];
        if (name.kind != TokenKind::word || name.text.size() < 2 ||
            name.text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos ||
            tokens[k + 1].text != "-" || tokens[k + 1].space_before || v.kind != TokenKind::number || v.space_before ||
            v.text.find_first_not_of("0123456789") != std::string::npos)
            continue;
        used[k + 2] = true;
    }
    // A count of things around the system ("8 channels", "3 motors", "6 of
    // them installed", "40 students") is no value of it: a whole number
    // right before such a plural noun, or before "of them".
    static constexpr auto kCounted = std::to_array<std::string_view>(
        {"channels",  "motors",     "pumps",   "boards",    "devices",   "machines", "engineers",
         "operators", "students",   "people",  "wheels",    "blades",    "rotors",   "fans",
         "valves",    "tanks",      "cameras", "batteries", "robots",    "drones",   "trucks",
         "cars",      "shifts",     "years",   "months",    "weeks",     "sensors",  "workers",
         "customers", "colleagues", "lines",   "stations",  "conveyors", "belts",    "installed"});
    std::optional<std::size_t> counted_at;  // the last count read
    for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
        const Token& v = tokens[k];
        if (v.kind != TokenKind::number || v.text.find_first_not_of("0123456789") != std::string::npos ||
            (k > 0 && (tokens[k - 1].text == "=" || tokens[k - 1].text == "-")))
            continue;
        const bool of_them =
            k + 2 < tokens.size() && tokens[k + 1].lower == "of" &&
            (tokens[k + 2].lower == "them" || tokens[k + 2].lower == "these" || tokens[k + 2].lower == "those");
        // "3 spare sensors", "2 identical motors": one word between the
        // count and what it counts, when that word is no unit.
        const bool described =
            k + 2 < tokens.size() && tokens[k + 1].kind == TokenKind::word && among(tokens[k + 2].lower, kCounted) &&
            !stated_unit_after(tokens, k) &&
            !among(tokens[k + 1].lower,
                   {"per",  "of", "times", "and",  "or",     "to",      "more", "less", "for", "on",  "in", "at",
                    "with", "by", "from",  "over", "across", "between", "into", "both", "all", "the", "a",  "an"});
        // "... but use only 1", "we use 2 of them": how many of the things
        // just counted are in use, the clause ending after the number.
        std::size_t verb = k;
        if (verb > 0 && (tokens[verb - 1].lower == "only" || tokens[verb - 1].lower == "just")) --verb;
        const bool in_use = counted_at && k < *counted_at + 8 && verb > 0 &&
                            among(tokens[verb - 1].lower, {"use", "uses", "using", "used"}) &&
                            (tokens[k + 1].kind == TokenKind::symbol || tokens[k + 1].kind == TokenKind::list ||
                             tokens[k + 1].lower == "of");
        if (of_them || described || in_use || among(tokens[k + 1].lower, kCounted)) {
            used[k] = true;
            counted_at = k;
        }
    }
    // A quantity of the equipment around the system ("48 kHz clock", "a 40 m
    // belt", "supply 24 V", "ambient 21 degC", "rated accuracy +/-1.5 degC")
    // is no value of it: a number, with its unit, right before or after
    // such a noun.
    static constexpr auto kEquipmentBefore = std::to_array<std::string_view>(
        {"clock", "belt", "supply", "cable", "battery", "display", "screen", "budget", "mains", "bus"});
    static constexpr auto kEquipmentAfter = std::to_array<std::string_view>(
        {"supply", "ambient", "accuracy", "tolerance", "resolution", "mains", "budget", "price", "cost", "clock"});
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const Token& v = tokens[k];
        if (v.kind != TokenKind::number) continue;
        const auto unit = stated_unit_after(tokens, k);
        const std::size_t next = k + 1 + (unit ? unit->count : 0);
        bool equipment = next < tokens.size() && among(tokens[next].lower, kEquipmentBefore);
        std::size_t j = k;
        while (j > 0 && j + 4 > k &&
               (tokens[j - 1].text == "+" || tokens[j - 1].text == "-" || tokens[j - 1].text == "/" ||
                tokens[j - 1].text == "+/-" || tokens[j - 1].text == "±" || tokens[j - 1].lower == "plus" ||
                tokens[j - 1].lower == "minus" || tokens[j - 1].lower == "or" || tokens[j - 1].text == "=" ||
                tokens[j - 1].text == ":" || tokens[j - 1].lower == "of" || tokens[j - 1].lower == "is"))
            --j;
        if (j > 0 && among(tokens[j - 1].lower, kEquipmentAfter)) equipment = true;
        if (equipment) used[k] = true;
    }
    // The operating point a model was linearised at ("linearised at 40 %
    // level", "linearized around 1500 rpm", "operating point: 2 m") says
    // where the model holds, no value of it.
    for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
        const std::string_view w = tokens[k].lower;
        const bool linearised = w.starts_with("linearis") || w.starts_with("lineariz");
        const bool operating = w == "operating" && tokens[k + 1].lower == "point";
        if (!linearised && !operating) continue;
        std::size_t j = k + (operating ? 2 : 1);
        while (j < tokens.size() &&
               (tokens[j].lower == "at" || tokens[j].lower == "around" || tokens[j].lower == "about" ||
                tokens[j].lower == "the" || tokens[j].lower == "a" || tokens[j].lower == "an" ||
                tokens[j].text == ":" || tokens[j].text == "=" || tokens[j].lower == "of"))
            ++j;
        if (j > k + 1 && j < tokens.size() && tokens[j].kind == TokenKind::number) used[j] = true;
    }
    // The day of a date ("bench test on 14 March", "March 3rd" read as
    // "March 3") says when the data were got, no value. "May" is left out:
    // it is also a verb before a number.
    static constexpr std::array<std::string_view, 11> kMonths = {"january", "february", "march",   "april",
                                                                 "june",    "july",     "august",  "september",
                                                                 "october", "november", "december"};
    const auto month = [&](std::size_t k) { return k < tokens.size() && among(tokens[k].lower, kMonths); };
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const Token& v = tokens[k];
        if (v.kind != TokenKind::number || !integral(v.value) || v.value < 1.0 || v.value > 31.0 ||
            v.text.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (month(k + 1) || (k > 0 && month(k - 1))) used[k] = true;
    }
    // The year of a date ("12 March 2024", "March 3, 2024", "tests in 2019
    // gave"): four digits after a month, or after "in", "since" or "during"
    // with no unit after them.
    for (std::size_t k = 1; k < tokens.size(); ++k) {
        const Token& v = tokens[k];
        if (v.kind != TokenKind::number || v.text.size() != 4 ||
            v.text.find_first_not_of("0123456789") != std::string::npos || v.value < 1900.0 || v.value > 2100.0 ||
            stated_unit_after(tokens, k))
            continue;
        const std::string_view before = tokens[k - 1].lower;
        const bool after_day = k >= 2 && before == "," && tokens[k - 2].kind == TokenKind::number && used[k - 2];
        static constexpr std::array<std::string_view, 9> kYearLeads = {
            "in", "since", "during", "installed", "bought", "built", "commissioned", "purchased", "year"};
        // "the 2019 retrofit", "2021 tests": a year naming an event.
        static constexpr std::array<std::string_view, 14> kEvents = {
            "retrofit", "upgrade",  "overhaul", "commissioning", "tests",  "test",  "survey",
            "audit",    "shutdown", "campaign", "season",        "report", "refit", "installation"};
        const bool event = k + 1 < tokens.size() && among(tokens[k + 1].lower, kEvents);
        if (month(k - 1) || after_day || among(before, kYearLeads) || event) used[k] = true;
    }
    // A signal range written with a dash and its unit ("a 4-20 mA signal",
    // "a 0-10 V actuator", "the valve runs 0-100 %") says what the
    // equipment spans, no value of the system. A change "from 0-10 V" is a
    // step's, and stays.
    for (std::size_t k = 0; k + 3 < tokens.size(); ++k) {
        const Token& low = tokens[k];
        const Token& dash = tokens[k + 1];
        const Token& high = tokens[k + 2];
        if (low.kind != TokenKind::number || high.kind != TokenKind::number || dash.kind != TokenKind::symbol ||
            (dash.text != "-" && dash.text != "–" && dash.text != "—") || dash.space_before || high.space_before ||
            !(low.value >= 0.0) || !(high.value > low.value))
            continue;
        if (k > 0 && (tokens[k - 1].lower == "from" || tokens[k - 1].lower == "between" || tokens[k - 1].text == "=" ||
                      tokens[k - 1].text == "^"))
            continue;
        const bool percent = tokens[k + 3].text == "%";
        // A level's unit: a time, a rate or no unit at all spans no signal.
        const std::optional<UnitAfter> unit = percent ? std::nullopt : stated_unit_after(tokens, k + 2);
        if (!percent) {
            if (!unit) continue;
            if (zero_dimension(dimension_besides_time(unit->unit.dim))) continue;
        }
        // "a 40-60 % step", "a step of 2-5 V": the range a step moves over.
        const std::size_t after = k + 3 + (percent ? 1 : unit->count);
        static constexpr std::array<std::string_view, 6> kMoves = {"step", "change",   "jump",
                                                                   "bump", "increase", "move"};
        const auto moves = [&](std::size_t j) {
            return j < tokens.size() && among(normalize_word(tokens[j].lower), kMoves);
        };
        if (moves(after) || (k >= 2 && moves(k - 2)) || (k >= 1 && moves(k - 1))) continue;
        used[k] = used[k + 2] = true;
    }
    // The operating point a model was linearised at ("linearised at 40 %
    // level", "linearized around a level of 1.2 m", "operating point: 50 %
    // load") says where the model holds, no value of it.
    for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
        const std::string_view w = tokens[k].lower;
        const bool linearised = w.starts_with("linearis") || w.starts_with("lineariz");
        const bool operating = w == "operating" && tokens[k + 1].lower == "point";
        if (!linearised && !operating) continue;
        static constexpr std::array<std::string_view, 9> kBetween = {"at", "around", "about", "near", "a",
                                                                     "an", "the",    "level", "of"};
        std::size_t j = k + (operating ? 2 : 1);
        if (operating && j < tokens.size() && (tokens[j].text == ":" || tokens[j].text == "=")) ++j;
        while (j < tokens.size() && j <= k + 5 && tokens[j].kind == TokenKind::word && among(tokens[j].lower, kBetween))
            ++j;
        if (j < tokens.size() && tokens[j].kind == TokenKind::number && (j > k + 1 || operating)) used[j] = true;
    }
    // The critical point a Nyquist count is taken around ("encirclements of
    // the point -1", "encircles the critical point -1", "how often the plot
    // goes around the -1 point") is named, no value of the loop: a -1 right
    // after "point" or right before it, in a question that counts
    // encirclements. "-1/K", "-1 + j0" and "s = -1" stay as written, and so
    // does a -1 of a question that only names the Nyquist plot (a gain or a
    // margin may be asked at -1).
    const bool encircling =
        std::any_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.lower.starts_with("encircl"); });
    // The count of tokens of a -1 from `at` (one number, or a minus and its
    // 1) that no operator carries on, or 0.
    const auto minus_one = [&](std::size_t at) -> std::size_t {
        std::size_t end = at;
        if (end < tokens.size() && tokens[end].kind == TokenKind::number && tokens[end].text == "-1") {
            end += 1;
        } else if (end + 1 < tokens.size() && tokens[end].text == "-" && tokens[end + 1].kind == TokenKind::number &&
                   tokens[end + 1].text == "1") {
            end += 2;
        } else {
            return 0;
        }
        if (end < tokens.size() && (tokens[end].text == "/" || tokens[end].text == "+" || tokens[end].text == "-" ||
                                    tokens[end].text == "*" || tokens[end].text == "^"))
            return 0;
        return end - at;
    };
    for (std::size_t k = 0; encircling && k < tokens.size(); ++k) {
        if (tokens[k].lower != "point") continue;
        if (const std::size_t m = minus_one(k + 1); m > 0) {
            for (std::size_t j = k + 1; j <= k + m; ++j) used[j] = true;
            continue;
        }
        for (std::size_t m = 1; m <= 2 && m <= k; ++m)
            if (minus_one(k - m) == m && (k - m == 0 || tokens[k - m - 1].text != "=")) {
                for (std::size_t j = k - m; j < k; ++j) used[j] = true;
                break;
            }
    }
    // A sum of money ("costs $120", "a 250 EUR controller", "4000 dollars",
    // "$3,000") is no value of the system: a number after a currency sign
    // or before a currency's name, its groups of thousands with it.
    static constexpr auto kCurrencies = std::to_array<std::string_view>(
        {"dollar", "dollars", "euro", "euros", "eur", "usd", "gbp", "chf", "yen", "cents"});
    // Only beside values written as the field writes them ("zeta = 0.5",
    // "A = [0 1; -2 -3]"): a question about money alone is no question of
    // this field, and its sums stay.
    const bool written_values = std::any_of(tokens.begin(), tokens.end(),
                                            [](const Token& t) { return t.text == "=" || t.kind == TokenKind::list; });
    // Two dollar signs or more delimit mathematics ("$G(s) = 5/(s+1)$").
    const bool dollars_are_money = std::count_if(tokens.begin(), tokens.end(), [](const Token& t) {
                                       return t.text.find('$') != std::string::npos;
                                   }) == 1;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].kind != TokenKind::number) continue;
        std::size_t last = k;
        while (last + 2 < tokens.size() && tokens[last + 1].text == "," && !tokens[last + 1].space_before &&
               tokens[last + 2].kind == TokenKind::number && !tokens[last + 2].space_before &&
               tokens[last + 2].text.size() == 3 &&
               tokens[last + 2].text.find_first_not_of("0123456789") == std::string::npos)
            last += 2;
        const bool sign = k > 0 && ((tokens[k - 1].text == "$" && dollars_are_money) ||
                                    tokens[k - 1].text == "\u20ac" || tokens[k - 1].text == "\u00a3");
        const bool named = last + 1 < tokens.size() &&
                           (among(tokens[last + 1].lower, kCurrencies) || tokens[last + 1].text == "\u20ac");
        // A price per something ("2 dollars per unit of effort") may be a
        // cost's weight.
        const std::size_t after = last + 1 + (named ? 1 : 0);
        const bool per = after < tokens.size() && (tokens[after].lower == "per" || tokens[after].text == "/");
        if ((!sign && !named) || !written_values || per) continue;
        for (std::size_t j = k; j <= last; ++j) used[j] = true;
        k = last;
    }
    // The step of a sample index is no value: "x(k+1)", "y(k-1)".
    for (std::size_t k = 0; k + 5 < tokens.size(); ++k)
        if (tokens[k].kind == TokenKind::word && tokens[k + 1].text == "(" && tokens[k + 2].kind == TokenKind::word &&
            (tokens[k + 3].text == "+" || tokens[k + 3].text == "-") && tokens[k + 4].kind == TokenKind::number &&
            tokens[k + 5].text == ")")
            used[k + 4] = true;
    return used;
}

}  // namespace

CapabilityReader::CapabilityReader(const CapabilityIndex& index, const Model& model, const ProcedureSpec& procedure,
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
    // The word pieces are the question's alone: worked out once per
    // question when these are its tokens.
    if (ask_detail::QuestionFacts* facts = ask_detail::question_facts(tokens)) {
        if (!facts->pieces) {
            facts->pieces.emplace();
            facts->heard.emplace();
            question_pieces(tokens, *facts->pieces, *facts->heard);
        }
        pieces_ = &*facts->pieces;
        heard_ = &*facts->heard;
    } else {
        question_pieces(tokens, own_pieces_, own_heard_);
        pieces_ = &own_pieces_;
        heard_ = &own_heard_;
    }
    rare_ = std::log(1.0f + static_cast<float>(index.entries.size()) / 15.0f);
    // The held tokens are the question's alone: worked out once per
    // question (for the values read from it) when these are its tokens.
    if (ask_detail::QuestionFacts* facts = ask_detail::question_facts(tokens)) {
        if (!facts->held_tokens || facts->held_for != &values) {
            facts->held_tokens = held_tokens(tokens, values);
            facts->held_for = &values;
        }
        used_ = *facts->held_tokens;
    } else {
        used_ = held_tokens(tokens, values);
    }
}

Reading CapabilityReader::read() && {
    // Before the formulas in letters: the "2" of "2/(τs + 1)" is a gain,
    // no number of a formula.
    gain_over_lettered_lag();
    letter_forms();
    state_equation();
    output_equation();
    noise_variances();
    sensor_values();
    estimate_variance();
    initial_state();
    cost_function();
    own_equation();
    delays();
    expression_gains();
    moments_in_time();
    gains_per_input_unit();
    gain_at_cycling();
    tangent_times();
    // Before the values by name: "wn = 4" and "zeta = 0.5" of a pole
    // are no values of another capability's inputs here.
    pole_of_frequency_and_damping();
    standard_form_gains();
    network_letters();
    values_by_name();
    // After the values written by name: a matrix written keeps its value.
    double_integrator();
    // After the values written by name: "a = 0.9" beside "random walk"
    // keeps its own value.
    random_walk();
    measurement_update();
    // After the values written by name: "tau = 10 s" is the time constant.
    first_order_pole();
    complex_values();
    expressions();
    constant_transfer_functions();
    lists();
    written_matrices();
    polynomial_of_frequency_and_damping();
    equation_identity();
    peaks_cycles_apart();
    percent_times();
    levels_reached();
    measured_response();
    step_changes();
    bump_test_changes();
    delay_before_rise();
    overshoot_of_step();
    ramp_slope();
    test_signal_function();
    constant_rate_input();
    stated_numbers();
    ordinal_order();
    unity_gain();
    unit_step();
    time_constant_moments();
    ratio_words();
    choices();
    loop_gain_valued();
    placed_and_needs();
    asked_output();
    claimed_target();
    peak_not_its_time();
    foreign_words();
    scaled_values();
    same_inputs();
    time_domain();
    response_transform();
    asked_phrase_fit();
    set_aside_formulas();
    // The checks above weigh the result the asking sentence names; the
    // result of a question's first lettered part is the one it leads with.
    if (reading_.target)
        if (const auto first = first_part_output(); first && *first != *reading_.target) reading_.target = first;
    // A value this capability does not take is only harmless when the
    // question asks for one of its results.
    if (reading_.target)
        reading_.unused = std::move(unused_);
    else
        reading_.unread += unused_.size();
    reading_.in_scope = (reading_.target && !foreign_asked_) || (read_value_ && reading_.unread == 0);
    return std::move(reading_);
}

}  // namespace reading_detail

Reading read_capability(const CapabilityIndex& index, const Model& model, const ProcedureSpec& procedure,
                        std::span<const Token> tokens) {
    return read_capability(index, model, procedure, tokens, question_values(tokens, index.expression_variables));
}

Reading read_capability(const CapabilityIndex& index, const Model& model, const ProcedureSpec& procedure,
                        std::span<const Token> tokens, const QuestionValues& values) {
    return reading_detail::CapabilityReader(index, model, procedure, tokens, values).read();
}

}  // namespace kz
