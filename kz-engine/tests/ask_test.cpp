/*
 * Checks a reader of typed engineering questions from its smallest steps up to a ranked search
 * over a pack's capabilities. Text becomes tokens, tokens become values, units, polynomials and
 * word lists, and these feed two consumers: matching a question against documented forms with
 * slots, and scoring index entries. Tests are mostly tables of input and expected text, so small
 * helpers turn tokens, placed values and JSON into one comparable string. Packs are loaded from
 * JSON literals inside the tests. The tests share no fixture, though the index cache asked through
 * capability_index lives on between calls.
 */
#include "kz/ask.h"
#include "reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using kz::DocumentedQuestion;
using kz::FormBinding;
using kz::InputValue;
using kz::Model;
using kz::SlotConversion;
using kz::Token;
using kz::TokenKind;
using kz::WordForm;
using kz::WordSet;
using kz::json::Value;

// ---- Helpers ----

// Tokens as "<kind letter><text>" joined by blanks: W word, N number, L list,
// S symbol.
std::string shapes(const std::vector<Token>& tokens) {
    std::string out;
    for (const Token& t : tokens) {
        if (!out.empty()) out += ' ';
        // The kind's numeric value picks the letter, so this string has to follow the order of the
        // TokenKind enumerators: word, number, list, symbol. Reordering the enumeration without
        // this string would mislabel the tokens in every table that uses this helper.
        out += "WNLS"[static_cast<int>(t.kind)];
        // The text is printed as written, not its lower-case form, so the expected strings also
        // fix the letter case: "Find K" gives "WFind WK".
        out += t.text;
    }
    return out;
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    // The blank depends on whether anything has been written yet, not on the position in the list.
    // An empty word at the front therefore leaves no trace, while one further on shows up as two
    // blanks in a row.
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

Value json(const std::string& text) {
    auto r = kz::json::parse(text);
    // A non-fatal check is needed because this helper returns a value, and the ASSERT macros can
    // only leave a function that returns nothing. On failure the test is marked failed and goes on
    // with a default Value.
    EXPECT_TRUE(r.ok()) << text;
    return r.ok() ? r.value() : Value();
}

Model load(const std::string& text) {
    auto r = kz::load_pack(text);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    // A pack that does not load is reported by the check above, with the loader's message, and the
    // caller gets an empty Model. Tests that index into forms, procedures or entries rely on the
    // literals in this file being loadable.
    return r.ok() ? std::move(r).value() : Model();
}

// The core tokens of a typed question, as the question reader matches them.
std::vector<Token> core(std::string_view question) {
    std::vector<Token> t = kz::tokenize_question(question);
    // The pair is a half-open range of token positions. Only that range is copied out, so position
    // 0 of the result is the first token left after polite lead-ins. Documented and typed
    // questions both pass through here, which is why slot positions agree for "K = 2" and "Please
    // compute K = 2?".
    auto [start, end] = kz::strip_question_fillers(t);
    return std::vector<Token>(t.begin() + static_cast<std::ptrdiff_t>(start),
                              t.begin() + static_cast<std::ptrdiff_t>(end));
}

// A placed value as its JSON text.
std::string placed_text(const InputValue& v) { return kz::json::write(kz::input_value_json(v)); }

std::string placed_texts(const kz::PlacedValues& values) {
    std::string out;
    // The values are written in the order in which the reader placed them, so an expected string
    // such as "K=2.0 n=3" fixes the order of the bindings and the number type as well: 2.0 is a
    // floating value, 3 an integer.
    for (const auto& [name, v] : values) out += (out.empty() ? "" : " ") + name + "=" + placed_text(v);
    return out;
}

// ---- Tokens ----

TEST(TokenizeQuestion, SplitsTextsIntoWordsNumbersListsAndSymbols) {
    // A sign belongs to the number only where no operand stands before it. In "x=-5" the minus
    // follows "=", so the token is -5; in "x-5" and "3-4" it follows a word or a number and stays
    // a symbol. An exponent is taken only when no letters run on after it: "2e3" is one number,
    // but "2e3kg" falls back to 2 and the word "e3kg".
    struct Case {
        const char* text;
        // Parentheses become one list token only around at least two numbers parted by commas;
        // "(1)" and "(1,)" stay single symbols and numbers, since they may be a group in a
        // formula. Square brackets need no second element. An unclosed "[1, [2]" gives up only the
        // outer bracket, and the inner "[2]" is still read as a list.
        const char* shapes;
    } cases[] = {
        {"", ""},
        {" \t\n ", ""},
        {"x=-5", "Wx S= N-5"},
        {"x = -5", "Wx S= N-5"},
        {"x-5", "Wx S- N5"},
        {"3-4", "N3 S- N4"},
        {"(-1", "S( N-1"},
        {"(1,2 , 3)", "L(1, 2, 3)"},
        {"(s+1)", "S( Ws S+ N1 S)"},
        {"(1)", "S( N1 S)"},
        {"(1,)", "S( N1 S, S)"},
        {"(1e, 2)", "S( N1 We S, N2 S)"},
        {"(0.5, -2e3)", "L(0.5, -2e3)"},
        {"[[1, 2], [3, 4]]", "L[[1, 2], [3, 4]]"},
        {"[1, 2", "S[ N1 S, N2"},
        {"[1, [2]", "S[ N1 S, L[2]"},
        {"1.2.3", "N1.2 N.3"},
        {"2e3", "N2e3"},
        {"2e3kg", "N2 We3kg"},
        {"1.5e-3", "N1.5e-3"},
        {"5kg", "N5 Wkg"},
        {"5.", "N5 S."},
        {"+.5", "N+.5"},
        {"≤ ≥", "S< S= S> S="},
        {"don't plant's time-constant x-1", "Wdon't Wplant's Wtime-constant Wx S- N1"},
        {"m² _k2", "Wm² W_k2"},
        {"x\u22121 \u201cq\u201d a\u00d7b a\u2013b", "Wx S- N1 S\" Wq S\" Wa S* Wb Wa-b"},
        {"5\u2015", "N5 S\u2015"},
    };
    for (const auto& c : cases) EXPECT_EQ(shapes(kz::tokenize_question(c.text)), c.shapes) << c.text;
}

// The point of a short form ends no sentence when the text goes on in
// lower case or with a number; before a capital, or after any other word,
// it stays.
TEST(TokenizeQuestion, DropsThePointOfAShortFormInsideASentence) {
    // Three conditions meet here: the word is a known short form, a blank follows the point, and
    // the text goes on in lower case or with a digit. "char.poly" has no blank and keeps its
    // point, and "the gain. find K" keeps it because "gain" is no short form.
    struct Case {
        const char* text;
        const char* shapes;
    } cases[] = {
        {"char. polynomial", "Wchar Wpolynomial"},
        {"approx. 2 s", "Wapprox N2 Ws"},
        {"see eq. 3", "Wsee Weq N3"},
        {"char. Find K", "Wchar S. WFind WK"},
        {"the gain. find K", "Wthe Wgain S. Wfind WK"},
        {"char.poly", "Wchar S. Wpoly"},
    };
    for (const auto& c : cases) EXPECT_EQ(shapes(kz::tokenize_question(c.text)), c.shapes) << c.text;
}

// Words that write a value the notation has a sign for read as that sign:
// an identity named by its letter is "= I", a fraction said "over" is "/".
// Each text reads as the plain text beside it, and the must-not cases as
// written.
TEST(TokenizeQuestion, ReadsTheIdentityAndFractionsWrittenInWords) {
    // The identity reading needs a matrix written in the text, a name of one letter and a
    // statement about it. The fraction reading needs a number or a group on the left and a
    // polynomial sum in the group on the right: "5 over (s^2 + 2s)" is a quotient, while "5 over
    // (2 s)" keeps its word, since it could be a value with a unit.
    struct Case {
        const char* text;
        const char* same_as;
    } cases[] = {
        {"A = [1 0; 0 1], Q identity and R = 1", "A = [1 0; 0 1], Q = I and R = 1"},
        {"A = [1 0; 0 1], Q = identity, R = 1", "A = [1 0; 0 1], Q = I, R = 1"},
        {"A = [1 0; 0 1], Q is the identity matrix.", "A = [1 0; 0 1], Q = I."},
        {"A = [1 0; 0 1] with Q the identity", "A = [1 0; 0 1] with Q = I"},
        {"A = [1 0; 0 1], Q is an identity", "A = [1 0; 0 1], Q = I"},
        // No matrix written, no letter, a longer name, a question about A.
        {"Q identity and R = 1", "Q identity and R = 1"},
        {"A = [1 0; 0 1], is the identity needed?", "A = [1 0; 0 1], is the identity needed?"},
        {"A = [1 0; 0 1], QR identity", "A = [1 0; 0 1], QR identity"},
        {"A = [1 0; 0 1]. Is A the identity?", "A = [1 0; 0 1]. Is A the identity?"},
        {"A = [1 0; 0 1], identity", "A = [1 0; 0 1], identity"},
        {"(s + 1) over (s + 10)", "(s + 1)/(s + 10)"},
        {"5 over (s^2 + 2s)", "5/(s^2 + 2s)"},
        {"(10) over (s^2 + 3s + 10)", "(10)/(s^2 + 3s + 10)"},
        // Groups that hold no polynomial, and a word before "over".
        {"(1, 2) over (3, 4)", "(1, 2) over (3, 4)"},
        {"gain over (s + 1)", "gain over (s + 1)"},
        {"x2 over (s + 1)", "x2 over (s + 1)"},
        {"(s + 1) over (the range)", "(s + 1) over (the range)"},
        {"5 over (2 s)", "5 over (2 s)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shapes(kz::tokenize_question(c.text)), shapes(kz::tokenize_question(c.same_as))) << c.text;
}

TEST(TokenizeQuestion, FillsValueLowerCaseAndSpaceBefore) {
    auto t = kz::tokenize_question("x=-5 Gain (1,2) [1E3]");
    // The six tokens are x, =, -5, Gain, (1, 2) and [1E3]. The count has to be certain before the
    // lines below index up to position 5, so this check ends the test on failure.
    ASSERT_EQ(t.size(), 6u);
    EXPECT_FALSE(t[2].space_before);
    EXPECT_EQ(t[2].value, -5.0);
    EXPECT_TRUE(t[0].space_before);  // the start of the text
    // Tokens that are no number carry NaN as their value. NaN compares unequal even to itself, so
    // it has to be tested with isnan and never with an equality check.
    EXPECT_TRUE(std::isnan(t[0].value));
    EXPECT_EQ(t[3].lower, "gain");
    EXPECT_TRUE(t[3].space_before);
    EXPECT_EQ(t[4].lower, "(1, 2)");
    EXPECT_TRUE(std::isnan(t[4].value));
    EXPECT_EQ(t[5].lower, "[1e3]");
    EXPECT_EQ(kz::tokenize_question("x = -5")[2].space_before, true);
    // Lower-casing covers Greek capitals, not just ASCII letters. It has to happen in the
    // tokenizer, because normalize_word returns a capital omega unchanged.
    EXPECT_EQ(kz::tokenize_question("ΣΩ")[0].lower, "σω");
}

// An ordinal written in digits is a word named as the ordinal, never a
// number; digits with other letters stay a number and a word.
TEST(TokenizeQuestion, ReadsOrdinalsInDigitsAsWords) {
    // The text keeps its digits while the lower-case form carries the name, so "2nd order" and
    // "second order" meet when words are compared. The ending must close the word ("2nds" is a
    // number and a word) and the number must be unsigned and whole. An ordinal such as "21st"
    // becomes a word too but keeps its digits, as no name is given for it.
    const struct {
        const char* text;
        const char* shapes;
        const char* lower;  // the first token's lower-case form
    } cases[] = {
        {"2nd order", "W2nd Worder", "second"},
        {"3rd-order plant", "W3rd-order Wplant", "third-order"},
        {"1ST-Order", "W1ST-Order", "first-order"},
        {"10th", "W10th", "tenth"},
        {"21st century", "W21st Wcentury", "21st"},
        {"2nds", "N2 Wnds", "2"},
        {"-2nd", "N-2 Wnd", "-2"},
        {"2.5th", "N2.5 Wth", "2.5"},
        {"5 th", "N5 Wth", "5"},
    };
    for (const auto& c : cases) {
        const std::vector<Token> t = kz::tokenize_question(c.text);
        EXPECT_EQ(shapes(t), c.shapes) << c.text;
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t[0].lower, c.lower) << c.text;
    }
}

// Number words where a value stands become the number token its digits
// would be; number words that count, name or are no English number stay.
TEST(ReadValueWords, ReadsValuesInWordsAsNumbersAndLeavesCountsAsWords) {
    // Two things make number words a value: a word that states one before them ("of", "is", "at",
    // "=") with the clause ending or a unit coming after them, or a unit directly behind them. A
    // plain noun after them means a count. So "a gain of three," gives 3, "mass half a kg" gives
    // 0.5, and "of two parameters" gives nothing.
    const struct {
        const char* text;
        const char* numbers;  // the number tokens after reading, by text
    } cases[] = {
        // After a word that states a value, at the end of a clause.
        {"a damping ratio of one half", "0.5"},
        {"a gain of three, a time constant of twelve seconds", "3 12"},
        {"zeta is zero point six four?", "0.64"},
        {"at t equal to ten seconds", "10"},
        {"wn = forty five rad/s", "45"},
        {"wn = forty-five and zeta = point two five", "45 0.25"},
        {"a gain of one and a half", "1.5"},
        {"zeta was a quarter", "0.25"},
        {"a time constant of a quarter of a second", "0.25"},
        {"an integral gain of a half and", "0.5"},
        {"the first peak is nine millimetres", "9"},
        {"with a gain of one hundred twenty: margin?", "120"},
        {"poles at minus two and minus five", "-2 -5"},
        // Before a unit, with no value word before it.
        {"the output ten seconds after the step", "10"},
        {"mass half a kg", "0.5"},
        {"need forty five degrees of lead", "45"},
        {"a five percent band", "5"},
        {"a five % band", "5"},
        {"sampled every fifty ms", "50"},
        // Counts: a noun after the number words, no value word or unit.
        {"a system with two poles", ""},
        {"the peak five cycles later", ""},
        {"one of the poles", ""},
        {"the three states", ""},
        {"is the one that", ""},
        {"with one zero at -1", "-1"},
        {"rounded to two decimals", ""},
        {"with two degrees of freedom", ""},
        {"two degrees of freedom", ""},
        {"with one cycle every 2.5 seconds", "2.5"},
        // Names and ordinals are no number words.
        {"a second-order system", ""},
        {"a two-degree-of-freedom loop", ""},
        {"the first peak", ""},
        // No English number, or a unit letter that may be a variable.
        {"gain of one zero", ""},
        {"two s plus one", ""},
        {"of two parameters", ""},
        {"what's the zero (1/T)", "1"},
        {"a five ° margin", "5"},
        {"R minus two", ""},
        {"a quarter of that", ""},
        {"a quarter of the period", ""},
    };
    for (const auto& c : cases) {
        // Only number tokens are collected, so words left as words add nothing. Digits already in
        // the text appear as well: "with one cycle every 2.5 seconds" yields "2.5", which shows
        // that "one" was left alone and the written number survived.
        std::string numbers;
        for (const Token& t : kz::read_value_words(kz::tokenize_question(c.text)))
            if (t.kind == TokenKind::number) numbers += (numbers.empty() ? "" : " ") + t.text;
        EXPECT_EQ(numbers, c.numbers) << c.text;
    }
    // The number keeps the place of its first word; the tokens after it stay.
    EXPECT_EQ(shapes(kz::read_value_words(kz::tokenize_question("zeta of zero point five, wn"))),
              "Wzeta Wof N0.5 S, Wwn");
    // The words "one half" fold into a single token, so "zeta of one half" has three tokens and
    // the number stands at position 2. The new token needs a usable value and the blank before its
    // first word, since later readers work on both and not on the text alone.
    const std::vector<Token> t = kz::read_value_words(kz::tokenize_question("zeta of one half"));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[2].value, 0.5);
    EXPECT_TRUE(t[2].space_before);
}

// The literal below is split before "b" on purpose: a hexadecimal escape takes in every hex digit
// that follows, so "\xFEb" in one piece would be read as a single oversized escape.
TEST(TokenizeQuestion, ReadsInvalidUtf8AsReplacementCharacters) {
    // Each bad byte reads as U+FFFD, which is a symbol; the texts stay valid.
    auto t = kz::tokenize_question(
        "a\xFF\xFE"
        "b \xE2\x82 c");
    // The pair \xE2\x82 is the start of a three-byte character whose last byte never comes. It
    // gives two replacement symbols, one for each byte, rather than one for the broken sequence.
    EXPECT_EQ(shapes(t), "Wa S\uFFFD S\uFFFD Wb S\uFFFD S\uFFFD Wc");
}

TEST(TokenizeQuestion, ReadsAtMost2000CharactersAndMakesAtMost400Tokens) {
    auto long_word = kz::tokenize_question(std::string(2500, 'a'));
    ASSERT_EQ(long_word.size(), 1u);
    EXPECT_EQ(long_word[0].text.size(), 2000u);
    // Characters, not bytes: 2000 two-byte letters.
    std::string greek;
    for (int i = 0; i < 2100; ++i) greek += "λ";
    // Each lambda takes two bytes, so 2000 characters kept out of 2100 are 4000 bytes. A limit
    // counted in bytes would stop at 1000 letters.
    EXPECT_EQ(kz::tokenize_question(greek)[0].text.size(), 4000u);
    std::string many;
    // 600 times "a " is 1200 characters, well under the limit of 2000, so the token limit alone
    // decides the result here.
    for (int i = 0; i < 600; ++i) many += "a ";
    EXPECT_EQ(kz::tokenize_question(many).size(), 400u);
}

TEST(NormalizeWord, RemovesPluralEndingsAndNamesGreekLetters) {
    // The result is a key for comparing words, not a word to show: "series" becomes "sery" by the
    // rule that turns "frequencies" into "frequency". Endings in "ss", "us" and "is" are kept, or
    // "bus" and "axis" would be cut. Length is counted in characters, which is why "ωs" stays
    // whole and "λλλs" loses its ending. The two mu rows hold different code points, the Greek
    // letter and the micro sign, and both must give "mu".
    struct Case {
        const char* word;
        const char* normal;
    } cases[] = {
        {"times", "times"},
        {"lines", "line"},
        {"ties", "tie"},
        {"bus", "bus"},
        {"glass", "glass"},
        {"modulus", "modulus"},
        {"axis", "axis"},
        {"poles", "pole"},
        {"gains", "gain"},
        {"bits", "bit"},
        {"frequencies", "frequency"},
        {"series", "sery"},
        {"μ", "mu"},
        {"µ", "mu"},
        {"Δ", "delta"},
        {"Ω", "Ω"},
        {"ωs", "ωs"},
        {"λλλs", "λλλ"},
        {"", ""},
        // The words for the largest value are one word; "most" and
        // "highest" keep their other senses.
        {"max", "maximum"},
        {"largest", "maximum"},
        {"greatest", "maximum"},
        {"most", "most"},
        {"highest", "highest"},
    };
    for (const auto& c : cases) EXPECT_EQ(kz::normalize_word(c.word), c.normal) << c.word;
}

TEST(ContentWords, DropsStopWordsAndSplitsHyphenatedWords) {
    // A hyphenated word is kept whole and then followed by its pieces, and each piece has to pass
    // the same filter: "out-of-band" adds "band" only, because "out" and "of" are stop words.
    // Numbers are dropped. Underscores do not split here, unlike in phrase_words.
    struct Case {
        const char* text;
        const char* words;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"time-constants", "time-constant time constant"},
        {"don't", "dont"},
        {"What are the poles of the plant, given 2 gains?", "pole plant gain"},
        {"out-of-band", "out-of-band band"},
        {"damping_ratio", "damping_ratio"},
    };
    for (const auto& c : cases) EXPECT_EQ(joined(kz::content_words(c.text)), c.words) << c.text;
}

