// English commands: words and clauses, politeness and refusals, number and
// unit words, the screen view, input matching, the set, change, compute,
// reset and solve-for clauses, opening, searching and choosing, figures, the
// window phrases and controls and the answers from the screen, read against
// state reports of the model view, of the lag compensator page and of pages
// with made-up circuit inputs (one of them with three figures, five search
// results and three other readings); and the model's lists, matrices,
// polynomials, units, factors, bounds and answers, read against the reports
// of capability pages computed as the window computes them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kestro/app.h"
#include "kestro/automation.h"
#include "kestro/compute.h"
#include "kestro/intent.h"
#include "kz/figures.h"
#include "kz/text.h"

namespace kestro {
namespace {

using kz::json::Value;

Value fixture(const std::string& name) {
    std::ifstream in(std::string(KESTRO_TEST_FIXTURES) + "/" + name + ".json");
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = kz::json::parse(text.str());
    EXPECT_TRUE(parsed.ok()) << name;
    return parsed.ok() ? parsed.value() : Value();
}

const Value& home_report() {
    static const Value report = fixture("report_home");
    return report;
}
const Value& lag_report() {
    static const Value report = fixture("report_lag_design");
    return report;
}
const Value& bench_report() {
    static const Value report = fixture("report_bench_page");
    return report;
}

std::vector<CommandWord> words_of(std::string_view sentence) {
    return command_words(space_marks(kz::trim_unicode_space(sentence)));
}

std::string lowers(const std::vector<CommandWord>& words) { return joined_lower(words); }
std::string raws(const std::vector<CommandWord>& words) {
    std::string out;
    for (const CommandWord& w : words) out += (out.empty() ? "" : "|") + w.raw;
    return out;
}

Action set(const char* input, const char* value, std::optional<std::string> unit = std::nullopt) {
    return act::Set{input, value, std::move(unit)};
}

// The help said on a page of the report: its examples come from the model.
std::string help(const Value& report = bench_report()) { return command_help_text(screen_view_from_report(report)); }

// ---- Words ---------------------------------------------------------------------------

TEST(CommandWords, MarksSizesAndUnitsTypedAgainstNumbers) {
    struct Case {
        const char* sentence;
        const char* raw;  // words as typed, joined by "|"
    };
    const Case cases[] = {
        {"set R1 to 1,000 ohm", "set|R1|to|1000|ohm"},
        {"a, b", "a|,|b"},
        {"1,0000", "1|,|0000"},
        {"1,000,000", "1000000"},
        {"12,34", "12|,|34"},
        {"800x600", "800|x|600"},
        {"800X600", "800|x|600"},
        {"0x10", "0|x|10"},
        {"x800", "x800"},
        {"8x6x4", "8x6x4"},
        {"800\u00D7600", "800|x|600"},
        {"120ohm", "120|ohm"},
        {"2.5kHz", "2.5|kHz"},
        {"3e-3F", "3e-3|F"},
        {"10%", "10|%"},
        {"4.7k\u03A9", "4.7|k\u03A9"},
        {"20\u00B5F", "20|\u00B5F"},
        {"5e", "5|e"},
        {"5.", "5"},
        {"abc.", "abc"},
        {".", ""},
        {"R1's", "R1's"},
        {"'R1'", "R1"},
        {"\u2018R1\u2019", "R1"},
        {"R1=5", "R1|=|5"},
        {"what?", "what|?"},
        {"(a);b!", "(|a|)|;|b|!"},
        {"\u201Cquoted\u201D", "\"quoted\""},
        {"open\u2014then", "open|then"},
        {"x1 5ms", "x1|5|ms"},
        // Symbols pasted from typeset text: signs, subscripts and LaTeX.
        {"K = \u22123", "K|=|-3"},
        {"a=\u20101", "a|=|-1"},
        {"set K to \u20133", "set|K|to|-3"},
        {"2\u20135", "2|5"},
        {"\u03C9\u2099 = 3", "\u03C9n|=|3"},
        {"K\u209A T\u1D62 K\u1D64 t\u2082\u2088", "Kp|Ti|Ku|t28"},
        {"\\tau = 2", "\u03C4|=|2"},
        {"\\omega_{n}=3", "\u03C9_n|=|3"},
        {"\\phi_{max} \\varphi", "\u03C6_max|\u03C6"},
        {"$\\zeta = 0.4$", "\u03B6|=|0.4"},
        {"\\foo = 3", "\\foo|=|3"},
        {"$5", "$5"},
        {"x_{a b}", "x_{a|b}"},
        {"\u201C\u03B6\u201D = 0.4", "\u03B6|=|0.4"},
        {"\"R1\" = 5", "R1|=|5"},
        {"\"a b\" = 5", "\"|a|b|\"|=|5"},
        {"set \"R1\" to 5", "set|\"|R1|\"|to|5"},
    };
    for (const Case& c : cases) EXPECT_EQ(raws(words_of(c.sentence)), c.raw) << c.sentence;

    const auto khz = words_of("2.5kHz");
    ASSERT_EQ(khz.size(), 2u);
    EXPECT_EQ(khz[1].lower, "khz");
    EXPECT_EQ(words_of("R1's")[0].lower, "r1's");
    // Accents of Latin letters go from the lower-case form, not from the raw one.
    EXPECT_EQ(words_of("Pad\u00e9")[0].lower, "pade");
    EXPECT_EQ(words_of("Pad\u00e9")[0].raw, "Pad\u00e9");
    EXPECT_EQ(words_of("20\u00B5F")[1].lower, "\u00B5f");
    EXPECT_EQ(words_of("'R1'")[0].lower, "r1");
    // Both omegas lower to the small omega.
    EXPECT_EQ(words_of("4.7k\u03A9")[1].lower, "k\u03C9");
    EXPECT_EQ(words_of("4.7k\u2126")[1].lower, "k\u03C9");
    // Any Unicode white space splits words.
    EXPECT_EQ(raws(words_of("set\u00A0R1\u2003to 5")), "set|R1|to|5");
}

TEST(CommandWords, StemsNumbersAndPhrases) {
    const std::pair<const char*, const char*> stems[] = {
        {"Figures", "figure"},
        {"figure's", "figure"},
        {"figure", "figure"},
        {"capacitance", "capaci"},
        {"class", "class"},
        {"bus", "bus"},
        {"(R1)", "r1"},
        {"", ""},
        {"\u00C9TATS", "\u00E9tat"},
        {"\u00FC\u00FC\u00FC\u00FC\u00FC\u00FC\u00FC", "\u00FC\u00FC\u00FC\u00FC\u00FC\u00FC"},
        {"gas", "gas"},
        {"ohms", "ohm"},
    };
    for (const auto& [word, stem] : stems) EXPECT_EQ(word_stem(word), stem) << word;

    const std::pair<const char*, bool> numbers[] = {
        {"12", true},   {"-3.5", true}, {".5", true},  {"1e3", true},  {"+2", true},  {"1.5E-3", true},
        {"5.", false},  {"e5", false},  {"+", false},  {"", false},    {"5x", false}, {"--5", false},
        {"inf", false}, {"nan", false}, {"1e", false}, {"1,5", false},
    };
    for (const auto& [text, plain] : numbers) EXPECT_EQ(is_plain_number(text), plain) << text;

    const auto words = words_of("set the gain to the gain");
    EXPECT_EQ(find_phrase(words, "the gain"), 1u);
    EXPECT_EQ(find_phrase(words, "set"), 0u);
    EXPECT_EQ(find_phrase(words, "gain set"), std::nullopt);
    EXPECT_EQ(find_phrase(words_of("set"), "set it"), std::nullopt);
    EXPECT_TRUE(any_word_matches(words_of("show the Figures"), "figure"));
    EXPECT_FALSE(any_word_matches(words_of("show the plots"), "figure"));
}

// Slips a reader is sure of are mended: two letters swapped, a letter too
// many (doubled, or inside or a final "e" of a longer word), a letter
// missing inside a long word, to the one word of the commands or of the
// page's names the slip can be. Words of their own, words whose slip could
// be two words, symbols and names with capitals stay as typed.
TEST(CommandWords, SlipsOfTypingAreMendedToTheOneWordTheyCanBe) {
    ScreenView view;
    view.view = "capability";
    view.capability_name = "Ziegler-Nichols tuning from the ultimate gain and period";
    view.inputs.push_back(ScreenInput{"Ku", "ultimate gain", "8", "", "number", {}, false});
    view.inputs.push_back(ScreenInput{"Pu", "ultimate period in seconds", "2", "s", "number", {}, true});
    view.inputs.push_back(ScreenInput{"ot", "a symbol that looks like a slip", "1", "", "number", {}, false});
    const struct {
        const char* typed;
        const char* read;
    } cases[] = {
        {"shwo the figures", "show the figures"},
        {"opne the routh test", "open the routh test"},
        {"sett Ku to 3", "set Ku to 3"},
        {"set the ultimate periode to 5", "set the ultimate period to 5"},
        {"set the ultimte gain to 4", "set the ultimate gain to 4"},
        {"waht is the answer", "what is the answer"},
        {"teh figures", "the figures"},
        // Words of their own and forms of a word stay.
        {"the PID form from the table", "the PID form from the table"},
        {"I know it, so tend to it", "I know it, so tend to it"},
        {"make it slower", "make it slower"},
        {"sample every 50 ms", "sample every 50 ms"},
        {"no, set it on", "no, set it on"},
        // A symbol and a name written with capitals inside stay.
        {"set ot to 2", "set ot to 2"},
        {"set KU to 2", "set KU to 2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(raws(with_slips_mended(words_of(c.typed), view)), raws(words_of(c.read))) << c.typed;
}

TEST(CommandWords, ClausesAtSeparators) {
    struct Case {
        const char* sentence;
        std::vector<std::string> clauses;
    };
    const Case cases[] = {
        {"open the BJT and and then set R1 to 2", {"open the bjt", "set r1 to 2"}},
        {"set R1 to 2 after that compute", {"set r1 to 2", "compute"}},
        {"compute after the change", {"compute after the change"}},
        {", compute ;", {"compute"}},
        {"what is R1 ?", {"what is r1"}},
        {"set R1 to 2 and please compute", {"set r1 to 2", "compute"}},
        {"a, b", {"a", "b"}},
        {"and then", {}},
    };
    for (const Case& c : cases) {
        const auto clauses = split_clauses(words_of(c.sentence));
        std::vector<std::string> got;
        for (const Clause& clause : clauses) got.push_back(joined_lower(clause));
        EXPECT_EQ(got, c.clauses) << c.sentence;
    }
}

// ---- Politeness and refusals ---------------------------------------------------------------

TEST(Politeness, PassesUntilNothingChanges) {
    const std::pair<const char*, const char*> cases[] = {
        {"please", ""},
        {"thanks", "thanks"},
        {"can you please open the BJT, thanks", "open the bjt"},
        {"ok, set R1 to 120 ohm", "set r1 to 120 ohm"},
        {"next figure", "next figure"},
        // A spoken filler goes before a comma or a colon only.
        {"well you know, bump wn up to 20", "bump wn up to 20"},
        {"look: set K to 2", "set k to 2"},
        {"i mean, double R", "double r"},
        {"well damped is what I want", "well damped is what i want"},
        {"look at the second figure", "look at the second figure"},
        {"next one", "next one"},
        {"next, open the BJT", "open the bjt"},
        {"next open the BJT", "open the bjt"},
        {"next", "next"},
        {"show me", "show me"},
        {"tell me", "tell me"},
        {"open it for me", "open it"},
        {"thank you", "thank"},
        {"i would like to go ahead and compute it please", "compute it"},
        {"let's compute, thanks!", "compute"},
        {"compute for you", "compute for you"},
        {"give me", "give me"},
        {"me me", "me me"},
        {"t28 was 2500 ms actually", "t28 was 2500 ms"},
        {"actually", ""},
        // Who a lecturer speaks to, cut off by a comma or a colon only.
        {"right, everyone, open the BJT", "open the bjt"},
        {"for the class: open the BJT", "open the bjt"},
        {"okay folks, now compute", "compute"},
        {"right half plane poles", "right half plane poles"},
        {"class", "class"},
        // Longer requests before the command, conditions of courtesy after it.
        {"would you be so kind as to set R1 to 3", "set r1 to 3"},
        {"could you possibly compute", "compute"},
        {"would it be possible to open the BJT", "open the bjt"},
        {"I was wondering if you could open the BJT", "open the bjt"},
        {"do me a favour and compute", "compute"},
        {"set R1 to 3 if you don't mind", "set r1 to 3"},
        {"compute, if you can", "compute"},
        {"if possible", ""},
        {"if it isn't too much trouble, please compute", "compute"},
        {"if it's not too much trouble, open the BJT", "open the bjt"},
        {"if you don't mind, set R1 to 3", "set r1 to 3"},
        {"when you get a chance, compute", "compute"},
        // A condition that is not courtesy stays.
        {"set R1 to 3 if it is stable", "set r1 to 3 if it is stable"},
        {"if it is stable, set R1 to 3", "if it is stable , set r1 to 3"},
        {"set R1 to 3 if you can keep it stable", "set r1 to 3 if you can keep it stable"},
        // A question asked indirectly: its lead goes, and before a name it
        // becomes "tell me".
        {"I wonder what the phase margin is", "what the phase margin is"},
        {"do you happen to know what the H2 norm is", "what the h2 norm is"},
        {"I'd like to know the phase margin", "tell me the phase margin"},
        {"I'm curious about the overshoot", "tell me the overshoot"},
        {"any idea how big the overshoot is?", "how big the overshoot is ?"},
        {"I wonder if you could compute", "compute"},
        {"I wonder", "i wonder"},
    };
    for (const auto& [sentence, cleaned] : cases)
        EXPECT_EQ(lowers(strip_politeness(words_of(sentence))), cleaned) << sentence;
}

TEST(Politeness, RefusedWordsAnywhereAsWholeWords) {
    const std::string tail =
        "\" is not something this app does: it computes and shows, offline, and changes nothing on the computer. " +
        help();
    const std::pair<const char*, const char*> refused[] = {
        {"set the password to 3", "password"},
        {"Delete everything", "Delete"},
        {"please E-mail me the answer", "E-mail"},
        {"compute and then reboot", "reboot"},
        {"buy it", "buy"},
    };
    for (const auto& [sentence, word] : refused) {
        const CommandPlan plan = interpret_command(sentence, bench_report());
        ASSERT_TRUE(plan.refused()) << sentence;
        EXPECT_EQ(*plan.refusal(), "\"" + std::string(word) + tail) << sentence;
    }
    for (const char* sentence : {"uninstalling", "deleted files", "send-off"})
        EXPECT_TRUE(refuse_foreign_verb(words_of(sentence), ScreenView{}).is_not_mine()) << sentence;
}

// ---- Numbers and units ------------------------------------------------------------------------

TEST(NumberWords, DigitsAndWordsWithTheirUnits) {
    struct Case {
        const char* words;
        std::size_t pos;
        std::optional<NumberRead> read;
    };
    const std::vector<Case> cases = {
        {"120 ohm", 0, NumberRead{"120", "ohm", 120.0, 2}},
        {"twenty kilohms", 0, NumberRead{"20", "kohm", 20.0, 2}},
        {"two hundred fifty", 0, NumberRead{"250", std::nullopt, 250.0, 3}},
        {"three thousand two hundred", 0, NumberRead{"3200", std::nullopt, 3200.0, 4}},
        {"two million", 0, NumberRead{"2000000", std::nullopt, 2e6, 2}},
        {"a hundred", 0, NumberRead{"100", std::nullopt, 100.0, 2}},
        {"a thousand", 0, NumberRead{"1000", std::nullopt, 1000.0, 2}},
        {"a hundred thousand", 0, NumberRead{"100000", std::nullopt, 100000.0, 3}},
        {"hundred", 0, std::nullopt},
        {"one point five", 0, NumberRead{"1.5", std::nullopt, 1.5, 3}},
        {"zero point zero two", 0, NumberRead{"0.02", std::nullopt, 0.02, 4}},
        {"one point", 0, NumberRead{"1", std::nullopt, 1.0, 1}},
        {"one half", 0, NumberRead{"0.5", std::nullopt, 0.5, 2}},
        {"half a", 0, NumberRead{"0.5", std::nullopt, 0.5, 2}},
        {"a half", 1, NumberRead{"0.5", std::nullopt, 0.5, 1}},
        // A whole number and a half or a quarter said with "and".
        {"two and a half", 0, NumberRead{"2.5", std::nullopt, 2.5, 4}},
        {"one and a quarter s", 0, NumberRead{"1.25", "s", 1.25, 5}},
        {"two and a half of it", 0, NumberRead{"2", std::nullopt, 2.0, 1}},
        {"a quarter", 0, NumberRead{"0.25", std::nullopt, 0.25, 2}},
        {"three quarters", 0, NumberRead{"0.75", std::nullopt, 0.75, 2}},
        {"four quarters", 0, NumberRead{"4", std::nullopt, 4.0, 1}},
        // A spoken sign where a value begins; "R minus five" subtracts.
        {"minus five", 0, NumberRead{"-5", std::nullopt, -5.0, 2}},
        {"to negative 2.5", 1, NumberRead{"-2.5", std::nullopt, -2.5, 2}},
        {"R minus five", 1, std::nullopt},
        {"minus five", 1, NumberRead{"5", std::nullopt, 5.0, 1}},
        {"+5", 0, NumberRead{"5", std::nullopt, 5.0, 1}},
        {"-3 V", 0, NumberRead{"-3", "V", -3.0, 2}},
        {".5", 0, NumberRead{"0.5", std::nullopt, 0.5, 1}},  // written with its leading zero
        {"1.5E3", 0, NumberRead{"1.5E3", std::nullopt, 1500.0, 1}},
        {"1e999", 0, std::nullopt},
        {"10 per cent", 0, NumberRead{"10", "%", 10.0, 3}},
        {"4.7 kilo ohms", 0, NumberRead{"4.7", "kohm", 4.7, 3}},
        {"twenty", 1, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_number_words(words_of(c.words), c.pos), c.read) << c.words;
    const std::vector<CommandWord> glued = {{"5x", "5x"}};
    EXPECT_EQ(parse_number_words(glued, 0), std::nullopt);
}

TEST(NumberWords, FormatNumberKeepsSixSignificantDigits) {
    const std::pair<double, const char*> cases[] = {
        {0.5, "0.5"},
        {20.0, "20"},
        {0.002, "0.002"},
        {123456.7, "123457"},
        {123456789.0, "123456789"},
        {1.5e9, "1.5e9"},
        {0.00002, "2e-5"},
        {-0.0000001, "-1e-7"},
        {0.0, "0"},
        {-0.0, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
        {0.0001, "0.0001"},
        {13.200000000000001, "13.2"},
        {999999.7, "1000000"},
        {1.0 / 3.0, "0.333333"},
        {-2.5, "-2.5"},
        {1e9, "1e9"},
        {6.02214076e23, "6.02214e23"},
    };
    for (const auto& [x, text] : cases) EXPECT_EQ(format_number(x), text) << x;
}

TEST(UnitWords, CanonicalUnitsAndCase) {
    struct Case {
        const char* words;
        std::optional<UnitRead> unit;
    };
    const std::vector<Case> cases = {
        {"k\u03A9", UnitRead{"kohm", 1}},
        {"k \u03A9", UnitRead{"kohm", 2}},
        {"kilo ohms", UnitRead{"kohm", 2}},
        {"k", UnitRead{"k", 1}},
        {"M\u03A9", UnitRead{"Mohm", 1}},
        {"m\u03A9", std::nullopt},
        {"m\u2126", std::nullopt},
        {"Mohm", UnitRead{"Mohm", 1}},
        {"mohm", UnitRead{"mohm", 1}},
        {"M ohm", UnitRead{"Mohm", 2}},
        {"M", UnitRead{"M", 1}},
        {"m", UnitRead{"m", 1}},
        {"per cent", UnitRead{"%", 2}},
        {"per", std::nullopt},
        {"percent", UnitRead{"%", 1}},
        {"A", UnitRead{"A", 1}},
        {"a", std::nullopt},
        {"V", UnitRead{"V", 1}},
        {"v", UnitRead{"V", 1}},
        {"kPa", UnitRead{"kPa", 1}},
        {"KPA", UnitRead{"KPA", 1}},
        {"\u00B5F", UnitRead{"uF", 1}},
        {"uf", UnitRead{"uF", 1}},
        {"microfarads", UnitRead{"uF", 1}},
        {"nA", UnitRead{"nA", 1}},
        {"NA", std::nullopt},
        {"mF", UnitRead{"mF", 1}},
        {"MF", std::nullopt},
        {"mW", UnitRead{"mW", 1}},
        {"f", std::nullopt},
        {"H", UnitRead{"H", 1}},
        {"\u00B0", UnitRead{"deg", 1}},
        {"\u00B0C", UnitRead{"\u00B0C", 1}},
        {"rad/s", UnitRead{"rad/s", 1}},
        {"m/s^2", UnitRead{"m/s^2", 1}},
        {"kilohmx", std::nullopt},
        {"milliamperes", UnitRead{"mA", 1}},
        {"microamperesx", std::nullopt},
        {"MHz", UnitRead{"MHz", 1}},
        {"mHz", UnitRead{"mHz", 1}},
        {"mhz", UnitRead{"mHz", 1}},
        {"MHZ", UnitRead{"MHz", 1}},
        {"millihertz", UnitRead{"mHz", 1}},
        {"megahertz", UnitRead{"MHz", 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(unit_word(words_of(c.words), 0), c.unit) << c.words;
    EXPECT_EQ(unit_word(words_of("ohm"), 1), std::nullopt);

    EXPECT_EQ(symbol_like_words(words_of("set R1 or VCC to 5 MHz")), (std::vector<std::string>{"R1", "VCC"}));
    EXPECT_EQ(symbol_like_words(words_of("V_out1 RC2 x Gain mA Hz R1234567")),
              (std::vector<std::string>{"V_out1", "RC2"}));
    const std::vector<Clause> later = {words_of("set R2 to 1"), words_of("double VCC")};
    EXPECT_EQ(later_clause_symbols(later), (std::vector<std::string>{"R2", "VCC"}));
}

// ---- The screen view ----------------------------------------------------------------------------

TEST(ScreenView, BuiltFromReports) {
    const ScreenView home = screen_view_from_report(home_report());
    EXPECT_EQ(home.view, "model");
    EXPECT_EQ(home.model_id, "control_systems");
    EXPECT_TRUE(home.inputs.empty());
    EXPECT_EQ(home.capability_ref, std::nullopt);
    EXPECT_FALSE(home.dark);
    EXPECT_EQ(home.version, "1.5.0");
    EXPECT_EQ(home.regions, (std::vector<std::string>{"ask_box", "capability:ctrl_lag_design", "search_box"}));

    const ScreenView lag = screen_view_from_report(lag_report());
    EXPECT_EQ(lag.view, "capability");
    EXPECT_EQ(lag.capability_ref, "control_systems/ctrl_lag_design");
    EXPECT_EQ(lag.capability_name, "Lag compensator placement");
    ASSERT_EQ(lag.inputs.size(), 3u);
    EXPECT_EQ(lag.inputs[0],
              (ScreenInput{"beta", "required low-frequency gain increase (> 1)", "10", "", "number", {}, false}));
    EXPECT_EQ(lag.answer_state, "answer");
    EXPECT_EQ(lag.answer_values.size(), 5u);
    EXPECT_TRUE(lag.dark);
    EXPECT_FALSE(lag.find);
    EXPECT_FALSE(lag.tab_shown);
    EXPECT_EQ(lag.path.size(), 2u);

    const ScreenView page = screen_view_from_report(bench_report());
    EXPECT_EQ(page.inputs[0].unit, "ohm");
    EXPECT_TRUE(page.inputs[0].has_unit);
    EXPECT_EQ(page.inputs[7].choices, (std::vector<std::string>{"clockwise", "counter-clockwise"}));
    EXPECT_EQ(page.figures, (std::vector<std::string>{"Load line", "Circuit"}));
    EXPECT_EQ(page.explanation, "The collector current is 1.2 mA.");
    EXPECT_TRUE(page.tab_shown);

    // Odd types read as empty values; nothing fails.
    const auto odd = kz::json::parse(
        R"({"view":3,"figures":{"current":-1,"items":{}},"inputs":{"fields":[{"symbol":7,"choices":[1,"a",null]}]},)"
        R"("window":{"theme":null},"enlarged":{"index":"2"},"rects":[]})");
    ASSERT_TRUE(odd.ok());
    const ScreenView view = screen_view_from_report(odd.value());
    EXPECT_EQ(view.view, "3");
    EXPECT_EQ(view.current_figure, std::nullopt);
    EXPECT_EQ(view.enlarged_figure, std::nullopt);
    EXPECT_TRUE(view.figures.empty());
    ASSERT_EQ(view.inputs.size(), 1u);
    EXPECT_EQ(view.inputs[0].symbol, "7");
    EXPECT_EQ(view.inputs[0].choices, (std::vector<std::string>{"1", "a", ""}));
    EXPECT_TRUE(view.dark);
    EXPECT_TRUE(view.regions.empty());
    EXPECT_EQ(screen_view_from_report(Value()).view, "");
}

TEST(ScreenView, ActionsChangeThePicture) {
    ScreenView view = screen_view_from_report(bench_report());
    apply_to_screen_view(view, set("R9", "5"));
    EXPECT_TRUE(view.dirty);
    EXPECT_EQ(view.last_set_symbol, "R9");
    EXPECT_TRUE(view.answer_values.empty());
    EXPECT_EQ(view.answer_state, "");

    apply_to_screen_view(view, set("R1", "120", "kohm"));
    EXPECT_EQ(view.inputs[0].value, "120");
    EXPECT_EQ(view.inputs[0].unit, "kohm");

    apply_to_screen_view(view, act::Enlarge{ItemRef::number(2)});
    EXPECT_EQ(view.enlarged_figure, 2u);
    apply_to_screen_view(view, act::Enlarge{ItemRef::words("circuit")});
    EXPECT_EQ(view.enlarged_figure, 2u);
    apply_to_screen_view(view, act::About{});
    apply_to_screen_view(view, act::Close{});
    EXPECT_EQ(view.enlarged_figure, std::nullopt);
    EXPECT_FALSE(view.about_open);
    apply_to_screen_view(view, act::Theme{ThemeChange::Toggle});
    EXPECT_TRUE(view.dark);
    apply_to_screen_view(view, act::Theme{ThemeChange::Light});
    EXPECT_FALSE(view.dark);

    view.search_text = "lag";
    view.search_results = {{"Lag compensator placement", "control_systems/ctrl_lag_design"}};
    apply_to_screen_view(view, act::Choose{2});
    EXPECT_TRUE(view.search_results.empty());
    EXPECT_EQ(view.search_text, "");
    EXPECT_EQ(view.capability_ref, "control_systems/bjt_bias");

    // A search fills the results; choosing one opens its capability.
    apply_to_screen_view(view, act::Search{"lag compensator placement"});
    EXPECT_EQ(view.search_text, "lag compensator placement");
    ASSERT_FALSE(view.search_results.empty());
    EXPECT_EQ(view.search_results[0], (SearchEntry{"Lag compensator placement", "control_systems/ctrl_lag_design"}));
    apply_to_screen_view(view, act::Choose{1});
    EXPECT_EQ(view.capability_ref, "control_systems/ctrl_lag_design");
    EXPECT_EQ(view.inputs.size(), 3u);
    EXPECT_TRUE(view.search_results.empty());

    apply_to_screen_view(view, act::Open{"control_systems", std::nullopt});
    EXPECT_EQ(view.view, "model");
    EXPECT_EQ(view.model_id, "control_systems");
    EXPECT_TRUE(view.inputs.empty());
    EXPECT_EQ(view.version, "1.5.0");
    EXPECT_TRUE(view.layout_changed);

    apply_to_screen_view(view, act::Home{});
    EXPECT_EQ(view.view, "home");
    EXPECT_EQ(view.model_id, std::nullopt);
    EXPECT_EQ(view.version, "1.5.0");

    // A refresh without a capability reference only clears the flag.
    view.dirty = true;
    view.capability_ref = "nothing";
    view.figures = {"kept"};
    refresh_screen_view(view);
    EXPECT_FALSE(view.dirty);
    EXPECT_EQ(view.figures, (std::vector<std::string>{"kept"}));
}

TEST(ScreenView, OpenAndSetShowTheWorkedExampleWithTheChange) {
    ScreenView view = screen_view_from_report(home_report());
    apply_to_screen_view(view, act::Open{"control_systems", "ctrl_lag_design"});
    EXPECT_EQ(view.view, "capability");
    EXPECT_EQ(view.capability_ref, "control_systems/ctrl_lag_design");
    EXPECT_EQ(view.capability_name, "Lag compensator placement");
    ASSERT_EQ(view.inputs.size(), 3u);
    EXPECT_EQ(view.inputs[0].symbol, "beta");
    EXPECT_EQ(view.inputs[0].value, "10");
    EXPECT_EQ(view.inputs[1].value, "1");
    EXPECT_FALSE(view.inputs[0].has_unit);
    EXPECT_FALSE(view.find);
    EXPECT_TRUE(view.dirty);

    apply_to_screen_view(view, set("beta", "20"));
    EXPECT_EQ(view.inputs[0].value, "20");
    EXPECT_EQ(view.inputs[1].value, "1");
    apply_to_screen_view(view, act::Reset{});
    EXPECT_EQ(view.inputs[0].value, "10");

    // A capability the model does not have leaves the view without inputs.
    apply_to_screen_view(view, act::Open{"control_systems", "no_such_capability"});
    EXPECT_TRUE(view.inputs.empty());
    EXPECT_EQ(view.view, "capability");
}

TEST(ScreenView, RefreshRerunsOnlyADirtyView) {
    ScreenView view = screen_view_from_report(lag_report());
    view.figures = {"from the report"};
    refresh_screen_view(view);  // not dirty: nothing runs
    EXPECT_EQ(view.figures, (std::vector<std::string>{"from the report"}));

    // An unsolved run keeps the figures it had.
    apply_to_screen_view(view, set("beta", "0.5"));
    refresh_screen_view(view);
    EXPECT_FALSE(view.dirty);
    EXPECT_EQ(view.figures, (std::vector<std::string>{"from the report"}));

    // A solved run takes the figure list of the run.
    apply_to_screen_view(view, set("beta", "20"));
    refresh_screen_view(view);
    EXPECT_FALSE(view.dirty);
    EXPECT_NE(view.figures, (std::vector<std::string>{"from the report"}));
}

// An Open and a Set of the real capability, then a refresh: the view lists
// the titles of the rerun's figures.
TEST(ScreenView, RefreshAfterOpenAndSetListsTheNewFigureTitles) {
    ScreenView view = screen_view_from_report(home_report());
    apply_to_screen_view(view, act::Open{"control_systems", "ctrl_lag_design"});
    apply_to_screen_view(view, set("beta", "20"));
    refresh_screen_view(view);
    ASSERT_FALSE(view.figures.empty());
    for (const std::string& title : view.figures) EXPECT_FALSE(title.empty());
}

// ---- Input matching ---------------------------------------------------------------------------------

TEST(InputMatching, SymbolsMeaningsAndAmbiguity) {
    const ScreenView page = screen_view_from_report(bench_report());
    struct Case {
        const char* phrase;
        std::variant<std::monostate, std::size_t, std::string> match;
    };
    const std::vector<Case> cases = {
        {"R1", std::size_t{0}},
        {"r1", std::size_t{0}},
        {"resistance R1", std::size_t{0}},
        {"the R1 value", std::size_t{0}},
        {"R1 inputs", std::size_t{0}},
        {"R1 gain", std::monostate{}},
        {"R1 emitter resistance", std::monostate{}},
        {"vcc", std::size_t{2}},
        {"the collector resistance", std::size_t{0}},
        {"collector resistor", std::size_t{0}},
        {"the supply voltage", std::size_t{2}},
        {"resistance",
         std::string("\"resistance\" fits more than one input: R1 (collector resistance), R2 (emitter resistance); "
                     "name it by its symbol")},
        {"the value", std::monostate{}},
        {"stages", std::size_t{6}},
        {"n", std::monostate{}},
        {"N", std::size_t{6}},
        {"winding-mode", std::size_t{7}},
        {"", std::monostate{}},
    };
    for (const Case& c : cases) EXPECT_EQ(match_input(page.inputs, words_of(c.phrase)).value, c.match) << c.phrase;

    // Two candidates of which one is exact: the exact one.
    std::vector<ScreenInput> inputs = {{"K", "collector resistance at zero bias", "1", "", "number", {}, false},
                                       {"Kp", "collector resistance", "1", "", "number", {}, false}};
    EXPECT_EQ(match_input(inputs, words_of("collector resistance")).value,
              (std::variant<std::monostate, std::size_t, std::string>{std::size_t{1}}));
    EXPECT_TRUE(match_input(inputs, words_of("k")).none());
    EXPECT_EQ(*match_input(inputs, words_of("kp")).input(), 1u);
    EXPECT_TRUE(match_input({}, words_of("R1")).none());
}

TEST(InputMatching, ChoicesAndTruthValues) {
    const ScreenInput mode{"mode", "winding mode", "clockwise", "", "choice", {"clockwise", "counter-clockwise"},
                           false};
    const ScreenInput filter{"filter", "filter", "off", "", "boolean", {}, false};
    const ScreenInput controller{"controller", "controller type", "PID", "", "choice", {"P", "PI", "PID"}, false};
    const ScreenInput signal{"signal", "test signal", "step", "", "choice", {"step", "ramp", "parabola"}, false};
    // Choices are named by whole words: a choice's key inside another word
    // names nothing.
    const std::tuple<const ScreenInput*, const char*, std::optional<std::string>> cases[] = {
        {&mode, "counter clockwise", "counter-clockwise"},
        {&mode, "the mode is clockwise", "clockwise"},
        {&mode, "Counter_Clockwise", "counter-clockwise"},
        {&mode, "counter-clockwise", "counter-clockwise"},
        {&mode, "anticlockwise", std::nullopt},
        {&controller, "a PD controller", std::nullopt},
        {&controller, "use a PI controller", "PI"},
        {&controller, "the pid one", "PID"},
        {&controller, "P", "P"},
        {&signal, "step-ramp", std::nullopt},
        {&signal, "a unit step", "step"},
        {&mode, "left", std::nullopt},
        {&filter, "turn it off", "false"},
        {&filter, "yes, not off", "true"},
        {&filter, "maybe", std::nullopt},
    };
    for (const auto& [input, words, value] : cases)
        EXPECT_EQ(choice_value_of_input(*input, words_of(words)), value) << words;

    ScreenView view;
    view.inputs = {mode, filter};
    const auto clause = words_of("set counter clockwise");
    const ClauseOutcome one = match_choice_value(true, view, clause, 1);
    ASSERT_TRUE(one.is_result());
    EXPECT_EQ(one.actions, (std::vector<Action>{set("mode", "counter-clockwise")}));
    EXPECT_TRUE(match_choice_value(false, view, clause, 1).is_not_mine());
    // Two choice inputs that both accept the words: not this reader.
    view.inputs.push_back(ScreenInput{"dir", "direction", "", "", "choice", {"clockwise"}, false});
    EXPECT_TRUE(match_choice_value(true, view, clause, 1).is_not_mine());
}

// ---- Commands on the made-up page ------------------------------------------------------------------

struct CommandCase {
    const char* sentence;
    std::vector<Action> actions;  // empty: a refusal
    const char* refusal = "";
};

void expect_commands(const Value& report, const std::vector<CommandCase>& cases) {
    for (const CommandCase& c : cases) {
        const CommandPlan plan = interpret_command(c.sentence, report);
        if (c.actions.empty()) {
            ASSERT_TRUE(plan.refused()) << c.sentence;
            EXPECT_EQ(*plan.refusal(), c.refusal) << c.sentence;
        } else {
            ASSERT_FALSE(plan.refused()) << c.sentence << ": " << *plan.refusal();
            EXPECT_EQ(plan.plan()->actions, c.actions) << c.sentence;
            EXPECT_EQ(plan.plan()->say, std::nullopt) << c.sentence;
        }
    }
}

const char* const kInputs = "R1, R2, VCC, C1, RC, beta, N, mode, filter, label";

TEST(SetClauses, ValuesUnitsAndTheirChecks) {
    const std::string no_r9 = std::string("the open capability has no input \"R9\": its inputs are ") + kInputs;
    const std::string no_now = std::string("the open capability has no input \"now\": its inputs are ") + kInputs;
    const std::string which = std::string("which input? The inputs are ") + kInputs;
    expect_commands(bench_report(),
                    {
                        {"set R1 to 120 ohm", {set("R1", "120", "ohm")}},
                        {"set R1 to 120ohm", {set("R1", "120", "ohm")}},
                        {"set R1 to 1,000 ohm", {set("R1", "1000", "ohm")}},
                        {"R1 = 4.7 k", {set("R1", "4.7", "kohm")}},
                        {"R2 = 4.7 k\u03A9", {set("R2", "4.7", "kohm")}},
                        {"VCC = 4.7 k", {set("VCC", "4.7", "kV")}},
                        {"RC = 4.7 k", {}, "ks is not a unit"},
                        {"beta = 4.7 k", {}, "beta has no unit to put \"k\" in front of"},
                        {"set VCC to 5", {set("VCC", "5", "V")}},
                        {"use 5 volts for VCC", {set("VCC", "5", "V")}},
                        {"use 5 volts for the supply voltage", {set("VCC", "5", "V")}},
                        {"set R1 to 5 V", {}, "R1 (collector resistance) is in ohm; 5 V is another quantity"},
                        {"set beta to 100 V", {}, "beta is a pure number: it takes no unit (V)"},
                        {"set beta to 100", {set("beta", "100")}},
                        {"set R1 to 10%", {}, "R1 takes a value, not a percentage (say \"increase R1 by 10%\")"},
                        {"set R1 to twenty", {set("R1", "20", "ohm")}},
                        {"set R1 to +5", {set("R1", "5", "ohm")}},
                        {"set R1 to 2.5 kilohms", {set("R1", "2.5", "kohm")}},
                        {"set C1 to 20 \u00B5F", {set("C1", "20", "uF")}},
                        {"set C1 to 3 kg", {set("C1", "3", "kg")}},
                        {"set R9 to 5", {}, no_r9.c_str()},
                        {"set R1 to 5 for now", {}, no_now.c_str()},
                        {"set R1 to 5 please", {set("R1", "5", "ohm")}},
                        {"set R2 to 3 and set it to 7", {set("R2", "3", "kohm"), set("R2", "7", "kohm")}},
                        {"set R2 to 3, make it twenty", {set("R2", "3", "kohm"), set("R2", "20", "kohm")}},
                        {"set it to 7", {}, which.c_str()},
                        {"set counter-clockwise", {set("mode", "counter-clockwise")}},
                        {"set the filter to on", {set("filter", "true")}},
                        {"set the filter to maybe", {}, "filter is one of: true, false"},
                        {"switch the filter on", {}, "filter is one of: true, false"},
                        {"set the filter to 1", {}, "filter is one of: true, false"},
                        {"set the label to second stage", {set("label", "second stage")}},
                        {"set N to 4", {set("N", "4")}},
                        {"set the resistance to 5",
                         {},
                         "\"resistance\" fits more than one input: R1 (collector resistance), R2 (emitter resistance); "
                         "name it by its "
                         "symbol"},
                    });

    // Clauses the set reader leaves to others.
    const ScreenView page = screen_view_from_report(bench_report());
    // "mode" is a theme word: in a whole command the theme step, earlier
    // than the set reader, takes these clauses.
    const ClauseOutcome no_choice = read_set(words_of("set the mode to 5"), page);
    ASSERT_TRUE(no_choice.is_failure());
    EXPECT_EQ(no_choice.failure, "mode is one of: clockwise, counter-clockwise");
    const ClauseOutcome chosen = read_set(words_of("set the mode to counter clockwise"), page);
    ASSERT_TRUE(chosen.is_result());
    EXPECT_EQ(chosen.actions, (std::vector<Action>{set("mode", "counter-clockwise")}));
    for (const char* clause : {"set R1 to 5 quickly", "what is R1", "find R1", "the weather to 5", "a R1 5"})
        EXPECT_TRUE(read_set(words_of(clause), page).is_not_mine()) << clause;
    ScreenView after = page;
    after.last_set_symbol = "R2";
    EXPECT_TRUE(read_set(words_of("120 ohm"), after).is_not_mine());

    const ScreenView home = screen_view_from_report(home_report());
    const ClauseOutcome closed = read_set(words_of("set R9 to 5"), home);
    ASSERT_TRUE(closed.is_failure());
    EXPECT_EQ(closed.failure, "no capability is open, so there is no input \"R9\" (open one first)");
}

TEST(SetClauses, UnitBasesAndSymbolLooks) {
    const auto kohm = unit_base("kohm");
    ASSERT_TRUE(kohm);
    EXPECT_EQ(kohm->base, "ohm");
    EXPECT_EQ(kohm->factor, 1000.0);
    EXPECT_EQ(unit_base("pF")->factor, 1e-12);
    EXPECT_FALSE(unit_base("KOHM"));
    EXPECT_FALSE(unit_base("kg"));
    const std::pair<const char*, bool> looks[] = {{"R1", true},     {"VCC", true},      {"RC", true},
                                                  {"Rc", false},    {"x", false},       {"X", false},
                                                  {"R1 R2", false}, {"ABCDEFG", false}, {"gain2", true}};
    for (const auto& [phrase, symbol] : looks) EXPECT_EQ(looks_like_symbol(words_of(phrase)), symbol) << phrase;
}

TEST(ChangeClauses, FromTheValueOnScreen) {
    const char* const kR1ByHowMuch =
        R"(R1 is 10 now: by how much? Say "double R1", "reduce R1 by 10%" or "set R1 to ...")";
    const std::string which = std::string("which input? The inputs are ") + kInputs;
    const std::string no_r9 = std::string("the open capability has no input \"R9\": its inputs are ") + kInputs;
    expect_commands(bench_report(),
                    {
                        {"double RC", {set("RC", "0.002", "s")}},
                        // A change that says no amount asks for one.
                        {"make R1 smaller", {}, kR1ByHowMuch},
                        {"make R1 a bit smaller", {set("R1", "9", "ohm")}},
                        {"make R1 much smaller", {}, kR1ByHowMuch},
                        {"make R1 a bit much smaller", {set("R1", "9", "ohm")}},
                        {"make R1 larger",
                         {},
                         R"(R1 is 10 now: by how much? Say "double R1", "increase R1 by 10%" or "set R1 to ...")"},
                        {"make R1 slightly larger", {set("R1", "11", "ohm")}},
                        {"increase VCC by 10%", {set("VCC", "13.2", "V")}},
                        {"decrease VCC by 10%", {set("VCC", "10.8", "V")}},
                        {"decrease VCC by ten per cent", {set("VCC", "10.8", "V")}},
                        {"decrease VCC by 2 V", {set("VCC", "10", "V")}},
                        {"decrease VCC by 2 ohm", {}, "VCC is in V; ohm is another quantity"},
                        {"increase C1 by 10 nF", {set("C1", "1.01", "uF")}},
                        {"increase R1 by 3 kg", {}, "\"kg\" is not a unit for R1"},
                        {"increase beta by 3 V", {}, "beta has no unit to compare V with"},
                        {"increase beta by 3", {set("beta", "103")}},
                        {"increase N by 2", {set("N", "5")}},
                        {"halve N", {set("N", "2")}},
                        {"multiply R1 by 3", {set("R1", "30", "ohm")}},
                        {"divide R1 by 4", {set("R1", "2.5", "ohm")}},
                        {"divide R1 by 0", {}, "dividing by zero is not a value"},
                        {"increase VCC to 12 V", {set("VCC", "12", "V")}},
                        {"increase VCC to 15", {set("VCC", "15", "V")}},
                        {"cut R1 in half", {set("R1", "5", "ohm")}},
                        {"triple the supply voltage", {set("VCC", "36", "V")}},
                        {"add 2 to R1", {set("R1", "12", "ohm")}},
                        {"double mode", {}, "mode is \"clockwise\" now: only a number can be made larger or smaller"},
                        {"set R1 to 5, double it", {set("R1", "5", "ohm"), set("R1", "10", "ohm")}},
                        {"set R1 to 5 and make it a bit larger", {set("R1", "5", "ohm"), set("R1", "5.5", "ohm")}},
                        {"double", {}, which.c_str()},
                        {"double it", {}, which.c_str()},
                        {"double R9", {}, no_r9.c_str()},
                    });

    const ScreenView page = screen_view_from_report(bench_report());
    for (const char* clause : {"make the picture bigger", "raise or lower R1", "set R1 to 5", "change R1 to 5"})
        EXPECT_TRUE(read_change(words_of(clause), page).is_not_mine()) << clause;

    // "make it smaller" closes an enlarged figure when no input was named.
    ScreenView enlarged = page;
    enlarged.enlarged_figure = 1;
    const ClauseOutcome close = read_change(words_of("make it smaller"), enlarged);
    ASSERT_TRUE(close.is_result());
    EXPECT_EQ(close.actions, (std::vector<Action>{act::Close{}}));

    // Saturation of whole-number inputs.
    ScreenView big = page;
    big.inputs[6].value = "9e18";
    const ClauseOutcome saturated = read_change(words_of("double N"), big);
    ASSERT_TRUE(saturated.is_result());
    EXPECT_EQ(saturated.actions, (std::vector<Action>{set("N", "9223372036854775807")}));
    EXPECT_TRUE(number_follows(words_of("to 5"), 0));
    EXPECT_FALSE(number_follows(words_of("to"), 0));
}

TEST(ComputeClauses, ComputeResetAndSolveFor) {
    expect_commands(bench_report(), {
                                        {"compute it", {act::Compute{}}},
                                        {"Recalculate", {act::Compute{}}},
                                        {"go back to the worked example", {act::Reset{}}},
                                        {"start over", {act::Reset{}}},
                                        {"set R1 to 5 and compute", {set("R1", "5", "ohm"), act::Compute{}}},
                                    });
    expect_commands(home_report(), {
                                       {"compute it", {}, "no capability is open (open one first)"},
                                       {"reset", {}, "no capability is open (open one first)"},
                                   });
    EXPECT_TRUE(read_compute_or_reset(words_of("go back to the example"), "capability").is_not_mine());
    EXPECT_TRUE(read_compute_or_reset(words_of("compute R1"), "capability").is_not_mine());

    // Only a page with a choice of what to find plans a Find.
    ScreenView page = screen_view_from_report(bench_report());
    EXPECT_TRUE(read_solve_for(words_of("find R1"), page).is_not_mine());
    Value report = bench_report();
    Value inputs = *report.find("inputs");
    inputs.set("find", kz::json::Value::object({{"symbol", Value::string("IC")}, {"meaning", Value::string("x")}}));
    report.set("inputs", inputs);
    page = screen_view_from_report(report);
    EXPECT_TRUE(page.find);
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"find R1", "R1"},
        {"solve for the supply voltage", "VCC"},
        {"work out the current gain", "beta"},
        {"find resistance", std::nullopt},
        {"solve for R1 with 5 V", std::nullopt},
        {"find R1 = 5", std::nullopt},
        {"find", std::nullopt},
        {"find the weather", std::nullopt},
    };
    for (const auto& [clause, symbol] : cases) {
        const ClauseOutcome outcome = read_solve_for(words_of(clause), page);
        if (symbol) {
            ASSERT_TRUE(outcome.is_result()) << clause;
            EXPECT_EQ(outcome.actions, (std::vector<Action>{act::Find{*symbol}})) << clause;
        } else {
            EXPECT_TRUE(outcome.is_not_mine()) << clause;
        }
    }
    const CommandPlan plan = interpret_command("compute the current gain", report);
    ASSERT_FALSE(plan.refused());
    EXPECT_EQ(plan.plan()->actions, (std::vector<Action>{act::Find{"beta"}}));
}

TEST(Questions, ReadsAsQuestion) {
    const std::pair<const char*, bool> cases[] = {
        {"What is the kinetic energy of a 3 kg object at 4 m/s?", true},
        {"show the figure with 3 V", false},
        {"3 kg?", false},
        {"3 kg at 4 m/s", true},
        {"how does it", false},
        {"how does it work", true},
        {"how does this work now", true},
        {"R1 = 5 ohm", false},
        {"x = 5 y", false},
        {"x = 5 y z", true},
        {"is it stable ?", false},
        {"is it stable at all ?", true},
        {"is the step response stable at all", true},
        {"open the lag compensator", false},
    };
    for (const auto& [sentence, question] : cases)
        EXPECT_EQ(reads_as_question(words_of(sentence)), question) << sentence;
}

TEST(Interpreter, QuestionsInDisguiseAndWholeCommandOutcomes) {
    const std::string not_understood_tail = "\". " + help();
    const char* question = "What is the time constant of an RC circuit with R = 10 kohm and C = 2 uF?";
    const CommandPlan asked = interpret_command(std::string("  ") + question + " ", bench_report());
    ASSERT_FALSE(asked.refused());
    // Asked on a capability page: the reading's page starts from its values.
    EXPECT_EQ(asked.plan()->actions, (std::vector<Action>{act::Ask{question, true}}));

    // One quantity is no question in disguise: the clauses are read.
    const CommandPlan one = interpret_command("what is R1 with 10 ohm", bench_report());
    ASSERT_FALSE(one.refused());
    EXPECT_EQ(one.plan()->actions, (std::vector<Action>{act::Ask{"what is R1 with 10 ohm", true}}));

    // A percentage is not a quantity: the clauses are read, the second
    // sharing the verb of the first.
    const CommandPlan percent = interpret_command("increase VCC by 10% and R1 by 20%", bench_report());
    ASSERT_FALSE(percent.refused()) << *percent.refusal();
    EXPECT_EQ(percent.plan()->actions, (std::vector<Action>{set("VCC", "13.2", "V"), set("R1", "12", "ohm")}));

    struct Case {
        const char* sentence;
        std::string refusal;
    };
    const Case cases[] = {
        {"", "Say what to do. " + help()},
        {" \t ", "Say what to do. " + help()},
        {"?", "Not understood: \"?" + not_understood_tail},
        {"please", "Not understood: \"please" + not_understood_tail},
        // A clause no step takes drops the actions of the earlier ones.
        {"set R1 to 5, sing a song, compute",
         "Not understood: \"sing a song\" in \"set R1 to 5, sing a song, compute\"; nothing was done. " + help()},
        // A failing last clause refuses the whole command.
        {"set R1 to 5 and set R9 to 2",
         std::string("the open capability has no input \"R9\": its inputs are ") + kInputs},
    };
    for (const Case& c : cases) {
        const CommandPlan plan = interpret_command(c.sentence, bench_report());
        ASSERT_TRUE(plan.refused()) << c.sentence;
        EXPECT_EQ(*plan.refusal(), c.refusal) << c.sentence;
    }

    // A command not understood that reads as a question goes to the reader.
    const CommandPlan unread = interpret_command("how does the lag compensator change the phase?", bench_report());
    ASSERT_FALSE(unread.refused());
    EXPECT_EQ(unread.plan()->actions,
              (std::vector<Action>{act::Ask{"how does the lag compensator change the phase?", true}}));
    // On the home page there is no page to start from.
    const CommandPlan home = interpret_command("how does the lag compensator change the phase?", home_report());
    ASSERT_FALSE(home.refused());
    EXPECT_EQ(home.plan()->actions,
              (std::vector<Action>{act::Ask{"how does the lag compensator change the phase?", false}}));
}

TEST(Interpreter, LaterClausesSeeEarlierChanges) {
    // The change reads the value the set clause left on the view.
    expect_commands(bench_report(), {
                                        {"Please set R1 to 1,000 ohm and then double it, thanks",
                                         {set("R1", "1000", "ohm"), set("R1", "2000", "ohm")}},
                                        {"ok, set VCC to 10; increase it by 10% after that reset",
                                         {set("VCC", "10", "V"), set("VCC", "11", "V"), act::Reset{}}},
                                    });
    // After a reset the worked example returns: on the real lag page the
    // second clause doubles beta from its worked example.
    expect_commands(lag_report(),
                    {
                        {"set beta to 40, reset and double beta", {set("beta", "40"), act::Reset{}, set("beta", "20")}},
                        {"set the crossover frequency to 2", {set("w_c", "2")}},
                    });
}

// ---- Opening, searching and choosing -----------------------------------------------------------------

const Value& figures_report() {
    static const Value report = fixture("report_figures_page");
    return report;
}

// The report with report[a][b] (or report[a] when b is empty) replaced.
Value patched(Value report, const char* a, const char* b, Value v) {
    if (!*b) {
        report.set(a, std::move(v));
        return report;
    }
    for (auto& [key, member] : report.members())
        if (key == a) member.set(b, std::move(v));
    return report;
}

Value names(std::initializer_list<const char*> list) {
    Value out = Value::array();
    for (const char* name : list) out.push_back(Value::object({{"name", Value::string(name)}}));
    return out;
}

struct OutcomeCase {
    const char* clause;
    ClauseOutcome expected;
};

void expect_outcome(const ClauseOutcome& got, const ClauseOutcome& want, const char* clause) {
    ASSERT_EQ(got.kind, want.kind) << clause << ": " << got.failure;
    EXPECT_EQ(got.actions, want.actions) << clause;
    EXPECT_EQ(got.say, want.say) << clause;
    EXPECT_EQ(got.failure, want.failure) << clause;
}

ClauseOutcome fails(std::string sentence) { return ClauseOutcome::fail(std::move(sentence)); }
[[maybe_unused]] ClauseOutcome says(std::string sentence) { return ClauseOutcome::result({}, std::move(sentence)); }
const ClauseOutcome kNotMine = ClauseOutcome::not_mine();

std::vector<SearchRow> fake_rows;
std::vector<SearchRow> fake_search(std::string_view, std::size_t limit) {
    EXPECT_EQ(limit, 12u);
    return fake_rows;
}
SearchRow row(const char* key, const char* name, float score) {
    return SearchRow{key, name, "Design", "Control Systems", "control_systems", score};
}
ClauseOutcome opens(const char* key) { return ClauseOutcome::one(act::Open{"control_systems", std::string(key)}); }
ClauseOutcome several(const char* query, const char* names) {
    return ClauseOutcome::result({act::Search{query}}, std::string("Several capabilities match \"") + query +
                                                           "\": " + names +
                                                           ". The search shows them; say \"choose 1\" (or another "
                                                           "number).");
}

TEST(OpenClauses, ModelsFillersAndFigureWords) {
    fake_rows = {row("ctrl_lag_design", "Lag compensator placement", 1.0f)};
    const ClauseOutcome model = ClauseOutcome::one(act::Open{"control_systems", std::nullopt});
    const OutcomeCase cases[] = {
        {"open control-systems", model},
        {"go to the control systems model", model},
        {"open Control_Systems", model},
        {"open the capability", kNotMine},
        {"show the page", kNotMine},
        {"open my one", kNotMine},
        {"show the figure larger", kNotMine},
        {"open it fullscreen", kNotMine},
        {"set R1 to 5", kNotMine},
        {"open up the lag", opens("ctrl_lag_design")},
        {"take me to the lag compensator ?", opens("ctrl_lag_design")},
        {"I need the lag compensator", opens("ctrl_lag_design")},
        {"open up the BJT", fails("no capability matches \"BJT\" (try search)")},
        {"open the BJT ?", fails("no capability matches \"BJT\" (try search)")},
    };
    for (const OutcomeCase& c : cases)
        expect_outcome(read_open(words_of(c.clause), {}, fake_search), c.expected, c.clause);
}

TEST(OpenClauses, FitScoresAndLaterSymbols) {
    const SearchRow lag = row("ctrl_lag_design", "Lag compensator placement", 1.0f);
    const SearchRow lead = row("ctrl_lead_design", "Lead compensator placement", 0.79f);
    const SearchRow lead_even = row("ctrl_lead_design", "Lead compensator placement", 0.8f);
    struct Case {
        std::vector<SearchRow> rows;
        const char* clause;
        std::vector<std::string> later;
        ClauseOutcome expected;
    };
    std::vector<SearchRow> twelve(10, row("ctrl_stability_margins", "Gain and phase margins", 5.0f));
    twelve.push_back(lag);
    twelve.push_back(row("ctrl_lead_design", "Lead compensator placement", 0.9f));
    std::vector<SearchRow> five;
    for (const char* name : {"Compensator A", "Compensator B", "Compensator C", "Compensator D", "Compensator E"})
        five.push_back(row("ctrl_lag_design", name, 1.0f));
    const Case cases[] = {
        // 1.0 x 0.8 > 0.79 opens; 0.8 is not greater than 0.8.
        {{lag, lead}, "open the compensator", {}, opens("ctrl_lag_design")},
        {{lag, lead_even},
         "open the Compensator",
         {},
         several("Compensator", "Lag compensator placement; Lead compensator placement")},
        // Only the two rows that fit are compared.
        {twelve,
         "open the compensator",
         {},
         several("compensator", "Lag compensator placement; Lead compensator placement")},
        {five,
         "open the compensator",
         {},
         several("compensator", "Compensator A; Compensator B; Compensator C; Compensator D")},
        // Three stems keep rows holding two of them.
        {{lag, row("ctrl_lead_design", "Lead compensator placement", 0.9f),
          row("ctrl_lead_max_phase", "Lag filter", 0.95f)},
         "open the lag placement compensator",
         {},
         several("lag placement compensator", "Lag compensator placement; Lead compensator placement")},
        // A name said as the capability is named wins over its siblings and
        // its reverse, whatever the scores.
        {{lead, lag}, "open the lag compensator placement", {}, opens("ctrl_lag_design")},
        {{row("ctrl_percent_overshoot", "Percent overshoot from the damping ratio", 1.0f),
          row("ctrl_damping_from_overshoot", "Damping ratio from percent overshoot", 0.9f)},
         "open the damping ratio from percent overshoot",
         {},
         opens("ctrl_damping_from_overshoot")},
        // A form word ("table", "array") names the one capability whose name
        // begins with the words before it.
        {{row("ctrl_stable_gain_range", "Range of gain for closed-loop stability (Routh, j-omega crossing)", 1.0f),
          row("ctrl_routh_hurwitz", "Routh-Hurwitz stability test", 0.9f)},
         "open the Routh table",
         {},
         opens("ctrl_routh_hurwitz")},
        {{row("ctrl_stable_gain_range", "Range of gain for closed-loop stability (Routh, j-omega crossing)", 1.0f),
          row("ctrl_routh_hurwitz", "Routh-Hurwitz stability test", 0.9f)},
         "open the routh array",
         {},
         opens("ctrl_routh_hurwitz")},
        // A later symbol that one page carries opens it, whatever its score.
        {{lag, lead_even}, "open the compensator", {"W_M"}, opens("ctrl_lead_design")},
        {{lag, lead_even}, "open the compensator", {"beta", "w_c"}, opens("ctrl_lag_design")},
        // Symbols no page carries leave the choice to the scores.
        {{lag, lead_even},
         "open the compensator",
         {"R1"},
         several("compensator", "Lag compensator placement; Lead compensator placement")},
        {{lag, lead}, "open the compensator", {"R1"}, opens("ctrl_lag_design")},
    };
    for (const Case& c : cases) {
        fake_rows = c.rows;
        expect_outcome(read_open(words_of(c.clause), c.later, fake_search), c.expected, c.clause);
    }
}

TEST(SearchClauses, PhrasesAndLeadingWords) {
    const OutcomeCase cases[] = {
        {"search", ClauseOutcome::one(act::Search{""})},
        {"search for something about stuff", ClauseOutcome::one(act::Search{""})},
        {"find me the Routh table", ClauseOutcome::one(act::Search{"Routh table"})},
        {"look up the BJT ?", ClauseOutcome::one(act::Search{"BJT"})},
        {"is there anything about Nyquist", ClauseOutcome::one(act::Search{"Nyquist"})},
        {"find capabilities for Bode plots", ClauseOutcome::one(act::Search{"Bode plots"})},
        {"search the app for the lag compensator", ClauseOutcome::one(act::Search{"lag compensator"})},
        {"find the Routh table", kNotMine},
        {"searching for gold", kNotMine},
    };
    for (const OutcomeCase& c : cases) expect_outcome(read_search(words_of(c.clause)), c.expected, c.clause);
}

TEST(Ordinals, WordsNamingWordsAndHashes) {
    constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max() - 1;
    const std::tuple<const char*, std::uint64_t, std::uint64_t> cases[] = {
        {"choose 2", 5, kNone},
        {"choose #2", 5, 2},
        {"choose number 2", 5, 2},
        {"choose the second", 5, 2},
        {"the 3rd", 1, 3},
        {"the 3 rd", 1, 3},
        {"the 10th", 1, 10},
        {"the 11th", 20, kNone},
        {"top", 4, 1},
        {"the last one", 7, 7},
        {"bottom", 4, 4},
        // "last" with no entries ends the scan at once.
        {"the last or #2", 0, kNone},
        {"number 0", 4, 0},
        {"#+3", 9, 3},
        {"#-3", 9, kNone},
        {"#+", 9, kNone},
        {"no ##4", 9, 4},
        {"number two", 9, kNone},
        {"number", 9, kNone},
        {"result 5 and the 3rd", 9, 5},
        {"number 18446744073709551615", 9, std::numeric_limits<std::uint64_t>::max()},
        {"number 18446744073709551616", 9, kNone},
    };
    for (const auto& [clause, entries, expected] : cases) {
        const auto n = read_ordinal(words_of(clause), entries);
        EXPECT_EQ(n.value_or(kNone), expected) << clause;
    }
}

TEST(ChooseClauses, SearchResultsAndReadings) {
    // Five search results and three other readings on screen.
    const ScreenView page = screen_view_from_report(figures_report());
    const OutcomeCase cases[] = {
        {"open the 3rd result", ClauseOutcome::one(act::Choose{3})},
        {"choose the last one", ClauseOutcome::one(act::Choose{5})},
        {"choose 2", kNotMine},
        {"choose #2", ClauseOutcome::one(act::Choose{2})},
        {"choose number 2", ClauseOutcome::one(act::Choose{2})},
        {"pick number 0", fails("there are 5 search results, not 0")},
        {"open the 6th result", fails("there are 5 search results, not 6")},
        {"show me the next reading", ClauseOutcome::one(act::Reading{ItemRef::number(1)})},
        {"take the second interpretation", ClauseOutcome::one(act::Reading{ItemRef::number(2)})},
        {"take the fourth reading", fails("there are 3 other readings, not 4")},
        {"choose a suggestion", fails("which reading: Emitter follower; Common-base stage; Differential pair")},
        {"show the figures", kNotMine},
    };
    for (const OutcomeCase& c : cases) expect_outcome(read_choose(words_of(c.clause), page), c.expected, c.clause);

    const ScreenView bare = screen_view_from_report(bench_report());
    const OutcomeCase empty[] = {
        {"take the next reading", fails("no other reading is on screen (ask a question first)")},
        {"open the first result", fails("there are no search results (search first)")},
        {"open the first one", kNotMine},
    };
    for (const OutcomeCase& c : empty) expect_outcome(read_choose(words_of(c.clause), bare), c.expected, c.clause);

    // A question nobody read: its closest capabilities are the list.
    const ScreenView closest = screen_view_from_report(
        patched(bench_report(), "not_read", "", Value::object({{"closest", names({"A", "B", "C"})}})));
    const OutcomeCase notice[] = {
        {"choose a suggestion", fails("which reading: A; B; C")},
        {"open the second one", ClauseOutcome::one(act::Reading{ItemRef::number(2)})},
        {"open the fourth one", fails("there are 3 other readings, not 4")},
    };
    for (const OutcomeCase& c : notice) expect_outcome(read_choose(words_of(c.clause), closest), c.expected, c.clause);
}

// ---- Figures ---------------------------------------------------------------------------------------------

ClauseOutcome enlarges(std::uint64_t n) { return ClauseOutcome::one(act::Enlarge{ItemRef::number(n)}); }
ClauseOutcome shows(std::uint64_t n) { return ClauseOutcome::one(act::Figure{ItemRef::number(n)}); }
ClauseOutcome figures_tab() { return ClauseOutcome::one(act::Tab{TabName::Figures}); }

void expect_figure_outcomes(const ScreenView& start, std::initializer_list<OutcomeCase> cases) {
    for (const OutcomeCase& c : cases) {
        ScreenView view = start;
        expect_outcome(read_figure_command(words_of(c.clause), view), c.expected, c.clause);
    }
}

TEST(FigureClauses, NumbersTitlesSteps) {
    // Step response, Bode magnitude and Bode phase, all shown at once.
    const ScreenView all = screen_view_from_report(figures_report());
    expect_figure_outcomes(
        all,
        {
            {"next figure", ClauseOutcome::one(act::NextFigure{})},
            {"next", ClauseOutcome::one(act::NextFigure{})},
            {"previous", ClauseOutcome::one(act::PreviousFigure{})},
            {"go to the previous plot", ClauseOutcome::one(act::PreviousFigure{})},
            {"next reading", kNotMine},
            {"next result", kNotMine},
            {"enlarge the 4th figure", fails("there are 3 figures, not 4")},
            {"enlarge figure 2", enlarges(2)},
            {"blow up plot 2", enlarges(2)},
            {"enlarge graph +3", enlarges(3)},
            {"show figure 0", fails("there are 3 figures, not 0")},
            {"show the second figure", shows(2)},
            {"show figure 1", shows(1)},
            {"enlarge the step response", enlarges(1)},
            {"enlarge the bode plot", fails("more than one figure fits: Step response; Bode magnitude; Bode phase")},
            {"enlarge the bode phase", enlarges(3)},
            {"zoom in on the magnitude", enlarges(2)},
            {"show it bigger", enlarges(1)},
            {"make the step response full screen", enlarges(1)},
            {"make the text bigger", kNotMine},
            {"show the figures", figures_tab()},
            {"show the plots of the gain", figures_tab()},
            // Words that no title holds: refused with the titles.
            {"open the nyquist plot", fails("no figure is titled \"nyquist\"; the figures are: Step response; Bode "
                                            "magnitude; Bode phase")},
            {"enlarge the spaghetti diagram",
             fails("no figure is titled \"spaghetti\"; the figures are: Step response; Bode "
                   "magnitude; Bode phase")},
            {"enlarge the twelfth figure",
             fails("no figure is titled \"twelfth\"; the figures are: Step response; Bode "
                   "magnitude; Bode phase")},
            {"blow up figure two", enlarges(2)},
            {"look at the weather", kNotMine},
        });

    // One figure at a time, the second shown.
    ScreenView one = all;
    one.one_at_a_time = true;
    one.current_figure = 2;
    expect_figure_outcomes(
        one, {
                 {"show the second figure", shows(2)},
                 {"show the second figure bigger", enlarges(2)},
                 {"show the figure", shows(2)},
                 {"show the plot of the bode phase", shows(3)},
                 {"enlarge it", enlarges(2)},
                 // Words no title holds never mean the figure shown.
                 {"show the nyquist plot", fails("no figure is titled \"nyquist\"; the figures are: Step response; "
                                                 "Bode magnitude; Bode phase")},
                 {"enlarge the spaghetti diagram",
                  fails("no figure is titled \"spaghetti\"; the figures are: Step response; "
                        "Bode magnitude; Bode phase")},
             });

    // The third enlarged: the current figure.
    ScreenView enlarged = screen_view_from_report(
        patched(figures_report(), "enlarged", "", Value::object({{"index", Value::integer(3)}})));
    expect_figure_outcomes(enlarged, {{"zoom in on it", enlarges(3)}, {"show the figure", enlarges(3)}});

    // Fewer title words win.
    ScreenView poles = all;
    poles.figures = {"Pole map detail", "Pole map"};
    expect_figure_outcomes(poles,
                           {{"show the pole map bigger", enlarges(2)}, {"enlarge the pole map detail", enlarges(1)}});
    // Words of a title's varying input pick that figure.
    ScreenView sweeps = all;
    sweeps.figures = {"Output at time t as numerator, entry 1 varies", "Output at time t as time in seconds varies",
                      "Speed as viscous friction varies"};
    expect_figure_outcomes(sweeps, {{"show the plot against time", shows(2)},
                                    {"enlarge the graph over the numerator", enlarges(1)},
                                    {"show the plot against viscous friction", shows(3)},
                                    {"enlarge the output as a function of time", enlarges(2)}});

    ScreenView none = all;
    none.figures.clear();
    expect_figure_outcomes(none,
                           {
                               {"previous figure", fails("there is no figure on screen")},
                               {"enlarge the figure", fails("there is no figure on screen now (the answer has none)")},
                               {"zoom in", fails("there is no figure on screen now (the answer has none)")},
                               {"show the figures", kNotMine},
                           });

    const ScreenView model = screen_view_from_report(home_report());
    expect_figure_outcomes(model,
                           {
                               {"enlarge the figure", fails("there is no figure on screen (open a capability first)")},
                               {"zoom in", kNotMine},
                               {"show the figures", kNotMine},
                           });

    // The enlarged figure is recorded for later clauses.
    ScreenView view = all;
    expect_outcome(read_figure_command(words_of("enlarge figure 3"), view), enlarges(3), "enlarge figure 3");
    EXPECT_EQ(view.enlarged_figure, std::optional<std::uint64_t>(3));
}

// ---- Whole commands ------------------------------------------------------------------------------------------

struct PlanCase {
    PlanCase(const char* sentence, std::vector<Action> actions, std::optional<std::string> say,
             std::string refusal = {})
        : sentence(sentence), actions(std::move(actions)), say(std::move(say)), refusal(std::move(refusal)) {}
    const char* sentence;
    std::vector<Action> actions;
    std::optional<std::string> say;
    std::string refusal;  // when not empty, the command is refused with it
};

void expect_plans(const Value& report, std::initializer_list<PlanCase> cases) {
    for (const PlanCase& c : cases) {
        const CommandPlan plan = interpret_command(c.sentence, report);
        if (!c.refusal.empty()) {
            ASSERT_TRUE(plan.refused()) << c.sentence;
            EXPECT_EQ(*plan.refusal(), c.refusal) << c.sentence;
            continue;
        }
        ASSERT_FALSE(plan.refused()) << c.sentence << ": " << *plan.refusal();
        EXPECT_EQ(plan.plan()->actions, c.actions) << c.sentence;
        EXPECT_EQ(plan.plan()->say, c.say) << c.sentence;
    }
}

const std::optional<std::string> kNoSay;

Action screenshot(const char* file, std::optional<std::string> region = std::nullopt) {
    return act::Screenshot{file, std::move(region)};
}

TEST(WindowPhrases, HelpQuitHomeNavigationThemeAboutVersion) {
    const std::string not_understood = "Not understood: \"start\". " + help();
    expect_plans(bench_report(), {
                                     {"help", {}, help()},
                                     {"what can you do?", {}, help()},
                                     {"help and go home", {act::Home{}}, help()},
                                     {"quit", {act::Quit{}}, kNoSay},
                                     {"close the window", {act::Quit{}}, kNoSay},
                                     {"start", {}, kNoSay, not_understood},
                                     {"go to the start", {act::Home{}}, kNoSay},
                                     {"back to the main page", {act::Home{}}, kNoSay},
                                     {"take me to the beginning", {act::Home{}}, kNoSay},
                                     {"hide the navigation", {act::Nav{NavChange::Hide}}, kNoSay},
                                     {"show the sidebar", {act::Nav{NavChange::Show}}, kNoSay},
                                     {"toggle the menu", {act::Nav{NavChange::Toggle}}, kNoSay},
                                     {"switch the menu to show or hide", {act::Nav{NavChange::Toggle}}, kNoSay},
                                     {"dark mode", {act::Theme{ThemeChange::Dark}}, kNoSay},
                                     {"dark", {act::Theme{ThemeChange::Dark}}, kNoSay},
                                     {"turn off dark mode", {act::Theme{ThemeChange::Light}}, kNoSay},
                                     {"make it dark", {act::Theme{ThemeChange::Dark}}, kNoSay},
                                     {"switch theme", {act::Theme{ThemeChange::Toggle}}, kNoSay},
                                     {"the other mode", {act::Theme{ThemeChange::Toggle}}, kNoSay},
                                     {"about", {act::About{}}, kNoSay},
                                     {"show the about box", {act::About{}}, kNoSay},
                                     {"what version is this", {}, "This is KESTRO 1.5.0."},
                                     {"version", {}, "This is KESTRO 1.5.0."},
                                     // The version stays after the plan opens the model.
                                     {"open the control systems model and tell me the version",
                                      {act::Open{"control_systems", std::nullopt}},
                                      "This is KESTRO 1.5.0."},
                                 });
    const std::pair<const char*, ClauseOutcome (*)(WordSpan)> declined[] = {
        {"show or hide the menu", read_navigation},
        {"show the navigation theme", read_navigation},
        {"it is a dark night outside", read_theme},
        {"switch the graph mode", read_theme},
        {"dark and light", read_theme},
        {"start", read_home},
        {"go home now", read_home},
    };
    for (const auto& [clause, reader] : declined) EXPECT_TRUE(reader(words_of(clause)).is_not_mine()) << clause;
}

TEST(WindowPhrases, ScreenshotsCopyAndClosing) {
    const std::string nowhere =
        "no part of the window is called \"the weather\"; a picture can show the window, the answer, the inputs, the "
        "figures, one figure or the explanation";
    expect_plans(bench_report(),
                 {
                     {"take a screenshot", {screenshot("screenshot.png")}, kNoSay},
                     {"screenshot of the answer", {screenshot("screenshot-answer.png", "answer")}, kNoSay},
                     {"screenshot of the whole window", {screenshot("screenshot.png")}, kNoSay},
                     {"take a photo", {screenshot("screenshot.png")}, kNoSay},
                     {"save a picture of the inputs as Form.PNG", {screenshot("Form.PNG", "inputs")}, kNoSay},
                     {"take a screenshot called shot.png", {screenshot("shot.png")}, kNoSay},
                     {"snapshot the plots", {screenshot("screenshot-figures.png", "figures")}, kNoSay},
                     {"screenshot of the explanation", {}, kNoSay, "the explanation is not on screen now"},
                     {"screenshot of the search", {}, kNoSay, "the search box is not on screen now"},
                     {"screenshot of the weather", {}, kNoSay, nowhere},
                     // After the plan navigates, the report's regions no longer apply.
                     {"go home and take a screenshot of the explanation",
                      {act::Home{}, screenshot("screenshot-explanation.png", "explanation")},
                      kNoSay},
                     {"copy the answer", {act::CopyAnswer{}}, kNoSay},
                     {"close", {}, kNoSay, "nothing to close: no figure is enlarged and the About box is not open"},
                     {"hide the banner", {}, kNoSay, "no question's banner is on screen"},
                     {"back", {act::Open{"control_systems", std::nullopt}}, kNoSay},
                     {"go home and go back", {act::Home{}}, "This is the home page already."},
                 });
    expect_plans(
        figures_report(),
        {
            {"screenshot of figure 2 as fig.png", {screenshot("fig.png", "figure:2")}, kNoSay},
            {"take a screenshot of the bode phase", {screenshot("screenshot-figure-3.png", "figure:3")}, kNoSay},
            {"screenshot of the bode plot",
             {},
             kNoSay,
             "more than one figure fits: Step response; Bode magnitude; Bode phase"},
            {"close", {act::CloseReading{}}, kNoSay},
            {"close the reading", {act::CloseReading{}}, kNoSay},
            // An enlarged figure closes first; the banner stays for the next "close".
            {"enlarge figure 1 and close, then close",
             {enlarges(1).actions[0], act::Close{}, act::CloseReading{}},
             kNoSay},
        });
    expect_plans(home_report(),
                 {
                     {"copy the answer", {}, kNoSay, "there is no answer to copy (open a capability first)"},
                     {"back", {act::Home{}}, kNoSay},
                 });
    const Value enlarged = patched(figures_report(), "enlarged", "", Value::object({{"index", Value::integer(2)}}));
    expect_plans(enlarged, {
                               {"close", {act::Close{}}, kNoSay},
                               {"screenshot of figure 2", {}, kNoSay, "the enlarged figure is not on screen now"},
                               // A verb of closing, a pointing word and a figure's noun.
                               {"close that figure", {act::Close{}}, kNoSay},
                               {"close this plot", {act::Close{}}, kNoSay},
                               {"shut the enlarged chart", {act::Close{}}, kNoSay},
                               {"dismiss the zoomed graph", {act::Close{}}, kNoSay},
                           });
    // Not a figure, or more than one word between: not this.
    for (const char* other : {"close that window", "close the figures tab", "close that big red figure"})
        EXPECT_FALSE(read_close(words_of(other), screen_view_from_report(enlarged)).is_result()) << other;
    ScreenView unchecked = screen_view_from_report(enlarged);
    unchecked.regions.clear();
    expect_outcome(read_screenshot(words_of("screenshot of the second figure"), unchecked),
                   ClauseOutcome::one(screenshot("screenshot-enlarged-figure.png", "enlarged_figure")), "enlarged");
    expect_plans(patched(bench_report(), "about", "", Value::object()), {{"close", {act::Close{}}, kNoSay}});
    ScreenView page = screen_view_from_report(bench_report());
    EXPECT_TRUE(read_screenshot(words_of("a photo"), page).is_not_mine());
}

// ---- Window control ---------------------------------------------------------------------------------------------

Action scroll(const char* region, ScrollAmount amount) { return act::Scroll{region, amount}; }

TEST(WindowControl, TabsPausesAndScrolling) {
    expect_plans(bench_report(),
                 {
                     {"show inputs please", {act::Tab{TabName::Inputs}}, kNoSay},
                     {"explain", {act::Tab{TabName::Explanation}}, "The collector current is 1.2 mA."},
                     {"show the figures", {act::Tab{TabName::Figures}}, kNoSay},
                     // A tab named after a verb of moving.
                     {"switch back to the inputs", {act::Tab{TabName::Inputs}}, kNoSay},
                     {"go to the figures tab", {act::Tab{TabName::Figures}}, kNoSay},
                     {"open the explanation", {act::Tab{TabName::Explanation}}, "The collector current is 1.2 mA."},
                     {"go back to the plots", {act::Tab{TabName::Figures}}, kNoSay},
                     // What one does on the tab said before it.
                     {"go back to editing the inputs", {act::Tab{TabName::Inputs}}, kNoSay},
                     {"switch to looking at the figures", {act::Tab{TabName::Figures}}, kNoSay},
                     {"wait", {act::WaitIdle{}}, kNoSay},
                     {"wait until it is done", {act::WaitIdle{}}, kNoSay},
                     {"wait 2", {act::Wait{2000}}, kNoSay},
                     {"wait 2 seconds", {act::Wait{2000}}, kNoSay},
                     {"wait 500 ms", {act::Wait{500}}, kNoSay},
                     {"wait 0.5 ms", {act::Wait{1}}, kNoSay},
                     {"pause 10 min", {act::Wait{600000}}, kNoSay},
                     {"wait 11 min", {}, kNoSay, "a wait is at most 10 minutes"},
                     {"wait 601", {}, kNoSay, "a wait is at most 10 minutes"},
                     {"scroll up to the top of the inputs", {scroll("inputs", ScrollAmount::top())}, kNoSay},
                     {"scroll the answer to the bottom", {scroll("answer", ScrollAmount::bottom())}, kNoSay},
                     {"page up", {scroll("inputs", ScrollAmount::points(-300.0f))}, kNoSay},
                     {"scroll the result down", {scroll("answer", ScrollAmount::points(300.0f))}, kNoSay},
                     {"scroll the results down", {scroll("inputs", ScrollAmount::points(300.0f))}, kNoSay},
                     {"go home and scroll down", {act::Home{}, scroll("home", ScrollAmount::points(300.0f))}, kNoSay},
                 });
    expect_plans(home_report(),
                 {
                     {"resize to 1280 by 800", {act::Resize{1280.0f, 800.0f}}, kNoSay},
                     {"resize the window to 1600x1000", {act::Resize{1600.0f, 1000.0f}}, kNoSay},
                     {"make the window size 7680 X 4320", {act::Resize{7680.0f, 4320.0f}}, kNoSay},
                     {"resize to 320 x 200", {}, kNoSay, "320x200: the window is between 640x480 and 7680x4320"},
                     {"show the inputs", {}, kNoSay, "no capability is open (open one first)"},
                     {"go to the inputs", {}, kNoSay, "no capability is open (open one first)"},
                     {"page down", {scroll("model", ScrollAmount::points(300.0f))}, kNoSay},
                 });
    const ScreenView page = screen_view_from_report(bench_report());
    for (const char* clause : {"show me inputs", "go back", "switch to the other inputs", "open the figures of it"})
        EXPECT_TRUE(read_tab(words_of(clause), page).is_not_mine()) << clause;
    for (const char* clause : {"wait 3 us", "hold on", "wait for the weather",
                               // A hold in a name, with numbers around it, is no wait.
                               "discretize it with a zero-order hold", "a discrete one with a zero-order hold",
                               "the hold time is 2 s", "use a 2 s hold"})
        EXPECT_TRUE(read_pause(words_of(clause)).is_not_mine()) << clause;
    EXPECT_EQ(read_pause(words_of("now wait 2 seconds")).actions, (std::vector<Action>{act::Wait{2000}}));
    EXPECT_EQ(read_pause(words_of("please pause for 500 ms")).actions, (std::vector<Action>{act::Wait{500}}));
    EXPECT_TRUE(read_scroll(words_of("the page down"), "capability").is_not_mine());
    for (const char* clause :
         {"resize to 1280", "set the window to 1280 800", "resize to 4294967296 by 800", "resize to 1280 by 800 by 2"})
        EXPECT_TRUE(read_resize(words_of(clause)).is_not_mine()) << clause;
    // An explanation tab with no explanation on screen says nothing.
    ScreenView bare = page;
    bare.explanation.reset();
    expect_outcome(read_tab(words_of("why"), bare), ClauseOutcome::one(act::Tab{TabName::Explanation}), "why");
}

// ---- Answers from the screen --------------------------------------------------------------------------------------

Value answer_values(std::initializer_list<std::array<const char*, 4>> values) {
    Value out = Value::array();
    for (const auto& [symbol, meaning, value, unit] : values)
        out.push_back(Value::object({{"symbol", Value::string(symbol)},
                                     {"meaning", Value::string(meaning)},
                                     {"value", Value::string(value)},
                                     {"unit", Value::string(unit)}}));
    return out;
}

TEST(ScreenAnswers, WhereThemeValuesAndInputs) {
    expect_plans(
        bench_report(),
        {
            {"where am I?", {}, "On screen: Control Systems / BJT bias point."},
            {"what is the theme", {}, "The light theme."},
            {"what is the collector current?", {}, "The collector current is 1.2 mA."},
            {"what is vce", {}, "The collector-emitter voltage is 4.8 V."},
            {"what is the current", {}, "The collector current is 1.2 mA."},
            {"what is it", {}, "The collector current is 1.2 mA."},
            {"how much is the supply voltage", {}, "VCC (supply voltage) is set to 12 V."},
            {"set R1 to 2 kohm and what is R1",
             {set("R1", "2", "kohm")},
             "R1 (collector resistance) is set to 2 kohm."},
            // Two answers are joined into one sentence.
            {"what is vce and what is the theme", {}, "The collector-emitter voltage is 4.8 V. The light theme."},
            {"go home and where am i", {act::Home{}}, "On screen: the home page."},
        });
    expect_plans(patched(home_report(), "window", "theme", Value::string("dark")),
                 {{"what is the theme", {}, "The dark theme."}, {"what's open", {}, "On screen: Control Systems."}});

    const Value two_currents =
        patched(bench_report(), "answer", "values",
                answer_values({{"IC", "collector current", "1.2", "mA"}, {"IB", "base current", "12", "uA"}}));
    expect_plans(two_currents, {{"what is the current", {}, "Which one: collector current (IC), base current (IB)?"},
                                {"what is the base current", {}, "The base current is 12 uA."}});

    Value refused = patched(bench_report(), "answer", "state", Value::string("refused"));
    refused = patched(std::move(refused), "answer", "message", Value::string("the base divider starves the stage"));
    expect_plans(
        refused,
        {{"what is the collector current", {}, "There is no collector current now: the base divider starves the stage"},
         {"what is the answer", {}, "There is no number: the base divider starves the stage"}});
    Value lag_refused = patched(refused, "answer", "values", Value::array());
    lag_refused =
        patched(std::move(lag_refused), "capability", "open", Value::string("control_systems/ctrl_lag_design"));
    expect_plans(
        lag_refused,
        {{"what is the pole", {}, "There is no pole (rad/s) for these inputs: the base divider starves the stage"}});

    ScreenView page = screen_view_from_report(bench_report());
    ScreenView home = screen_view_from_report(home_report());
    EXPECT_TRUE(answer_from_screen(words_of("what is the answer"), home).is_not_mine());
    for (const char* clause :
         {"what is the current with R7 = 5 kohm", "what is the big red shiny round heavy old collector current", "what",
          "what is here", "what is shown", "what is the weather", "tell me a story"})
        EXPECT_TRUE(answer_from_screen(words_of(clause), page).is_not_mine()) << clause;
    EXPECT_EQ(value_sentence(ScreenValue{"K", "", "3", "", {}}), "K is 3.");
    EXPECT_EQ(value_sentence(ScreenValue{"w", "\u00e9cart", "3", "rad/s", {}}), "The \u00e9cart is 3 rad/s.");
}

// ---- The order of the steps and the real model -------------------------------------------------------------

TEST(Interpreter, ClausesTwoReadersCouldTake) {
    const Value enlarged = patched(figures_report(), "enlarged", "", Value::object({{"index", Value::integer(2)}}));
    expect_plans(enlarged,
                 {
                     // The tab phrase comes before the figure reader.
                     {"show the figures", {act::Tab{TabName::Figures}}, kNoSay},
                     // Closing comes before the quit and figure readers' words.
                     {"close", {act::Close{}}, kNoSay},
                     {"next figure", {act::NextFigure{}}, kNoSay},
                     // An answer from the screen, not a theme change.
                     {"what is the theme", {}, "The light theme."},
                     {"show me the explanation", {act::Tab{TabName::Explanation}}, "The collector current is 1.2 mA."},
                     // Choosing comes before opening.
                     {"open the second result", {act::Choose{2}}, kNoSay},
                     {"enlarge figure 3 and zoom in on it", {enlarges(3).actions[0], enlarges(3).actions[0]}, kNoSay},
                 });
    expect_plans(bench_report(), {{"show me the circuit bigger", {enlarges(2).actions[0]}, kNoSay}});
}

TEST(Interpreter, OpensSearchesAndChoosesOnTheRealModel) {
    const Action open_lag = act::Open{"control_systems", std::string("ctrl_lag_design")};
    expect_plans(home_report(),
                 {
                     {"open the lag compensator and set beta to 20", {open_lag, set("beta", "20")}, kNoSay},
                     {"take me to the Lag Compensator placement", {open_lag}, kNoSay},
                     // "rooth" is one letter from both "root" and "routh".
                     {"open the Rooth Table",
                      {act::Search{"Rooth Table"}},
                      "\"Rooth Table\" is close to more than one name: root table; routh table. The search shows "
                      "what it finds; say \"choose 1\" (or another number)."},
                     {"open the BJT", {}, kNoSay, "no capability matches \"BJT\" (try search)"},
                     {"open the BJT and set R1 to 120 ohm, then show the figures",
                      {},
                      kNoSay,
                      "no capability matches \"BJT\" (try search)"},
                     {"open the lead compensator",
                      {act::Search{"lead compensator"}},
                      "Several capabilities match \"lead compensator\": Maximum phase lead of a lead compensator; Lead "
                      "compensator design for a required phase lead. The search shows them; say \"choose 1\" (or "
                      "another number)."},
                     {"search for the lag compensator and choose the first result, then set beta to 20",
                      {act::Search{"lag compensator"}, act::Choose{1}, set("beta", "20")},
                      kNoSay},
                 });
}

// The figure clause reruns the changed capability and names a figure of
// that run.
TEST(Interpreter, OpenSetAndEnlargeTheSecondFigureOfTheRerun) {
    expect_plans(home_report(), {{"open the lag compensator, set beta to 20 and enlarge the second figure",
                                  {act::Open{"control_systems", std::string("ctrl_lag_design")}, set("beta", "20"),
                                   act::Enlarge{ItemRef::number(2)}},
                                  kNoSay},
                                 // By the words of a title of the rerun.
                                 {"open the lag compensator, set beta to 20 and show the zero bigger",
                                  {act::Open{"control_systems", std::string("ctrl_lag_design")}, set("beta", "20"),
                                   act::Enlarge{ItemRef::number(2)}},
                                  kNoSay},
                                 {"open the lag compensator, set beta to 20 and enlarge the 4th figure",
                                  {},
                                  kNoSay,
                                  "there are 3 figures, not 4"}});
}

// ---- The model's pages: lists, matrices, polynomials, units, factors and answers ----------------

// The state report of a capability page of the model with its worked example
// computed, as the window reports the idle page (the home page for "").
const Value& computed_report(const std::string& key) {
    static std::map<std::string, Value> reports;
    if (auto found = reports.find(key); found != reports.end()) return found->second;
    static ImGuiContext* context = [] {
        ImGuiContext* c = ImGui::CreateContext();
        ImGui::GetIO().DisplaySize = ImVec2(1280, 800);
        return c;
    }();
    ImGui::SetCurrentContext(context);
    DesktopApp app;
    if (!key.empty()) {
        open_capability(app, "control_systems", key, false);
        if (app.view.page) {
            OpenPage& page = *app.view.page;
            const RequestRun run = run_request(*page.model, key, page.page.inputs, page.page.target);
            page.answer = run.answer;
            ctrl::ensure_control_model();
            // The figures the window would draw, without the wall-clock
            // limit: the titles must not depend on how loaded the machine
            // running the tests is.
            auto request = kz::json::parse(run.request);
            if (request.ok() && request.value().is_object()) {
                request.value().set("clock", Value::boolean(false));
                request.value().set("budget", Value::integer(400));
            }
            const auto figures = kz::json::parse(
                kz::figures_json(ctrl::control_model(), request.ok() ? kz::json::write(request.value()) : run.request));
            if (run.answer.solved && figures.ok() && figures.value().is_array())
                for (const Value& figure : figures.value().items()) {
                    page.figures.emplace_back();
                    page.figures.back().title = json_to_text(figure.find("title"));
                }
        }
    }
    return reports.emplace(key, state_report(app)).first->second;
}

// Commands on computed pages: the key, the command, the plan's action lines,
// and what is said or the refusal.
struct PageCase {
    PageCase(const char* key, std::string command, std::vector<std::string> plan, std::string say = {},
             std::string refusal = {})
        : key(key),
          command(std::move(command)),
          plan(std::move(plan)),
          say(std::move(say)),
          refusal(std::move(refusal)) {}
    const char* key;
    std::string command;
    std::vector<std::string> plan;
    std::string say;      // when not empty, the plan's sentence
    std::string refusal;  // when not empty, the command is refused with it
};

void expect_page_plans(std::initializer_list<PageCase> cases) {
    for (const PageCase& c : cases) {
        const CommandPlan got = interpret_command(c.command, computed_report(c.key));
        const std::string where = std::string(c.key) + ": " + c.command;
        if (!c.refusal.empty()) {
            ASSERT_TRUE(got.refused()) << where;
            EXPECT_EQ(*got.refusal(), c.refusal) << where;
            continue;
        }
        ASSERT_FALSE(got.refused()) << where << ": " << *got.refusal();
        EXPECT_EQ(plan_texts(got.plan()->actions), c.plan) << where;
        if (!c.say.empty()) {
            EXPECT_EQ(got.plan()->say.value_or("(nothing)"), c.say) << where;
        }
    }
}

// Context said before a request (a reason, a time, a purpose, a statement
// followed by "so" or a request) sets nothing, even where its words name an
// input; context that says a number, an amount, a choice's option or a
// figure is read as before.
TEST(Politeness, ContextBeforeARequestSetsNothing) {
    const std::string pm = "The phase margin is -12.9972 degrees.";
    expect_page_plans({
        {"ctrl_tustin", "the new board is faster, so could you change the sampling period to 50 ms", {"set T 0.05"}},
        {"ctrl_first_order_step", "because the sensor was replaced, set K to 4", {"set K 4"}},
        {"ctrl_first_order_step", "the time constant looks wrong to me, could you set tau to 2", {"set tau 2"}},
        {"ctrl_mass_spring_damper", "as the mass is now heavier, set m to 3 kg", {"set m 3"}},
        {"ctrl_lqr", "given that the input weight matters here, could you set R to 10", {"set R 10"}},
        {"ctrl_second_order_step", "now that the natural frequency is known, please show the figures", {"tab figures"}},
        {"ctrl_second_order_step", "after talking to the team about damping, compute", {"compute"}},
        {"ctrl_percent_overshoot",
         "my supervisor thinks the damping is too low, so please set zeta to 0.7",
         {"set zeta 0.7"}},
        {"ctrl_stability_margins", "for the report I need the phase margin, what is it?", {}, pm},
        {"ctrl_stability_margins", "for my slides: what is the phase margin?", {}, pm},
        {"ctrl_stability_margins",
         "for the write-up, what is the gain margin in dB?",
         {},
         "The gain margin is -4.43697 dB."},
        {"ctrl_mass_spring_damper", "the mass is 2 kg, so compute", {"set m 2", "compute"}},
        {"ctrl_zn_ultimate", "the controller is PI, so compute", {"set controller PI", "compute"}},
        {"ctrl_second_order_step", "for the second figure, make it bigger", {"enlarge 2"}},
        {"ctrl_second_order_step",
         "the gain doubled, so compute",
         {},
         {},
         "K is \"\" now: only a number can be made larger or smaller"},
    });
}

// A time asked with a level in percent ("how long until it settles within
// 2%?") is the time of that level: the output that says the level, or the
// time of the page run with its level input set, that input's own bounds
// kept. A level no output says, and a time input said in percent, answer
// nothing here.
TEST(ScreenAnswers, TimeAskedAtALevel) {
    expect_page_plans({
        {"ctrl_first_order_specs", "how long until it settles within 2%?", {}, "The 2 % settling time is 7.82405 s."},
        {"ctrl_first_order_specs",
         "how long does it take to settle to within 5 percent",
         {},
         "The 5 % settling time is 5.99146 s."},
        {"ctrl_first_order_specs", "when does it settle within 5%?", {}, "The 5 % settling time is 5.99146 s."},
        {"ctrl_settling_time",
         "how long until it settles within 2%?",
         {"set band 0.02"},
         "The settling time by the rule of thumb is 2 s."},
        {"ctrl_true_settling_time",
         "how long does it take to settle inside a 5% band?",
         {"set band 0.05"},
         "The exact settling time is 5.28909 s."},
        {"ctrl_settling_time",
         "how long until it settles within 10%?",
         {},
         {},
         "band would be 0.1, but it takes 2% or 5% only"},
        {"ctrl_first_order_specs",
         "how long until it settles within 10%?",
         {"ask how long until it settles within 10%?"}},
        {"ctrl_specs_to_poles", "how long until it settles within 2%?", {"ask how long until it settles within 2%?"}},
    });
}

// A yes-or-no question of the open loop (or the plant) on a page whose
// verdict is the closed loop's is refused, never answered with the closed
// loop's verdict; the closed loop asked, or a page of one polynomial, is
// answered.
TEST(ScreenAnswers, StabilityOfTheLoopAsked) {
    const std::string closed = " is the closed loop's, and says nothing of the open loop asked";
    expect_page_plans({
        {"ctrl_nyquist", "is the open loop stable?", {}, {}, "this page's stable (true when Z = 0)" + closed},
        {"ctrl_pid_closed_loop",
         "is the plant stable?",
         {},
         {},
         "this page's stable (true when every pole is in the left half plane)" + closed},
        {"ctrl_state_feedback_poles",
         "is the open-loop system stable?",
         {},
         {},
         "this page's stable (true when every pole is in the left half plane)" + closed},
        {"ctrl_stability_margins",
         "is the open loop stable?",
         {},
         {},
         "the margins on this page tell whether the closed loop is stable, not the open loop"},
        {"ctrl_nyquist", "is the closed loop stable?", {}, "Yes, it is stable."},
        {"ctrl_pid_closed_loop", "is the closed-loop system stable?", {}, "Yes, it is stable."},
        {"ctrl_pole_stability", "is the plant stable?", {}, "Yes, it is asymptotically stable."},
    });
}

// A wish for a value says the unit it is wanted in; a question back for
// "it" after a clause that said a value adds nothing, and never says the
// page's main result for a value the clause before named.
TEST(ScreenAnswers, WishedValueAndQuestionBack) {
    expect_page_plans({
        {"ctrl_stability_margins", "I need the gain margin in dB", {}, "The gain margin is -4.43697 dB."},
        {"ctrl_bode_point", "we need the phase in degrees", {}, "The phase is -135 degrees."},
        {"ctrl_stability_margins",
         "I need the gain margin, what is it?",
         {},
         "Which one: gain margin (ratio) (gm), gain margin in dB (gm_db)?"},
        {"ctrl_percent_overshoot", "what is the overshoot, what's that?", {}, "The percent overshoot is 16.3034%."},
        {"ctrl_percent_overshoot",
         "set zeta to 0.3, what is it?",
         {"set zeta 0.3"},
         "The percent overshoot is 37.2326%."},
    });
}

// Screen questions asked indirectly are answered as the direct ones are.
TEST(ScreenAnswers, IndirectQuestions) {
    expect_page_plans({
        {"ctrl_stability_margins",
         "I wonder what the gain-crossover frequency comes out at",
         {},
         "The gain-crossover frequency is 1.8022 rad/s."},
        {"ctrl_h2_norm", "do you happen to know what the H2 norm is here", {}, "The H2 norm is 0.5."},
        {"ctrl_stability_margins", "I'd like to know the phase margin", {}, "The phase margin is -12.9972 degrees."},
        {"ctrl_stability_margins", "I'm curious about the phase margin", {}, "The phase margin is -12.9972 degrees."},
    });
}

// A yes-or-no question asked indirectly ("whether", "if" after a lead) is
// answered as the direct one; "tell me" before "what", "whether" or "if"
// goes, before another question word it stays.
TEST(ScreenAnswers, IndirectYesOrNoAndTellMe) {
    expect_page_plans({
        {"ctrl_routh_hurwitz", "I wonder whether it's stable", {}, "Yes, it is stable."},
        {"ctrl_routh_hurwitz", "can you tell me if the polynomial is stable", {}, "Yes, it is stable."},
        {"ctrl_controllability", "I'd like to know whether the system is controllable", {}, "Yes, it is controllable."},
        {"ctrl_observability", "let me know if it's observable", {}, "Yes, it is observable."},
        {"ctrl_stability_margins",
         "can you tell me what the phase margin is",
         {},
         "The phase margin is -12.9972 degrees."},
        {"ctrl_h2_norm", "tell me what the H2 norm is", {}, "The H2 norm is 0.5."},
        {"ctrl_h2_norm", "tell me the H2 norm", {}, "The H2 norm is 0.5."},
    });
}

// A value on screen compared with a bound said last is answered yes or no
// with the value; a bound in dB picks the value in dB, a bound in another
// unit of the value's kind has the value said in it, and a unit the value
// cannot be in is refused. A name of several values, a bound inside a
// condition, a list and an angle (whose comparison depends on its wrap)
// are left to the readers after this one, which say no value.
TEST(ScreenAnswers, AValueComparedWithABound) {
    expect_page_plans({
        {"ctrl_stability_margins", "is the gain margin bigger than 6 dB?", {}, "No: the gain margin is -4.43697 dB."},
        // 1.8022033 rad/s is 0.2868296 Hz.
        {"ctrl_stability_margins",
         "is the gain crossover frequency above 1 Hz?",
         {},
         "No: the gain-crossover frequency is 0.28683 Hz."},
        {"ctrl_stability_margins",
         "is the gain crossover frequency at least 1 rad/s",
         {},
         "Yes: the gain-crossover frequency is 1.8022 rad/s."},
        {"ctrl_percent_overshoot", "is the overshoot at most 10 percent", {}, "No: the percent overshoot is 16.3034%."},
        {"ctrl_percent_overshoot",
         "is the percent overshoot under 20 %?",
         {},
         "Yes: the percent overshoot is 16.3034%."},
        // A plain bound beside a percentage is the percentage when it is
        // above 1; one of at most 1 may be the fraction too (0.2 is 20 %,
        // above 16.3 %, or 0.2 %, below it), and is refused.
        {"ctrl_percent_overshoot", "is the overshoot below 20?", {}, "Yes: the percent overshoot is 16.3034%."},
        {"ctrl_percent_overshoot",
         "is the overshoot under 0.2?",
         {},
         {},
         "the bound 0.2 may be a fraction or a percentage: say it with its unit (\"20 %\" or \"0.2 %\"): The "
         "percent overshoot is 16.3034%"},
        {"ctrl_second_order_from_poles",
         "is the percent overshoot above 0.05",
         {},
         {},
         "the bound 0.05 may be a fraction or a percentage: say it with its unit (\"5 %\" or \"0.05 %\"): The "
         "percent overshoot is 9.47802%"},
        {"ctrl_second_order_from_poles",
         "is the percent overshoot above 5 %",
         {},
         "Yes: the percent overshoot is 9.47802%."},
        {"ctrl_bode_point", "is the magnitude above 20 dB?", {}, "No: the magnitude is 16.9897 dB."},
        {"ctrl_bode_point", "is the magnitude greater than 5", {}, "Yes: the magnitude is 7.07107."},
        {"ctrl_h2_norm", "is it above 0.4?", {}, "Yes: the H2 norm is 0.5."},
        {"ctrl_h2_norm", "is the H2 norm no more than 0.5", {}, "Yes: the H2 norm is 0.5."},
        {"ctrl_h2_norm", "is the H2 norm less than 0.5", {}, "No: the H2 norm is 0.5."},
        {"ctrl_mass_spring_damper", "is the damping ratio less than one", {}, "Yes: the damping ratio is 0.5."},
        // An input is said by its symbol, without the numbers of its meaning.
        {"ctrl_lqr", "is R above 0.5", {}, "Yes: R is set to 1."},
        {"ctrl_stability_margins",
         "is the phase margin above 30 dB?",
         {},
         {},
         "the phase margin is not a quantity in dB (it is in degrees)"},
        // A bound of a setting is no question.
        {"ctrl_zn_ultimate",
         "Kp should be less than 10",
         {},
         {},
         "\"Kp should be less than 10\" says a bound, not a new value: say the value (\"set ... to ...\")"},
        {"ctrl_lqr", "set R to 3", {"set R 3"}},
    });
    for (const auto& [key, command] : std::initializer_list<std::pair<const char*, const char*>>{
             {"ctrl_ss_eigenvalues", "are the eigenvalues below 0?"},
             {"ctrl_stability_margins", "is the gain margin at least 2?"},
             {"ctrl_stability_margins", "is the phase margin above 30 degrees?"},
             {"ctrl_bode_point", "is the phase below -90 degrees?"},
             {"ctrl_routh_hurwitz", "is it stable with K above 2?"},
         }) {
        const CommandPlan got = interpret_command(command, computed_report(key));
        ASSERT_TRUE(got.plan()) << command;
        EXPECT_FALSE(got.plan()->say.has_value()) << command << ": " << *got.plan()->say;
    }
}

// "does it overshoot" asks whether the overshoot on screen is above zero;
// the answer named in other words is the answer; a setting of a quantity
// the page has no input for, said with its unit, is refused with the
// page's inputs, never handed on as a question.
TEST(ScreenAnswers, OvershootTheHeadlineAndInputsThePageLacks) {
    expect_page_plans({
        {"ctrl_percent_overshoot", "does it overshoot?", {}, "Yes: the percent overshoot is 16.3034%."},
        {"ctrl_percent_overshoot", "will the response overshoot", {}, "Yes: the percent overshoot is 16.3034%."},
        {"ctrl_percent_overshoot",
         "set zeta to 0.9 and does it overshoot?",
         {"set zeta 0.9"},
         "Yes: the percent overshoot is 0.152376%."},
        {"ctrl_lqr", "what's the headline result", {}, "The optimal gain is [1, 1.73205]."},
        {"ctrl_lqr", "what is the bottom line?", {}, "The optimal gain is [1, 1.73205]."},
        {"ctrl_lqr", "what did it find?", {}, "The optimal gain is [1, 1.73205]."},
        {"ctrl_routh_hurwitz", "what's the main result", {}, "It is stable."},
        {"ctrl_routh_hurwitz", "what's the verdict", {}, "It is stable."},
        {"ctrl_jury_test", "so what's the verdict?", {}, "It is stable."},
        {"ctrl_dc_motor", "what's the conclusion", {}, "The speed per volt at steady state is 0.0999001 rad/s per V."},
        {"ctrl_percent_overshoot",
         "set the mass to 3 kg",
         {},
         {},
         "this page has no input \"mass\"; its inputs are zeta"},
        {"ctrl_lqr",
         "set the frequency to 5 rad/s",
         {},
         {},
         "this page has no input \"frequency\"; its inputs are A, B, Q, R"},
        {"ctrl_first_order_step",
         "set the delay to 2 s",
         {},
         {},
         "this page has no input \"delay\"; its inputs are K, tau, t, A"},
        // The page's own inputs named so are set; a symbol stays the
        // setting reader's.
        {"ctrl_mass_spring_damper", "set the mass to 3 kg", {"set m 3"}},
        {"ctrl_bode_point", "set the frequency to 5 rad/s", {"set w 5"}},
        {"ctrl_mass_spring_damper", "set the mass to -1 kg", {}, {}, "m would be -1, but it must be greater than 0"},
    });
}

// A change said with its new value keeps the input's bounds; a theme the
// window lacks toggles nothing; an order to set something the page cannot take is
// refused, never handed on as a question.
TEST(Refusals, BoundsChoicesThemesAndOrders) {
    expect_page_plans({
        {"ctrl_pade", "bump the order up to 15", {}, {}, "n would be 15, but it must be at most 6"},
        {"ctrl_percent_overshoot", "raise zeta to 2", {}, {}, "zeta would be 2, but it must be less than 1"},
        {"ctrl_lqr", "lower R to 0", {}, {}, "R would be 0, but it must be greater than 0"},
        {"ctrl_lqr", "bring R down to -1", {}, {}, "R would be -1, but it must be greater than 0"},
        {"ctrl_pade", "raise the order to 4", {"set n 4"}},
        {"ctrl_zn_ultimate", "use a PI controller", {"set controller PI"}},
        {"ctrl_dc_motor",
         "set the colour to red",
         {},
         {},
         "\"red\" is no theme of the window: it has a light and a dark theme"},
        {"ctrl_dc_motor", "switch the theme to dark", {"theme dark"}},
        {"ctrl_dc_motor", "switch to the other theme", {"theme toggle"}},
        {"ctrl_dc_motor", "change the colour scheme", {"theme toggle"}},
    });
    for (const char* command : {"set the spring constant to 3 seconds", "set the temperature to 300 K"}) {
        const CommandPlan got = interpret_command(command, computed_report("ctrl_mass_spring_damper"));
        ASSERT_TRUE(got.refused()) << command;
        EXPECT_TRUE(got.refusal()->starts_with("Not understood")) << command;
    }
    // A question with data stays the question reader's.
    const CommandPlan question = interpret_command(
        "What is the time constant of an RC circuit with R = 10 kohm and C = 2 uF?", computed_report("ctrl_lqr"));
    ASSERT_TRUE(question.plan());
    EXPECT_EQ(plan_texts(question.plan()->actions).size(), 1u);
}

// The figures asked for by a question are listed by their titles; a figure
// maximised is enlarged; "take me to" a tab moves to it.
TEST(FigureClauses, ListedByTitleMaximisedAndTakenTo) {
    const std::string titles =
        "Output at time t as numerator, entry 1 varies; Output at time t as time in seconds varies";
    expect_page_plans({
        {"ctrl_step_response", "what are the figures?", {}, "The figures are: " + titles + "."},
        {"ctrl_step_response", "list the plots", {}, "The figures are: " + titles + "."},
        {"ctrl_step_response", "how many graphs are there?", {}, "There are 2 figures: " + titles + "."},
        {"ctrl_ss_eigenvalues", "list the eigenvalues", {}, "The eigenvalues of A are [-2, -1]."},
        {"ctrl_step_response", "show the figures", {"tab figures"}},
        {"ctrl_step_response", "maximise the first graph", {"enlarge 1"}},
        {"ctrl_step_response", "maximize figure 2", {"enlarge 2"}},
        {"ctrl_step_response", "take me to the explanation", {"tab explanation"}},
        {"ctrl_step_response", "bring me back to the inputs", {"tab inputs"}},
        {"ctrl_lqr", "take me home", {"home"}},
    });
}

// "not" turns the answer of a yes-or-no question round, the fact kept; a
// sign is a comparison with zero; durations compare as shorter or longer.
TEST(ScreenAnswers, NegationsOtherVerdictsSignsAndDurations) {
    expect_page_plans({
        {"ctrl_observability", "is it not observable?", {}, "No, it is observable."},
        {"ctrl_routh_hurwitz", "is the polynomial not stable", {}, "No, it is stable."},
        {"ctrl_controllability", "is the pair not controllable?", {}, "No, it is controllable."},
        {"ctrl_observability", "is it observable?", {}, "Yes, it is observable."},
        {"ctrl_mass_spring_damper", "is it underdamped?", {}, "Yes, it is underdamped."},
        {"ctrl_stability_margins", "is the phase margin negative?", {}, "Yes: the phase margin is -12.9972 degrees."},
        {"ctrl_stability_margins", "is the phase margin positive", {}, "No: the phase margin is -12.9972 degrees."},
        {"ctrl_dc_gain", "is the DC gain positive?", {}, "Yes: the DC gain G(0) is 5."},
        {"ctrl_peak_time", "is the peak time shorter than 1 s?", {}, "Yes: the peak time is 0.785398 s."},
        {"ctrl_peak_time", "is the peak time longer than 500 ms", {}, "Yes: the peak time is 785.398 ms."},
        {"ctrl_peak_time", "is the peak time less than 2 seconds?", {}, "Yes: the peak time is 0.785398 s."},
    });
}

// A tab named with the word "tab" needs no verb of moving; "show" and
// "display" move to a tab as "go to" does. Closing the page goes back to the
// model, as "back" does.
TEST(WindowControl, TabsByTheirWordAndClosingThePage) {
    expect_page_plans({
        {"ctrl_lqr", "explanation tab", {"tab explanation"}},
        {"ctrl_lqr", "the figures tab", {"tab figures"}},
        {"ctrl_lqr", "plots tab", {"tab figures"}},
        {"ctrl_lqr", "display the inputs", {"tab inputs"}},
        {"ctrl_lqr", "show the plots tab", {"tab figures"}},
        {"ctrl_lqr", "close this page", {"open control_systems"}},
        {"ctrl_bode_point", "leave the page", {"open control_systems"}},
        {"ctrl_bode_point", "exit this capability", {"open control_systems"}},
        // Closing a figure or the About box is not closing the page.
        {"ctrl_bode_point",
         "close the figure",
         {},
         {},
         "nothing to close: no figure is enlarged and the About box is not open"},
        {"ctrl_lqr", "show the second plot", {"figure 2"}},
        // The model's page, where the window starts, goes home.
        {"", "close this page", {"home"}},
    });
}

// A name with a slip of the keyboard opens the capability its respelling
// names when one does; a respelling that fits several shows their search
// (or refuses before more clauses); words close to no name stay refused.
TEST(PageWords, MisspeltCapabilityNames) {
    expect_page_plans({
        {"", "bring up the routh tabel", {"open control_systems/ctrl_routh_hurwitz"}},
        {"", "open the bod plot", {"open control_systems/ctrl_bode_point"}},
        {"", "open the bode plot", {"open control_systems/ctrl_bode_point"}},
        {"", "niquist", {"open control_systems/ctrl_nyquist"}},
        {"", "open the jurry test", {"open control_systems/ctrl_jury_test"}},
        {"", "open the lag compensatr", {"open control_systems/ctrl_lag_design"}},
        {"ctrl_lag_design", "niquist", {"open control_systems/ctrl_nyquist"}},
        // A name said alone may leave out or change a small word of the title
        // ("a" for its "an"), as typed or with a slip.
        {"", "rise tme of a second order system", {"open control_systems/ctrl_rise_time_second"}},
        {"", "rise time of a second-order system", {"open control_systems/ctrl_rise_time_second"}},
        {"", "the rise time of the second order system", {"open control_systems/ctrl_rise_time_second"}},
        {"", "open the kalmn filter", {"search kalman filter"}},
        {"",
         "open the kalmn filter and set q to 2",
         {},
         {},
         "Nothing was done: in \"open kalman filter\", \"kalman filter\" fits more than one capability: One step of a "
         "scalar Kalman filter; Steady-state discrete Kalman filter gain; Steady-state gain of a scalar Kalman filter; "
         "Steady-state Kalman-Bucy filter gain. Say which one to open, with more of its name."},
        {"", "open the foo bar", {}, {}, "no capability matches \"foo bar\" (try search)"},
        // Shortened words: a beginning up to one slip, or the first and last
        // letters kept; never a word under three letters.
        {"", "pade aprox", {"open control_systems/ctrl_pade"}},
        {"", "open the pade aproximation", {"open control_systems/ctrl_pade"}},
        {"", "open pd", {}, {}, "no capability matches \"pd\" (try search)"},
        {"", "discrete step resp", {"open control_systems/ctrl_discrete_step"}},
        // Moves to a page said with "over" or "head".
        {"", "switch over to the Kalman-Bucy filter", {"open control_systems/ctrl_kalman_bucy"}},
        {"", "head over to the nyquist criterion", {"open control_systems/ctrl_nyquist"}},
        {"ctrl_lqr", "head to the routh-hurwitz test", {"open control_systems/ctrl_routh_hurwitz"}},
        {"ctrl_lqr", "switch over to the figures", {"tab figures"}},
        {"", "go over to the foo bar", {}, {}, "no capability matches \"foo bar\" (try search)"},
    });
    // A word of its own, with vowels inside, is no shortening by its ends,
    // and a short beginning takes no slip: "same" names no "sample".
    for (const char* page : {"", "ctrl_tustin"})
        for (const char* said : {"same", "the same", "same again", "same thing"}) {
            const CommandPlan got = interpret_command(said, computed_report(page));
            EXPECT_TRUE(got.refused()) << page << ": " << said << " was planned";
        }
    EXPECT_EQ(close_name_spellings("same"), std::vector<std::string>{});
    EXPECT_EQ(close_name_spellings("eqn"), std::vector<std::string>{"equation"});
    EXPECT_EQ(close_name_spellings("tabel"), std::vector<std::string>{"table"});
    EXPECT_EQ(close_name_spellings("table"), std::vector<std::string>{});
    EXPECT_EQ(close_name_spellings("of"), std::vector<std::string>{});
    EXPECT_EQ(close_name_spellings("x1"), std::vector<std::string>{});
}

// A polynomial written as the page writes it, under a letter that names
// polynomials and with the page's variable, sets the page's one polynomial
// input, expanded; a transfer function's letter, another variable or a
// quotient does not.
TEST(PageWords, PolynomialInThePagesOwnNotation) {
    expect_page_plans({
        {"ctrl_jury_test", "P(z) = (z-0.5)(z+0.2)", {"set coefficients 1, -0.3, -0.1"}},
        {"ctrl_jury_test", "set P(z) to z^2 - 0.25", {"set coefficients 1, 0, -0.25"}},
        {"ctrl_routh_hurwitz", "P(s) = (s+1)(s+2)(s+3)", {"set coefficients 1, 6, 11, 6"}},
        {"ctrl_routh_hurwitz", "d(s) = s^2+2s+1", {"set coefficients 1, 2, 1"}},
        {"ctrl_jury_test", "P(s) = (s+1)(s+2)", {"ask P(s) = (s+1)(s+2)"}},
        {"ctrl_jury_test", "G(z) = (z-0.5)(z+0.2)", {"ask G(z) = (z-0.5)(z+0.2)"}},
        {"ctrl_jury_test",
         "P(z) = 1/(z+1)",
         {},
         {},
         "coefficients takes the coefficients of one polynomial, not a quotient"},
        {"ctrl_nyquist", "G(s) = 10/(s(s+2))", {"set num 10", "set den 1, 2, 0"}},
    });
}

// Window actions said in groups of words: a verb of bringing back with a
// word of the first values resets, words of working out show the
// explanation, on any page; words that name something else are not these.
TEST(PageWords, ResetTheExplanationAndHomeInWordGroups) {
    expect_page_plans({
        {"ctrl_tustin", "restore the default inputs", {"reset"}},
        {"ctrl_tustin", "back to the defaults", {"reset"}},
        {"ctrl_lqr", "go back to the default values please", {"reset"}},
        {"ctrl_lqr", "put the original inputs back", {"reset"}},
        {"ctrl_kalman_scalar_steady", "I want to read how this was worked out", {"tab explanation"}},
        {"ctrl_kalman_scalar_steady", "how was this computed", {"tab explanation"}},
        {"ctrl_tustin", "how did you get that?", {"tab explanation"}},
        {"ctrl_lqr", "show me the working", {"tab explanation"}},
        {"ctrl_lqr", "let me see the derivation please", {"tab explanation"}},
        {"ctrl_lqr", "back to the home screen please", {"home"}},
        {"", "restore the defaults", {}, {}, "no capability is open (open one first)"},
        {"", "how was this computed", {}, {}, "no capability is open (open one first)"},
        // Not these: a tab, a value asked about, a page's example.
        {"ctrl_lqr", "back to the inputs", {"tab inputs"}},
        {"ctrl_stability_margins", "how was the phase margin computed", {"ask how was the phase margin computed"}},
    });
    for (const char* clause : {"go back to the example", "use the default band", "restore R", "the original poles"})
        EXPECT_TRUE(read_compute_or_reset(words_of(clause), "capability").is_not_mine()) << clause;
    const ScreenView page = screen_view_from_report(bench_report());
    for (const char* clause : {"how fast is it", "how was R1 computed", "show the working point", "working"})
        EXPECT_TRUE(read_tab(words_of(clause), page).is_not_mine()) << clause;
}

// The explanation on screen is said when the tab is shown, but never after
// a clause that changes an input: it explains the old values.
TEST(PageWords, TheExplanationSaidOnlyForTheValuesItExplains) {
    const char* zoh = "ctrl_c2d_zoh";
    expect_page_plans({{zoh,
                        "show the explanation",
                        {"tab explanation"},
                        "With a zero-order hold and T = 0.5 s, G(z) has the numerator [0, 0.393469] and the "
                        "denominator [1, -0.606531]."}});
    for (const char* command : {"set T to 0.05 and show the explanation", "double T, then show me the working",
                                "recompute with T = 0.05 and go to the explanation"}) {
        const CommandPlan got = interpret_command(command, computed_report(zoh));
        ASSERT_FALSE(got.refused()) << command << ": " << *got.refusal();
        EXPECT_EQ(plan_texts(got.plan()->actions).back(), "tab explanation") << command;
        EXPECT_EQ(got.plan()->say, std::nullopt) << command;
    }
}

// Sampling sped up or slowed down changes the page's sampling period (or
// rate); a verb of change that tells no direction sets a value after "to".
TEST(PageWords, RelativeChangesInWords) {
    expect_page_plans({
        {"ctrl_backward_euler", "sample five times faster", {"set T 0.02"}},
        {"ctrl_backward_euler", "sample twice as fast", {"set T 0.05"}},
        {"ctrl_tustin", "sample 10 times slower", {"set T 1"}},
        {"ctrl_forward_euler", "sample at half the speed", {"set T 0.2"}},
        {"ctrl_s_to_z_pole", "sample three times faster", {"set T 0.0333333333333333"}},
        {"ctrl_specs_to_poles", "tighten the settling time to half a second", {"set Ts 0.5"}},
        {"ctrl_specs_to_poles", "relax the overshoot to 20%", {"set OS 0.2"}},
        {"ctrl_lqr", "adjust R to 3", {"set R 3"}},
        {"ctrl_scalar_lqr", "set q to 2 and make it 3 times bigger", {"set q 2", "set q 6"}},
        {"ctrl_lqr", "cut R in half", {"set R 0.5"}},
        {"ctrl_lqr", "relax R to -1", {}, {}, "R would be -1, but it must be greater than 0"},
        // No sampling input, no ratio, a direction said twice: not these.
        {"ctrl_lqr",
         "sample five times faster",
         {},
         {},
         "Not understood: \"sample five times faster\". " +
             command_help_text(screen_view_from_report(computed_report("ctrl_lqr")))},
    });
    for (const char* clause : {"sample faster", "sample faster or slower 2 times", "sample 3 times faster with T 2",
                               "tighten the settling time"}) {
        const ClauseOutcome outcome =
            read_change(words_of(clause), screen_view_from_report(computed_report("ctrl_tustin")));
        EXPECT_TRUE(outcome.is_not_mine() || outcome.is_failure()) << clause;
        EXPECT_TRUE(outcome.actions.empty()) << clause;
    }
}

// Terse follow-ups beside a page: an output named by its words alone with a
// question mark is said from the screen; a clause that is a question, holds
// data or names no output is not this reader's.
TEST(PageWords, OutputsNamedByTheirWordsAlone) {
    expect_page_plans({
        {"ctrl_closed_loop_first_order_p", "closed-loop DC gain?", {}, "The closed-loop DC gain is 0.9."},
        {"ctrl_closed_loop_first_order_p", "closed-loop time constant?", {}, "The closed-loop time constant is 1 s."},
        {"ctrl_simc_pi", "and the integral time it picks?", {}, "The integral time is 8 s."},
        {"ctrl_cohen_coon", "and the proportional gain it gives?", {}, "The proportional gain is 3.45833."},
        {"ctrl_zn_ultimate", "and the derivative time?", {}, "The derivative time is 0.5 s."},
        {"ctrl_scalar_lqr", "and the closed-loop pole?", {}, "The closed-loop pole a - b K is -2."},
        {"ctrl_stability_margins", "phase-crossover frequency?", {}, "The phase-crossover frequency is 1.41421 rad/s."},
        {"ctrl_hinf_norm", "peak gain in dB?", {}, "The peak gain is 14.023 dB."},
        {"ctrl_discrete_dc_gain",
         "final value of the step response?",
         {},
         "The final value of the step response is 1."},
        {"ctrl_lag_design", "what about the pole?", {}, "The pole is 0.01 rad/s."},
        // A lone word of a property asks yes or no, never the verdict's text as a name.
        {"ctrl_pole_stability", "stable?", {}, "Yes, it is asymptotically stable."},
        {"ctrl_controllability", "controllable?", {}, "Yes, it is controllable."},
        {"ctrl_pole_stability", "poles?", {}, "The poles are [-3, -2, -1]."},
    });
    struct Case {
        const char* key;
        const char* clause;
        bool question_mark;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"ctrl_closed_loop_first_order_p", "closed-loop DC gain", false},  // no question mark: a name to open
             {"ctrl_peak_time", "the overshoot?", true},                        // no output of this page
             {"ctrl_first_order_specs", "2% settling time?", true},             // data
             {"ctrl_peak_time", "wn 6?", true},
             {"ctrl_simc_pi", "what integral time?", true},          // a question of its own
             {"ctrl_simc_pi", "the integral time it hates?", true},  // no verb of a result
             {"ctrl_simc_pi", "set the integral time?", true},
         }) {
        ScreenView page = screen_view_from_report(computed_report(c.key));
        EXPECT_TRUE(read_output_by_name(words_of(c.clause), page, c.question_mark).is_not_mine())
            << c.key << ": " << c.clause;
    }
}

// The end of a range asked in other words than the outputs' own ("max",
// "largest", "smallest" K): the value whose meaning holds that end, only
// where every other word is one of the range's or of the page's name.
TEST(PageWords, RangeEndsAskedInOtherWords) {
    expect_page_plans({
        {"ctrl_stable_gain_range", "largest stable K?", {}, "The critical gain is 6."},
        {"ctrl_stable_gain_range", "max stable gain?", {}, "The critical gain is 6."},
        {"ctrl_stable_gain_range", "maximum gain?", {}, "The critical gain is 6."},
        {"ctrl_stable_gain_range", "what is the highest stable gain?", {}, "The critical gain is 6."},
        {"ctrl_stable_gain_range", "smallest stable K?", {}, "The lower end of the stable range is 0."},
        {"ctrl_stable_gain_range", "min K?", {}, "The lower end of the stable range is 0."},
        {"ctrl_stable_gain_range",
         "den = s(s+1)(s+4); max stable K?",
         {"set den 1, 5, 4, 0"},
         "The critical gain is 20."},
        // A word of another value is that value, never an end of the range.
        {"ctrl_stable_gain_range",
         "max frequency?",
         {},
         "The imaginary-axis crossing frequency at K_max is 1.41421 rad/s."},
    });
    for (const auto& [key, clause] : std::initializer_list<std::pair<const char*, const char*>>{
             {"ctrl_stable_gain_range", "what is the max phase"},  // a word of no value here
             {"ctrl_stability_margins", "what is the max gain"},   // no value is the end of a range
             {"ctrl_stable_gain_range", "what is the largest and smallest K"},
         }) {
        ScreenView page = screen_view_from_report(computed_report(key));
        const ClauseOutcome got = answer_from_screen(words_of(clause), page);
        EXPECT_TRUE(got.is_not_mine() || (got.say && got.say->starts_with("Which one")))
            << key << ": " << clause << " -> " << got.say.value_or("");
    }
}

// A percentage said with an output's name sets the one input counting in
// percent that shares a word with it (the settling band of a settling
// time), then says the output from the page run again; a level the input
// does not take is refused with its choices, and words naming no output
// leave the clause to the other readers.
TEST(PageWords, APercentageWithAnOutputSetsItsLevel) {
    expect_page_plans({
        {"ctrl_settling_time",
         "5% settling time?",
         {"set band 0.05"},
         "The settling time by the rule of thumb is 1.5 s."},
        {"ctrl_settling_time",
         "what's the 2% settling time",
         {"set band 0.02"},
         "The settling time by the rule of thumb is 2 s."},
        {"ctrl_settling_time",
         "settling time for a 5% band?",
         {"set band 0.05"},
         "The settling time by the rule of thumb is 1.5 s."},
        {"ctrl_settling_time",
         "five percent settling time?",
         {"set band 0.05"},
         "The settling time by the rule of thumb is 1.5 s."},
        {"ctrl_true_settling_time",
         "and the 5% settling time?",
         {"set band 0.05"},
         "The exact settling time is 5.28909 s."},
        {"ctrl_settling_time", "10% settling time?", {}, {}, "band would be 0.1, but it takes 2% or 5% only"},
    });
    for (const auto& [key, clause, mark] : std::initializer_list<std::tuple<const char*, const char*, bool>>{
             {"ctrl_first_order_specs", "5% settling time?", true},          // no input counts in percent
             {"ctrl_settling_time", "5% time constant?", true},              // shares no word with the band
             {"ctrl_settling_time", "2% settling time of zeta 0.7?", true},  // data of its own
             {"ctrl_settling_time", "2% and 5% settling time?", true},
             {"ctrl_settling_time", "5% settling time", false},  // neither a question mark nor "what"
         }) {
        ScreenView page = screen_view_from_report(computed_report(key));
        EXPECT_TRUE(read_output_by_name(words_of(clause), page, mark).is_not_mine()) << key << ": " << clause;
    }
}

// An input set to a share of the value it has now ("a third of what it
// is", "twice what it is"); a direction that disagrees with the share, or a
// share a whole number cannot take, is refused; a clause without an input or
// the words of the value now is not this reader's.
TEST(PageWords, InputsSetToAShareOfTheirValue) {
    expect_page_plans({
        {"ctrl_scalar_lqr", "q down to a third of what it is", {"set q 1"}},
        {"ctrl_simc_pi", "tau down to half of what it is", {"set tau 5"}},
        {"ctrl_first_order_step", "tau down to a quarter of what it is", {"set tau 1.25"}},
        {"ctrl_scalar_lqr", "r to a third of that", {"set r 0.333333333333333"}},
        {"ctrl_scalar_lqr", "q to three fifths of what it is now", {"set q 1.8"}},
        {"ctrl_lag_design", "beta up to twice what it is", {"set beta 20"}},
        {"ctrl_zn_ultimate", "bring Pu to two thirds of its current value", {"set Pu 2.66666666666667"}},
        {"ctrl_peak_time", "wn up to three times what it is", {"set wn 15"}},
        {"ctrl_pade", "n to half of what it is", {"set n 1"}},
        {"ctrl_peak_time",
         "wn down to twice what it is",
         {},
         {},
         "\"down\" and that share of wn disagree: say the share alone (\"wn to twice what it is\")"},
        {"ctrl_pade", "n to a third of what it is", {}, {}, "n is a whole number: 0.666667 is none"},
        {"ctrl_settling_time",
         "make the band a fifth of what it is",
         {},
         {},
         "band would be 0.01, but it takes 2% or 5% only"},
    });
    const ScreenView page = screen_view_from_report(computed_report("ctrl_scalar_lqr"));
    for (const char* clause :
         {"a third of that", "q by a third of what it is", "q to a third", "q to a third of r", "double q"})
        EXPECT_TRUE(read_share_of_value(words_of(clause), page).is_not_mine()) << clause;
}

// Terse settings: an arrow, a colon or ":=" between a name and a value is
// the "=" of a setting, and a bare "compute" after settings keeps them
// settings. An arrow after values still asks what they give; a colon after
// no input's name, or values with a question, is no setting.
TEST(PageWords, TerseSettingsWithMarksAndABareCompute) {
    expect_page_plans({
        {"ctrl_dc_gain", "den -> 1 5 6, then the DC gain?", {"set den 1, 5, 6"}, "The DC gain G(0) is 1.66667."},
        {"ctrl_zoh_first_order", "T -> 50 ms", {"set T 0.05"}},
        {"ctrl_routh_hurwitz", "coefficients -> 1 2 3 4", {"set coefficients 1, 2, 3, 4"}},
        {"ctrl_series_connection", "G2 := 5/(s^2+4s)", {"set num2 5", "set den2 1, 4, 0"}},
        {"ctrl_feedback_connection", "G := 4/(s^2+s)", {"set num_g 4", "set den_g 1, 1, 0"}},
        {"ctrl_poles_zeros", "den: 1 7 10", {"set den 1, 7, 10"}},
        {"ctrl_lag_design", "beta: ten, w_c: 0.5", {"set beta 10", "set w_c 0.5"}},
        {"ctrl_first_order_step", "K: 3, tau: 2 s, t: 4 s, compute", {"set K 3", "set tau 2", "set t 4", "compute"}},
        {"ctrl_tustin_prewarp", "T 0.2 s, prewarp 5 rad/s, compute", {"set T 0.2", "set w 5", "compute"}},
        {"ctrl_tustin_prewarp", "prewarp frequency 2 rad/s and T 0.1 s, compute", {"set w 2", "set T 0.1", "compute"}},
        {"ctrl_nyquist", "K = 6 -> stable?", {"set K 6"}, "It is stable."},
        {"ctrl_pid_closed_loop",
         "Kp = 6, Ki 5 -> closed-loop char poly?",
         {"set Kp 6", "set Ki 5"},
         "The closed-loop characteristic polynomial is [1, 7, 5]."},
        {"ctrl_peak_time",
         "what is the peak time for zeta 0.5 and wn 4 rad/s, compute",
         {"ask what is the peak time for zeta 0.5 and wn 4 rad/s, compute"}},
    });
    const CommandPlan note = interpret_command("note: K 3", computed_report("ctrl_zn_reaction"));
    EXPECT_TRUE(note.refused());
    EXPECT_EQ(lowers(assignment_marks(words_of("x -> y"))), lowers(words_of("x -> y")));
    EXPECT_EQ(lowers(assignment_marks(words_of("6 -> 7"))), lowers(words_of("6 -> 7")));
    for (const char* sentence : {"compute", "K 3 and compute", "T 0.2 s, prewarp 5 rad/s, compute it"})
        EXPECT_EQ(ends_with_bare_compute(words_of(sentence)), std::string_view(sentence) != "compute") << sentence;
}

// A choice said with the settings that go with it, and a sampling rate
// named by its clipped word: each setting is the one the words say.
TEST(PageWords, AChoiceWithItsSettingsAndAClippedRate) {
    expect_page_plans({
        {"ctrl_zn_reaction", "PI with K 3 and L 2 s", {"set controller PI", "set K 3", "set L 2"}},
        {"ctrl_zn_reaction", "PID with K 1.5 and T 8 s", {"set controller PID", "set K 1.5", "set T 8"}},
        {"ctrl_cohen_coon", "PI with theta three", {"set controller PI", "set theta 3"}},
        {"ctrl_zn_ultimate", "P with Ku 8", {"set controller P", "set Ku 8"}},
        {"ctrl_s_to_z_pole", "sampling freq 500 Hz", {"set T 0.002"}},
        {"ctrl_tustin", "sample freq 2 kHz", {"set T 5e-04"}},
    });
    const ScreenView page = screen_view_from_report(computed_report("ctrl_zn_reaction"));
    for (const char* clause : {"PI with the worked example", "with K 3", "K 3 with L 2", "PI with", "PI"})
        EXPECT_TRUE(read_choice_with_settings(words_of(clause), page).is_not_mine()) << clause;
}

// A value asked in another unit is converted from every digit of it, not
// from the six shown: pi/2 rad/s is 0.25 Hz (1.5708 rad/s would be 0.250001
// Hz), and the resonant frequency of wn = 10 Hz at zeta 0.5 is 7.07107 Hz.
TEST(PageWords, AValueInAnotherUnitFromEveryDigit) {
    expect_page_plans({
        {"ctrl_z_to_s_pole", "what is the imaginary part in Hz?", {}, "The imaginary part of s is 0.25 Hz."},
        {"ctrl_resonant_peak",
         "set wn to 10 Hz and tell me the resonant frequency in Hz",
         {"set wn 62.83185307179586"},
         "The resonant frequency is 7.07107 Hz."},
        {"ctrl_stability_margins",
         "what is the gain crossover frequency in Hz?",
         {},
         "The gain-crossover frequency is 0.28683 Hz."},
        {"ctrl_peak_time", "what is the peak time in ms?", {}, "The peak time is 785.398 ms."},
    });
}

// A frequency in millihertz is a thousandth of a hertz, a small m against the
// capital M of megahertz: 500 mHz is pi rad/s, and a sampling rate of 500 mHz
// is a period of 2 s.
TEST(PageWords, MillihertzIsNotMegahertz) {
    expect_page_plans({
        {"ctrl_bode_point", "set the frequency to 500 mHz", {"set w 3.141592653589793"}},
        {"ctrl_bode_point", "set w to 250 millihertz", {"set w 1.5707963267948966"}},
        {"ctrl_second_order_freq", "set w to 100 mhz", {"set w 0.6283185307179586"}},
        {"ctrl_bode_point", "set the frequency to 2 MHz", {"set w 12566370.614359172"}},
        {"ctrl_tustin", "sample at 500 mHz", {"set T 2"}},
        {"ctrl_tustin", "sample at 2 MHz", {"set T 5e-07"}},
    });
}

// A rate in hertz said for a period in seconds is the period it inverts; a
// time constant, a dead time, a reset time or a time said in hertz has no one
// value in seconds and is refused with its unit.
TEST(PageWords, HertzInvertsOnlyAPeriod) {
    expect_page_plans({
        {"ctrl_zn_ultimate", "set the ultimate period to 2 Hz", {"set Pu 0.5"}},
        {"ctrl_zn_ultimate", "set Pu to 250 mHz", {"set Pu 4"}},
        {"ctrl_zoh_first_order", "set T to 1 kHz", {"set T 0.001"}},
        {"ctrl_c2d_zoh", "set the sample time to 4 Hz", {"set T 0.25"}},
        {"ctrl_first_order_step", "set tau to 2 Hz", {}, {}, "tau takes a value in s, not in Hz"},
        {"ctrl_first_order_step", "set the time constant to 5 Hz", {}, {}, "tau takes a value in s, not in Hz"},
        {"ctrl_first_order_step", "set t to 2 Hz", {}, {}, "t takes a value in s, not in Hz"},
        {"ctrl_zn_reaction", "set T to 2 Hz", {}, {}, "T takes a value in s, not in Hz"},
        {"ctrl_zn_reaction", "set the dead time to 10 Hz", {}, {}, "L takes a value in s, not in Hz"},
        {"ctrl_pid_standard_to_parallel", "set Ti to 1 Hz", {}, {}, "Ti takes a value in s, not in Hz"},
    });
}

// A name that a few titles hold, said alone on any page with or without
// "the" and a word of courtesy, shows the search with those titles rather
// than opening one of them; a word of a quantity, a word of the open page,
// a name that many titles hold, or more clauses after it show nothing.
TEST(PageWords, ANameOfSeveralCapabilitiesShowsTheSearch) {
    expect_page_plans({
        {"", "the lqr please", {"search lqr"}},
        {"", "lyapunov pls", {"search lyapunov"}},
        {"", "kalman filter", {"search kalman filter"}},
        {"", "ziegler nichols", {"search ziegler nichols"}},
        {"ctrl_dc_gain", "lyapunov pls", {"search lyapunov"}},
        {"ctrl_dc_gain", "kalman filter please", {"search kalman filter"}},
        {"ctrl_lqr", "the lqr please", {"search lqr"}},
        {"", "the jury", {"open control_systems/ctrl_jury_test"}},
    });
    const CommandPlan shown = interpret_command("kalman filter", computed_report(""));
    ASSERT_FALSE(shown.refused());
    for (const char* title : {"One step of a scalar Kalman filter", "Steady-state discrete Kalman filter gain"})
        EXPECT_NE(shown.plan()->say.value_or("").find(title), std::string::npos) << title;
    for (const auto& [key, sentence] : std::initializer_list<std::pair<const char*, const char*>>{
             {"", "gain"},
             {"", "step response"},
             {"ctrl_dc_gain", "dc gain"},
             {"ctrl_dc_gain", "bandwidth"},
             {"ctrl_lqr", "lyapunov pls, set Q to eye(2)"},
         }) {
        const CommandPlan got = interpret_command(sentence, computed_report(key));
        if (got.refused()) continue;
        for (const std::string& line : plan_texts(got.plan()->actions))
            EXPECT_FALSE(line.starts_with("open ") || line.starts_with("search ")) << key << ": " << sentence;
    }
}

// A page described by what it does, after a page word and "that", "for"
// or "to": the capability whose name and purpose hold the most of the
// words opens, on any page; several alike show the search with their
// names, and are refused before more clauses; a description that holds
// too little opens nothing.
TEST(OpenClauses, PagesDescribedByWhatTheyDo) {
    expect_page_plans({
        {"", "open the page that counts encirclements", {"open control_systems/ctrl_nyquist"}},
        {"", "go to the one that tunes PID from a step response", {"open control_systems/ctrl_zn_reaction"}},
        {"", "open the page that discretizes with the bilinear rule", {"open control_systems/ctrl_tustin"}},
        {"ctrl_lqr", "take me to the one that finds the H2 norm", {"open control_systems/ctrl_h2_norm"}},
        {"",
         "can we jump to the one that finds where the locus leaves the real axis",
         {"open control_systems/ctrl_breakaway_points"}},
        // Name words before the page word count, in the title first.
        {"", "pull up the pole placement page that uses Ackermann's formula", {"open control_systems/ctrl_ackermann"}},
        // "and" inside the description does not cut it.
        {"", "open the page for the ultimate gain and period", {"open control_systems/ctrl_zn_ultimate"}},
        {"",
         "open the page for placing poles",
         {"search placing poles"},
         "Several capabilities do \"placing poles\": PI gains placing the closed-loop poles of a first-order plant; "
         "Observer (estimator) gain by pole placement; Pole placement by Ackermann's formula. The search shows them; "
         "say \"choose 1\" (or another number)."},
        {"",
         "open the page for placing poles and set A to 1",
         {},
         {},
         "Nothing was done: \"placing poles\" describes more than one capability: PI gains placing the closed-loop "
         "poles of a first-order plant; Observer (estimator) gain by pole placement; Pole placement by Ackermann's "
         "formula. Say which one to open, with more of its name."},
        {"", "open the page that sings a song", {}, {}, "no capability matches \"that sings a song\" (try search)"},
        // A place named by what one does there.
        {"",
         "take me to where I can find the points where root-locus branches leave the real axis",
         {"open control_systems/ctrl_breakaway_points"}},
        {"", "go to where we can tune a PID from the ultimate gain", {"open control_systems/ctrl_zn_ultimate"}},
    });
}

// A verb of getting a result ("finds", "computes", "gives") fits every
// page: the page is the one the other words of the description name.
TEST(OpenClauses, AVerbOfGettingAResultNamesNoPage) {
    expect_page_plans({
        {"",
         "go to the page that finds the gain at a point on the root locus",
         {"open control_systems/ctrl_locus_gain_at_point"}},
        {"",
         "take me to the one that computes the gain at a test point of the locus",
         {"open control_systems/ctrl_locus_gain_at_point"}},
        {"",
         "open the page that finds where the locus leaves the real axis",
         {"open control_systems/ctrl_breakaway_points"}},
        {"",
         "open the page that calculates the bandwidth of a second-order system",
         {"open control_systems/ctrl_bandwidth_second"}},
        {"",
         "open the page that gives the angle of departure from a complex pole",
         {"open control_systems/ctrl_departure_angle"}},
        {"",
         "open the page that computes the closed-loop poles of a PID loop",
         {"open control_systems/ctrl_pid_closed_loop"}},
    });
}

// Off a page, one name joined by a hyphen opens its capability, with or
// without a word of courtesy; a hyphenated word that many titles hold, or
// that names no one capability, opens nothing.
TEST(PageWords, AHyphenatedNameAloneOpens) {
    expect_page_plans({
        {"", "routh-hurwitz pls", {"open control_systems/ctrl_routh_hurwitz"}},
        {"", "cohen-coon please", {"open control_systems/ctrl_cohen_coon"}},
        {"", "kalman-bucy", {"open control_systems/ctrl_kalman_bucy"}},
    });
    for (const char* sentence : {"closed-loop", "first-order", "ziegler-nichols pls", "-5"})
        EXPECT_TRUE(interpret_command(sentence, computed_report("")).refused()) << sentence;
}

// One word that names capabilities and no quantity opens the one it names,
// on any page: the title that holds it outside its parentheses ("routh" is
// the Routh-Hurwitz test, not the gain range "(Routh, j-omega crossing)").
// A word of a value ("bandwidth", "stable"), one that many titles hold, one
// that names several capabilities or a word of the open page opens nothing.
TEST(PageWords, ANameWordAloneOpens) {
    expect_page_plans({
        {"", "jury", {"open control_systems/ctrl_jury_test"}},
        {"ctrl_dc_gain", "routh", {"open control_systems/ctrl_routh_hurwitz"}},
        {"ctrl_dc_gain", "ackermann please", {"open control_systems/ctrl_ackermann"}},
        {"ctrl_lqr", "nyquist pls", {"open control_systems/ctrl_nyquist"}},
    });
    for (const auto& [key, sentence] : std::initializer_list<std::pair<const char*, const char*>>{
             {"ctrl_dc_gain", "lyapunov pls"},  // continuous and discrete
             {"ctrl_dc_gain", "tustin"},
             {"ctrl_dc_gain", "bandwidth"},
             {"ctrl_dc_gain", "stable"},
             {"ctrl_dc_gain", "gain"},
             {"", "the"},
             {"ctrl_routh_hurwitz", "routh"},  // a word of the page's own output
         }) {
        const CommandPlan got = interpret_command(sentence, computed_report(key));
        if (got.refused()) continue;
        for (const std::string& line : plan_texts(got.plan()->actions))
            EXPECT_FALSE(line.starts_with("open ")) << key << ": " << sentence << ": " << line;
    }
}

// Wanted poles said as numbers set the page's desired characteristic
// polynomial with those roots; "both" and "all" repeat one pole; a count
// other than the order of A, a plant's own poles or a page without such an
// input plan nothing.
TEST(PageWords, PolesOfADesiredPolynomial) {
    expect_page_plans({
        {"ctrl_observer_gain", "put both observer poles at -8", {"set alpha 1, 16, 64"}},
        {"ctrl_ackermann", "place the poles at -2 and -3", {"set alpha 1, 5, 6"}},
        {"ctrl_ackermann", "place the poles at -2, -3 and compute", {"set alpha 1, 5, 6", "compute"}},
        {"ctrl_ackermann", "place the closed-loop poles at -1 ± 2j", {"set alpha 1, 2, 5"}},
        {"ctrl_observer_gain", "put all 2 poles at -0.5", {"set alpha 1, 1, 0.25"}},
        {"ctrl_observer_gain", "put both poles at -1 ± 2j", {}, {}, "\"both\" and \"all\" place one real pole 2 times"},
        {"ctrl_ackermann",
         "set A to diag(1, 2, 3) and put all poles at -1",
         {"set A 1 0 0; 0 2 0; 0 0 3", "set alpha 1, 3, 3, 1"}},
        {"ctrl_ackermann", "place the poles at -2", {}, {}, "alpha is a polynomial of degree 2: give 2 poles, not 1"},
        {"ctrl_ackermann", "put all 3 poles at -1", {}, {}, "alpha is a polynomial of degree 2: give 2 poles, not 3"},
        {"ctrl_ackermann",
         "place the poles at -1 ± 2j and -3",
         {},
         {},
         "alpha is a polynomial of degree 2: give 2 poles, not 3"},
    });
    for (const auto& [key, clause] : std::initializer_list<std::pair<const char*, const char*>>{
             {"ctrl_ackermann", "the open-loop poles are at -1 and -2"},
             {"ctrl_ackermann", "what are the poles"},
             {"ctrl_second_order_from_poles", "place the poles at -2 and -3"},
             {"ctrl_lqr", "place both poles at -8"}}) {
        const ScreenView view = screen_view_from_report(computed_report(key));
        std::vector<bool> after_and;
        for (const Clause& part : split_clauses(command_words(space_marks(clause)), &after_and)) {
            const ClauseOutcome outcome = read_change(part, view);
            EXPECT_TRUE(outcome.actions.empty()) << key << ": " << clause;
        }
    }
    // "and" between numbers joins them only in a clause of poles.
    EXPECT_EQ(split_clauses(command_words("place the poles at -2 and -3")).size(), 1u);
    EXPECT_EQ(split_clauses(command_words("set R to 2 and 3")).size(), 2u);
}

// "by a factor of N" multiplies, or divides when the clause makes the value
// smaller; ratios, scaling and percentages as said.
TEST(ChangeClauses, FactorsMultiplyOrDivideAsSaid) {
    const char* lqr = "ctrl_lqr";  // R is 1
    expect_page_plans({
        {lqr, "reduce R by a factor of 10", {"set R 0.1"}},
        {lqr, "decrease R by a factor of 10", {"set R 0.1"}},
        {lqr, "lower the input weight by a factor 10", {"set R 0.1"}},
        {lqr, "cut R by factor of 4", {"set R 0.25"}},
        {lqr, "increase R by a factor of 3", {"set R 3"}},
        {lqr, "raise R by a factor of 3", {"set R 3"}},
        {lqr, "change R by a factor of 0.5", {"set R 0.5"}},
        {lqr, "scale R by 0.5", {"set R 0.5"}},
        // Lists and matrices scale entry by entry; other changes stay refused.
        {lqr, "scale Q by 10", {"set Q 10 0; 0 10"}},
        {lqr, "increase Q by 20%", {"set Q 1.2 0; 0 1.2"}},
        {lqr, "halve Q", {"set Q 0.5 0; 0 0.5"}},
        {"ctrl_dc_gain", "double the denominator", {"set den 2, 6, 4"}},
        {"ctrl_dc_gain", "reduce den by a factor of 2", {"set den 0.5, 1.5, 1"}},
        {"ctrl_dc_gain",
         "increase den by 2",
         {},
         {},
         "den is \"1, 3, 2\" now: only a number can be made larger or smaller"},
        {lqr, "scale R down by 2", {"set R 0.5"}},
        {lqr, "multiply R by 4", {"set R 4"}},
        {lqr, "divide R by 4", {"set R 0.25"}},
        {lqr, "make R ten times smaller", {"set R 0.1"}},
        {lqr, "make R 3 times larger", {"set R 3"}},
        {lqr, "increase R tenfold", {"set R 10"}},
        {lqr, "increase R 10-fold", {"set R 10"}},
        {lqr, "increase R by 50%", {"set R 1.5"}},
        {"ctrl_zn_ultimate", "shorten the ultimate period by 25%", {"set Pu 3"}},
        {"ctrl_zn_ultimate", "lengthen Pu by half", {"set Pu 6"}},
        {lqr, "double R", {"set R 2"}},
        {lqr, "halve R", {"set R 0.5"}},
        {lqr, "cut R in half", {"set R 0.5"}},
        {lqr, "increase R by half", {"set R 1.5"}},
        {lqr, "reduce R by a factor of 0", {}, {}, "dividing by zero is not a value"},
        // The result must stay within the input's bounds: those the model
        // declares and those its meaning states.
        {lqr, "scale R by -1", {}, {}, "R would be -1, but it must be greater than 0"},
        {lqr, "reduce R by 150%", {}, {}, "R would be -0.5, but it must be greater than 0"},
        {"ctrl_pade", "increase n by a factor of 4", {}, {}, "n would be 8, but it must be at most 6"},
        {"ctrl_discrete_step", "increase k by a factor of 300", {}, {}, "k would be 600, but it must be at most 500"},
        {"ctrl_percent_overshoot", "double zeta", {}, {}, "zeta would be 1, but it must be less than 1"},
        {"ctrl_lag_design",
         "reduce beta by a factor of 20",
         {},
         {},
         "beta would be 0.5, but it must be greater than 1"},
        {"ctrl_lead_design",
         "increase the phase lead by a factor of 4",
         {},
         {},
         "phi_max_deg would be 120, but it must be at most 90"},
        // A procedure's assumption that compares inputs with numbers bounds
        // them too ("T > 0", "K, L, T > 0"); one that compares two inputs
        // ("0 < z < p") is left to the procedure.
        {"ctrl_c2d_zoh", "set T to zero", {}, {}, "T would be 0, but it must be greater than 0"},
        {"ctrl_c2d_zoh", "set the sampling period to -0.1 s", {}, {}, "T would be -0.1, but it must be greater than 0"},
        {"ctrl_zn_reaction", "set L to -2", {}, {}, "L would be -2, but it must be greater than 0"},
        {"ctrl_lead_max_phase", "set z to 30", {"set z 30"}},
        {"ctrl_second_order_step", "double zeta", {"set zeta 1"}},
        // A value the meaning does not list is refused, set or changed
        // ("settling band: 2% (default) or 5%"); a value written two ways
        // ("write 10% or 0.1") lists nothing.
        {"ctrl_settling_time", "use a 10 % band", {}, {}, "band would be 0.1, but it takes 2% or 5% only"},
        {"ctrl_settling_time", "set the band to 0.3", {}, {}, "band would be 0.3, but it takes 2% or 5% only"},
        {"ctrl_settling_time", "halve the band", {}, {}, "band would be 0.025, but it takes 2% or 5% only"},
        {"ctrl_settling_time", "use a 2 % band", {"set band 0.02"}},
        {"ctrl_settling_time", "set band to 0.05", {"set band 0.05"}},
        {"ctrl_true_settling_time", "use a 10 % band", {"set band 0.1"}},
        {"ctrl_specs_to_poles", "set the overshoot to 15%", {"set OS 0.15"}},
    });
}

// A change said of every entry of a list or a matrix changes each entry as
// said, an amount added too; a number has no entries, and a change with no
// amount stays refused. A capital "A" is the matrix A, not an article.
TEST(ChangeClauses, EveryEntryOfAListChanges) {
    expect_page_plans({
        {"ctrl_ackermann", "halve every entry of B", {"set B 0, 0.5"}},
        {"ctrl_ackermann", "double each element of B", {"set B 0, 2"}},
        {"ctrl_lqr", "scale each element of Q by 0.5", {"set Q 0.5 0; 0 0.5"}},
        {"ctrl_lqr", "cut every entry of Q by a factor of 4", {"set Q 0.25 0; 0 0.25"}},
        {"ctrl_lqr", "increase all entries of Q by 10%", {"set Q 1.1 0; 0 1.1"}},
        {"ctrl_dc_gain", "halve all the coefficients of the denominator", {"set den 0.5, 1.5, 1"}},
        {"ctrl_dc_gain", "increase every coefficient of den by 2", {"set den 3, 5, 4"}},
        {"ctrl_state_feedback_poles", "reduce each of the entries of K by 1", {"set K 3, 3"}},
        {"ctrl_routh_hurwitz", "triple every coefficient of the polynomial", {"set coefficients 3, 18, 33, 18"}},
        {"ctrl_ackermann", "multiply A by 2", {"set A 0 2; 0 0"}},
        {"ctrl_lqr", "make A three times bigger", {"set A 0 3; 0 0"}},
        {"ctrl_lqr", "A bit more R", {"set R 1.1"}},
        {"ctrl_lqr",
         "double every entry of R",
         {},
         {},
         "R is one number, not a list: say \"double R\" or \"set R to ...\""},
        {"ctrl_second_order_step",
         "halve each element of zeta",
         {},
         {},
         "zeta is one number, not a list: say \"double zeta\" or \"set zeta to ...\""},
        {"ctrl_state_feedback_poles",
         "make every element of K bigger",
         {},
         {},
         "K is 4, 4 now: by how much? Say \"double K\", \"increase K by 10%\" or \"set K to ...\""},
        {"ctrl_dc_gain",
         "increase den by 2",
         {},
         {},
         "den is \"1, 3, 2\" now: only a number can be made larger or smaller"},
    });
}

// "it" after a setting is the input just set; "its" after an opening is the
// page's. Beside another input the clause names ("make wn twice it"), "it"
// and "that" may be either value, and the clause is refused.
TEST(ChangeClauses, PronounsOfAnEarlierClause) {
    expect_page_plans({
        {"ctrl_second_order_step", "set zeta to 0.3 and then double it", {"set zeta 0.3", "set zeta 0.6"}},
        {"ctrl_second_order_step", "set wn to 3 and make it 10% bigger", {"set wn 3", "set wn 3.3"}},
        {"ctrl_lqr", "set R to 2, then make it three times bigger", {"set R 2", "set R 6"}},
        {"ctrl_lqr", "set Q to 1 0; 0 1 and scale it by 10", {"set Q 1 0; 0 1", "set Q 10 0; 0 10"}},
        {"ctrl_mass_spring_damper", "set the mass to 2 kg and triple it", {"set m 2", "set m 6"}},
        {"ctrl_first_order_step", "set tau to 3, then halve it and compute", {"set tau 3", "set tau 1.5", "compute"}},
        {"ctrl_percent_overshoot", "set zeta to 0.4, then make it 0.6", {"set zeta 0.4", "set zeta 0.6"}},
        {"ctrl_percent_overshoot",
         "set zeta to 0.3; what is the overshoot now?",
         {"set zeta 0.3"},
         "The percent overshoot is 37.2326%."},
        {"",
         "open the lag compensator design and halve its beta",
         {"open control_systems/ctrl_lag_design", "set beta 5"}},
        {"", "open the discrete LQR and double its R", {"open control_systems/ctrl_dlqr", "set R 2"}},
        {"ctrl_second_order_step",
         "set zeta to 0.3 and make wn twice it",
         {},
         {},
         "\"make wn twice it\" may be meant against zeta as just set or against wn on screen; say the value of wn"},
        {"ctrl_closed_loop_first_order_p",
         "set K to 2 and make Kp twice it",
         {},
         {},
         "\"make Kp twice it\" may be meant against K as just set or against Kp on screen; say the value of Kp"},
        {"ctrl_second_order_step",
         "set zeta to 0.3 and make wn half of that",
         {},
         {},
         "\"make wn half of that\" may be meant against zeta as just set or against wn on screen; say the value of wn"},
    });
}

// A ratio typed with an "x" after its number ("10x smaller", "5x bigger",
// "reduce R 10x") is a ratio, as "ten times" is, never an amount added; an
// "x" between two numbers is still a size.
TEST(ChangeClauses, RatiosTypedWithAnX) {
    const char* lqr = "ctrl_lqr";  // R is 1
    expect_page_plans({
        {lqr, "make R 10x smaller", {"set R 0.1"}},
        {lqr, "make R 10 x smaller", {"set R 0.1"}},
        {lqr, "make R 5x bigger", {"set R 5"}},
        {lqr, "R 3x higher", {"set R 3"}},
        {lqr, "reduce R 10x", {"set R 0.1"}},
        {lqr, "increase R by 3x", {"set R 3"}},
        {"ctrl_tustin", "make T 4x shorter", {"set T 0.025"}},
        {"ctrl_mass_spring_damper", "make the spring 2x stiffer", {"set k 8"}},
        {lqr, "R x10", {"set R 10"}},
        {lqr, "increase R by 2", {"set R 3"}},
        {lqr, "resize the window to 1600 x 1000", {"resize 1600x1000"}},
    });
}

TEST(ChangeClauses, BoundsStatedByMeanings) {
    struct Case {
        const char* meaning;
        double value;
        const char* refusal;  // empty: the value may be set
    };
    const Case cases[] = {
        {"input weight (> 0)", 0.0, "x would be 0, but it must be greater than 0"},
        {"input weight (> 0)", 1e-9, ""},
        {"damping ratio (>= 0)", -0.1, "x would be -0.1, but it must be at least 0"},
        {"damping ratio (>= 0)", 0.0, ""},
        {"required maximum phase lead in degrees (0 to 90)", 90.0, ""},
        {"required maximum phase lead in degrees (0 to 90)", 91.0, "x would be 91, but it must be at most 90"},
        {"damping ratio (0 <= zeta < 1)", 1.0, "x would be 1, but it must be less than 1"},
        {"damping ratio (0 <= zeta < 1)", -1.0, "x would be -1, but it must be at least 0"},
        {"damping ratio (0 < zeta < 0.7071)", 0.7, ""},
        {"DC gain (positive)", -2.0, "x would be -2, but it must be greater than 0"},
        {"imaginary part of the pole, >= 0 (rad/s)", -1.0, "x would be -1, but it must be at least 0"},
        {"decay rate: the poles' real part is -sigma (sigma > 0)", 0.0, "x would be 0, but it must be greater than 0"},
        // A comparison with another input is no bound of its own; nor is a default.
        {"pole corner frequency (rad/s), p > z", -5.0, ""},
        {"w_c / zero (default 10)", -5.0, ""},
        {"any number", std::numeric_limits<double>::infinity(), "x would not be a finite number"},
        // Values listed with "or"; a percentage needs the model's input to
        // say what it is in, so without one nothing is listed.
        {"order of the filter: 1, 2 or 4", 3.0, "x would be 3, but it takes 1, 2 or 4 only"},
        {"order of the filter: 1, 2 or 4", 4.0, ""},
        {"window: 0.5 (default) or 1", 0.75, "x would be 0.75, but it takes 0.5 or 1 only"},
        {"settling band: 2% (default) or 5%", 0.1, ""},
        {"overshoot (write 20% or 0.2)", 0.3, ""},
        {"time to 28.3 % of the change (s)", 4.0, ""},
    };
    const ScreenView view;
    for (const Case& c : cases) {
        ScreenInput input;
        input.symbol = "x";
        input.meaning = c.meaning;
        const auto refusal = bound_refusal(view, input, c.value, format_number(c.value));
        EXPECT_EQ(refusal.value_or(""), c.refusal) << c.meaning << " " << c.value;
    }
}

// A whole-number input (an order, a count) refuses a fraction set on it,
// said in any way; a whole number written with a point is a whole number.
TEST(SetClauses, AWholeNumberInputRefusesAFraction) {
    expect_page_plans({
        {"ctrl_pade", "set n to 2.5", {}, {}, "n is a whole number: 2.5 is none"},
        {"ctrl_pade", "n = 3.7", {}, {}, "n is a whole number: 3.7 is none"},
        {"ctrl_pade", "use an order of 1.5", {}, {}, "n is a whole number: 1.5 is none"},
        {"ctrl_pade", "set n to 3", {"set n 3"}},
        {"ctrl_pade", "n = 4.0", {"set n 4.0"}},
        {"ctrl_pade", "use a third-order approximation", {"set n 3"}},
        {"ctrl_pade", "set theta to 2.5", {"set theta 2.5"}},
    });
}

// Lists and matrices as people write them, and polynomials read by the
// question reader's polynomial reader; a comma inside a list does not end
// the clause.
TEST(SetClauses, ListsMatricesAndPolynomials) {
    const char* lqr = "ctrl_lqr";
    const char* bode = "ctrl_bode_point";
    expect_page_plans({
        {"ctrl_routh_hurwitz", "set coefficients to 1, 2, 3, 1", {"set coefficients 1, 2, 3, 1"}},
        {"ctrl_routh_hurwitz", "set the coefficients to one, six, eleven, six", {"set coefficients 1, 6, 11, 6"}},
        {"ctrl_routh_hurwitz", "set the polynomial to s^3 + 2s^2 + 3s + 1", {"set coefficients 1, 2, 3, 1"}},
        {bode, "set den to [1, 3, 2]", {"set den 1, 3, 2"}},
        {bode, "set den to 1 3 2", {"set den 1, 3, 2"}},
        {bode, "den = [1,3,2]", {"set den 1, 3, 2"}},
        {bode, "use [1, 3, 2] for the denominator", {"set den 1, 3, 2"}},
        {bode, "set the denominator to s^2 + 3s + 2", {"set den 1, 3, 2"}},
        {bode, "set den to (s+1)(s+2)", {"set den 1, 3, 2"}},
        {bode, "set den to s(s+1)", {"set den 1, 1, 0"}},
        {bode, "set the denominator to 2s^2 + 0.5", {"set den 2, 0, 0.5"}},
        {bode, "set den to 1, 3, 2 and compute", {"set den 1, 3, 2", "compute"}},
        {bode, "set den to [1, 3, 2], then set w to 5", {"set den 1, 3, 2", "set w 5"}},
        {bode, "set the numerator to 5", {"set num 5"}},
        {lqr, "set A to [[0, 1], [-2, -3]]", {"set A 0 1; -2 -3"}},
        {lqr, "set A to 0 1; -2 -3", {"set A 0 1; -2 -3"}},
        {lqr, "set A to [0 1; -2 -3]", {"set A 0 1; -2 -3"}},
        {lqr, "A = [[0,1],[-2,-3]]", {"set A 0 1; -2 -3"}},
        {lqr, "set the state matrix to [0, 1], [-1, 0]", {"set A 0 1; -1 0"}},
        {lqr, "set B to 0 1", {"set B 0, 1"}},
        {lqr, "set B to [0; 1]", {"set B 0, 1"}},
        {lqr, "set Q to 2 and R to 3", {"set Q 2", "set R 3"}},
        {lqr, "set A to 1, 2, 3, 4", {}, {}, "A is a matrix: give it row by row, as in 0 1; 0 0 or [[0, 1], [0, 0]]"},
        {lqr,
         "set A to [[0, 1], [2]]",
         {},
         {},
         "the value for A does not read: the rows have different lengths (2 and 1)"},
        // The notations of the shared matrix reader: tuples, braces, eye,
        // diag and the identity sized by the page's other square matrices.
        {lqr, "set B to (1, -1)", {"set B 1, -1"}},
        {lqr, "set B to {0.5, +2}", {"set B 0.5, 2"}},
        {lqr, "set A to {{0,1},{-2,-2}}", {"set A 0 1; -2 -2"}},
        {lqr, "set A to {{0, 1}, {-2, -2}} and compute", {"set A 0 1; -2 -2", "compute"}},
        {lqr, "set Q to eye(2)", {"set Q 1 0; 0 1"}},
        {lqr, "set Q to diag(4, 1)", {"set Q 4 0; 0 1"}},
        {lqr, "set Q to diag(1e-3, two)", {"set Q 1e-3 0; 0 2"}},
        {lqr, "Q = I", {"set Q 1 0; 0 1"}},
        {lqr, "set Q to I, then set R to 2", {"set Q 1 0; 0 1", "set R 2"}},
        {lqr, "set B to (1, -1), then compute", {"set B 1, -1", "compute"}},
        {lqr, "set Q to diag(1, 2, 3, 4, 5)", {"set Q 1 0 0 0 0; 0 2 0 0 0; 0 0 3 0 0; 0 0 0 4 0; 0 0 0 0 5"}},
        // A number times the identity or a diagonal matrix.
        {lqr, "set Q to 2*eye(2)", {"set Q 2 0; 0 2"}},
        {"ctrl_discrete_lyapunov", "set Q to 3 eye(2)", {"set Q 3 0; 0 3"}},
        {lqr, "set Q to 0.5*I", {"set Q 0.5 0; 0 0.5"}},
        {lqr, "set Q to 10 * diag(1, 2)", {"set Q 10 0; 0 20"}},
        {lqr, "set Q to five*I and R to 2", {"set Q 5 0; 0 5", "set R 2"}},
        {lqr, "set B to 2*eye(2)", {}, {}, "B is a list of numbers (as in 0, 1), not a matrix"},
        {lqr, "set Q to R*eye(2)", {}, {}, "Q takes numbers, as in 1 0; 0 1"},
        {lqr, "set A to eye(0)", {}, {}, "the value for A does not read: eye(n) takes a whole order from 1 to 100"},
        {lqr, "set A to (0, 1], [2, 3)", {}, {}, "the brackets of the value for A do not pair"},
        {lqr, "set B to eye(2)", {}, {}, "B is a list of numbers (as in 0, 1), not a matrix"},
        {"ctrl_ss_response", "set x0 to (1, -1)", {"set x0 1, -1"}},
        {lqr, "set B to [[1, 2], [3, 4]]", {}, {}, "B is a list of numbers (as in 0, 1), not a matrix"},
        {lqr, "set R to 1, 2", {}, {}, "R takes one number, not a list"},
        {bode, "set den to [1, 2", {}, {}, "the brackets of the value for den do not pair"},
        {bode, "set den to 1/(s+1)", {}, {}, "den takes the coefficients of one polynomial, not a quotient"},
        {bode, "set den to the identity", {}, {}, "den takes numbers, as in 1, 1, 0"},
        {"ctrl_tustin",
         "set den to z + 1",
         {},
         {},
         "den is a polynomial in s: unknown name 'z' (a polynomial here is in s)"},
        {"ctrl_jury_test", "set the polynomial to z^2 - z + 0.25", {"set coefficients 1, -1, 0.25"}},
        // Brackets around brackets read as the same value up to a depth;
        // deeper ones (80 KB of them, which would exhaust the stack) are
        // refused in words.
        {lqr, "set A to " + std::string(30, '[') + "[0, 1], [-2, -3]" + std::string(30, ']'), {"set A 0 1; -2 -3"}},
        {lqr,
         "set A to " + std::string(40000, '[') + "1" + std::string(40000, ']'),
         {},
         {},
         "the value for A has brackets nested more than 32 deep"},
        {bode,
         "set den to " + std::string(33, '[') + "1, 2" + std::string(33, ']'),
         {},
         {},
         "the value for den has brackets nested more than 32 deep"},
        {bode,
         "set den to " + std::string(40000, '['),
         {},
         {},
         "the value for den has brackets nested more than 32 deep"},
    });
}

// A unit is converted to the unit the input's meaning or kind names, by the
// question reader's rule; an input is named by the head of its meaning.
TEST(SetClauses, StatedUnitsAndMeaningHeads) {
    expect_page_plans({
        {"ctrl_bode_point", "set w to 10 rad/s", {"set w 10"}},
        {"ctrl_bode_point", "set the frequency to 2 Hz", {"set w 12.566370614359172"}},
        {"ctrl_bode_point", "set the angular frequency to 50 rad/sec", {"set w 50"}},
        {"ctrl_tustin", "set T to 20 ms", {"set T 0.02"}},
        {"ctrl_tustin", "set T to 5 minutes", {"set T 300"}},
        {"ctrl_tustin", "decrease T by 20 ms", {"set T 0.08"}},
        // An amount in a unit the question reader spells.
        {"ctrl_mass_spring_damper", "increase k by 5 N/m", {"set k 9"}},
        {"ctrl_mass_spring_damper", "raise k by 5 newtons per meter and compute", {"set k 9", "compute"}},
        {"ctrl_fopdt_step", "increase the delay by 1 minute", {"set theta 61"}},
        {"ctrl_mass_spring_damper", "increase k by 5 m", {}, {}, "k takes a value in N/m, not in m"},
        {"ctrl_tustin", "set T to 2 V", {}, {}, "T takes a value in s, not in V"},
        // A rate for a period is its inverse.
        {"ctrl_tustin", "set the sampling rate to 100 Hz", {"set T 0.01"}},
        {"ctrl_tustin", "set T to 20 Hz", {"set T 0.05"}},
        {"ctrl_dc_motor", "set L to 100 mH", {"set L 0.1"}},
        {"ctrl_lead_design", "set the phase lead to 45 degrees", {"set phi_max_deg 45"}},
        // A said decimal stays that decimal through a conversion.
        {"ctrl_lead_design", "set the phase lead to 60 degrees", {"set phi_max_deg 60"}},
        {"ctrl_tustin", "set T to 700 ms", {"set T 0.7"}},
        {"ctrl_tustin", "T = 700 ms", {"set T 0.7"}},
        {"ctrl_tustin", "make T 700 milliseconds", {"set T 0.7"}},
        {"ctrl_tustin", "set T to 1.3 ms", {"set T 0.0013"}},
        {"ctrl_lead_design", "set the phase lead to 60\u00b0", {"set phi_max_deg 60"}},
        {"ctrl_lead_design", "increase the phase lead by 10 degrees", {"set phi_max_deg 40"}},
        {"ctrl_simc_pi", "desired closed-loop time constant of 800 ms", {"set tau_c 0.8"}},
        {"ctrl_tustin", "set T to 0.3 minutes", {"set T 18"}},
        // Outside the bounds that the model or the meaning states: refused.
        {"ctrl_lead_design",
         "set the phase lead to 120 degrees",
         {},
         {},
         "phi_max_deg would be 120, but it must be at most 90"},
        {"ctrl_percent_overshoot", "set zeta to 1.2", {}, {}, "zeta would be 1.2, but it must be less than 1"},
        {"ctrl_lag_design", "set beta to 0.5", {}, {}, "beta would be 0.5, but it must be greater than 1"},
        {"ctrl_lqr", "set R to 5 V", {}, {}, "R is a pure number, but a unit is written after it"},
        {"ctrl_lqr", "set R to 10%", {}, {}, "R takes a value, not a percentage (say \"increase R by 10%\")"},
        {"ctrl_damping_from_overshoot", "set the overshoot to 10%", {"set OS 0.1"}},
        // Names by their meanings.
        {"ctrl_lqr", "set the input weight to 2", {"set R 2"}},
        {"ctrl_lqr",
         "set the weight to 2",
         {},
         {},
         "\"weight\" fits more than one input: Q (state weight (symmetric positive definite)), R (input weight (> 0)); "
         "name it by its symbol"},
        {"ctrl_kalman_scalar_step", "set the measurement to 3", {"set z 3"}},
        {"ctrl_closed_loop_first_order_p",
         "set the gain to 3",
         {},
         {},
         "\"gain\" fits more than one input: K (plant DC gain), Kp (proportional gain); name it by its symbol"},
        {"ctrl_c2d_zoh", "set the sampling time to 100 ms", {"set T 0.1"}},
        // "use" with the number before the input's name.
        {"ctrl_true_settling_time", "use a 1 % settling band", {"set band 0.01"}},
        {"ctrl_true_settling_time", "use a 5% band and compute", {"set band 0.05", "compute"}},
        {"ctrl_tustin", "use a 10 ms sampling period", {"set T 0.01"}},
        {"ctrl_tustin", "try a 2 V sampling period", {}, {}, "T takes a value in s, not in V"},
        {"ctrl_lqr",
         "use a 2 weight",
         {},
         {},
         "\"weight\" fits more than one input: Q (state weight (symmetric positive definite)), R (input weight (> 0)); "
         "name it by its symbol"},
        {"ctrl_lag_design", "set w_c to 2", {"set w_c 2"}},
    });
}

// Qualifiers choose among outputs before a bare symbol; answers read like
// speech; yes-or-no questions answer from truth values and verdicts.
// "The answer" after a typed question is the result it asked for, which the
// reading on the page carries; without that reading, the page's headline.
TEST(ScreenAnswers, TheAnswerIsTheAskedResult) {
    const Value jury = computed_report("ctrl_jury_test");
    const auto said = [](const Value& report, const char* command) {
        const CommandPlan plan = interpret_command(command, report);
        return plan.plan() && plan.plan()->say ? *plan.plan()->say : std::string("(nothing)");
    };
    const Value asked = patched(jury, "reading", "", Value::object({{"asked", Value::string("P1")}}));
    EXPECT_EQ(said(asked, "what is the answer?"), said(jury, "what is P1"));
    EXPECT_EQ(said(asked, "what is the result"), said(jury, "what is P1"));
    // A result the page does not show, and a reading closed: the headline.
    const Value other = patched(jury, "reading", "", Value::object({{"asked", Value::string("nothing_here")}}));
    EXPECT_EQ(said(other, "what is the answer?"), "It is stable.");
    EXPECT_EQ(said(asked, "close the reading and what is the answer?"), "It is stable.");
}

// A word of the question that is a value's symbol ("damping", the damping
// class) names that value only when no other value holds more of the
// question's words: "what damping ratio does the loop show" asks the
// damping ratio, and a question whose other words fit no value (or fit an
// input better) is left to the question reader, never said as the class. Words of the class itself
// ("kind", "type", "underdamped") still say the class.
TEST(ScreenAnswers, AWordThatIsASymbolYieldsToAValueNamedByMoreWords) {
    expect_page_plans({
        {"ctrl_second_order_params", "what damping ratio does it have?", {}, "The damping ratio is 0.6."},
        {"ctrl_second_order_params", "what damping ratio does this polynomial have?", {}, "The damping ratio is 0.6."},
        {"ctrl_mass_spring_damper", "what ratio of damping does it have?", {}, "The damping ratio is 0.5."},
        {"ctrl_second_order_params", "is it underdamped?", {}, "Yes, it is underdamped."},
        {"ctrl_mass_spring_damper", "is it underdamped?", {}, "Yes, it is underdamped."},
        {"ctrl_second_order_params", "what kind of damping is it?", {}, "The damping class is underdamped."},
        {"ctrl_mass_spring_damper", "what type of damping does it have?", {}, "The damping class is underdamped."},
        {"ctrl_second_order_params",
         "what sort of damping does the loop have?",
         {},
         "The damping class is underdamped."},
        {"ctrl_second_order_params", "what is the damping class?", {}, "The damping class is underdamped."},
    });
    for (const auto& [key, command] : std::initializer_list<std::pair<const char*, const char*>>{
             {"ctrl_second_order_params", "what damping ratio does the closed loop show?"},
             {"ctrl_mass_spring_damper", "what damping ratio does the closed loop show?"},
             {"ctrl_second_order_params", "what damping ratio results?"},
             {"ctrl_mass_spring_damper", "what damping ratio results?"},
             {"ctrl_second_order_params", "what's the damping ratio of the loop"},
             {"ctrl_mass_spring_damper", "which damping ratio does the system show?"},
             {"ctrl_mass_spring_damper", "what damping ratio has the system got?"},
             // The input c is the damping coefficient.
             {"ctrl_mass_spring_damper", "what is the damping coefficient?"},
         }) {
        const CommandPlan got = interpret_command(command, computed_report(key));
        if (got.refused()) continue;
        const std::string say = got.plan()->say.value_or("");
        EXPECT_EQ(say.find("damping class"), std::string::npos) << key << ": " << command << ": " << say;
    }
}

// A time or an angle named only by the thing it is the time or angle of
// ("the peak" beside the peak time, "the pole" beside the pole angle) is
// another quantity than the page shows: it is never said as the time or
// the angle. Its own noun said, or a word that is itself such a quantity
// (a phase is an angle), says the value.
TEST(ScreenAnswers, ATimeOrAngleIsNamedByItsOwnNoun) {
    expect_page_plans({
        {"ctrl_peak_time", "what is the peak time?", {}, "The peak time is 0.785398 s."},
        {"ctrl_peak_time", "what's the time of the peak?", {}, "The peak time is 0.785398 s."},
        {"ctrl_peak_time", "when does the peak occur?", {}, "The peak time is 0.785398 s."},
        {"ctrl_second_order_from_poles", "what is the peak time?", {}, "The peak time is 0.785398 s."},
        {"ctrl_damping_from_overshoot",
         "what is the pole angle?",
         {},
         "The pole angle from the negative real axis is 62.8739 degrees."},
        {"ctrl_damping_from_overshoot",
         "what angle do the poles make?",
         {},
         "The pole angle from the negative real axis is 62.8739 degrees."},
        {"ctrl_percent_overshoot",
         "what is the angle of the poles?",
         {},
         "The angle of the poles from the negative real axis is 60 degrees."},
        {"ctrl_bode_point", "what is the phase?", {}, "The phase is -135 degrees."},
        {"ctrl_settling_time", "what is the settling time?", {}, "The settling time by the rule of thumb is 1.5 s."},
    });
    for (const auto& [key, command] : std::initializer_list<std::pair<const char*, const char*>>{
             {"ctrl_peak_time", "what is the peak?"},
             {"ctrl_second_order_from_poles", "what is the peak?"},
             {"ctrl_percent_overshoot", "what is the peak?"},
             {"ctrl_damping_from_overshoot", "what is the pole?"},
             {"ctrl_damping_from_overshoot", "where is the pole?"},
             {"ctrl_percent_overshoot", "what is the pole?"},
         }) {
        const CommandPlan got = interpret_command(command, computed_report(key));
        if (got.refused()) continue;
        EXPECT_FALSE(got.plan()->say.has_value()) << key << ": " << command << ": " << *got.plan()->say;
    }
}

// A word said only where a value is taken ("time" of "output at time t")
// that is the noun of an input's name asks that input, never the value.
TEST(ScreenAnswers, AWordOfWhereAValueIsTakenNamesTheInput) {
    expect_page_plans({
        {"ctrl_first_order_step", "what is the time?", {}, "t (time after the step in seconds) is set to 5."},
        {"ctrl_second_order_step", "what is the time?", {}, "t (time in seconds) is set to 1."},
        {"ctrl_first_order_step", "what is the output?", {}, "The output at time t is 1.26424."},
        {"ctrl_second_order_step", "what is the output?", {}, "The output at time t is 0.849426."},
        {"ctrl_zn_ultimate", "what is the integral time?", {}, "The integral time is 2 s."},
        {"ctrl_lag_design", "what is the pole?", {}, "The pole is 0.01 rad/s."},
    });
}

// A clause about the open page is planned on it: a transfer function sets
// the numerator and denominator that the page takes, and a stability
// question on the margins page is answered from the margins it computed.
TEST(OpenPageClauses, TransferFunctionsAndMarginsStayOnThePage) {
    const char* margins = "ctrl_stability_margins";  // num [10], den [1, 3, 2, 0]: both margins negative
    const std::string unstable =
        "the margins are not both positive (gain margin -4.43697 dB, phase margin "
        "-12.9972 degrees), so the closed loop is unstable, for an open loop without poles "
        "in the right half-plane.";
    const std::string stable =
        "both margins are positive (gain margin 15.563 dB, phase margin 53.4108 degrees), so "
        "the closed loop is stable, for an open loop without poles in the right half-plane.";
    expect_page_plans({
        {"ctrl_bode_point", "let G(s) = 3/(s^2+2s+3)", {"set num 3", "set den 1, 2, 3"}},
        {margins, "let G(s) = 3/(s^2+2s+3)", {"set num 3", "set den 1, 2, 3"}},
        {margins, "L(s) = 10/(s(s+1)(s+2)) and compute", {"set num 10", "set den 1, 3, 2, 0", "compute"}},
        {"ctrl_dc_gain", "set the transfer function to (2s+5)/(s^2+3s+7)", {"set num 2, 5", "set den 1, 3, 7"}},
        {"ctrl_dc_gain", "use G(s) = s + 1", {"set num 1, 1", "set den 1"}},
        {"ctrl_dc_gain", "set the plant to 1/(s+1)^2", {"set num 1", "set den 1, 2, 1"}},
        // Two transfer functions on the page: the one named.
        {"ctrl_series_connection", "let G2(s) = 1/(s+4)", {"set num2 1", "set den2 1, 4"}},
        {"ctrl_feedback_connection", "set H to 1/(s+10)", {"set num_h 1", "set den_h 1, 10"}},
        {"ctrl_series_connection",
         "let G(s) = 1/(s+4)",
         {},
         {},
         "which transfer function? The page takes G1 (num1, den1), G2 (num2, den2)"},
        {"ctrl_dc_gain", "G(s) = K/(s+1)", {}, {}, "the transfer function takes numbers: the gain K has no value here"},
        // One polynomial for one input stays that input's.
        {"ctrl_dc_gain", "set den to (s+1)(s+2)", {"set den 1, 3, 2"}},
        // Stable or not, from the margins' signs.
        {margins, "is the closed loop stable?", {}, "No: " + unstable},
        {margins, "is it stable", {}, "No: " + unstable},
        {margins, "is the system unstable?", {}, "Yes: " + unstable},
        {margins, "set num to 1 and is the closed loop stable?", {"set num 1"}, "Yes: " + stable},
    });
}

// "and" inside a figure's title does not cut the clause; an "and" before
// words that are not the title's still does.
TEST(FigureClauses, AndInsideATitleDoesNotCutTheClause) {
    const char* peak = "ctrl_peak_time";  // figure 1: Peak time over natural frequency and damping
    expect_page_plans({
        {peak, "show the figure peak time over natural frequency and damping", {"figure 1"}},
        {peak, "enlarge the peak time over natural frequency and damping plot", {"enlarge 1"}},
        {peak,
         "set zeta to 0.5 and enlarge the figure peak time over natural frequency and damping",
         {"set zeta 0.5", "enlarge 1"}},
        {peak,
         "enlarge the plot of peak time over natural frequency and damping and set zeta to 0.5",
         {"enlarge 1", "set zeta 0.5"}},
        {peak, "enlarge the first figure and compute", {"enlarge 1", "compute"}},
        {peak, "enlarge figure 1 and set zeta to 0.5", {"enlarge 1", "set zeta 0.5"}},
    });
}

// A verb of looking with a plot kind for its object asks for a figure: the
// figure whose title holds the kind, else a refusal that lists the titles; a
// plot kind among other words, or after "open", names a capability.
TEST(FigureClauses, PlotKindsNameFigures) {
    const ScreenView all = screen_view_from_report(figures_report());
    const std::string titles = "the figures are: Step response; Bode magnitude; Bode phase";
    expect_figure_outcomes(
        all, {
                 {"show the step response", shows(1)},
                 {"display the step-response plot", shows(1)},
                 {"show me the root locus", fails("no figure is titled \"root locus\"; " + titles)},
                 {"look at the Nyquist", fails("no figure is titled \"Nyquist\"; " + titles)},
                 {"view the impulse response", fails("no figure is titled \"impulse response\"; " + titles)},
                 {"open the step response", kNotMine},
                 {"show the step response of a transfer function", kNotMine},
                 {"show the damping ratio", kNotMine},
             });
    expect_figure_outcomes(screen_view_from_report(home_report()), {{"show the root locus", kNotMine}});

    expect_page_plans({
        {"ctrl_nyquist", "display the Nyquist", {"figure 1"}},
        {"ctrl_nyquist", "compute, then blow the Nyquist diagram up", {"compute", "enlarge 1"}},
        {"ctrl_locus_asymptotes", "open the root locus asymptotes", {"open control_systems/ctrl_locus_asymptotes"}},
    });
    // The titles listed are those of the page's figures as they came out: a
    // slow run may show the computed values in place of a sweep.
    const CommandPlan bode = interpret_command("show me the Bode plot", computed_report("ctrl_stability_margins"));
    ASSERT_TRUE(bode.refused());
    EXPECT_TRUE(bode.refusal()->starts_with("no figure is titled \"Bode\"; the figures are: Phase margin in degrees"))
        << *bode.refusal();
}

// A figure named by words of its title with a figure word and no verb ("the
// step plot", "damping ratio chart") is shown when one title holds the
// words; words no title holds, or a figure word alone, name none.
TEST(FigureClauses, ANounPhraseOfTitleWordsNamesAFigure) {
    expect_page_plans({
        {"ctrl_first_order_step", "the step plot", {"figure 2"}},
        {"ctrl_damping_from_overshoot", "the damping ratio plot", {"figure 1"}},
        {"ctrl_lqr", "the pole plot", {"figure 1"}},
        {"ctrl_second_order_step", "the natural frequency graph", {"figure 2"}},
        {"ctrl_peak_time", "damping ratio chart", {"figure 3"}},
        {"ctrl_cohen_coon", "that dead time plot", {"figure 1"}},
        {"ctrl_cohen_coon", "the controller type chart", {"figure 2"}},
        {"ctrl_mass_spring_damper", "the damping class diagram", {"figure 2"}},
    });
    for (const char* command : {"the Bode plot", "the plot", "the step plot 3"})
        EXPECT_TRUE(interpret_command(command, computed_report("ctrl_first_order_step")).refused()) << command;
}

// A figure named by its drawing: a heat map is a figure of the matrices or
// of a value over two inputs, a bar chart one of a value for each choice or
// of the values side by side; the other words, a symbol read as its
// meaning, narrow the figures so drawn. A page with no such figure, or with
// several the words fit, refuses.
TEST(FigureClauses, AFigureNamedByItsDrawing) {
    expect_page_plans({
        {"ctrl_ss_eigenvalues", "show the heat map", {"figure 2"}},
        {"ctrl_lqr", "the heat map of P", {"figure 5"}},
        {"ctrl_dlqr", "the heat map of the Riccati solution", {"figure 5"}},
        {"ctrl_lqr", "enlarge the heat map", {"enlarge 5"}},
        {"ctrl_peak_time", "the heat map", {"figure 1"}},
        {"ctrl_peak_time", "blow up the heatmap", {"enlarge 1"}},
        {"ctrl_mass_spring_damper", "let me see the colour map", {"figure 2"}},
        {"ctrl_cohen_coon", "the bar chart", {"figure 2"}},
        {"ctrl_cohen_coon", "show the bars", {"figure 2"}},
        {"ctrl_percent_overshoot", "show me the bar graph", {"figure 3"}},
    });
    for (const auto& [key, command] : std::initializer_list<std::pair<const char*, const char*>>{
             {"ctrl_first_order_step", "show the heat map"},
             {"ctrl_lqr", "show the bar chart"},
             {"ctrl_lqr", "the heat map of K"},
         })
        EXPECT_TRUE(interpret_command(command, computed_report(key)).refused()) << key << ": " << command;
}

// A figure shown by one clause and made bigger by the next is enlarged
// alone; "it" after a figure shown is that figure, while after a setting it
// is the input set.
TEST(FigureClauses, AFigureShownThenMadeBigger) {
    expect_page_plans({
        {"ctrl_pade", "the second chart, bigger", {"enlarge 2"}},
        {"ctrl_pade", "figure 3, then bigger", {"enlarge 3"}},
        {"ctrl_pade", "show figure 2 and make it bigger", {"enlarge 2"}},
        {"ctrl_lqr", "show the third figure, then blow it up", {"enlarge 3"}},
        {"ctrl_pade",
         "show figure 2, then set theta to 2 and make it a bit bigger",
         {"figure 2", "set theta 2", "set theta 2.2"}},
        {"ctrl_pade",
         "show figure 2, then set theta to 2 and make it bigger",
         {},
         {},
         R"(theta is 2 now: by how much? Say "double theta", "increase theta by 10%" or "set theta to ...")"},
        {"ctrl_pade", "show figure 2 and then enlarge figure 3", {"figure 2", "enlarge 3"}},
        {"ctrl_pade", "bigger", {"enlarge 1"}},
    });
}

// An ordinal that stands with the next word in a figure's title ("The
// computed first column of the Routh array") is a word of that title; said
// with a figure word alone it is the figure's place.
TEST(FigureClauses, AnOrdinalInsideATitle) {
    expect_page_plans({
        {"ctrl_routh_hurwitz", "show the first column chart", {"figure 2"}},
        {"ctrl_routh_hurwitz", "enlarge the plot of the first column", {"enlarge 2"}},
        {"ctrl_routh_hurwitz", "show the first chart", {"figure 1"}},
        {"ctrl_routh_hurwitz", "first plot bigger", {"enlarge 1"}},
        {"ctrl_routh_hurwitz", "enlarge the third plot", {"enlarge 3"}},
        {"ctrl_log_decrement", "show the second figure", {"figure 2"}},
    });
}

// Words said for words of a capability's name open it from another page;
// small words between the name's words ("by the") do not count against it.
TEST(OpenClauses, WordsSaidForNameWords) {
    const char* other = "ctrl_true_settling_time";
    expect_page_plans({
        {other, "open the settling time by the rule of thumb", {"open control_systems/ctrl_settling_time"}},
        {other, "open the rule-of-thumb settling time", {"open control_systems/ctrl_settling_time"}},
        {other, "go to the settling time thumb rule", {"open control_systems/ctrl_settling_time"}},
        {other, "open the pade approximation of a transport delay", {"open control_systems/ctrl_pade"}},
        {other, "open the thumb", {}, {}, "no capability matches \"thumb\" (try search)"},
        {other, "open the settling time", {"search settling time"}},
    });
}

// Short forms typed for words of the names ("pt", "zn", "std", "tbl",
// "tf", "ss") open as the words written out would, with or without a verb;
// an arrow between names goes from one to the other. A name that fits
// several pages, short or respelt, still shows the search; a word of the
// open page and an arrow before values keep their meaning.
TEST(OpenClauses, ShortFormsOfNameWords) {
    expect_page_plans({
        {"", "bode pt", {"open control_systems/ctrl_bode_point"}},
        {"", "open the bode pt page", {"open control_systems/ctrl_bode_point"}},
        {"", "zn ultimate gain", {"open control_systems/ctrl_zn_ultimate"}},
        {"", "go to zn ultimate gain and period", {"open control_systems/ctrl_zn_ultimate"}},
        {"", "std to parallel pid", {"open control_systems/ctrl_pid_standard_to_parallel"}},
        {"", "routh hurwitz tbl", {"open control_systems/ctrl_routh_hurwitz"}},
        {"", "dc mtr model", {"open control_systems/ctrl_dc_motor"}},
        {"", "pid std form -> parallel gains", {"open control_systems/ctrl_pid_standard_to_parallel"}},
        {"", "pid parallel -> std form", {"open control_systems/ctrl_pid_parallel_to_standard"}},
        {"", "ziegler nicols", {"search ziegler nichols"}},
        {"", "open zn tuning", {"search ziegler-nichols tuning"}},
        {"ctrl_dc_gain", "den -> 1 5 6", {"set den 1, 5, 6"}},
        {"ctrl_peak_time", "wn 5 -> 8", {"set wn 8"}},
        {"", "open pd", {}, {}, "no capability matches \"pd\" (try search)"},
    });
    EXPECT_EQ(lowers(arrows_between_names(words_of("pid std form -> parallel gains"))),
              lowers(words_of("pid std form to parallel gains")));
    for (const char* kept : {"K = 6 -> stable?", "den -> 1 5 6", "-> parallel", "x ->"})
        EXPECT_EQ(lowers(arrows_between_names(words_of(kept))), lowers(words_of(kept))) << kept;
    const std::vector<CommandWord> words = command_words("bode pt tf");
    std::vector<std::string> written;
    for (const CommandWord& w : written_out_short_names(words)) written.push_back(w.lower);
    EXPECT_EQ(written, (std::vector<std::string>{"bode", "point", "transfer", "function"}));
    // A short form reads as its word does, on the page that word names too.
    const CommandPlan short_form = interpret_command("complex pt", computed_report("ctrl_tf_evaluate"));
    const CommandPlan long_form = interpret_command("complex point", computed_report("ctrl_tf_evaluate"));
    ASSERT_EQ(short_form.refused(), long_form.refused());
    if (!long_form.refused()) {
        EXPECT_EQ(short_form.plan()->actions, long_form.plan()->actions);
    }
}

// The run-together short names and letters engineers type for a page ("ss2tf",
// "dlyap", "FVT", "log dec", "2nd order"), with or without a verb: each
// opens the page its words written out name, or the search when several
// pages fit ("ctrb": the controllability matrix and Gramian). "c2d" is a
// discretization, by the hold a page's key names or the method after it. On
// a page whose own words the short form names, it keeps that meaning.
TEST(OpenClauses, ShortNamesAndLettersForAPage) {
    expect_page_plans({
        {"", "ss2tf", {"open control_systems/ctrl_ss_to_tf"}},
        {"", "tf2ss", {"open control_systems/ctrl_tf_to_ss"}},
        {"", "open dlyap", {"open control_systems/ctrl_discrete_lyapunov"}},
        {"", "eig", {"open control_systems/ctrl_ss_eigenvalues"}},
        {"", "pzmap", {"open control_systems/ctrl_poles_zeros"}},
        {"", "expm", {"open control_systems/ctrl_state_transition"}},
        {"", "open the matrix exponential", {"open control_systems/ctrl_state_transition"}},
        {"", "fvt", {"open control_systems/ctrl_final_value_theorem"}},
        {"", "open ivt", {"open control_systems/ctrl_initial_value_theorem"}},
        {"", "msd", {"open control_systems/ctrl_mass_spring_damper"}},
        {"", "log dec", {"open control_systems/ctrl_log_decrement"}},
        {"", "open lqr 1st order", {"open control_systems/ctrl_scalar_lqr"}},
        {"", "rlocus", {"search root locus"}},
        {"", "open kf", {"search kalman filter"}},
        {"", "ctrb", {"search controllability"}},
        {"", "open the ctrb gramian", {"open control_systems/ctrl_ctrb_gramian"}},
        {"", "c2d zoh", {"open control_systems/ctrl_c2d_zoh"}},
        {"", "c2d bilinear", {"open control_systems/ctrl_tustin"}},
        {"ctrl_pade", "msd", {"open control_systems/ctrl_mass_spring_damper"}},
    });
    const CommandPlan on_page = interpret_command("eig", computed_report("ctrl_ss_eigenvalues"));
    if (!on_page.refused()) {
        for (const std::string& line : plan_texts(on_page.plan()->actions))
            EXPECT_FALSE(line.starts_with("open ")) << line;
    }
    std::vector<std::string> written;
    for (const CommandWord& w : written_out_short_names(command_words("2nd order 3rd"))) written.push_back(w.lower);
    EXPECT_EQ(written, (std::vector<std::string>{"second", "order", "third"}));
}

// A name said first, without a verb, before clauses that each name an
// input of the one page it opens, by its symbol, opens that page for them;
// a name of several pages, a later clause naming no input of the page, or
// a name that many titles hold opens nothing.
TEST(OpenClauses, ANameBeforeSettingsOfItsInputs) {
    expect_page_plans({
        {"", "bode pt, w = 5", {"open control_systems/ctrl_bode_point", "set w 5"}},
        {"", "zn ultimate gain, Ku 12, Pu 3 s", {"open control_systems/ctrl_zn_ultimate", "set Ku 12", "set Pu 3"}},
        {"",
         "ziegler nichols ultimate gain, then set Ku to 12",
         {"open control_systems/ctrl_zn_ultimate", "set Ku 12"}},
        {"ctrl_dc_gain",
         "routh hurwitz, coefficients 1 2 3",
         {"open control_systems/ctrl_routh_hurwitz", "set coefficients 1, 2, 3"}},
    });
    for (const auto& [key, sentence] : std::initializer_list<std::pair<const char*, const char*>>{
             {"", "bode point, Ku 5"},
             {"", "lyapunov equation, set Q to 2"},
             {"", "gain, Kp 2"},
             {"ctrl_zn_ultimate", "bode point, then compute"},
         }) {
        const CommandPlan got = interpret_command(sentence, computed_report(key));
        if (got.refused()) continue;
        for (const std::string& line : plan_texts(got.plan()->actions))
            EXPECT_FALSE(line.starts_with("open ")) << key << ": " << sentence << ": " << line;
    }
}

// A page named by its method or test opens, with or without the settings
// after "with" when a verb moves to it; a name spelt with its accent
// ("Padé") is the name; a verb of choosing ("go with", "pick") opens the
// page it names or shows the pages a name fits. A name of several pages
// shows them, a name of none is refused, and a verb of choosing before a
// value names no page.
TEST(OpenClauses, PagesNamedByTheirMethod) {
    expect_page_plans({
        {"", "go to the Jury test", {"open control_systems/ctrl_jury_test"}},
        {"ctrl_lqr", "open Ackermann", {"open control_systems/ctrl_ackermann"}},
        {"", "Smith's two-point method please", {"open control_systems/ctrl_fopdt_smith"}},
        {"", "Schur-Cohn test please", {"open control_systems/ctrl_jury_test"}},
        {"", "the Pad\u00e9 approximation", {"open control_systems/ctrl_pade"}},
        {"", "the Pad\u00e9 approximation with n = 3", {"open control_systems/ctrl_pade", "set n 3"}},
        {"",
         "take me to Ackermann's formula with alpha 1, 6, 9",
         {"open control_systems/ctrl_ackermann", "set alpha 1, 6, 9"}},
        {"",
         "go to the Jury test with coefficients 1, -1.2, 0.35",
         {"open control_systems/ctrl_jury_test", "set coefficients 1, -1.2, 0.35"}},
        {"",
         "take me to Cohen-Coon with K 2 and theta 1 s",
         {"open control_systems/ctrl_cohen_coon", "set K 2", "set theta 1"}},
        {"ctrl_tustin", "go with forward Euler", {"open control_systems/ctrl_forward_euler"}},
        {"ctrl_tustin", "pick zero-order hold", {"search zero-order hold"}},
        {"ctrl_tustin", "use the zero-order hold instead", {"search zero-order hold"}},
        {"ctrl_tustin", "try backward Euler", {"open control_systems/ctrl_backward_euler"}},
        {"ctrl_tustin", "forward Euler instead", {"open control_systems/ctrl_forward_euler"}},
        {"ctrl_lqr", "the SIMC rules", {"open control_systems/ctrl_simc_pi"}},
        {"", "the log decrement method", {"open control_systems/ctrl_log_decrement"}},
        {"", "go to the bilinear transformation", {"open control_systems/ctrl_tustin"}},
        {"ctrl_c2d_zoh", "use the bilinear transform instead", {"open control_systems/ctrl_tustin"}},
        {"", "open the Jury criterion", {"open control_systems/ctrl_jury_test"}},
        {"", "open Smith's method", {"open control_systems/ctrl_fopdt_smith"}},
        {"ctrl_lqr", "Smith's method please", {"open control_systems/ctrl_fopdt_smith"}},
        {"", "open Lyapunov's equation", {"search Lyapunov's equation"}},
        // Must not open a page guessed.
        {"", "take me to Ziegler-Nichols", {"search Ziegler-Nichols"}},
        {"", "open the Kharitonov test", {}, {}, "no capability matches \"Kharitonov test\" (try search)"},
        {"ctrl_resonant_peak", "go with a damping ratio of 0.6", {"set zeta 0.6"}},
        {"ctrl_zn_ultimate", "choose the PID one", {"set controller PID"}},
        {"ctrl_lqr", "select the second figure", {"figure 2"}},
        {"ctrl_second_order_step", "try a damping ratio of 0.5", {"set zeta 0.5"}},
        {"ctrl_c2d_zoh", "try a 10 ms sampling period", {"set T 0.01"}},
    });
    for (const auto& [key, sentence] : std::initializer_list<std::pair<const char*, const char*>>{
             {"ctrl_lqr", "pick a damping ratio of 0.6"},
             {"", "go with the Kharitonov test"},
             {"ctrl_lqr", "try the Kharitonov test"},
             {"", "the method"},
             {"", "start from estimate 1 with variance 0.5"},
         }) {
        const CommandPlan got = interpret_command(sentence, computed_report(key));
        if (got.refused()) continue;
        for (const std::string& line : plan_texts(got.plan()->actions))
            EXPECT_FALSE(line.starts_with("open ")) << key << ": " << sentence << ": " << line;
    }
}

// Words of the present ("at the moment", "as it stands", "at present")
// ask for the value on screen and name nothing; a word of them alone
// ("moment") stays a word of the question.
TEST(ScreenAnswers, TheValueAtTheMoment) {
    const std::string ku = "Ku (ultimate gain (gain at sustained oscillation)) is set to ";
    expect_page_plans({
        {"ctrl_zn_ultimate", "what's Ku at the moment?", {}, ku + "10."},
        {"ctrl_zn_ultimate", "what is Pu as it stands?", {}, "Pu (ultimate period in seconds) is set to 4."},
        {"ctrl_pid_standard_to_parallel",
         "what's the Ti at the moment?",
         {},
         "Ti (integral (reset) time in seconds) is set to 2."},
        {"ctrl_pid_standard_to_parallel",
         "tell me Td at present",
         {},
         "Td (derivative time in seconds) is set to 0.5."},
        {"ctrl_dc_motor",
         "what is the armature resistance at the moment",
         {},
         "R (armature resistance in ohm) is set to 1."},
        {"ctrl_zn_ultimate", "set Ku to 12, then what's Ku at the moment?", {"set Ku 12"}, ku + "12."},
        {"ctrl_zn_ultimate", "what is the moment of truth", {"ask what is the moment of truth"}},
    });
}

// A question that ends "at" a quantity is asked at that point of the page:
// the one time or frequency input the unit fits is set, and the answer is
// the page's own once it runs with it. A unit no such input takes, a page
// whose input in that unit is a parameter, and two points go on to the
// question reader.
TEST(ScreenAnswers, AQuestionAtAPointSetsThePagesVariable) {
    expect_page_plans({
        {"ctrl_bode_point", "what's the phase at 5 rad/s?", {"set w 5"}, "The phase is -168.69 degrees."},
        {"ctrl_bode_point",
         "what is the magnitude in dB at 2 Hz?",
         {"set w 12.566370614359172"},
         "The magnitude is -23.9958 dB."},
        {"ctrl_second_order_freq", "how much is the magnitude at 4 rad/s?", {"set w 4"}, "The magnitude is 1.07483."},
        {"ctrl_second_order_step", "what's the error at 1.5 s?", {"set t 1.5"}, "The error is -0.124355."},
        {"ctrl_first_order_step", "what is the output at 1500 ms?", {"set t 1.5"}, "The output at time t is 0.518364."},
        // The unit the value is asked in, said after the point.
        {"ctrl_bode_point", "what's the magnitude at 3 rad/s in dB", {"set w 3"}, "The magnitude is 0.457575 dB."},
        {"ctrl_bode_point", "what's the phase at 5 rad/s in radians?", {"set w 5"}, "The phase is -2.9442 rad."},
        {"ctrl_bode_point", "what's the phase at 5 s?", {"ask what's the phase at 5 s?"}},
        {"ctrl_lead_design", "what's alpha at 5 rad/s?", {"ask what's alpha at 5 rad/s?"}},
        {"ctrl_bode_point",
         "what is the phase at 5 rad/s and 10 rad/s?",
         {"ask what is the phase at 5 rad/s and 10 rad/s?"}},
    });
}

// Settings of the page's inputs before a question in the same sentence are
// planned on the page, with the question answered from it; a question that
// names nothing the page can set goes on to the question reader.
TEST(ScreenAnswers, SettingsBeforeAQuestionAreThePagesOwn) {
    expect_page_plans({
        {"ctrl_fopdt_step",
         "delay 2 s, tau 5 s, what is y at t=10",
         {"set theta 2", "set tau 5", "set t 10"},
         "The output at time t is 1.59621."},
        {"ctrl_second_order_step",
         "zeta 0.3, wn 4, what is the output at t = 1?",
         {"set zeta 0.3", "set wn 4", "set t 1"},
         "The output at time t is 1.29443."},
        {"ctrl_first_order_step",
         "K = 2 and tau = 3, what's y at 4 s?",
         {"set K 2", "set tau 3", "set t 4"},
         "The output at time t is 1.47281."},
        {"ctrl_percent_overshoot",
         "what is the DC gain of 10/(s^2+3s+2)?",
         {"ask what is the DC gain of 10/(s^2+3s+2)?"}},
    });
}

// A question that supposes an input of the page, named by its words after
// "with", "if", "when" or "for" and given its value at the end, sets it and
// answers from the page run with it. Words that name no input of the page,
// or a value outside its bounds, go on to the question reader.
TEST(ScreenAnswers, AQuestionSupposingAnInputSetsIt) {
    expect_page_plans({
        {"ctrl_simc_pi",
         "what's the integral time with a dead time of 2 s?",
         {"set theta 2"},
         "The integral time is 10 s."},
        {"ctrl_zn_ultimate", "what is Ti when the ultimate period is 6 s?", {"set Pu 6"}, "The integral time is 3 s."},
        {"ctrl_second_order_step",
         "what's the output for a damping ratio of 0.3?",
         {"set zeta 0.3"},
         "The output at time t is 1.01863."},
        {"ctrl_pade",
         "what's the numerator with an order of 3?",
         {"set n 3"},
         "The numerator coefficients are [-1, 12, -60, 120]."},
        {"ctrl_bode_point",
         "what is the phase for a frequency of 2 rad/s?",
         {"set w 2"},
         "The phase is -153.435 degrees."},
        {"ctrl_simc_pi",
         "what's the integral time with a derivative time of 2 s?",
         {"ask what's the integral time with a derivative time of 2 s?"}},
        {"ctrl_simc_pi",
         "what is the integral time if the voltage is 3 V?",
         {"ask what is the integral time if the voltage is 3 V?"}},
        {"ctrl_second_order_step",
         "what's the output for a damping ratio of -0.3?",
         {"ask what's the output for a damping ratio of -0.3?"}},
    });
}

// A yes or no asked for a value supposed is answered with the value set
// (G = K/(s - 1) is stable for K > 1); one whose value this reader does not
// place is never answered from the screen as it stands.
TEST(ScreenAnswers, AYesOrNoForASupposedValue) {
    expect_page_plans({
        {"ctrl_nyquist", "is it stable with K = 0.5?", {"set K 0.5"}, "No, it is not stable."},
        {"ctrl_nyquist", "is it still stable if the loop gain is 0.5?", {"set K 0.5"}, "No, it is not stable."},
        {"ctrl_nyquist", "is the closed loop stable for K = 3?", {"set K 3"}, "Yes, it is stable."},
        {"ctrl_nyquist", "is it stable?", {}, "Yes, it is stable."},
        {"ctrl_nyquist", "set K to 0.5, still stable?", {"set K 0.5"}, "No, it is not stable."},
        {"ctrl_nyquist", "is it stable with 3 poles?", {"ask is it stable with 3 poles?"}},
        {"ctrl_routh_hurwitz",
         "is it stable with coefficients 1 1 1 1?",
         {"ask is it stable with coefficients 1 1 1 1?"}},
    });
    const CommandPlan still = interpret_command("still stable at 0.5?", computed_report("ctrl_nyquist"));
    EXPECT_TRUE(still.refused() || still.plan()->say.value_or("").find("stable") == std::string::npos);
}

TEST(ScreenAnswers, QualifiersSpeechAndYesOrNo) {
    expect_page_plans({
        {"ctrl_bode_point", "what is the magnitude in dB?", {}, "The magnitude is 16.9897 dB."},
        {"ctrl_bode_point", "what is the magnitude", {}, "The magnitude is 7.07107."},
        {"ctrl_bode_point", "what is the phase?", {}, "The phase is -135 degrees."},
        {"ctrl_bode_point", "what is the phase in degrees", {}, "The phase is -135 degrees."},
        // A unit after a comma qualifies the question before it; "it" beside
        // other words names no value.
        {"ctrl_bode_point", "what is the magnitude, in dB?", {}, "The magnitude is 16.9897 dB."},
        {"ctrl_second_order_from_poles",
         "how much does it overshoot, in percent?",
         {},
         "The percent overshoot is 9.47802%."},
        {"ctrl_second_order_from_poles", "what is it", {}, "The damping ratio is 0.6."},
        {"ctrl_bode_point", "tell me the gain in decibels", {}, "The magnitude is 16.9897 dB."},
        // A unit the value is not in: said in it where it follows, else refused.
        {"ctrl_bode_point",
         "what is the magnitude in degrees",
         {},
         {},
         "the magnitude is not a quantity in degrees (it is a plain number)"},
        {"ctrl_dc_gain", "what is the DC gain in dB?", {}, "The DC gain G(0) is 13.9794 dB."},
        {"ctrl_bode_point", "what is the phase in dB", {}, {}, "the phase is not a quantity in dB (it is in degrees)"},
        {"ctrl_h2_norm", "what is the H2 norm squared", {}, "The squared H2 norm is 0.25."},
        {"ctrl_h2_norm", "what is the H2 norm", {}, "The H2 norm is 0.5."},
        {"ctrl_tustin", "what is the discrete denominator?", {}, "The denominator in z is [1, -0.904762]."},
        {"ctrl_ss_eigenvalues", "what are the eigenvalues?", {}, "The eigenvalues of A are [-2, -1]."},
        {"ctrl_controllability", "what is the rank", {}, "The rank of the controllability matrix is 2."},
        {"ctrl_percent_overshoot", "what is the percent overshoot", {}, "The percent overshoot is 16.3034%."},
        {"ctrl_bandwidth", "what is the bandwidth", {}, "The -3 dB bandwidth is 12.7202 rad/s."},
        {"ctrl_lqr", "what is the answer?", {}, "The optimal gain is [1, 1.73205]."},
        // Another choice than the one on screen is answered from a run with
        // it, the screen untouched (Ku = 10, Pu = 4; the screen shows PID).
        {"ctrl_zn_ultimate",
         "what is Kp for a PI controller?",
         {},
         "Computed for controller = PI (the screen shows PID): The proportional gain is 4.5."},
        {"ctrl_zn_ultimate",
         "what is the integral gain for PI",
         {},
         "Computed for controller = PI (the screen shows PID): The integral gain Kp/Ti is 1.35 per second."},
        {"ctrl_zn_ultimate",
         "what is Kp for a P controller",
         {},
         "Computed for controller = P (the screen shows PID): The proportional gain is 5."},
        {"ctrl_zn_ultimate",
         "set controller to PI and what is Kp",
         {"set controller PI"},
         "The proportional gain is 4.5."},
        {"ctrl_zn_ultimate",
         "what is Kp for a PD controller",
         {},
         {},
         "\"PD\" is not a choice of controller: it is one of P, PI, PID (the screen shows PID)"},
        {"ctrl_zn_ultimate", "what is Kp for the PID controller", {}, "The proportional gain is 6."},
        {"ctrl_zn_ultimate",
         "Kp for a PI controller?",
         {},
         "Computed for controller = PI (the screen shows PID): The proportional gain is 4.5."},
        {"ctrl_zn_ultimate",
         "and Kp for PI?",
         {},
         "Computed for controller = PI (the screen shows PID): The proportional gain is 4.5."},
        {"ctrl_error_constants",
         "what is the error for a step-ramp input?",
         {},
         {},
         "\"step-ramp\" is not a choice of input: it is one of step, ramp, parabola (the screen shows step)"},
        // A choice left empty on screen (run with its default) is said to be
        // empty, never shown as a blank value.
        {"ctrl_feedback_connection",
         "what is the sign",
         {},
         "sign (feedback sign (default negative)) is empty on screen."},
        {"ctrl_feedback_connection",
         "what is the closed-loop numerator with positive feedback",
         {},
         "sign is empty on screen (say \"set sign to positive\" first)."},
        {"ctrl_feedback_connection",
         "what is the closed-loop gain with unity feedback",
         {},
         {},
         "\"unity\" is not a choice of sign: it is one of negative, positive (sign is empty on screen)"},
        // A verdict is the headline where the answer has one.
        {"ctrl_jury_test", "what is the result?", {}, "It is stable."},
        {"ctrl_routh_hurwitz", "what is the answer", {}, "It is stable."},
        // Symbols written after a name ("integral gain Kp/Ti") do not make
        // it the one gain meant.
        {"ctrl_cohen_coon",
         "what is the gain",
         {},
         "Which one: proportional gain (Kp), integral gain Kp/Ti (Ki), derivative gain Kp Td (Kd)?"},
        // "as a plain ratio" asks the one of the named values with no unit.
        {"ctrl_stability_margins", "what's the gain margin as a plain ratio?", {}, "The gain margin is 0.6."},
        {"ctrl_stability_margins", "what is the gain margin as a number", {}, "The gain margin is 0.6."},
        {"ctrl_stability_margins",
         "what's the gain margin?",
         {},
         "Which one: gain margin (ratio) (gm), gain margin in dB (gm_db)?"},
        {"ctrl_routh_hurwitz", "is it stable?", {}, "Yes, it is stable."},
        {"ctrl_routh_hurwitz", "is the system stable", {}, "Yes, it is stable."},
        {"ctrl_controllability", "is it controllable?", {}, "Yes, it is controllable."},
        {"ctrl_discrete_lyapunov", "is P positive definite?", {}, "Yes, it is positive definite."},
        {"ctrl_pole_stability", "is it stable?", {}, "Yes, it is asymptotically stable."},
        // A meaning with its own article ("the poles") is said with one; the
        // roots of the characteristic polynomial are its poles, and words
        // after "of" that name an input say whose value is asked.
        {"ctrl_pole_stability", "what are the poles?", {}, "The poles are [-3, -2, -1]."},
        {"ctrl_pole_stability", "what are the roots?", {}, "The poles are [-3, -2, -1]."},
        {"ctrl_pole_stability", "where are the roots of this polynomial?", {}, "The poles are [-3, -2, -1]."},
        {"ctrl_pole_stability",
         "what is the largest real part of the roots",
         {},
         "The largest real part of the poles is -1."},
        {"ctrl_routh_hurwitz",
         "set coefficients to 1, 1, 1, 5 and is it stable?",
         {"set coefficients 1, 1, 1, 5"},
         "No, it is not stable."},
        // An input of the page given in the question is set, and the rest
        // answered from the page run again.
        {"ctrl_bode_point", "what is the phase at w = 2?", {"set w 2"}, "The phase is -153.435 degrees."},
        {"ctrl_lqr", "what is R for R = 3", {"set R 3"}, "R (input weight (> 0)) is set to 3."},
        {"ctrl_lqr", "what is the gain at R = -1", {}, {}, "R would be -1, but it must be greater than 0"},
        // "where is" asks for a value as "what is" does.
        {"ctrl_lqr",
         "where are the closed-loop poles?",
         {},
         "The closed-loop poles are [-0.866025 - 0.5i, -0.866025 + 0.5i]."},
        {"ctrl_scalar_lqr", "where is the closed-loop pole?", {}, "The closed-loop pole a - b K is -2."},
        // After a setting the answer is computed again for the new inputs.
        {"ctrl_bode_point", "set w to 2 and what is the phase", {"set w 2"}, "The phase is -153.435 degrees."},
        {"ctrl_lqr", "set R to 3 and what is R", {"set R 3"}, "R (input weight (> 0)) is set to 3."},
    });
    struct Case {
        ScreenValue value;
        const char* sentence;
    };
    const Case cases[] = {
        {{"phase_deg", "phase in degrees, (-180, 180]", "-135", ""}, "The phase is -135 degrees."},
        {{"magnitude", "|G(jw)|", "7.07107", ""}, "The magnitude is 7.07107."},
        {{"PO", "percent overshoot (%)", "16.3", ""}, "The percent overshoot is 16.3%."},
        {{"zero", "zero (rad/s)", "0.1", ""}, "The zero is 0.1 rad/s."},
        {{"wb", "-3 dB bandwidth", "12.7", "rad/s"}, "The -3 dB bandwidth is 12.7 rad/s."},
        {{"dc_gain", "DC gain G(0)", "5", ""}, "The DC gain G(0) is 5."},
        {{"poles", "closed-loop poles", "[-1, -2]", ""}, "The closed-loop poles are [-1, -2]."},
        // The bracket of "G(s)" is part of a name, not a unit.
        {{"poles", "poles of G(s)", "[-3, -1]", ""}, "The poles of G(s) are [-3, -1]."},
        {{"controllable", "true when the rank is n", "true", ""}, "It is controllable."},
        {{"stable", "true when Z = 0", "false", ""}, "It is not stable."},
        {{"Pm1", "(-1)^n P(-1) (must be > 0)", "2.55", ""}, "(-1)^n P(-1) is 2.55."},
        {{"K", "", "3", ""}, "K is 3."},
        // The unit a meaning or a symbol names, as the question reader reads
        // an input's unit; a name's own "in z" is no unit.
        {{"T", "sampling period in seconds", "0.1", ""}, "The sampling period is 0.1 s."},
        {{"b", "damping coefficient in N*s/m", "2", ""}, "The damping coefficient is 2 N*s/m."},
        // A reciprocal unit is said in words; one without a listed name, or
        // with a compound denominator, keeps its symbols.
        {{"sigma", "real part of the pole (1/s)", "-2", ""}, "The real part of the pole is -2 per second."},
        {{"Ki", "integral gain", "2", "1/s"}, "The integral gain is 2 per second."},
        {{"a", "angular acceleration per unit torque", "4", "1/s^2"},
         "The angular acceleration per unit torque is 4 per second squared."},
        {{"r", "rate", "3", "1/min"}, "The rate is 3 per minute."},
        {{"c", "specific count", "5", "1/kg"}, "The specific count is 5 per kg."},
        {{"g", "mobility", "2", "1/(V*s)"}, "The mobility is 2 1/(V*s)."},
        {{"theta_deg", "angle of departure", "-45", ""}, "The angle of departure is -45 degrees."},
        {{"gm_db", "gain margin in dB", "6", ""}, "The gain margin is 6 dB."},
        {{"numd", "numerator in z", "[1, 1]", ""}, "The numerator in z is [1, 1]."},
        // An infinite margin and a crossing frequency that does not exist,
        // as the answer card shows them, are said in words without a unit.
        {{"gm", "gain margin (ratio)", "∞", ""}, "The gain margin is infinite."},
        {{"pm_deg", "phase margin in degrees", "∞", ""}, "The phase margin is infinite."},
        {{"x", "lower end", "-∞", ""}, "The lower end is minus infinity."},
        {{"w_pc", "phase-crossover frequency", "none", "rad/s"}, "There is no phase-crossover frequency."},
    };
    for (const Case& c : cases) EXPECT_EQ(value_sentence(c.value), c.sentence) << c.value.meaning;
}

// The help's examples are the model's own and do what they say, on the home
// page and on capability pages; so is the usage text's command.
TEST(Help, ExamplesComeFromTheModelAndPlanAsSaid) {
    for (const char* key : {"", "ctrl_lqr", "ctrl_bode_point", "ctrl_cohen_coon", "ctrl_jury_test"}) {
        const Value& report = computed_report(key);
        const std::string text = command_help_text(screen_view_from_report(report));
        for (const char* foreign : {"BJT", "R1", "VCC", "ohm", "circuit", "collector"})
            EXPECT_EQ(text.find(foreign), std::string::npos) << key << ": " << foreign << " in " << text;
        const std::regex quoted("\"([^\"]+)\"");
        int examples = 0;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted); it != std::sregex_iterator(); ++it) {
            const std::string example = (*it)[1];
            // On the home page the examples are those of the model's first
            // capability, which "open the ..." of the help opens.
            const Value& page = *key ? report : computed_report("ctrl_lag_design");
            const CommandPlan plan = interpret_command(example, page);
            ASSERT_FALSE(plan.refused()) << key << ": " << example << ": " << *plan.refusal();
            const std::vector<std::string> lines = plan_texts(plan.plan()->actions);
            // A setting example sets; an open opens; a question answers.
            const bool sets = example.starts_with("set ") || example.starts_with("double ") ||
                              example.starts_with("make ") || example.starts_with("increase ") ||
                              example.starts_with("reduce ");
            if (sets) {
                EXPECT_TRUE(lines.size() == 1 && lines[0].starts_with("set ")) << key << ": " << example;
            }
            if (example.starts_with("open ")) {
                EXPECT_EQ(lines.size(), 1u) << key << ": " << example;
            }
            if (example.starts_with("what is ")) {
                EXPECT_TRUE(plan.plan()->say) << key << ": " << example;
            }
            ++examples;
        }
        EXPECT_GE(examples, 6) << text;
    }
    EXPECT_EQ(command_example(), "open the lag compensator placement and set w_c to 2");
    expect_page_plans({{"", command_example(), {"open control_systems/ctrl_lag_design", "set w_c 2"}}});
}

// A command whose clause cannot be read says which clause and why, and
// plans nothing.
TEST(Interpreter, TwoClausesOneOfThemUnreadable) {
    expect_page_plans({
        {"",
         "open tustin and set T to 0.2",
         {},
         {},
         "Nothing was done: in \"open tustin\", \"tustin\" fits more than one capability: Tustin (bilinear) "
         "discretization; Tustin discretization with frequency prewarping. Say which one to open, with more of its "
         "name."},
        {"",
         "open tustin",
         {"search tustin"},
         "Several capabilities match \"tustin\": Tustin (bilinear) discretization; Tustin discretization with "
         "frequency prewarping. The search shows them; say \"choose 1\" (or another number)."},
        {"",
         "open the bilinear tustin discretization and set T to 0.2",
         {"open control_systems/ctrl_tustin", "set T 0.2"}},
        {"", "set T to 0.2", {}, {}, "no capability is open, so there is no input \"T\" (open one first)"},
        // A name or a search with "and" in it is not cut at its "and"; a
        // later clause still is.
        {"", "open the Bode magnitude and phase at one frequency", {"open control_systems/ctrl_bode_point"}},
        {"",
         "open the Bode magnitude and phase at one frequency and set w to 2",
         {"open control_systems/ctrl_bode_point", "set w 2"}},
        {"", "open the lag compensator and double beta", {"open control_systems/ctrl_lag_design", "set beta 20"}},
        {"", "open dc gain of a state-space model and compute", {"open control_systems/ctrl_ss_dc_gain", "compute"}},
        {"", "search for gain and phase margins", {"search gain and phase margins"}},
        {"",
         "search for gain margins and open the lag compensator",
         {"search gain margins", "open control_systems/ctrl_lag_design"}},
        // An input named by its symbol is that input, though an output's
        // meaning holds the same word ("output at time t").
        {"ctrl_step_response", "what is t", {}, "t (time in seconds) is set to 1."},
    });
    const CommandPlan sing =
        interpret_command("open the lag compensator and double beta, then sing", computed_report(""));
    ASSERT_TRUE(sing.refused());
    EXPECT_TRUE(
        sing.refusal()->starts_with("Not understood: \"sing\" in \"open the lag compensator and double beta, "
                                    "then sing\"; nothing was done. It understands: "))
        << *sing.refusal();
}

// A plain number asked in decibels is said as 20 log10 of it only when it
// is a ratio of amplitudes (a gain, a magnitude, a norm); asked in percent,
// as 100 times it only when it is a share of a whole. Any other plain
// number (a damping ratio, a variance, a rank, a real part, a response's
// value) is refused in either: its number with the asked unit's name, or
// without it, would say a value the page does not give. (DC gain 5, ZN PID
// Kp 6, |G(j)| = 1/sqrt(2) for 1/(s+1); 1 - e^-1 reached at t = tau;
// overshoot 0.163034 at zeta = 0.5.)
TEST(ScreenAnswers, APlainNumberInDecibelsOrInPercent) {
    expect_page_plans({
        {"ctrl_dc_gain", "what is the DC gain in decibels?", {}, "The DC gain G(0) is 13.9794 dB."},
        {"ctrl_zn_ultimate", "what is the proportional gain in dB?", {}, "The proportional gain is 15.563 dB."},
        {"ctrl_tf_evaluate", "the magnitude in dB?", {}, "The magnitude |G(s0)| is -3.0103 dB."},
        {"ctrl_first_order_step",
         "what fraction of the final value is reached, in percent?",
         {},
         "The fraction of the final value reached is 63.2121%."},
        {"ctrl_percent_overshoot",
         "what is the overshoot as a fraction of the final value in percent",
         {},
         "The overshoot as a fraction of the final value is 16.3034%."},
        {"ctrl_percent_overshoot",
         "what's the percent overshoot in percent?",
         {},
         "The percent overshoot is 16.3034%."},
        {"ctrl_damping_from_overshoot",
         "what is the damping ratio in dB?",
         {},
         {},
         "the damping ratio is not a quantity in dB (it is a plain number)"},
        {"ctrl_kalman_scalar_step",
         "the predicted variance in decibels",
         {},
         {},
         "the predicted variance is not a quantity in dB (it is a plain number)"},
        {"ctrl_s_to_z_pole",
         "what's the real part of z in dB",
         {},
         {},
         "the real part of z is not a quantity in dB (it is a plain number)"},
        {"ctrl_step_response",
         "what is the output at time t in dB?",
         {},
         {},
         "the output at time t is not a quantity in dB (it is a plain number)"},
        {"ctrl_controllability",
         "what is the rank in percent?",
         {},
         {},
         "the rank of the controllability matrix is not a quantity in % (it is a plain number)"},
        {"ctrl_kalman_scalar_steady",
         "steady Kalman gain in percent?",
         {},
         {},
         "the steady Kalman gain is not a quantity in % (it is a plain number)"},
        {"ctrl_first_order_step",
         "what is the fraction reached as a percentage?",
         {},
         "The fraction of the final value reached is 63.2121%."},
        {"ctrl_lead_design",
         "what is the time constant T as a percentage",
         {},
         {},
         "the time constant T is not a quantity in % (it is in s)"},
        {"ctrl_peak_time",
         "what is the peak time in percent",
         {},
         {},
         "the peak time is not a quantity in % (it is in s)"},
    });
}

// A value whose meaning names what it is by a condition ("Kp if 0, Kv if 1,
// Ka if 2") is said for the name the condition on screen picks, and refused
// for another, which it is not. (10/(s^2 + 3s + 2) is of type 0 with Kp 5;
// 10/(s^2 + 3s) of type 1 with Kv 10/3.)
TEST(ScreenAnswers, AValueNamedByAConditionOnScreen) {
    expect_page_plans({
        {"ctrl_error_constants", "what is Kp?", {}, "The static error constant of type N is 5."},
        {"ctrl_error_constants", "what is the static error constant?", {}, "The static error constant of type N is 5."},
        {"ctrl_error_constants",
         "what's Kv?",
         {},
         {},
         "the page shows Kp (N = 0), not Kv: The static error constant of type N is 5."},
        {"ctrl_error_constants",
         "what is Ka",
         {},
         {},
         "the page shows Kp (N = 0), not Ka: The static error constant of type N is 5."},
        {"ctrl_error_constants",
         "set den to 1, 3, 0 and what is Kv?",
         {"set den 1, 3, 0"},
         "The static error constant of type N is 3.33333."},
        {"ctrl_error_constants",
         "set den to 1, 3, 0 and what is Kp?",
         {},
         {},
         "the page shows Kv (N = 1), not Kp: The static error constant of type N is 3.33333."},
    });
}

// A place said after the last of values joined by "and" ("magnitude and
// phase at 2 rad/s") is the place of each: the first value is said there
// too, not where the page stood, and the place is set once. A value asked
// before a setting said apart is said as the page stands. (10/(s(s+1)):
// |G(2j)| = 2.23607, -153.435 degrees; at 1 Hz 0.250155, -170.957 degrees.
// zeta 0.5, wn 2: y(3) = 1.00229.)
TEST(ScreenAnswers, APlaceSharedByValuesJoinedByAnd) {
    expect_page_plans({
        {"ctrl_bode_point",
         "magnitude and phase at 2 rad/s?",
         {"set w 2"},
         "The magnitude is 2.23607. The phase is -153.435 degrees."},
        {"ctrl_bode_point",
         "what's the magnitude and the phase at 1 Hz?",
         {"set w 6.283185307179586"},
         "The magnitude is 0.250155. The phase is -170.957 degrees."},
        {"ctrl_second_order_step",
         "y and the error at 3 s?",
         {"set t 3"},
         "The output at time t is 1.00229. The error is -0.00228949."},
        {"ctrl_bode_point", "what is the magnitude and set w to 2", {"set w 2"}, "The magnitude is 7.07107."},
        {"ctrl_bode_point",
         "what's the magnitude at 2 rad/s and the phase?",
         {"set w 2"},
         "The magnitude is 2.23607. The phase is -153.435 degrees."},
    });
}

// A value asked in another unit of its kind is said in it: a time in ms or
// minutes, an angular frequency in Hz or rpm, an angle in radians. A name
// said with the unit it is asked in asks without "what is"; a unit of
// another kind is refused, and a verb before the name keeps it a command.
// (Peak time pi/4 s at zeta = 0.6, wn = 5; bandwidth 12.7202 rad/s; phase
// -135 degrees.)
TEST(ScreenAnswers, AValueInAnotherUnitOfItsKind) {
    expect_page_plans({
        {"ctrl_peak_time", "what is the peak time in ms?", {}, "The peak time is 785.398 ms."},
        {"ctrl_peak_time", "what is the peak time in minutes", {}, "The peak time is 0.01309 min."},
        {"ctrl_peak_time", "what is the peak time in seconds", {}, "The peak time is 0.785398 s."},
        {"ctrl_bandwidth", "what is the bandwidth in Hz", {}, "The -3 dB bandwidth is 2.02448 Hz."},
        {"ctrl_bandwidth", "what is the bandwidth in kHz", {}, "The -3 dB bandwidth is 0.00202448 kHz."},
        {"ctrl_bandwidth", "bandwidth in rpm", {}, "The -3 dB bandwidth is 121.469 rpm."},
        {"ctrl_bandwidth", "bandwidth in rad/s", {}, "The -3 dB bandwidth is 12.7202 rad/s."},
        {"ctrl_bode_point", "what is the phase in radians", {}, "The phase is -2.35619 rad."},
        // Without "what is", with or without the question mark.
        {"ctrl_peak_time", "the peak time in milliseconds", {}, "The peak time is 785.398 ms."},
        {"ctrl_peak_time", "peak time in ms?", {}, "The peak time is 785.398 ms."},
        {"ctrl_bode_point", "phase in rad", {}, "The phase is -2.35619 rad."},
        {"ctrl_bode_point", "the magnitude in decibels", {}, "The magnitude is 16.9897 dB."},
        {"ctrl_bandwidth", "the bandwidth in hertz", {}, "The -3 dB bandwidth is 2.02448 Hz."},
        {"ctrl_peak_time", "set wn to 10 and the peak time in ms", {"set wn 10"}, "The peak time is 392.699 ms."},
        // A unit of another kind: refused, with or without "what is".
        {"ctrl_peak_time", "what is the peak time in Hz", {}, {}, "the peak time is not a quantity in Hz (it is in s)"},
        {"ctrl_peak_time", "what is the peak time in dB", {}, {}, "the peak time is not a quantity in dB (it is in s)"},
        {"ctrl_bandwidth",
         "what is the bandwidth in seconds",
         {},
         {},
         "the -3 dB bandwidth is not a quantity in s (it is in rad/s)"},
        {"ctrl_bode_point",
         "magnitude in degrees",
         {},
         {},
         "the magnitude is not a quantity in degrees (it is a plain number)"},
        {"ctrl_peak_time", "peak time in Hz?", {}, {}, "the peak time is not a quantity in Hz (it is in s)"},
        // "in z" names the variable of a polynomial, not a unit.
        {"ctrl_tustin", "what is the denominator in z", {}, "The denominator in z is [1, -0.904762]."},
    });
    for (const auto& [key, sentence] : std::initializer_list<std::pair<const char*, const char*>>{
             {"ctrl_bode_point", "plot the magnitude in dB"},
             {"ctrl_bode_point", "show the phase in degrees"},
             {"ctrl_bode_point", "set the frequency in Hz"},
         }) {
        const CommandPlan got = interpret_command(sentence, computed_report(key));
        if (!got.refused()) {
            EXPECT_FALSE(got.plan()->say.has_value()) << key << ": " << sentence;
        }
    }
}

// "try Ku from 8 to 12": a verb of trying values over a span says a range,
// and a page computes at one value of an input, so the command is refused
// naming the input. "from 10 to 12" after a verb of changing, or with no
// verb, is the old value and the new one.
TEST(SetClauses, ARangeOfValuesIsRefused) {
    const auto range = [](const std::string& symbol, const std::string& words) {
        return symbol + " takes one value, and \"" + words + "\" is a range: set one value (\"set " + symbol +
               " to ...\") and compute";
    };
    expect_page_plans({
        {"ctrl_zn_ultimate", "try Ku from 8 to 12", {}, {}, range("Ku", "from 8 to 12")},
        {"ctrl_zn_ultimate", "sweep Ku from 8 to 12", {}, {}, range("Ku", "from 8 to 12")},
        {"ctrl_zn_ultimate", "vary the ultimate gain from 8 to 12", {}, {}, range("Ku", "from 8 to 12")},
        {"ctrl_zn_ultimate", "try values of Ku from 8 to 12", {}, {}, range("Ku", "from 8 to 12")},
        {"ctrl_zn_ultimate", "let Pu go from 2 to 5", {}, {}, range("Pu", "from 2 to 5")},
        {"ctrl_tustin", "try T from 10 ms to 100 ms", {}, {}, range("T", "from 10 ms to 100 ms")},
        {"ctrl_first_order_step", "let t go from 0 to 5 s", {}, {}, range("t", "from 0 to 5 s")},
        {"ctrl_zn_ultimate", "try Ku from 8 to 12 and compute", {}, {}, range("Ku", "from 8 to 12")},
        {"ctrl_zn_ultimate", "raise Ku from 10 to 12", {"set Ku 12"}},
        {"ctrl_zn_ultimate", "change Ku from 10 to 12", {"set Ku 12"}},
        {"ctrl_zn_ultimate", "Ku from 10 to 12", {"set Ku 12"}},
        {"ctrl_zn_ultimate", "try Ku = 12", {"set Ku 12"}},
        {"ctrl_zn_ultimate", "try a PI controller", {"set controller PI"}},
    });
}

// Statements that give an input's value without a setting verb: a transfer
// function by the words its meanings describe it with, a complex pole pair on
// real- and imaginary-part inputs, the time something was reached, and the
// point to evaluate at; and where each must not fire.
// Who found a value and how ("we measured", "I found"), said between the
// name and its verb of being, names nothing: the statement sets the value.
// A wish said so ("we want") is no finding and is left unread.
TEST(SetClauses, AValueSaidAsFoundByTheUser) {
    expect_page_plans({
        {"ctrl_damping_from_overshoot", "the overshoot we measured was 4.3%", {"set OS 0.043"}},
        {"ctrl_zn_ultimate", "the ultimate gain I found was 8", {"set Ku 8"}},
        {"ctrl_zn_ultimate", "the period we observed was 3 s", {"set Pu 3"}},
    });
    EXPECT_TRUE(interpret_command("the ultimate gain we want is 8", computed_report("ctrl_zn_ultimate")).refused());
}

// A complex point typed as an assignment of the letter the two parts'
// symbols share ("s = -2 + j" for s_re and s_im), a point on the imaginary
// axis ("s = 2j" has real part 0), and a name followed by the number with no
// word between ("test point -2 + 1j"). A letter no pair of inputs shares,
// and a number input, take no complex value.
TEST(SetClauses, ComplexPointsBySharedSymbolAndOnTheAxis) {
    expect_page_plans({
        {"ctrl_locus_gain_at_point", "s = -2 + 1j", {"set s_re -2", "set s_im 1"}},
        {"ctrl_locus_gain_at_point", "s = -2+j", {"set s_re -2", "set s_im 1"}},
        {"ctrl_locus_gain_at_point", "set s to -3 + 2j", {"set s_re -3", "set s_im 2"}},
        {"ctrl_locus_gain_at_point", "s is -1 - 2j", {"set s_re -1", "set s_im -2"}},
        {"ctrl_locus_gain_at_point", "test point -2 + 1j", {"set s_re -2", "set s_im 1"}},
        {"ctrl_locus_gain_at_point", "point -1+2j", {"set s_re -1", "set s_im 2"}},
        {"ctrl_tf_evaluate", "s = 2j", {"set s_re 0", "set s_im 2"}},
        {"ctrl_tf_evaluate", "s = j", {"set s_re 0", "set s_im 1"}},
        {"ctrl_tf_evaluate", "s0 = 3j", {"set s_re 0", "set s_im 3"}},
        {"ctrl_z_to_s_pole", "z = 0.5 + 0.5j", {"set z_re 0.5", "set z_im 0.5"}},
        {"ctrl_z_to_s_pole", "z = 0.5j", {"set z_re 0", "set z_im 0.5"}},
        {"ctrl_s_to_z_pole", "the pole is at 2j", {"set s_re 0", "set s_im 2"}},
    });
    for (const auto& [key, command] : {std::pair{"ctrl_bode_point", "s = -2 + 1j"}, std::pair{"ctrl_lqr", "R = 2j"},
                                       std::pair{"ctrl_locus_gain_at_point", "num = 2j"}}) {
        const CommandPlan got = interpret_command(command, computed_report(key));
        if (got.refused()) continue;
        for (const std::string& line : plan_texts(got.plan()->actions))
            EXPECT_FALSE(line.starts_with("set ")) << key << ": " << command << ": " << line;
    }
}

// A value typed as arithmetic ("1/10", "10^-2", "2*pi", "pi/4", "2 pi",
// "2π") sets its value, in a list or a matrix too. "pi" alone and "PI" are
// words (the PI controller), a fraction before "of" is a share of a value,
// and a quotient with the variable is a transfer function, none of them
// read so.
TEST(SetClauses, ValuesTypedAsArithmetic) {
    expect_page_plans({
        {"ctrl_lqr", "R = 1/10", {"set R 0.1"}},
        {"ctrl_lqr", "R = 10^-2", {"set R 0.01"}},
        {"ctrl_lqr", "set R to 1/3", {"set R 0.3333333333333333"}},
        {"ctrl_bode_point", "w = 2*pi", {"set w 6.283185307179586"}},
        {"ctrl_bode_point", "set w to 2pi", {"set w 6.283185307179586"}},
        {"ctrl_bode_point", "w = 2 pi rad/s", {"set w 6.283185307179586"}},
        {"ctrl_bode_point", "w = pi/4", {"set w 0.7853981633974483"}},
        {"ctrl_bode_point", "set w to 2*pi*5 rad/s", {"set w 31.41592653589793"}},
        {"ctrl_bode_point", "set w to 10^2", {"set w 100"}},
        {"ctrl_tustin", "T = 1/100 s", {"set T 0.01"}},
        {"ctrl_lqr", "A = [0 1; -1/2 -3]", {"set A 0 1; -0.5 -3"}},
        {"ctrl_lqr", "double R then R = 2^3", {"set R 2", "set R 8"}},
        {"ctrl_zn_ultimate", "switch to PI", {"set controller PI"}},
        {"ctrl_zn_ultimate", "switch to pi", {"set controller PI"}},
    });
    for (const auto& [key, command] :
         {std::pair{"ctrl_bode_point", "set w to pi"}, std::pair{"ctrl_lqr", "set R to 3/4 of that"},
          std::pair{"ctrl_lqr", "R = 1/0"}, std::pair{"ctrl_bode_point", "num = 10/(s+1)"}}) {
        const CommandPlan got = interpret_command(command, computed_report(key));
        if (got.refused()) continue;
        for (const std::string& line : plan_texts(got.plan()->actions))
            EXPECT_FALSE(line.starts_with("set ")) << key << ": " << command << ": " << line;
    }
}

// A one-row vector typed with a transpose mark ("[0, 1]^T", "[0 1].'")
// sets the vector input; a matrix with the mark is refused, never set
// untransposed. The identity said in words after a joining word is "I", of
// the order of the matrix on screen.
TEST(SetClauses, TransposedVectorsAndTheIdentityInWords) {
    expect_page_plans({
        {"ctrl_lqr", "B = [0, 1]^T", {"set B 0, 1"}},
        {"ctrl_lqr", "B = [0 1].'", {"set B 0, 1"}},
        {"ctrl_lqr", "set B to [0, 2]^T then compute", {"set B 0, 2", "compute"}},
        {"ctrl_ss_dc_gain", "C = [1 0]^T", {"set C 1, 0"}},
        {"ctrl_lqr", "Q = identity", {"set Q 1 0; 0 1"}},
        {"ctrl_lqr", "set Q to the identity matrix", {"set Q 1 0; 0 1"}},
        {"ctrl_lqr", "set Q to an identity matrix and compute", {"set Q 1 0; 0 1", "compute"}},
        {"ctrl_discrete_kalman_gain", "Q = identity", {"set Q 1"}},
    });
    for (const char* command : {"A = [[0,1],[-2,-3]]^T", "A = [0 1; -2 -3]^T", "set R to the identity"}) {
        const CommandPlan got = interpret_command(command, computed_report("ctrl_lqr"));
        EXPECT_TRUE(got.refused()) << command;
    }
}

// "assign 0.5 to theta": a value given to a name, with its unit, in any
// clause; a name without a value, or a name no input has, sets nothing.
TEST(SetClauses, AValueAssignedToAName) {
    expect_page_plans({
        {"ctrl_pade", "assign 0.5 to theta", {"set theta 0.5"}},
        {"ctrl_pade", "assign 300 ms to the delay", {"set theta 0.3"}},
        {"ctrl_pade", "assign 0.5 to theta and compute", {"set theta 0.5", "compute"}},
        {"ctrl_pade", "set n to 3, assign 2 s to theta", {"set n 3", "set theta 2"}},
    });
    for (const char* command : {"assign zeta", "assign 0.4 to nothing"})
        EXPECT_TRUE(interpret_command(command, computed_report("ctrl_second_order_step")).refused()) << command;
}

TEST(SetClauses, StatementsGiveAnInputsValue) {
    expect_page_plans({
        {"ctrl_feedback_connection", "the forward path is 4/(s(s+1))", {"set num_g 4", "set den_g 1, 1, 0"}},
        {"ctrl_feedback_connection", "the feedback path is 2/(s+3)", {"set num_h 2", "set den_h 1, 3"}},
        {"ctrl_feedback_connection", "set the forward path numerator to 5", {"set num_g 5"}},
        {"ctrl_pid_closed_loop", "change the plant to 2/(s^2 + 2s)", {"set num 2", "set den 1, 2, 0"}},
        {"ctrl_series_connection", "G2 is 1/(s+2)", {"set num2 1", "set den2 1, 2"}},
        {"ctrl_second_order_from_poles", "the poles are at -2 ± 5j", {"set sigma 2", "set wd 5"}},
        {"ctrl_second_order_from_poles", "the poles are at -3 +/- j4", {"set sigma 3", "set wd 4"}},
        {"ctrl_s_to_z_pole", "the pole is at -1 + 2j", {"set s_re -1", "set s_im 2"}},
        {"ctrl_locus_gain_at_point", "the test point is -1 - j2", {"set s_re -1", "set s_im -2"}},
        {"ctrl_second_order_from_poles",
         "the poles are at 2 ± 5j",
         {},
         {},
         "sigma would be -2, but it must be greater than 0"},
        // Words the meanings do not hold, or a page without the two parts: the question reader's.
        {"ctrl_second_order_from_poles", "the zeros are at -2 ± 5j", {"ask the zeros are at -2 ± 5j"}},
        {"ctrl_bode_point", "the poles are at -2 ± 5j", {"ask the poles are at -2 ± 5j"}},
        {"ctrl_fopdt_smith", "the 63.2% point was reached at 12 s", {"set t63 12"}},
        {"ctrl_fopdt_smith", "the 28.3% point was reached at 4 s", {"set t28 4"}},
        {"ctrl_identify_second_order", "the peak was reached at 0.6 s", {"set t_peak 0.6"}},
        {"ctrl_fopdt_smith", "the 50% point was reached at 4 s", {"ask the 50% point was reached at 4 s"}},
        {"ctrl_fopdt_smith", "the 63.2% point was reached at 4 V", {"ask the 63.2% point was reached at 4 V"}},
        {"ctrl_identify_second_order", "the step amplitude was 5", {"set A 5"}},
        {"ctrl_first_order_freq", "evaluate it at 0.2 Hz", {"set w 1.2566370614359172"}},
        {"ctrl_first_order_freq", "evaluate at 3 rad/s", {"set w 3"}},
        {"ctrl_state_transition", "evaluate at t = 750 ms", {"set t 0.75"}},
        {"ctrl_state_transition", "evaluate at 2 s", {"set t 2"}},
        // Verbs of looking at the result say the point as well.
        {"ctrl_first_order_freq", "check it at 10 rad/s", {"set w 10"}},
        {"ctrl_first_order_freq", "show the response at 2 Hz", {"set w 12.566370614359172"}},
        {"ctrl_state_transition", "inspect it at t = 3", {"set t 3"}},
        // A point that names an input is a question for the reader.
        {"ctrl_first_order_freq", "check the gain at 3 rad/s", {"ask check the gain at 3 rad/s"}},
        // A parameter in the unit said is no point to evaluate at.
        {"ctrl_first_order_freq",
         "evaluate it at 0.2 s",
         {},
         {},
         "no time or frequency input of this page takes 0.2 s: its inputs are K, tau, w"},
        {"ctrl_identify_second_order",
         "evaluate at 2 s",
         {},
         {},
         "no time or frequency input of this page takes 2 s: its inputs are y_peak, y_final, t_peak, A"},
        {"ctrl_state_transition",
         "evaluate at 2 Hz",
         {},
         {},
         "no time or frequency input of this page takes 2 Hz: its inputs are A, t"},
    });
}

// Questions that name an output in other words: a question of size, "when"
// for the one value in seconds the words name, "what X do these give", and
// what a signal tends to; data in the question, or words that name no value,
// leave it to the question reader.
TEST(ScreenAnswers, QuestionsNameAnOutputInOtherWords) {
    expect_page_plans({
        {"ctrl_bandwidth_second", "how wide is the bandwidth?", {}, "The -3 dB bandwidth is 12.7202 rad/s."},
        {"ctrl_bandwidth_second",
         "how wide is the bandwidth for zeta = 0.5?",
         {"ask how wide is the bandwidth for zeta = 0.5?"}},
        {"ctrl_peak_time", "when does the first peak occur?", {}, "The peak time is 0.785398 s."},
        {"ctrl_second_order_from_poles", "when does the first peak occur?", {}, "The peak time is 0.785398 s."},
        {"ctrl_second_order_from_poles", "when does it settle?", {}, "The 2 % settling time 4/sigma is 1.33333 s."},
        {"ctrl_second_order_from_poles", "when does it happen?", {"ask when does it happen?"}},
        {"ctrl_peak_time", "when does the output reach 2?", {"ask when does the output reach 2?"}},
        // "when's" and "how long ... to" ask the same; two times the words
        // fit (2 % and 5 % settling) or data in the question are the reader's.
        {"ctrl_peak_time", "when's the peak?", {}, "The peak time is 0.785398 s."},
        {"ctrl_peak_time", "how long till it peaks?", {}, "The peak time is 0.785398 s."},
        {"ctrl_true_settling_time", "how long does it take to settle?", {}, "The exact settling time is 8.07635 s."},
        {"ctrl_first_order_specs", "how long does it take to rise?", {}, "The 10-90 % rise time is 4.39445 s."},
        {"ctrl_first_order_specs", "how long does it take to settle?", {"ask how long does it take to settle?"}},
        {"ctrl_peak_time", "when's the peak for zeta 0.2?", {"ask when's the peak for zeta 0.2?"}},
        {"ctrl_peak_time",
         "how long does it take to peak if wn is 10",
         {"ask how long does it take to peak if wn is 10"}},
        {"ctrl_peak_time", "how long is the sampling period?", {"ask how long is the sampling period?"}},
        {"ctrl_log_decrement", "what damping ratio do these peaks give?", {}, "The damping ratio is 0.0733471."},
        {"ctrl_log_decrement",
         "what damping ratio does a decrement of 0.5 give?",
         {"ask what damping ratio does a decrement of 0.5 give?"}},
        {"ctrl_final_value_theorem",
         "set the numerator to 6; what does y(t) tend to",
         {"set num 6"},
         "The final value of y(t) is 3."},
        {"ctrl_dc_gain", "what does it tend to?", {}, "The final value of the response to a step of size A is 5."},
        {"ctrl_discrete_dc_gain",
         "what does the step response settle to",
         {},
         "The final value of the step response is 1."},
        // A final value that is not the head of a meaning, or of another signal, is none of these.
        {"ctrl_percent_overshoot", "what does it tend to?", {"ask what does it tend to?"}},
        {"ctrl_final_value_theorem", "what does u(t) tend to?", {"ask what does u(t) tend to?"}},
    });
}

// Commands that no reader takes: refused as not understood, nothing done.
void expect_not_understood(std::initializer_list<std::pair<const char*, const char*>> cases) {
    for (const auto& [key, command] : cases) {
        const CommandPlan got = interpret_command(command, computed_report(key));
        ASSERT_TRUE(got.refused()) << key << ": " << command;
        EXPECT_TRUE(got.refusal()->starts_with("Not understood: \"" + std::string(command) + "\""))
            << key << ": " << *got.refusal();
    }
}

// Commands refused, for any reason, on computed pages: nothing is planned.
void expect_refused(std::initializer_list<std::pair<const char*, const char*>> cases) {
    for (const auto& [key, command] : cases)
        EXPECT_TRUE(interpret_command(command, computed_report(key)).refused()) << key << ": " << command;
}

// "value" is a word of a name when the name holds it: "peak value" is the
// peak value, not the time of the peak; "peak" alone fits both.
TEST(InputMatching, ValueIsAWordOfTheNameThatHoldsIt) {
    const std::vector<ScreenInput> inputs = {{"y_peak", "peak value of the response", "1", "", "number", {}, false},
                                             {"t_peak", "time of the peak in seconds", "1", "", "number", {}, false}};
    for (const auto& [phrase, index] : std::vector<std::pair<const char*, std::size_t>>{
             {"peak value", 0}, {"the value of the peak", 0}, {"peak time", 1}, {"the time of the peak", 1}}) {
        const InputMatch match = match_input(inputs, words_of(phrase));
        ASSERT_TRUE(match.input()) << phrase;
        EXPECT_EQ(*match.input(), index) << phrase;
    }
    EXPECT_TRUE(match_input(inputs, words_of("peak")).error());
    expect_page_plans({
        {"ctrl_identify_second_order", "peak time 0.9 seconds, peak value 13", {"set t_peak 0.9", "set y_peak 13"}},
        {"ctrl_identify_second_order", "the peak value is 14", {"set y_peak 14"}},
        {"ctrl_identify_second_order", "use a peak value of 14", {"set y_peak 14"}},
        {"ctrl_identify_second_order", "final value 9", {"set y_final 9"}},
        {"ctrl_lqr", "set R to 2 and then set its value to 3", {"set R 2", "set R 3"}},
        {"ctrl_lqr", "set the value of R to 3", {"set R 3"}},
    });
    expect_refused({{"ctrl_identify_second_order", "peak 14"}, {"ctrl_lqr", "set the value to 3"}});
}

// An input's symbol said as an owner ("R's value") is the symbol; an owner
// that is no symbol of the page names nothing.
TEST(SetClauses, ASymbolSaidAsAnOwner) {
    expect_page_plans({
        {"ctrl_lqr", "set R's value to 3", {"set R 3"}},
        {"ctrl_lqr", "R\u2019s value is 3", {"set R 3"}},
        {"ctrl_first_order_step", "double tau's value", {"set tau 10"}},
        {"ctrl_lqr", "what is R's value?", {}, "R (input weight (> 0)) is set to 1."},
    });
    expect_not_understood({{"ctrl_lqr", "set W's value to 3"}});
}

// A unit of several factors after a value ("N s/m", "N·m/A", "kg m^2",
// "Ns/m") is read whole and checked against the unit the input's meaning
// names: the same quantity sets the value in that unit, another is refused.
// A power of s alone is a term of a polynomial, not a unit.
TEST(SetClauses, UnitsWrittenAsProductsOfUnits) {
    const char* msd = "ctrl_mass_spring_damper";  // c in N*s/m, k in N/m
    const char* motor = "ctrl_dc_motor";          // J in kg*m^2, b in N*m*s, Kt in N*m/A
    expect_page_plans({
        {msd, "set c to 1 N s/m", {"set c 1"}},
        {msd, "damping coefficient 3 N\u00b7s/m", {"set c 3"}},
        {msd, "c = 2.5 Ns/m", {"set c 2.5"}},
        {msd, "set c to 4 N*s/m", {"set c 4"}},
        {msd, "c 2 N.s/m", {"set c 2"}},
        {msd, "c = 1.5 N\u22c5s/m", {"set c 1.5"}},
        {msd, "make c 5 N s/m and compute", {"set c 5", "compute"}},
        {msd, "spring stiffness 20 N/m and damping coefficient 1.5 N s/m", {"set k 20", "set c 1.5"}},
        {motor, "set J to 0.02 kg m^2", {"set J 0.02"}},
        {motor, "inertia 0.05 kg\u00b7m\u00b2", {"set J 0.05"}},
        {motor, "J 500 g cm^2", {"set J 5e-05"}},
        {motor, "b = 0.2 N m s", {"set b 0.2"}},
        {motor, "set the friction to 0.1 N*m*s", {"set b 0.1"}},
        {motor, "torque constant 0.05 N\u00b7m/A", {"set Kt 0.05"}},
        {motor, "Kt 0.02 N m/A", {"set Kt 0.02"}},
        {motor, "Kt 0.05 Nm/A", {"set Kt 0.05"}},
        {motor, "J = 0.01 kg*m^2, b = 0.1 N*m*s", {"set J 0.01", "set b 0.1"}},
        {motor, "double J and set Kt to 0.03 N m/A", {"set J 0.02", "set Kt 0.03"}},
        {motor, "set the torque constant to 20 mN m/A", {"set Kt 0.02"}},
        // A unit factor is never taken from a name that a value follows.
        {"ctrl_first_order_step", "tau 5 s K 2", {"set tau 5", "set K 2"}},
        {"ctrl_second_order_params", "den = 4 s^2 + 8 s + 16", {"set den 4, 8, 16"}},
        {"ctrl_second_order_params", "denominator 2 s^2 + 3 s + 1", {"set den 2, 3, 1"}},
    });
    expect_refused(
        {{msd, "set c to 3 N m"}, {msd, "set c to 2 kg"}, {motor, "set J to 0.02 N m/A"}, {motor, "Kt 0.01 N s/m"}});
}

// Numbers said in words: "negative" signs the number after a name too
// ("K negative two"), where "minus" after a name subtracts; zero said as
// "nought" or "oh" before the point.
TEST(SetClauses, SignsAndZerosSaidInWords) {
    expect_page_plans({
        {"ctrl_nyquist", "K negative two", {"set K -2"}},
        {"ctrl_nyquist", "make the loop gain negative one point five", {"set K -1.5"}},
        {"ctrl_s_to_z_pole", "real part negative three", {"set s_re -3"}},
        {"ctrl_nyquist", "K to nought point five", {"set K 0.5"}},
        {"ctrl_nyquist", "K to oh point five", {"set K 0.5"}},
        {"ctrl_peak_time", "zeta naught point three five", {"set zeta 0.35"}},
        {"ctrl_second_order_step", "wn minus 0.5", {"set wn 1.5"}},
        {"ctrl_nyquist", "oh, set K to 3", {"set K 3"}},
    });
}

// Whether a plan sets any input.
bool plans_a_setting(const Plan* plan) {
    return plan &&
           std::any_of(plan->actions.begin(), plan->actions.end(), [](const Action& a) { return a.is<act::Set>(); });
}

// Clipped settings: an input's name, clipped or whole, then its value with
// no verb; symbol and value pairs; a lone option of a choice; "look at" or
// "check" before an assignment. A clipped name of an input the page lacks,
// or words that are no option, set nothing.
TEST(SetClauses, ClippedSettingsWithoutAVerb) {
    expect_page_plans({
        {"ctrl_routh_hurwitz", "coeffs 2 4 6 8", {"set coefficients 2, 4, 6, 8"}},
        {"ctrl_routh_hurwitz", "coef 1, 3, 3, 1", {"set coefficients 1, 3, 3, 1"}},
        {"ctrl_second_order_params", "denominator 4s^2 + 8s + 16", {"set den 4, 8, 16"}},
        {"ctrl_second_order_params", "den s^2 + 2s + 5", {"set den 1, 2, 5"}},
        {"ctrl_bandwidth", "make the denominator (s+10)^2", {"set den 1, 20, 100"}},
        {"ctrl_pid_closed_loop", "den (s+1)(s+2)", {"set den 1, 3, 2"}},
        {"ctrl_first_order_step", "time constant 4 s; look at t = 8 s", {"set tau 4", "set t 8"}},
        {"ctrl_first_order_step", "tc 3 s", {"set tau 3"}},
        {"ctrl_first_order_step", "check t = 2 s", {"set t 2"}},
        // The sign spoken.
        {"ctrl_fopdt_step", "look at t equals forty seconds", {"set t 40"}},
        {"ctrl_bode_point", "check w equal to 3", {"set w 3"}},
        {"ctrl_first_order_step", "check t is equal to 2 min", {"set t 120"}},
        {"ctrl_cohen_coon",
         "K 1.5; tau 12 s; theta 3 s; PI please",
         {"set K 1.5", "set tau 12", "set theta 3", "set controller PI"}},
        {"ctrl_cohen_coon", "PID please", {"set controller PID"}},
        // Not an assignment after "look at".
        {"ctrl_first_order_step", "look at the figures", {"tab figures"}},
    });
    // A clipped name of a list input the page does not take, or an option
    // with more words, sets nothing; a spoken sign after a word that is no
    // symbol of the page, or with no value after it, sets nothing either.
    expect_not_understood({{"ctrl_percent_overshoot", "coeffs 2 4 6"},
                           {"ctrl_cohen_coon", "PI tuning rules"},
                           {"ctrl_bode_point", "look at omega equals 3"},
                           {"ctrl_first_order_step", "look at t equals"}});
}

// Changes by a fraction of the value on screen: "by a third", "by two
// thirds", "by a quarter", with a direction; without one, or with a ratio or
// an amount, they are not fractions.
TEST(ChangeClauses, FractionsOfTheValueOnScreen) {
    expect_page_plans({
        {"ctrl_closed_loop_first_order_p", "bump Kp up by a third", {"set Kp 6"}},
        {"ctrl_lqr", "increase R by a quarter", {"set R 1.25"}},
        {"ctrl_lqr", "cut R by two thirds", {"set R 0.333333333333333"}},
        {"ctrl_pid_closed_loop", "lower Ki by a fifth", {"set Ki 1.6"}},
        {"ctrl_tustin", "raise T by three quarters", {"set T 0.175"}},
        {"ctrl_lqr", "reduce R by one tenth", {"set R 0.9"}},
        // A ratio or an amount is read as before.
        {"ctrl_lqr", "increase R by a factor of 3", {"set R 3"}},
        {"ctrl_lqr", "increase R by three", {"set R 4"}},
    });
    // No direction, a count that is no fraction ("four quarters", "a
    // thirds"): no change.
    expect_not_understood({{"ctrl_lqr", "change R by a third"},
                           {"ctrl_lqr", "increase R by four quarters"},
                           {"ctrl_lqr", "increase R by a thirds"}});
}

// Values and inputs in other words: a decimal said from "point" ("point two
// five"), and "control" for the "input" of a weight's meaning when no
// meaning says "control".
// Factors said with a size after "as", or a share said last: "twice as
// big" multiplies, "three times as small" and "twice smaller" divide as
// "ten times smaller" does. A size that compares with another value, "half
// as small" or a factor above one with a verb of making smaller is refused;
// "double-check" and "half-power" are no factors, and a bound said with
// "than" and a number ("less than 10") is no amount.
TEST(ChangeClauses, FactorsSaidWithASize) {
    const char* p_loop = "ctrl_closed_loop_first_order_p";  // K is 2
    const char* pid = "ctrl_pid_standard_to_parallel";      // Kp is 4
    expect_page_plans({
        {p_loop, "make the plant gain twice as big", {"set K 4"}},
        {p_loop, "make K twice as large", {"set K 4"}},
        {p_loop, "make the plant gain three times as big", {"set K 6"}},
        {p_loop, "make the plant gain half as big", {"set K 1"}},
        {pid, "make Kp 3 times as big", {"set Kp 12"}},
        {pid, "make Kp twice as small", {"set Kp 2"}},
        {pid, "make Kp twice smaller", {"set Kp 2"}},
        {pid, "make Kp four times as small", {"set Kp 1"}},
        {pid, "make Kp half", {"set Kp 2"}},
        {pid, "bump Kp up by half", {"set Kp 6"}},
        {pid, "cut Kp by half", {"set Kp 2"}},
        {pid, "raise Kp by 20 percent", {"set Kp 4.8"}},
        {pid, "reduce Kp by 20 per cent", {"set Kp 3.2"}},
        {pid, "increase Kp by a factor of two", {"set Kp 8"}},
        {"ctrl_tustin", "make T ten times smaller", {"set T 0.01"}},
        {"ctrl_lqr", "cut R in half", {"set R 0.5"}},
        {pid,
         "make Kp twice as big as Ki",
         {},
         {},
         "\"make Kp twice as big as Ki\" compares with another value: say the new value (\"set ... to ...\")"},
        {pid,
         "make Kp half as small",
         {},
         {},
         "\"make Kp half as small\" is no clear change of Kp: \"half as small\" says no factor (say \"double Kp\", "
         "\"halve Kp\" or \"divide Kp by 2\")"},
        {pid,
         "reduce Kp twice",
         {},
         {},
         "\"reduce Kp twice\" is no clear change of Kp: it says both a factor above one and a smaller value (say "
         "\"double Kp\", \"halve Kp\" or \"divide Kp by 2\")"},
        // A bound is no amount: "less than 10" would have set Kp to 4 - 10.
        {pid,
         "Kp should be less than 10",
         {},
         {},
         "\"Kp should be less than 10\" says a bound, not a new value: say the value (\"set ... to ...\")"},
        {pid,
         "make Kp greater than 2",
         {},
         {},
         "\"make Kp greater than 2\" says a bound, not a new value: say the value (\"set ... to ...\")"},
        {pid, "make Kp 2 more than now", {"set Kp 6"}},
        // Weighed words with "half" or "double" in them change nothing.
        {"ctrl_bandwidth", "what is the half-power bandwidth?", {"ask what is the half-power bandwidth?"}},
    });
    expect_not_understood(
        {{"ctrl_stability_margins", "double-check the margins"}, {pid, "make Kp as small as possible"}});
}

TEST(SetClauses, SpokenDecimalsAndTheControlWeight) {
    expect_page_plans({
        {"ctrl_kalman_bucy", "V point two five", {"set V 0.25"}},
        {"ctrl_lqr", "set R to point five", {"set R 0.5"}},
        {"ctrl_tustin", "T point zero five", {"set T 0.05"}},
        {"ctrl_dlqr", "halve the control weight and recompute", {"set R 0.5", "compute"}},
        {"ctrl_lqr", "set the control weight to 3", {"set R 3"}},
        {"ctrl_scalar_lqr", "double the control weight", {"set r 2"}},
        // "point" as a noun stays a noun; "control" names the controller first.
        {"ctrl_locus_gain_at_point", "the test point is -1 - j2", {"set s_re -1", "set s_im -2"}},
        {"ctrl_cohen_coon", "set the control type to PI", {"set controller PI"}},
    });
    expect_not_understood({{"ctrl_lqr", "set R to point"}, {"ctrl_lqr", "double the control gain"}});
}

// A penalty is a weight on a page of weights, and "u" after "on" is the
// input where no input is u: a change by a factor in words reaches R. A
// penalty that fits both weights, a page whose own input is u, or "u" not
// after "on" names no weight.
TEST(SetClauses, APenaltyOnUIsTheInputWeight) {
    expect_page_plans({
        {"ctrl_lqr", "ten times more penalty on u", {"set R 10"}},
        {"ctrl_lqr", "double the weight on u", {"set R 2"}},
        {"ctrl_scalar_lqr", "ten times more penalty on u", {"set r 10"}},
        {"ctrl_dlqr", "halve the input penalty", {"set R 0.5"}},
        // "on x" where no input is x is the state: its weight, whole.
        {"ctrl_scalar_lqr", "halve the penalty on x", {"set q 1.5"}},
        {"ctrl_lqr", "halve the penalty on x", {"set Q 0.5 0; 0 0.5"}},
        {"ctrl_dlqr", "triple the weight on x", {"set Q 3 0; 0 3"}},
        {"ctrl_scalar_lqr",
         "triple the weight",
         {},
         {},
         "\"weight\" fits more than one input: q (state weight (> 0)), r (input weight (> 0)); name it by its "
         "symbol"},
        {"ctrl_ss_response", "double u", {"set u 4"}},
        {"ctrl_lqr",
         "double the penalty",
         {},
         {},
         "\"penalty\" fits more than one input: Q (state weight (symmetric positive definite)), R (input weight "
         "(> 0)); name it by its symbol"},
    });
    expect_not_understood({{"ctrl_lqr", "set u to 3"}, {"ctrl_lqr", "halve the penalty on x1"}});
}

// The steps of a recording said in words: a recording started to the video
// file said, at the rate said, and stopped; a caption with its text; a zoom
// on or a highlight of a part of the window, each for the time said. A
// recording with no file, a rate or a time out of range, or a part of the
// window nobody has is refused; a zoom on a figure enlarges it.
TEST(WindowControl, RecordingStepsInWords) {
    expect_page_plans({
        {"ctrl_peak_time",
         "start recording to intro.mp4 at 30 frames a second and open the Routh-Hurwitz test",
         {"record start intro.mp4 30", "open control_systems/ctrl_routh_hurwitz"}},
        {"ctrl_peak_time", "record to demo.mp4", {"record start demo.mp4"}},
        {"ctrl_peak_time", "begin the recording into take2.mkv at 60 fps", {"record start take2.mkv 60"}},
        {"ctrl_peak_time", "stop the recording now", {"record stop"}},
        {"ctrl_peak_time", "caption this 'Step 1' for two seconds", {"caption \"Step 1\" 2s"}},
        {"ctrl_peak_time", "caption \"Now we compute\"", {"caption \"Now we compute\""}},
        {"ctrl_peak_time",
         "zeta 0.3 and wn 2 rad/s, compute, and zoom in on the answer for three seconds",
         {"set zeta 0.3", "set wn 2", "compute", "zoom answer 3s"}},
        {"ctrl_peak_time", "zoom into the inputs", {"zoom inputs"}},
        {"ctrl_peak_time", "zoom back out", {"zoom out"}},
        {"ctrl_peak_time",
         "set zeta to 0.5, compute and highlight the answer",
         {"set zeta 0.5", "compute", "highlight answer"}},
        {"ctrl_peak_time", "highlight the inputs for 1500 ms", {"highlight inputs 1.5s"}},
        {"ctrl_peak_time", "highlight the second figure", {"highlight figure:2"}},
        {"ctrl_c2d_zoh", "zoom in on the first figure", {"enlarge 1"}},
        {"ctrl_peak_time",
         "start recording",
         {},
         {},
         "say the video file to record to, for example \"start recording to demo.mp4\""},
        {"ctrl_peak_time",
         "start recording to a.mp4 at 240 fps",
         {},
         {},
         "a recording takes 1 to 120 frames a second, in whole frames"},
        {"ctrl_peak_time",
         "highlight the answer for 20 minutes",
         {},
         {},
         "a caption, zoom or highlight lasts 0 to 600 seconds"},
        {"ctrl_peak_time",
         "zoom in on the answer for 3 beats",
         {},
         {},
         "say how long in seconds, for example \"for 2 seconds\""},
        {"ctrl_peak_time",
         "highlight the toaster",
         {},
         {},
         "no part of the window is called \"the toaster\"; a highlight can show the answer, the inputs, a figure or "
         "the explanation"},
    });
    ScreenView page = screen_view_from_report(computed_report("ctrl_peak_time"));
    for (const char* clause : {"record the peak time", "zoom", "show the recording", "caption"})
        EXPECT_FALSE(read_recording_step(words_of(clause), page).is_result()) << clause;
}

// Commands as a lecturer says them: an address before the command, a share
// said last ("make R a tenth"), a time made shorter or longer, and a value
// read out to the room. "a quarter" said last is a number, set as it is.
TEST(PageWords, CommandsSaidToAnAudience) {
    expect_page_plans({
        {"ctrl_zoh_first_order",
         "for the class: open the zero-order hold of a first-order lag",
         {"open control_systems/ctrl_zoh_first_order"}},
        {"ctrl_lqr", "make R a tenth", {"set R 0.1"}},
        {"ctrl_first_order_step", "make tau a tenth", {"set tau 0.5"}},
        {"ctrl_scalar_lqr", "r a hundredth of what it is", {"set r 0.01"}},
        {"ctrl_first_order_step", "make tau a quarter", {"set tau 0.25"}},
        {"ctrl_first_order_step", "make the time constant ten times shorter", {"set tau 0.5"}},
        {"ctrl_first_order_step", "make tau three times longer", {"set tau 15"}},
        {"ctrl_peak_time", "read out the peak time", {}, "The peak time is 0.785398 s."},
        {"ctrl_stability_margins", "tell the class the phase margin", {}, "The phase margin is -12.9972 degrees."},
    });
    const ScreenView page = screen_view_from_report(computed_report("ctrl_scalar_lqr"));
    for (const char* clause : {"make q a quarter", "make q two tenths", "make q a tenth of r", "q a tenth"})
        EXPECT_TRUE(read_share_of_value(words_of(clause), page).is_not_mine()) << clause;
}

// Verbs of going somewhere name a tab as "go to" does; with no tab word
// after them they are not a tab.
TEST(WindowControl, VerbsOfGoingToATab) {
    expect_page_plans({
        {"ctrl_c2d_zoh", "flip over to the figures and zoom in on the first one", {"tab figures", "enlarge 1"}},
        {"ctrl_lqr", "jump to the explanation", {"tab explanation"}},
        {"ctrl_bode_point", "hop back to the inputs tab", {"tab inputs"}},
        {"ctrl_tustin", "head over to the plots", {"tab figures"}},
    });
    const ScreenView page = screen_view_from_report(computed_report("ctrl_lqr"));
    for (const char* clause : {"jump to the second result", "flip R", "head over", "skip the figures of R"})
        EXPECT_TRUE(read_tab(words_of(clause), page).is_not_mine()) << clause;
}

// Polynomials said in words ("s squared plus 6 s plus 8", "z minus point
// five") or typed after a clipped name ("numerator s + 5") set the input
// their leading words name, highest power first. Words other than a
// polynomial's, or no variable, are not one.
TEST(SetClauses, PolynomialsSaidInWords) {
    expect_page_plans({
        {"ctrl_poles_zeros",
         "numerator s plus five, denominator s squared plus 6 s plus 8",
         {"set num 1, 5", "set den 1, 6, 8"}},
        {"ctrl_poles_zeros", "numerator s + 5", {"set num 1, 5"}},
        {"ctrl_bode_point", "set the denominator to s squared plus three s plus two", {"set den 1, 3, 2"}},
        {"ctrl_c2d_zoh", "make the denominator s cubed plus 2 s squared plus s plus one", {"set den 1, 2, 1, 1"}},
        {"ctrl_discrete_dc_gain", "numerator z minus point five", {"set num 1, -0.5"}},
        {"ctrl_routh_hurwitz",
         "the polynomial is s cubed plus 2 s squared plus 3 s plus 1",
         {"set coefficients 1, 2, 3, 1"}},
        // Typed polynomials and a time in seconds are read as before.
        {"ctrl_second_order_params", "den s^2 + 2s + 5", {"set den 1, 2, 5"}},
        {"ctrl_tustin", "set T to two s", {"set T 2"}},
    });
    const ScreenView page = screen_view_from_report(computed_report("ctrl_poles_zeros"));
    for (const char* clause : {"numerator s plus the gain", "increase the numerator by 5 plus 2", "numerator s",
                               "s plus 5", "denominator s squared and compute"})
        EXPECT_TRUE(read_spoken_polynomial(words_of(clause), page).is_not_mine()) << clause;
}

// A choice picked by a verb of choosing: the option and, besides small
// words, only words of the choice input's meaning ("control" of
// "controller type", "feedback" of "feedback sign"). Other words, or a page
// without such a choice, leave it to the other readers.
TEST(SetClauses, ChoicesPickedByAVerbOfChoosing) {
    expect_page_plans({
        {"ctrl_cohen_coon",
         "dead time three seconds, and go with plain P control",
         {"set theta 3", "set controller P"}},
        {"ctrl_zn_ultimate", "switch to PID control", {"set controller PID"}},
        {"ctrl_zn_reaction", "let's use a PI controller instead", {"set controller PI"}},
        {"ctrl_feedback_connection", "go with positive feedback", {"set sign positive"}},
        {"ctrl_error_constants", "pick a ramp input", {"set input ramp"}},
        {"ctrl_cohen_coon", "go to the figures", {"tab figures"}},
    });
    const ScreenView coon = screen_view_from_report(computed_report("ctrl_cohen_coon"));
    for (const char* clause : {"go with PI tuning rules", "go PI", "switch P and PI", "use the PI rules", "go with it"})
        EXPECT_TRUE(read_spoken_choice(words_of(clause), coon).is_not_mine()) << clause;
    EXPECT_TRUE(
        read_spoken_choice(words_of("go with PI"), screen_view_from_report(computed_report("ctrl_lqr"))).is_not_mine());
}

// A clause of a name and an amount after "by" ("and Ki by 2") shares the
// verb of the change before it; said with no such verb, or after a change
// said without one ("Kp up by 1 and Ki by 2"), the amount is no value and
// nothing is set. (Settling page: zeta 0.5, wn 4; PID page: Kp 3, Ki 2.)
TEST(SetClauses, AnAmountAfterBySharesTheVerbBeforeIt) {
    expect_page_plans({
        {"ctrl_settling_time", "increase wn by 2 and zeta by 0.1", {"set wn 6", "set zeta 0.6"}},
        {"ctrl_settling_time", "reduce wn by 1 and zeta by 10 %", {"set wn 3", "set zeta 0.45"}},
        {"ctrl_settling_time", "raise wn by 1, the damping ratio by 0.2", {"set wn 5", "set zeta 0.7"}},
        {"ctrl_pid_closed_loop", "increase Kp by 1 and Ki by 2", {"set Kp 4", "set Ki 4"}},
        {"ctrl_pid_closed_loop", "multiply Kp by 2 and Ki by 3", {"set Kp 6", "set Ki 6"}},
        {"ctrl_pid_closed_loop", "divide Kp by 2 and Ki by 4", {"set Kp 1.5", "set Ki 0.5"}},
        // A clause with a verb of its own keeps it.
        {"ctrl_pid_closed_loop", "Kp up by 1, Ki down by 2", {"set Kp 4", "set Ki 0"}},
        {"ctrl_settling_time", "increase wn by 2 and set zeta to 0.7", {"set wn 6", "set zeta 0.7"}},
        {"ctrl_settling_time", "increase wn to 6 and zeta to 0.7", {"set wn 6", "set zeta 0.7"}},
    });
    for (const auto& [key, sentence] : std::initializer_list<std::pair<const char*, const char*>>{
             {"ctrl_settling_time", "zeta by 0.1"},
             {"ctrl_pid_closed_loop", "Ki by 2"},
             {"ctrl_pid_closed_loop", "Kp up by 1 and Ki by 2"},
         }) {
        const CommandPlan got = interpret_command(sentence, computed_report(key));
        EXPECT_TRUE(got.refused()) << key << ": " << sentence;
    }
}

// A change said with how many times to make it ("double wn twice",
// "increase wn by 1 twice") and a change in percent of an input that is
// itself a percentage ("increase the overshoot by 5 %": 5 % of it or 5
// points?) say no one new value, and are refused. A count that is the
// change itself ("wn twice") and a change in percent of any other input
// are read. (wn 4; tau 5; t63 10 s; OS 0.2.)
TEST(SetClauses, ChangesThatSayNoOneValue) {
    expect_page_plans({
        {"ctrl_settling_time", "wn twice", {"set wn 8"}},
        {"ctrl_settling_time", "double wn again", {"set wn 8"}},
        {"ctrl_first_order_step", "increase tau by 20 %", {"set tau 6"}},
        {"ctrl_fopdt_smith", "increase the 63.2 % time by 5 %", {"set t63 10.5"}},
        {"ctrl_damping_from_overshoot", "increase OS by 0.05", {"set OS 0.25"}},
        {"ctrl_damping_from_overshoot", "double the overshoot", {"set OS 0.4"}},
    });
    for (const auto& [key, sentence] : std::initializer_list<std::pair<const char*, const char*>>{
             {"ctrl_settling_time", "double wn twice"},
             {"ctrl_settling_time", "increase wn by 1 twice"},
             {"ctrl_settling_time", "halve wn 3 times"},
             {"ctrl_damping_from_overshoot", "increase the overshoot by 5 %"},
             {"ctrl_damping_from_overshoot", "add 5 % to the overshoot"},
             {"ctrl_specs_to_poles", "5 % more overshoot"},
         }) {
        const CommandPlan got = interpret_command(sentence, computed_report(key));
        EXPECT_TRUE(got.refused()) << key << ": " << sentence;
    }
}

// A value said before the words that name its input ("forty five degrees of
// lead", "5% overshoot max") or after them with its limit ("overshoot 5 %
// max"), a specification said with its verb ("settle within 2 s"), parts
// joined by "with", and an input kept as it is ("same frequency"). A part
// that names no input, or a page without the input, sets nothing.
TEST(SetClauses, ValuesBeforeTheirNamesAndSpecifications) {
    expect_page_plans({
        {"ctrl_lead_design", "forty five degrees of lead, same frequency", {"set phi_max_deg 45"}},
        {"ctrl_specs_to_poles", "settle within 2 s with 5% overshoot max", {"set Ts 2", "set OS 0.05"}},
        {"ctrl_specs_to_poles", "10% overshoot, 3 s settling time", {"set OS 0.1", "set Ts 3"}},
        {"ctrl_damping_from_overshoot", "overshoot by at most 15%", {"set OS 0.15"}},
        {"ctrl_specs_to_poles", "settles in under half a second", {"set Ts 0.5"}},
        {"ctrl_first_order_step", "4 s time constant", {"set tau 4"}},
        {"ctrl_mass_spring_damper", "3 kg of mass", {"set m 3"}},
        {"ctrl_cohen_coon", "2 seconds of dead time and keep the time constant", {"set theta 2"}},
        // The name first, the limit after the value.
        {"ctrl_specs_to_poles", "overshoot 4.3 % max, settling time 800 ms", {"set OS 0.043", "set Ts 0.8"}},
        {"ctrl_specs_to_poles", "the settling time is 3 s tops", {"set Ts 3"}},
        {"ctrl_specs_to_poles", "settling time of 2 s or less", {"set Ts 2"}},
        {"ctrl_specs_to_poles", "overshoot 4.3 % at most", {"set OS 0.043"}},
        // A floor, or a second value, is no value to design for.
        {"ctrl_specs_to_poles", "settling time 2 s or more", {"ask settling time 2 s or more"}},
        {"ctrl_specs_to_poles", "settling time 2 s or 3 s", {"ask settling time 2 s or 3 s"}},
        // Words that name nothing, or no such input on the page: the question reader's.
        {"ctrl_specs_to_poles", "settle within 2 s with a smile", {"ask settle within 2 s with a smile"}},
        {"ctrl_percent_overshoot", "settle within 2 s", {"ask settle within 2 s"}},
        // A count of things said in no unit is the value of the input that counts them.
        {"ctrl_log_decrement", "3 cycles between the peaks", {"set n 3"}},
        {"ctrl_discrete_step", "6 samples", {"set k 6"}},
    });
    // A plain number before an input's symbol ("3 tau": three times tau) or
    // before the plural of a quantity in a unit ("3 time constants") is a
    // multiple of the input, the value of another one, and sets no input
    // here, nor as the point a page is evaluated at.
    for (const auto& [key, sentence] : std::initializer_list<std::pair<const char*, const char*>>{
             {"ctrl_first_order_step", "evaluate at 3 tau"},
             {"ctrl_first_order_step", "3 tau please"},
             {"ctrl_first_order_step", "evaluate at 3 time constants"},
             {"ctrl_fopdt_step", "look at 2 theta"},
             {"ctrl_simc_pi", "2 theta"},
             {"ctrl_second_order_step", "evaluate at 2 wn"},
             {"ctrl_tf_evaluate", "evaluate at 2 s_im"},
         }) {
        const CommandPlan got = interpret_command(sentence, computed_report(key));
        if (const Plan* plan = got.plan()) {
            for (const std::string& line : plan_texts(plan->actions)) {
                EXPECT_FALSE(line.starts_with("set ")) << key << ": " << sentence << " -> " << line;
            }
        }
    }
    const ScreenView lead = screen_view_from_report(computed_report("ctrl_lead_design"));
    for (const char* clause : {"2 figures", "same again", "keep going", "45 degrees of lead?", "45 degrees of margin",
                               "leave it", "settle down"})
        EXPECT_TRUE(read_spoken_setting(words_of(clause), lead).is_not_mine()) << clause;
    EXPECT_TRUE(
        read_spoken_setting(words_of("45 degrees of lead"), screen_view_from_report(home_report())).is_not_mine());
}

// An input said with the value it changes from ("Kp from 3 to 5", "wn 5 ->
// 8", "5 instead of 3") is set to the new value, whatever the old one said;
// an input said to stay ("Ki unchanged", "don't change Kd") is left as it
// is; a fraction in words before a unit ("a tenth of a second") is a
// number. A question about an input, an old value with no new one, or a
// fraction with no unit sets nothing.
TEST(SetClauses, ValuesSaidWithTheOldOneAndInputsKept) {
    expect_page_plans({
        {"ctrl_pid_closed_loop", "change Kp from 3 to 5", {"set Kp 5"}},
        {"ctrl_pid_closed_loop", "Kp from 4 to 5", {"set Kp 5"}},
        {"ctrl_first_order_step", "tau from 5 s to 300 ms", {"set tau 0.3"}},
        {"ctrl_pid_closed_loop", "Kp should be 5 instead of 3", {"set Kp 5"}},
        {"ctrl_first_order_step", "use tau = 8 s instead of 5 s", {"set tau 8"}},
        {"ctrl_pid_closed_loop", "make Kp 5 rather than 3", {"set Kp 5"}},
        {"ctrl_peak_time", "wn 5 -> 8 please", {"set wn 8"}},
        {"ctrl_pid_closed_loop", "Kp 3 \u2192 5 and compute", {"set Kp 5", "compute"}},
        {"ctrl_pid_closed_loop", "Kp to 5, Ki unchanged", {"set Kp 5"}},
        {"ctrl_pid_closed_loop", "Kp to 5, Ki stays the same", {"set Kp 5"}},
        {"ctrl_pid_closed_loop", "Kp to 5, the integral gain as before", {"set Kp 5"}},
        {"ctrl_pid_closed_loop", "set Kp to 5; don't change Ki", {"set Kp 5"}},
        // A fraction in words before a unit is a number; before other words
        // it is a part of the value on screen.
        {"ctrl_c2d_zoh", "sampling time one tenth of a second", {"set T 0.1"}},
        {"ctrl_c2d_zoh", "set T to three quarters of a second", {"set T 0.75"}},
        {"ctrl_c2d_zoh", "set T to a fifth of a second", {"set T 0.2"}},
        // Units the question reader spells as well.
        {"ctrl_fopdt_smith", "the 63.2 % point came at a quarter of a minute", {"set t63 15"}},
        {"ctrl_fopdt_smith", "set t63 to three quarters of a minute", {"set t63 45"}},
        {"ctrl_fopdt_smith", "set t63 to a tenth of an hour", {"set t63 360"}},
        // A verb that reports a value found is no word of the name.
        {"ctrl_zn_ultimate", "the ultimate period came out at three quarters of a minute", {"set Pu 45"}},
        {"ctrl_zn_ultimate", "Ku turned out to be 12", {"set Ku 12"}},
        {"ctrl_zn_ultimate", "the ultimate gain ended up at 9.5", {"set Ku 9.5"}},
        {"ctrl_first_order_step", "make tau a third of what it is", {"set tau 1.66666666666667"}},
        {"ctrl_cohen_coon", "PID instead of PI", {"set controller PID"}},
        {"ctrl_zn_ultimate", "PI rather than PID please", {"set controller PI"}},
        // An arrow after a value set by name still asks what it gives.
        {"ctrl_dc_gain", "den -> 1 5 6, then the DC gain?", {"set den 1, 5, 6"}, "The DC gain G(0) is 1.66667."},
    });
    expect_refused({{"ctrl_first_order_step", "tau instead of 5"},
                    {"ctrl_first_order_step", "from 5 to 8"},
                    {"ctrl_c2d_zoh", "set T to two tenths"},
                    {"ctrl_fopdt_smith", "set t63 to a quarter of a lap"},
                    // The option said to be replaced is never chosen.
                    {"ctrl_cohen_coon", "instead of PI"},
                    {"ctrl_pid_closed_loop", "Kp to 5, Ki is"},
                    {"ctrl_pid_closed_loop", "Kp to 5, foo unchanged"}});
    const ScreenView pid = screen_view_from_report(computed_report("ctrl_pid_closed_loop"));
    EXPECT_TRUE(read_spoken_setting(words_of("is Ki the same"), pid).is_not_mine());
}

// A value said beside the one it replaces is read without the old one,
// whichever reader then takes the clause: a change verb, a setting, a
// setting said with "use" or "should be", or a choice of the page. An old
// value with no new one, a replaced value alone, or a new value that is no
// number where a number is replaced plans nothing.
TEST(SetClauses, ReplacedValuesAreDroppedBeforeTheClauseIsRead) {
    expect_page_plans({
        {"ctrl_pid_closed_loop", "raise Kp from 3 to 5", {"set Kp 5"}},
        {"ctrl_pid_closed_loop", "set Kp from 3 to 5", {"set Kp 5"}},
        {"ctrl_pid_closed_loop", "set Ki from 0 to 2 and compute", {"set Ki 2", "compute"}},
        {"ctrl_first_order_step", "tau should be 4 s rather than 5 s", {"set tau 4"}},
        {"ctrl_first_order_step", "make tau 4 s instead of 5 s", {"set tau 4"}},
        {"ctrl_second_order_freq", "the damping ratio from 0.5 to 0.7", {"set zeta 0.7"}},
        {"ctrl_second_order_freq", "use 0.7 for zeta instead of 0.5", {"set zeta 0.7"}},
        {"ctrl_zn_ultimate", "use PID instead of PI", {"set controller PID"}},
        {"ctrl_cohen_coon", "P rather than PID", {"set controller P"}},
    });
    expect_refused({{"ctrl_pid_closed_loop", "Kp from 3"},
                    {"ctrl_pid_closed_loop", "Kp from 3 to"},
                    {"ctrl_pid_closed_loop", "Kp instead of 3"},
                    {"ctrl_pid_closed_loop", "rather than 3"},
                    {"ctrl_first_order_step", "tau from 5 to fast"},
                    {"ctrl_zn_ultimate", "rather than PID"},
                    {"ctrl_zn_ultimate", "PIDF instead of PID"}});
}

// A term of a PID controller taken out: its gain set to 0 where the gain is
// an input, the type without the term's letter where the page chooses among
// P, PI and PID, a refusal where that type is no choice or the type has no
// such term; on a page with neither, and for other words, nothing.
TEST(SetClauses, ControllerTermsTurnedOff) {
    expect_page_plans({
        {"ctrl_pid_closed_loop", "turn off the integral action", {"set Ki 0"}},
        {"ctrl_pid_closed_loop", "no derivative", {"set Kd 0"}},
        {"ctrl_discrete_pid", "switch the derivative term off", {"set Kd 0"}},
        {"ctrl_zn_ultimate", "no derivative", {"set controller PI"}},
        {"ctrl_cohen_coon", "drop the derivative action and compute", {"set controller PI", "compute"}},
    });
    expect_refused({// PID without its integral is PD, which the page does not offer.
                    {"ctrl_zn_ultimate", "turn off the integral action"},
                    {"ctrl_zn_ultimate", "no derivative, no derivative"},
                    {"ctrl_c2d_zoh", "no derivative"},
                    {"ctrl_pid_closed_loop", "no derivative kick"},
                    {"ctrl_pid_closed_loop", "turn off the proportional action"}});
}

// A value asked "at this" or "at the current" input of the page is the one
// on screen; words after "this" that name no input, or a place given by a
// number, are not read so.
TEST(ScreenAnswers, AValueAtTheInputAsItStands) {
    expect_page_plans({
        {"ctrl_second_order_freq", "so what's the phase at this frequency?", {}, "The phase is -90 degrees."},
        {"ctrl_second_order_freq", "what is the phase at the current frequency", {}, "The phase is -90 degrees."},
        {"ctrl_second_order_freq", "what's the phase for this w?", {}, "The phase is -90 degrees."},
    });
    ScreenView view = screen_view_from_report(computed_report("ctrl_second_order_freq"));
    for (const char* clause : {"what's the phase at this point", "what is the phase at the frequency"})
        EXPECT_FALSE(answer_from_screen(words_of(clause), view).is_result()) << clause;
}

// Figures put full screen and choices swapped to: "put" names no figure,
// "swap" chooses with "to" or "for" as "switch" does.
TEST(FigureCommands, PutFullScreenAndSwapTo) {
    expect_page_plans({
        {"ctrl_bode_point", "put the figure full screen", {"enlarge 1"}},
        {"ctrl_zn_ultimate", "swap to PID", {"set controller PID"}},
        {"ctrl_cohen_coon", "swap for PI", {"set controller PI"}},
    });
    expect_refused({{"ctrl_bode_point", "put the nyquist full screen"},
                    {"ctrl_cohen_coon", "swap PID"},
                    {"ctrl_cohen_coon", "swap to PIDF"},
                    {"ctrl_c2d_zoh", "swap to PID"}});
}

// A transfer function named without its variable ("Y = ...", "G2 = ...")
// sets the numerator and denominator its name's meanings say; a symbol of
// an input before "=" stays that input.
TEST(SetClauses, FunctionsNamedWithoutTheirVariable) {
    expect_page_plans({
        {"ctrl_final_value_theorem", "Y = 3/(s (s+1)(s+3))", {"set num 3", "set den 1, 4, 3, 0"}},
        {"ctrl_series_connection", "G2 = 1/(s+2)", {"set num2 1", "set den2 1, 2"}},
        {"ctrl_feedback_connection", "H = 2/(s+3)", {"set num_h 2", "set den_h 1, 3"}},
        {"ctrl_state_feedback_poles", "K = 6, 5", {"set K 6, 5"}},
    });
}

// "where do I find ..." off a capability page opens the one capability the
// words name, else searches; "where does y settle?" says the final value as
// "what does y tend to" does (after "Y = ..." sets the function named
// without its variable), "where do they cross the real axis?" the axis's
// intercept; a page without such a value leaves it unanswered.
TEST(ScreenAnswers, WhereToFindAndWhereItSettles) {
    expect_page_plans({
        {"", "where do I find the log decrement thing?", {"open control_systems/ctrl_log_decrement"}},
        {"", "where can I find the Routh table", {"open control_systems/ctrl_routh_hurwitz"}},
        {"", "where do I find compensators", {"search compensators"}},
        {"", "where's the page for the speed of a DC motor?", {"open control_systems/ctrl_dc_motor"}},
        {"", "where is the one that maps an s-plane pole to the z-plane", {"open control_systems/ctrl_s_to_z_pole"}},
        {"", "where's the page for compensators", {"search compensators"}},
        {"ctrl_final_value_theorem", "where does y settle?", {}, "The final value of y(t) is 5."},
        {"ctrl_dc_gain", "where does it end up?", {}, "The final value of the response to a step of size A is 5."},
        {"ctrl_discrete_dc_gain",
         "where does the step response settle",
         {},
         "The final value of the step response is 1."},
        {"ctrl_percent_overshoot", "where does it settle?", {"ask where does it settle?"}},
        {"ctrl_final_value_theorem", "where does u(t) settle?", {"ask where does u(t) settle?"}},
        {"ctrl_final_value_theorem",
         "Y = 3/(s (s+1)(s+3)), where does y settle?",
         {"set num 3", "set den 1, 4, 3, 0"},
         "The final value of y(t) is 1."},
        // Where something crosses an axis: the intercept or crossing of that axis on screen.
        {"ctrl_locus_asymptotes", "where do the asymptotes cross the real axis?", {}, "The real-axis intercept is -1."},
        {"ctrl_stable_gain_range",
         "where does the locus cross the imaginary axis?",
         {},
         "The imaginary-axis crossing frequency at K_max is 1.41421 rad/s."},
        {"ctrl_locus_asymptotes",
         "where do the asymptotes cross the imaginary axis?",
         {"ask where do the asymptotes cross the imaginary axis?"}},
        {"ctrl_bode_point", "where does it cross the real axis?", {"ask where does it cross the real axis?"}},
    });
    // Words that name nothing are no search: nothing is done.
    expect_refused({{"", "where do I find it"},
                    {"", "where's the page for it?"},
                    {"", "where is the one that does the thing"},
                    {"", "where can I find that"}});
    const ScreenView page = screen_view_from_report(computed_report("ctrl_lqr"));
    EXPECT_TRUE(read_where_to_find(words_of("where do I find the log decrement"), page).is_not_mine());
    ScreenView settle = screen_view_from_report(computed_report("ctrl_final_value_theorem"));
    for (const char* clause : {"where does it go", "where is y", "settle where", "where does settle"})
        EXPECT_TRUE(read_where_settles(words_of(clause), settle).is_not_mine()) << clause;
    ScreenView locus = screen_view_from_report(computed_report("ctrl_locus_asymptotes"));
    for (const char* clause : {"where do they cross the real line", "where do the asymptotes go",
                               "where does cross the real axis", "do the asymptotes cross the real axis"})
        EXPECT_TRUE(read_where_crosses(words_of(clause), locus).is_not_mine()) << clause;
}

// Verbs in other forms: gerunds after "would you mind", "stretch" and
// "shrink" to a value, a particle after the object ("blow X up"), putting an
// enlarged figure back, "figs", the figure "the second one" picked in the
// figures tab after going there, and a plain "find" that opens a capability
// from the home page.
TEST(Interpreter, VerbFormsOfCommands) {
    expect_page_plans({
        {"ctrl_c2d_foh",
         "would you mind stretching the sample time to 0.3 seconds and then showing me the figures?",
         {"set T 0.3", "tab figures"}},
        {"ctrl_c2d_foh", "could you shrink the sample time to 0.05 s", {"set T 0.05"}},
        {"ctrl_c2d_foh", "please try setting T to 0.2", {"set T 0.2"}},
        {"ctrl_nyquist", "compute, then blow the Nyquist diagram up", {"compute", "enlarge 1"}},
        {"ctrl_bode_point", "ok, that's enough zoom, put it back", {"close"}},
        {"ctrl_bode_point", "put it back", {"close"}},
        {"ctrl_locus_asymptotes", "figs pls", {"tab figures"}},
        {"ctrl_locus_asymptotes", "go to the figs", {"tab figures"}},
        {"ctrl_second_order_step", "open the figures tab and show the second one", {"tab figures", "figure 2"}},
        {"ctrl_second_order_step", "show the second one", {"figure 2"}},
        {"",
         "find the SIMC PI tuning and set the dead time to 500 ms",
         {"open control_systems/ctrl_simc_pi", "set theta 0.5"}},
    });
    // "that's enough" of no zoom is no command; a "find" that names no
    // capability, or one on a capability page, opens nothing.
    expect_not_understood({{"ctrl_bode_point", "that's enough"},
                           {"", "find the weather"},
                           {"ctrl_percent_overshoot", "find the overshoot"}});
}

// A question in a sentence: after "with the values as they are", after an
// arrow ("K = 6, 5 -> closed-loop char poly?") and after a setting, said
// from the values the plan leaves. "with ... as they are" alone asks nothing.
TEST(ScreenAnswers, QuestionsInsideASentence) {
    expect_page_plans({
        {"ctrl_zn_reaction",
         "with the reaction-curve numbers as they are, what Kp comes out?",
         {},
         "The proportional gain is 6."},
        {"ctrl_state_feedback_poles",
         "K = 6, 5 -> closed-loop char poly?",
         {"set K 6, 5"},
         "The closed-loop characteristic polynomial is [1, 5, 6]."},
        {"ctrl_bandwidth",
         "make the denominator (s+10)^2, then give me the bandwidth",
         {"set den 1, 20, 100"},
         "The -3 dB bandwidth is 6.43594 rad/s."},
    });
    expect_not_understood({{"ctrl_zn_reaction", "with the numbers as they are"}});
}

// A lone assignment of an input of the model that this page does not take
// is refused with the page's inputs; with a question, or of the page's own
// input, or of a symbol no page takes, it is not.
TEST(SetClauses, AssignmentsOfInputsThePageLacks) {
    expect_page_plans({
        {"ctrl_percent_overshoot", "wn = 8 rad/s also", {}, {}, "this page has no input wn; its inputs are zeta"},
        {"ctrl_percent_overshoot", "zeta = 0.5 also", {"set zeta 0.5"}},
        {"ctrl_percent_overshoot",
         "wn = 8 rad/s, what is the overshoot?",
         {"ask wn = 8 rad/s, what is the overshoot?"}},
    });
    expect_not_understood({{"ctrl_percent_overshoot", "qq = 3"}});
}

// A spoken sign where a value begins is the value's sign, never a
// subtraction from the value on screen ("set the real part to minus three"
// took 3 off the real part before), and a polynomial typed after a list
// input's name keeps its leading factor of the variable ("den s(s+2)(s+4)"
// lost its s before), but a variable after "in" is a word of the name
// ("the denominator in z" set den to z before). A minus between a symbol
// and a number stays arithmetic.
TEST(SetClauses, SpokenSignsAndALeadingFactorOfTheVariable) {
    expect_page_plans({
        {"ctrl_s_to_z_pole", "set the real part to minus three", {"set s_re -3"}},
        {"ctrl_s_to_z_pole", "set s_re to negative two point five", {"set s_re -2.5"}},
        {"ctrl_s_to_z_pole", "s_re = minus 0.5", {"set s_re -0.5"}},
        {"ctrl_ackermann", "put both poles at minus three", {"set alpha 1, 6, 9"}},
        {"ctrl_ackermann", "place the poles at minus two and minus five", {"set alpha 1, 7, 10"}},
        {"ctrl_s_to_z_pole", "take 2 from s_re", {"set s_re -4"}},
        {"ctrl_breakaway_points", "den s(s+2)(s+4)", {"set den 1, 6, 8, 0"}},
        {"ctrl_breakaway_points", "den s (s+1)", {"set den 1, 1, 0"}},
        {"ctrl_breakaway_points", "den s*(s+2)*(s+4)", {"set den 1, 6, 8, 0"}},
        {"ctrl_breakaway_points", "den (s+2)(s+4)", {"set den 1, 6, 8"}},
        // The variable after "in" says what the polynomial is in: a word of
        // the name, no value of it.
        {"ctrl_tustin", "denominator in s 1 2", {"set den 1, 2"}},
        {"ctrl_tustin", "and the denominator in z?", {}, "The denominator in z is [1, -0.904762]."},
        {"ctrl_c2d_zoh", "the numerator in z?", {}, "The numerator in z is [0, 0.393469]."},
    });
}

// Commands refused with a reason on computed pages: the key, the command and
// a part of the refusal.
void expect_refused_with(std::initializer_list<std::array<const char*, 3>> cases) {
    for (const auto& c : cases) {
        const CommandPlan got = interpret_command(c[1], computed_report(c[0]));
        ASSERT_TRUE(got.refused()) << c[0] << ": " << c[1] << " planned " << plan_texts(got.plan()->actions).size();
        EXPECT_NE(got.refusal()->find(c[2]), std::string::npos) << c[0] << ": " << c[1] << ": " << *got.refusal();
    }
}

// A change says one amount: arithmetic on two ("by 5 plus 2", "by two times
// three") is refused, never read as its last number; a value said as the one
// changed from ("from 1 to 3") is not a second amount.
TEST(ChangeClauses, ArithmeticOnTwoAmountsIsRefused) {
    expect_refused_with({
        {"ctrl_lqr", "increase R by 5 plus 2", "takes one amount"},
        {"ctrl_tustin", "raise T by 10 ms plus 5 ms", "takes one amount"},
        {"ctrl_closed_loop_first_order_p", "bump Kp up by two times three", "takes one amount"},
        {"ctrl_pid_closed_loop", "lower Ki by 1 minus 0.5", "takes one amount"},
        {"ctrl_mass_spring_damper", "increase m by 2 kg plus 1 kg", "takes one amount"},
    });
    expect_page_plans({
        {"ctrl_lqr", "increase R by 5", {"set R 6"}},
        {"ctrl_lqr", "increase R from 1 to 3", {"set R 3"}},
        {"ctrl_tustin", "decrease T by 20 ms", {"set T 0.08"}},
        {"ctrl_lqr", "increase R by a factor of 3", {"set R 3"}},
    });
}

// A choice picked with a setting verb and other words than the input's own
// ("use PI tuning rules") is refused rather than taken for the option;
// the option alone, or with words of the choice's meaning, is chosen.
TEST(SetClauses, AChoiceIsSaidAsAChoice) {
    expect_refused_with({
        {"ctrl_cohen_coon", "use PI tuning rules", "says more than a choice of controller"},
        {"ctrl_zn_ultimate", "use the PID table", "says more than a choice of controller"},
        {"ctrl_zn_reaction", "try PI gains from the chart", "says more than a choice of controller"},
        {"ctrl_error_constants", "use a ramp test signal generator", "says more than a choice of input"},
    });
    expect_page_plans({
        {"ctrl_cohen_coon", "use PI", {"set controller PI"}},
        {"ctrl_cohen_coon", "use a P controller", {"set controller P"}},
        {"ctrl_zn_ultimate", "use PID control instead", {"set controller PID"}},
        {"ctrl_feedback_connection", "make the feedback positive", {"set sign positive"}},
        {"ctrl_cohen_coon", "set the controller to PI", {"set controller PI"}},
        {"ctrl_error_constants", "set the input to step-ramp", {}, {}, "input is one of: step, ramp, parabola"},
        {"ctrl_zn_ultimate", "set the controller to PD", {}, {}, "controller is one of: P, PI, PID"},
        // A word that is none of the options, before the word naming the
        // choice, is refused with them; a word naming another page still
        // searches for it.
        {"ctrl_zn_ultimate",
         "use a PD controller",
         {},
         {},
         "\"PD\" is not a choice of controller: it is one of P, PI, PID"},
        {"ctrl_zn_ultimate",
         "switch to a PD controller instead",
         {},
         {},
         "\"PD\" is not a choice of controller: it is one of P, PI, PID"},
        {"ctrl_error_constants",
         "use a step-ramp input",
         {},
         {},
         "\"step-ramp\" is not a choice of input: it is one of step, ramp, parabola"},
        {"ctrl_zn_ultimate", "use a lead controller", {"search lead controller"}},
        {"ctrl_bode_point", "use a PD controller", {}, {}, "no capability matches \"PD controller\" (try search)"},
        // An option is a whole word: one only near the names of pages
        // ("PIDF" beside PID) is refused with the options, not searched.
        {"ctrl_cohen_coon",
         "use a PIDF controller",
         {},
         {},
         "\"PIDF\" is not a choice of controller: it is one of P, PI, PID"},
        {"ctrl_zn_reaction",
         "use a PIV controller",
         {},
         {},
         "\"PIV\" is not a choice of controller: it is one of P, PI, PID"},
        {"ctrl_zn_reaction", "use a PID controller", {"set controller PID"}},
    });
}

// Masses said in kilos or kilograms, in digits or words, are in kg; a lone
// "kilo" stays the prefix it is for units that take one.
TEST(SetClauses, MassesInKilos) {
    expect_page_plans({
        {"ctrl_mass_spring_damper", "mass two kilos, spring 50 N/m", {"set m 2", "set k 50"}},
        {"ctrl_mass_spring_damper", "set the mass to 3 kilograms", {"set m 3"}},
        {"ctrl_mass_spring_damper", "make the mass one kilogram", {"set m 1"}},
        {"ctrl_mass_spring_damper", "m = 4 kgs", {"set m 4"}},
    });
    expect_refused_with({
        {"ctrl_lqr", "set R to 2 kilos", "R"},
        {"ctrl_first_order_step", "set tau to 3 kilograms", "tau"},
    });
}

// Speech as people say it: fillers before the command, "fig" for
// "figure", numbers with a half or a quarter, a file name after
// "screenshot". A part of a value ("a quarter of that") is no number.
TEST(SpokenCommands, FillersClippedFigureWordsAndSpokenParts) {
    expect_page_plans({
        {"ctrl_lqr", "um, set R to 2", {"set R 2"}},
        {"ctrl_lqr", "uh set R to 2", {"set R 2"}},
        {"ctrl_lqr", "hmm, double R", {"set R 2"}},
        {"ctrl_lqr", "alright, compute", {"compute"}},
        {"ctrl_lqr", "okay so reset", {"reset"}},
        {"ctrl_lqr", "actually set R to three", {"set R 3"}},
        {"ctrl_first_order_freq", "um, set the frequency to a quarter hertz", {"set w 1.5707963267948966"}},
        {"ctrl_specs_to_poles", "make the settling time one and a half seconds", {"set Ts 1.5"}},
        {"ctrl_specs_to_poles", "set the settling time to two and a quarter seconds", {"set Ts 2.25"}},
        {"ctrl_lqr", "set R to one quarter", {"set R 0.25"}},
        {"ctrl_pade", "fig 2", {"figure 2"}},
        {"ctrl_pade", "enlarge fig. 1", {"enlarge 1"}},
        {"ctrl_pade", "show figs", {"tab figures"}},
        {"ctrl_routh_hurwitz", "screenshot routh.png", {"screenshot routh.png"}},
        {"ctrl_routh_hurwitz", "screenshot the figures as f.png", {"screenshot f.png figures"}},
    });
    // A part of the value on screen is not a number to set.
    for (const char* clause : {"set R to a quarter of that", "set R to three quarters of it"}) {
        const CommandPlan got = interpret_command(clause, computed_report("ctrl_lqr"));
        if (!got.refused()) {
            for (const std::string& line : plan_texts(got.plan()->actions))
                EXPECT_FALSE(line.starts_with("set R 0.")) << clause << ": " << line;
        }
    }
    // "and" inside a number said in words keeps the clause whole; between a
    // number and another setting it still cuts.
    EXPECT_EQ(split_clauses(command_words("make the settling time one and a half seconds")).size(), 1u);
    EXPECT_EQ(split_clauses(command_words("set R to one and Q to 2")).size(), 2u);
}

// More spoken openings ("well,", "you know what,", "ah", "let's say") and a
// hedge said before a number ("like 0.4", "about 4", "something like"): the
// number is the value meant. A hedge with no number after it, or "like"
// said as a wish, is left as it was.
TEST(SpokenCommands, OpeningFillersAndHedgedValues) {
    expect_page_plans({
        {"ctrl_second_order_step", "uh, can you make zeta like 0.4", {"set zeta 0.4"}},
        {"ctrl_second_order_step", "set zeta to like 0.4", {"set zeta 0.4"}},
        {"ctrl_second_order_step", "well, make wn about 4", {"set wn 4"}},
        {"ctrl_second_order_step", "you know what, set zeta to 0.9", {"set zeta 0.9"}},
        {"ctrl_second_order_step", "ah, set t to 2 seconds", {"set t 2"}},
        {"ctrl_second_order_step", "so yeah set zeta to 0.2", {"set zeta 0.2"}},
        {"ctrl_second_order_step", "basically just set wn to 3", {"set wn 3"}},
        {"ctrl_second_order_step", "let's say zeta is 0.4", {"set zeta 0.4"}},
        {"ctrl_lqr", "oh, and make R roughly 3", {"set R 3"}},
        {"ctrl_lqr", "yeah, R about 0.5 then compute", {"set R 0.5", "compute"}},
        {"ctrl_lqr", "set R to something like 0.25", {"set R 0.25"}},
        {"ctrl_pade", "a delay of approximately 300 ms", {"set theta 0.3"}},
        {"ctrl_first_order_freq", "set the frequency to around a quarter hertz", {"set w 1.5707963267948966"}},
        {"ctrl_bode_point", "evaluate the response at roughly 2 Hz", {"set w 12.566370614359172"}},
        {"ctrl_second_order_step", "I'd like 0.4 for zeta", {"set zeta 0.4"}},
    });
    for (const char* command : {"set zeta to about", "like", "well", "what about 0.3"}) {
        const CommandPlan got = interpret_command(command, computed_report("ctrl_second_order_step"));
        EXPECT_TRUE(got.refused()) << command;
    }
}

// Steps put in order as people write them: sentences cut by full stops
// before a verb, "first", "finally", "once that's done", "followed by", and
// a button pressed by name ("hit compute"). A short form's stop ("fig. 1",
// "approx. 2") cuts nothing, and "first figure" is still the first figure.
TEST(SpokenCommands, StepsPutInOrder) {
    const char* margins = "ctrl_stability_margins";
    expect_page_plans({
        {margins, "set num to 4. compute. show figures.", {"set num 4", "compute", "tab figures"}},
        {"ctrl_pade", "set theta to 2 s. Compute.", {"set theta 2", "compute"}},
        {"ctrl_lqr", "set A to [0 1; -2 -3]. compute", {"set A 0 1; -2 -3", "compute"}},
        {margins, "first set num to 4, then compute", {"set num 4", "compute"}},
        {margins, "first, set num to 4, then compute", {"set num 4", "compute"}},
        {margins, "finally, compute", {"compute"}},
        {margins, "once that's done, show the figures", {"tab figures"}},
        {margins, "set num to 4 followed by compute", {"set num 4", "compute"}},
        {margins, "set num to 4 and hit compute", {"set num 4", "compute"}},
        {margins, "press the compute button", {"compute"}},
        {margins, "click on compute", {"compute"}},
        {margins, "I was hoping you could set num to 3", {"set num 3"}},
        {margins, "first figure", {"figure 1"}},
        {"ctrl_pade", "enlarge fig. 1", {"enlarge 1"}},
        {"ctrl_pade", "set theta to approx. 2 s", {"set theta 2"}},
    });
    EXPECT_EQ(split_clauses(command_words("set R to 2. compute")).size(), 2u);
    EXPECT_EQ(split_clauses(command_words("set R to 2. it is fine")).size(), 1u);
}

// A transfer function said in words as "N over D" sets the page's numerator
// and denominator; both sides must read as polynomials and one must hold
// the variable, so "three over two" is no transfer function.
TEST(SpokenCommands, TransferFunctionsSaidAsOneOverAnother) {
    expect_page_plans({
        {"ctrl_step_response", "change the plant to three over s plus three", {"set num 3", "set den 1, 3"}},
        {"ctrl_step_response",
         "set the plant to ten over s squared plus two s plus ten",
         {"set num 10", "set den 1, 2, 10"}},
        {"ctrl_step_response", "the transfer function is one over s plus one", {"set num 1", "set den 1, 1"}},
        {"ctrl_c2d_zoh", "set the plant to two over s plus one", {"set num 2", "set den 1, 1"}},
    });
    const ScreenView page = screen_view_from_report(computed_report("ctrl_step_response"));
    for (const char* clause : {"set the gain to three over two", "change the plant to three over the gain",
                               "three over s plus three", "look over s plus three"})
        EXPECT_TRUE(read_spoken_polynomial(words_of(clause), page).is_not_mine()) << clause;
}

// "the input step was only half that size": an input named by its meaning
// said to be half or twice "that" halves or doubles its value on screen;
// words after "that" other than a word of size, or no input named, change
// nothing.
TEST(SpokenCommands, AnInputSaidToBeHalfOrTwiceThat) {
    expect_page_plans({
        {"ctrl_fopdt_smith", "actually the input step was only half that size", {"set du 1"}},
        {"ctrl_fopdt_smith", "the input step is twice that", {"set du 4"}},
        {"ctrl_lqr", "the input weight should be twice that", {"set R 2"}},
    });
    const ScreenView page = screen_view_from_report(computed_report("ctrl_fopdt_smith"));
    for (const char* clause : {"the input step was half that of the output", "the input step was a third that size",
                               "it was half that size", "the weather was half that size", "half that size"})
        EXPECT_TRUE(read_spoken_setting(words_of(clause), page).is_not_mine()) << clause;
}

// "where does the pole end up": a pole or zero a design places is said with
// its value; a signal that ends up nowhere on screen is never answered with
// its value at one time.
TEST(SpokenCommands, WhereAPoleOrZeroEndsUp) {
    expect_page_plans({
        {"ctrl_lag_design", "and where does the pole end up", {}, "The pole is 0.01 rad/s."},
        {"ctrl_lag_design", "where does the zero end up?", {}, "The zero is 0.1 rad/s."},
    });
    const CommandPlan output = interpret_command("where does the output end up", computed_report("ctrl_step_response"));
    EXPECT_TRUE(output.refused() || !output.plan()->say || output.plan()->say->find("at time t") == std::string::npos);
}

// Off a capability page, a capability's title said without a verb opens it
// when every word is a word of that title; other words, numbers or a
// question mark leave the sentence to the other readers.
TEST(SpokenCommands, ATitleSaidAloneOpensItsCapability) {
    expect_page_plans({
        {"", "observer gain by pole placement", {"open control_systems/ctrl_observer_gain"}},
        {"", "pade approximation of a time delay", {"open control_systems/ctrl_pade"}},
    });
    for (const char* command : {"observer gain for my robot", "gain by pole", "observer gain by pole placement?"}) {
        const CommandPlan got = interpret_command(command, computed_report(""));
        if (got.refused()) continue;
        for (const std::string& line : plan_texts(got.plan()->actions))
            EXPECT_FALSE(line.starts_with("open ")) << command << ": " << line;
    }
    // On a capability page the words are not a name to open.
    const CommandPlan on_page = interpret_command("observer gain by pole placement", computed_report("ctrl_lqr"));
    if (!on_page.refused()) {
        for (const std::string& line : plan_texts(on_page.plan()->actions))
            EXPECT_FALSE(line.starts_with("open ")) << line;
    }
}

// Off a capability page, the name of a quantity that one capability
// computes, alone or with what it is found from, opens that capability; a
// name that several compute shows the search, unless one title names just
// it and what it is found from. Other words after the name, one word alone
// or a page already open leave the sentence to the other readers.
TEST(OpenClauses, AQuantitysNameAloneOpensTheCapabilityComputingIt) {
    expect_page_plans({
        {"", "pole angle from overshoot", {"open control_systems/ctrl_damping_from_overshoot"}},
        {"", "critical gain", {"open control_systems/ctrl_stable_gain_range"}},
        {"", "the resonant peak in dB", {"open control_systems/ctrl_resonant_peak"}},
        {"", "speed per volt of a DC motor", {"open control_systems/ctrl_dc_motor"}},
        {"", "integral time from the parallel gains", {"open control_systems/ctrl_pid_parallel_to_standard"}},
        {"", "damping ratio from the pole location", {"open control_systems/ctrl_second_order_from_poles"}},
        {"", "closed-loop time constant", {"open control_systems/ctrl_closed_loop_first_order_p"}},
        {"", "percent overshoot", {"open control_systems/ctrl_percent_overshoot"}},
        {"", "the natural frequency", {"search natural frequency"}},
        // A title or a name cut at its "and" is read whole.
        {"", "gain and phase margins", {"open control_systems/ctrl_stability_margins"}},
        {"", "natural frequency and damping of a mass spring damper", {"open control_systems/ctrl_mass_spring_damper"}},
        {"", "resonant frequency and peak", {"open control_systems/ctrl_resonant_peak"}},
        {"", "go dark and go home", {"theme dark", "home"}},
        {"", "Riccati solution for the LQR", {"search Riccati solution for the LQR"}},
    });
    // What a purpose tells the page computes besides names no page: the
    // peak time is found from the pole location there, not from damping.
    for (const char* command : {"gain margin of a pizza", "critical gain?", "critical gain 3", "the flux capacitor",
                                "peak time from damping and natural frequency"}) {
        const CommandPlan got = interpret_command(command, computed_report(""));
        if (got.refused()) continue;
        for (const std::string& line : plan_texts(got.plan()->actions))
            EXPECT_FALSE(line.starts_with("open ")) << command << ": " << line;
    }
    const CommandPlan on_page = interpret_command("pole angle from overshoot", computed_report("ctrl_lqr"));
    if (!on_page.refused()) {
        for (const std::string& line : plan_texts(on_page.plan()->actions))
            EXPECT_FALSE(line.starts_with("open ")) << line;
    }
}

// A capability's name, then "with" or "for" and an assignment of one of its
// inputs ("with K = 2 and G(s) = ..."), opens the page and sets the inputs
// on it; on the page itself the same settings are read as they are.
TEST(OpenClauses, ANameWithSettingsOfItsInputsAfterWithOrFor) {
    expect_page_plans({
        {"",
         "open the Nyquist criterion with K = 2 and G(s) = 1/(s-1)",
         {"open control_systems/ctrl_nyquist", "set K 2", "set num 1", "set den 1, -1"}},
        {"",
         "Nyquist criterion for G(s) = 1/(s-1) with K = 2",
         {"open control_systems/ctrl_nyquist", "set num 1", "set den 1, -1", "set K 2"}},
        {"", "open the lag compensator with beta = 10", {"open control_systems/ctrl_lag_design", "set beta 10"}},
        {"ctrl_lqr",
         "go to the peak time page for zeta = 0.3",
         {"open control_systems/ctrl_peak_time", "set zeta 0.3"}},
        {"ctrl_nyquist", "with K = 5 and G(s) = 1/(s+1)", {"set K 5", "set num 1", "set den 1, 1"}},
        {"ctrl_nyquist", "G(s) = 2/(s-1) with K = 3", {"set num 2", "set den 1, -1", "set K 3"}},
        {"ctrl_nyquist",
         "is it stable with K = 5 and G(s) = 1/(s-1)?",
         {"set K 5", "set num 1", "set den 1, -1"},
         "Yes, it is stable."},
    });
    // An input the page opened lacks is never set.
    const CommandPlan foreign = interpret_command("open the lag compensator with foo = 3", computed_report(""));
    if (!foreign.refused()) {
        for (const std::string& line : plan_texts(foreign.plan()->actions))
            EXPECT_FALSE(line.starts_with("set ")) << line;
    }
}

// A transfer function written straight after the word for it ("make the
// plant 4/(s^2+2s+4)") sets the page's numerator and denominator; a lone
// number or polynomial after the word, or other words between, set nothing,
// and "the plant" of a page with two functions asks which.
TEST(SetClauses, AFunctionAfterItsRoleWord) {
    expect_page_plans({
        {"ctrl_bandwidth",
         "make the plant 4/(s^2+2s+4); what's its bandwidth now?",
         {"set num 4", "set den 1, 2, 4"},
         "The -3 dB bandwidth is 2.54404 rad/s."},
        {"ctrl_c2d_zoh",
         "reset, make the plant 2/(s+4) and go to the figures",
         {"reset", "set num 2", "set den 1, 4", "tab figures"}},
        {"ctrl_step_response", "make the transfer function 5/(s^2+2s+5)", {"set num 5", "set den 1, 2, 5"}},
        {"ctrl_c2d_zoh", "plant 3/(s+3), then compute", {"set num 3", "set den 1, 3", "compute"}},
        {"ctrl_feedback_connection", "make G(s) 1/(s+2)", {"set num_g 1", "set den_g 1, 2"}},
        {"ctrl_feedback_connection", "make the feedback path 2/(s+3)", {"set num_h 2", "set den_h 1, 3"}},
        {"ctrl_feedback_connection",
         "make the plant 1/(s+2)",
         {},
         {},
         "which transfer function? The page takes G (num_g, den_g), H (num_h, den_h)"},
    });
    expect_not_understood({{"ctrl_bandwidth", "make the plant 4"},
                           {"ctrl_bandwidth", "make the plant s+4"},
                           {"ctrl_bandwidth", "make the plant faster 2/(s+1)"}});
}

// A figure said by its number with the word "number" ("plot number three",
// "graph no. 2") and enlarged "full size"; a number past the figures is
// refused, and a font's size is no figure.
TEST(FigureClauses, NumberedFiguresMadeFullSize) {
    expect_page_plans({
        {"ctrl_pade", "make plot number three full size", {"enlarge 3"}},
        {"ctrl_pade", "graph no. 2 full-size please", {"enlarge 2"}},
        {"ctrl_second_order_step", "show plot number two", {"figure 2"}},
        {"ctrl_pade", "make the plot full size", {"enlarge 1"}},
        {"ctrl_pade", "make figure number nine full size", {}, {}, "there are 3 figures, not 9"},
    });
    expect_not_understood({{"ctrl_pade", "set the font size to 12"}});
}

// "prior" says "previous" of an input's meaning, in a list of settings with
// no verb and after a verb; alone it fits both previous inputs and is
// refused with them.
TEST(SetClauses, PriorForPrevious) {
    expect_page_plans({
        {"ctrl_kalman_scalar_step",
         "prior variance 4, measurement noise 1, then compute",
         {"set P 4", "set r 1", "compute"}},
        {"ctrl_kalman_scalar_step", "set the prior estimate to 2", {"set x 2"}},
        {"ctrl_kalman_scalar_step",
         "prior 2",
         {},
         {},
         "\"prior\" fits more than one input: x (previous estimate), P (previous error variance); name it by its "
         "symbol"},
    });
}

// A setting, a dash and a question: the setting is planned and the question
// said from the values it leaves, also after a list; "still stable?" asks
// yes or no without its verb. A dash between numbers or in a polynomial
// stays a minus, and "still" before a number asks nothing.
TEST(ScreenAnswers, ASettingADashAndAQuestion) {
    expect_page_plans({
        {"ctrl_pid_closed_loop", "Ki 6 - still stable?", {"set Ki 6"}, "Yes, it is stable."},
        {"ctrl_pid_closed_loop", "Ki 6, still stable?", {"set Ki 6"}, "Yes, it is stable."},
        {"ctrl_routh_hurwitz",
         "coefficients 1, 2, 3, 10 - still stable?",
         {"set coefficients 1, 2, 3, 10"},
         "No, it is not stable."},
        {"ctrl_controllability", "still controllable?", {}, "Yes, it is controllable."},
        {"ctrl_jury_test", "set the polynomial to z^2 - z + 0.25", {"set coefficients 1, -1, 0.25"}},
    });
    expect_not_understood({{"ctrl_pid_closed_loop", "set Ki to 6 - 2"}, {"ctrl_pid_closed_loop", "still 6"}});
}

// A value said before its name, after the words of a wish, with a second
// value after "at" whose unit alone names another input of the page; a unit
// that fits several inputs, or none, sets nothing.
TEST(SpokenCommands, AWishedValueAndASecondValueNamedByItsUnit) {
    expect_page_plans({
        {"ctrl_lead_design",
         "I want thirty-five degrees of lead at twenty radians a second",
         {"set phi_max_deg 35", "set w_m 20"}},
        {"ctrl_lead_design", "I'd like forty degrees of phase lead at 5 rad/s", {"set phi_max_deg 40", "set w_m 5"}},
        {"ctrl_lead_design", "give me 50 deg of lead at ten rad per second", {"set phi_max_deg 50", "set w_m 10"}},
        {"ctrl_lead_design", "40 degrees of lead at 3 Hz", {"set phi_max_deg 40", "set w_m 18.84955592153876"}},
        {"ctrl_second_order_step", "I want 0.5 damping ratio at 3 rad/s", {"set zeta 0.5", "set wn 3"}},
        {"ctrl_first_order_freq", "2 s time constant at 5 rad/s", {"set tau 2", "set w 5"}},
        {"ctrl_lead_design", "give me 50 degrees of lead", {"set phi_max_deg 50"}},
    });
    for (const auto& [key, command] : std::vector<std::pair<const char*, const char*>>{
             // tau, theta and t are all in seconds: "at 3 s" names none of them.
             {"ctrl_fopdt_step", "5 s time constant at 3 s"},
             // Seconds are no frequency: the second value fits no input.
             {"ctrl_lead_design", "I want 40 degrees of lead at 2 seconds"},
         }) {
        const CommandPlan got = interpret_command(command, computed_report(key));
        const bool sets = got.plan() && std::any_of(got.plan()->actions.begin(), got.plan()->actions.end(),
                                                    [](const Action& a) { return a.get_if<act::Set>() != nullptr; });
        EXPECT_FALSE(sets) << key << ": " << command;
    }
}

// Number words joined by a hyphen, and an angle per second, in every reader.
TEST(NumberWords, HyphenatedTensAndRadiansPerSecond) {
    expect_page_plans({
        {"ctrl_lead_design", "w_m = twenty radians a second", {"set w_m 20"}},
        {"ctrl_lead_design", "w_m = ten rad per second", {"set w_m 10"}},
        {"ctrl_bode_point", "set w to seventy-five radians per second", {"set w 75"}},
        {"ctrl_lead_design", "thirty-five degrees of lead", {"set phi_max_deg 35"}},
        {"ctrl_pade", "set n to twenty-two", {}, {}, "n would be 22, but it must be at most 6"},
    });
    for (const char* word : {"ten-five", "thirty-", "-five", "thirty-twelve", "five-thirty", "twenty-one-two"})
        EXPECT_FALSE(number_word_value(word).has_value()) << word;
    EXPECT_EQ(number_word_value("ninety-nine"), 99);
}

// "came at", "occurred at": the moment something was seen names the time
// input of what was seen, as "reached at" does, and so does a level of the
// response at a moment ("63.2 % at 15 s"); a value without a unit that the
// name leaves open between inputs is refused.
TEST(SetClauses, AMomentSaidWithCameOrOccurred) {
    expect_page_plans({
        {"ctrl_identify_second_order", "the peak came at 800 milliseconds", {"set t_peak 0.8"}},
        {"ctrl_identify_second_order", "the peak occurred at 0.6 s", {"set t_peak 0.6"}},
        {"ctrl_identify_second_order", "the peak happened at 1.2 seconds", {"set t_peak 1.2"}},
        {"ctrl_identify_second_order",
         "the peak came at 1.3",
         {},
         {},
         "\"peak\" fits more than one input: y_peak (peak value of the response), t_peak (time of the peak in "
         "seconds); name it by its symbol"},
        {"ctrl_lead_max_phase", "place the pole at 10", {"set p 10"}},
        // A level of the response at a moment, with "is", with the level
        // after the verb, or with no verb, names the time of that level.
        {"ctrl_fopdt_smith", "the 63.2 % point is at 15 s", {"set t63 15"}},
        {"ctrl_fopdt_smith", "it reached 63.2 % at 15 s", {"set t63 15"}},
        {"ctrl_fopdt_smith", "the output hit 28.3 % after 3 s", {"set t28 3"}},
        {"ctrl_fopdt_smith", "28.3 % at 4 s and 63.2 % at 10 s", {"set t28 4", "set t63 10"}},
        // A level that no input holds, a moment in another quantity, or a
        // level on a page of no such moment, sets nothing.
        {"ctrl_specs_to_poles", "overshoot is 10 % at 2 s", {"ask overshoot is 10 % at 2 s"}},
    });
    expect_not_understood({{"ctrl_fopdt_smith", "50 % at 15 s"},
                           {"ctrl_fopdt_smith", "63.2 % at 15 V"},
                           {"ctrl_specs_to_poles", "10 % at 2 s"}});
}

// A change said against "that" or with "times higher" after the command set
// another input may mean the value just said; it is refused, never read off
// the screen's own value.
TEST(ChangeClauses, AnAmountAgainstTheValueJustSetIsRefused) {
    expect_page_plans({
        {"ctrl_lead_max_phase",
         "set z to 2 and the pole at 5 times that",
         {},
         {},
         "\"the pole at 5 times that\" may be meant against z as just set or against p on screen; say the value of p"},
        {"ctrl_lead_max_phase",
         "z = 2, pole ten times higher",
         {},
         {},
         "\"pole ten times higher\" may be meant against z as just set or against p on screen; say the value of p"},
        // Its own value, or no setting before it, is no doubt.
        {"ctrl_lead_max_phase", "set z to 2 and double p", {"set z 2", "set p 18"}},
        {"ctrl_lead_max_phase", "double p", {"set p 18"}},
    });
}

TEST(ChangeClauses, ANewValueAfterAMarkIsCheckedAgainstTheDirection) {
    // zeta is 0.5 and wn 10 on the page: the number after a colon or "=" is
    // the new value, never an amount added to the old one.
    expect_page_plans({
        {"ctrl_second_order_step", "a bit more damping: 0.7", {"set zeta 0.7"}},
        {"ctrl_second_order_step", "less damping = 0.3", {"set zeta 0.3"}},
        {"ctrl_second_order_step",
         "more damping: 0.3",
         {},
         {},
         "zeta is 0.5 now, and 0.3 is not more: to set it, say \"set zeta to 0.3\""},
        // Without a mark an amount still moves the value.
        {"ctrl_second_order_step", "increase zeta by 0.2", {"set zeta 0.7"}},
    });
}

// A polynomial's name said with its variable ("den(s)") names the input; the
// value after "=" may be factored.
TEST(SetClauses, AFactoredPolynomialAfterANameWithItsVariable) {
    expect_page_plans({
        {"ctrl_pole_stability", "den(s) = (s+1)(s+2)(s+3)", {"set den 1, 6, 11, 6"}},
        {"ctrl_observer_gain", "alpha(s) = (s+4)(s+6)", {"set alpha 1, 10, 24"}},
        {"ctrl_ackermann", "alpha(s) = (s+3)(s+5)", {"set alpha 1, 8, 15"}},
        {"ctrl_feedback_connection", "den_g(s) = s(s+1)(s+3)", {"set den_g 1, 4, 3, 0"}},
        {"ctrl_dc_gain", "num(s) = (s+1)(s+2)", {"set num 1, 3, 2"}},
        {"ctrl_ackermann", "alpha = (s+2)(s+4)", {"set alpha 1, 6, 8"}},
    });
}

// "zero" names an input only when a number follows its "at" and an input is
// a zero by its own words; otherwise it stays the number 0.
TEST(SetClauses, ZeroAsTheNameOfAnInput) {
    expect_page_plans({
        {"ctrl_lead_max_phase", "put the zero at 1 and the pole at 10", {"set z 1", "set p 10"}},
        {"ctrl_lead_max_phase", "put the zero at two and the pole at eighteen", {"set z 2", "set p 18"}},
        {"ctrl_lead_max_phase", "zero at 3 rad/s, pole at 30 rad/s", {"set z 3", "set p 30"}},
        {"ctrl_percent_overshoot", "set zeta to zero", {"set zeta 0"}},
        {"ctrl_second_order_step", "set t to zero and compute", {"set t 0", "compute"}},
    });
    // The lag page's ratio only mentions a zero ("w_c / zero"), and "to" is
    // no "at": neither sets anything.
    expect_not_understood({{"ctrl_lag_design", "put the zero at 2"}, {"ctrl_lead_max_phase", "set the zero to five"}});
    // A word only in the qualifier of a list's meaning names no input: the
    // arrival page's numerator is "numerator of G(s) (exactly one complex
    // zero pair)", and a zero is no numerator of one number.
    expect_not_understood({{"ctrl_arrival_angle", "put the zero at 2"}, {"ctrl_arrival_angle", "set zero to 2"}});
    expect_page_plans({{"ctrl_arrival_angle", "set the numerator to 1 2 5", {"set num 1, 2, 5"}}});
}

// A rerun said as "run it again" or "rerun", the sampling period said with
// the verb of sampling, and settings joined by "with".
TEST(SpokenCommands, ARerunSamplingAndSettingsJoinedByWith) {
    expect_page_plans({
        {"ctrl_c2d_zoh",
         "could you set the sampling period to fifty milliseconds and run it again",
         {"set T 0.05", "compute"}},
        {"ctrl_s_to_z_pole", "please make T 0.2 s and run it again", {"set T 0.2", "compute"}},
        {"ctrl_tustin_prewarp", "set T to 0.1 and rerun", {"set T 0.1", "compute"}},
        {"ctrl_tustin", "sample every 0.05 s", {"set T 0.05"}},
        {"ctrl_forward_euler", "sample every 20 ms please", {"set T 0.02"}},
        {"ctrl_c2d_zoh", "sample at 100 Hz", {"set T 0.01"}},
        {"ctrl_tustin_prewarp", "prewarp at 50 rad/s with T = 10 ms", {"set w 50", "set T 0.01"}},
        {"ctrl_second_order_step", "zeta 0.5 with wn = 3", {"set zeta 0.5", "set wn 3"}},
    });
    for (const auto& [key, command] : std::vector<std::pair<const char*, const char*>>{
             // No sampling period on the page.
             {"ctrl_dc_gain", "sample every 2 s"},
             // Two values for one input.
             {"ctrl_tustin", "T = 1 ms with T = 2 ms"},
         }) {
        const CommandPlan got = interpret_command(command, computed_report(key));
        const bool sets = got.plan() && std::any_of(got.plan()->actions.begin(), got.plan()->actions.end(),
                                                    [](const Action& a) { return a.get_if<act::Set>() != nullptr; });
        EXPECT_FALSE(sets) << key << ": " << command;
    }
}

// An output asked as what "comes out" of the page, or "in steady state" on a
// page whose name says steady state, is said from the screen.
TEST(ScreenAnswers, WhatComesOutAndTheSteadyState) {
    expect_page_plans({
        {"ctrl_zn_reaction", "what integral time comes out of the table?", {}, "The integral time is 2 s."},
        {"ctrl_zn_ultimate", "what derivative time comes out of the table?", {}, "The derivative time is 0.5 s."},
        {"ctrl_simc_pi", "which integral gain comes out of it?", {}, "The integral gain is 0.3125 per second."},
        {"ctrl_kalman_scalar_steady",
         "what's the posterior variance in steady state?",
         {},
         "The steady posterior error variance is 0.618034."},
        {"ctrl_kalman_scalar_steady",
         "what's the prior variance in steady state?",
         {},
         "The steady prior error variance is 1.61803."},
        {"ctrl_discrete_kalman_gain",
         "what is the prior covariance at steady state?",
         {},
         "The steady prior error covariance is [[1.61803]]."},
        // Not said from the screen: a source that is no table or pronoun, a
        // page that is not about the steady state.
        {"ctrl_zn_reaction",
         "what integral time comes out of the plant?",
         {"ask what integral time comes out of the plant?"}},
        {"ctrl_dc_gain", "what is the output in steady state?", {"ask what is the output in steady state?"}},
    });
}

// A page described as going one way between two things opens the page that
// goes that way, never its reverse; where only the reverse is named, the
// command is refused with it. Names that say no way are not touched.
TEST(OpenClauses, TheReverseOfAWayNeverOpens) {
    expect_page_plans({
        {"", "open the page that turns a z-plane pole into an s-plane one", {"open control_systems/ctrl_z_to_s_pole"}},
        {"",
         "take me to the page that converts a z-plane pole back to the s-plane",
         {"open control_systems/ctrl_z_to_s_pole"}},
        {"",
         "take me to the page that maps an s-plane pole onto the z-plane",
         {"open control_systems/ctrl_s_to_z_pole"}},
        {"",
         "i need the one that converts standard PID gains to parallel ones",
         {"open control_systems/ctrl_pid_standard_to_parallel"}},
        {"",
         "open the page that gives standard-form PID from parallel gains",
         {"open control_systems/ctrl_pid_parallel_to_standard"}},
        {"", "open parallel to standard pid conversion", {"open control_systems/ctrl_pid_parallel_to_standard"}},
        {"", "open standard to parallel", {"open control_systems/ctrl_pid_standard_to_parallel"}},
        {"",
         "open the page that gets the damping ratio from the overshoot",
         {"open control_systems/ctrl_damping_from_overshoot"}},
        {"",
         "open the page that gives the overshoot from the damping ratio",
         {"open control_systems/ctrl_percent_overshoot"}},
        // A controllable canonical form is a state-space model: that page
        // turns a transfer function into state space.
        {"", "open the page that turns a transfer function into state space", {"open control_systems/ctrl_tf_to_ss"}},
        {"",
         "open the page that turns a damping ratio into the logarithmic decrement",
         {},
         {},
         "no capability does \"turns a damping ratio into the logarithmic decrement\": Damping ratio from the "
         "logarithmic decrement goes the other way"},
    });
}

// A discrete thing is one in z and a continuous one in s, so a way said in
// those words has the same ends as one said with the planes.
TEST(OpenClauses, DiscreteAndContinuousAreTheWaysEnds) {
    expect_page_plans({
        {"", "open the page that maps a discrete pole to the s-plane", {"open control_systems/ctrl_z_to_s_pole"}},
        {"",
         "take me to the one that turns a discrete pole into a continuous one",
         {"open control_systems/ctrl_z_to_s_pole"}},
        {"", "open the page that maps a continuous pole to the z-plane", {"open control_systems/ctrl_s_to_z_pole"}},
        {"",
         "go to the page that maps a pole from the s-plane to the discrete plane",
         {"open control_systems/ctrl_s_to_z_pole"}},
        {"",
         "open the page that converts a state-space model to a transfer function",
         {"open control_systems/ctrl_ss_to_tf"}},
    });
}

// "how many" asks for a count: a value that is a number of the things
// named, or a whole number of them, answers it; the list of the things is
// never said for it. A count of
// something the page shows but does not count is refused, one of something
// it does not show goes to the question reader.
TEST(ScreenAnswers, HowManyIsAnsweredByACountOnly) {
    expect_page_plans({
        {"ctrl_breakaway_points", "how many breakaway points does this locus have?", {}, "The number of points is 1."},
        {"ctrl_locus_asymptotes", "how many asymptotes?", {}, "The number of asymptotes is 3."},
        {"ctrl_routh_hurwitz",
         "how many roots are in the right half-plane?",
         {},
         "The number of roots in the right half plane is 0."},
        {"ctrl_pole_stability",
         "how many poles are there?",
         {},
         {},
         "the page shows no count of the poles (poles); ask for the value itself"},
        {"ctrl_breakaway_points", "how many zeros does it have?", {"ask how many zeros does it have?"}},
        // A whole number whose meaning names the things counts them; two such say which.
        {"ctrl_nyquist",
         "how many closed-loop poles are in the right half plane?",
         {},
         "The closed-loop poles in the right half plane are 0."},
        {"ctrl_nyquist",
         "how many poles are in the right half plane?",
         {},
         "Which one: open-loop poles in the right half plane, closed-loop poles in the right half plane?"},
        // The list of the poles is no count of them.
        {"ctrl_lqr",
         "how many closed-loop poles are there?",
         {},
         {},
         "the page shows no count of the closed-loop poles (poles); ask for the value itself"},
    });
}

// A decimal typed without the zero before its point is planned with it, as
// one value and inside a list; a bound is named with it.
TEST(SetClauses, DecimalsWithoutTheirLeadingZero) {
    expect_page_plans({
        {"ctrl_resonant_peak", "zeta .3", {"set zeta 0.3"}},
        {"ctrl_resonant_peak", "set zeta to .3", {"set zeta 0.3"}},
        {"ctrl_lqr", "R = .5", {"set R 0.5"}},
        {"ctrl_lqr", "set R to 0.25", {"set R 0.25"}},
        {"ctrl_routh_hurwitz", "coefficients 1 .5 .25", {"set coefficients 1, 0.5, 0.25"}},
        {"ctrl_resonant_peak", "zeta -.3", {}, {}, "zeta would be -0.3, but it must be greater than 0"},
    });
    for (const auto& [typed, full] : std::initializer_list<std::pair<const char*, const char*>>{
             {".3", "0.3"}, {"-.3", "-0.3"}, {"5.", "5"}, {"0.5", "0.5"}, {"12", "12"}, {"1e-3", "1e-3"}, {".", "."}})
        EXPECT_EQ(full_decimal(typed), full) << typed;
}

// "z-domain" and "discrete-time" name the value in z as "in z" and
// "discrete" do; "s-domain" names no value of a page of values in z.
TEST(ScreenAnswers, DomainWordsNameTheVariable) {
    expect_page_plans({
        {"ctrl_c2d_zoh", "read out the z-domain denominator", {}, "The denominator in z is [1, -0.606531]."},
        {"ctrl_c2d_zoh", "what's the z domain numerator?", {}, "The numerator in z is [0, 0.393469]."},
        {"ctrl_tustin", "give me the discrete-time denominator", {}, "The denominator in z is [1, -0.904762]."},
        {"ctrl_c2d_zoh", "what is the s-domain denominator?", {"ask what is the s-domain denominator?"}},
    });
}

// Commands that must plan as given or be refused with a refusal that begins
// with the given words (the help quoted after "Not understood" is long).
struct FireCase {
    const char* key;
    const char* command;
    std::vector<std::string> plan;  // expected when `refusal` is empty
    std::string refusal = {};       // the beginning of the refusal
};

void expect_fire_cases(std::initializer_list<FireCase> cases) {
    for (const FireCase& c : cases) {
        const CommandPlan got = interpret_command(c.command, computed_report(c.key));
        const std::string where = std::string(c.key) + ": " + c.command;
        if (!c.refusal.empty()) {
            ASSERT_TRUE(got.refused()) << where << " planned "
                                       << testing::PrintToString(plan_texts(got.plan()->actions));
            EXPECT_TRUE(got.refusal()->starts_with(c.refusal)) << where << ": " << *got.refusal();
            continue;
        }
        ASSERT_FALSE(got.refused()) << where << ": " << *got.refusal();
        EXPECT_EQ(plan_texts(got.plan()->actions), c.plan) << where;
    }
}

// A choice input is set by its option said with nothing else but small
// words, words of its meaning and a lead ("switch to", "make it"); an
// option the input lacks, other words, or a question never choose.
TEST(ChoiceClauses, TheOptionSaidAlone) {
    expect_fire_cases({
        {"ctrl_zn_ultimate", "PI controller please", {"set controller PI"}},
        {"ctrl_zn_ultimate", "I'd like the PID one", {"set controller PID"}},
        {"ctrl_cohen_coon", "switch to the PID one", {"set controller PID"}},
        {"ctrl_zn_from_plant", "a P controller instead", {"set controller P"}},
        {"ctrl_zn_reaction", "PID controller, then compute", {"set controller PID", "compute"}},
        {"ctrl_zn_reaction", "make it PID", {"set controller PID"}},
        {"ctrl_error_constants", "use a ramp input", {"set input ramp"}},
        {"ctrl_error_constants", "try it with a parabola", {"set input parabola"}},
        {"ctrl_feedback_connection", "make it positive feedback", {"set sign positive"}},
        {"ctrl_feedback_connection", "positive feedback please", {"set sign positive"}},
        // A condition said in its own clause before the question chooses.
        {"ctrl_error_constants", "with a ramp input, what's the steady-state error?", {"set input ramp"}},
        {"ctrl_error_constants",
         "with den s^3 + 3s^2 + 2s and a ramp input, what is the error?",
         {"set den 1, 3, 2, 0", "set input ramp"}},
        {"ctrl_zn_ultimate", "with a PI controller, what is Kp?", {"set controller PI"}},
        // Must not fire.
        {"ctrl_cohen_coon", "PD controller please", {}, "\"PD\" is not a choice of controller"},
        {"ctrl_zn_reaction", "try PD", {}, "\"PD\" is not a choice of controller"},
        {"ctrl_zn_ultimate", "PI tuning rules please", {}, "Not understood"},
        {"ctrl_error_constants", "switch to the cubic one", {}, "no capability matches"},
        {"ctrl_feedback_connection", "is the feedback positive?", {"ask is the feedback positive?"}},
    });
}

// An option said by its meaning chooses it as its name does: a controller
// by its terms ("proportional-integral", "a three-term controller", "P
// only"), a test input by what it holds constant or its shape, the feedback
// sign by "regenerative"; a settling band by "criterion" after a verb of
// choosing. A controller the choice lacks ("proportional-derivative", a lone
// "PD") is refused with the options; the same words where no choice offers
// them ("the proportional gain", "the velocity form") choose nothing.
TEST(ChoiceClauses, OptionsSaidByTheirMeaning) {
    expect_fire_cases({
        {"ctrl_zn_ultimate", "proportional-integral please", {"set controller PI"}},
        {"ctrl_zn_reaction", "switch to proportional plus integral", {"set controller PI"}},
        {"ctrl_cohen_coon", "use proportional-integral-derivative control", {"set controller PID"}},
        {"ctrl_zn_ultimate", "a three-term controller", {"set controller PID"}},
        {"ctrl_zn_ultimate", "use pure proportional control", {"set controller P"}},
        {"ctrl_zn_ultimate", "proportional control only", {"set controller P"}},
        {"ctrl_cohen_coon", "switch to P-only control", {"set controller P"}},
        {"ctrl_zn_ultimate", "P only please", {"set controller P"}},
        {"ctrl_zn_ultimate", "full PID", {"set controller PID"}},
        {"ctrl_zn_ultimate", "I'd rather have PI control", {"set controller PI"}},
        {"ctrl_error_constants", "use a constant-velocity input", {"set input ramp"}},
        {"ctrl_error_constants", "a constant acceleration input", {"set input parabola"}},
        {"ctrl_error_constants", "use a parabolic input", {"set input parabola"}},
        {"ctrl_error_constants", "use a position input", {"set input step"}},
        {"ctrl_error_constants", "switch to a unit ramp", {"set input ramp"}},
        {"ctrl_feedback_connection", "make it regenerative feedback", {"set sign positive"}},
        {"ctrl_settling_time", "switch to the 5% criterion", {"set band 0.05"}},
        {"ctrl_true_settling_time", "go with a 2 percent band", {"set band 0.02"}},
        {"ctrl_settling_time", "the 5% criterion please", {"set band 0.05"}},
        {"ctrl_true_settling_time", "the 2 % band", {"set band 0.02"}},
        // Must not choose.
        {"ctrl_cohen_coon",
         "proportional-derivative please",
         {},
         "\"PD\" is not a choice of controller: it is one of P, PI, PID"},
        {"ctrl_zn_ultimate", "switch to PD", {}, "\"PD\" is not a choice of controller: it is one of P, PI, PID"},
        {"ctrl_zn_ultimate", "go with plain PD control", {}, "\"PD\" is not a choice of controller"},
        {"ctrl_zn_ultimate", "add derivative action", {}, "the controller type is PID, which has derivative action"},
        {"ctrl_discrete_pid", "set the proportional gain to 3", {"set Kp 3"}},
        {"ctrl_discrete_pid", "open the velocity form", {"open control_systems/ctrl_discrete_pid"}},
        {"ctrl_lqr", "use a PD controller", {}, "no capability matches"},
        {"ctrl_error_constants", "use an impulse input", {}, "\"impulse\" is not a choice of input"},
        {"ctrl_error_constants", "set A to 2, then use a unit ramp", {}, "\"unit ramp\" says more than a choice"},
    });
    expect_page_plans({{"ctrl_zn_ultimate", "what is the proportional gain?", {}, "The proportional gain is 6."}});
}

// An ordinal before the words of a whole-number input sets it, within the
// input's bounds; before any other words (a figure) it is not a setting.
// "go to sample N" and "start from ..." set the input named and the
// initial state.
TEST(SetClauses, OrdinalsMovesAndStartingStates) {
    expect_fire_cases({
        {"ctrl_discrete_step", "the third sample", {"set k 3"}},
        {"ctrl_discrete_step", "jump to the 20th sample", {"set k 20"}},
        {"ctrl_discrete_step", "the first sample", {"set k 1"}},
        {"ctrl_pade", "second order please", {"set n 2"}},
        {"ctrl_pade", "use a third-order approximation", {"set n 3"}},
        {"ctrl_pade", "make it fourth order", {"set n 4"}},
        {"ctrl_pade", "seventh order please", {}, "n would be 7, but it must be at most 6"},
        {"ctrl_pade", "show the third figure", {"figure 3"}},
        {"ctrl_discrete_step", "enlarge the second figure", {"enlarge 2"}},
        {"ctrl_discrete_step", "go to sample 10", {"set k 10"}},
        {"ctrl_discrete_step", "jump to sample 800", {}, "k would be 800, but it must be at most 500"},
        {"ctrl_discrete_step", "go to the figures tab", {"tab figures"}},
        {"ctrl_discrete_step", "go to figure 2", {"figure 2"}},
        {"", "go to sample 10", {}, "no capability matches"},
        {"ctrl_ss_response", "start from x0 = [1, 0]", {"set x0 1, 0"}},
        {"ctrl_ss_response", "start from [0, 1]", {"set x0 0, 1"}},
        {"ctrl_ss_response", "start the state at (2, -1)", {"set x0 2, -1"}},
        {"ctrl_ss_response", "start from the origin", {}, "x0 takes numbers"},
        {"ctrl_ss_response", "start recording to a.mp4", {"record start a.mp4"}},
    });
}

// A move back to a value sets the input named before "back" (or after
// "return"); "back" alone goes to the worked example's value. Words that
// name no input (a tab, the home screen, the defaults) are not a setting.
TEST(SetClauses, MovesBackToAValue) {
    expect_fire_cases({
        {"ctrl_kalman_bucy", "V to 4, compute, then V back to 1", {"set V 4", "compute", "set V 1"}},
        {"ctrl_kalman_bucy", "put V back to 2", {"set V 2"}},
        {"ctrl_kalman_bucy", "V back at 0.5", {"set V 0.5"}},
        {"ctrl_kalman_bucy", "return V to 1", {"set V 1"}},
        {"ctrl_kalman_bucy", "move the measurement noise variance back to 0.3", {"set V 0.3"}},
        {"ctrl_s_to_z_pole", "bring T back to 200 ms", {"set T 0.2"}},
        {"ctrl_discrete_step", "k back to 2 please", {"set k 2"}},
        // Without a value: the worked example's, after any change.
        {"ctrl_first_order_step", "double tau, compute, then put tau back", {"set tau 10", "compute", "set tau 5"}},
        {"ctrl_kalman_bucy", "set V to 5, then bring it back", {"set V 5", "set V 1"}},
        {"ctrl_kalman_bucy", "put V back to its original value", {"set V 1"}},
        {"ctrl_kalman_bucy", "put back the measurement noise variance", {"set V 1"}},
        // Bounds and names still hold.
        {"ctrl_discrete_step", "k back to 900", {}, "k would be 900, but it must be at most 500"},
        {"ctrl_kalman_bucy", "V back to the old value", {}, "Not understood"},
        // Must not fire.
        {"ctrl_lqr", "go back to the inputs", {"tab inputs"}},
        {"ctrl_lqr", "back to the defaults", {"reset"}},
        {"ctrl_lqr", "back to the home screen please", {"home"}},
        {"ctrl_kalman_bucy", "put it back", {"close"}},
        {"ctrl_kalman_bucy", "bring it back", {}, "Not understood"},
        {"ctrl_kalman_bucy", "return to the figures", {"tab figures"}},
    });
}

// A value asked at a place of a counted input ("at the third sample", "at
// sample 4") sets that input and says the value from the run there; a place
// out of the input's bounds refuses, and a place of no counted input (a
// frequency) or words that name no value are not this question.
TEST(SetClauses, AValueAskedAtASample) {
    expect_page_plans({
        {"ctrl_discrete_step", "output at the third sample?", {"set k 3"}, "The output at sample k is 0.875."},
        {"ctrl_discrete_step", "what is the output at sample 4?", {"set k 4"}, "The output at sample k is 0.9375."},
        {"ctrl_discrete_step", "value at the 5th step", {"set k 5"}, "The output at sample k is 0.96875."},
        {"ctrl_discrete_step", "and the response at the first sample?", {"set k 1"}, "The output at sample k is 0.5."},
        {"ctrl_discrete_step", "the 5th step", {"set k 5"}},
        {"ctrl_discrete_step", "output at the 600th sample?", {}, {}, "k would be 600, but it must be at most 500"},
        // Must not fire: the value on screen, a frequency, a step size.
        {"ctrl_discrete_step", "what is the output?", {}, "The output at sample k is 0.75."},
        {"ctrl_bode_point", "set w to 2 rad/s, then what's the phase", {"set w 2"}, "The phase is -153.435 degrees."},
        {"ctrl_discrete_step", "set the step size to 3", {"set A 3"}},
    });
}

// A job said with its verb opens the page that does it, never its reverse;
// a method named after "with" is the page; a job of too few words, or one
// about the open page, opens nothing.
TEST(OpenClauses, AJobSaidWithItsVerb) {
    expect_fire_cases({
        {"", "turn a TF into state space", {"open control_systems/ctrl_tf_to_ss"}},
        {"", "convert a transfer function to state space", {"open control_systems/ctrl_tf_to_ss"}},
        {"", "turn my state-space model into a transfer function", {"open control_systems/ctrl_ss_to_tf"}},
        {"", "check if my loop is stable with Routh", {"open control_systems/ctrl_routh_hurwitz"}},
        {"", "I want to tune a PI controller with SIMC", {"open control_systems/ctrl_simc_pi"}},
        {"", "map an s-plane pole to the z-plane", {"open control_systems/ctrl_s_to_z_pole"}},
        {"", "map a z-plane pole to the s-plane", {"open control_systems/ctrl_z_to_s_pole"}},
        {"", "I want to place the poles with Ackermann", {"open control_systems/ctrl_ackermann"}},
        {"",
         "turn a transfer function into state space and set den to 1, 3, 2",
         {"open control_systems/ctrl_tf_to_ss", "set den 1, 3, 2"}},
        // Must not fire.
        {"", "turn off dark mode", {"theme light"}},
        {"",
         "I want to discretise my plant",
         {},
         "Nothing was done: \"I want to discretise my plant\" describes more than one capability"},
        {"ctrl_lqr", "check if it is stable", {}, "Not understood"},
    });
}

// A word of the most asks for the value the page calls the maximum.
TEST(ScreenAnswers, WordsOfTheMostNameTheMaximum) {
    expect_page_plans({
        {"ctrl_lead_max_phase", "what is the most phase lead?", {}, "The maximum phase lead is 53.1301 degrees."},
        {"ctrl_lead_max_phase", "what's the largest lead?", {}, "The maximum phase lead is 53.1301 degrees."},
        {"ctrl_stable_gain_range", "what's the largest stable gain?", {}, "The critical gain is 6."},
    });
}

// A polynomial named by its role or its owner ("characteristic", "my")
// that its input's meaning lacks sets the one polynomial input whose other
// words are named; a word of time before the value is none of it. A role
// word never picks among inputs that are not polynomials.
TEST(SetClauses, APolynomialNamedByItsRole) {
    expect_page_plans({
        {"ctrl_jury_test", "characteristic polynomial is z^2 - z + 0.5", {"set coefficients 1, -1, 0.5"}},
        {"ctrl_jury_test", "my characteristic polynomial is z^3 - 0.2", {"set coefficients 1, 0, 0, -0.2"}},
        {"ctrl_jury_test", "the char polynomial is (z-0.5)(z+0.2)", {"set coefficients 1, -0.3, -0.1"}},
        {"ctrl_jury_test", "the polynomial is now z^2 + 0.1z - 0.2", {"set coefficients 1, 0.1, -0.2"}},
        {"ctrl_routh_hurwitz", "characteristic polynomial is s^3 + 2s^2 + 3s + 1", {"set coefficients 1, 2, 3, 1"}},
        {"ctrl_pole_stability", "my characteristic polynomial is s^2 + 4s + 3", {"set den 1, 4, 3"}},
        {"ctrl_jury_test",
         "characteristic polynomial is (z+1)/(z-2)",
         {},
         {},
         "coefficients takes the coefficients of one polynomial, not a quotient"},
    });
}

// "G1 should be ...", "the polynomial ought to be ...": a wish or a duty
// before "be" joins the name to its value, for a whole transfer function as
// for one polynomial; a polynomial typed with superscript powers follows its
// input's name straight away. A quotient for one polynomial, a function
// named for no pair, or "it" with two functions on the page set nothing.
TEST(SetClauses, ValuesSaidAsWhatAnInputShouldBe) {
    expect_page_plans({
        {"ctrl_parallel_connection", "G1 should be (s+2)/(s^2+2s+5)", {"set num1 1, 2", "set den1 1, 2, 5"}},
        {"ctrl_series_connection", "G2 ought to be 5/(s+5)", {"set num2 5", "set den2 1, 5"}},
        {"ctrl_feedback_connection", "H needs to be 1/(s+10)", {"set num_h 1", "set den_h 1, 10"}},
        {"ctrl_feedback_connection", "the forward path should be 5/(s(s+1))", {"set num_g 5", "set den_g 1, 1, 0"}},
        {"ctrl_discrete_dc_gain", "the plant should be 0.2/(z-0.8)", {"set num 0.2", "set den 1, -0.8"}},
        {"ctrl_routh_hurwitz", "the polynomial must be s^2 + 2s + 1", {"set coefficients 1, 2, 1"}},
        {"ctrl_routh_hurwitz", "char poly should be s^4 + 3s^3 + 3s^2 + 2s + 1", {"set coefficients 1, 3, 3, 2, 1"}},
        {"ctrl_peak_time", "zeta should be 0.7", {"set zeta 0.7"}},
        {"ctrl_jury_test", "polynomial z\u00B3 - 0.5z\u00B2 + 0.1", {"set coefficients 1, -0.5, 0, 0.1"}},
        {"ctrl_routh_hurwitz", "polynomial s\u00B3 + 4s\u00B2 + 5s + 2", {"set coefficients 1, 4, 5, 2"}},
        {"ctrl_parallel_connection",
         "the plant should be 1/(s+2)",
         {},
         {},
         "which transfer function? The page takes G1 (num1, den1), G2 (num2, den2)"},
        {"ctrl_routh_hurwitz",
         "the polynomial should be (s+1)/(s+2)",
         {},
         {},
         "coefficients takes the coefficients of one polynomial, not a quotient"},
        {"ctrl_peak_time", "zeta should be 1.5", {}, {}, "zeta would be 1.5, but it must be less than 1"},
    });
    expect_not_understood(
        {{"ctrl_parallel_connection", "it should be 1/(s+2)"}, {"ctrl_dc_gain", "the weather should be 2/(s+1)"}});
    // A superscript on another letter begins no polynomial.
    const CommandPlan other = interpret_command("polynomial x\u00B2 + 1", computed_report("ctrl_routh_hurwitz"));
    if (!other.refused()) {
        for (const std::string& line : plan_texts(other.plan()->actions))
            EXPECT_FALSE(line.starts_with("set ")) << line;
    }
}

// "look at 0.5 Hz instead": a look at a quantity with its unit sets the
// page's time or frequency variable, in that input's unit; a unit no such
// input takes is refused, and a look at anything else sets nothing. A wish
// before a change ("give me 10 % more Kp", "I want a bit more damping") is
// the change.
TEST(ChangeClauses, LooksAtAQuantityAndWishedChanges) {
    expect_page_plans({
        {"ctrl_first_order_freq", "look at 0.5 Hz instead", {"set w 3.141592653589793"}},
        {"ctrl_second_order_freq", "look at 2 rad/s instead", {"set w 2"}},
        {"ctrl_step_response", "look at 3 s instead", {"set t 3"}},
        {"ctrl_step_response", "look at 750 ms now", {"set t 0.75"}},
        {"ctrl_bode_point",
         "look at 3 s instead",
         {},
         {},
         "no time or frequency input of this page takes 3 s: its inputs are num, den, w"},
        {"ctrl_pid_closed_loop", "give me 10 % more Kp", {"set Kp 3.3"}},
        {"ctrl_pid_closed_loop", "give me 10% less Kp", {"set Kp 2.7"}},
        {"ctrl_pid_closed_loop", "give me 20 % more Ki", {"set Ki 2.4"}},
        {"ctrl_peak_time", "I want a bit more damping", {"set zeta 0.66"}},
        {"ctrl_zoh_first_order", "take 20 ms off the sampling time", {"set T 0.48"}},
        // What happened to a value, said in the past, is the change.
        {"ctrl_zn_ultimate", "Ku went up 20%", {"set Ku 12"}},
        {"ctrl_zn_ultimate", "Ku rose by 20%", {"set Ku 12"}},
        {"ctrl_zn_ultimate", "Pu dropped by one second", {"set Pu 3"}},
        // A correction of a value said before, and a moment later or earlier.
        {"ctrl_zn_ultimate", "Ku was actually 20 % higher", {"set Ku 12"}},
        {"ctrl_zn_ultimate", "Pu was really one second shorter", {"set Pu 3"}},
        {"ctrl_first_order_step", "make t 2 s later", {"set t 7"}},
        {"ctrl_first_order_step", "make t 1 s earlier", {"set t 4"}},
    });
    expect_not_understood({{"ctrl_bode_point", "look at the phase"}});
    // "give me" before an output still asks for it, never changes an input.
    const CommandPlan asked = interpret_command("give me the peak time", computed_report("ctrl_peak_time"));
    ASSERT_FALSE(asked.refused());
    EXPECT_TRUE(asked.plan()->actions.empty());
}

// "I have a state matrix and want its eigenvalues": a sentence that says
// the job in mind opens the one capability whose name and purpose hold its
// words; what one has and then wants goes that way, never to the page that
// goes back. Pages that fit alike refuse the sentence, naming them; a job
// with a value, a question, or of words that name the open page is left to
// the other readers.
TEST(OpenClauses, AJobInMindOpensTheCapabilityThatDoesIt) {
    expect_page_plans({
        {"",
         "I want to build the speed transfer function of a DC motor from its inertia and resistance",
         {"open control_systems/ctrl_dc_motor"}},
        {"",
         "I measured a step response with some overshoot and need a second order model fitted to it",
         {"open control_systems/ctrl_identify_second_order"}},
        {"", "I have a state matrix and want its eigenvalues", {"open control_systems/ctrl_ss_eigenvalues"}},
        {"",
         "I have a mass, a spring and a damper and want the natural frequency",
         {"open control_systems/ctrl_mass_spring_damper"}},
        {"", "I need the gain and phase margins of my loop", {"open control_systems/ctrl_stability_margins"}},
        {"",
         "I have ultimate gain and period from a test and need PID settings",
         {"open control_systems/ctrl_zn_ultimate"}},
        {"", "I have a state space model and need its transfer function", {"open control_systems/ctrl_ss_to_tf"}},
        {"", "I have the overshoot and want the damping ratio", {"open control_systems/ctrl_damping_from_overshoot"}},
        {"", "I have the damping ratio and want the overshoot", {"open control_systems/ctrl_percent_overshoot"}},
        {"", "I have a z-plane pole and need the s-plane pole", {"open control_systems/ctrl_z_to_s_pole"}},
        // The s of G(s) in every purpose is no s-plane; an end said in the
        // purpose ("maps a continuous pole s to the discrete pole") counts.
        {"", "I have an s-plane pole and need the z-plane pole", {"open control_systems/ctrl_s_to_z_pole"}},
        {"", "I have a continuous pole and need the discrete pole", {"open control_systems/ctrl_s_to_z_pole"}},
        {"", "I have a discrete pole and want the continuous pole", {"open control_systems/ctrl_z_to_s_pole"}},
        {"", "I have a transfer function and need a state-space model", {"open control_systems/ctrl_tf_to_ss"}},
        {"ctrl_peak_time",
         "I have a state matrix and want its eigenvalues",
         {"open control_systems/ctrl_ss_eigenvalues"}},
    });
    for (const char* command :
         {"need the discrete version of my plant", "I have a discrete transfer function and need the continuous one"}) {
        const CommandPlan got = interpret_command(command, computed_report(""));
        ASSERT_TRUE(got.refused()) << command;
        EXPECT_TRUE(got.refusal()->find("discret") != std::string::npos) << *got.refusal();
    }
    // "place" is a word of "Pole placement by Ackermann's formula" as much
    // as "places" is one of the deadbeat page's purpose.
    const CommandPlan placing = interpret_command("I want to place poles with state feedback", computed_report(""));
    ASSERT_TRUE(placing.refused());
    EXPECT_NE(placing.refusal()->find("Ackermann"), std::string::npos) << *placing.refusal();
    // "controllable" is no word of "continuous", nor "know whether" one of
    // the page that tells whether P is positive definite.
    const CommandPlan pair =
        interpret_command("I have A and B and want to know whether the pair is controllable", computed_report(""));
    if (!pair.refused()) {
        for (const std::string& line : plan_texts(pair.plan()->actions))
            EXPECT_TRUE(line == "open control_systems/ctrl_controllability" || !line.starts_with("open ")) << line;
    }
    // Not jobs: a value, a question, a change of the open page, no words of a capability.
    for (const auto& [key, command] : std::initializer_list<std::pair<const char*, const char*>>{
             {"", "I have a state matrix of 2 by 2 and want its eigenvalues"},
             {"", "I have a state matrix and want its eigenvalues?"},
             {"", "I have a question"},
             {"", "I want to go home"},
             {"", "I have a plant in s and want it in z"},
             {"ctrl_peak_time", "I want to see the figures"},
             {"ctrl_peak_time", "I need more damping"}}) {
        const CommandPlan got = interpret_command(command, computed_report(key));
        if (got.refused()) continue;
        for (const std::string& line : plan_texts(got.plan()->actions))
            EXPECT_FALSE(line.starts_with("open ")) << key << ": " << command << ": " << line;
    }
}

// A capability's name said alone on a capability page, slips and all,
// opens it when it names nothing of the page; a name of the page's own
// quantities, or one that fits several, opens none.
TEST(OpenClauses, ANameSaidAloneOnAPage) {
    expect_page_plans({
        {"ctrl_peak_time", "cohen coon tunning", {"open control_systems/ctrl_cohen_coon"}},
        {"ctrl_observability", "obsever gain pls", {"open control_systems/ctrl_observer_gain"}},
        {"", "obsever gain pls", {"open control_systems/ctrl_observer_gain"}},
    });
    for (const auto& [key, command] :
         std::initializer_list<std::pair<const char*, const char*>>{{"ctrl_peak_time", "step response"},
                                                                    {"ctrl_peak_time", "settling time"},
                                                                    {"ctrl_lqr", "observer gain by pole placement"}}) {
        const CommandPlan got = interpret_command(command, computed_report(key));
        if (got.refused()) continue;
        for (const std::string& line : plan_texts(got.plan()->actions))
            EXPECT_FALSE(line.starts_with("open ")) << key << ": " << command << ": " << line;
    }
}

// A change or a setting supposed in a question ("what if ...") is planned as
// that change or setting; a supposition no reader plans is not.
TEST(ChangeClauses, SuppositionsAreChanges) {
    expect_page_plans({
        {"ctrl_zn_ultimate", "what if Ku were three times bigger", {"set Ku 30"}},
        {"ctrl_zn_ultimate", "what if Ku was 12?", {"set Ku 12"}},
        {"ctrl_zn_ultimate", "what if the ultimate period were twice as long", {"set Pu 8"}},
        {"ctrl_zn_ultimate", "what if we doubled Ku", {"set Ku 20"}},
        {"ctrl_zn_ultimate", "what if we switched to PI", {"set controller PI"}},
        // A share of the value, read by the step that reads it in a command.
        {"ctrl_first_order_step", "what if tau were a third of what it is?", {"set tau 1.66666666666667"}},
        // A change said in the passive is the command its verb says.
        {"ctrl_zn_ultimate", "what if the ultimate period were doubled?", {"set Pu 8"}},
        {"ctrl_zn_ultimate", "what if Ku was increased by 20 %", {"set Ku 12"}},
        {"ctrl_zn_ultimate", "what if we quadrupled Ku", {"set Ku 40"}},
        // An assignment supposed.
        {"ctrl_nyquist", "what if K = 4?", {"set K 4"}},
        {"ctrl_first_order_step", "what if tau = 2 s", {"set tau 2"}},
    });
    for (const char* command : {"what if Ku were bigger than Pu", "what if I want the overshoot",
                                "what if it were doubled?", "what if X = 4?", "what if Ku = Pu?"}) {
        EXPECT_FALSE(plans_a_setting(interpret_command(command, computed_report("ctrl_zn_ultimate")).plan()))
            << command;
    }
}

// A sampling rate scaled by a verb scales the sampling period by the inverse;
// a period scaled stays a period.
TEST(ChangeClauses, SamplingRateScaledByAVerb) {
    expect_page_plans({
        {"ctrl_tustin", "halve the sampling rate", {"set T 0.2"}},
        {"ctrl_tustin", "double our sample frequency", {"set T 0.05"}},
        {"ctrl_tustin", "triple the sampling rate", {"set T 0.0333333333333333"}},
        {"ctrl_tustin", "treble the sampling rate", {"set T 0.0333333333333333"}},
        {"ctrl_tustin", "quadruple the sampling rate", {"set T 0.025"}},
        {"ctrl_tustin", "halve the sampling period", {"set T 0.05"}},
    });
}

// A start said by inputs' names and numbers on a page with no initial-state
// input sets those inputs; a name several inputs share is the previous
// value's; a start with no name or no number is not read so.
TEST(SetClauses, StartSaidByNames) {
    expect_page_plans({
        {"ctrl_kalman_scalar_step", "start from estimate 1 with variance 0.5", {"set x 1", "set P 0.5"}},
        {"ctrl_kalman_scalar_step", "start with an estimate of 3", {"set x 3"}},
    });
    for (const char* command : {"start from scratch", "begin with 3", "start from estimate"}) {
        EXPECT_FALSE(plans_a_setting(interpret_command(command, computed_report("ctrl_kalman_scalar_step")).plan()))
            << command;
    }
}

// A share said right before a comparative adds or takes off that share of
// the value on screen: "a third bigger", "a quarter smaller", "half again as
// large". A size word alone is no figure command on a page whose figures
// hold none of the words, so it is never refused as a figure title; "half
// again as small" says no factor and a share against another value compares.
TEST(ChangeClauses, SharesSaidBeforeAComparative) {
    const char* cc = "ctrl_cohen_coon";  // tau is 10, theta 2
    expect_page_plans({
        {cc, "make tau a third bigger", {"set tau 13.3333333333333"}},
        {cc, "make tau a quarter smaller", {"set tau 7.5"}},
        {cc, "make theta a fifth larger", {"set theta 2.4"}},
        {cc, "make tau two fifths less", {"set tau 6"}},
        {cc, "make tau half again as large", {"set tau 15"}},
        {cc, "make the time constant a half longer", {"set tau 15"}},
        {cc, "make tau a tad bigger", {"set tau 11"}},
        // The share after "by", and a share said last, are read as before.
        {cc, "make tau bigger by a quarter", {"set tau 12.5"}},
        {cc, "make tau a tenth", {"set tau 1"}},
        // A figure named with a size word still enlarges.
        {"ctrl_pade", "make figure 2 bigger", {"enlarge 2"}},
    });
    expect_refused_with({
        {cc, "make tau half again as small", "\"half again as small\" says no factor"},
        {cc, "make tau half again as large as theta", "compares with another value"},
    });
    // A share that is no fraction ("four quarters"), one against another
    // value, or a size word no reader takes is refused, never as a figure
    // title.
    for (const char* said :
         {"make tau four quarters bigger", "make tau a third bigger than theta", "make tau the loudest bigger"}) {
        const CommandPlan plan = interpret_command(said, computed_report(cc));
        ASSERT_TRUE(plan.refused()) << said;
        EXPECT_EQ(plan.refusal()->find("figure is titled"), std::string::npos) << said << ": " << *plan.refusal();
    }
}

// A value said as what was measured ("new reading is 3.5", "the sensor now
// reads 5") sets the new measurement; the measurement noise variance, a
// reading of another kind ("take the next reading") or a page with no
// measurement takes none of them.
TEST(SetClauses, AValueSaidAsWhatWasMeasured) {
    const char* step = "ctrl_kalman_scalar_step";  // z is the new measurement, r its noise variance
    expect_page_plans({
        {step, "new reading is 3.5", {"set z 3.5"}},
        {step, "the measurement came in at 3.5", {"set z 3.5"}},
        {step, "the sensor now reads 5", {"set z 5"}},
        {step, "we measured minus 2.5", {"set z -2.5"}},
        {step, "the latest reading was 4 and compute", {"set z 4", "compute"}},
        // The noise variance is still named by its own words.
        {step, "the measurement noise variance is 0.5", {"set r 0.5"}},
    });
    // No word of measuring, or words besides the value.
    expect_not_understood({{step, "the new one is 3.5"}, {step, "the sensor reads 3.5 twice"}});
    // The measurement noise variance is no value measured.
    expect_refused({{"ctrl_kalman_bucy", "new reading is 3.5"}, {"ctrl_kalman_bucy", "we measured 3.5"}});
}

// A name said alone with a wish before it or a vague word after it ("i need
// the routh table thing"), or with a word of the capability's own key
// ("bode point"), opens the one capability it names; a name that several
// fit, or a vague word alone, opens none.
TEST(OpenClauses, ANameWithAWishOrAVagueWord) {
    expect_page_plans({
        {"", "i need the routh table thing", {"open control_systems/ctrl_routh_hurwitz"}},
        {"", "the jury test thing", {"open control_systems/ctrl_jury_test"}},
        {"", "give me the nyquist stuff", {"open control_systems/ctrl_nyquist"}},
        {"", "bode point", {"open control_systems/ctrl_bode_point"}},
        {"ctrl_lqr", "i want the cohen coon page", {"open control_systems/ctrl_cohen_coon"}},
    });
    for (const auto& [key, command] : std::initializer_list<std::pair<const char*, const char*>>{
             {"", "i need the lyapunov thing"},  // continuous and discrete
             {"", "the thing"},
             {"", "point"},
         }) {
        const CommandPlan got = interpret_command(command, computed_report(key));
        if (got.refused()) continue;
        for (const std::string& line : plan_texts(got.plan()->actions))
            EXPECT_FALSE(line.starts_with("open ")) << key << ": " << command << ": " << line;
    }
}

// A verb no list holds, said before the input with "up" or "down" ("knock
// wn down by 1"), is the verb of the change; without the particle, with a
// word of the window, or before no input, nothing is changed.
TEST(ChangeClauses, AnUnknownVerbWithUpOrDown) {
    expect_page_plans({
        {"ctrl_second_order_step", "knock wn down by 1", {"set wn 1"}},
        {"ctrl_second_order_step", "nudge zeta up a little", {"set zeta 0.55"}},
        {"ctrl_second_order_step", "crank the natural frequency up by 2", {"set wn 4"}},
        {"ctrl_zn_ultimate", "bump Ku up by 0.5", {"set Ku 10.5"}},
    });
    expect_refused({{"ctrl_second_order_step", "knock wn by 1"}, {"ctrl_second_order_step", "knock foo down by 1"}});
    // "scroll" moves the card, never the value.
    const CommandPlan scrolled = interpret_command("scroll wn down by 1", computed_report("ctrl_second_order_step"));
    if (!scrolled.refused()) {
        for (const std::string& line : plan_texts(scrolled.plan()->actions)) EXPECT_FALSE(line.starts_with("set "));
    }
}

// A matrix said row by row across clauses is one setting of the whole
// matrix, rows in any order; a row missing or said twice, rows of different
// lengths, one row alone, or a square matrix given too many rows refuse the
// command; rows with no matrix named are no setting.
TEST(SetClauses, AMatrixSaidRowByRow) {
    expect_page_plans({
        {"ctrl_ss_eigenvalues", "A first row 0 1, second row -2 -3", {"set A 0 1; -2 -3"}},
        {"ctrl_ss_eigenvalues", "row 1 of A is 0 1 and row 2 is -4 -5", {"set A 0 1; -4 -5"}},
        {"ctrl_ss_eigenvalues", "the first row of A is 1 2, the second row is 3 4", {"set A 1 2; 3 4"}},
        {"ctrl_ss_eigenvalues", "A's rows are 0 1 and -2 -3", {"set A 0 1; -2 -3"}},
        {"ctrl_ss_eigenvalues", "A second row -2 -3, first row 0 1", {"set A 0 1; -2 -3"}},
        {"ctrl_ss_eigenvalues",
         "A first row 0 1 0, second row 0 0 1, third row -6 -11 -6",
         {"set A 0 1 0; 0 0 1; -6 -11 -6"}},
        {"ctrl_ss_eigenvalues", "the rows of A are 0 1 and -2 -3, then compute", {"set A 0 1; -2 -3", "compute"}},
        {"ctrl_lqr", "Q first row 2 0, second row 0 3", {"set Q 2 0; 0 3"}},
        {"ctrl_ss_eigenvalues",
         "A first row 0 1, second row -2",
         {},
         {},
         "the rows of A differ in length: row 1 has 2 entries, row 2 has 1"},
        {"ctrl_ss_eigenvalues",
         "A first row 0 1, first row -2 -3",
         {},
         {},
         "the rows of A must be said from the first on, each once; row 1 is said twice"},
        {"ctrl_ss_eigenvalues",
         "A second row 1 2, third row 3 4",
         {},
         {},
         "the rows of A must be said from the first on, each once; row 1 is missing"},
        {"ctrl_ss_eigenvalues",
         "A's rows are 1 2 and 3 4 and 5 6",
         {},
         {},
         "A is square: it takes as many rows as a row has entries (3 rows of 2 said)"},
    });
    expect_refused({{"ctrl_ss_eigenvalues", "first row of A is 0 1"},
                    {"ctrl_lqr", "set Q to 2 0; 0 3 and R first row 1"},
                    {"ctrl_first_order_step", "first row 1 2, second row 3 4"}});
}

// A level in percent said in a name ("the 63.2 % time") names the input
// whose meaning holds that level, in settings and in changes; a percent
// after "by" with nothing after it stays the amount of the change, and a
// level that no input holds names none.
TEST(SetClauses, ALevelInTheNameNamesItsInput) {
    const char* two_point = "ctrl_fopdt_smith";  // t28 is 4 s, t63 is 10 s
    expect_page_plans({
        {two_point, "set the 63.2 % time to 13", {"set t63 13"}},
        {two_point, "set the 28.3% time to 4.5 s", {"set t28 4.5"}},
        {two_point, "increase the 28.3 % time by 2 s", {"set t28 6"}},
        {two_point, "the 63.2 % time was actually 3 s later", {"set t63 13"}},
        {two_point, "the 28.3 % time was 2 s earlier", {"set t28 2"}},
        {two_point, "make the 63.2 % time 2 s longer", {"set t63 12"}},
        {two_point, "increase the 63.2 % time by 5 %", {"set t63 10.5"}},
        {two_point, "increase t63 by 5 %", {"set t63 10.5"}},
        {two_point, "increase t28 by 28.3 %", {"set t28 5.132"}},
        {two_point,
         "set the time to 13",
         {},
         {},
         "\"time\" fits more than one input: t28 (time to 28.3 % of the change (s)), t63 (time to 63.2 % of the "
         "change (s)); name it by its symbol"},
    });
    expect_not_understood({{two_point, "set the 50 % time to 13"}});
    expect_refused({{two_point, "increase the 50 % time by 2 s"}});
}

// "what multiplies e[k-2]?" asks for the coefficient of that term; a term
// with its index is named whole, so e[k] is not also e[k-1] or e[k-2].
TEST(ScreenAnswers, TheCoefficientOfATermWithItsIndex) {
    const char* pid = "ctrl_discrete_pid";  // Kp 2, Ki 1, Kd 0.5, T 0.1
    expect_page_plans({
        {pid, "what multiplies e[k-2]?", {}, "The coefficient of e[k-2] is 5."},
        {pid, "what multiplies e[k-1]?", {}, "The coefficient of e[k-1] is -12."},
        {pid, "what multiplies e[k]?", {}, "The coefficient of e[k] is 7.1."},
        {pid, "what is the coefficient of e[k]?", {}, "The coefficient of e[k] is 7.1."},
        {pid, "what is the coefficient of e[k-2]?", {}, "The coefficient of e[k-2] is 5."},
    });
    expect_not_understood({{pid, "what multiplies e[k-3]?"}, {pid, "what multiplies Kp?"}});
}

// Commands that must set no input: refused, or planned without a setting.
void expect_no_setting(std::initializer_list<std::pair<const char*, const char*>> cases) {
    for (const auto& [key, command] : cases) {
        const CommandPlan got = interpret_command(command, computed_report(key));
        if (got.refused()) continue;
        for (const std::string& line : plan_texts(got.plan()->actions))
            EXPECT_FALSE(line.starts_with("set ")) << key << ": " << command << " planned " << line;
    }
}

// "wn needs to go up to 9", "let tau go to 3 s": an input said to move to a
// value is set to it, when the words before the verb name the input and
// "up" or "down" is the way from the value on screen; a move naming no
// input is a look at a point, a tab, or nothing.
TEST(SetClauses, AnInputSaidToMoveToAValue) {
    const char* step = "ctrl_second_order_step";
    expect_page_plans({
        {step, "wn needs to go up to 9", {"set wn 9"}},
        {step, "let wn go to 6", {"set wn 6"}},
        {step, "let the damping go down to 0.2", {"set zeta 0.2"}},
        {step, "zeta should drop to 0.1", {"set zeta 0.1"}},
        {"ctrl_fopdt_step", "the delay must rise to 4 s", {"set theta 4"}},
        {"ctrl_fopdt_step", "K should fall to 1", {"set K 1"}},
        // Not a move of an input.
        {step, "go to 3 s", {"set t 3"}},
        {step, "go to the figures", {"tab figures"}},
        {step, "wn needs to go up to 1", {}, {}, "wn is 2 now, and 1 is not more: to set it, say \"set wn to 1\""},
    });
    expect_no_setting({{step, "let it go to 4"}, {step, "the sun should go down to 3"}});
}

// "what about a ramp?": a follow-up naming an option of a choice alone,
// with at most the choice's noun or a word of a variant after it, chooses
// it; one that asks for a value with the option is answered for that
// option, and one naming no option of the page chooses nothing.
TEST(ChoiceClauses, AFollowUpNamingAnOption) {
    expect_page_plans({
        {"ctrl_error_constants", "what about a ramp?", {"set input ramp"}},
        {"ctrl_error_constants", "how about a parabola input", {"set input parabola"}},
        {"ctrl_error_constants", "what about the ramp case?", {"set input ramp"}},
        {"ctrl_zn_ultimate", "how about PI?", {"set controller PI"}},
        {"ctrl_zn_ultimate", "what about the PI version?", {"set controller PI"}},
        {"ctrl_zn_ultimate", "what about a PI controller instead?", {"set controller PI"}},
        {"ctrl_feedback_connection", "what about positive feedback?", {"set sign positive"}},
        // Must not choose.
        {"ctrl_zn_ultimate",
         "what about Kp for PI?",
         {},
         "Computed for controller = PI (the screen shows PID): The proportional gain is 4.5."},
        {"ctrl_error_constants",
         "what about the error for a ramp?",
         {},
         "The screen shows input = step, not ramp (say \"set input to ramp\" first)."},
    });
    expect_no_setting({{"ctrl_zn_ultimate", "what about PD?"},
                       {"ctrl_error_constants", "what about a cubic?"},
                       {"ctrl_second_order_step", "what about a ramp?"}});
}

// "look at the output 3 s later": a moment moved by a time, naming no
// input, moves the page's time variable; never a time constant, a dead time
// or the time of a peak, and never without a time said.
TEST(ChangeClauses, AMomentLaterMovesThePagesTime) {
    expect_page_plans({
        {"ctrl_second_order_step", "look at the output 3 s later", {"set t 4"}},  // t 1
        {"ctrl_second_order_step", "check the response half a second later", {"set t 1.5"}},
        {"ctrl_fopdt_step", "look at the output 2 s earlier", {"set t 4"}},  // t 6; tau and theta are times too
        {"ctrl_ss_response", "look 2 s later", {"set t 5"}},                 // t 3
        {"ctrl_first_order_step", "what is y 500 ms later?", {"set t 5.5"}},
    });
    expect_no_setting({
        {"ctrl_second_order_step", "look at the output later"},          // no amount
        {"ctrl_second_order_step", "look at the output 3 later"},        // no time
        {"ctrl_second_order_step", "look at the output 3 rad/s later"},  // no time
        {"ctrl_tustin", "look 2 s later"},                               // a sampling period is no moment
        {"ctrl_identify_second_order", "the peak came 2 s later"},       // names the peak, not the time
    });
}

// "Q diag(3, 1)", "Q eye(2)": a matrix said as a function right after the
// name of its input, with no joining word.
TEST(SetClauses, AMatrixFunctionRightAfterItsName) {
    const char* dlqr = "ctrl_dlqr";  // Q 1 0; 0 1
    expect_page_plans({
        {dlqr, "Q diag(3,1)", {"set Q 3 0; 0 1"}},
        {dlqr, "Q diag(3, 1)", {"set Q 3 0; 0 1"}},
        {dlqr, "set Q diag(10, 1)", {"set Q 10 0; 0 1"}},
        {dlqr, "could you make Q diag(10, 1)", {"set Q 10 0; 0 1"}},
        {dlqr, "the state weight diag(2,5)", {"set Q 2 0; 0 5"}},
        {dlqr, "Q eye(2)", {"set Q 1 0; 0 1"}},
        {"ctrl_kalman_bucy", "W diag(2, 1)", {"set W 2 0; 0 1"}},
    });
    expect_no_setting({{dlqr, "Q diagonal"}, {dlqr, "Q diag"}, {dlqr, "Q eyeball(2)"}});
}

// "sampling every 100 ms" is "sample every 100 ms".
TEST(SpokenCommands, SamplingSaidWithItsNoun) {
    expect_page_plans({
        {"ctrl_zoh_first_order", "sampling every 100 ms", {"set T 0.1"}},
        {"ctrl_zoh_first_order", "samples every 2 s", {"set T 2"}},
        {"ctrl_tustin", "sampling every 5 ms please", {"set T 0.005"}},
        {"ctrl_discrete_pid", "sampling at 250 Hz", {"set T 0.004"}},
    });
    expect_no_setting(
        {{"ctrl_zoh_first_order", "sampling every 100 ohm"}, {"ctrl_bode_point", "sampling every 100 ms"}});
}

// "a damping ratio of 0.4", "go with a damping ratio of 0.6", "how about a
// natural frequency of 5 rad/s": a wish or an article before a setting is
// that setting; a wish before anything else sets nothing.
TEST(SetClauses, ASettingAfterAWishOrAnArticle) {
    expect_page_plans({
        {"ctrl_resonant_peak", "a damping ratio of 0.4 please", {"set zeta 0.4"}},
        {"ctrl_resonant_peak", "go with a damping ratio of 0.6", {"set zeta 0.6"}},
        {"ctrl_resonant_peak", "let's go with zeta 0.6", {"set zeta 0.6"}},
        {"ctrl_resonant_peak", "how about a damping ratio of 0.3", {"set zeta 0.3"}},
        {"ctrl_resonant_peak", "I'd like a natural frequency of 5 rad/s", {"set wn 5"}},
        {"ctrl_zoh_first_order", "a sampling period of 20 ms please", {"set T 0.02"}},
        {"ctrl_zoh_first_order", "a time constant of 3 s", {"set tau 3"}},
    });
    expect_no_setting({
        {"ctrl_resonant_peak", "a damping ratio of 0.9"},  // outside (0, 0.7071)
        {"ctrl_resonant_peak", "a damping ratio"},
        {"ctrl_resonant_peak", "how about the resonant peak?"},
        {"ctrl_resonant_peak", "go with a damping ratio of something small"},
        {"ctrl_zoh_first_order", "a time constant of 3 s would be nice for the plant"},
    });
}

// "I need zeta = 0.3", "aim for a closed-loop time constant of 1 s": a
// need or an aim before a setting is that setting, read before "i want" and
// "i need" open a page; such a head before a value alone, or before
// anything that sets nothing, sets nothing.
TEST(SetClauses, ASettingAfterANeedOrAnAim) {
    expect_page_plans({
        {"ctrl_second_order_step", "I want zeta to be 0.3", {"set zeta 0.3"}},
        {"ctrl_second_order_step", "I want a damping ratio of 0.3", {"set zeta 0.3"}},
        {"ctrl_second_order_step", "I need zeta = 0.3", {"set zeta 0.3"}},
        {"ctrl_second_order_step", "we need wn at 5", {"set wn 5"}},
        {"ctrl_specs_to_poles", "I need a settling time of 2 s", {"set Ts 2"}},
        {"ctrl_simc_pi", "aim for a closed-loop time constant of 1 s", {"set tau_c 1"}},
        {"ctrl_simc_pi", "go for a closed-loop time constant of 1 s", {"set tau_c 1"}},
        {"ctrl_simc_pi", "target tau_c = 1", {"set tau_c 1"}},
        {"ctrl_second_order_step", "let us have zeta 0.4", {"set zeta 0.4"}},
        {"ctrl_second_order_step", "let's have a damping ratio of 0.4", {"set zeta 0.4"}},
    });
    expect_no_setting({
        {"ctrl_stability_margins", "I want the phase margin"},
        {"ctrl_second_order_step", "I need the settling time"},
        {"ctrl_second_order_step", "I want 0.3"},
        {"ctrl_bode_point", "have 3 Hz"},
        {"ctrl_fopdt_step", "target 2 s"},
    });
}

// "what about 10 rad/s?", "now with 2 s", "try 0.7": after the head of a
// rerun, a value alone is the new value of the one input it can be: a
// quantity whose unit fits one number input of the page alone, or a plain
// number on a page with one input. A unit several inputs take, a plain
// number on a page of more inputs, or a unit no input takes sets nothing.
TEST(SetClauses, AValueAloneAfterTheHeadOfARerun) {
    expect_page_plans({
        {"ctrl_bode_point", "what about 10 rad/s?", {"set w 10"}},
        {"ctrl_bode_point", "how about 10 rad/s", {"set w 10"}},
        {"ctrl_bode_point", "try 10 rad/s", {"set w 10"}},
        {"ctrl_first_order_freq", "what about 5 rad/s?", {"set w 5"}},
        {"ctrl_pade", "now with 2 s", {"set theta 2"}},
        {"ctrl_pade", "try 2 seconds", {"set theta 2"}},
        {"ctrl_percent_overshoot", "what about 0.7?", {"set zeta 0.7"}},
        {"ctrl_percent_overshoot", "and for 0.7?", {"set zeta 0.7"}},
        {"ctrl_percent_overshoot", "try 0.7", {"set zeta 0.7"}},
    });
    expect_no_setting({
        {"ctrl_fopdt_step", "try 2 s"},
        {"ctrl_fopdt_step", "for 2 s"},
        {"ctrl_peak_time", "try 0.7"},
        {"ctrl_pade", "try 7"},
        {"ctrl_second_order_step", "what about 5?"},
        {"ctrl_percent_overshoot", "try 5 rad/s"},
        {"ctrl_percent_overshoot", "for 20%"},
        {"ctrl_zoh_first_order", "with 3 Hz"},
        {"ctrl_bode_point", "for 3"},
    });
}

// "zeta must be 0.3", "wn needs to be 5 rad/s": "must be", "has to be",
// "needs to be", "ought to be" join a name to its value as "should be"
// does; a bound or a word for no value after them sets nothing.
TEST(SetClauses, ValuesSaidAsWhatAnInputMustBe) {
    expect_page_plans({
        {"ctrl_second_order_step", "zeta must be 0.3", {"set zeta 0.3"}},
        {"ctrl_second_order_step", "zeta has to be 0.3", {"set zeta 0.3"}},
        {"ctrl_second_order_step", "the damping ratio ought to be 0.3", {"set zeta 0.3"}},
        {"ctrl_second_order_step", "wn needs to be 5 rad/s", {"set wn 5"}},
        {"ctrl_tustin", "the sampling period has to be 20 ms", {"set T 0.02"}},
        {"ctrl_lqr", "R will be 0.1", {"set R 0.1"}},
        {"ctrl_second_order_step",
         "zeta must be less than 1",
         {},
         {},
         "\"zeta must be less than 1\" says a bound, not a new value: say the value (\"set ... to ...\")"},
    });
    expect_no_setting(
        {{"ctrl_second_order_step", "zeta can be anything"}, {"ctrl_second_order_step", "what must the damping be?"}});
}

// A figure closed by a verb of closing, a pointing word and a figure's noun
// closes the enlarged figure; with none enlarged there is nothing to close.
TEST(WindowPhrases, AFigureClosedByItsNoun) {
    expect_page_plans({
        {"ctrl_lag_design", "enlarge the first figure and close that figure", {"enlarge 1", "close"}},
        {"ctrl_lag_design", "enlarge figure 2, then shut the enlarged plot", {"enlarge 2", "close"}},
        {"ctrl_lag_design",
         "close this plot",
         {},
         {},
         "nothing to close: no figure is enlarged and the About box is not open"},
    });
}

// A sampling rate changed "to" a value in hertz sets the sampling period
// to its inverse, whatever the verb says of the way; a value in another
// unit, or a page with no sampling period, sets nothing.
TEST(ChangeClauses, SamplingRateChangedToAValueInHertz) {
    expect_page_plans({
        {"ctrl_tustin", "raise the sampling rate to 200 Hz", {"set T 0.005"}},
        {"ctrl_zoh_first_order", "increase the sampling frequency to 10 Hz", {"set T 0.1"}},
        {"ctrl_discrete_pid", "bump the sample rate up to 1 kHz", {"set T 0.001"}},
        {"ctrl_discrete_pid", "lower the sampling rate to 20 Hz", {"set T 0.05"}},
    });
    expect_no_setting({
        {"ctrl_bode_point", "raise the sampling rate to 200 Hz"},
        {"ctrl_tustin", "raise the sampling rate to 200 ms"},
    });
}

// A rerun said with its verb ("redo it with", "repeat with", "try again
// with"), the values one has ("I've got K = 2", "we have tau = 3"), "make
// it" before a value and its name, and a move to a quantity with its unit
// ("go to 3 rad/s") are settings; the same heads before words that set
// nothing set nothing.
TEST(SetClauses, ARerunSaidWithItsVerbAndValuesOneHas) {
    expect_page_plans({
        {"ctrl_tustin", "redo it with T = 0.05", {"set T 0.05"}},
        {"ctrl_tustin", "rerun with T = 0.05", {"set T 0.05"}},
        {"ctrl_tustin", "repeat with a 50 ms sampling period", {"set T 0.05"}},
        {"ctrl_tustin", "try again with T = 0.05", {"set T 0.05"}},
        // Any verb of working the answer out, with what it works out again.
        {"ctrl_c2d_zoh", "recompute with T = 0.05", {"set T 0.05"}},
        {"ctrl_c2d_zoh", "recalculate it using a 20 ms sampling period", {"set T 0.02"}},
        {"ctrl_c2d_zoh", "compute again with T = 0.2", {"set T 0.2"}},
        {"ctrl_second_order_step", "calculate it with zeta 0.3 and wn 4", {"set zeta 0.3", "set wn 4"}},
        {"ctrl_second_order_step", "work it out with zeta = 0.2", {"set zeta 0.2"}},
        {"ctrl_second_order_step", "do it again at 3 s", {"set t 3"}},
        {"ctrl_percent_overshoot", "recompute with 0.9", {"set zeta 0.9"}},
        {"ctrl_tustin", "T = 0.05 this time", {"set T 0.05"}},
        {"ctrl_second_order_step", "set zeta to 0.3 for a change", {"set zeta 0.3"}},
        {"ctrl_bode_point", "redo it with 10 rad/s", {"set w 10"}},
        {"ctrl_cohen_coon", "I've got K = 2, tau = 3 and theta = 0.5", {"set K 2", "set tau 3", "set theta 0.5"}},
        {"ctrl_cohen_coon", "we have tau = 3", {"set tau 3"}},
        {"ctrl_lqr", "I'd want R at 0.1", {"set R 0.1"}},
        {"ctrl_second_order_step", "make it 0.3 damping", {"set zeta 0.3"}},
        {"ctrl_peak_time", "give it a damping ratio of 0.2", {"set zeta 0.2"}},
        {"ctrl_second_order_step", "same again but zeta 0.1", {"set zeta 0.1"}},
        {"ctrl_second_order_step", "the same but wn 3", {"set wn 3"}},
        // Thanks said before the request.
        {"ctrl_second_order_step", "I'd appreciate it if you could set zeta to 0.6", {"set zeta 0.6"}},
        {"ctrl_second_order_step", "it would be great if you could double wn", {"set wn 4"}},
        // A command said with its subject, the verb one of setting or using.
        {"ctrl_tustin", "we sample at 50 Hz", {"set T 0.02"}},
        {"ctrl_tustin", "I sample every 20 ms", {"set T 0.02"}},
        {"ctrl_peak_time", "we use zeta 0.3", {"set zeta 0.3"}},
        {"ctrl_peak_time", "I set wn to 4", {"set wn 4"}},
        // A list after a rerun's head is for the page's only input.
        {"ctrl_routh_hurwitz", "try 1, 4, 6, 4, 1", {"set coefficients 1, 4, 6, 4, 1"}},
        {"ctrl_routh_hurwitz", "try 1 4 6 4 1", {"set coefficients 1, 4, 6, 4, 1"}},
        {"ctrl_second_order_freq", "go to 3 rad/s", {"set w 3"}},
        {"ctrl_second_order_freq", "move to 3 rad/s", {"set w 3"}},
        {"ctrl_first_order_step", "jump to t = 3 s", {"set t 3"}},
        {"ctrl_second_order_freq",
         "go to 3 s",
         {},
         {},
         "no time or frequency input of this page takes 3 s: its inputs are zeta, wn, w"},
    });
    expect_no_setting({
        {"ctrl_cohen_coon", "I have a question"},
        {"ctrl_cohen_coon", "we have a problem"},
        {"ctrl_second_order_step", "make it 0.3"},
        {"ctrl_second_order_freq", "go to 3"},
        {"ctrl_tustin", "redo it with the other one"},
        {"ctrl_c2d_zoh", "compute with care"},
        {"ctrl_peak_time", "give it a try"},
        {"ctrl_lqr", "try 1, 2"},  // a list for no one input
        {"ctrl_kalman_scalar_step", "we measured the noise"},
        {"ctrl_c2d_zoh", "recompute with the other one"},
        {"ctrl_second_order_step", "recompute with 0.9"},  // a plain number fits zeta, wn and t
        {"ctrl_second_order_step", "do with zeta 0.3"},
    });
}

// "time after the step" is a time: a word of when ends a meaning's noun, so
// "the step" is the step size, never the time.
TEST(SetClauses, AWordAfterAWordOfWhenIsNoNoun) {
    expect_page_plans({
        {"ctrl_first_order_step", "set the step to 2", {"set A 2"}},
        {"ctrl_first_order_step", "set the time to 2", {"set t 2"}},
    });
    // The step size is empty on the page until one is set: no factor of it.
    const CommandPlan doubled = interpret_command("double the step", computed_report("ctrl_first_order_step"));
    ASSERT_TRUE(doubled.refused());
    EXPECT_NE(doubled.refusal()->find("A is"), std::string::npos) << *doubled.refusal();
}

// What happened to a value said in the past ("the delay doubled", "with Ku
// halved") changes it; the comparatives of a quantity ("heavier",
// "stiffer", "lighter", "softer") change the input they are said of and no
// other; "goes up" says the way as "up" does.
TEST(ChangeClauses, ChangesSaidInThePastAndComparativesOfAQuantity) {
    expect_page_plans({
        {"ctrl_pade", "the delay doubled", {"set theta 2"}},
        {"ctrl_pade", "with the delay doubled", {"set theta 2"}},
        {"ctrl_zn_ultimate", "Ku halved", {"set Ku 5"}},
        {"ctrl_zn_ultimate", "now with Pu tripled", {"set Pu 12"}},
        {"ctrl_mass_spring_damper", "make the mass 3 times heavier", {"set m 3"}},
        {"ctrl_mass_spring_damper", "a 20% heavier mass", {"set m 1.2"}},
        {"ctrl_mass_spring_damper", "a 10 % lighter mass", {"set m 0.9"}},
        {"ctrl_mass_spring_damper", "make the spring 2 times stiffer", {"set k 8"}},
        {"ctrl_mass_spring_damper", "a slightly softer spring", {"set k 3.6"}},
        {"ctrl_mass_spring_damper", "the mass goes up by 50%", {"set m 1.5"}},
        {"ctrl_dc_motor", "make the rotor 3 times heavier", {"set J 0.03"}},
    });
    // A comparative alone says no amount.
    expect_refused_with({
        {"ctrl_mass_spring_damper", "a lighter mass", "m is 1 now: by how much?"},
        {"ctrl_mass_spring_damper", "make the spring stiffer", "k is 4 now: by how much?"},
    });
    expect_no_setting({
        {"ctrl_pade", "make the order heavier"},
        {"ctrl_mass_spring_damper", "make the damping stiffer"},
        {"ctrl_lqr", "make R lighter"},
    });
}

// A request or a hedge around a setting ("I'd like you to ...", "would you
// be able to ...", "I think ...", "maybe ...", "... I guess", "... that
// would be great") is filler; "what happens if", "see what happens when"
// and "what happens with" suppose a setting or a change; "knock" and
// "shave" take an amount off; a sample said with what is sampled, or a
// count a second, is the sampling period or rate. Words that set nothing
// after the same heads set nothing.
TEST(SetClauses, HedgesSuppositionsAndSamplesSaidInWords) {
    expect_page_plans({
        {"ctrl_pid_closed_loop", "I'd like you to set Kp to 3", {"set Kp 3"}},
        {"ctrl_pid_closed_loop", "would you be able to set Kp to 3", {"set Kp 3"}},
        {"ctrl_pid_closed_loop", "if you could make Kp 3 that would be great", {"set Kp 3"}},
        {"ctrl_pid_closed_loop", "I think Kp should be 3", {"set Kp 3"}},
        {"ctrl_pid_closed_loop", "maybe try Kp = 3", {"set Kp 3"}},
        {"ctrl_pid_closed_loop", "perhaps Kp = 3", {"set Kp 3"}},
        {"ctrl_pid_closed_loop", "Kp = 3 I guess", {"set Kp 3"}},
        {"ctrl_pid_closed_loop", "let's see what happens with Kp = 3", {"set Kp 3"}},
        {"ctrl_pid_closed_loop", "see what happens if Kp is 3", {"set Kp 3"}},
        {"ctrl_pid_closed_loop", "what happens when Kp is 3?", {"set Kp 3"}},
        {"ctrl_pid_closed_loop", "what happens if we double Kp?", {"set Kp 6"}},
        {"ctrl_zn_ultimate", "knock 20% off Ku", {"set Ku 8"}},
        {"ctrl_zn_ultimate", "shave 20% off Ku", {"set Ku 8"}},
        {"ctrl_zoh_first_order", "sample it every 0.1 s", {"set T 0.1"}},
        {"ctrl_zoh_first_order", "sample the plant every 0.1 s", {"set T 0.1"}},
        {"ctrl_zoh_first_order", "take a sample every 0.1 s", {"set T 0.1"}},
        {"ctrl_zoh_first_order", "one sample every 0.1 s", {"set T 0.1"}},
        {"ctrl_zoh_first_order", "sample ten times a second", {"set T 0.1"}},
    });
    expect_no_setting({
        {"ctrl_second_order_step", "I think the overshoot is too big"},
        {"ctrl_second_order_step", "maybe the settling time?"},
        {"ctrl_pid_closed_loop", "what happens if Kp is bigger than Ki?"},
        {"ctrl_pid_closed_loop", "what happens with the poles?"},
        {"ctrl_zoh_first_order", "sample the weather every 0.1 s"},
        {"ctrl_zoh_first_order", "triple it ten times a second"},
        {"ctrl_bode_point", "sample every 0.1 s"},
        {"ctrl_zn_ultimate", "knock it off"},
    });
}

// A share said before "off" is that share of the value taken off ("knock a
// quarter off tau" leaves three quarters of it), never the share's number
// taken off as an amount.
TEST(SetClauses, ShareTakenOff) {
    expect_page_plans({
        {"ctrl_first_order_step", "knock a quarter off the time constant", {"set tau 3.75"}},
        {"ctrl_first_order_step", "take a fifth off tau", {"set tau 4"}},
        {"ctrl_first_order_step", "shave a half off the time constant", {"set tau 2.5"}},
        {"ctrl_zn_ultimate", "knock two fifths off Ku", {"set Ku 6"}},
        {"ctrl_zn_ultimate", "take a quarter off Ku", {"set Ku 7.5"}},
        {"ctrl_zn_ultimate", "knock 2 off Ku", {"set Ku 8"}},
    });
    expect_no_setting({{"ctrl_zn_ultimate", "knock a quarter off"}});
}

// "the proportional gain with a PI controller": an output named with an
// option other than the one on screen is answered from a run with that
// option, with or without a question word or mark.
TEST(ScreenAnswers, AnOutputNamedWithAnotherOption) {
    const std::string pi = "Computed for controller = PI (the screen shows PID): ";
    expect_page_plans({
        {"ctrl_zn_ultimate", "the proportional gain with a PI controller", {}, pi + "The proportional gain is 4.5."},
        {"ctrl_zn_ultimate", "and the integral time with a PI controller?", {}, pi + "The integral time is 3.33333 s."},
        {"ctrl_zn_ultimate", "the integral time for PI", {}, pi + "The integral time is 3.33333 s."},
        {"ctrl_zn_ultimate",
         "Kp using a P controller",
         {},
         "Computed for controller = P (the screen shows PID): The proportional gain is 5."},
        {"ctrl_cohen_coon", "the proportional gain for a PI controller?", {}, pi + "The proportional gain is 2.29167."},
        {"ctrl_zn_reaction", "what is Kp with a PI controller?", {}, pi + "The proportional gain is 4.5."},
    });
    expect_refused({{"ctrl_zn_ultimate", "the proportional gain with a PD controller"}});
    expect_no_setting({{"ctrl_zn_ultimate", "the proportional gain with a PI controller"},
                       {"ctrl_zn_ultimate", "set Kp with a PI controller"}});
}

// "what is T in ms": an input asked in another unit of its kind is said as
// it stands and in that unit; a unit of another kind is refused.
TEST(ScreenAnswers, AnInputAskedInAnotherUnit) {
    expect_page_plans({
        {"ctrl_discrete_pid", "what is T in ms", {}, "T (sampling period in seconds) is set to 0.1, which is 100 ms."},
        {"ctrl_discrete_pid",
         "the sampling period in ms?",
         {},
         "T (sampling period in seconds) is set to 0.1, which is 100 ms."},
        {"ctrl_zoh_first_order",
         "what's T in milliseconds?",
         {},
         "T (sampling period in seconds) is set to 0.5, which is 500 ms."},
        {"ctrl_bode_point",
         "what is w in Hz?",
         {},
         "w (angular frequency in rad/s) is set to 1, which is 0.159155 Hz."},
        {"ctrl_lead_design",
         "what is the required lead in radians?",
         {},
         "phi_max_deg (required maximum phase lead in degrees (0 to 90)) is set to 30, which is 0.523599 rad."},
    });
    expect_refused({{"ctrl_discrete_pid", "what is T in Hz"}, {"ctrl_bode_point", "what is w in ms?"}});
    expect_page_plans({{"ctrl_discrete_pid", "what is T", {}, "T (sampling period in seconds) is set to 0.1."}});
}

// "G = 10/(s^2+3s+2)": G names the page's one transfer function when its
// meanings give it no name; a page of two, or one whose function has a name
// of its own (L), is not set by it.
TEST(SetClauses, GNamesThePagesOnlyUnnamedTransferFunction) {
    expect_page_plans({
        {"ctrl_dc_gain", "G = 10/(s^2+3s+2)", {"set num 10", "set den 1, 3, 2"}},
        {"ctrl_bode_point", "G = 10/(s(s+1))", {"set num 10", "set den 1, 1, 0"}},
        {"ctrl_bode_point", "G is 5/(s+2)", {"set num 5", "set den 1, 2"}},
    });
    expect_no_setting({{"ctrl_series_connection", "G = 5/(s+2)"},
                       {"ctrl_stability_margins", "G = 5/(s+2)"},
                       {"ctrl_dc_gain", "K = 10/(s+1)"}});
}

// "where's" asks where a value is as "where is" does.
TEST(ScreenAnswers, WhereIsShortened) {
    expect_page_plans({
        {"ctrl_lead_design", "where's the zero", {}, "The zero corner 1/T is 0.57735 rad/s."},
        {"ctrl_lead_design", "where's the pole corner?", {}, "The pole corner 1/(alpha T) is 1.73205 rad/s."},
        {"", "where's the page for the speed of a DC motor?", {"open control_systems/ctrl_dc_motor"}},
    });
}

// "2% settling time?" on a page that gives each band's settling time as an
// output and takes no band: that output; a level no output says, or the end
// of a span of levels ("10-90 %"), is none.
TEST(ScreenAnswers, AnOutputOfItsOwnForTheLevelNamed) {
    const char* specs = "ctrl_first_order_specs";  // K 3, tau 2
    expect_page_plans({
        {specs, "2% settling time?", {}, "The 2 % settling time is 7.82405 s."},
        {specs, "what's the 5 % settling time", {}, "The 5 % settling time is 5.99146 s."},
        {specs, "and the settling time for 5%?", {}, "The 5 % settling time is 5.99146 s."},
    });
    for (const char* clause : {"3% settling time?", "90% rise time?", "2% time constant?", "2% settling time"}) {
        const ScreenView page = screen_view_from_report(computed_report(specs));
        EXPECT_TRUE(read_output_at_level(words_of(clause), page, std::string_view(clause).ends_with("?")).is_not_mine())
            << clause;
    }
    // A page with a band input sets the band instead.
    const ScreenView band = screen_view_from_report(computed_report("ctrl_settling_time"));
    EXPECT_TRUE(read_output_at_level(words_of("5% settling time?"), band, true).is_not_mine());
}

// "try Ku between 8 and 12": a range said with "between" is refused naming
// the input, whatever verb comes before it; an "and" after a value that
// "between" does not begin still cuts the clause.
TEST(SetClauses, ARangeSaidWithBetweenIsRefused) {
    const std::string range = "takes one value, and \"between ";
    for (const auto& [key, command, symbol] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
             {"ctrl_zn_ultimate", "try Ku between 8 and 12", "Ku"},
             {"ctrl_zn_ultimate", "set Ku between 8 and 12", "Ku"},
             {"ctrl_zn_ultimate", "Ku between 8 and 12 please", "Ku"},
             {"ctrl_second_order_step", "try a damping ratio between 0.3 and 0.7", "zeta"},
             {"ctrl_second_order_step", "try t between 1 s and 3 s", "t"},
         }) {
        const CommandPlan got = interpret_command(command, computed_report(key));
        ASSERT_TRUE(got.refused()) << command;
        EXPECT_TRUE(got.refusal()->starts_with(std::string(symbol) + " " + range)) << *got.refusal();
    }
    expect_page_plans({
        {"ctrl_second_order_step", "set zeta to 0.3 and wn to 4", {"set zeta 0.3", "set wn 4"}},
        {"ctrl_second_order_step", "zeta 0.3 and wn 4", {"set zeta 0.3", "set wn 4"}},
    });
}

// "at 10 rad/s", "now at 5 rad/s": a quantity with its unit after a bare
// "at" is a look at it, on the page's time or frequency variable its unit
// fits; a bare number names no variable.
TEST(SetClauses, AQuantityAfterABareAt) {
    expect_page_plans({
        {"ctrl_bode_point", "at 10 rad/s", {"set w 10"}},
        {"ctrl_bode_point", "now at 5 rad/s", {"set w 5"}},
        {"ctrl_bode_point", "at 2 Hz instead", {"set w 12.566370614359172"}},
        {"ctrl_step_response", "at 3 s", {"set t 3"}},
        {"ctrl_fopdt_step", "at 3 s", {"set t 3"}},  // the time, not the time constant or the dead time
        {"ctrl_bode_point",
         "at 3 s",
         {},
         {},
         "no time or frequency input of this page takes 3 s: its inputs are num, den, w"},
    });
    expect_no_setting({{"ctrl_bode_point", "at 10"}, {"ctrl_poles_zeros", "at 3 s"}});
}

// "what is the output at 2 s?", "output at 2 s?": a quantity with its unit
// said last after "at" moves the page's time or frequency variable its unit
// fits, and the value is said from the page run again; the words of an
// output are never taken for an input they also fit (the initial state).
TEST(ScreenAnswers, AValueAskedAtAQuantity) {
    expect_page_plans({
        {"ctrl_first_order_step", "what is the output at 2 s?", {"set t 2"}, "The output at time t is 0.65936."},
        {"ctrl_first_order_step", "output at 2 s?", {"set t 2"}, "The output at time t is 0.65936."},
        {"ctrl_bode_point", "what's the phase at 3 Hz?", {"set w 18.84955592153876"}, "The phase is -176.963 degrees."},
        {"ctrl_bode_point", "what is the magnitude at 10 rad/s", {"set w 10"}, "The magnitude is 0.0995037."},
        {"ctrl_ss_response", "what's the state at 2 s?", {"set t 2"}, "The state at time t is [4, 4]."},
    });
    expect_no_setting({{"ctrl_bode_point", "what's the phase at 3 s?"},
                       {"ctrl_first_order_step", "what is the output at 2?"},
                       {"ctrl_pade", "what is the numerator at 2 s?"}});
}

// "open the step response of a second-order system": a name said in the
// order of one capability's name, with words of it left out, opens that
// capability when no other name holds the words in that order; names that
// all hold them show the search, or refuse before more clauses.
TEST(OpenClauses, ANameSaidInOrderWithWordsLeftOut) {
    expect_page_plans({
        {"", "open the step response of a second-order system", {"open control_systems/ctrl_second_order_step"}},
        {"", "open the rise time of a second-order system", {"open control_systems/ctrl_rise_time_second"}},
        {"", "open the bandwidth of a second-order system", {"open control_systems/ctrl_bandwidth_second"}},
        {"",
         "open the step response of a second-order system, then zeta 0.2 and wn 4",
         {"open control_systems/ctrl_second_order_step", "set zeta 0.2", "set wn 4"}},
    });
    for (const char* command : {"open the lead compensator", "open the controllability page", "open the step response",
                                "open the Kalman filter gain", "open the Tustin discretization"}) {
        const CommandPlan got = interpret_command(command, computed_report(""));
        ASSERT_FALSE(got.refused()) << command;
        ASSERT_EQ(got.plan()->actions.size(), 1u) << command;
        EXPECT_TRUE(got.plan()->actions.front().get_if<act::Search>()) << command;
    }
    expect_refused({{"", "open the lead compensator and set the phase lead to 40 degrees"}});
}

// "do PI", "let's do PID": "do" with an option chooses it. An option of a
// choice on the page is a word of the page, so "PI tuning please" beside a
// controller type never opens another page; off such a page it still does.
TEST(ChoiceClauses, DoAnOptionAndOptionsAsWordsOfThePage) {
    expect_page_plans({
        {"ctrl_zn_ultimate", "do PI", {"set controller PI"}},
        {"ctrl_zn_ultimate", "let's do PI", {"set controller PI"}},
        {"ctrl_zn_ultimate", "do the P one", {"set controller P"}},
        {"ctrl_bode_point", "PI tuning please", {"open control_systems/ctrl_simc_pi"}},
    });
    expect_refused({{"ctrl_zn_ultimate", "do PD"}, {"ctrl_zn_ultimate", "do it"}});
    const CommandPlan tuning = interpret_command("PI tuning please", computed_report("ctrl_zn_ultimate"));
    if (!tuning.refused()) {
        for (const Action& action : tuning.plan()->actions) EXPECT_FALSE(action.get_if<act::Open>());
    }
}

// "ζ = 0.3", "ωn = 4": a symbol typed in Greek letters is the input whose
// symbol spells them out (omega as w); a spelling no input has names none.
TEST(InputMatching, SymbolsTypedInGreekLetters) {
    expect_page_plans({
        {"ctrl_second_order_step", "ζ = 0.3", {"set zeta 0.3"}},
        {"ctrl_second_order_step", "ωn = 4", {"set wn 4"}},
        {"ctrl_second_order_step", "set ζ to 0.3", {"set zeta 0.3"}},
        {"ctrl_fopdt_step", "θ = 2 s", {"set theta 2"}},
        {"ctrl_fopdt_step", "double τ", {"set tau 10"}},
        {"ctrl_lag_design", "ω_c = 3", {"set w_c 3"}},
        {"ctrl_bode_point", "ω = 5", {"set w 5"}},
    });
    expect_no_setting({{"ctrl_bode_point", "ζ = 0.3"}, {"ctrl_lead_design", "φ = 30"}});
}

// Symbols pasted from typeset text or typed in LaTeX set the inputs they
// name: the minus sign and a dash against a number are signs, subscripts
// are plain letters ("ωₙ", "Kₚ", "Tᵢ"), "\\tau" and "\\omega_{n}" are the
// Greek letters; a Greek letter or LaTeX name of no input sets nothing.
TEST(InputMatching, SymbolsPastedFromTypesetText) {
    expect_page_plans({
        {"ctrl_percent_overshoot", "$\\zeta = 0.4$", {"set zeta 0.4"}},
        {"ctrl_second_order_step", "\u03C9\u2099 = 3", {"set wn 3"}},
        {"ctrl_second_order_step", "\\omega_{n} = 3 rad/s", {"set wn 3"}},
        {"ctrl_second_order_step", "\u03B6 = 0.2, \u03C9\u2099 = 5", {"set zeta 0.2", "set wn 5"}},
        {"ctrl_second_order_step", "double \u03C9\u2099", {"set wn 4"}},
        {"ctrl_fopdt_step", "\\tau = 2", {"set tau 2"}},
        {"ctrl_fopdt_step", "\\theta=1.5 s", {"set theta 1.5"}},
        {"ctrl_fopdt_step", "K = \u22123", {"set K -3"}},
        {"ctrl_fopdt_step", "set K to \u20133", {"set K -3"}},
        {"ctrl_s_to_z_pole", "set the real part to \u22122", {"set s_re -2"}},
        {"ctrl_scalar_lqr", "a = \u20101", {"set a -1"}},
        {"ctrl_lqr", "set A to [0 1; \u22122 \u22123]", {"set A 0 1; -2 -3"}},
        {"ctrl_pid_standard_to_parallel", "set K\u209A to 4", {"set Kp 4"}},
        {"ctrl_pid_standard_to_parallel", "T\u1D62 = 3", {"set Ti 3"}},
        {"ctrl_discrete_pid", "K\u209A = 2, K\u1D62 = 0.5, K_{d} = 0.1", {"set Kp 2", "set Ki 0.5", "set Kd 0.1"}},
        {"ctrl_zn_ultimate", "P\u1D64 = 2 s", {"set Pu 2"}},
        {"ctrl_lead_design", "\u03C6\u2098\u2090\u2093 = 45\u00B0", {"set phi_max_deg 45"}},
        {"ctrl_lead_design", "\\phi_{max} = 40", {"set phi_max_deg 40"}},
        {"ctrl_lead_design", "\u03D5_max = 45", {"set phi_max_deg 45"}},
        {"ctrl_lag_design", "\\beta = 10", {"set beta 10"}},
        {"ctrl_bode_point", "\\omega = 5", {"set w 5"}},
        {"ctrl_bode_point", "set den to s^2 \u2212 3s + 2", {"set den 1, -3, 2"}},
        {"ctrl_second_order_step", "\u201C\u03B6\u201D = 0.3", {"set zeta 0.3"}},
    });
    expect_no_setting({{"ctrl_bode_point", "\\zeta = 0.3"},
                       {"ctrl_second_order_step", "\\omega_d = 2"},
                       {"ctrl_lead_design", "\\phi = 30"},
                       {"ctrl_lag_design", "K_{p} = 3"},
                       {"ctrl_percent_overshoot", "\\gamma = 2"},
                       {"ctrl_fopdt_step", "\\foo = 3"},
                       {"ctrl_fopdt_step", "set K to 2\u20135"}});
}

// A symbol typed with its omega spelt out ("omega_n", "omega") or with an
// underscore put in or left out ("wc", "w_n", "K_u", "t_28", "tauc"), or
// without the unit it ends in ("phi_max"), is the one input whose symbol is
// the same without underscores; a symbol no input
// has that way, or a letter in the other case, names none.
TEST(InputMatching, SymbolsTypedWithOrWithoutUnderscores) {
    expect_page_plans({
        {"ctrl_lag_design", "wc = 2", {"set w_c 2"}},
        {"ctrl_lag_design", "omega_c = 2", {"set w_c 2"}},
        {"ctrl_lag_design", "\u03c9c = 2", {"set w_c 2"}},
        {"ctrl_second_order_step", "w_n = 3", {"set wn 3"}},
        {"ctrl_second_order_step", "set omega_n to 3", {"set wn 3"}},
        {"ctrl_second_order_step", "double w_n", {"set wn 4"}},
        {"ctrl_second_order_freq", "omega = 2", {"set w 2"}},
        {"ctrl_second_order_freq", "omega_n = 2", {"set wn 2"}},
        {"ctrl_lead_design", "wm = 3", {"set w_m 3"}},
        {"ctrl_simc_pi", "tauc = 2", {"set tau_c 2"}},
        {"ctrl_zn_ultimate", "K_u = 12", {"set Ku 12"}},
        {"ctrl_fopdt_smith", "t_28 = 3", {"set t28 3"}},
        {"ctrl_identify_second_order", "tpeak = 1", {"set t_peak 1"}},
        // The unit a symbol ends in may be left out.
        {"ctrl_lead_design", "set phi_max to 45 deg", {"set phi_max_deg 45"}},
        {"ctrl_lead_design", "increase phi_max by 10 degrees", {"set phi_max_deg 40"}},
    });
    expect_no_setting(
        {{"ctrl_lead_design", "phi = 30"}, {"ctrl_kalman_scalar_steady", "Q = 2"}, {"ctrl_bode_point", "omega_n = 3"}});
}

// "zeta 0.3 wn 4", "damping 0.5 natural frequency 4": settings said one
// after another with no mark between them, each piece a name and then its
// value with its unit; a name without its value, a value without a name,
// a name of no input or one input said twice sets nothing.
TEST(SetClauses, SettingsSaidOneAfterAnother) {
    const char* step = "ctrl_second_order_step";
    const char* spring = "ctrl_mass_spring_damper";
    expect_page_plans({
        {step, "zeta 0.3 wn 4", {"set zeta 0.3", "set wn 4"}},
        {step, "zeta=0.3 wn=4 t=2", {"set zeta 0.3", "set wn 4", "set t 2"}},
        {step, "zeta 0.3 wn 4 rad/s t 500 ms", {"set zeta 0.3", "set wn 4", "set t 0.5"}},
        {step, "zeta 0.3 wn 4 please", {"set zeta 0.3", "set wn 4"}},
        {"ctrl_zn_ultimate", "Ku 12 Pu 3 s", {"set Ku 12", "set Pu 3"}},
        // Inputs named by their meanings, or by a symbol that is also a unit.
        {step, "damping 0.5 natural frequency 4", {"set zeta 0.5", "set wn 4"}},
        {step, "damping ratio 0.5 natural frequency 4 rad/s", {"set zeta 0.5", "set wn 4"}},
        {step, "damping 0.5 wn 4 and compute", {"set zeta 0.5", "set wn 4", "compute"}},
        {spring, "mass 3 kg stiffness 12 N/m damping 1", {"set m 3", "set k 12", "set c 1"}},
        {spring, "m 3 k 12", {"set m 3", "set k 12"}},
        {"ctrl_fopdt_step", "gain 2 time constant 5 s delay 1 s", {"set K 2", "set tau 5", "set theta 1"}},
        {"ctrl_dc_motor", "inertia 0.02 friction 0.2", {"set J 0.02", "set b 0.2"}},
    });
    expect_no_setting({{step, "zeta 0.3 wn"},
                       {step, "zeta wn 4"},
                       {step, "zeta 0.3 zeta 0.4"},
                       {step, "damping 0.5 0.6"},
                       {step, "damping 0.5 natural frequency"},
                       {step, "damping 0.5 colour 4"},
                       {"ctrl_percent_overshoot", "damping 0.5 natural frequency 4"}});
}

// "suppose zeta = 0.3", "same but with zeta 0.3", "with R = 0.5, what is the
// gain?": a supposition or a rerun with another value sets it; one with no
// setting after it sets nothing.
TEST(SetClauses, ASettingSupposedOrForARerun) {
    const char* step = "ctrl_second_order_step";
    expect_page_plans({
        {step, "suppose zeta = 0.3", {"set zeta 0.3"}},
        {step, "assume wn = 4", {"set wn 4"}},
        {step, "what about zeta 0.3?", {"set zeta 0.3"}},
        {step, "same but with zeta 0.3", {"set zeta 0.3"}},
        {step, "now with wn 4 rad/s", {"set wn 4"}},
        {step, "same thing with zeta 0.3", {"set zeta 0.3"}},
        {step, "same at t = 2", {"set t 2"}},
        {"ctrl_state_transition", "the same again with t = 2", {"set t 2"}},
        {"ctrl_state_transition", "same but at t = 1", {"set t 1"}},
        {"ctrl_lqr", "with R = 0.5, what is the gain?", {"set R 0.5"}, "The optimal gain is [1.41421, 2.19737]."},
        {step, "what about the output?", {}, "The output at time t is 0.849426."},
    });
    expect_no_setting({{step, "suppose it is stable"},
                       {step, "with the figure"},
                       {step, "with zeta"},
                       {step, "same thing at the peak"}});
}

// "wn * 2", "wn / 2", "wn + 1", "wn += 1", "wn +50%": a symbol, an
// arithmetic mark and an amount change the input from its value; the amount
// is never set as the value. A sign written onto the number is the value's.
TEST(ChangeClauses, AnArithmeticMarkAfterTheSymbol) {
    const char* step = "ctrl_second_order_step";  // wn 2, zeta 0.5
    expect_page_plans({
        {step, "wn * 2", {"set wn 4"}},
        {step, "wn x2", {"set wn 4"}},
        {step, "wn \u00d7 2", {"set wn 4"}},
        {step, "wn / 2", {"set wn 1"}},
        {step, "wn /2", {"set wn 1"}},
        {step, "wn + 1", {"set wn 3"}},
        {step, "wn += 1", {"set wn 3"}},
        {step, "wn - 0.5", {"set wn 1.5"}},
        {step, "wn +50%", {"set wn 3"}},
        {step, "zeta * 0.5", {"set zeta 0.25"}},
        {"ctrl_s_to_z_pole", "s_re -3", {"set s_re -3"}},  // the value's own sign
    });
    expect_refused({{step, "wn -1"}, {step, "wn / 0"}});  // a bound, and division by zero
}

// "push zeta to 0.9", "crank wn to 10": a verb of moving with "to" and a
// value sets the value; without a value it names no change.
TEST(ChangeClauses, AVerbOfMovingToAValue) {
    const char* step = "ctrl_second_order_step";
    expect_page_plans({
        {step, "push zeta to 0.9", {"set zeta 0.9"}},
        {step, "pull zeta to 0.2", {"set zeta 0.2"}},
        {step, "crank wn to 10", {"set wn 10"}},
        {step, "dial zeta to 0.3", {"set zeta 0.3"}},
        {step, "turn zeta to 0.3", {"set zeta 0.3"}},
    });
    expect_no_setting({{step, "push zeta"}, {step, "push the figure to the left"}, {step, "turn off the figures"}});
}

// "a step of 3" is the size of the step: the input named a step size, not
// the time after the step, whose name holds "step" only as the event it is
// counted from. A page without a step size refuses it; a moment counted in
// steps ("at step 3") and a solver's "time step" are no step size.
TEST(SetClauses, AStepOfANumberIsTheStepSize) {
    const std::vector<ScreenInput> inputs = {{"t", "time after the step in seconds", "5", "", "number", {}, false},
                                             {"A", "step size (default 1)", "", "", "number", {}, false}};
    for (const auto& [phrase, index] : std::vector<std::pair<const char*, std::size_t>>{
             {"step", 1}, {"the step", 1}, {"step input", 1}, {"the time", 0}, {"time after the step", 0}}) {
        const InputMatch match = match_input(inputs, words_of(phrase));
        ASSERT_TRUE(match.input()) << phrase;
        EXPECT_EQ(*match.input(), index) << phrase;
    }
    const char* first = "ctrl_first_order_step";
    expect_page_plans({
        {first, "a step of 3", {"set A 3"}},
        {first, "use a step of 2.5", {"set A 2.5"}},
        {first, "apply a step input of 4", {"set A 4"}},
        {first, "apply a step of amplitude 4", {"set A 4"}},
        {first, "the step is 3 now", {"set A 3"}},
        {first, "make the step 0.5 and the time 2", {"set A 0.5", "set t 2"}},
        {first, "set the time after the step to 4", {"set t 4"}},
        {"ctrl_fopdt_smith", "a step of 3", {"set du 3"}},
        {"ctrl_discrete_step", "use a step of 2.5", {"set A 2.5"}},
        {"ctrl_discrete_step", "what is y at step 3", {"set k 3"}, "The output at sample k is 0.875."},
        // "peak" still fits the peak value and the time of the peak.
        {"ctrl_identify_second_order", "the peak came at 800 milliseconds", {"set t_peak 0.8"}},
    });
    expect_refused_with({
        {"ctrl_second_order_step", "a step of 3", "this page takes no step size"},
        {"ctrl_second_order_step", "use a step of 2.5", "its inputs are zeta, wn, t, K"},
        {"ctrl_forward_euler", "apply a step input of 4", "this page takes no step size"},
    });
    const CommandPlan solver = interpret_command("use a time step of 0.1", computed_report("ctrl_forward_euler"));
    if (const Plan* plan = solver.plan()) {
        for (const std::string& line : plan_texts(plan->actions)) EXPECT_FALSE(line.starts_with("set ")) << line;
    }
}

// "what are the poles" on a page that shows them by their parts says them
// whole, from both parts, as a complex pair: never one part for the whole.
// The parts asked by name are said alone as before.
TEST(ScreenAnswers, AWholeShownByItsPartsIsSaidWhole) {
    const char* specs = "ctrl_specs_to_poles";  // OS 0.1, Ts 1 s: -4 +- 5.45751i
    const std::string poles = "The poles are -4 \u00b1 5.45751i (real part -4, imaginary part \u00b15.45751 rad/s).";
    expect_page_plans({
        {specs, "what are the poles", {}, poles},
        {specs, "where are the poles?", {}, poles},
        {specs, "give me the poles", {}, poles},
        {specs, "what are the roots", {}, poles},
        {specs,
         "set Ts to 2 and tell me the poles",
         {"set Ts 2"},
         "The poles are -2 \u00b1 2.72875i (real part -2, imaginary part \u00b12.72875 rad/s)."},
        {specs, "what is the imaginary part of the poles", {}, "The imaginary part of the poles is 5.45751 rad/s."},
        {specs, "what is wd", {}, "The imaginary part of the poles is 5.45751 rad/s."},
        {specs, "what is sigma", {}, "The real part magnitude 4/Ts is 4."},
    });
    const CommandPlan five = interpret_command("set OS to 5% and what are the poles?", computed_report(specs));
    ASSERT_TRUE(five.plan());
    EXPECT_EQ(five.plan()->say.value_or(""),
              "The poles are -4 \u00b1 4.19476i (real part -4, imaginary part \u00b14.19476 rad/s).");
}

// "bring up", "pull up", "give me" and "on screen" with a figure word ask
// for a figure of the page, as "show" does: the figure whose title holds the
// words, or a refusal with the titles; never a search for the capabilities
// the words also name. Without a figure word, or off a capability page, the
// phrases open or search as before.
TEST(FigureClauses, OtherVerbsOfShowingAFigure) {
    const char* step = "ctrl_second_order_step";  // 1: ... damping ratio varies, 2: ... natural frequency ...
    const std::string titles =
        "; the figures are: Output at time t as damping ratio varies; Output at time t as natural frequency in rad/s "
        "varies";
    expect_page_plans({
        {step, "bring up the damping ratio figure", {"figure 1"}},
        {step, "pull up the natural frequency chart", {"figure 2"}},
        {step, "give me the damping ratio plot", {"figure 1"}},
        {step, "put the damping ratio figure on screen", {"figure 1"}},
        {step, "bring up the second figure", {"figure 2"}},
        {step, "bring up the plots", {"tab figures"}},
        {step, "pull up the root locus plot", {}, {}, "no figure is titled \"root locus\"" + titles},
        {step, "bring up the bode plot", {}, {}, "no figure is titled \"bode\"" + titles},
        {"", "pull up the pole placement page that uses Ackermann's formula", {"open control_systems/ctrl_ackermann"}},
    });
    const CommandPlan home = interpret_command("bring up the root locus plot", computed_report(""));
    ASSERT_TRUE(home.plan());
    EXPECT_EQ(plan_texts(home.plan()->actions), std::vector<std::string>{"search root locus plot"});
}

// A name that fits several capabilities, before clauses that set inputs by
// name ("set zeta to 0.3", "zeta 0.4"), opens the one page among them that
// has those inputs; none or several such pages keep the refusal.
TEST(OpenClauses, ANameOfSeveralPagesNarrowedByTheInputsSetAfterIt) {
    expect_page_plans({
        {"",
         "open the percent overshoot page, set zeta to 0.3 and tell me the overshoot",
         {"open control_systems/ctrl_percent_overshoot", "set zeta 0.3"},
         "The percent overshoot is 37.2326%."},
        {"", "open ziegler nichols, set Ku to 12", {"open control_systems/ctrl_zn_ultimate", "set Ku 12"}},
        {"", "open the damping ratio page, zeta 0.4", {"open control_systems/ctrl_percent_overshoot", "set zeta 0.4"}},
    });
    expect_refused_with({
        // zeta is an input of several settling-time pages, R of every LQR page.
        {"", "open the settling time page then set zeta to 0.4 and give me the answer", "fits more than one"},
        {"", "open the lqr, set R to 2, then what's the gain?", "fits more than one"},
        {"", "open the percent overshoot page and set it to 3", "fits more than one"},
        {"", "open tustin and set T to 0.2", "fits more than one"},
    });
}

// "what's the most phase lead this gives?": a question of a value with a
// clause of the page giving it after the name ("this gives", "it can give
// us", "we get") asks for that value; a value supposed in it is set first.
TEST(ScreenAnswers, AValueWithAClauseOfThePageGivingIt) {
    const char* lead = "ctrl_lead_max_phase";
    const std::string most = "The maximum phase lead is 53.1301 degrees.";
    expect_page_plans({
        {lead, "what's the most phase lead this gives?", {}, most},
        {lead, "what's the biggest phase lead it can give?", {}, most},
        {lead, "what is the phase lead it gives us?", {}, most},
        {"ctrl_bandwidth", "what's the bandwidth we get", {}, "The -3 dB bandwidth is 12.7202 rad/s."},
        {"ctrl_lqr", "what is the gain this gives?", {}, "The optimal gain is [1, 1.73205]."},
    });
    // A giving clause with no value named before it is no question of a value.
    const CommandPlan bare = interpret_command("what this gives", computed_report(lead));
    if (const Plan* plan = bare.plan()) {
        EXPECT_NE(plan->say.value_or(""), most);
    }
}

// "plot the poles", "draw the output against time", "show the output over
// time", "show me where the poles sit in the complex plane": a verb of
// drawing, or a verb of showing with words of a figure's axes or of its
// plane, asks for a figure of the page: the one whose title holds the
// words (the one drawn in the complex plane for poles, zeros, roots or
// eigenvalues), or a refusal with the titles; never a value said, a search
// or another page.
TEST(FigureClauses, FiguresDrawnOrNamedByTheirAxesOrPlane) {
    const char* step = "ctrl_step_response";  // 1: ... as numerator, entry 1 varies, 2: ... as time in seconds varies
    const std::string step_titles =
        "; the figures are: Output at time t as numerator, entry 1 varies; Output at time t as time in seconds varies";
    expect_page_plans({
        {step, "plot the output against time", {"figure 2"}},
        {step, "show the output over time", {"figure 2"}},
        {step, "show the output as time varies", {"figure 2"}},
        {step, "plot the step response", {}, {}, "no figure is titled \"step response\"" + step_titles},
        {"ctrl_percent_overshoot", "draw the overshoot against the damping ratio", {"figure 2"}},
        {"ctrl_percent_overshoot", "sketch how the overshoot varies with the damping ratio", {"figure 2"}},
        {"ctrl_ss_eigenvalues", "plot the eigenvalues", {"figure 1"}},
        {"ctrl_ss_eigenvalues", "show where the eigenvalues are in the complex plane", {"figure 1"}},
        {"ctrl_pole_stability", "plot the poles", {"figure 1"}},
        {"ctrl_pole_stability", "show the poles in the s-plane", {"figure 1"}},
        {"ctrl_state_feedback_poles", "draw the closed-loop poles", {"figure 1"}},
        {"ctrl_poles_zeros", "show the poles and zeros in the complex plane", {"figure 1"}},
        {"ctrl_dc_motor", "show the pole-zero map", {"figure 1"}},
        {"ctrl_dlqr", "show the closed-loop poles on the z-plane", {"figure 1"}},
        {"ctrl_lqr", "show me where the closed-loop poles sit in the complex plane", {"figure 1"}},
        {"",
         "open the dc motor page, double the inertia and show me the poles in the complex plane",
         {"open control_systems/ctrl_dc_motor", "set J 0.02", "figure 1"}},
        {"ctrl_bode_point",
         "show it in the complex plane",
         {},
         {},
         "no figure is titled \"complex plane\"; the figures are: |G(jw)| as angular frequency in rad/s varies; "
         "|G(jw)| as numerator coefficients, entry 1 varies"},
        // Without a verb of drawing or words of a figure, the values and
        // pages are read as before.
        {"ctrl_poles_zeros", "show me the poles", {}, "The poles of G(s) are [-3, -1]."},
        {"ctrl_pole_stability",
         "show the page that maps an s-plane pole to the z-plane",
         {"open control_systems/ctrl_s_to_z_pole"}},
        {step, "set t to 2 and show the output", {"set t 2"}, "The output at time t is 0.864665."},
    });
}

// "show the poles", "display the phase": a verb of showing with a value of
// the page for its object says that value, as "show me the poles" does,
// never a search for the pages the words also name; words that name no value
// of the page still open or search.
TEST(ScreenAnswers, AValueShownByAVerbOfShowing) {
    expect_page_plans({
        {"ctrl_poles_zeros", "show the poles", {}, "The poles of G(s) are [-3, -1]."},
        {"ctrl_bode_point", "display the phase", {}, "The phase is -135 degrees."},
        {"ctrl_lqr", "show the riccati solution", {}, "The Riccati solution is [[1.73205, 1], [1, 1.73205]]."},
        {"ctrl_step_response", "set t to 2 and show the output", {"set t 2"}, "The output at time t is 0.864665."},
        {"ctrl_bode_point", "show the lag compensator", {"open control_systems/ctrl_lag_design"}},
        {"ctrl_bode_point", "show the inputs", {"tab inputs"}},
        // A wish to know or to have a value of the page says it too.
        {"ctrl_stability_margins", "I need the phase margin", {}, "The phase margin is -12.9972 degrees."},
        {"ctrl_stability_margins", "I want to know the phase margin", {}, "The phase margin is -12.9972 degrees."},
        {"ctrl_stability_margins", "gimme the phase margin", {}, "The phase margin is -12.9972 degrees."},
        {"ctrl_bode_point", "I need the lag compensator", {"open control_systems/ctrl_lag_design"}},
        {"ctrl_bode_point", "I need w to be 5", {"set w 5"}},
        {"", "I need the phase margin", {"open control_systems/ctrl_stability_margins"}},
        // No value, but the words of one figure's title: that figure.
        {"ctrl_c2d_zoh", "show the vectors", {"figure 1"}},
        {"ctrl_ackermann", "show the vectors in the plane", {"figure 3"}},
        {"ctrl_ss_eigenvalues", "display the matrices", {"figure 2"}},
        // "what did we get?": the result of the page.
        {"ctrl_bode_point", "what did it come out to?", {}, "The magnitude is 7.07107."},
        {"ctrl_lqr", "what did we get?", {}, "The optimal gain is [1, 1.73205]."},
    });
}

// "at what frequency is the peak?", "what frequency is the phase crossover
// at", "where does the peak occur?": the one value in frequency the words
// name, or the frequency of the value they name ("the resonant frequency"
// for "the peak" of "resonant peak"). A value with no frequency of its own
// on screen ("the gain margin") is never answered by another frequency.
// (Resonant frequency wn sqrt(1 - 2 zeta^2) = 7.07107 rad/s at zeta 0.5,
// wn 10.)
TEST(ScreenAnswers, AFrequencyAskedForAValue) {
    expect_page_plans({
        {"ctrl_resonant_peak", "at which frequency is the peak?", {}, "The resonant frequency is 7.07107 rad/s."},
        {"ctrl_resonant_peak",
         "at what frequency does the peak occur?",
         {},
         "The resonant frequency is 7.07107 rad/s."},
        {"ctrl_resonant_peak", "what frequency is the peak at", {}, "The resonant frequency is 7.07107 rad/s."},
        {"ctrl_hinf_norm", "where does the peak occur?", {}, "The frequency of the peak is 0.989949 rad/s."},
        {"ctrl_hinf_norm", "at what frequency is the peak gain", {}, "The frequency of the peak is 0.989949 rad/s."},
        {"ctrl_sensitivity_peak",
         "at which frequency does the sensitivity peak?",
         {},
         "The frequency of the peak is 0.92529 rad/s."},
        {"ctrl_stable_gain_range",
         "at what frequency does it cross the imaginary axis?",
         {},
         "The imaginary-axis crossing frequency at K_max is 1.41421 rad/s."},
        {"ctrl_stability_margins",
         "what frequency is the phase crossover at",
         {},
         "The phase-crossover frequency is 1.41421 rad/s."},
        {"ctrl_peak_time", "where does the peak occur?", {}, "The peak time is 0.785398 s."},
    });
    for (const char* sentence :
         {"at what frequency is the gain margin", "at what frequency is the gain margin measured"}) {
        const CommandPlan got = interpret_command(sentence, computed_report("ctrl_stability_margins"));
        if (const Plan* plan = got.plan()) {
            EXPECT_EQ(plan->say.value_or("").find("gain-crossover"), std::string::npos) << sentence;
        }
    }
}

// "an input of size 3" on a page whose size input is the input's ("input
// size (default 1)") sets it as "a step of 3" sets a step size; "a step of 2
// at t = 3" sets the step and then the place after "at". "an input of 3"
// says no size and is no such setting.
TEST(SetClauses, AnInputOfASizeAndAStepAtAPlace) {
    expect_page_plans({
        {"ctrl_error_constants", "an input of size 3", {"set A 3"}},
        {"ctrl_error_constants", "use an input of amplitude 2", {"set A 2"}},
        {"ctrl_first_order_step", "an input of size 2", {"set A 2"}},
        {"ctrl_fopdt_step", "a step of 2 at 3 seconds", {"set A 2", "set t 3"}},
        {"ctrl_fopdt_step", "a step of 2 at t = 3", {"set A 2", "set t 3"}},
        {"ctrl_first_order_step", "apply a step of 4 at t = 1", {"set A 4", "set t 1"}},
        {"ctrl_discrete_step", "a step of 2 at k = 4", {"set A 2", "set k 4"}},
    });
    expect_refused_with({
        {"ctrl_second_order_step", "a step of 3 at t = 2", "this page takes no step size"},
    });
    const CommandPlan bare = interpret_command("an input of 3", computed_report("ctrl_error_constants"));
    if (const Plan* plan = bare.plan()) {
        for (const std::string& line : plan_texts(plan->actions)) EXPECT_FALSE(line.starts_with("set ")) << line;
    }
}

// "tell me both margins", "all the gains": every number the words name is
// said, each once (the ratio, not its decibel twin) and never the note in
// words that holds "both"; without such a word several values still ask
// which one.
TEST(ScreenAnswers, BothOrAllOfTheValuesNamed) {
    const char* margins = "ctrl_stability_margins";
    expect_page_plans({
        {margins, "what are both margins?", {}, "The gain margin is 0.6. The phase margin is -12.9972 degrees."},
        {margins,
         "halve the numerator and tell me both margins",
         {"set num 5"},
         "The gain margin is 1.2. The phase margin is 5.02268 degrees."},
        {"ctrl_zn_ultimate",
         "tell me all the gains",
         {},
         "The proportional gain is 6. The integral gain Kp/Ti is 3 per second. The derivative gain Kp Td is 3 s."},
        {"ctrl_lqr", "what are all the poles", {}, "The closed-loop poles are [-0.866025 - 0.5i, -0.866025 + 0.5i]."},
    });
    const CommandPlan which = interpret_command("what are the margins?", computed_report(margins));
    ASSERT_TRUE(which.plan());
    EXPECT_TRUE(which.plan()->say.value_or("").starts_with("Which one:"));
}

// "at 5 rad/s what's the phase?", "for t = 3 what's y", "with K = 0.5 is it
// stable?": a place or a supposition with its number said first, without a
// comma, is set before the question is answered, as with the comma.
TEST(ScreenAnswers, APlaceSaidBeforeTheQuestionWithoutAComma) {
    expect_page_plans({
        {"ctrl_bode_point", "at 5 rad/s what's the phase?", {"set w 5"}, "The phase is -168.69 degrees."},
        {"ctrl_step_response", "for t = 3 what's y", {"set t 3"}, "The output at time t is 0.950213."},
        {"ctrl_step_response", "at 3 seconds what's the output", {"set t 3"}, "The output at time t is 0.950213."},
        {"ctrl_percent_overshoot",
         "with zeta at 0.7 how big is the overshoot",
         {"set zeta 0.7"},
         "The percent overshoot is 4.59879%."},
        // G = 1/(s - 1) with K = 0.5 keeps its closed-loop pole at +0.5.
        {"ctrl_nyquist", "with K = 0.5 is it stable?", {"set K 0.5"}, "No, it is not stable."},
    });
    // A supposition that does not end with its number is not cut off as a
    // setting of its own.
    const CommandPlan as = interpret_command("with 12 as Ku what's Kp", computed_report("ctrl_zn_ultimate"));
    if (const Plan* plan = as.plan()) {
        EXPECT_NE(plan_texts(plan->actions), std::vector<std::string>{"set Ku 12"});
    } else {
        EXPECT_EQ(as.refusal()->find("\"with 12 as Ku\" in"), std::string::npos) << *as.refusal();
    }
}

// "what does y start at?" asks the initial value as "what does y tend to?"
// asks the final one; a page with no initial value leaves it to the
// question reader. "log" is the logarithmic of a meaning.
TEST(ScreenAnswers, WhereASignalStartsAndTheLogarithmicWord) {
    expect_page_plans({
        {"ctrl_initial_value_theorem", "what does y start at?", {}, "The initial value y(0+) is 2."},
        {"ctrl_final_value_theorem", "what does y tend to?", {}, "The final value of y(t) is 5."},
        {"ctrl_log_decrement", "what is the log decrement", {}, "The logarithmic decrement per cycle is 0.462098."},
    });
    const CommandPlan final_page =
        interpret_command("what does y start at?", computed_report("ctrl_final_value_theorem"));
    if (const Plan* plan = final_page.plan()) {
        EXPECT_EQ(plan->say.value_or("").find("final value"), std::string::npos);
    }
}

// "is it marginally stable?" where the verdict is "asymptotically stable" is
// answered no: the word before the adjective is another verdict the meaning
// names. "is it unstable?" / "uncontrollable?" is answered from the value
// of the adjective after "un", the other way round. (s^2 + 1 has its roots
// on the imaginary axis; s - 1 at +1; s^3 + s^2 + 2 s + 8 has two in the
// right half plane.)
TEST(ScreenAnswers, AQualifiedOrNegatedAdjectiveInAYesOrNo) {
    const char* poles = "ctrl_pole_stability";
    expect_page_plans({
        {poles, "is it marginally stable?", {}, "No, it is asymptotically stable."},
        {poles, "is it asymptotically stable?", {}, "Yes, it is asymptotically stable."},
        {poles, "is it unstable?", {}, "No, it is asymptotically stable."},
        {poles,
         "set den to 1, 0, 1 and is it marginally stable?",
         {"set den 1, 0, 1"},
         "Yes, it is marginally stable."},
        {poles,
         "set den to 1, 0, 1 and is it asymptotically stable?",
         {"set den 1, 0, 1"},
         "No, it is marginally stable."},
        {poles, "set den to 1, -1 and is it unstable?", {"set den 1, -1"}, "Yes, it is unstable."},
        {"ctrl_routh_hurwitz", "is it unstable?", {}, "No, it is stable."},
        {"ctrl_routh_hurwitz",
         "set the coefficients to 1, 1, 2, 8 and is it unstable?",
         {"set coefficients 1, 1, 2, 8"},
         "Yes, it is not stable."},
        {"ctrl_ctrb_gramian", "is it uncontrollable?", {}, "No, it is controllable."},
        {"ctrl_observability", "is the system unobservable?", {}, "No, it is observable."},
    });
}

// "show K as r varies", "plot the gain against c": a symbol of the page in a
// figure's words stands for the name its meaning gives it ("input weight",
// "measurement coefficient"), as titles say it; a pair no title holds is
// still refused with the titles.
TEST(FigureClauses, SymbolsNameFiguresByTheirMeanings) {
    expect_page_plans({
        {"ctrl_scalar_lqr", "show K as r varies", {"figure 2"}},
        {"ctrl_scalar_lqr", "show the figure of K against b", {"figure 1"}},
        {"ctrl_kalman_scalar_steady", "plot the gain against c", {"figure 1"}},
        {"ctrl_resonant_peak", "graph the resonant frequency against wn", {"figure 2"}},
        {"ctrl_bode_point", "plot the magnitude against w", {"figure 1"}},
        {"ctrl_zn_ultimate", "plot Ti against Pu", {"figure 3"}},
        // The varying input named by its symbol picks the figure it varies in.
        {"ctrl_step_response", "plot y against t", {"figure 2"}},
        {"ctrl_percent_overshoot", "show how the overshoot depends on zeta", {"figure 2"}},
        // "how ... depends on" and "for each" describe a figure too.
        {"ctrl_zn_reaction", "show me how Kp depends on the dead time", {"figure 1"}},
        {"ctrl_zn_reaction", "show Kp for each controller type", {"figure 2"}},
        {"ctrl_zn_reaction", "show me Kp", {}, "The proportional gain is 6."},
        {"ctrl_zn_ultimate",
         "plot Kd against Pu",
         {},
         {},
         "no figure is titled \"Kd Pu\"; the figures are: Proportional gain as ultimate gain varies; Proportional "
         "gain for each choice of controller type; Integral time as ultimate period in seconds varies"},
    });
}

// A change of the value on screen applies only when its words say by how
// much: a factor, a share, a percentage, an amount or "a bit" (a tenth).
// "larger", "shorten", "much higher" alone ask for the amount rather than
// plan a value nobody said.
TEST(ChangeClauses, AChangeThatSaysNoAmountAsksHowMuch) {
    expect_page_plans({
        {"ctrl_scalar_lqr", "raise q a little", {"set q 3.3"}},
        {"ctrl_first_order_step", "make the time constant a bit shorter", {"set tau 4.5"}},
        {"ctrl_first_order_step", "raise the gain by 20 %", {"set K 2.4"}},
        {"ctrl_first_order_step", "cut the time constant by a fifth", {"set tau 4"}},
        {"ctrl_first_order_step", "a tenth more gain", {"set K 2.2"}},
        {"ctrl_first_order_step", "make tau a tenth", {"set tau 0.5"}},
        {"ctrl_peak_time", "lower wn somewhat", {"set wn 4.5"}},
    });
    expect_refused_with({
        {"ctrl_scalar_lqr", "make q larger", "q is 3 now: by how much?"},
        {"ctrl_first_order_step", "shorten the time constant", "tau is 5 now: by how much?"},
        {"ctrl_first_order_step", "increase the gain", "K is 2 now: by how much?"},
        {"ctrl_dlqr", "more penalty on u", "R is 1 now: by how much?"},
        {"ctrl_peak_time", "make wn much higher", "wn is 5 now: by how much?"},
        {"ctrl_scalar_lqr", "set q to 2 and then make it smaller", "q is 2 now: by how much?"},
    });
}

// A task said as a noun phrase ("the damping ratio from the decay between
// two peaks") or as a wish names the page that does it, here or on a page
// whose inputs and outputs it does not name; the little words of an
// output's meaning ("the", "of") name nothing of the page. Words that
// describe no page, or name the open page's values, open nothing.
TEST(OpenClauses, ATaskSaidAsANounPhrase) {
    const std::string decrement = "open control_systems/ctrl_log_decrement";
    expect_page_plans({
        {"", "the damping ratio from the decay between two peaks", {decrement}},
        {"", "the overshoot I get from a given damping ratio", {"open control_systems/ctrl_percent_overshoot"}},
        {"", "the eigenvalues of a state matrix", {"open control_systems/ctrl_ss_eigenvalues"}},
        {"",
         "the time a second-order step response takes to reach its first peak",
         {"open control_systems/ctrl_peak_time"}},
        {"ctrl_bode_point", "the damping ratio from two peaks of a decaying oscillation", {decrement}},
        {"ctrl_poles_zeros",
         "I want the damping ratio from the decay between two peaks a few cycles apart",
         {decrement}},
        {"ctrl_poles_zeros", "I need the damping ratio from two peaks of a decaying oscillation", {decrement}},
    });
    for (const auto& [key, command] : std::vector<std::pair<const char*, const char*>>{
             {"ctrl_peak_time", "the damped frequency of the poles"},
             {"ctrl_peak_time", "the weather in the mountains today"},
             {"", "the best pizza in the whole town"},
         }) {
        const CommandPlan got = interpret_command(command, computed_report(key));
        if (const Plan* plan = got.plan()) {
            for (const std::string& line : plan_texts(plan->actions))
                EXPECT_FALSE(line.starts_with("open ")) << command;
        }
    }
    // A hold in the name of a method is no wait.
    const CommandPlan zoh = interpret_command(
        "turn a continuous transfer function into a discrete one with a zero-order hold", computed_report(""));
    if (const Plan* plan = zoh.plan()) {
        for (const std::string& line : plan_texts(plan->actions)) EXPECT_FALSE(line.starts_with("wait")) << line;
    }
}

// "light" and "dark" set the window's theme when said of the window, its
// theme or nothing; said of an input of the page ("set the damping to
// light") they are no theme, and a word is no number for the input.
TEST(WindowPhrases, ALightOrDarkSaidOfAnInputIsNoTheme) {
    expect_page_plans({
        {"ctrl_lqr", "switch back to the light look", {"theme light"}},
        {"ctrl_lqr", "set it to dark", {"theme dark"}},
        {"ctrl_lqr", "change the theme to light", {"theme light"}},
        {"ctrl_lqr", "set the window to dark", {"theme dark"}},
        {"ctrl_lqr", "go dark", {"theme dark"}},
    });
    for (const auto& [key, command] : std::vector<std::pair<const char*, const char*>>{
             {"ctrl_mass_spring_damper", "set the damping to light"},
             {"ctrl_mass_spring_damper", "set the mass to light"},
             {"ctrl_lqr", "turn the weights to dark"},
         })
        EXPECT_TRUE(interpret_command(command, computed_report(key)).refused()) << command;
}

// An output asked in a unit of a quantity no page counts in ("the peak
// time in kilograms") is refused, never handed on or said in its own unit;
// in a unit of its own kind it is said in that unit.
TEST(ScreenAnswers, AnOutputAskedInAUnitOfAnotherQuantity) {
    expect_page_plans({
        {"ctrl_peak_time",
         "what is the peak time in kilograms?",
         {},
         {},
         "the peak time is not a quantity in kg (it is in s)"},
        {"ctrl_peak_time", "the peak time in volts", {}, {}, "the peak time is not a quantity in V (it is in s)"},
        {"ctrl_bode_point",
         "what's the phase in metres?",
         {},
         {},
         "the phase is not a quantity in m (it is in degrees)"},
        {"ctrl_peak_time", "what's the peak time in milliseconds?", {}, "The peak time is 785.398 ms."},
        {"ctrl_second_order_from_poles", "and the overshoot in percent?", {}, "The percent overshoot is 9.47802%."},
        {"ctrl_stability_margins", "gain margin in decibels please", {}, "The gain margin is -4.43697 dB."},
    });
}

// "what angle do the poles make with the negative real axis?": the value
// named between "what" and "do" is answered on the page when what follows
// its subject, but for one verb, is the value's own words; words of
// another thing, or a number, leave it to the other readers.
TEST(ScreenAnswers, AValueNamedBeforeDoWithAVerbOfItsOwn) {
    expect_page_plans({
        {"ctrl_percent_overshoot",
         "what angle do the poles make with the negative real axis?",
         {},
         "The angle of the poles from the negative real axis is 60 degrees."},
        {"ctrl_hinf_norm", "which frequency does the peak sit at?", {}, "The frequency of the peak is 0.989949 rad/s."},
        {"ctrl_hinf_norm",
         "what frequency does the peak occur at?",
         {},
         "The frequency of the peak is 0.989949 rad/s."},
        {"ctrl_lead_max_phase",
         "what frequency does the maximum lead occur at?",
         {},
         "The frequency of the maximum is 3 rad/s."},
        {"ctrl_resonant_peak",
         "what frequency does the resonance happen at?",
         {},
         "The resonant frequency is 7.07107 rad/s."},
    });
    const CommandPlan other = interpret_command("what angle does the root locus make with the imaginary axis?",
                                                computed_report("ctrl_percent_overshoot"));
    if (const Plan* plan = other.plan()) {
        EXPECT_FALSE(plan->say.has_value()) << *plan->say;
    }
}

// A question in the order of a statement after "I'm curious", "I wonder",
// its preposition first ("at what frequency the peak sits"), is asked as
// the question it stands for.
TEST(ScreenAnswers, AQuestionInTheOrderOfAStatement) {
    expect_page_plans({
        {"ctrl_hinf_norm",
         "I'm curious at what frequency the peak sits",
         {},
         "The frequency of the peak is 0.989949 rad/s."},
        {"ctrl_hinf_norm",
         "I wonder what frequency the peak sits at",
         {},
         "The frequency of the peak is 0.989949 rad/s."},
        {"ctrl_percent_overshoot",
         "I'd like to know what angle the poles make with the negative real axis",
         {},
         "The angle of the poles from the negative real axis is 60 degrees."},
        {"ctrl_resonant_peak",
         "I wonder at what frequency the resonance happens",
         {},
         "The resonant frequency is 7.07107 rad/s."},
    });
}

// A reason that states a value or an option of the page ("since tau is 3
// now", "because the controller is PI now") sets it before the request; a
// reason that states none is left out, as a time before the page's own
// order is ("before computing", "before you compute it").
TEST(Politeness, AReasonThatStatesAValueSetsIt) {
    expect_page_plans({
        {"ctrl_zn_ultimate",
         "since the controller is PI now, what is Kp?",
         {"set controller PI"},
         "The proportional gain is 4.5."},
        {"ctrl_cohen_coon",
         "since the controller is PI now, what is Ti?",
         {"set controller PI"},
         "The integral time is 4.70769 s."},
        {"ctrl_first_order_step", "since tau is 3 now, what is y?", {"set tau 3"}, "The output at time t is 1.62225."},
        {"ctrl_first_order_step",
         "since the time constant is now 3 s, what is the output?",
         {"set tau 3"},
         "The output at time t is 1.62225."},
        {"ctrl_mass_spring_damper",
         "since the mass is 2 kg now, what is zeta?",
         {"set m 2"},
         "The damping ratio is 0.353553."},
        {"ctrl_peak_time",
         "now that zeta is 0.3, what is the peak time?",
         {"set zeta 0.3"},
         "The peak time is 0.658657 s."},
        {"ctrl_peak_time", "given that wn is 8, what is the peak time?", {"set wn 8"}, "The peak time is 0.490874 s."},
        {"ctrl_second_order_step",
         "as the damping is 0.7 now, what is y?",
         {"set zeta 0.7"},
         "The output at time t is 0.725713."},
        {"ctrl_percent_overshoot", "before computing, set zeta to 0.4", {"set zeta 0.4"}},
        {"ctrl_second_order_step", "before you compute, set wn to 3", {"set wn 3"}},
        {"ctrl_peak_time", "before running it, set wn to 6", {"set wn 6"}},
        {"ctrl_peak_time", "before computing anything, double wn", {"set wn 10"}},
        {"ctrl_settling_time", "for the report, set zeta to 0.7", {"set zeta 0.7"}},
        {"ctrl_zn_reaction", "because the curve was redrawn, set L to 2", {"set L 2"}},
        {"ctrl_peak_time", "since the damping was measured, set zeta to 0.3 and compute", {"set zeta 0.3", "compute"}},
        // A reason with an amount and no value stays for the other readers.
        {"ctrl_peak_time",
         "since the gain doubled, what is the peak time?",
         {"ask since the gain doubled, what is the peak time?"}},
    });
}

// The open page's own method named before or after its settings ("Tustin
// with T = 0.1" on the Tustin page) adds nothing to them; another page's
// method, a method whose words name a value of the page, and a question are
// left to the other readers.
TEST(Politeness, ThePagesOwnMethodNamedWithItsSettings) {
    expect_page_plans({
        {"ctrl_tustin", "Tustin with T = 0.1", {"set T 0.1"}},
        {"ctrl_tustin", "using Tustin, set T to 0.2", {"set T 0.2"}},
        {"ctrl_fopdt_smith", "Smith's method with t28 = 2 s", {"set t28 2"}},
        {"ctrl_c2d_zoh", "with a zero-order hold, T = 0.2", {"set T 0.2"}},
        {"ctrl_backward_euler", "backward Euler with T = 0.05", {"set T 0.05"}},
        {"ctrl_forward_euler", "set T to 0.02 using forward Euler", {"set T 0.02"}},
        {"ctrl_cohen_coon", "Cohen-Coon with theta = 3", {"set theta 3"}},
        {"ctrl_simc_pi", "with SIMC, set tau_c to 2", {"set tau_c 2"}},
        // Must not fire.
        {"ctrl_c2d_zoh", "Tustin with T = 0.1", {"ask Tustin with T = 0.1"}},
        {"ctrl_peak_time", "peak time with zeta = 0.3", {"ask peak time with zeta = 0.3"}},
        {"ctrl_discrete_step", "and the response at the first sample?", {"set k 1"}, "The output at sample k is 0.5."},
    });
    expect_fire_cases({{"ctrl_forward_euler", "using backward Euler, set T to 0.02", {}, "Not understood"}});
}

// A term of a PID controller put in ("add derivative action", "include the
// integral term", "turn on the derivative action") chooses the type with its
// letter among P, PI, PID; a type the choice lacks (PD) and a term already
// there are refused, and where the term's gain is an input the gain nobody
// said is asked for.
TEST(ChoiceClauses, ATermOfTheControllerPutIn) {
    expect_fire_cases({
        {"ctrl_zn_ultimate", "use P, then add integral action", {"set controller P", "set controller PI"}},
        {"ctrl_zn_reaction", "use PI and add derivative action", {"set controller PI", "set controller PID"}},
        {"ctrl_zn_from_plant",
         "switch to PI, then turn on the derivative action",
         {"set controller PI", "set controller PID"}},
        {"ctrl_zn_ultimate", "use P and include the integral term", {"set controller P", "set controller PI"}},
        {"ctrl_cohen_coon", "since we need integral action, use PI", {"set controller PI"}},
        {"ctrl_cohen_coon",
         "use P, then add derivative action",
         {},
         "P with derivative action is PD, which is not one of the choices: P, PI, PID"},
        {"ctrl_zn_from_plant",
         "add derivative action to the controller",
         {},
         "the controller type is PID, which has derivative action already"},
        {"ctrl_pid_closed_loop", "add derivative action", {}, "say the derivative gain to use: \"set Kd to ...\""},
        {"ctrl_lqr", "add integral action", {}, "Not understood"},
        {"ctrl_zn_ultimate",
         "remove the integral action",
         {},
         "PID without its integral action is PD, which is not one of the choices"},
        {"ctrl_zn_reaction", "make it PD", {}, "\"PD\" is not a choice of controller: it is one of P, PI, PID"},
    });
    // A term said taken out or put in, in the past or as the reason for a
    // question, is the same change.
    expect_page_plans({
        {"ctrl_zn_ultimate",
         "since we dropped the derivative, what is Kp?",
         {"set controller PI"},
         "The proportional gain is 4.5."},
        {"ctrl_zn_ultimate",
         "because we removed the derivative action, what is Ti?",
         {"set controller PI"},
         "The integral time is 3.33333 s."},
        {"ctrl_zn_ultimate", "we dropped the derivative", {"set controller PI"}},
        {"ctrl_pid_closed_loop",
         "since we dropped the integral term, what are the poles?",
         {"set Ki 0"},
         "The closed-loop poles are [-4]."},
    });
}

// A choice of two options turned round ("flip the feedback sign", "reverse
// the sign of the feedback"), from the default its meaning names when it is
// empty; and a choice named with words other inputs share, then "to" and one
// of its options ("change the feedback to positive"), is the choice that
// option belongs to.
TEST(ChoiceClauses, AChoiceFlippedOrNamedByItsOption) {
    expect_fire_cases({
        {"ctrl_feedback_connection", "flip the feedback sign", {"set sign positive"}},
        {"ctrl_feedback_connection", "reverse the sign of the feedback", {"set sign positive"}},
        {"ctrl_feedback_connection", "invert the feedback sign", {"set sign positive"}},
        {"ctrl_feedback_connection",
         "set sign to positive, then flip the sign",
         {"set sign positive", "set sign negative"}},
        {"ctrl_feedback_connection", "change the feedback to positive", {"set sign positive"}},
        {"ctrl_feedback_connection", "set the feedback to positive", {"set sign positive"}},
        {"ctrl_error_constants", "change the test to a ramp", {"set input ramp"}},
        {"ctrl_feedback_connection", "switch the sign of the feedback", {"set sign positive"}},
        {"ctrl_feedback_connection", "change the sign", {"set sign positive"}},
        {"ctrl_feedback_connection", "change the sign to positive", {"set sign positive"}},
        {"ctrl_zn_ultimate", "switch to PI", {"set controller PI"}},
        // Must not fire: no choice of two, or words of another input.
        {"ctrl_error_constants", "flip the test input", {}, "Not understood"},
        {"ctrl_feedback_connection", "flip the numerator", {}, "Not understood"},
        {"ctrl_feedback_connection", "change the feedback path to positive", {}, "num_h takes numbers"},
    });
}

// A setting and a request for a value in one sentence ("set wn to 8 and
// report the settling time", "... and compute the peak time") sets, then
// says the value from the new inputs; "compute the output" with no value of
// that name computes; "compute" before an input is still solving for it.
TEST(ScreenAnswers, AValueAskedWithAVerbOfWorkingItOut) {
    expect_page_plans({
        {"ctrl_settling_time",
         "set wn to 8 and report the settling time",
         {"set wn 8"},
         "The settling time by the rule of thumb is 0.75 s."},
        {"ctrl_peak_time", "set wn to 4 and compute the peak time", {"set wn 4"}, "The peak time is 0.981748 s."},
        {"ctrl_peak_time",
         "set wn to 4 and calculate the damped frequency",
         {"set wn 4"},
         "The damped frequency is 3.2 rad/s."},
        {"ctrl_resonant_peak",
         "set wn to 6 and calculate the resonant frequency",
         {"set wn 6"},
         "The resonant frequency is 4.24264 rad/s."},
        {"ctrl_stability_margins", "determine the phase margin", {}, "The phase margin is -12.9972 degrees."},
        {"ctrl_dlqr", "report the optimal gain", {}, "The optimal gain is [0.422082, 1.24393]."},
        {"ctrl_peak_time", "set wn to 4 and compute the output", {"set wn 4", "compute"}},
        {"ctrl_second_order_step", "set wn to 4 and compute the output", {"set wn 4", "compute"}},
    });
}

// "is the closed loop stable?" on a page whose verdict is of a state matrix
// alone is refused: no loop is closed there. Pages of a loop, of margins or
// of a polynomial answer it; "is it stable?" and other properties are
// answered as before.
TEST(ScreenAnswers, AClosedLoopAskedWhereNoLoopIsClosed) {
    expect_fire_cases({{"ctrl_ss_eigenvalues", "is the closed loop stable?", {}, "this page's stable"}});
    expect_page_plans({
        {"ctrl_ss_eigenvalues", "is it stable?", {}, "Yes, it is stable."},
        {"ctrl_pid_closed_loop", "is the closed loop stable?", {}, "Yes, it is stable."},
        {"ctrl_state_feedback_poles", "is the closed loop stable?", {}, "Yes, it is stable."},
        {"ctrl_nyquist", "is the closed loop stable?", {}, "Yes, it is stable."},
        {"ctrl_routh_hurwitz", "is the closed loop stable?", {}, "Yes, it is stable."},
        {"ctrl_jury_test", "is the closed loop stable?", {}, "Yes, it is stable."},
        {"ctrl_controllability", "is the closed loop controllable?", {}, "Yes, it is controllable."},
    });
    // A page that shows the closed-loop or the estimator's poles and no
    // verdict answers from where they lie: the left half-plane, or the unit
    // circle in discrete time.
    expect_page_plans({
        {"ctrl_lqr",
         "is the closed loop stable?",
         {},
         "Yes: every one of the closed-loop poles ([-0.866025 - 0.5i, -0.866025 + 0.5i]) lies in the left "
         "half-plane."},
        {"ctrl_dlqr",
         "is the closed loop stable?",
         {},
         "Yes: every one of the closed-loop poles ([0.378036 - 0.18773i, 0.378036 + 0.18773i]) lies inside the unit "
         "circle."},
        {"ctrl_scalar_lqr",
         "set a to 5 and tell me if the closed loop is stable",
         {"set a 5"},
         "Yes: the closed-loop pole a - b K (-5.2915) lies in the left half-plane."},
        {"ctrl_kalman_bucy",
         "is the estimator stable?",
         {},
         "Yes: every one of the estimator poles ([-0.866025 - 0.5i, -0.866025 + 0.5i]) lies in the left "
         "half-plane."},
        {"ctrl_lqr",
         "is it unstable?",
         {},
         "No: every one of the closed-loop poles ([-0.866025 - 0.5i, -0.866025 + 0.5i]) lies in the left "
         "half-plane."},
        {"ctrl_lqr", "is the open loop stable?", {"ask is the open loop stable?"}},
    });
}

// "is it overdamped?", "is the system critically damped?": a class of
// damping asked against the class on screen, also after a setting; a word
// of no class ("damped") is not answered so.
TEST(ScreenAnswers, AClassOfDampingAskedYesOrNo) {
    expect_page_plans({
        {"ctrl_second_order_params", "is the system overdamped?", {}, "No, it is underdamped."},
        {"ctrl_second_order_params", "is it underdamped?", {}, "Yes, it is underdamped."},
        {"ctrl_mass_spring_damper", "is the system critically damped?", {}, "No, it is underdamped."},
        {"ctrl_mass_spring_damper", "is it undamped?", {}, "No, it is underdamped."},
        {"ctrl_mass_spring_damper",
         "set c to 4 and tell me if it is critically damped",
         {"set c 4"},
         "Yes, it is critically damped."},
    });
    expect_fire_cases({{"ctrl_second_order_params", "is it damped?", {}, "Not understood"}});
}

// Symbols typed loosely: the damping ratio's other letter (xi), a sampling
// period with its index (Ts, T_s) where the page has no input of that
// symbol, and omega spelt out before its index as a word of its own.
TEST(InputMatching, SymbolsTypedWithAnotherLetterOrIndex) {
    expect_page_plans({
        {"ctrl_percent_overshoot", "xi = 0.4", {"set zeta 0.4"}},
        {"ctrl_percent_overshoot",
         "set xi to 0.3 and tell me the overshoot",
         {"set zeta 0.3"},
         "The percent overshoot is 37.2326%."},
        {"ctrl_tustin", "T_s = 0.2", {"set T 0.2"}},
        {"ctrl_tustin", "Ts = 0.2", {"set T 0.2"}},
        {"ctrl_s_to_z_pole", "Ts = 0.2 s", {"set T 0.2"}},
        {"ctrl_discrete_pid", "T_s = 0.05", {"set T 0.05"}},
        {"ctrl_tustin_prewarp", "set T_s to 0.5 and omega to 3", {"set T 0.5", "set w 3"}},
        {"ctrl_resonant_peak", "set omega n to 6", {"set wn 6"}},
        {"ctrl_resonant_peak", "omega n = 5", {"set wn 5"}},
        // Ts is the settling time where the page has that input.
        {"ctrl_specs_to_poles", "Ts = 2", {"set Ts 2"}},
    });
    expect_fire_cases({{"ctrl_settling_time", "Ts = 2", {}, "this page has no input Ts"}});
    // A one-letter symbol is its input as typed: "Z" is neither z nor the
    // pole p whose meaning says "p > z".
    expect_no_setting({{"ctrl_lead_max_phase", "set Z to 2"}, {"ctrl_lead_max_phase", "Z = 2"}});
}

// The open page named without its name ("here,", "for this one", "on the
// current page", "in the current setup"), before the command or after it,
// and a hedge or filler around a question about the screen ("approximately",
// "roughly", "more or less", "quickly"), say nothing more: the command is
// read on the page as it would be without them. Before a verb of stating
// ("here is") the words stay.
TEST(Politeness, TheOpenPageNamedImplicitlyAndHedgedQuestions) {
    expect_page_plans({
        {"ctrl_hinf_norm", "for this one, what is the peak gain in dB?", {}, "The peak gain is 14.023 dB."},
        {"ctrl_hinf_norm", "give or take, what is the H-infinity norm?", {}, "The H-infinity norm is 5.02519."},
        {"ctrl_hinf_norm",
         "on this page what's the frequency of the peak?",
         {},
         "The frequency of the peak is 0.989949 rad/s."},
        {"ctrl_mass_spring_damper", "here, set the mass to 2 kg and show the figures", {"set m 2", "tab figures"}},
        {"ctrl_mass_spring_damper", "set the stiffness to 9 N/m on this page", {"set k 9"}},
        {"ctrl_mass_spring_damper", "for the page on screen, double the mass", {"set m 2"}},
        {"ctrl_mass_spring_damper",
         "with the current values, what is the damping ratio?",
         {},
         "The damping ratio is 0.5."},
        {"ctrl_percent_overshoot",
         "on this page, what is the percent overshoot?",
         {},
         "The percent overshoot is 16.3034%."},
        {"ctrl_percent_overshoot", "roughly how big is the overshoot?", {}, "The percent overshoot is 16.3034%."},
        {"ctrl_peak_time", "for this one, what's the peak time?", {}, "The peak time is 0.785398 s."},
        {"ctrl_peak_time", "here set zeta to 0.4 and compute", {"set zeta 0.4", "compute"}},
        {"ctrl_peak_time", "what's the damped frequency, more or less?", {}, "The damped frequency is 4 rad/s."},
        {"ctrl_first_order_step",
         "approximately what fraction of the final value is reached?",
         {},
         "The fraction of the final value reached is 0.632121."},
        {"ctrl_zn_ultimate", "for the page on screen, what is Kp?", {}, "The proportional gain is 6."},
        {"ctrl_zn_ultimate", "quickly, what's the integral time?", {}, "The integral time is 2 s."},
        {"ctrl_tustin", "on the current page, set T to 0.05 and compute", {"set T 0.05", "compute"}},
        {"ctrl_dc_motor",
         "what is the speed per volt here?",
         {},
         "The speed per volt at steady state is 0.0999001 rad/s per V."},
        {"ctrl_simc_pi", "more or less what's the proportional gain?", {}, "The proportional gain is 2.5."},
        {"ctrl_lead_max_phase",
         "what's roughly the maximum phase lead?",
         {},
         "The maximum phase lead is 53.1301 degrees."},
        {"ctrl_resonant_peak",
         "in the current setup, what is the resonant frequency?",
         {},
         "The resonant frequency is 7.07107 rad/s."},
        {"ctrl_resonant_peak", "about what is the resonant peak in dB?", {}, "The resonant peak is 1.24939 dB."},
        {"ctrl_stability_margins", "on this page what's the gain margin in dB?", {}, "The gain margin is -4.43697 dB."},
        {"ctrl_bode_point", "what is the phase on the current page?", {}, "The phase is -135 degrees."},
        {"ctrl_h2_norm", "approximately what's the H2 norm?", {}, "The H2 norm is 0.5."},
        {"ctrl_h2_norm", "what's the H2 norm approximately?", {}, "The H2 norm is 0.5."},
        {"ctrl_h2_norm", "quick question: what's the H2 norm?", {}, "The H2 norm is 0.5."},
        {"ctrl_h2_norm", "just curious, what is the squared H2 norm?", {}, "The squared H2 norm is 0.25."},
        {"ctrl_h2_norm", "no, I meant 2 for the numerator", {"set num 2"}},
        {"ctrl_pid_closed_loop", "no, set Kd to 0.5", {"set Kd 0.5"}},
        // A hedge before a number is still the number; "here is" states;
        // "no" without its comma is a word of the command.
        {"ctrl_pid_closed_loop", "no derivative", {"set Kd 0"}},
        {"ctrl_zn_ultimate", "set Ku to roughly 12", {"set Ku 12"}},
        {"ctrl_zn_ultimate", "here is Ku: 12", {"set Ku 12"}},
    });
}

// A correction says the value meant and the one it replaces ("I meant 5,
// not 4, for z", "use 0.5 instead of 0.3 for zeta", "put R at 2 rather than
// 1", "not 4 but 5 for wn"): the value meant is set, and the one replaced
// is set nowhere and checked against nothing. With no value meant, nothing
// is set.
TEST(SetClauses, ACorrectionSetsTheValueMeant) {
    expect_page_plans({
        {"ctrl_kalman_scalar_step", "I meant 5, not 4, for the new measurement", {"set z 5"}},
        {"ctrl_kalman_scalar_step", "not 4, but 6 for the new measurement", {"set z 6"}},
        {"ctrl_kalman_scalar_step", "set z to 5, not 4, and compute", {"set z 5", "compute"}},
        {"ctrl_zn_ultimate", "I meant 12, not 10, for Ku", {"set Ku 12"}},
        {"ctrl_zn_ultimate", "use 5 s instead of 4 s for Pu", {"set Pu 5"}},
        {"ctrl_tustin", "T should be 0.2, not 0.1", {"set T 0.2"}},
        {"ctrl_dc_motor", "put R at 2 rather than 1", {"set R 2"}},
        {"ctrl_simc_pi", "not 1 but 2 for theta", {"set theta 2"}},
        {"ctrl_lead_max_phase", "I meant 16, not 9, for p", {"set p 16"}},
        {"ctrl_bandwidth_second", "use 0.7 instead of 0.5 for zeta", {"set zeta 0.7"}},
        {"ctrl_bandwidth_second", "set wn not to 10 but to 20", {"set wn 20"}},
        {"ctrl_log_decrement", "sorry, I meant 5 rather than 3 for n", {"set n 5"}},
        {"ctrl_fopdt_step", "here, set the dead time to 2 s, not 1 s, and compute", {"set theta 2", "compute"}},
        {"ctrl_fopdt_step", "instead of 6, use 8 for t", {"set t 8"}},
        {"ctrl_bode_point", "w 2 not 1", {"set w 2"}},
        {"ctrl_second_order_step", "I meant wn = 3, not 2", {"set wn 3"}},
        // "instead of" before an option is the option's own reading.
        {"ctrl_zn_ultimate", "use PID instead of PI", {"set controller PID"}},
    });
    expect_refused_with({
        {"ctrl_zn_ultimate", "instead of 4 for Pu", "says only the value that is not meant"},
        {"ctrl_zn_ultimate", "rather than 10, Ku", "says only the value that is not meant"},
    });
    expect_no_setting({
        {"ctrl_zn_ultimate", "not 12"},
        {"ctrl_zn_ultimate", "Ku not 4"},
        {"ctrl_zn_ultimate", "set Ku to 12 and not 10"},
        {"ctrl_second_order_step", "is it not stable?"},
    });
}

// Pages listed after one verb ("show me A and then B", "open A, then B")
// open in the order said, each only when it names one capability outright;
// a name that fits several refuses the sentence with them, and a clause
// that another reader takes (a figure, a setting) is read as before.
TEST(OpenClauses, PagesListedAfterOneVerb) {
    expect_plans(
        home_report(),
        {
            {"show me the bode point page and then the margins page",
             {act::Open{"control_systems", "ctrl_bode_point"}, act::Open{"control_systems", "ctrl_stability_margins"}},
             std::nullopt},
            {"open the jury test, then the routh table, then the H2 norm page",
             {act::Open{"control_systems", "ctrl_jury_test"}, act::Open{"control_systems", "ctrl_routh_hurwitz"},
              act::Open{"control_systems", "ctrl_h2_norm"}},
             std::nullopt},
            {"go to the bode point page, then the H2 norm page and set the numerator to 2",
             {act::Open{"control_systems", "ctrl_bode_point"}, act::Open{"control_systems", "ctrl_h2_norm"},
              set("num", "2")},
             std::nullopt},
            {"open the peak time page, then zeta 0.3",
             {act::Open{"control_systems", "ctrl_peak_time"}, set("zeta", "0.3")},
             std::nullopt},
        });
    expect_page_plans({
        {"ctrl_peak_time",
         "open the H2 norm page, then the H-infinity norm page",
         {"open control_systems/ctrl_h2_norm", "open control_systems/ctrl_hinf_norm"}},
    });
    const CommandPlan several =
        interpret_command("open the peak time page and then the percent overshoot page", home_report());
    ASSERT_TRUE(several.refused());
    EXPECT_NE(several.refusal()->find("Damping ratio from percent overshoot; Percent overshoot from the damping ratio"),
              std::string::npos)
        << *several.refusal();
    // A question after the page opened asks about it, never opens another.
    const CommandPlan asked =
        interpret_command("open the peak time page and then what is the overshoot", home_report());
    if (const Plan* plan = asked.plan()) {
        for (const std::string& line : plan_texts(plan->actions))
            EXPECT_NE(line, "open control_systems/ctrl_percent_overshoot");
    }
    const CommandPlan unread = interpret_command("open the H2 norm page and then nonsense words", home_report());
    ASSERT_TRUE(unread.refused());
    EXPECT_TRUE(unread.refusal()->starts_with("Not understood: \"nonsense words\"")) << *unread.refusal();
}

}  // namespace
}  // namespace kestro