TEST(QuestionWordForms, YieldsEachNewContentWordOnce) {
    auto tokens = kz::tokenize_question("the gain and the gains");
    WordSet seen;
    // The set is both read and filled by the call: "gain" goes into it at the first word, so
    // "gains", which normalises to the same key, yields no second list. The last argument caps the
    // number of lists.
    auto forms = kz::question_word_forms(tokens, seen, 60);
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0], (std::vector<WordForm>{{"gain", 1.0f}}));

    // Words already seen are skipped, hyphenated words are not split, and
    // the limit counts the lists yielded.
    seen = {"pole"};
    // "poles" normalises to "pole" and is already seen, and 5 is no word. The limit of 3 is then
    // used up by "zero-order", "hold" and "rise". "time" is never reached, so it must not be
    // entered in the set either, or a later call sharing the set would skip it.
    tokens = kz::tokenize_question("poles zero-order hold 5 rise time");
    forms = kz::question_word_forms(tokens, seen, 3);
    ASSERT_EQ(forms.size(), 3u);
    EXPECT_EQ(forms[0][0].word, "zero-order");
    EXPECT_EQ(forms[2][0].word, "rise");
    EXPECT_TRUE(seen.contains(std::string_view("hold")));
    EXPECT_FALSE(seen.contains(std::string_view("time")));
}

// ---- Word lists and word matching ----

TEST(WordLists, HoldTheStopWordsAndListNouns) {
    // The sizes are pinned together with a few members, so adding or dropping a word in either
    // list has to be done here too. The lookups expect a lower-case word ("The" is not found), and
    // list nouns are looked up in the singular.
    EXPECT_EQ(kz::STOP_WORDS.size(), 111u);
    EXPECT_EQ(kz::LIST_NOUNS.size(), 26u);
    for (const char* w : {"a", "what's", "answer", "between", "please", "am"}) EXPECT_TRUE(kz::is_stop_word(w)) << w;
    for (const char* w : {"", "gain", "The", "whats'"}) EXPECT_FALSE(kz::is_stop_word(w)) << w;
    for (const char* w : {"measurement", "set", "dataset"}) EXPECT_TRUE(kz::is_list_noun(w)) << w;
    EXPECT_FALSE(kz::is_list_noun("measurements"));
}

TEST(WordLists, LabelWords) {
    struct Case {
        const char* word;
        bool label;
    } cases[] = {{"gap", true}, {"ok", false}, {"the", false}, {"dataset", false}, {"λλλ", true}, {"λλ", false}};
    // A label needs at least three characters, counted as characters: "λλ" has four bytes and is
    // still too short. Stop words and list nouns are refused whatever their length.
    for (const auto& c : cases) EXPECT_EQ(kz::is_label_word(c.word), c.label) << c.word;

    // add_label_word normalises first and filters afterwards. "poles" is stored as "pole", and
    // "samples" is dropped only because its singular is a list noun. It skips the length test that
    // is_label_word makes, which lets a symbol such as "k" in.
    WordSet set;
    kz::add_label_word(set, "poles");
    kz::add_label_word(set, "k");        // no length test
    kz::add_label_word(set, "samples");  // a list noun once normalised
    kz::add_label_word(set, "the");
    EXPECT_EQ(set, (WordSet{"pole", "k"}));
}

TEST(WordLists, LabelCandidatesAndTheirOrder) {
    using C = kz::LabelCandidate;
    // Each candidate pairs a label with the hyphenated word it was cut from, or with nothing when
    // it stood alone. Both pieces of "phase-lead" remember the whole word, while "compensators" is
    // only normalised.
    EXPECT_EQ(kz::label_candidates("phase-lead compensators"),
              (std::vector<C>{{"phase", "phase-lead"}, {"lead", "phase-lead"}, {"compensator", std::nullopt}}));
    // Stop words, short words and list nouns are no labels.
    EXPECT_EQ(kz::label_candidates("the data of its gain's ok"), (std::vector<C>{{"gain", std::nullopt}}));
    // "does" would normalise to the label "doe", but it is a stop word.
    EXPECT_EQ(kz::label_candidates("does"), std::vector<C>{});

    C a{"gain", "gain-margin"}, b{"gain", std::nullopt}, c{"delay", std::nullopt}, d{"gain", "gain-boost"};
    // The list holds pointers, so the comparison below checks which objects come out where, not
    // merely equal contents. The order is by label, then a label that stood alone before one cut
    // from a hyphenated word, then by that word: "delay", "gain" alone, "gain-boost",
    // "gain-margin".
    std::vector<const C*> list = {&a, &b, &c, &d};
    kz::sort_label_candidates(list);
    EXPECT_EQ(list, (std::vector<const C*>{&c, &b, &d, &a}));
}

TEST(WordLists, WordPiecesOfTokensAndPhrases) {
    // These pieces serve for matching phrases, so nothing is filtered as in content_words: the
    // stop word "of" stays and "plant's" loses only its apostrophe. Numbers and lists are left
    // out.
    EXPECT_EQ(joined(kz::token_words(kz::tokenize_question("time-constant 5 [1] of plant's"))),
              "time constant of plants");
    EXPECT_EQ(joined(kz::phrase_words("Damping_Ratio")), "damping ratio");
    EXPECT_EQ(joined(kz::phrase_words("Rise-Time (10-90 %)")), "rise time");
    // A double hyphen leaves an empty piece between its neighbours, and add_underscore_pieces
    // below puts such an empty piece into the set as well. Callers have to be ready for an empty
    // string among the pieces.
    EXPECT_EQ(kz::hyphen_pieces("a--b"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(kz::hyphen_pieces("poles-zeros"), (std::vector<std::string>{"pole", "zero"}));
    WordSet set;
    kz::add_underscore_pieces(set, "rise_poles__x");
    EXPECT_EQ(set, (WordSet{"rise", "pole", "", "x"}));
}

TEST(WordLists, NextLabelWordSkipsWhatFailsAndWhatIsExcluded) {
    const std::vector<std::string> words = {"the", "gain", "ok", "pole", "margin"};
    // The cursor is moved by each call past the word it returned, so repeated calls walk the list
    // once. It has to be set back to zero before a walk with another set of excluded words, as
    // further down.
    std::size_t cursor = 0;
    const WordSet excluded = {"pole"};
    EXPECT_EQ(kz::next_label_word(words, cursor, excluded), "gain");
    EXPECT_EQ(kz::next_label_word(words, cursor, excluded), "margin");
    EXPECT_EQ(kz::next_label_word(words, cursor, excluded), std::nullopt);
    cursor = 0;
    EXPECT_EQ(kz::next_label_word(words, cursor, {}), "gain");
    EXPECT_EQ(kz::next_label_word(words, cursor, {}), "pole");
}

TEST(WordLists, NextMissingWordNeverGivesAnd) {
    const WordSet set = {"and", "gain", "pole", "zero"};
    const WordSet other = {"pole"};
    WordSet got;
    // The cursor is an iterator into the set being walked, so that set must stay unchanged during
    // the loop; the results are gathered in another one. "and" is missing from the other set but
    // is still passed over, and "pole" is skipped because both sets hold it.
    auto cursor = set.begin();
    while (auto w = kz::next_missing_word(set, other, cursor)) got.insert(*w);
    EXPECT_EQ(got, (WordSet{"gain", "zero"}));
    EXPECT_EQ(kz::count_common_words(set, other), 1u);
    // The count has to be the same whichever set comes first, and zero when one of them is empty.
    EXPECT_EQ(kz::count_common_words(other, set), 1u);
    EXPECT_EQ(kz::count_common_words(set, {}), 0u);
}

TEST(WordLists, NextPhraseInFindsPhrasesAsRunsOfWords) {
    const std::vector<std::string> phrases = {"rise time", "fall", "", "Settling-Poles", "time"};
    const std::vector<std::string> words = {"the", "rise", "time", "of", "settling", "pole"};
    // A phrase matches when its words stand next to each other and in order. "Settling-Poles" is
    // cut at the hyphen, lower-cased and put in the singular before it is compared, so it meets
    // "settling", "pole". The empty phrase at position 2 matches nothing. After the cursor is
    // reset, "time", "rise" fails the phrase "rise time", and only the single word "time" at
    // position 4 is found.
    std::size_t cursor = 0;
    EXPECT_EQ(kz::next_phrase_in(phrases, cursor, words), 0u);
    EXPECT_EQ(kz::next_phrase_in(phrases, cursor, words), 3u);
    EXPECT_EQ(kz::next_phrase_in(phrases, cursor, words), 4u);
    EXPECT_EQ(kz::next_phrase_in(phrases, cursor, words), std::nullopt);
    cursor = 0;
    EXPECT_EQ(kz::next_phrase_in(phrases, cursor, std::vector<std::string>{"time", "rise"}), 4u);
}

// ---- Value readers ----

TEST(StripQuestionFillers, TakesPoliteLeadInsAndEndPunctuation) {
    // Lead-ins are removed only as long as something remains: "please" and "the" alone are kept,
    // so a question made of filler words does not become empty. Punctuation at the end has no such
    // guard, and "?" gives no tokens. Fillers inside the question stay, as in "gain of the
    // plant?".
    struct Case {
        const char* text;
        const char* kept;
    } cases[] = {
        {"please could you compute the gain", "Wgain"},  {"please", "Wplease"},          {"?", ""},
        {"What's the DC gain?!", "WDC Wgain"},           {"Tell me the gain.", "Wgain"}, {"the", "Wthe"},
        {"gain of the plant?", "Wgain Wof Wthe Wplant"}, {"work out 5 . ?", "N5"},
    };
    for (const auto& c : cases) EXPECT_EQ(shapes(core(c.text)), c.kept) << c.text;
}

TEST(ReadValueList, ReadsListsOfNumbersUpToThreeDeep) {
    // Lists that JSON can read keep their numbers as written, so "[1, 2, 3]" comes back with
    // integers. Text that JSON refuses, such as a trailing comma, "+2" or ".5", goes through a
    // grammar of its own that yields floating values: "[1, 2,]" becomes [1.0,2.0]. That path needs
    // finite numbers, hence "[1e999,]" is refused although "[1e999]" passes.
    struct Case {
        const char* text;
        const char* list;  // nullptr: no list
    } cases[] = {
        {"[1, 2, 3]", "[1,2,3]"},
        {"[[0, 1], [-2, -3]]", "[[0,1],[-2,-3]]"},
        {"(0.5, -2)", "[0.5,-2]"},
        {"[1, 2,]", "[1.0,2.0]"},
        {" [ +2, .5, 5., 1e3 ] ", "[2.0,0.5,5.0,1000.0]"},
        {"[]", "[]"},
        {"[ ]", "[]"},
        {"[1, [2, 3]]", "[1,[2,3]]"},
        {"[[[1]]]", "[[[1]]]"},
        {"[[[[1]]]]", nullptr},
        {"1, 2", nullptr},
        {"[1; 2]", nullptr},
        {"[a, b]", nullptr},
        {"5", nullptr},
        {"[\"1\"]", nullptr},
        {"[1e999]", "[1e999]"},  // JSON keeps the text; values_close refuses it
        {"[1e999,]", nullptr},
        {"[1e, 2]", nullptr},
        {"[--1]", nullptr},
        {"[1-2]", nullptr},
        {"[,]", nullptr},
        {"[1,,2]", nullptr},
        {"[1, 2", nullptr},
        {"[1, 2]]", nullptr},
        {"{\"a\": 1}", nullptr},
    };
    for (const auto& c : cases) {
        auto v = kz::read_value_list(c.text);
        // A missing result means that the text is no list, which is different from an empty list:
        // "[]" is read and gives "[]". The expected column therefore uses a null pointer, not an
        // empty string.
        if (!c.list) {
            EXPECT_FALSE(v.has_value()) << c.text;
        } else {
            ASSERT_TRUE(v.has_value()) << c.text;
            EXPECT_EQ(kz::json::write(*v), c.list) << c.text;
        }
    }
}

TEST(ReadValueList, LimitsEveryLevelTo2000Elements) {
    auto list_of = [](int n, const char* sep) {
        std::string s = "[";
        // The separator goes before every element but the first, so n elements have n - 1
        // separators and no trailing one. The strict path is tested with exactly the count asked
        // for.
        for (int i = 0; i < n; ++i) s += (i ? sep : "") + std::string("1");
        return s + "]";
    };
    EXPECT_TRUE(kz::read_value_list(list_of(2000, ", ")));
    EXPECT_FALSE(kz::read_value_list(list_of(2001, ", ")));
    // The grammar path (a trailing comma) has the same limit.
    std::string trailing = list_of(2000, ",");
    // The comma goes in just before the closing bracket, so the list still has 2000 elements. The
    // next insertion puts "1," after that comma, which makes 2001 elements and keeps the trailing
    // comma, so the same path has to refuse it.
    trailing.insert(trailing.size() - 1, ",");
    EXPECT_TRUE(kz::read_value_list(trailing));
    trailing.insert(trailing.size() - 1, "1,");
    EXPECT_FALSE(kz::read_value_list(trailing));
}

TEST(ReadUnitAfter, ReadsTheLongestUnitWrittenAfterANumber) {
    // The count is the number of tokens the unit takes up after the number: "m/s" is three (m, /,
    // s) and "°C" is two. Blanks end the unit, so "5 m / s" gives only "m" and "2 kg m" only "kg".
    // stated_unit_after, tested further down, is the reader that joins such blank-separated parts.
    struct Case {
        const char* text;
        const char* unit;  // nullptr: none
        std::size_t count;
    } cases[] = {
        {"5 m/s", "m/s", 3},       {"5 m / s", "m", 1},   {"2 kg m", "kg", 1},   {"1.5 m^2", "m^2", 3},
        {"5 %", "%", 1},           {"5 5", nullptr, 0},   {"5", nullptr, 0},     {"5 [1]", nullptr, 0},
        {"5 / s", nullptr, 0},     {"20 °C", "°C", 2},    {"3 ms, 4", "ms", 1},  {"2 rad/s.", "rad/s", 3},
        {"4 km/h^2", "km/h^2", 5}, {"1 kg*m", "kg*m", 3}, {"1 xyz", nullptr, 0}, {"1 s-", "s", 1},
    };
    for (const auto& c : cases) {
        auto tokens = kz::tokenize_question(c.text);
        auto u = kz::read_unit_after(tokens, 0);
        if (!c.unit) {
            EXPECT_FALSE(u.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(u.has_value()) << c.text;
        EXPECT_EQ(u->text, c.unit) << c.text;
        EXPECT_EQ(u->count, c.count) << c.text;
    }
    auto tokens = kz::tokenize_question("20 °C");
    // A unit carries an offset besides its factor: degrees Celsius start at 273.15 K, so scaling
    // alone would give a wrong temperature.
    EXPECT_EQ(kz::read_unit_after(tokens, 0)->unit.offset, 273.15);
    // A position beyond the tokens gives no unit, so a caller may ask after the last token without
    // testing the range first.
    EXPECT_FALSE(kz::read_unit_after(tokens, 5));  // beyond the tokens
}

TEST(ValueComparisons, ValuesCloseWithinOnePartInABillion) {
    // The tolerance is relative: 1 and 1.0000000001 differ by 1e-10 and are close, 1.00000001
    // differs by 1e-8 and is not. Beside zero nothing but zero is close. The comparison covers
    // finite numbers and lists of them, so null and 1e999 are not even close to themselves; it
    // must not be used as a general equality.
    struct Case {
        const char* a;
        const char* b;
        bool close;
    } cases[] = {
        {"1", "1.0000000001", true},
        {"1", "1.00000001", false},
        {"0", "1e-301", false},
        {"0", "0.0", true},
        {"-0.0", "0", true},
        {"1e999", "1e999", false},
        {"[1, 2]", "[1.0, 2]", true},
        {"[1, 2]", "[1, 2, 3]", false},
        {"[[1], [2]]", "[[1], [2.0]]", true},
        {"\"1\"", "1", false},
        {"null", "null", false},
        {"[]", "[]", true},
    };
    for (const auto& c : cases) EXPECT_EQ(kz::values_close(json(c.a), json(c.b)), c.close) << c.a << " " << c.b;
}

TEST(ValueComparisons, JsonEqualIsStrict) {
    // Numbers are compared as written, so 2 and 2.0 differ even though their values agree. The
    // order of keys in an object does not matter, but the set of keys and the order and length of
    // lists do.
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"2", "2.0", false},
        {"2", "2", true},
        {"\"a\"", "\"a\"", true},
        {"null", "false", false},
        {"true", "true", true},
        {"[1, [2]]", "[1, [2]]", true},
        {"[1]", "[1, 1]", false},
        {R"({"a": 1, "b": [2]})", R"({"b": [2], "a": 1})", true},
        {R"({"a": 1})", R"({"a": 1, "b": 2})", false},
        {R"({"a": 1})", R"({"a": 1.0})", false},
        {"{}", "[]", false},
    };
    for (const auto& c : cases) EXPECT_EQ(kz::json_equal(json(c.a), json(c.b)), c.equal) << c.a << " " << c.b;
}

TEST(ValueComparisons, ValuesAgreeAsDocumentedValues) {
    // The tolerance is wider than in values_close: 2.000001 is 5e-7 away from 2 in relative terms
    // and passes, 2.000003 is 1.5e-6 away and does not. A list may stand as text on either side,
    // and a number with a unit agrees by value as long as the unit is the same. With si_mode both
    // sides have to be objects holding a finite "si" number; a bare 2 is refused.
    struct Case {
        const char* a;
        const char* b;
        bool si_mode;
        bool agree;
    } cases[] = {
        {"2", "2.000001", false, true},
        {"2", "2.000003", false, false},
        {"2", "1e999", false, false},
        {"\"[0, 1]\"", "[0, 1]", false, true},
        {"[0, 1]", "\"[0, 1]\"", false, true},
        {"\"0, 1\"", "\"[0, 1]\"", false, true},
        {"\"0, 1; 0, 0\"", "\"0, 1; 0, 0\"", false, true},
        {"\"0, 1; 0, 0\"", "\"0, 1; 0, 1\"", false, false},
        {"\"0,1;0,0\"", "\"0, 1; 0, 0\"", false, true},  // same tokens
        {"\"5 ms\"", "\"5.0 ms\"", false, true},
        {"\"5 ms\"", "\"5 s\"", false, false},
        {"\"pid\"", "\"pid\"", false, true},
        {"\"pid\"", "\"PID\"", false, false},
        {"\"x\"", "[1]", false, false},
        {"[1, [2]]", "[1, [2.0000001]]", false, true},
        {"[1]", "[1, 2]", false, false},
        {"true", "true", false, true},
        {"1", "\"1\"", false, false},
        {R"({"si": 2})", R"({"si": 2.0000001})", true, true},
        {R"({"si": 2})", R"({"si": 3})", true, false},
        {R"({"si": 2})", "2", true, false},
        {R"({"si": 1e999})", R"({"si": 1e999})", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kz::values_agree(json(c.a), json(c.b), c.si_mode), c.agree) << c.a << " " << c.b;
}

TEST(InputValueJson, WritesPlacedValues) {
    EXPECT_EQ(placed_text(InputValue::text("[1, 2]")), "\"[1, 2]\"");
    EXPECT_EQ(placed_text(InputValue::integer(-3)), "-3");
    // The type of a placed value survives into its text: number(2.0) is written "2.0" and an
    // integer without a point, so the tables below can tell the two apart.
    EXPECT_EQ(placed_text(InputValue::number(2.0)), "2.0");
    EXPECT_EQ(placed_text(InputValue::number(0.1)), "0.1");
    EXPECT_EQ(placed_text(InputValue::number(1e-7)), "1e-07");
    // JSON has no way to write infinity, so a value that is not finite comes out as null.
    EXPECT_EQ(placed_text(InputValue::number(std::numeric_limits<double>::infinity())), "null");
    EXPECT_EQ(placed_text(InputValue::json(json("[1, 2.50]"))), "[1,2.50]");
}

// ---- Reading a documented question ----

// A documented question of a solved form from its question and bindings.
DocumentedQuestion documented(std::string_view question, std::vector<FormBinding> bindings) {
    DocumentedQuestion d;
    d.tokens = core(question);
    // One mark per token: the vector runs in parallel with the tokens and must have the same
    // length, since it is indexed by token position. All marks start off, so a written unit is
    // matched like an ordinary word until a test sets its mark.
    d.unit_marks.assign(d.tokens.size(), false);
    d.outcome = "SOLVED";
    d.key = "k";
    d.bindings = std::move(bindings);
    return d;
}

// Builds a binding that takes its value from the typed question: the token position counts from
// the first core token, and the conversion says how the text at that place becomes a value.
FormBinding slot(const char* name, const SlotConversion& c, std::size_t token) {
    FormBinding b;
    b.name = name;
    b.source = FormBinding::Slot{c, token};
    return b;
}

TEST(ReadDocumentedForm, PlacesTheValuesWrittenAtTheSlots) {
    // "K = 2 , n = 3 , T = 5 %": the numbers stand at 2, 6 and 10.
    const DocumentedQuestion doc = documented("K = 2, n = 3, T = 5 %", {slot("K", {SlotConversion::Number{false}}, 2),
                                                                        slot("n", {SlotConversion::Number{true}}, 6),
                                                                        slot("T", {SlotConversion::Percent{}}, 10),
                                                                        {"mode", FormBinding::Fixed{json("\"pid\"")}},
                                                                        {"c", FormBinding::Fixed{json("2.50")}}});
    // Every token outside a slot must match the documented one, so leaving out "%" or writing "s"
    // for it fails although the numbers could be read. The percent slot divides by 100: 5 gives
    // 0.05 and 20 gives 0.2. The integer slot refuses 2.5 and also 1e16, which is whole but too
    // large for it. Fixed values are placed without looking at the text, and the fixed 2.50 comes
    // out as the number 2.5.
    struct Case {
        const char* typed;
        const char* placed;  // nullptr: no match
    } cases[] = {
        {"K = 2, n = 3, T = 5 %", R"(K=2.0 n=3 T=0.05 mode="pid" c=2.5)"},
        {"Please compute K = 4.5, n = -1, T = 20 %?", R"(K=4.5 n=-1 T=0.2 mode="pid" c=2.5)"},
        {"k = 2, n = 3, T = 5 %", nullptr},    // "K" is case-sensitive
        {"K = 2, n = 2.5, T = 5 %", nullptr},  // an integer slot
        {"K = 2, n = 1e16, T = 5 %", nullptr},
        {"K = 1e999, n = 3, T = 5 %", nullptr},
        {"K = 2, n = 3, T = 1e999 %", nullptr},
        {"K = 2, n = 3, T = 5", nullptr},    // one token fewer
        {"K = 2, n = 3, T = 5 s", nullptr},  // a fixed token differs
        {"K = x, n = 3, T = 5 %", nullptr},  // a slot needs a number
    };
    for (const auto& c : cases) {
        auto placed = kz::read_documented_form(doc, core(c.typed));
        if (!c.placed) {
            EXPECT_FALSE(placed.has_value()) << c.typed;
        } else {
            ASSERT_TRUE(placed.has_value()) << c.typed;
            EXPECT_EQ(placed_texts(*placed), c.placed) << c.typed;
        }
    }
}

TEST(ReadDocumentedForm, ListSlots) {
    const DocumentedQuestion doc = documented(
        "roots of [1, 2, 2] and G = [[1, 2], [3, 4]] with x = [5, 6]",
        {slot("a", {SlotConversion::ListElement{0, false}}, 2), slot("b", {SlotConversion::ListElement{1, true}}, 2),
         slot("G", {SlotConversion::List{}}, 6), slot("x", {SlotConversion::ListText{true}}, 10)});
    // Two bindings read the same list at token 2, one its first and one its second element; the
    // third element belongs to no slot and must stay 2. A list read by element keeps its length. A
    // whole list may change its size, so [[1]] fits where a 2 by 2 matrix is documented, but not
    // its depth: [1] does not.
    struct Case {
        const char* typed;
        const char* placed;
    } cases[] = {
        {"roots of [5, 3, 2] and G = [[1]] with x = (7, 8)", R"(a=5.0 b=3 G=[[1]] x="[7, 8]")"},
        {"roots of [5, 2, 3] and G = [[1]] with x = [7]", nullptr},    // element 2 is no slot
        {"roots of [5, 2] and G = [[1]] with x = [7]", nullptr},       // length
        {"roots of [5, 2.5, 2] and G = [[1]] with x = [7]", nullptr},  // integer element
        {"roots of [5, [2], 2] and G = [[1]] with x = [7]", nullptr},
        {"roots of [5, 2, 2] and G = [1] with x = [7]", nullptr},      // depth of a List slot
        {"roots of [5, 2, 2] and G = [[1]] with x = [[7]]", nullptr},  // depth of a ListText slot
    };
    for (const auto& c : cases) {
        auto placed = kz::read_documented_form(doc, core(c.typed));
        if (!c.placed) {
            EXPECT_FALSE(placed.has_value()) << c.typed;
        } else {
            ASSERT_TRUE(placed.has_value()) << c.typed;
            EXPECT_EQ(placed_texts(*placed), c.placed) << c.typed;
        }
    }
    // Without brackets a ListText slot gives the list's inside.
    const DocumentedQuestion bare = documented("x = [5, 6]", {slot("x", {SlotConversion::ListText{false}}, 2)});
    // The inside of a list in square brackets keeps the spacing as typed, "1,2" here. A list in
    // parentheses has been respelled by the tokenizer, which is why (7, 8) came out above with a
    // comma and a blank.
    EXPECT_EQ(placed_texts(*kz::read_documented_form(bare, core("x = [1,2]"))), R"(x="1,2")");
}

TEST(ReadDocumentedForm, NegatedNumbersWithUnits) {
    const DocumentedQuestion doc =
        documented("drop of 3 ms", {slot("d", {SlotConversion::NumberWithUnit{"ms", true}}, 2)});
    // The documented wording states a drop while the input wants the signed value, so the slot
    // turns the sign round. Only the leading sign is touched: "2.5e-3" becomes "-2.5e-3" with the
    // exponent and the digits as typed, "-3" loses its minus, and "+3" gets a minus in place of
    // its plus.
    struct Case {
        const char* typed;
        const char* placed;
    } cases[] = {
        {"drop of 3 ms", R"(d="-3 ms")"},
        {"drop of -3 ms", R"(d="3 ms")"},
        {"drop of +3 ms", R"(d="-3 ms")"},
        {"drop of 2.5e-3 ms", R"(d="-2.5e-3 ms")"},
    };
    for (const auto& c : cases) {
        auto placed = kz::read_documented_form(doc, core(c.typed));
        ASSERT_TRUE(placed.has_value()) << c.typed;
        EXPECT_EQ(placed_texts(*placed), c.placed) << c.typed;
    }
    const DocumentedQuestion plain = documented("at 3", {slot("d", {SlotConversion::NumberWithUnit{"", false}}, 1)});
    EXPECT_EQ(placed_texts(*kz::read_documented_form(plain, core("at -4"))), R"(d="-4")");
    const DocumentedQuestion scaled = documented("at 3 km", {slot("d", {SlotConversion::ScaledByUnit{"km"}}, 1)});
    EXPECT_EQ(placed_texts(*kz::read_documented_form(scaled, core("at 2 km"))), "d=2000.0");
    // 1e306 is itself a finite double, but the factor 1000 for km takes it to 1e309, beyond the
    // largest double. The test for a finite value must therefore come after the scaling.
    EXPECT_FALSE(kz::read_documented_form(scaled, core("at 1e306 km")));  // not finite in SI
}

TEST(ReadDocumentedForm, FixedPositions) {
    // Without bindings every token is a fixed position, so the table shows the matching rule
    // alone. An ordinary word may change the case of its first letter, as in "Gain" and "gain";
    // single letters and words with capitals inside count as symbols and must be written alike.
    // List tokens compare without their white space, but the kind of bracket counts.
    DocumentedQuestion doc = documented("Gain K of [1, 2] in dB", {});
    struct Case {
        const char* typed;
        bool match;
    } cases[] = {
        {"gain K of [1,2] in dB", true},    // white space inside lists is ignored
        {"gain K OF [1, 2] In dB", true},   // "of" and "in" are stop words
        {"GAIN K of [1, 2] in dB", false},  // an upper-case letter inside: a symbol
        {"gain k of [1, 2] in dB", false},  // "K" is case-sensitive
        {"gain K of [1, 2] in db", false}, {"gain K of [1, 3] in dB", false}, {"gain K of (1, 2) in dB", false},
    };
    for (const auto& c : cases) EXPECT_EQ(kz::read_documented_form(doc, core(c.typed)).has_value(), c.match) << c.typed;
    // A unit written after a slot must be written the same way.
    DocumentedQuestion unit = documented("at 5 min", {slot("d", {SlotConversion::NumberWithUnit{"min", false}}, 1)});
    EXPECT_TRUE(kz::read_documented_form(unit, core("at 6 Min")));
    // Token 2 is "min". Unmarked, it is matched like any word and "Min" passes; marked as a unit
    // it has to be spelled exactly, because case changes the meaning of units, as with "mW" and
    // "MW".
    unit.unit_marks[2] = true;
    EXPECT_FALSE(kz::read_documented_form(unit, core("at 6 Min")));
    EXPECT_TRUE(kz::read_documented_form(unit, core("at 6 min")));
    // A form without bindings matches with no values.
    EXPECT_EQ(kz::read_documented_form(documented("hello there", {}), core("Hello there?"))->size(), 0u);
}

// ---- Documented questions of a pack ----

// A pack with one procedure of each shape, one formula relation and the
// forms given.
TEST(ReadPolynomialText, ExpandsPolynomialsAndQuotientsExactly) {
    // Coefficients run from the highest power down, with zeros kept: "s^-1" has the denominator
    // {1, 0}. Dividing by a number makes no quotient, so "s/2 + 1" is the polynomial {0.5, 1}. For
    // powers of 1/z both sides are multiplied through: z^-2/(1 - z^-1) becomes 1/(z^2 - z),
    // denominator {1, -1, 0}. Fractions are added over a common denominator: 1/(s+1) + 1/(s+2)
    // gives (2s+3)/(s^2+3s+2).
    struct Case {
        const char* text;
        std::vector<double> num, den;
        const char* name;
        const char* gain;
        const char* variable;
        bool quotient;
    } cases[] = {
        {"s^2 + 3s + 2", {1, 3, 2}, {1}, "", "", "s", false},
        {"G(s) = (2s+5)/(s^2+3s+7)", {2, 5}, {1, 3, 7}, "G", "", "s", true},
        {"s\u00b3+2s\u00b2+3s+1 = 0", {1, 2, 3, 1}, {1}, "", "", "s", false},
        {"s\u2074 \u2212 1", {1, 0, 0, 0, -1}, {1}, "", "", "s", false},
        // Implicit products bind tighter than "/".
        {"10/s(s+1)", {10}, {1, 1, 0}, "", "", "s", true},
        {"(s+1)^3", {1, 3, 3, 1}, {1}, "", "", "s", false},
        {"H(z) = (z - 0.5)/(z^2 - z + 0.25)", {1, -0.5}, {1, -1, 0.25}, "H", "", "z", true},
        // No common factor is cancelled.
        {"(s+1)/((s+1)(s+2))", {1, 1}, {1, 3, 2}, "", "", "s", true},
        {"s/2 + 1", {0.5, 1}, {1}, "", "", "s", false},
        {"2*(0.1s+1)**2", {0.02, 0.4, 2}, {1}, "", "", "s", false},
        {"1/(s+1) + 1/(s+2)", {2, 3}, {1, 3, 2}, "", "", "s", true},
        {"s^-1", {1}, {1, 0}, "", "", "s", true},
        // Powers of 1/z give a quotient in z without the powers of z that
        // multiplying through adds; a delay the writer wrote stays.
        {"(0.1 + 0.08 z^-1) z^-1 / (1 - 1.3 z^-1 + 0.4 z^-2)", {0.1, 0.08}, {1, -1.3, 0.4}, "", "", "z", true},
        {"(1 - 0.5z^-1)/(1 - 0.8z^-1)", {1, -0.5}, {1, -0.8}, "", "", "z", true},
        {"z^-2/(1 - z^-1)", {1}, {1, -1, 0}, "", "", "z", true},
        {"s/(s(s+1))", {1, 0}, {1, 1, 0}, "", "", "s", true},
        {"K/(s(s+2))", {1}, {1, 2, 0}, "", "K", "s", true},
        {"K G(s) = 10/(s(s+1)(s+2))", {10}, {1, 3, 2, 0}, "G", "K", "s", true},
        {"Y(s)/U(s) = 4/(s^2+2s+4)", {4}, {1, 2, 4}, "Y", "", "s", true},
        {"L(s) = [s+3]/{s^2-1}", {1, 3}, {1, 0, -1}, "L", "", "s", true},
        {"5", {5}, {1}, "", "", "", false},
        {"s - s", {0}, {1}, "", "", "s", false},
    };
    for (const Case& c : cases) {
        const auto r = kz::read_polynomial_text(c.text);
        // The streamed message is evaluated only when the check fails, so error() is not asked of
        // a result that holds a value.
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
        // The coefficients are compared without any tolerance. In plain double arithmetic 0.1
        // times 0.1 lies slightly above 0.01 and twice that misses 0.02, so the row
        // "2*(0.1s+1)**2" passes only if the reader calculates exactly and rounds once at the end.
        EXPECT_EQ(r.value().numerator, c.num) << c.text;
        EXPECT_EQ(r.value().denominator, c.den) << c.text;
        EXPECT_EQ(r.value().name, c.name) << c.text;
        EXPECT_EQ(r.value().gain, c.gain) << c.text;
        EXPECT_EQ(r.value().variable, c.variable) << c.text;
        EXPECT_EQ(r.value().quotient, c.quotient) << c.text;
    }
    // Other letters are variables when the caller names them.
    const auto p = kz::read_polynomial_text("p^2 + 2p", "p");
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.value().numerator, (std::vector<double>{1, 2, 0}));
}

TEST(ReadPolynomialText, RefusesWhatIsNoPolynomial) {
    // 301 ones are still a finite number that could be read, so the length is the only reason left
    // to refuse this text.
    const std::string long_text(301, '1');
    // The limits on exponent and degree are separate checks: in "(s^2+1)^40" the exponent 40 is
    // allowed, but the product has degree 80, above 64. An equation is read only when its right
    // side is 0 or its left side names a function, so both "s = 2" and "s^2 + 1 = 3" fail. The
    // texts are compared whole, so rewording a message means changing it here.
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"", "the expression is missing or too long"},
        {long_text, "the expression is missing or too long"},
        {"s^2 +", "cannot read the expression 's^2 +'"},
        {"s = 2", "cannot read the expression 's = 2'"},
        {"s^2 + 1 = 3", "cannot read the expression 's^2 + 1 = 3'"},
        {"x^2 + 1", "unknown name 'x' (a polynomial here is in s or z)"},
        {"sin(s)", "unknown name 'sin' (a polynomial here is in s or z)"},
        {"s + z", "the expression mixes the variables s and z"},
        {"1/(s - s)", "division by zero in the expression"},
        {"s^100", "exponents are whole numbers up to 64"},
        {"s^0.5", "exponents are whole numbers up to 64"},
        {"(s^2+1)^40", "the polynomial's degree is above 64"},
        {"K s + 1", "the gain K must be one factor of the whole expression"},
        {"K G(s) = K/(s+1)", "the gain K is written twice"},
        {"s # 2", "cannot read the expression 's # 2'"},
    };
    for (const Case& c : cases) {
        const auto r = kz::read_polynomial_text(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error(), c.message) << c.text;
    }
}

TEST(QuestionValues, FindsExpressionsAndComplexNumbersOverSeveralTokens) {
    // Writes each find as its name, its half-open token range, the numerator's coefficients and a
    // "/" for a quotient. For "DC gain of G(s) = 2/(s+3)" the letter G is token 3 and the last
    // parenthesis token 14, hence "G[3,15)". The denominator is not shown; the polynomial tests
    // above cover it.
    auto expressions = [](const char* question) {
        std::string out;
        const std::vector<Token> t = kz::tokenize_question(question);
        for (const kz::WrittenExpression& e : kz::question_values(t, "sz").expressions) {
            out +=
                (out.empty() ? "" : "; ") + e.name + "[" + std::to_string(e.begin) + "," + std::to_string(e.end) + ")";
            for (double c : e.value.numerator)
                out += " " + kz::json::write(kz::json::Value::number_unchecked(std::to_string(c)));
            if (e.value.quotient) out += " /";
        }
        return out;
    };
    // A loop gain inside a sum is pulled out: s^3 + 2s^2 + Ks + 8 = 0 is the closed loop of K
    // s/(s^3 + 2s^2 + 8), so the numerator shown is "1 0" for s. With "+ K" as the last term it is
    // 1. Another letter such as "a" has no such reading, and the whole sum is then left out rather
    // than cut to the part that reads.
    struct Case {
        const char* question;
        const char* found;
    } cases[] = {
        {"DC gain of G(s) = 2/(s+3)", "G[3,15) 2.000000 /"},
        {"is s^2 + 3s + 2 = 0 stable", "[1,11) 1.000000 3.000000 2.000000"},
        {"den = s^2 + 2s", "den[2,8) 1.000000 2.000000 0.000000"},
        {"a value and its unit: T = 2 s", ""},               // a value and its unit
        {"at s = -1 for T = 0.1 s", ""},                     // a value given to s
        {"10/(s+1) (unity feedback)", "[0,7) 10.000000 /"},  // the longest run that reads
        {"Is z^2 - z + 0.5 stable?", "[1,8) 1.000000 -1.000000 0.500000"},
        {"the time-constant s", ""},
        // A sum that goes on in letters is not cut to the part before them,
        // and no piece inside its parentheses stands for it; a loop gain K
        // multiplying some of its terms makes it the loop K N(s)/D(s).
        {"is s^3 + 2s^2 + Ks + 8 stable", "[1,13) 1.000000 0.000000 /"},
        {"is s^3 + 2s^2 + 3s + K stable", "[1,14) 1.000000 /"},
        {"is s^3 + 2s^2 + a s + 8 stable", ""},
        {"poles of G = 1/(s^2 + a s + 4)", ""},
        {"L(s) = 25/(s(s+2)) -- gain margin", "L[0,15) 25.000000 /"},  // a dash after it is dropped
    };
    for (const auto& c : cases) EXPECT_EQ(expressions(c.question), c.found) << c.question;

    // Each number is written as name, real part and imaginary part, with an empty name when none
    // is given. A "±" pair is returned once, with the positive imaginary part. A real pole such as
    // the -1 before "and ±2j" is not listed, and a lone "j" counts only when it is given to a
    // name: "s = j" is read, "gain 2 and j" is not.
    auto complexes = [](const char* question) {
        std::string out;
        for (const kz::WrittenComplex& z : kz::question_values(kz::tokenize_question(question), "sz").complexes)
            out += (out.empty() ? "" : "; ") + z.name + "=" + std::to_string(z.re) + "," + std::to_string(z.im);
        return out;
    };
    EXPECT_EQ(complexes("value at s = -1 + 2j"), "s=-1.000000,2.000000");
    EXPECT_EQ(complexes("poles at -1 and ±2j"), "=0.000000,2.000000");
    EXPECT_EQ(complexes("poles at -2 ± 3j"), "=-2.000000,3.000000");
    EXPECT_EQ(complexes("z = 0.5 - 0.5i and 2j"), "z=0.500000,-0.500000; =0.000000,2.000000");
    EXPECT_EQ(complexes("at s = -1 +2j"), "s=-1.000000,2.000000");
    EXPECT_EQ(complexes("s = j"), "s=0.000000,1.000000");
    EXPECT_EQ(complexes("gain 2 and j"), "");
}

TEST(NamedFormulas, FindsEstimatesByFormulaOrWordsAndWhatSetsThemAside) {
    // Each named estimate as its words, and the word that sets it aside
    // ("-" when none does).
    auto named = [](const char* question) {
        const std::vector<Token> t = kz::tokenize_question(question);
        std::string out;
        // Each find is a half-open range of tokens, which estimate_set_aside then takes together
        // with the whole token list, because the word that rejects the estimate lies outside the
        // range. That word may stand before it ("not the rule of thumb") or after it ("the 1.8/wn
        // rule is too rough").
        for (const auto& f : kz::named_formulas(t)) {
            for (std::size_t k = f.first; k < f.second; ++k) out += t[k].text + (k + 1 < f.second ? " " : "");
            // The result is the position of the rejecting token or nothing. Its lower-case form is
            // printed, so the table does not depend on how the word was capitalised.
            const auto aside = kz::estimate_set_aside(t, f);
            out += aside ? " <" + t[*aside].lower + ">; " : " <->; ";
        }
        return out;
    };
    struct Case {
        const char* question;
        const char* found;
    } cases[] = {
        {"actual settling time, not the 4/(zeta wn) estimate", "4 / ( zeta wn ) estimate <not>; "},
        {"the 1.8/wn rule is too rough", "1.8 / wn rule <too>; "},
        {"settling time, not the rule of thumb", "rule of thumb <not>; "},
        {"exact please, not rule of thumb", "rule of thumb <not>; "},
        {"true settling time (rather than the rule of thumb)", "rule of thumb <rather>; "},
        {"I don't want the rule of thumb this time", "rule of thumb <don't>; "},
        {"the settling time exactly, instead of the usual approximation", "usual approximation <instead>; "},
        // Asked for, the estimate is set aside by nothing.
        {"settling time by the rule of thumb", "rule of thumb <->; "},
        {"the Pade approximation of a delay", ""},  // a name before the noun: no estimate
        {"the predicted estimate of the Kalman filter", ""},
        {"a rule for choosing the gain", "rule <->; "},
        {"no rule given", ""},  // no article and no "of thumb"
    };
    for (const Case& c : cases) EXPECT_EQ(named(c.question), c.found) << c.question;
}

TEST(StatedUnitAfter, ReadsSpelledUnitsAndUnitsOfSeveralWords) {
    // Parts separated by blanks are joined as a product, so "kg m^2" becomes "kg*m^2" over four
    // tokens, and "per" becomes a division. A letter that is also a unit is left alone when "="
    // follows it: in "2 s K = 1" the K starts a new value, and only "s" belongs to the 2. "cycles"
    // counts things on its own but is a unit in "cycles per second".
    struct Case {
        const char* text;
        std::size_t index;
        const char* unit;  // "" for none
        std::size_t count;
    } cases[] = {
        {"J = 0.01 kg m^2, b = 0.1", 2, "kg*m^2", 4},
        {"w = 5 radians per second", 2, "rad/s", 3},
        {"30 degrees of phase", 0, "deg", 1},
        {"c = 2 N s/m", 2, "N*s/m", 4},
        {"T = 20 ms", 2, "ms", 1},
        {"peak 3 cycles later", 1, "", 0},  // a count, not a unit
        {"2 cycles per second", 0, "rev/s", 3},
        {"tau = 2 s K = 1", 2, "s", 1},  // no unit word that a value is given to
        {"5 to 6", 0, "", 0},
    };
    for (const auto& c : cases) {
        const auto u = kz::stated_unit_after(kz::tokenize_question(c.text), c.index);
        EXPECT_EQ(u ? u->text : std::string(), c.unit) << c.text;
        EXPECT_EQ(u ? u->count : 0u, c.count) << c.text;
    }
}

// A rate after a named value ("Ki = 2.5 s^-1", "Ki = 1 1/s") is that
// value's unit and no polynomial in s; the same letters in a sum or before
// a group stay an expression.
TEST(StatedUnitAfter, ReadsARatePerTimeAfterANamedValue) {
    struct Case {
        const char* text;
        std::size_t index;
        const char* unit;  // "" for none
    } cases[] = {
        {"Ki = 2.5 s^-1, Kd = 0.8 s", 2, "s^-1"},
        {"Ki = 1 1/s", 2, "1/s"},
        {"Ki = 0.5 1/min and Kp = 2", 2, "1/min"},
        {"K = 2 1/(s+1)", 2, ""},    // a group after "/": a transfer function
        {"the 2 1/s terms", 1, ""},  // no value given by name
    };
    // In "Ki = 1 1/s" the second 1 would otherwise look like a new number. It is taken into the
    // unit because the first value was given by "=" to a name; "the 2 1/s terms" has no such name
    // and gets no unit.
    for (const auto& c : cases) {
        const auto u = kz::stated_unit_after(kz::tokenize_question(c.text), c.index);
        EXPECT_EQ(u ? u->text : std::string(), c.unit) << c.text;
    }
    // The rate is no written expression either.
    for (const char* text : {"Ki = 2.5 s^-1, Kd = 0.8 s", "Ki = 1 1/s, Kp = 4"})
        EXPECT_TRUE(kz::question_values(kz::tokenize_question(text), "s").expressions.empty()) << text;
    // A sum that goes on after the letters is one.
    EXPECT_EQ(kz::question_values(kz::tokenize_question("G = 2 s^-1 + 3"), "s").expressions.size(), 1u);
}

TEST(SymbolKey, WrittenSymbolsMeetInputSymbols) {
    // Case, underscores and subscripts are folded away, and omega in either spelling becomes "w"
    // instead of being spelled out, because inputs call the quantity "wn". Other Greek letters get
    // their full names, so "ζ" gives "zeta".
    for (const char* written : {"wn", "ω_n", "ωn", "omega_n", "w_n", "Wn"}) EXPECT_EQ(kz::symbol_key(written), "wn");
    EXPECT_EQ(kz::symbol_key("ζ"), "zeta");
    EXPECT_EQ(kz::symbol_key("τ_c"), "tauc");
    EXPECT_EQ(kz::symbol_key("phi_max_deg"), "phimaxdeg");
    EXPECT_EQ(kz::symbol_key("θ"), "theta");
    EXPECT_TRUE(kz::names_symbol("tp", "Tp"));
    EXPECT_TRUE(kz::names_symbol("pole", "poles"));
    // A word names a symbol only when it stands for all of it: "gain" is a part of "dc_gain" and
    // must not claim that input.
    EXPECT_FALSE(kz::names_symbol("gain", "dc_gain"));
    // A subscript after "_" is the symbol's own; it names no longer symbol.
    struct Case {
        const char* word;
        const char* symbol;
        bool names;
    } subscripts[] = {
        {"t_p", "Tp", true},     {"m_r", "Mr", true},      {"k_p", "Kp", true},
        {"omega_n", "wn", true}, {"m_r", "Mr_db", false},  {"t_r", "Tr_10_90", false},
        {"t_p", "t", false},     {"z_mag", "z_mag", true}, {"p_prior", "P", false},
    };
    for (const auto& c : subscripts)
        EXPECT_EQ(kz::names_symbol(c.word, c.symbol), c.names) << c.word << " " << c.symbol;
    // Greek letters the pack's symbols use are named.
    EXPECT_EQ(kz::normalize_word("ζ"), "zeta");
    EXPECT_EQ(kz::normalize_word("τ"), "tau");
    EXPECT_EQ(kz::normalize_word("φ"), "phi");
}

// Builds an input whose only hints at a unit are its symbol, meaning and kind, which are the three
// places the conversion looks in. The type is fixed to "number"; a test that needs another type
// overwrites it afterwards.
kz::InputSpec number_input(const char* symbol, const char* meaning, const char* kind = "number") {
    kz::InputSpec in;
    in.symbol = symbol;
    in.meaning = meaning;
    in.kind = kind;
    in.type = "number";
    return in;
}

TEST(ConvertStatedUnit, ConvertsToTheUnitTheInputTakes) {
    kz::KindMap kinds;
    kz::KindSpec time{"time", "s", {}, false};
    // The kind has to carry time to the first power, since "tau" below names no unit in its
    // meaning and gets seconds from its kind alone.
    time.dim.exps[kz::kDimTime] = {1, 1};
    kinds["time"] = time;
    kinds["number"] = kz::KindSpec{"number", "1", {}, false};
    // The target unit comes from the meaning where it names one ("in rad/s", "(rad/s)"), from the
    // symbol's ending in "phase_deg", and from the kind for "tau". A percentage written for a pure
    // number is divided by 100, so 20 % of "zeta" is 0.2, while "percent overshoot" already counts
    // in percent and keeps 20.
    struct Case {
        kz::InputSpec input;
        double value;
        const char* unit;
        // Turning rates pass through radians: 2 Hz is 2 times 2 pi = 12.566 rad/s, and 3 rpm is 3
        // times 2 pi / 60 = 0.314 rad/s. A value without a unit is taken to be in the unit of the
        // input already.
        double expected;
        const char* expected_unit;
    } cases[] = {
        {number_input("T", "sampling period in seconds"), 20, "ms", 0.02, "s"},
        {number_input("T", "sampling period in seconds"), 0.1, "seconds", 0.1, "s"},
        {number_input("T", "sampling period in seconds"), 1.5, "minutes", 90, "s"},
        {number_input("T", "sampling period in seconds"), 0.3, "", 0.3, "s"},
        {number_input("wn", "natural frequency in rad/s"), 2, "Hz", 12.566370614359172, "rad/s"},
        {number_input("wn", "natural frequency in rad/s"), 3, "rad/sec", 3, "rad/s"},
        {number_input("wn", "natural frequency in rad/s"), 5, "radians per second", 5, "rad/s"},
        {number_input("z", "zero corner frequency (rad/s)"), 3, "rpm", 0.3141592653589793, "rad/s"},
        {number_input("s_re", "real part of the s-plane pole (1/s)"), 2, "rad/s", 2, "1/s"},
        {number_input("phi_max_deg", "required maximum phase lead in degrees (0 to 90)"), 30, "deg", 30, "deg"},
        {number_input("phi_max_deg", "required maximum phase lead in degrees (0 to 90)"), 0.5, "rad", 28.64788975654116,
         "deg"},
        {number_input("phase_deg", "phase lead"), 45, "\u00b0", 45, "deg"},
        {number_input("m", "mass in kg"), 500, "g", 0.5, "kg"},
        {number_input("k", "spring stiffness in N/m"), 2, "kN/m", 2000, "N/m"},
        {number_input("zeta", "damping ratio"), 20, "%", 0.2, ""},
        {number_input("PO", "percent overshoot"), 20, "percent", 20, ""},
        {number_input("tau", "time constant", "time"), 250, "ms", 0.25, "s"},
        {number_input("J", "rotor inertia in kg*m^2"), 0.01, "kg m^2", 0.01, "kg*m^2"},
        // A unit in brackets keeps its blanks: "per" divides.
        {number_input("g", "speed per volt (rad/s per V)"), 2, "rad/s per volt", 2, "rad/s/V"},
    };
    for (const Case& c : cases) {
        const auto r = kz::convert_stated_unit(c.value, c.unit, c.input, kinds);
        ASSERT_TRUE(r.ok()) << c.input.symbol << " " << c.unit << ": " << r.error();
        EXPECT_DOUBLE_EQ(r.value().value, c.expected) << c.input.symbol << " " << c.unit;
        EXPECT_EQ(r.value().unit, c.expected_unit) << c.input.symbol << " " << c.unit;
    }
}

// A stated decimal keeps its digits through a conversion (bit for bit, not
// within a few ulps): 700 ms is the double nearest 0.7, and a degree value
// that goes through radians and back is the value written.
// A value said in a unit for an input, and the value the input takes.
struct StatedValueCase {
    // A reference, so the input must outlive the table. The tests below keep their inputs as named
    // constants declared before the cases.
    const kz::InputSpec& input;
    double value;
    const char* unit;
    double expected;
};

// Every case converts (`convert` gives a value, or none when it refuses) to
// its expected value: exactly with `exact`, else to within rounding.
template <class Convert>
void expect_converted(std::span<const StatedValueCase> cases, Convert convert, bool exact) {
    for (const StatedValueCase& c : cases) {
        const std::optional<double> got = convert(c);
        // On failure this leaves only the helper, not the test that called it: the remaining cases
        // are skipped, and the caller goes on after the call.
        ASSERT_TRUE(got.has_value()) << c.value << " " << c.unit;
        if (exact) {
            EXPECT_EQ(*got, c.expected) << c.value << " " << c.unit;
        } else {
            EXPECT_DOUBLE_EQ(*got, c.expected) << c.value << " " << c.unit;
        }
    }
}

TEST(ConvertStatedUnit, KeepsTheStatedDecimalExactly) {
    // The map can stay empty because each input below names its unit in its own meaning, so no
    // kind has to be looked up.
    kz::KindMap kinds;
    const kz::InputSpec period = number_input("T", "sampling period in seconds");
    const kz::InputSpec lead = number_input("phi_max_deg", "required maximum phase lead in degrees (0 to 90)");
    const kz::InputSpec wn = number_input("wn", "natural frequency in rad/s");
    // These cases are compared bit for bit. 700 times 0.001 in doubles lands one step above the
    // double nearest 0.7, so a conversion that simply multiplies by the factor would fail the
    // first row. The degree rows catch the same kind of drift from a trip through radians.
    const StatedValueCase cases[] = {
        {period, 700, "ms", 0.7},
        {period, 0.7, "s", 0.7},
        {period, 3, "min", 180},
        {period, 2.5, "ms", 0.0025},
        {period, 10, "ms", 0.01},
        {lead, 30, "deg", 30},
        {lead, 60, "degrees", 60},
        {lead, 42.5, "\u00b0", 42.5},
        {wn, 0.2, "Hz", 0.4 * std::numbers::pi},
        {wn, 2, "Hz", 4 * std::numbers::pi},
    };
    expect_converted(
        cases,
        [&](const StatedValueCase& c) -> std::optional<double> {
            const auto r = kz::convert_stated_unit(c.value, c.unit, c.input, kinds);
            if (!r.ok()) {
                // Records the refusal with its own message here, since the helper that receives
                // the empty result can name only the value and the unit.
                ADD_FAILURE() << c.value << " " << c.unit << ": " << r.error();
                return std::nullopt;
            }
            return r.value().value;
        },
        true);
}

TEST(ConvertStatedUnit, RefusesAUnitOfAnotherDimensionNamingTheInput) {
    kz::KindMap kinds;
    kz::KindSpec time{"time", "s", {}, false};
    time.dim.exps[kz::kDimTime] = {1, 1};
    kinds["time"] = time;
    // The wording depends on what is known of the input. With a unit of its own both units are
    // named, a pure number says that none belongs there, and an input known only by its kind says
    // just that. A word that is no unit at all is reported before any question of dimension.
    struct Case {
        kz::InputSpec input;
        const char* unit;
        const char* message;
    } cases[] = {
        {number_input("T", "sampling period in seconds"), "kg", "T takes a value in s, not in kg"},
        {number_input("wn", "natural frequency in rad/s"), "deg", "wn takes a value in rad/s, not in deg"},
        {number_input("zeta", "damping ratio"), "m", "zeta is a pure number, but a unit is written after it"},
        {number_input("tau", "time constant", "time"), "kg", "tau needs a unit of its kind"},
        {number_input("T", "sampling period in seconds"), "furlongs", "'furlongs' is not a unit this reader knows"},
    };
    for (const Case& c : cases) {
        const auto r = kz::convert_stated_unit(1.0, c.unit, c.input, kinds);
        ASSERT_FALSE(r.ok()) << c.input.symbol << " " << c.unit;
        EXPECT_EQ(r.error(), c.message);
    }
    // A list input takes no unit of its meaning: "numerator in s" is no time.
    kz::InputSpec num = number_input("num", "numerator in s");
    num.type = "vector";
    // The word "in s" in the meaning of a polynomial names its variable, so the type must decide
    // before the meaning is read. The next line is the counterpart: the same words for a single
    // number do give a unit.
    EXPECT_FALSE(kz::input_unit(num, kinds).has_value());
    ASSERT_TRUE(kz::input_unit(number_input("T", "sampling period in s"), kinds).has_value());
}

// A PID's derivative gain comes in seconds and its integral gain per
// second: written with such a unit they are the gain in seconds; any other
// power of time, another dimension or another pure number stays refused.
TEST(ConvertStatedUnit, PidGainsTakeTheirTimeInSeconds) {
    const kz::KindMap kinds;
    const kz::InputSpec kd = number_input("Kd", "derivative gain");
    const kz::InputSpec ki = number_input("Ki", "integral gain (> 0)");
    // The gain is brought to seconds whatever time unit is written: 50 ms gives 0.05, 0.5 min
    // gives 30, and for the integral gain 6 per minute is 6/60 = 0.1 per second. The inputs are
    // told apart by what they are, as their meanings hold no unit.
    struct Fits {
        const kz::InputSpec* input;
        double value;
        const char* unit;
        double expected;
    } fits[] = {
        {&kd, 0.8, "s", 0.8},    {&kd, 50, "ms", 0.05},  {&kd, 0.5, "min", 30.0},
        {&ki, 2.5, "s^-1", 2.5}, {&ki, 0.8, "1/s", 0.8}, {&ki, 6, "1/min", 0.1},
    };
    for (const Fits& c : fits) {
        const auto r = kz::convert_stated_unit(c.value, c.unit, *c.input, kinds);
        ASSERT_TRUE(r.ok()) << c.input->symbol << " " << c.unit << ": " << r.error();
        // A division by 60 need not give the double nearest 0.1, so a small absolute tolerance is
        // used in place of the exact comparison above.
        EXPECT_NEAR(r.value().value, c.expected, 1e-12) << c.input->symbol << " " << c.unit;
    }
    struct Refused {
        const kz::InputSpec* input;
        const char* unit;
    } refused[] = {
        {&kd, "1/s"},
        {&ki, "s"},
        {&kd, "m"},
        {&ki, "rad/s"},
    };
    // The two gains take opposite powers of time, so each one's proper unit is wrong for the
    // other. "rad/s" is refused although radians have no dimension, because only a plain rate per
    // time is meant here.
    for (const Refused& c : refused)
        EXPECT_FALSE(kz::convert_stated_unit(1.0, c.unit, *c.input, kinds).ok()) << c.input->symbol << " " << c.unit;
    // A proportional gain stays a pure number.
    EXPECT_FALSE(kz::convert_stated_unit(1.0, "s", number_input("Kp", "proportional gain"), kinds).ok());
}

// A rate stated for a period: 1/f for cycles, 2 pi/w for radians, in the
// unit the input takes; nothing for a plain "1/s", for an input that takes
// no time, or for a unit that is no rate.
TEST(PeriodOfRate, TakesOneCycleOfTheRate) {
    kz::KindMap kinds;
    const kz::InputSpec period = number_input("T", "sampling period in seconds");
    const kz::InputSpec in_ms = number_input("T", "sampling period in ms");
    // 20 Hz is one cycle in 1/20 = 0.05 s, which an input in milliseconds takes as 50. 2 rad/s
    // needs 2 pi / 2 = pi seconds for a full turn.
    const StatedValueCase cases[] = {
        {period, 20, "Hz", 0.05},
        {period, 0.125, "Hz", 8},
        {period, 2, "kHz", 0.0005},
        {period, 2, "rad/s", std::numbers::pi},
        {period, 4, "radians per second", std::numbers::pi / 2},
        {in_ms, 20, "Hz", 50},
    };
    expect_converted(
        cases, [&](const StatedValueCase& c) { return kz::period_of_rate(c.value, c.unit, c.input, kinds); }, false);
    // "1/s" does not say whether it counts cycles or radians, and the two readings differ by a
    // factor of 2 pi, so no period is derived from it.
    EXPECT_FALSE(kz::period_of_rate(2, "1/s", period, kinds));
    EXPECT_FALSE(kz::period_of_rate(2, "s", period, kinds));
    EXPECT_FALSE(kz::period_of_rate(2, "kg", period, kinds));
    // A rate of zero would mean dividing by zero; no period is given instead of an infinite one.
    EXPECT_FALSE(kz::period_of_rate(0, "Hz", period, kinds));
    EXPECT_FALSE(kz::period_of_rate(2, "Hz", number_input("wn", "natural frequency in rad/s"), kinds));
    EXPECT_FALSE(kz::period_of_rate(2, "Hz", number_input("zeta", "damping ratio"), kinds));
}

// Builds a pack around the JSON array given as text, which is inserted as it stands. It offers
// both shapes a form can name: the relation "motion", whose inputs are SI numbers with dimensions,
// and the procedure "acker", whose inputs are plain values.
Model forms_pack(const std::string& forms) {
    return load(R"({"model": "forms", "version": "1",
      "kinds": {"number": {"unit": "1"}, "length": {"unit": "m", "dim": ["0", "1"]},
                "speed": {"unit": "m/s", "dim": ["0", "1", "-1"]}, "time": {"unit": "s", "dim": ["0", "0", "1"]},
                "temperature_difference": {"unit": "K", "dim": ["0", "0", "0", "0", "1"], "difference": true}},
      "relations": [{"key": "motion", "name": "Uniform motion", "equation": "d = v t", "order": ["d", "v", "t", "dT"],
                     "symbols": {"d": {"kind": "length", "desc": "distance travelled"},
                                 "v": {"kind": "speed", "desc": "speed"}, "t": {"kind": "time", "desc": "travel time"},
                                 "dT": {"kind": "temperature_difference", "desc": "warming"}},
                     "forms": {}, "residual_terms": [], "residual_bounded": [], "examples": ["How far does a car at 20 m/s go in 3 min?"]}],
      "procedures": [{"key": "acker", "name": "Ackermann pole placement", "inputs": [
          {"symbol": "A", "type": "matrix"}, {"symbol": "B", "type": "vector"}, {"symbol": "alpha", "type": "vector"}]}],
      "forms": )" +
                forms + "}");
}

// Each check repeats the question with exactly one input changed: first A, then B, then alpha. A
// check that changed several at once could not show which place in the text feeds which input.
const char* kAckermann = R"([{"q": "Ackermann pole placement: A = [[0, 1], [0, 0]], B = [0, 1], alpha = [1, 4, 4]",
  "outcome": "SOLVED", "key": "acker", "inputs": {"A": "0, 1; 0, 0", "B": "[0, 1]", "alpha": "[1, 4, 4]"},
  "checks": [
    {"q": "Ackermann pole placement: A = [[0, 1], [-2, 0]], B = [0, 1], alpha = [1, 4, 4]",
     "inputs": {"A": "0, 1; -2, 0", "B": "[0, 1]", "alpha": "[1, 4, 4]"}},
    {"q": "Ackermann pole placement: A = [[0, 1], [0, 0]], B = [0, 2], alpha = [1, 4, 4]",
     "inputs": {"A": "0, 1; 0, 0", "B": "[0, 2]", "alpha": "[1, 4, 4]"}},
    {"q": "Ackermann pole placement: A = [[0, 1], [0, 0]], B = [0, 1], alpha = [1, 3, 2]",
     "inputs": {"A": "0, 1; 0, 0", "B": "[0, 1]", "alpha": "[1, 3, 2]"}}]}])";

TEST(DocumentedQuestions, AckermannFormHasListSlotsAndAFixedMatrix) {
    const Model m = forms_pack(kAckermann);
    auto doc = kz::documented_questions(m, m.forms[0]);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->key, "acker");
    EXPECT_EQ(doc->outcome, "SOLVED");
    ASSERT_EQ(doc->bindings.size(), 3u);
    // The question writes A as a nested list while its value is the text "0, 1; 0, 0". The binding
    // stays fixed even though a check varies A, so the documented value is what gets placed.
    const auto* a = std::get_if<FormBinding::Fixed>(&doc->bindings[0].source);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(kz::json::write(a->value), "\"0, 1; 0, 0\"");
    for (std::size_t k : {1u, 2u}) {
        const auto* s = std::get_if<FormBinding::Slot>(&doc->bindings[k].source);
        ASSERT_NE(s, nullptr) << doc->bindings[k].name;
        EXPECT_EQ(s->conversion, (SlotConversion{SlotConversion::ListText{true}}));
    }

    // As A is fixed, its token has to be the documented matrix: another matrix gives no match at
    // all, rather than a silent use of the documented value. B and alpha are free and come out
    // with the spacing typed, as in "[1,2,3]".
    struct Case {
        const char* typed;
        const char* placed;
    } cases[] = {
        {"Please compute the Ackermann pole placement: A = [[0, 1], [0, 0]], B = [0, 1], alpha = [1, 4, 4]?",
         R"(A="0, 1; 0, 0" B="[0, 1]" alpha="[1, 4, 4]")"},
        {"Ackermann pole placement: A = [[0, 1], [0, 0]], B = [0, 1], alpha = [2, 8, 8]",
         R"(A="0, 1; 0, 0" B="[0, 1]" alpha="[2, 8, 8]")"},
        {"ackermann pole placement: A = [[0,1],[0,0]], B = [1, 1], alpha = [1,2,3]",
         R"(A="0, 1; 0, 0" B="[1, 1]" alpha="[1,2,3]")"},
        {"Ackermann pole placement: A = [[0, 1], [-1, 0]], B = [0, 1], alpha = [1, 4, 4]", nullptr},
        {"Ackermann pole placement: A = [[0, 1], [0, 0]], b = [0, 1], alpha = [1, 4, 4]", nullptr},
    };
    for (const auto& c : cases) {
        auto placed = kz::read_documented_form(*doc, core(c.typed));
        if (!c.placed) {
            EXPECT_FALSE(placed.has_value()) << c.typed;
        } else {
            ASSERT_TRUE(placed.has_value()) << c.typed;
            EXPECT_EQ(placed_texts(*placed), c.placed) << c.typed;
        }
    }
}

// The kinds of binding of a form's inputs: "name:slot" or "name:fixed".
std::string binding_kinds(const Model& m, const std::string& form) {
    auto doc = kz::documented_questions(m, json(form));
    // "none" means that the form gives no documented question at all, which is different from one
    // whose inputs all stay fixed.
    if (!doc) return "none";
    std::string out;
    for (const FormBinding& b : doc->bindings)
        out += (out.empty() ? "" : " ") + b.name +
               (std::holds_alternative<FormBinding::Slot>(b.source) ? ":slot" : ":fixed");
    return out;
}

TEST(DocumentedQuestions, KeepsOnlyUnambiguousConfirmedSlots) {
    const Model m = forms_pack("[]");
    // An input becomes a slot only if its documented value stands at a single place in the
    // question, and, when the form lists checks, only if a check that varies it bears the reading
    // out and none contradicts it. Otherwise it stays fixed. A form without a "checks" member is
    // trusted on the first condition alone, but an empty list of checks confirms nothing: the same
    // "gain 2" gives a slot in one case and a fixed value in the other.
    struct Case {
        const char* what;
        const char* form;
        // Trace for the check that differs: "gain 4 and order 3" lists K as 5.0, but the slot
        // reads 4, so K is refuted and stays fixed. "gain 2 and order 5" lists n as 5, which is
        // what its slot reads, so n becomes a slot independently of K.
        const char* bindings;
    } cases[] = {
        {"numbers, a percentage and a scaled unit",
         R"({"q": "gain 2.5 at 40 % over 3 km", "outcome": "SOLVED", "key": "acker",
             "inputs": {"K": 2.5, "p": 0.4, "L": 3000.0},
             "checks": [{"q": "gain 3 at 40 % over 3 km", "inputs": {"K": 3.0, "p": 0.4, "L": 3000.0}},
                        {"q": "gain 2.5 at 50 % over 3 km", "inputs": {"K": 2.5, "p": 0.5, "L": 3000.0}},
                        {"q": "gain 2.5 at 40 % over 5 km", "inputs": {"K": 2.5, "p": 0.4, "L": 5000.0}}]})",
         "K:slot p:slot L:slot"},
        {"a list written twice for two inputs",
         R"({"q": "G: num = [1, 2], den = [1, 2]", "outcome": "SOLVED", "key": "acker",
             "inputs": {"num": "[1, 2]", "den": "[1, 2]"},
             "checks": [{"q": "G: num = [1, 3], den = [1, 2]", "inputs": {"num": "[1, 3]", "den": "[1, 2]"}}]})",
         "num:fixed den:fixed"},
        {"a number written twice",
         R"({"q": "gain 2 and order 2", "outcome": "SOLVED", "key": "acker", "inputs": {"K": 2.0, "n": 2},
             "checks": [{"q": "gain 3 and order 2", "inputs": {"K": 3.0, "n": 2}}]})",
         "K:fixed n:fixed"},
        {"an exponent",
         R"({"q": "x = 10^3", "outcome": "SOLVED", "key": "acker", "inputs": {"x": 3},
             "checks": [{"q": "x = 10^4", "inputs": {"x": 4}}]})",
         "x:fixed"},
        {"checks that change two values at once",
         R"({"q": "gain 2 and order 3", "outcome": "SOLVED", "key": "acker", "inputs": {"K": 2.0, "n": 3},
             "checks": [{"q": "gain 4 and order 3", "inputs": {"K": 4.0, "n": 4}}]})",
         "K:fixed n:fixed"},
        {"a check whose value differs from the one read",
         R"({"q": "gain 2 and order 3", "outcome": "SOLVED", "key": "acker", "inputs": {"K": 2.0, "n": 3},
             "checks": [{"q": "gain 4 and order 3", "inputs": {"K": 5.0, "n": 3}},
                        {"q": "gain 2 and order 5", "inputs": {"K": 2.0, "n": 5}}]})",
         "K:fixed n:slot"},
        {"a slot that one check confirms and another refutes",
         R"({"q": "gain 2 and order 3", "outcome": "SOLVED", "key": "acker", "inputs": {"K": 2.0, "n": 3},
             "checks": [{"q": "gain 4 and order 3", "inputs": {"K": 4.0, "n": 3}},
                        {"q": "gain 6 and order 3", "inputs": {"K": 7.0, "n": 3}}]})",
         "K:fixed n:fixed"},
        {"an empty list of checks", R"({"q": "gain 2", "outcome": "SOLVED", "key": "acker", "inputs": {"K": 2.0},
             "checks": []})",
         "K:fixed"},
        {"no checks at all", R"({"q": "gain 2", "outcome": "SOLVED", "key": "acker", "inputs": {"K": 2.0}})", "K:slot"},
        {"a value written with its unit as text",
         R"({"q": "delay of 5 ms", "outcome": "SOLVED", "key": "acker", "inputs": {"T": "5 ms"},
             "checks": [{"q": "delay of 7 ms", "inputs": {"T": "7 ms"}}]})",
         "T:slot"},
        {"a text that is only a number",
         R"({"q": "order 1", "outcome": "SOLVED", "key": "acker", "inputs": {"n": "1"}})", "n:fixed"},
        {"two elements of one list, each changed alone",
         R"({"q": "poly [1, 5, 6]", "outcome": "SOLVED", "key": "acker", "inputs": {"a1": 5.0, "a0": 6},
             "checks": [{"q": "poly [1, 7, 6]", "inputs": {"a1": 7.0, "a0": 6}},
                        {"q": "poly [1, 5, 9]", "inputs": {"a1": 5.0, "a0": 9}}]})",
         "a1:fixed a0:fixed"},
        {"two elements of one list, changed together (each trial sees the other element differ)",
         R"({"q": "poly [1, 5, 6]", "outcome": "SOLVED", "key": "acker", "inputs": {"a1": 5.0, "a0": 6},
             "checks": [{"q": "poly [1, 7, 9]", "inputs": {"a1": 7.0, "a0": 9}}]})",
         "a1:fixed a0:fixed"},
        {"one element of a list", R"({"q": "poly [1, 5, 6]", "outcome": "SOLVED", "key": "acker",
             "inputs": {"a1": 5.0}, "checks": [{"q": "poly [1, 7, 6]", "inputs": {"a1": 7.0}}]})",
         "a1:slot"},
        {"no key", R"({"q": "gain 2", "outcome": "SOLVED", "inputs": {"K": 2.0}})", "none"},
        {"inputs that are no object", R"({"q": "gain 2", "outcome": "SOLVED", "key": "acker", "inputs": [2]})", "none"},
        {"no question", R"({"outcome": "SOLVED", "key": "acker", "inputs": {}})", "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(binding_kinds(m, c.form), c.bindings) << c.what;
}

TEST(DocumentedQuestions, OnlyTheFirst32ChecksCount) {
    const Model m = forms_pack("[]");
    auto form_with = [](int useless) {
        std::string checks;
        // These checks have a wording that does not fit the question, so they neither confirm nor
        // refute anything; they only use up places in the list.
        for (int i = 0; i < useless; ++i) checks += R"({"q": "something else entirely"},)";
        return R"({"q": "gain 2", "outcome": "SOLVED", "key": "acker", "inputs": {"K": 2.0}, "checks": [)" + checks +
               R"({"q": "gain 3", "inputs": {"K": 3.0}}]})";
    };
    // With 31 such checks the confirming one is the 32nd and still counts. With 32 it is the 33rd,
    // is never looked at, and K stays fixed.
    EXPECT_EQ(binding_kinds(m, form_with(31)), "K:slot");
    EXPECT_EQ(binding_kinds(m, form_with(32)), "K:fixed");
}

TEST(DocumentedQuestions, ConfirmedListElementsReadTypedPolynomials) {
    const Model m = forms_pack("[]");
    auto doc = kz::documented_questions(m, json(R"({"q": "poly [1, 2, 2] of order 3", "outcome": "SOLVED",
             "key": "acker", "inputs": {"a": 1, "n": 3},
             "checks": [{"q": "poly [4, 2, 2] of order 3", "inputs": {"a": 4, "n": 3}},
                        {"q": "poly [1, 2, 2] of order 5", "inputs": {"a": 1, "n": 5}}]})"));
    ASSERT_TRUE(doc);
    auto placed = [&](const char* typed) {
        auto p = kz::read_documented_form(*doc, core(typed));
        return p ? placed_texts(*p) : "no match";
    };
    EXPECT_EQ(placed("poly [5, 2, 2] of order 3"), "a=5 n=3");
    // Each check changed one value alone, yet a typed question may change both at once, since the
    // slots are read independently of each other.
    EXPECT_EQ(placed("poly [5, 2, 2] of order 4"), "a=5 n=4");
    EXPECT_EQ(placed("poly [5, 2, 3] of order 3"), "no match");  // element 2 is no slot
    EXPECT_EQ(placed("poly [5, 2] of order 3"), "no match");
    EXPECT_EQ(placed("poly [5.5, 2, 2] of order 3"), "no match");  // an integer slot
    EXPECT_EQ(placed("poly [5, 2, 2] of order 2.5"), "no match");
}

TEST(DocumentedQuestions, FormsThatAreNotSolvedKeepTheirWordingOnly) {
    const Model m = forms_pack("[]");
    auto doc = kz::documented_questions(
        m, json(R"({"q": "Please give the gain?", "outcome": "NEEDS_INPUT", "key": "acker", "inputs": {"K": 2.0}})"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->outcome, "NEEDS_INPUT");
    // Only a solved form says which capability answers it and with which values, so the key and
    // the inputs given in the pack are dropped here. The wording stays usable for recognising the
    // question.
    EXPECT_EQ(doc->key, "");
    EXPECT_TRUE(doc->bindings.empty());
    EXPECT_EQ(shapes(doc->tokens), "Wgain");
    EXPECT_EQ(doc->unit_marks, std::vector<bool>{false});
    auto bare = kz::documented_questions(m, json(R"({"q": "what?"})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->outcome, "");
    EXPECT_TRUE(bare->tokens.empty() == false);
}

TEST(DocumentedQuestions, RelationFormsReadValuesInSi) {
    const Model m = forms_pack(R"([{"q": "How far does a car at 20 m/s go in 3 min after warming by -4 K?",
      "outcome": "SOLVED", "key": "motion", "target": "d",
      "inputs": {"v": {"si": 20}, "t": {"si": 180}, "dT": {"si": 4}},
      "checks": [{"q": "How far does a car at 25 m/s go in 3 min after warming by -4 K?",
                  "inputs": {"v": {"si": 25.0}, "t": {"si": 180}, "dT": {"si": 4}}},
                 {"q": "How far does a car at 20 m/s go in 2 min after warming by -4 K?",
                  "inputs": {"v": {"si": 20}, "t": {"si": 120}, "dT": {"si": 4}}}]}])");
    auto doc = kz::documented_questions(m, m.forms[0]);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->target, "d");
    ASSERT_EQ(doc->bindings.size(), 3u);
    const auto* v = std::get_if<FormBinding::Slot>(&doc->bindings[0].source);
    ASSERT_NE(v, nullptr);
    // For a relation the slot keeps the unit beside the number, and the placed value is the text
    // "30 m/s" rather than an SI number. The checks are what tie the two together: "3 min" has to
    // agree with the documented 180, that is 3 times 60.
    EXPECT_EQ(v->conversion, (SlotConversion{SlotConversion::NumberWithUnit{"m/s", false}}));
    const auto* t = std::get_if<FormBinding::Slot>(&doc->bindings[1].source);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->conversion, (SlotConversion{SlotConversion::NumberWithUnit{"min", false}}));
    // The warming is written negated; no check confirms it, so it stays
    // fixed at its SI number.
    const auto* dT = std::get_if<FormBinding::Fixed>(&doc->bindings[2].source);
    ASSERT_NE(dT, nullptr);
    EXPECT_EQ(kz::json::write(dT->value), "4.0");
    // The units of the slots are marked: "m", "/", "s" and "min".
    std::vector<std::size_t> marked;
    for (std::size_t i = 0; i < doc->unit_marks.size(); ++i)
        if (doc->unit_marks[i]) marked.push_back(i);
    EXPECT_EQ(marked, (std::vector<std::size_t>{7, 8, 9, 13}));

    auto placed =
        kz::read_documented_form(*doc, core("How far does a car at 30 m/s go in 4 min after warming by -4 K?"));
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed_texts(*placed), R"(v="30 m/s" t="4 min" dT=4.0)");
    // Although "km/h" splits into as many tokens as "m/s", the marked unit tokens must be spelled
    // as documented, so a speed in another unit does not match this form.
    EXPECT_FALSE(
        kz::read_documented_form(*doc, core("How far does a car at 30 km/h go in 4 min after warming by -4 K?")));

    // Negated numbers, and relation inputs without an SI number.
    auto negated = kz::documented_questions(m, json(R"({"q": "warming by -4 K", "outcome": "SOLVED", "key": "motion",
        "inputs": {"dT": {"si": 4}}, "checks": [{"q": "warming by -6 K", "inputs": {"dT": {"si": 6}}}]})"));
    ASSERT_TRUE(negated);
    const auto* n = std::get_if<FormBinding::Slot>(&negated->bindings[0].source);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->conversion, (SlotConversion{SlotConversion::NumberWithUnit{"K", true}}));
    // The documented text says -4 where the input is 4, and the check with -6 and 6 confirms the
    // turned sign. A typed -7 K therefore places "7 K".
    EXPECT_EQ(placed_texts(*kz::read_documented_form(*negated, core("warming by -7 K"))), R"(dT="7 K")");
    EXPECT_FALSE(kz::documented_questions(
        m, json(R"({"q": "at 20 m/s", "outcome": "SOLVED", "key": "motion", "inputs": {"v": {"si": 20}, "t": 180}})")));
    EXPECT_FALSE(kz::documented_questions(
        m, json(R"({"q": "at 20 m/s", "outcome": "SOLVED", "key": "motion", "inputs": {"v": 20.0}})")));
}

// ---- The capability word index ----

const char* kIndexPack = R"({"model": "index", "version": "2",
  "kinds": {"number": {"unit": "1"}},
  "relations": [{"key": "ohm_law", "name": "Ohm's law", "equation": "V = I R", "order": ["V", "I"],
                 "symbols": {"V": {"kind": "electric_potential", "desc": "voltage"}, "I": {"kind": "number"}},
                 "forms": {}, "residual_terms": [], "residual_bounded": [], "examples": ["voltage across a resistor"], "assumptions": ["linear resistor"]}],
  "procedures": [
    {"key": "ctrl_zoh", "name": "Zero order hold", "method": "hold the sample over the period", "topic": "discrete_time",
     "keywords": ["sampler"], "templates": ["zero order hold of num = [1]"], "questions": ["hold it"],
     "inputs": [{"symbol": "num", "type": "vector", "kind": "number", "meaning": "numerator"},
                {"symbol": "T_s", "type": "number", "kind": "number", "meaning": "sample period", "required": false}],
     "outputs": [{"symbol": "numz", "meaning": "discrete numerator"}]},
    {"key": "ctrl_tustin", "name": "Tustin method", "method": "bilinear substitution",
     "inputs": [{"symbol": "num", "type": "vector", "kind": "number", "meaning": "numerator"},
                {"symbol": "T", "kind": "number", "meaning": "sample period"}]},
    {"key": "ctrl_euler", "name": "The", "method": "forward difference",
     "inputs": [{"symbol": "num", "type": "vector", "kind": "number"}, {"symbol": "T", "kind": "number"}]}
  ],
  "forms": [{"q": "what?", "outcome": "OUT_OF_SCOPE"}, {"outcome": "SOLVED"}, {"q": "hold 2", "outcome": "NEEDS_INPUT"}]})";

TEST(CapabilityIndex, BuildsEntriesFieldsAndWeights) {
    const Model m = load(kIndexPack);
    const kz::CapabilityIndex index = kz::build_capability_index(m);
    // One entry for each relation and procedure, relations first and each group in pack order, so
    // the positions used below are ohm_law 0, ctrl_zoh 1, ctrl_tustin 2 and ctrl_euler 3.
    ASSERT_EQ(index.entries.size(), 4u);
    const kz::IndexEntry& ohm = index.entries[0];
    EXPECT_EQ(ohm.key, "ohm_law");
    EXPECT_EQ(ohm.kind, "formula");
    EXPECT_EQ(ohm.topic, "formulas");
    EXPECT_EQ(ohm.fields.size(), 6u);
    EXPECT_EQ(ohm.texts, (std::vector<std::string>{"voltage across a resistor", "V = I R"}));
    EXPECT_EQ(ohm.detail, "V = I R");
    // The symbol texts "{desc} {kind}", underscores read as blanks.
    EXPECT_EQ(ohm.fields[3].words, (WordSet{"voltage", "electric", "potential", "number"}));
    EXPECT_EQ(ohm.fields[5].weight, 0.7f);

    const kz::IndexEntry& zoh = index.entries[1];
    EXPECT_EQ(zoh.kind, "procedure");
    EXPECT_EQ(zoh.topic, "discrete time");
    ASSERT_EQ(zoh.fields.size(), 7u);
    // The weights fall from the name (4) over the key, the keywords, the topic, the symbols'
    // meanings and the templates with questions down to the method (0.7). A word in the name thus
    // counts nearly six times as much as the same word in the method text.
    const float weights[] = {4.0f, 3.5f, 3.0f, 2.0f, 1.5f, 1.0f, 0.7f};
    for (std::size_t f = 0; f < 7; ++f) EXPECT_EQ(zoh.fields[f].weight, weights[f]) << f;
    EXPECT_EQ(zoh.fields[1].words, (WordSet{"ctrl", "zoh"}));
    EXPECT_EQ(zoh.fields[3].words, (WordSet{"discrete", "time"}));
    EXPECT_EQ(zoh.fields[4].words, (WordSet{"numerator", "sample", "period", "discrete"}));
    EXPECT_EQ(zoh.texts,
              (std::vector<std::string>{"zero order hold of num = [1]", "hold it", "hold the sample over the period"}));
    // An empty topic shows "other" and leaves its field empty.
    EXPECT_EQ(index.entries[2].topic, "other");
    EXPECT_TRUE(index.entries[2].fields[3].words.empty());

    // Word weights: N = 4 entries; "hold" is in one entry (in three of its
    // fields), "ctrl" in three, "numerator" in two.
    EXPECT_EQ(index.idf.at("hold"), std::log(4.0f / 1.0f + 1.0f));
    // The weight is the logarithm of entries over entries holding the word, plus one: log(4/3 + 1)
    // for "ctrl". The rarer the word, the larger the weight, and the added one keeps it above zero
    // even for a word found in every entry.
    EXPECT_EQ(index.idf.at("ctrl"), std::log(4.0f / 3.0f + 1.0f));
    EXPECT_EQ(index.idf.at("numerator"), std::log(4.0f / 2.0f + 1.0f));
    EXPECT_EQ(index.vocabulary.size(), index.idf.size());
    // word_forms takes this vocabulary to expand query words, and the vocabularies written out in
    // its own tests are sorted the same way.
    EXPECT_TRUE(std::is_sorted(index.vocabulary.begin(), index.vocabulary.end()));
    EXPECT_TRUE(kz::entry_has_word(index.entries, 1, "sampler"));
    EXPECT_FALSE(kz::entry_has_word(index.entries, 2, "sampler"));
    // A position beyond the last entry answers false instead of reading past the list.
    EXPECT_FALSE(kz::entry_has_word(index.entries, 9, "sampler"));

    EXPECT_EQ(index.name_words[1].words, (std::vector<std::string>{"hold", "order", "zero"}));
    // The sum is compared exactly, so it has to be added up in the order in which the name words
    // are stored; another order could change the last bit of a float.
    EXPECT_EQ(index.name_words[1].total, index.idf.at("hold") + index.idf.at("order") + index.idf.at("zero"));
    EXPECT_TRUE(index.name_words[3].words.empty());  // the name "The"
    EXPECT_EQ(index.symbols, (WordSet{"v", "i", "num", "t_s", "t"}));
    // Forms without a question are skipped; the others kept in order.
    ASSERT_EQ(index.documented.size(), 2u);
    EXPECT_EQ(index.documented[1].outcome, "NEEDS_INPUT");
}

TEST(CapabilityIndex, FilesProceduresByInputSignature) {
    const Model m = load(kIndexPack);
    const kz::CapabilityIndex index = kz::build_capability_index(m);
    using Sig = kz::InputSignature;
    // Pairs of input type and symbol: capabilities are twins only when they
    // take the same inputs by name.
    EXPECT_EQ(kz::input_signature(m.procedures[0].inputs, false), (Sig{{"number", "T_s"}, {"vector", "num"}}));
    // With the second argument set, only required inputs count, and T_s is marked as not required.
    // The pairs come out sorted by type and then symbol, so the order of the inputs in the pack
    // does not matter.
    EXPECT_EQ(kz::input_signature(m.procedures[0].inputs, true), (Sig{{"vector", "num"}}));
    // The all-inputs signature carries ("*", "all") after its sorted pairs.
    EXPECT_EQ(index.signatures.at(Sig{{"number", "T"}, {"vector", "num"}}),
              (std::vector<std::string>{"ctrl_tustin", "ctrl_euler"}));
    EXPECT_EQ(index.signatures.at(Sig{{"number", "T"}, {"vector", "num"}, {"*", "all"}}),
              (std::vector<std::string>{"ctrl_tustin", "ctrl_euler"}));
    EXPECT_EQ(index.signatures.at(Sig{{"number", "T_s"}, {"vector", "num"}, {"*", "all"}}),
              std::vector<std::string>{"ctrl_zoh"});
    EXPECT_EQ(index.signatures.at(Sig{{"vector", "num"}}), std::vector<std::string>{"ctrl_zoh"});
    // Four keys: the two capabilities taking "num" and "T" share one for their required inputs and
    // one for all inputs, and ctrl_zoh has one of each. The marker pair keeps the two sorts apart
    // even when the pairs are the same, and the relation is not filed at all.
    EXPECT_EQ(index.signatures.size(), 4u);
}

TEST(CapabilityIndex, ScoresEntriesForAQuery) {
    const Model m = load(kIndexPack);
    const kz::CapabilityIndex index = kz::build_capability_index(m);
    auto idf = [&](const char* w) { return index.idf.at(w); };

    // "hold" is in the name (4), the templates and questions (1) and the
    // method (0.7) of one entry: the best field counts, and the name covers
    // one of its three words.
    auto hits = kz::score_capabilities(index, {{{"hold", 1.0f}}});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].first, 1u);
    // The first term is field weight times form weight times word weight. The second is the name
    // coverage: 4 times the share of the name's total word weight that the query has met, here
    // "hold" out of "hold", "order" and "zero".
    EXPECT_EQ(hits[0].second, 4.0f * 1.0f * idf("hold") + 4.0f * idf("hold") / index.name_words[1].total);

    // A token with several forms contributes only its best product; forms
    // under weight 1 give no name coverage.
    hits = kz::score_capabilities(index, {{{"sampler", 0.7f}, {"hold", 0.65f}, {"zzz", 1.0f}}});
    ASSERT_EQ(hits.size(), 1u);
    // Both words occur in this one entry only and weigh the same, so the comparison is 3 x 0.7 =
    // 2.1 against 4 x 0.65 = 2.6 and "hold" wins. "zzz" has full weight but is in no entry, so it
    // adds neither score nor coverage.
    EXPECT_EQ(hits[0].second, std::max(3.0f * 0.7f * idf("sampler"), 4.0f * 0.65f * idf("hold")));

    // Equal scores come out by key; "numerator" weighs the same in both.
    hits = kz::score_capabilities(index, {{{"numerator", 1.0f}}});
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(index.entries[hits[0].first].key, "ctrl_tustin");
    EXPECT_EQ(index.entries[hits[1].first].key, "ctrl_zoh");
    EXPECT_EQ(hits[0].second, hits[1].second);

    // An entry whose name has no content words gets no coverage term.
    hits = kz::score_capabilities(index, {{{"forward", 1.0f}}});
    ASSERT_EQ(hits.size(), 1u);
    // "The" is a stop word, so the name's total weight is zero. The coverage term has to be left
    // out, or it would divide by that zero.
    EXPECT_EQ(hits[0].second, 0.7f * idf("forward"));

    EXPECT_TRUE(kz::score_capabilities(index, {{{"nowhere", 1.0f}}, {}}).empty());
    EXPECT_TRUE(kz::score_capabilities(index, {}).empty());
    const kz::CapabilityIndex empty = kz::build_capability_index(load(R"({"kinds": {}, "relations": []})"));
    EXPECT_TRUE(empty.entries.empty());
    EXPECT_TRUE(kz::score_capabilities(empty, {{{"hold", 1.0f}}}).empty());
}

TEST(CapabilityIndex, IsSharedThroughTheCache) {
    const Model m = load(kIndexPack);
    auto first = kz::capability_index(m);
    // The comparison is between the pointers, so it asks for the very same index object and not
    // for an equal one. The search in between must use the same cached index without replacing it.
    EXPECT_EQ(kz::capability_index(m), first);
    kz::search_capabilities(m, "hold", 1);
    EXPECT_EQ(kz::capability_index(m), first);
    // 64 other packs push the first one out.
    std::vector<Model> others;
    for (int i = 0; i < 64; ++i) {
        others.push_back(load(R"({"kinds": {}, "relations": [], "model": "m)" + std::to_string(i) + "\"}"));
        kz::capability_index(others.back());
    }
    auto again = kz::capability_index(m);
    // The index is rebuilt after it was pushed out. The first pointer still keeps the old one
    // alive, so the new one cannot land at its address, and the old one can still be read on the
    // next line.
    EXPECT_NE(again, first);
    EXPECT_EQ(again->entries.size(), first->entries.size());
}

TEST(CapabilityIndex, ALaterModelAtTheSameAddressGetsItsOwnIndex) {
    // Regression: a model record reused for another pack with the same
    // counts and names must not find the index of the first pack.
    const std::string a = kIndexPack;
    std::string b = a;
    // The new text has 21 characters like the one it replaces, so the two packs agree in size,
    // counts and names, and only the content of one method differs.
    b.replace(b.find("bilinear substitution"), 21, "trapezoidal integral ");
    Model m = load(a);
    auto before = kz::capability_index(m);
    // The assignment reuses the record, so its address is the same as before. An index looked up
    // by the address alone would still answer for the first pack.
    m = load(b);
    auto after = kz::capability_index(m);
    EXPECT_NE(before, after);
    EXPECT_TRUE(kz::entry_has_word(after->entries, 2, "trapezoidal"));
    EXPECT_FALSE(kz::entry_has_word(after->entries, 2, "bilinear"));
    // A copy is another record too.
    Model copy = m;
    // Procedure 1 is entry 2 of the index, since the relation comes first. Editing the copy must
    // not reach the index already built for the model it was copied from.
    copy.procedures[1].method = "something else";
    EXPECT_NE(kz::capability_index(copy), after);
}

// ---- The capability search ----

// Lengths and typing errors count characters, not bytes: a letter with an
// accent is one character, whether in the question or in the vocabulary.
TEST(WordForms, CountsCharactersOfWordsWithAccents) {
    const std::vector<std::string> vocabulary = {"pade", "padé", "réponse"};
    auto text = [&](std::string_view word) {
        std::string out;
        // The weight is first rounded to six decimals and then cut to four characters, so a float
        // stored just under 0.7 still prints as "0.70".
        for (const WordForm& f : kz::word_forms(vocabulary, word, false))
            out += (out.empty() ? "" : " ") + f.word + ":" + std::to_string(f.weight).substr(0, 4);
        return out;
    };
    struct Case {
        const char* word;
        const char* forms;
    } cases[] = {
        {"pade", "pade:1.00 padé:0.65"}, {"padé", "padé:1.00 pade:0.65"},
        {"padè", "pade:0.65 padé:0.65"}, {"ppadé", "padé:0.65"},         // two errors from "pade" under 7 characters
        {"reponse", "réponse:0.65"},     {"réponsexx", "réponse:0.50"},  // 9 characters: two errors allowed
        {"rponse", "réponse:0.65"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(c.word), c.forms) << c.word;
}

TEST(WordForms, ExpandsAQueryWordIntoVocabularyWords) {
    const std::vector<std::string> vocabulary = {"gain",   "gains",   "gap",      "gate", "hold",  "holder", "pole",
                                                 "sample", "sampler", "settling", "the",  "theta", "theory", "zero"};
    auto text = [&](std::string_view word, bool open) {
        std::string out;
        for (const WordForm& f : kz::word_forms(vocabulary, word, open))
            out += (out.empty() ? "" : " ") + f.word + ":" + std::to_string(f.weight).substr(0, 4);
        return out;
    };
    // An exact word weighs 1, a word it begins 0.70, one typing error 0.65 and two errors 0.50.
    // With `open` set the word may still be unfinished: its beginnings weigh 0.85 and two letters
    // are enough, while a finished "ga" expands to nothing. Two letters swapped count as two
    // errors, so "smaple" with six characters finds nothing, whereas "setlinng" with eight may
    // have two.
    struct Case {
        const char* word;
        bool open;
        const char* forms;
    } cases[] = {
        {"gain", false, "gain:1.00 gains:0.70"},
        {"gain", true, "gain:1.00 gains:0.85"},
        {"g", true, ""},
        {"ga", false, ""},
        {"ga", true, "gain:0.85 gains:0.85 gap:0.85 gate:0.85"},
        {"the", false, "the:1.00 theory:0.70 theta:0.70"},
        {"the", true, "the:1.00 theory:0.85 theta:0.85"},
        {"sampke", false, "sample:0.65"},
        {"smaple", false, ""},  // two errors under 7 characters
        {"sampl", false, "sample:0.70 sampler:0.70"},
        {"samplr", false, "sample:0.65 sampler:0.65"},
        {"holdr", false, "hold:0.65 holder:0.65"},
        {"setling", false, "settling:0.65"},
        {"setlinng", false, "settling:0.50"},  // 8 characters: two errors allowed
        {"settlingxx", false, "settling:0.50"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(c.word, c.open), c.forms) << c.word << " " << c.open;

    std::vector<std::string> many;
    // The 50 words gain100 to gain149 all begin with "gain". The list stops at 40 forms taken in
    // vocabulary order, so the last one is gain139.
    for (int i = 0; i < 50; ++i) many.push_back("gain" + std::to_string(100 + i));
    auto forms = kz::word_forms(many, "gain", false);
    ASSERT_EQ(forms.size(), 40u);
    EXPECT_EQ(forms.back().word, "gain139");
}

TEST(SearchCapabilities, ReturnsRankedHitsAsJson) {
    const Model m = load(kIndexPack);
    const std::string out = kz::search_capabilities(m, "zero order hold", 5);
    auto parsed = kz::json::parse(out);
    ASSERT_TRUE(parsed.ok()) << out;
    const Value& list = parsed.value();
    ASSERT_GE(list.items().size(), 1u);
    const Value& hit = list.items()[0];
    std::vector<std::string> keys;
    for (const auto& [k, v] : hit.members()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"key", "name", "kind", "topic", "score", "snippet"}));
    EXPECT_EQ(hit.find("key")->as_string(), "ctrl_zoh");
    EXPECT_EQ(hit.find("topic")->as_string(), "discrete time");
    EXPECT_EQ(hit.find("snippet")->as_string(), "zero order hold of num = [1]");
    // Writing the parsed list again gives the same bytes, so the output has no spare blanks and
    // its members stand in the order listed above.
    EXPECT_EQ(out, kz::json::write(list));  // compact

    struct Case {
        const char* text;
        std::size_t limit;
        // Only 12 words are read, and without a blank at the end the last of them is still being
        // typed. In "a b ... k ho zz" the 12th word is "ho", which as an open word reaches "hold".
        // With a closing blank it counts as finished, two letters are then too few, and nothing is
        // found.
        const char* first;  // nullptr: "[]"
    } cases[] = {
        {"", 5, nullptr},
        {"   ", 5, nullptr},
        {"the ", 5, nullptr},
        {"hold", 0, nullptr},
        {"nothing matches", 5, nullptr},
        {"tustin", 5, "ctrl_tustin"},
        {"TUSTI", 5, "ctrl_tustin"},
        {"bilinar", 5, "ctrl_tustin"},  // a typing error
        {"zero-order", 5, "ctrl_zoh"},  // found through the pieces of the word
        {"voltage", 5, "ohm_law"},
        {"forward", 5, "ctrl_euler"},
        {"a b c d e f g h i j k hold", 5, "ctrl_zoh"},
        {"a b c d e f g h i j k l hold", 5, nullptr},    // a 13th word is ignored
        {"a b c d e f g h i j k ho zz", 5, "ctrl_zoh"},  // the 12th word is the one being typed
        {"a b c d e f g h i j k ho zz ", 5, nullptr},
    };
    for (const auto& c : cases) {
        const std::string got = kz::search_capabilities(m, c.text, c.limit);
        if (!c.first) {
            EXPECT_EQ(got, "[]") << c.text;
            continue;
        }
        auto p = kz::json::parse(got);
        ASSERT_TRUE(p.ok() && !p.value().items().empty()) << c.text << ": " << got;
        EXPECT_EQ(p.value().items()[0].find("key")->as_string(), c.first) << c.text;
    }
}

// The score of the first hit of a search, or -1 without hits.
double first_score(const Model& m, std::string_view text) {
    auto p = kz::json::parse(kz::search_capabilities(m, text, 1));
    if (!p.ok() || p.value().items().empty()) return -1.0;
    // The score is taken from the number's JSON text, so it has already been rounded to the
    // decimals that are written out. Comparisons with a calculated score need a tolerance for
    // that.
    return std::stod(p.value().items()[0].find("score")->number_text());
}

TEST(SearchCapabilities, AddsNameAndKeyBonuses) {
    const Model m = load(kIndexPack);
    auto index = kz::capability_index(m);
    // "tustin" typed: the base score, then 3 x (its weight 1 + "method" 0) / 2
    // for the name words, then 10 for the key "ctrl_tustin" spelt with a
    // blank, which excludes the name text bonus (the name holds no "ctrl
    // tustin"); a key bonus and a name text bonus never add up.
    const kz::Query query = {kz::word_forms(index->vocabulary, "ctrl", false),
                             kz::word_forms(index->vocabulary, "tustin", true)};
    const float base = kz::score_capabilities(*index, query)[0].second;
    const float with_key = base + 3.0f * (0.0f + 1.0f) / 2.0f + 10.0f;
    // The tolerance covers the rounding to three decimals, which can move the score by 0.0005,
    // with a little room for float arithmetic.
    EXPECT_NEAR(first_score(m, "CTRL Tustin"), with_key, 0.0006);
    // Two blanks spell no key; nor does the name hold the text.
    EXPECT_NEAR(first_score(m, "ctrl  tustin"), with_key - 10.0f, 0.0006);
    // The name text bonus: "tustin met" is in "tustin method".
    const kz::Query name_query = {kz::word_forms(index->vocabulary, "tustin", false),
                                  kz::word_forms(index->vocabulary, "met", true)};
    const float name_base = kz::score_capabilities(*index, name_query)[0].second;
    // The unfinished "met" reaches "method" with 0.85 and "tustin" counts 1, so the name words add
    // 3 x 1.85 / 2 = 2.775. The text as a whole stands in the name, which adds 3 more.
    EXPECT_NEAR(first_score(m, "Tustin met"), name_base + 3.0f * (0.85f + 1.0f) / 2.0f + 3.0f, 0.0006);

    // A text that spells the key and stands in the name earns the key bonus
    // only.
    std::string pack = kIndexPack;
    // A replacement of length zero is an insertion: the new procedure goes in just before
    // ctrl_euler, and the rest of the pack stays as it was.
    pack.replace(pack.find(R"({"key": "ctrl_euler")"), 0,
                 R"({"key": "pade_approximation", "name": "Pade approximation of a delay", "method": "fit"}, )");
    const Model pade = load(pack);
    auto pade_index = kz::capability_index(pade);
    const kz::Query pade_query = {kz::word_forms(pade_index->vocabulary, "pade", false),
                                  kz::word_forms(pade_index->vocabulary, "approximation", true)};
    const float pade_base = kz::score_capabilities(*pade_index, pade_query)[0].second;
    // Name words "approximation", "delay", "pade": weights 1, 0, 1.
    EXPECT_NEAR(first_score(pade, "Pade approximation"), pade_base + 3.0f * (1.0f + 0.0f + 1.0f) / 3.0f + 10.0f,
                0.0006);
}

TEST(SearchCapabilities, WritesScoresWithThreeDecimalsAndSnippetsOfTheQuery) {
    std::string pack = kIndexPack;
    // The text is 7 characters plus 200 two-byte letters. The snippet keeps 160 characters, 7 +
    // 153, and then adds an ellipsis; a cut counted in bytes would be shorter and could split a
    // letter. The template before it does not hold the query word, so the snippet must come from
    // this second one.
    std::string long_text = "tustin ";
    for (int i = 0; i < 200; ++i) long_text += "λ";
    pack.replace(pack.find(R"("method": "bilinear substitution")"), 0,
                 R"("templates": ["no match here", ")" + long_text + R"("], )");
    const Model m = load(pack);
    auto p = kz::json::parse(kz::search_capabilities(m, "tustin", 5));
    ASSERT_TRUE(p.ok());
    const Value& hit = p.value().items()[0];
    std::string expected = "tustin ";
    for (int i = 0; i < 153; ++i) expected += "λ";
    EXPECT_EQ(hit.find("snippet")->as_string(), expected + "\u2026");
    const double score = std::stod(hit.find("score")->number_text());
    // A score with at most three decimals becomes a whole number when multiplied by 1000. The
    // comparison allows a few units in the last place, because decimals such as 0.001 have no
    // exact double.
    EXPECT_DOUBLE_EQ(score * 1000.0, std::round(score * 1000.0));
    // Nothing of the query in the templates, questions or method: the method.
    p = kz::json::parse(kz::search_capabilities(m, "euler", 5));
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.value().items()[0].find("snippet")->as_string(), "forward difference");
}

TEST(SearchCapabilities, ReadsInvalidUtf8AndStaysValidJson) {
    const Model m = load(kIndexPack);
    // The bad bytes are attached to the words, and the last one opens a sequence that the text
    // ends before completing. The words before them must still be found, and no raw byte may reach
    // the JSON, which has to parse.
    const std::string out = kz::search_capabilities(m, "hold\xFF\xC0 tustin\xE2", 5);
    EXPECT_TRUE(kz::json::parse(out).ok()) << out;
    EXPECT_NE(out.find("ctrl_zoh"), std::string::npos);
}

}  // namespace
