// The question reader's reading of one capability: the asked phrase, value
// placement, read_capability step by step on small packs, and the ranking of
// readings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "internal.h"
#include "kz/ask.h"
#include "reader.h"

namespace {

using kz::InputValue;
using kz::Model;
using kz::Reading;
using kz::Token;
using kz::WordSet;

// ---- Helpers ----

Model load(const std::string& text) {
    auto r = kz::load_pack(text);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? std::move(r).value() : Model();
}

// A pack of the given procedures with kinds of time, mass and length and a
// dimensionless "ratio".
Model pack(const std::string& procedures) {
    return load(R"({"model": "reader", "version": "1", "relations": [],
      "kinds": {"time": {"unit": "s", "dim": ["0", "0", "1", "0", "0", "0", "0", "0"]},
                "mass": {"unit": "kg", "dim": ["1", "0", "0", "0", "0", "0", "0", "0"]},
                "length": {"unit": "m", "dim": ["0", "1", "0", "0", "0", "0", "0", "0"]},
                "ratio": {"unit": "1", "dim": ["0", "0", "0", "0", "0", "0", "0", "0"]}},
      "procedures": [)" +
                procedures + "]}");
}

std::string joined(const std::vector<std::string>& words, const char* sep = " ") {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : sep) + w;
    return out;
}

std::string placed_text(const Reading& r) {
    std::string out;
    for (const auto& [name, v] : r.placed)
        out += (out.empty() ? "" : " ") + name + "=" + kz::json::write(kz::input_value_json(v));
    return out;
}

// Reads one procedure of a model against a question.
Reading read(const Model& m, std::string_view key, std::string_view question) {
    const kz::ProcedureSpec* p = kz::find_procedure(m.procedures, key);
    EXPECT_NE(p, nullptr) << key;
    if (!p) return {};
    return kz::read_capability(*kz::capability_index(m), m, *p, kz::tokenize_question(question));
}

// What a reading placed, what it needs, what it left unread and its doubts,
// in one line.
// Doubts about the values first, then those about the wording.
std::string all_doubts(const Reading& r) {
    std::vector<std::string> all = r.doubts;
    all.insert(all.end(), r.soft_doubts.begin(), r.soft_doubts.end());
    return joined(all, "; ");
}

std::string outcome(const Reading& r) {
    return placed_text(r) + " | " + joined(r.needs) + " | unread " + std::to_string(r.unread) + " | " + all_doubts(r);
}

bool has_doubt(const Reading& r, std::string_view doubt) {
    return std::find(r.doubts.begin(), r.doubts.end(), doubt) != r.doubts.end() ||
           std::find(r.soft_doubts.begin(), r.soft_doubts.end(), doubt) != r.soft_doubts.end();
}

// ---- The asked phrase ----

TEST(AskedPhrase, FindsTheRequestAndTheWordsOfTheAskedQuantity) {
    struct Case {
        const char* question;
        const char* asked;       // asked_words
        const char* complement;  // of the phrase after the request word (or from the start)
    } cases[] = {
        {"A 3 kg object moves at 4 m/s. What is its kinetic energy?", "kinetic energy", ""},
        {"Find the damping ratio of the closed loop.", "damping ratio", "closed loop"},
        {"What is the value of the gain?", "of the gain", ""},
        {"What is the 2 % settling time?", "settling time", ""},  // a number and "%" before the quantity
        {"what is a b c d e f g h i j", "b c d e f g h i", ""},   // at most 8 words
        {"Is the system stable?", "", ""},                        // opens with a statement word
        {"= the gain", "", ""},                                   // opens with a symbol
        {"", "", ""},
        {"Damping ratio for a gain of 2", "damping ratio", "gain"},
        {"What is the gain? Find the phase margin of it", "phase margin", "it"},  // the last request counts
        {"what is the response of the loop for K = 2", "response", "loop"},       // a connector ends it
        {"find the rise time of the a b c d e f g h", "rise time", "b c d e f g"},
        {"find the plant's gain", "plants gain", ""},  // apostrophes go
        {"find [1, 2]", "", ""},                       // a list is no quantity
        // A verb ends the quantity; "how long" asks a time.
        {"what damping ratio gives 5 % overshoot?", "damping ratio", ""},
        {"how long does it take to settle?", "settle time", ""},
        {"how long is the delay?", "time", ""},
        // The verb after "until" or "before" and its subject.
        {"how long until it settles?", "settles time", ""},
        {"roughly how long before the step response settles (2% band)?", "settles time", ""},
        {"how long until the output reaches its peak?", "peak time", ""},
        {"how long until 5 s have passed?", "time", ""},
    };
    for (const auto& c : cases) {
        const std::vector<Token> t = kz::tokenize_question(c.question);
        EXPECT_EQ(joined(kz::asked_words(t)), c.asked) << c.question;
        auto [start, end] = kz::request_span(t);
        const bool request = start < t.size() && kz::is_request_word(t[start].lower);
        EXPECT_EQ(joined(kz::asked_phrase(t, request ? start + 1 : start, end).complement), c.complement) << c.question;
    }
}

TEST(AskedPhrase, RequestSpanEndsAtTheSentenceOfTheLastRequestWord) {
    struct Case {
        const char* question;
        std::size_t start, end;
    } cases[] = {
        {"What is the gain? Find the phase.", 5, 8},
        {"Given K. What is the gain", 3, 7},  // no final mark: the end of the question
        {"gain; phase", 0, 1},                // no request word: from the first token
        {"what", 0, 1},
        {"", 0, 0},
        {"the find: gain! what", 5, 6},
    };
    for (const auto& c : cases) {
        auto [start, end] = kz::request_span(kz::tokenize_question(c.question));
        EXPECT_EQ(start, c.start) << c.question;
        EXPECT_EQ(end, c.end) << c.question;
    }
}

TEST(AskedPhrase, WithoutARequestWordTheLastSegmentThatStatesNoValueAsks) {
    struct Case {
        const char* question;
        const char* asked;
    } cases[] = {
        {"zeta = 0.5, wn = 4: peak time?", "peak time"},
        {"tau = 2 s, K = 4: first-order step response at t = 1 s", "first-order step response"},
        {"logarithmic decrement: the first peak is 4 and the peak 3 cycles later is 1. Damping ratio?",
         "damping ratio"},
        // A segment that states values asks nothing: the question's start asks.
        {"DC gain of a transfer function: num = [10], den = [1, 3, 2]", "dc gain"},
        {"SIMC tuning: process gain 0.5, time constant 20 s", "simc tuning"},
        // "state" and "estimate" as nouns are no request words.
        {"one step of a Kalman filter: previous estimate x = 1, variance P = 2", "one step"},
        {"state at t = 2 s for A = [[0, 1], [0, 0]]", "state"},
        {"estimate wn from a step response", "wn"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(joined(kz::asked_words(kz::tokenize_question(c.question))), c.asked) << c.question;
}

TEST(AskedPhrase, NeedOpeningTheLastSentenceRequests) {
    // "need X" is "I need X" with its subject left out; "need" inside a
    // question, or in a sentence a later one asks about, requests nothing.
    struct Case {
        const char* question;
        const char* asked;
    } cases[] = {
        {"need the peak time for zeta = 0.5, wn = 4 rad/s", "peak time"},
        {"zeta = 0.5, wn = 4 rad/s. need the peak time", "peak time"},
        {"what gain do I need for 5 % overshoot", "gain"},
        {"Need 45 deg of extra phase at 8 rad/s. Where does the lead compensator's pole go?", "lead compensators pole"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(joined(kz::asked_words(kz::tokenize_question(c.question))), c.asked) << c.question;
}

TEST(AskedPhrase, OutputsNamedByAWord) {
    const Model m = pack(R"({"key": "p", "name": "P", "inputs": [],
        "outputs": [{"symbol": "omega_n", "meaning": "natural frequencies"},
                    {"symbol": "wd", "meaning": "damped natural frequency of the loop"},
                    {"symbol": "peak_time", "meaning": "time of the first peak"}]})");
    const auto& outputs = m.procedures[0].outputs;
    auto named = [&](std::string_view word) {
        std::string out;
        std::size_t cursor = 0;
        while (auto at = kz::output_for_word(outputs, word, cursor)) out += std::to_string(*at);
        return out;
    };
    EXPECT_EQ(named("frequency"), "01");  // the last head word of the meaning, normalised
    EXPECT_EQ(named("omega"), "0");       // a piece of the symbol
    EXPECT_EQ(named("n"), "0");
    EXPECT_EQ(named("peak"), "2");  // "peak_time": its meaning's head is "time"
    EXPECT_EQ(named("time"), "2");
    EXPECT_EQ(named("loop"), "");  // in a complement, not the head
}

TEST(AskedPhrase, ACombinationOfQuantitiesOrAFactorBeforeOne) {
    struct Case {
        const char* question;
        const char* combination;  // "" for none
    } cases[] = {
        {"What is the sum of the closed-loop poles?", "sum"},
        {"Find the ratio of the gain margin to the phase margin.", "ratio"},
        {"whats the difference between the two poles", "difference"},
        {"Eigenvalues of A: what is their product?", "product"},
        {"what is the average of the roots", "average"},
        {"what is the square of the natural frequency", "square"},
        {"what is the square root of 2", ""},
        {"what is twice the settling time", "twice"},
        {"compute three times the time constant", "times"},
        {"what is 3 times the time constant", "times"},
        {"find half of the rise time", "half"},
        {"find half the natural frequency", "half"},
        // The word is part of the name of one quantity.
        {"what is the damping ratio of the loop", ""},
        {"what is the decay ratio", ""},
        {"what is the gain-bandwidth product of the amplifier", ""},
        {"what is the half power bandwidth", ""},
        {"find the difference equation of the controller", ""},
        // "times" after a word that is no number, or with no quantity after it.
        {"what are the rise times of the loop", ""},
        {"what times does the output cross 10 % and 90 %", ""},
        {"what is the settling time", ""},
    };
    for (const auto& c : cases) {
        const std::vector<Token> t = kz::tokenize_question(c.question);
        auto [start, end] = kz::request_span(t);
        const bool request = start < t.size() && kz::is_request_word(t[start].lower);
        EXPECT_EQ(kz::asked_combination(kz::asked_phrase(t, request ? start + 1 : start, end)).value_or(""),
                  c.combination)
            << c.question;
    }
}

// While a question is read, its asking sentence is worked out once and
// handed out again: only for exactly its tokens. A shorter span from the
// same first token, another question's tokens inside a nested scope, and the
// tokens after the scope ends are each worked out for themselves.
// While a question is read, the unit after each number is worked out once
// per position: asked again it is the same, and a shorter span of the same
// tokens, where a unit can be cut short ("3 m/s" read up to "m"), is worked
// out for itself.
TEST(StatedUnit, UnitsAfterNumbersServeOnlyTheQuestionsOwnTokens) {
    const auto units = [](std::span<const Token> t) {
        std::string out;
        for (std::size_t k = 0; k < t.size(); ++k) {
            const auto u = kz::stated_unit_after(t, k);
            out += u ? u->text + "/" + std::to_string(u->count) + " " : std::string("- ");
        }
        return out;
    };
    const char* questions[] = {
        "a mass of 3 kg moves at 3 m/s for 2 seconds",
        "K=0.9 L=3s T=10 s: tune the PI controller",
        "a 5 rad per second crossover and 45 degrees of margin",
    };
    for (const char* q : questions) {
        const std::vector<Token> t = kz::tokenize_question(q);
        const std::string whole = units(t);
        std::vector<std::string> prefixes;
        for (std::size_t n = 1; n < t.size(); ++n) prefixes.push_back(units(std::span(t).first(n)));
        const kz::ask_detail::QuestionScope scope(t);
        EXPECT_EQ(units(t), whole) << q;
        EXPECT_EQ(units(t), whole) << q;  // handed out again
        for (std::size_t n = 1; n < t.size(); ++n)
            EXPECT_EQ(units(std::span(t).first(n)), prefixes[n - 1]) << q << " (first " << n << " tokens)";
        EXPECT_EQ(units(t), whole) << q;
    }
}

// The words around a value are kept per position and per count of unit
// tokens after it: the same number read with its unit and without it names
// other words ("3 kg moves", "kg moves at"), and a shorter span of the same
// tokens, where the walk after the value stops sooner, is worked out anew.
TEST(StatedUnit, ValueContextsServeOnlyTheQuestionsOwnTokensAndUnitCounts) {
    const auto contexts = [](std::span<const Token> t) {
        std::string out;
        for (std::size_t k = 0; k < t.size(); ++k) {
            if (t[k].kind != kz::TokenKind::number) continue;
            for (std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
                for (const kz::ContextWord& w : kz::value_context_words(t, k, extra))
                    out += w.text + ":" + std::to_string(w.weight) + " ";
                out += "| ";
            }
        }
        return out;
    };
    const char* questions[] = {
        "a mass of 3 kg moves at 3 m/s for 2 seconds",
        "the plant gain is 2 and the time constant 4 s, sampled every 10 ms",
    };
    for (const char* q : questions) {
        const std::vector<Token> t = kz::tokenize_question(q);
        const std::string whole = contexts(t);
        std::vector<std::string> prefixes;
        for (std::size_t n = 1; n < t.size(); ++n) prefixes.push_back(contexts(std::span(t).first(n)));
        const kz::ask_detail::QuestionScope scope(t);
        EXPECT_EQ(contexts(t), whole) << q;
        EXPECT_EQ(contexts(t), whole) << q;  // handed out again
        for (std::size_t n = 1; n < t.size(); ++n)
            EXPECT_EQ(contexts(std::span(t).first(n)), prefixes[n - 1]) << q << " (first " << n << " tokens)";
        EXPECT_EQ(contexts(t), whole) << q;
    }
}

TEST(AskedPhrase, OneQuestionsAskingSentenceServesOnlyItsOwnTokens) {
    const auto sentence = [](std::span<const Token> t) {
        const auto [start, end] = kz::request_span(t);
        const auto [from, to] = kz::asked_range(t);
        return std::to_string(start) + "-" + std::to_string(end) + " " + std::to_string(from) + "-" +
               std::to_string(to) + " [" + joined(kz::asked_words(t)) + "] [" + joined(kz::yes_no_words(t)) + "]";
    };
    const char* questions[] = {
        "zeta = 0.5, wn = 4: peak time?",
        "Given K = 2. What is the phase margin of the loop?",
        "s^3 + 6s^2 + 11s + 6 = 0: is it stable?",
        "find the rise time",
    };
    for (const char* q : questions) {
        const std::vector<Token> t = kz::tokenize_question(q);
        const std::string whole = sentence(t);
        std::vector<std::string> prefixes;
        // Every shorter span, the empty one too.
        for (std::size_t n = 0; n < t.size(); ++n) prefixes.push_back(sentence(std::span(t).first(n)));
        const std::vector<Token> other = kz::tokenize_question("what is the damping ratio for 20% overshoot?");
        const std::string other_sentence = sentence(other);
        {
            const kz::ask_detail::QuestionScope scope(t);
            EXPECT_EQ(sentence(t), whole) << q;
            EXPECT_EQ(sentence(t), whole) << q;  // handed out again
            for (std::size_t n = 0; n < t.size(); ++n)
                EXPECT_EQ(sentence(std::span(t).first(n)), prefixes[n]) << q << " (first " << n << " tokens)";
            {
                const kz::ask_detail::QuestionScope inner(other);
                EXPECT_EQ(sentence(other), other_sentence) << q;
                EXPECT_EQ(sentence(t), whole) << q;
            }
            EXPECT_EQ(sentence(t), whole) << q;
            EXPECT_EQ(kz::ask_detail::question_facts(other), nullptr) << q;  // the inner scope ended
        }
        EXPECT_EQ(kz::ask_detail::question_facts(t), nullptr) << q;
        EXPECT_EQ(sentence(t), whole) << q;
    }
}

TEST(AskedPhrase, ExpandedAskedWordsAndOutputOverlaps) {
    const std::vector<std::string> asked = {"step-response", "data", "value", "poles"};
    EXPECT_EQ(joined(kz::expanded_asked_words(asked)), "step-response step response pole");

    const Model m = pack(R"({"key": "eig", "name": "Eigenvalues", "inputs": [],
        "outputs": [{"symbol": "lambda", "meaning": "eigenvalues of matrix A"},
                    {"symbol": "v", "meaning": "eigenvectors of matrix a and its data"},
                    {"symbol": "n", "meaning": "count"}]})");
    const kz::ProcedureSpec& p = m.procedures[0];
    std::vector<kz::OutputWords> records = {{WordSet{"eigenvalue", "matrix", "a", "lambda"}, "lambda"},
                                            {WordSet{"eigenvector", "matrix", "a", "data", "v"}, "v"},
                                            {WordSet{"count", "n"}, "n"}};
    const std::vector<std::size_t> positions = {0, 1, 2};
    const std::vector<std::string> question = {"matrix", "matrix", "eigenvalue"};
    auto overlaps = [&](std::string_view word, const WordSet& excluded, const std::vector<std::string>& q) {
        std::string out;
        std::size_t cursor = 0;
        while (auto o = kz::output_overlaps(positions, cursor, records, word, p, excluded, q))
            out += (out.empty() ? "" : " ") + o->symbol + ":" + std::to_string(o->matches) + "/" +
                   std::to_string(o->labels);
        return out;
    };
    // "label A" counts for the capital letter only; "data" is a list noun.
    EXPECT_EQ(overlaps("matrix", {}, question), "lambda:3/3 v:2/2");
    EXPECT_EQ(overlaps("matrix", WordSet{"matrix", "eigenvalue"}, question), "lambda:3/1 v:2/1");
    EXPECT_EQ(overlaps("count", {}, {}), "n:0/1");  // no question words: no matches
    EXPECT_EQ(overlaps("nowhere", {}, question), "");
}

// ---- The asked output ----

TEST(FindAskedOutput, ChoosesTheOutputTheQuestionNames) {
    const Model m = pack(R"(
      {"key": "none", "name": "Nothing out", "inputs": []},
      {"key": "step", "name": "Step response data", "primary": "tr", "inputs": [],
       "outputs": [{"symbol": "tr", "meaning": "rise time"},
                   {"symbol": "ts", "meaning": "settling time"},
                   {"symbol": "mp", "meaning": "peak overshoot ratio"}]},
      {"key": "two", "name": "Two points", "inputs": [],
       "outputs": [{"symbol": "da", "meaning": "distance to A"}, {"symbol": "d", "meaning": "distance"}]},
      {"key": "tie", "name": "Two ties", "inputs": [],
       "outputs": [{"symbol": "x1", "meaning": "first root"}, {"symbol": "x2", "meaning": "second root"}]},
      {"key": "pade", "name": "Pade approximation", "primary": "num", "inputs": [],
       "outputs": [{"symbol": "den", "meaning": "denominator"}, {"symbol": "num", "meaning": "numerator"}]},
      {"key": "one", "name": "Symbol k", "inputs": [],
       "outputs": [{"symbol": "g", "meaning": "gain"}, {"symbol": "k", "meaning": "static factor"}]})");
    struct Case {
        const char* key;
        const char* question;
        const char* target;  // "" for none
    } cases[] = {
        {"none", "what is the rise time", ""},
        {"step", "what is the rise time", "tr"},  // two outputs named by "time": the most asked words
        {"step", "find the settling time of the step response", "ts"},
        {"step", "what is the time", "tr"},                 // named twice, one word each: the primary of the tie
        {"step", "what is the overshoot time", "tr"},       // the head word decides which outputs compete
        {"step", "what is the 0-90 time", ""},              // numbers before the asked words hold no tied output
        {"step", "what is the peak", "mp"},                 // named by none: the one whose words hold it
        {"two", "what is the distance", "d"},               // a tie: "label A" is an extra word
        {"tie", "what is the root", ""},                    // a tie of two outputs with extra words
        {"pade", "what is the Pade approximation", "num"},  // the name says the head word: the primary
        {"one", "what is k", "k"},                          // a single asked term of one character is the head
        {"one", "what is k gain", "k"},                     // an asked word that is an output's symbol names it
        {"one", "what is k g", "g"},                        // the last asked symbol names its output
        {"step", "Verify the following measurements of the settling", "ts"},  // no asked phrase
        {"step", "Is the overshoot or the rise larger?", ""},                 // two outputs with one sentence word each
        {"tie", "Is the first larger?", "x1"},
    };
    for (const auto& c : cases) {
        const auto got =
            kz::find_asked_output(*kz::find_procedure(m.procedures, c.key), kz::tokenize_question(c.question));
        EXPECT_EQ(got.value_or(""), c.target) << c.key << ": " << c.question;
    }
}

// A symbol between bars in the asked part asks the one output whose meaning
// writes its modulus; bars elsewhere, of another symbol, or written by two
// outputs ask nothing.
TEST(FindAskedOutput, ASymbolBetweenBarsAsksItsModulus) {
    const Model m = pack(R"j(
      {"key": "map", "name": "Pole map", "inputs": [],
       "outputs": [{"symbol": "zr", "meaning": "real part of z"},
                   {"symbol": "zm", "meaning": "abs(z) = e^(a T)"},
                   {"symbol": "za", "meaning": "angle of z"}]},
      {"key": "both", "name": "Two moduli", "inputs": [],
       "outputs": [{"symbol": "m1", "meaning": "|z| before"}, {"symbol": "m2", "meaning": "abs(z) after"}]})j");
    struct Case {
        const char* key;
        const char* question;
        const char* target;  // "" for none
    } cases[] = {
        {"map", "The pole -2 + 3j at T = 0.1: |z| of the mapped pole?", "zm"},
        {"map", "What is |z|?", "zm"},
        {"map", "what is the angle, given |z| = 0.8?", "za"},  // the asked words name another output
        {"map", "What is |w|?", ""},                           // no output writes the modulus of w
        {"map", "What is | z |?", ""},                         // bars apart from the letter are no modulus
        {"both", "What is |z|?", ""},                          // two outputs write it
    };
    for (const auto& c : cases) {
        const auto got =
            kz::find_asked_output(*kz::find_procedure(m.procedures, c.key), kz::tokenize_question(c.question));
        EXPECT_EQ(got.value_or(""), c.target) << c.key << ": " << c.question;
    }
}

TEST(FindAskedOutput, VariantsOfOneQuantityAndYesOrNoQuestions) {
    const Model m = pack(R"pack(
      {"key": "peak", "name": "Resonant peak", "primary": "wr", "inputs": [],
       "outputs": [{"symbol": "Mr", "meaning": "resonant peak (ratio)"},
                   {"symbol": "Mr_db", "meaning": "resonant peak in dB"},
                   {"symbol": "wr", "meaning": "resonant frequency"}]},
      {"key": "rise", "name": "Rise time", "primary": "Tr_10_90", "inputs": [],
       "outputs": [{"symbol": "Tr_0_100", "meaning": "0-100 % rise time"},
                   {"symbol": "Tr_10_90", "meaning": "10-90 % rise time"}]},
      {"key": "test", "name": "Stability test", "primary": "rhp", "inputs": [],
       "outputs": [{"symbol": "rhp", "meaning": "roots in the right half plane"},
                   {"symbol": "stable", "meaning": "true when every root is in the left half plane"}]})pack");
    struct Case {
        const char* key;
        const char* question;
        const char* target;
    } cases[] = {
        // The plain symbol that the other variants extend.
        {"peak", "what is the resonant peak", "Mr"},
        // An asked word that is an output's symbol names it.
        {"peak", "find Mr_db", "Mr_db"},
        {"peak", "what is wr", "wr"},
        // Numbers before the asked words pick the variant; none, the primary.
        {"rise", "what is the 0-100 % rise time", "Tr_0_100"},
        {"rise", "find the 10-90% rise time", "Tr_10_90"},
        {"rise", "what is the rise time", "Tr_10_90"},
        // A pair of levels right after the asked words picks it the same way,
        // joined by a dash, by "to" or written "from ... to".
        {"rise", "what is the rise time 0-100", "Tr_0_100"},
        {"rise", "what is the rise time from 0 to 100 percent", "Tr_0_100"},
        {"rise", "what is the rise time (10 % to 90 %)", "Tr_10_90"},
        // A single number after them is no pair, and a level only with a percent.
        {"rise", "what is the rise time 0.5", "Tr_10_90"},
        // A yes-or-no question asks for the output its words name.
        {"test", "Is s^2 + 2s + 1 stable?", "stable"},
        {"test", "Are the roots in the right half plane?", "rhp"},
    };
    for (const auto& c : cases) {
        const auto got =
            kz::find_asked_output(*kz::find_procedure(m.procedures, c.key), kz::tokenize_question(c.question));
        EXPECT_EQ(got.value_or(""), c.target) << c.key << ": " << c.question;
    }
}

// ---- Value placement ----

std::string placement_text(const kz::Placement& p) {
    std::string pairs, rows, columns;
    for (const auto& [r, c] : p.pairs)
        pairs += (pairs.empty() ? "" : " ") + std::to_string(r) + "-" + std::to_string(c);
    for (std::size_t r : p.rows) rows += (rows.empty() ? "" : " ") + std::to_string(r);
    for (std::size_t c : p.columns) columns += (columns.empty() ? "" : " ") + std::to_string(c);
    return pairs + " | " + rows + " | " + columns;
}

TEST(PlaceValues, PlacesTheBestPairsUnlessARivalComesClose) {
    const float nan = std::nanf("");
    struct Case {
        std::vector<std::vector<float>> scores;
        float margin;
        const char* placement;  // pairs | rows left | columns left
    } cases[] = {
        {{{0.9f, 0.1f}, {0.2f, 0.8f}}, 1.25f, "0-0 1-1 |  | "},
        {{{1.0f, 0.9f}}, 1.25f, " | 0 | 0 1"},     // 1.25 x 0.9 beats 1.0: the row is given up
        {{{1.0f}, {0.85f}}, 1.25f, " | 0 1 | 0"},  // the column is given up
        {{{1.5f}, {1.0f}}, 1.5f, "0-0 | 1 | "},
        {{{1.25f, 1.0f}}, 1.25f, "0-0 |  | 1"},  // 1.5 x 1.0 does not beat 1.5
        {{{0.0f, 0.0f}, {0.0f, 0.0f}}, 1.25f, " | 0 1 | 0 1"},
        {{{0.0f, 0.5f}, {0.5f, 0.0f}}, 1.25f, "0-1 1-0 |  | "},  // equal scores: the earlier row first
        {{{1.0f, nan}}, 1.25f, "0-0 |  | 1"},
        {{{1.0f, 0.9f}, {0.0f, 0.5f}}, 1.25f, " | 0 1 | 0 1"},  // a given-up row still competes
        {{{-1.0f, 2.0f}}, 1.25f, "0-1 |  | 0"},
        {{}, 1.25f, " |  | "},
        {{{}, {}}, 1.25f, " | 0 1 | "},
    };
    for (const auto& c : cases) EXPECT_EQ(placement_text(kz::place_values(c.scores, c.margin)), c.placement);
}

TEST(ValueContextWords, TakesWordsBeforeAndAfterAValue) {
    auto context = [](std::string_view question, std::size_t position, std::size_t extra) {
        std::string out;
        for (const kz::ContextWord& w : kz::value_context_words(kz::tokenize_question(question), position, extra)) {
            std::string weight = std::to_string(w.weight);
            weight.erase(weight.find_last_not_of('0') + 1);
            if (weight.back() == '.') weight.pop_back();
            out += (out.empty() ? "" : " ") + w.text + ":" + weight;
        }
        return out;
    };
    struct Case {
        const char* question;
        std::size_t position, extra;
        const char* words;
    } cases[] = {
        {"the damping ratio of 0.5", 4, 0, "ratio:1 damping:0.8"},  // stop words count towards the weights
        {"gain, 5 and more", 2, 0, ""},                             // a comma before, "and" after
        {"with 3 kg of mass moves on", 1, 1, "mass:0.5 move:0.5"},  // the unit is skipped
        {"the time-constants = 2 s", 3, 0, "time:1 constant:1 s:1.5"},
        {"u v w x y z 1", 6, 0, "z:1 y:1 x:0.8 w:0.8 v:0.8 u:0.8"},
        {"t u v w x y z 1", 7, 0, "z:1 y:1 x:0.8 w:0.8 v:0.8 u:0.8"},              // at most 6 before
        {"x 5 alpha beta gamma delta", 1, 0, "x:1 alpha:1.5 beta:0.5 gamma:0.5"},  // at most 3 after
        {"(gain) 5", 3, 0, "gain:1"},                                              // other symbols are passed over
        {"[1, 2] gain 5 (3, 4)", 2, 0, "gain:1"},
        {"gain 5. Next", 1, 0, "gain:1"},
        // The words before a value stop at a request word or a word that
        // opens its clause.
        {"the settling time for a damping ratio of 0.6", 8, 0, "ratio:1 damping:0.8"},
        {"what damping ratio gives 5 percent overshoot", 4, 1, "ratio:1 damping:0.8 overshoot:1.5"},
        {"peak time when the natural frequency is 8", 7, 0, "frequency:1 natural:0.8"},
    };
    for (const auto& c : cases) EXPECT_EQ(context(c.question, c.position, c.extra), c.words) << c.question;
}

TEST(ContextScore, WeighsEachWordOnceByItsWordWeight) {
    const std::vector<kz::ContextWord> context = {
        {"gain", 1.0f}, {"k", 1.5f}, {"gain", 0.8f}, {"zeta", 0.5f}, {"other", 1.0f}};
    const kz::WordWeights weights = {{"gain", 2.0f}, {"k", 0.2f}, {"other", 3.0f}};
    // gain 1.0 x 2.0, k 1.5 x 0.5 (weights under 0.5 count as 0.5), zeta
    // 0.5 x 1 (no weight); the second "gain" and "other" add nothing.
    EXPECT_EQ(kz::context_score(context, WordSet{"gain", "k", "zeta"}, weights), 3.25f);
    EXPECT_EQ(kz::context_score(context, WordSet{}, weights), 0.0f);
}

// The texts' caches may find a text again by where it lies: a buffer
// written over with another text, of the same length or another, gives
// that text's words and unit, never those of the text it held before.
TEST(TextCaches, ATextWrittenOverInPlaceIsReadAgain) {
    std::string buffer;
    buffer.reserve(64);
    const char* const at = buffer.data();
    for (const char* text : {"natural frequency", "damping ratio", "damping ratia", "peak times", "natural frequency",
                             "rad/s", "ms", "Hz", "ms", "kg m^2"}) {
        buffer.assign(text);
        ASSERT_EQ(buffer.data(), at);
        EXPECT_EQ(joined(*kz::ask_detail::text_words(buffer)), joined(kz::content_words(std::string(text)))) << text;
        const auto unit = kz::read_written_unit(buffer);
        const auto fresh = kz::read_written_unit(std::string(text) + " ");
        ASSERT_EQ(unit.has_value(), fresh.has_value()) << text;
        if (unit) {
            EXPECT_EQ(unit->text, fresh->text) << text;
            EXPECT_TRUE(unit->unit == fresh->unit) << text;
        }
    }
}

TEST(InputWords, HoldTheMeaningAndTheSymbolPieces) {
    kz::InputSpec in;
    in.symbol = "K_p";
    in.meaning = "proportional gains of the loop";
    // The pieces of the symbol and the whole symbol as it is written; a
    // proportional gain is the controller's too.
    EXPECT_EQ(kz::input_words(in), (WordSet{"proportional", "gain", "loop", "controller", "k", "p", "k_p"}));
    in.symbol = "Kp__x";
    in.meaning = "";
    EXPECT_EQ(kz::input_words(in), (WordSet{"kp", "x", "kp__x"}));
}

TEST(FreeInputs, ListTheInputsOfOneTypeWithoutAValue) {
    const Model m = pack(R"({"key": "p", "name": "P", "inputs": [
        {"symbol": "a", "type": "vector"}, {"symbol": "b", "type": "number"}, {"symbol": "c", "type": "choice"},
        {"symbol": "d", "type": "matrix"}, {"symbol": "e"}, {"symbol": "f", "type": "integer"},
        {"symbol": "g", "type": "text"}, {"symbol": "h", "type": "edges"}]})");
    const auto& inputs = m.procedures[0].inputs;
    using Next = const kz::InputSpec* (*)(std::span<const kz::InputSpec>, const kz::PlacedMap&, std::size_t&);
    auto free = [&](Next next, const kz::PlacedMap& placed) {
        std::string out;
        std::size_t cursor = 0;
        while (const kz::InputSpec* in = next(inputs, placed, cursor)) out += in->symbol;
        return out;
    };
    const kz::PlacedMap none;
    const kz::PlacedMap some = {{"a", InputValue::number(1)}, {"e", InputValue::number(2)}};
    EXPECT_EQ(free(kz::next_free_list_input, none), "adh");
    EXPECT_EQ(free(kz::next_free_list_input, some), "dh");
    EXPECT_EQ(free(kz::next_free_number_input, none), "bef");
    EXPECT_EQ(free(kz::next_free_number_input, some), "bf");
    EXPECT_EQ(free(kz::next_free_choice_input, some), "c");
}

// ---- Values written by name ----

const char* kLoopProcedures = R"(
  {"key": "loop_gain", "name": "Loop gain", "primary": "gain",
   "templates": ["loop gain with K = 2, T = 0.1 s, zeta = 0.7, OS = 20 %, method = tustin, Kp = 1"],
   "inputs": [{"symbol": "K", "type": "number", "kind": "ratio", "meaning": "gain"},
              {"symbol": "T", "type": "number", "kind": "time", "meaning": "delay", "required": false},
              {"symbol": "zeta", "type": "number", "kind": "ratio", "meaning": "damping", "required": false},
              {"symbol": "OS", "type": "number", "kind": "ratio", "meaning": "overshoot", "required": false},
              {"symbol": "method", "type": "choice", "choices": ["tustin", "zoh"], "meaning": "method",
               "required": false},
              {"symbol": "Kp", "type": "number", "kind": "ratio", "meaning": "proportional action",
               "required": false}],
   "outputs": [{"symbol": "gain", "meaning": "loop gain"}]},
  {"key": "other", "name": "Other", "inputs": [{"symbol": "L", "type": "number", "kind": "mass", "meaning": "load"}],
   "outputs": [{"symbol": "z", "meaning": "z"}]},
  {"key": "plain", "name": "Loop gain", "inputs": [{"symbol": "x", "type": "number", "kind": "ratio", "meaning": "value"}],
   "outputs": [{"symbol": "y", "meaning": "loop gain"}]})";

TEST(ReadCapability, ValuesWrittenByName) {
    const Model m = pack(kLoopProcedures);
    struct Case {
        const char* key;
        const char* given;  // after "find the loop gain with "
        const char* outcome;
    } cases[] = {
        {"loop_gain", "K = 2 and K = 3", " | K | unread 0 | K is given twice"},  // neither value shown
        {"loop_gain", "K = 2, T = 5 kg", "K=2.0 |  | unread 1 | T needs a unit of its kind"},
        {"loop_gain", "K = 2, T = 0.1 s", R"(K=2.0 T="0.1 s" |  | unread 0 | )"},
        {"loop_gain", "K: 2, T: 100 ms", R"(K=2.0 T="100 ms" |  | unread 0 | )"},
        {"loop_gain", "K = 2, zeta = 0.7", "K=2.0 zeta=0.7 |  | unread 0 | "},
        {"loop_gain", "K = 2, zeta = 0.7 m",
         "K=2.0 |  | unread 1 | zeta is a pure number, but a unit is written after it"},
        {"loop_gain", "K = 2, OS = 20 %", "K=2.0 OS=0.2 |  | unread 0 | "},
        {"loop_gain", "K = 2, method = tustin.", R"(K=2.0 method="tustin" |  | unread 0 | )"},
        {"loop_gain", "K = 2, method = Tustin and T = 1 s", R"(K=2.0 T="1 s" method="Tustin" |  | unread 0 | )"},
        // Not read by name; the choice step then finds the option word.
        {"loop_gain", "K = 2, method = tustin with T = 1 s",
         R"(K=2.0 T="1 s" method="tustin" |  | unread 0 | method is written as an expression this reader does not read)"},
        {"loop_gain", "K = 2, kp = 4", "K=2.0 Kp=4.0 |  | unread 0 | "},
        {"loop_gain", "K = x", " | K | unread 0 | "},
        {"loop_gain", "K = 1e999", " | K | unread 1 | "},  // never placed, counted as unread
        {"loop_gain", "K = [1, 2]", " | K | unread 1 | "},
        // Another capability's input takes the value away; an unknown
        // symbol leaves it to the later steps.
        {"plain", "L = 2", " | x | unread 1 | "},
        {"plain", "Q = 2", "x=2.0 |  | unread 0 | "},
        {"plain", "Q = 1e999", " | x | unread 1 | "},
    };
    for (const auto& c : cases) {
        const std::string question = std::string("find the loop gain, ") + c.given;
        EXPECT_EQ(outcome(read(m, c.key, question)), c.outcome) << question;
    }
}

// ---- Lists of values ----

const char* kListProcedures = R"(
  {"key": "mean", "name": "Sample mean", "primary": "mean",
   "inputs": [{"symbol": "x", "type": "vector", "kind": "ratio", "meaning": "samples"}],
   "outputs": [{"symbol": "mean", "meaning": "mean"}]},
  {"key": "fraction", "name": "Fraction",
   "inputs": [{"symbol": "den", "type": "vector", "meaning": "denominator coefficients"},
              {"symbol": "num", "type": "vector", "meaning": "numerator coefficients"}],
   "outputs": [{"symbol": "gain", "meaning": "gain"}]},
  {"key": "shapes", "name": "Trace", "primary": "trace",
   "inputs": [{"symbol": "v", "type": "vector", "meaning": "weights", "required": false},
              {"symbol": "M", "type": "matrix", "meaning": "matrix"}],
   "outputs": [{"symbol": "trace", "meaning": "trace"}]},
  {"key": "skip", "name": "Trace", "primary": "trace",
   "inputs": [{"symbol": "v", "type": "vector", "kind": "time", "meaning": "weights", "required": false},
              {"symbol": "w", "type": "vector", "kind": "time", "meaning": "weights"}],
   "outputs": [{"symbol": "trace", "meaning": "trace"}]},
  {"key": "blocked", "name": "Trace", "primary": "trace",
   "inputs": [{"symbol": "v", "type": "vector", "kind": "ratio", "meaning": "weights"},
              {"symbol": "M", "type": "matrix", "kind": "ratio", "meaning": "matrix"}],
   "outputs": [{"symbol": "trace", "meaning": "trace"}]})";

TEST(ReadCapability, ListsOfValues) {
    const Model m = pack(kListProcedures);
    struct Case {
        const char* key;
        const char* question;
        const char* outcome;
    } cases[] = {
        {"mean", "find the mean of samples 0.2, 0.5, 0.9 and 1.0", "x=[0.2,0.5,0.9,1.0] |  | unread 0 | "},
        {"mean", "find the mean of 1, 2, 3 and 4, 5", "x=[1.0,2.0,3.0] |  | unread 2 | "},
        // After "and" a number followed by a comma starts anew: no run of
        // three, and every number stays unread.
        {"mean", "find the mean of 1, 2 and 3, 4", " | x | unread 4 | "},
        {"mean", "find the mean of 1, 2", " | x | unread 2 | "},
        {"mean", "find the mean of (1, 2), (3, 4)",
         "x=[1,2] |  | unread 1 | points written as pairs are read only by a documented form; points written as "
         "pairs are read only by a documented form"},
        {"mean", "find the mean of (1, 2)", "x=[1,2] |  | unread 0 | "},
        {"mean", "find the mean of [1, a]", " | x | unread 0 | [1, a] could not be read: 'a' is not a number"},
        // A column or a row of one list is a vector; an unbracketed row
        // list ("[1 2; 3 4]") is a matrix that no vector takes.
        {"mean", "find the mean of [1; 2; 3]", "x=[1.0,2.0,3.0] |  | unread 0 | "},
        {"mean", "find the mean of [[1, 2, 3]]", "x=[1,2,3] |  | unread 0 | "},
        {"mean", "find the mean of [1 2; 3 4]", " | x | unread 1 | "},
        // A number that is not finite ends a run and is never placed.
        {"mean", "find the mean of 1, 2, 3, 1e999", "x=[1.0,2.0,3.0] |  | unread 1 | "},
        {"mean", "find the mean of 1e999, 1, 2", " | x | unread 3 | "},
        // Two lists, two inputs: by the words before them, then in order.
        {"fraction", "find the gain of the numerator [1, 3] and the denominator [1, 4, 3]",
         "den=[1,4,3] num=[1,3] |  | unread 0 | "},
        {"fraction", "find the gain with [1, 2] and [3, 4]", "den=[1,2] num=[3,4] |  | unread 0 | "},
        {"fraction", "find the gain of the numerator [1, 2] and [3, 4]",
         "den=[1,2] num=[3,4] |  | unread 0 | which list is which is not clear from the words before them"},
        {"fraction", "find the gain with den = [1, 2] and [3, 4]", "den=[1,2] num=[3,4] |  | unread 0 | "},
        // A run is no value written by name: it goes to the first list input.
        {"fraction", "find the gain with num = 1, 2, 3", "den=[1.0,2.0,3.0] | num | unread 0 | "},
        // A matrix passes over an optional vector, not over a required one.
        {"shapes", "find the trace of [[1, 2], [3, 4]]", "M=[[1,2],[3,4]] |  | unread 0 | "},
        {"blocked", "find the trace of [[1, 2], [3, 4]]", " | v M | unread 1 | "},
        // A list that finds no input still passes over the optional ones.
        {"skip", "find the trace of [[1]] and [2]", "w=[2] |  | unread 1 | "},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(read(m, c.key, c.question)), c.outcome) << c.question;
}

// "num is [1, 3]" names the list by the input's symbol as "num = [1, 3]"
// does, in whatever order the lists come; "is" after a word that is no
// list input's symbol, or before a number, names nothing.
TEST(ReadCapability, ListsNamedByTheirSymbolAndIs) {
    const Model m = pack(kListProcedures);
    struct Case {
        const char* key;
        const char* question;
        const char* outcome;
    } cases[] = {
        {"fraction", "find the gain where num is [1, 3] and den is [1, 4, 3]",
         "den=[1,4,3] num=[1,3] |  | unread 0 | "},
        {"fraction", "find the gain: den is [1, 4, 3], num is [1, 3]", "den=[1,4,3] num=[1,3] |  | unread 0 | "},
        {"shapes", "find the trace, M is [[1, 2], [3, 4]]", "M=[[1,2],[3,4]] |  | unread 0 | "},
        // Must not name: in order, as lists without names are placed.
        {"fraction", "find the gain where the gain is [1, 3] and [1, 4, 3]", "den=[1,3] num=[1,4,3] |  | unread 0 | "},
        // Another case than the symbol's is a word: the words before the
        // lists do not tell them apart.
        {"fraction", "find the gain where Num is [1, 3] and [1, 4, 3]",
         "den=[1,3] num=[1,4,3] |  | unread 0 | which list is which is not clear from the words before them"},
        {"shapes", "find the trace, M is 2", " | M | unread 1 | "},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(read(m, c.key, c.question)), c.outcome) << c.question;
}

TEST(ReadCapability, ARunOfNumbersStopsAt2000) {
    const Model m = pack(kListProcedures);
    std::vector<Token> tokens = kz::tokenize_question("find the mean of");
    for (int k = 0; k < 2001; ++k) {
        for (const Token& t : kz::tokenize_question(k == 0 ? "7" : ", 7")) tokens.push_back(t);
    }
    const Reading r = kz::read_capability(*kz::capability_index(m), m, m.procedures[0], tokens);
    ASSERT_EQ(r.placed.size(), 1u);
    EXPECT_EQ(r.placed[0].second.as_json()->items().size(), 2000u);
    EXPECT_EQ(r.unread, 1u);  // the 2001st number
}

// ---- Stated numbers placed by their words ----

const char* kNumberProcedures = R"(
  {"key": "body", "name": "Moving body", "primary": "v",
   "inputs": [{"symbol": "m", "type": "number", "kind": "mass", "meaning": "mass"},
              {"symbol": "zeta", "type": "number", "kind": "ratio", "meaning": "damping ratio", "required": false},
              {"symbol": "n", "type": "integer", "kind": "ratio", "meaning": "order", "required": false}],
   "outputs": [{"symbol": "v", "meaning": "final speed"}]},
  {"key": "pct", "name": "Damping from overshoot", "primary": "z",
   "inputs": [{"symbol": "P", "type": "number", "kind": "ratio", "meaning": "percent overshoot"}],
   "outputs": [{"symbol": "z", "meaning": "damping"}]},
  {"key": "frac", "name": "Damping from overshoot", "primary": "z",
   "inputs": [{"symbol": "F", "type": "number", "kind": "length", "meaning": "overshoot"}],
   "outputs": [{"symbol": "z", "meaning": "damping"}]},
  {"key": "frac2", "name": "Damping from overshoot", "primary": "z",
   "inputs": [{"symbol": "F", "type": "number", "meaning": "overshoot"}],
   "outputs": [{"symbol": "z", "meaning": "damping"}]},
  {"key": "scale", "name": "Scaled value", "inputs": [{"symbol": "x", "type": "number", "meaning": "value"}],
   "outputs": [{"symbol": "y", "meaning": "scaled"}]},
  {"key": "scale_gain", "name": "Scaled value", "inputs": [{"symbol": "x", "type": "integer", "meaning": "gain"}],
   "outputs": [{"symbol": "y", "meaning": "scaled"}]})";

TEST(ReadCapability, StatedNumbersPlacedByTheirWords) {
    const Model m = pack(kNumberProcedures);
    struct Case {
        const char* key;
        const char* question;
        const char* outcome;
    } cases[] = {
        {"body", "A mass of 3 kg moves. Find the final speed.", R"(m="3 kg" |  | unread 0 | )"},
        {"body", "3 kg is the mass. Find the final speed.", R"(m="3 kg" |  | unread 0 | )"},  // at the start
        {"body", "A mass of 3 m moves. Find the final speed.", " | m | unread 1 | "},         // a length for a mass
        {"body", "A mass of 3 kg and a damping ratio of 0.5. Find the final speed.",
         R"(m="3 kg" zeta=0.5 |  | unread 0 | )"},
        {"body", "A mass of 3 kg at order 3 of x^2. Find the final speed.", R"(m="3 kg" n=3 |  | unread 0 | )"},
        {"body", "A mass of 3 kg at order 2.5. Find the final speed.",
         R"(m="3 kg" |  | unread 1 | the question mentions 'order' of the optional input n, which is not read)"},
        {"body", "A mass of 3 kg at order 30 %. Find the final speed.",
         R"(m="3 kg" |  | unread 1 | the question mentions 'order' of the optional input n, which is not read)"},
        // The words around the number name the output better than the input.
        {"body", "A mass of 3 kg, a final speed ratio of 0.5. Find the final speed.",
         R"(m="3 kg" zeta=0.5 |  | unread 0 | the words before 0.5 describe a result, not zeta)"},
        {"pct", "Find the damping for 20% overshoot", "P=20.0 |  | unread 0 | "},
        {"frac2", "Find the damping for 20% overshoot", "F=0.2 |  | unread 0 | "},
        {"frac", "Find the damping for 20% overshoot", " | F | unread 1 | "},  // a length input
        {"frac", "Find the damping for an overshoot of 2 cm", R"(F="2 cm" |  | unread 0 | )"},
        // The one number left goes to the one required input left when
        // that input is a plain value.
        {"scale", "Find the scaled value, given 5.", "x=5.0 |  | unread 0 | "},
        {"scale_gain", "Find the scaled value, given 5.", " | x | unread 1 | "},
        {"scale", "Find the scaled value of 5.", " | x | unread 1 | "},  // the output's word stands by it
        {"scale", "Find the scaled value, given 5 and 6.", " | x | unread 2 | "},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(read(m, c.key, c.question)), c.outcome) << c.question;
}

// An instant the response is asked at is no duration of the system.
TEST(ReadCapability, AnInstantAskedAtIsNoSamplingPeriod) {
    const Model m = pack(R"json(
      {"key": "hold", "name": "Hold equivalent of a lag", "primary": "a",
       "inputs": [{"symbol": "tau", "type": "number", "kind": "number", "meaning": "time constant in seconds"},
                  {"symbol": "T", "type": "number", "kind": "number", "meaning": "sampling period in seconds"}],
       "outputs": [{"symbol": "a", "meaning": "discrete pole"}]},
      {"key": "lag", "name": "Step response of a lag", "primary": "y",
       "inputs": [{"symbol": "tau", "type": "number", "kind": "number", "meaning": "time constant in seconds"},
                  {"symbol": "t", "type": "number", "kind": "number", "meaning": "time in seconds"}],
       "outputs": [{"symbol": "y", "meaning": "output at time t"}]},
      {"key": "fit", "name": "Lag fitted from a step test", "primary": "tau",
       "inputs": [{"symbol": "t63", "type": "number", "kind": "number", "meaning": "time to 63.2 % of the change (s)"}],
       "outputs": [{"symbol": "tau", "meaning": "fitted time constant"}]})json");
    struct Case {
        const char* key;
        const char* question;
        const char* placed;
    } cases[] = {
        // "after 4 s" and "4 s after the step" ask the response at 4 s.
        {"hold", "time constant 5 s. the output after 4 s?", "tau=5.0"},
        {"hold", "time constant 5 s. the output 4 s after the step?", "tau=5.0"},
        {"lag", "time constant 5 s. the output after 4 s?", "tau=5.0 t=4.0"},
        // A moment the response was measured at is no duration of the system.
        {"fit", "it reached 63.2 % of the change 4 s after the step. fitted time constant?", "t63=4.0"},
        // A period said as one stays one.
        {"hold", "time constant 5 s, sampled every 4 s: discrete pole?", "tau=5.0 T=4.0"},
        {"hold", "time constant 5 s, sampling period 4 s: discrete pole?", "tau=5.0 T=4.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(placed_text(read(m, c.key, c.question)), c.placed) << c.question;
}

TEST(ReadCapability, IntegerInputsTakeWholeNumbersAsInt) {
    const Model m = pack(kNumberProcedures);
    const Reading r = read(m, "body", "A mass of 3 kg at order 4. Find the final speed.");
    ASSERT_EQ(r.placed.size(), 2u);
    ASSERT_NE(r.placed[1].second.as_int(), nullptr);
    EXPECT_EQ(*r.placed[1].second.as_int(), 4);
    const Reading big = read(m, "body", "A mass of 3 kg at order 1e30. Find the final speed.");
    ASSERT_EQ(big.placed.size(), 2u);
    EXPECT_EQ(*big.placed[1].second.as_int(), std::numeric_limits<std::int64_t>::max());
}

// ---- Choices, needs and unread optional inputs ----

std::string hold_pack_procedures(int fillers) {
    std::string out = R"(
      {"key": "hold", "name": "Hold equivalent", "primary": "numz",
       "inputs": [{"symbol": "method", "type": "choice", "choices": ["zero_order_hold", "first_order_hold", "impulses"],
                   "meaning": "hold method"},
                  {"symbol": "T", "type": "number", "kind": "time", "meaning": "sample period", "required": false},
                  {"symbol": "window", "type": "choice", "choices": ["hann", "flat"], "meaning": "taper",
                   "required": false},
                  {"symbol": "alpha", "type": "number", "meaning": "warping factor", "required": false}],
       "outputs": [{"symbol": "numz", "meaning": "discrete numerator"}]})";
    for (int k = 0; k < fillers; ++k)
        out += R"(, {"key": "filler)" + std::to_string(k) + R"(", "name": "Filler", "method": "factor"})";
    return out;
}

TEST(ReadCapability, ChoicesNeedsAndUnreadOptionalInputs) {
    const Model m = pack(hold_pack_procedures(0));
    const Model common = pack(hold_pack_procedures(16));  // "factor" in 17 entries
    struct Case {
        const Model* model;
        const char* given;  // after "Find the discrete numerator with "
        const char* outcome;
    } cases[] = {
        {&m, "the zero order hold", R"(method="zero_order_hold" |  | unread 0 | )"},
        {&m, "Zero-Order Hold", R"(method="zero_order_hold" |  | unread 0 | )"},
        {&m, "an impulse", R"(method="impulses" |  | unread 0 | )"},  // by the normalised words
        {&m, "the zero order hold and the first order hold",
         " | method | unread 0 | several values of method are written"},
        {&m, "method = impulses and the zero order hold", R"(method="impulses" |  | unread 0 | )"},
        {&m, "T = 0.1 s and method = impulses", R"(method="impulses" T="0.1 s" |  | unread 0 | )"},
        {&m, "impulses and a hann taper", R"(method="impulses" window="hann" |  | unread 0 | )"},
        {&m, "impulses and a taper", R"(method="impulses" |  | unread 0 | )"},  // an optional choice
        {&m, "impulses and a warping factor",
         R"(method="impulses" |  | unread 0 | the question mentions 'warping' of the optional input alpha, which is not read)"},
        {&m, "impulses and a factor",
         R"(method="impulses" |  | unread 0 | the question mentions 'factor' of the optional input alpha, which is not read)"},
        {&common, "impulses and a factor", R"(method="impulses" |  | unread 0 | )"},  // a common word
        {&m, "impulses at a sample period",
         R"(method="impulses" |  | unread 0 | the question mentions 'period' of the optional input T, which is not read)"},
    };
    for (const auto& c : cases) {
        const std::string question = std::string("Find the discrete numerator with ") + c.given;
        EXPECT_EQ(outcome(read(*c.model, "hold", question)), c.outcome) << question;
    }
}

// ---- The asked output and the fit ----

const char* kAskedProcedures = R"(
  {"key": "second", "name": "Second order response", "primary": "wn", "keywords": ["loop"],
   "inputs": [{"symbol": "zeta", "type": "number", "meaning": "damping ratio"},
              {"symbol": "Kp", "type": "number", "meaning": "proportional gain", "required": false}],
   "outputs": [{"symbol": "wn", "meaning": "natural frequency"},
               {"symbol": "wd", "meaning": "damped frequency"},
               {"symbol": "r", "meaning": "ratio"}]},
  {"key": "damped", "name": "Damped oscillation", "primary": "wd",
   "inputs": [{"symbol": "z", "type": "number", "kind": "length", "meaning": "damping ratio"}],
   "outputs": [{"symbol": "wd", "meaning": "damped natural frequency"}]})";

TEST(ReadCapability, TheAskedOutputAndTheFit) {
    const Model m = pack(kAskedProcedures);
    struct Case {
        const char* key;
        const char* question;
        const char* target;
        float fit;
        const char* doubts;
    } cases[] = {
        {"second", "what is the natural frequency with zeta = 0.5", "wn", 3.5f, ""},  // the primary output
        {"second", "what is the damped frequency with zeta = 0.5", "wd", 2.0f, ""},
        // Without a result named, an unknown asked word says no more.
        {"second", "what is the phase with zeta = 0.5", "", 0.0f,
         "the question does not name a result this capability gives"},
        {"second", "find Kp with zeta = 0.5", "", 0.0f,
         "the asked quantity is written as the symbol 'kp'; the question does not name a result this capability "
         "gives"},
        {"second", "Natural frequency with zeta = 0.5", "wn", 3.5f, ""},  // no request word
        // A yes-or-no question asks with the words that name its result.
        {"second", "Is the natural frequency high with zeta = 0.5?", "wn", 2.5f, ""},
        {"second", "what is the damping ratio with zeta = 0.5", "r", 1.0f,
         "the asked quantity is the input zeta; the asked 'damping' is not a word of this capability"},
        {"second", "what is the natural order-response with zeta = 0.5", "wn", 2.5f, ""},
        {"second", "what is the natural step-response with zeta = 0.5", "wn", 2.5f,
         "the asked 'step-response' is not a word of this capability"},
        {"second", "what is the natural frequency of the loop with zeta = 0.5", "wn", 3.5f, ""},
        {"second", "what is the natural frequency of the pendulum with zeta = 0.5", "wn", 3.5f,
         "the question asks about a result of 'pendulum', which this capability does not name"},
        // A word of any loop question qualifies a named result.
        {"second", "what is the natural frequency of the plant with zeta = 0.5", "wn", 3.5f, ""},
        {"damped", "what is the natural frequency with z = 0.5 m", "wd", 3.5f,
         "the result is the 'damped' one, which the question does not say"},
    };
    for (const auto& c : cases) {
        const Reading r = read(m, c.key, c.question);
        EXPECT_EQ(r.target.value_or(""), c.target) << c.question;
        EXPECT_EQ(r.fit, c.fit) << c.question;
        EXPECT_EQ(all_doubts(r), c.doubts) << c.question;
        EXPECT_EQ(r.score, 0.0f);
    }
}

// A combination of quantities asked is no result, unless a result's meaning
// opens with it or writes it of two blocks.
TEST(ReadCapability, ACombinationOfQuantitiesAskedIsNoResult) {
    const Model m = pack(kAskedProcedures + std::string(R"(,
      {"key": "peaks", "name": "Successive peaks", "primary": "q",
       "inputs": [{"symbol": "zeta", "type": "number", "meaning": "damping ratio"}],
       "outputs": [{"symbol": "q", "meaning": "ratio of successive peaks"}]},
      {"key": "parallel", "name": "Parallel blocks", "primary": "num",
       "inputs": [{"symbol": "zeta", "type": "number", "meaning": "damping ratio"}],
       "outputs": [{"symbol": "num", "meaning": "numerator of G1 + G2"}]})"));
    const auto combined = [](const char* word) {
        return "the question asks the " + std::string(word) + " of quantities, which no result of this capability is";
    };
    struct Case {
        const char* key;
        const char* question;
        const char* word;  // of the doubt, "" for none
    } cases[] = {
        {"second", "what is twice the natural frequency with zeta = 0.5", "twice"},
        {"second", "find the sum of the natural and damped frequencies with zeta = 0.5", "sum"},
        {"second", "what is the product of the natural frequency and the damped frequency, zeta = 0.5", "product"},
        {"second", "what is the natural frequency with zeta = 0.5", ""},
        // The result "ratio" is named by the asked word itself.
        {"second", "what is the ratio with zeta = 0.5", ""},
        {"peaks", "what is the ratio of successive peaks with zeta = 0.5", ""},
        {"parallel", "what is the sum of G1 and G2 with zeta = 0.5", ""},
        {"parallel", "what is the product of G1 and G2 with zeta = 0.5", "product"},
    };
    for (const auto& c : cases) {
        const Reading r = read(m, c.key, c.question);
        const bool doubted = std::any_of(r.doubts.begin(), r.doubts.end(), [](const std::string& d) {
            return d.starts_with("the question asks the ") &&
                   d.ends_with(" of quantities, which no result of this capability is");
        });
        EXPECT_EQ(doubted, *c.word != 0) << c.question;
        if (*c.word) {
            EXPECT_TRUE(has_doubt(r, combined(c.word))) << c.question;
        }
    }
}

TEST(ReadCapability, APowerOfTheAskedQuantityIsNoResult) {
    const Model m = pack(kAskedProcedures);
    struct Case {
        const char* question;
        bool doubted;
    } cases[] = {
        {"what is wn^2 with zeta = 0.5", true},
        {"natural frequency^2 for zeta = 0.5", true},
        {"what is wn with zeta = 0.5", false},
        {"what is the natural frequency of s^2 + 2s + 4 with zeta = 0.5", false},
        {"what is the natural frequency with zeta = 0.5^2", false},
    };
    for (const auto& c : cases) {
        const Reading r = read(m, "second", c.question);
        EXPECT_EQ(has_doubt(r, "the question asks a power of the asked quantity"), c.doubted) << c.question;
    }
}

// A question that scales a value it states asks about another system than
// its values give.
TEST(ReadCapability, AValueTheQuestionScalesIsNotRead) {
    const Model m = pack(kAskedProcedures);
    struct Case {
        const char* question;
        const char* word;  // of the doubt, "" for none
    } cases[] = {
        {"If the damping ratio zeta = 0.5 is doubled, what is the natural frequency?", "doubled"},
        {"what is the natural frequency with zeta = 0.5 halved", "halved"},
        {"If we double the damping ratio zeta = 0.5, what is the natural frequency?", "double"},
        {"halving the damping ratio zeta = 0.5, find the natural frequency", "halving"},
        {"what is the natural frequency of a double integrator with zeta = 0.5", ""},
        {"what is the natural frequency with a double pole and zeta = 0.5", ""},
        {"what is the natural frequency with zeta = 0.5", ""},
    };
    for (const auto& c : cases) {
        const Reading r = read(m, "second", c.question);
        const std::string doubt =
            *c.word ? "the question changes a value it states ('" + std::string(c.word) + "'), which is not read" : "";
        std::string found;
        for (const std::string& d : r.doubts)
            if (d.starts_with("the question changes a value")) found = d;
        EXPECT_EQ(found, doubt) << c.question;
    }
}

// ---- Foreign words and capabilities with the same inputs ----

std::string foreign_pack_procedures(int fillers) {
    std::string out = R"(
      {"key": "lqr", "name": "LQR gain", "inputs": [{"symbol": "Q", "type": "matrix"}],
       "outputs": [{"symbol": "k", "meaning": "gain"}]},
      {"key": "lead", "name": "Lead compensator gain", "primary": "k",
       "inputs": [{"symbol": "K", "type": "number", "meaning": "gain"}], "outputs": [{"symbol": "k", "meaning": "gain"}]},
      {"key": "lag", "name": "Lag compensator gain", "primary": "k",
       "inputs": [{"symbol": "K", "type": "number", "meaning": "gain"}], "outputs": [{"symbol": "k", "meaning": "gain"}]},
      {"key": "phase_lead", "name": "Phase-lead compensator", "primary": "k",
       "inputs": [{"symbol": "T", "type": "number", "kind": "time", "meaning": "gain"}],
       "outputs": [{"symbol": "k", "meaning": "gain"}]},
      {"key": "phase", "name": "Phase compensator", "primary": "k",
       "inputs": [{"symbol": "T", "type": "number", "kind": "time", "meaning": "gain"}],
       "outputs": [{"symbol": "k", "meaning": "gain"}]})";
    for (int k = 0; k < fillers; ++k)
        out += R"(, {"key": "filler)" + std::to_string(k) + R"(", "name": "Filler", "method": "design"})";
    return out;
}

// The doubt a reading raises about a word its capability does not mention,
// or "" when it raises none; the doubt expected for `word` ("" for none).
std::string foreign_word_doubt(const Reading& r) {
    std::string found;
    for (const std::string& d : r.doubts)
        if (d.starts_with("the question asks about '")) found = d;
    return found;
}

std::string foreign_word_doubt_of(const char* word) {
    return *word ? "the question asks about '" + std::string(word) + "', which this capability does not mention"
                 : std::string();
}

TEST(ReadCapability, WordsTheCapabilityDoesNotMention) {
    const Model m = pack(foreign_pack_procedures(0));
    const Model common = pack(foreign_pack_procedures(16));  // "design" in 16 entries
    struct Case {
        const Model* model;
        const char* question;
        const char* word;  // of the doubt, "" for none
    } cases[] = {
        {&m, "LQR: what is the lead compensator gain", "lqr"},  // an acronym anywhere
        {&m, "lqr: what is the lead compensator gain", ""},     // in lower case, outside the request
        {&m, "what is the lqr lead compensator gain", "lqr"},   // a rare word of the request
        {&m, "what is the lead compensator gain of x + y", "+"},
        {&m, "what is the lead compensator gain of x / y", "/"},
        // A unit in brackets divides units, not values.
        {&m, "what is the lead compensator gain (rad/s)", ""},
        {&m, "what is the lead compensator gain (rad/s per V)", ""},
        {&m, "what is the lead compensator gain (x/y)", "/"},
        {&m, "what is the lead compensator gain (rad/s) of x / y", "/"},
        {&m, "what is the lead compensator gain of G1 + G2", "g1"},  // capitals come first
        {&common, "what is the design lead compensator gain", ""},   // a common word
        {&common, "what is the DESIGN lead compensator gain", "design"},
        {&common, "what is the ratio lead compensator gain", "ratio"},  // an operation word
        {&m, "what is the unknown lead compensator gain", ""},          // no index word
    };
    for (const auto& c : cases) {
        const Reading r = read(*c.model, "lead", c.question);
        EXPECT_EQ(foreign_word_doubt(r), foreign_word_doubt_of(c.word)) << c.question;
    }
}

TEST(ReadCapability, CapitalsWrittenTogetherAreAProductOnlyOfTheCapabilitysOwnSymbols) {
    // A and B are inputs, K the output: letters of both count as the
    // capability's own; F and L are no symbol of it.
    const Model m = pack(R"(
      {"key": "feedback", "name": "State feedback gain", "primary": "K",
       "inputs": [{"symbol": "A", "type": "number", "meaning": "state matrix"},
                  {"symbol": "B", "type": "number", "meaning": "input matrix"}],
       "outputs": [{"symbol": "K", "meaning": "feedback gain"}]})");
    struct Case {
        const char* question;
        const char* word;  // of the doubt, "" for none
    } cases[] = {
        {"what is the state feedback gain that places the poles of A - BK", ""},
        {"what is the state feedback gain that places the poles of (A-BK)", ""},
        {"what is the state feedback gain that places the poles of A - BF", "bf"},
        {"what is the state feedback gain that places the poles of A - LK", "lk"},
    };
    for (const auto& c : cases) {
        const Reading r = read(m, "feedback", c.question);
        EXPECT_EQ(foreign_word_doubt(r), foreign_word_doubt_of(c.word)) << c.question;
    }
}

TEST(ReadCapability, ARareWordTellsOnlyWhenItIsAWordOfAnotherCapabilitysKey) {
    const Model m = pack(R"(
      {"key": "lead", "name": "Lead compensator gain", "primary": "k",
       "inputs": [{"symbol": "K", "type": "number", "meaning": "gain"}], "outputs": [{"symbol": "k", "meaning": "gain"}]},
      {"key": "settling_time", "name": "Settling time", "primary": "Ts",
       "inputs": [{"symbol": "x", "type": "number", "meaning": "value"}],
       "outputs": [{"symbol": "Ts", "meaning": "time to settle within the band"}]})");
    struct Case {
        const char* question;
        const char* word;  // of the doubt, "" for none
    } cases[] = {
        {"what is the band lead compensator gain", ""},  // a rare word of another's meaning only
        {"what is the settling lead compensator gain", "settling"},
        // A word the capability holds in another form is its own.
        {"what is the compensators lead gain", ""},
    };
    for (const auto& c : cases) {
        const Reading r = read(m, "lead", c.question);
        EXPECT_EQ(foreign_word_doubt(r), foreign_word_doubt_of(c.word)) << c.question;
    }
}

TEST(ReadCapability, DoubtsAboutTheWordingLowerAReadingWithoutBlockingIt) {
    const Model m = pack(kAskedProcedures);
    // No result named: one doubt about the wording; the reading still runs.
    const Reading one = read(m, "second", "what is the phase with zeta = 0.5");
    EXPECT_TRUE(one.doubts.empty());
    EXPECT_EQ(one.soft_doubts.size(), 1u);
    EXPECT_TRUE(one.clean());
    // Two of them, or one about the values, stop it.
    Reading two = one;
    two.soft_doubts.push_back("the question asks about a result of 'plant', which this capability does not name");
    EXPECT_FALSE(two.clean());
    const Reading unit = read(m, "damped", "what is the damped natural frequency with z = 0.5 kg");
    EXPECT_FALSE(unit.clean());
}

TEST(ReadCapability, WordsThatTellCapabilitiesOfTheSameInputsApart) {
    const Model m = pack(foreign_pack_procedures(0));
    struct Case {
        const char* key;
        const char* question;
        const char* doubt;  // the step's doubt, "" for none
    } cases[] = {
        // Neither capability's own words said: a question that names the
        // result reads both (a close call decides), one that does not
        // reads neither.
        {"lead", "find the compensator gain with K = 2", ""},
        {"lag", "find the compensator gain with K = 2", ""},
        {"lead", "find the compensator phase with K = 2",
         "the question does not say 'lead', which tells this capability from Lag compensator gain"},
        {"lag", "find the compensator phase with K = 2",
         "the question does not say 'lag', which tells this capability from Lead compensator gain"},
        {"lead", "find the lead compensator gain with K = 2", ""},
        // The other capability's own word said.
        {"lag", "find the lead compensator gain with K = 2",
         "the question does not say 'lag', which tells this capability from Lead compensator gain"},
        // A piece of a hyphenated name word is said as a plain word or by
        // the whole hyphenated word, not as a piece of another one.
        {"phase_lead", "find the phase margin of the phase-lead compensator with T = 1 s", ""},
        {"phase_lead", "find the phase margin of the lead compensator with T = 1 s", ""},
        {"phase_lead", "find the phase margin of the lead-in compensator with T = 1 s",
         "the question does not say 'lead', which tells this capability from Phase compensator"},
        {"lqr", "find the LQR gain with Q = [[1]]", ""},  // no capability of the same inputs
    };
    for (const auto& c : cases) {
        const Reading r = read(m, c.key, c.question);
        std::string found;
        for (const std::string& d : r.doubts)
            if (d.starts_with("the question does not say '")) found = d;
        EXPECT_EQ(found, c.doubt) << c.key << ": " << c.question;
    }
}

TEST(ReadCapability, NamesTheOtherCapabilityAsTheModelHasIt) {
    // Read with the index of the pack and a model whose other procedure
    // was renamed since: its name words come from the model.
    const Model m = pack(foreign_pack_procedures(0));
    Model renamed = m;
    renamed.procedures[2].name = "Lead compensator";
    const Reading r = kz::read_capability(*kz::capability_index(m), renamed, renamed.procedures[1],
                                          kz::tokenize_question("find the lead compensator with K = 2"));
    EXPECT_TRUE(has_doubt(r, "the question does not say 'gain', which tells this capability from Lead compensator"))
        << all_doubts(r);
}

TEST(ReadCapability, LooksAtNoMoreThan64CapabilitiesOfTheSameInputs) {
    // The own procedure first, then `others` named "Beta gain" (told apart
    // by "alpha", which the question says) and last one named "Alpha gain"
    // (told apart only by "beta", which it does not).
    auto model = [](int others) {
        std::string procedures = R"({"key": "own", "name": "Alpha beta gain", "inputs": [{"symbol": "K"}]})";
        for (int k = 0; k < others; ++k)
            procedures +=
                R"(, {"key": "b)" + std::to_string(k) + R"(", "name": "Beta gain", "inputs": [{"symbol": "K"}]})";
        procedures += R"(, {"key": "last", "name": "Alpha gain", "inputs": [{"symbol": "K"}]})";
        return pack(procedures);
    };
    const std::string doubt = "the question does not say 'beta', which tells this capability from Alpha gain";
    EXPECT_TRUE(has_doubt(read(model(63), "own", "find the alpha gain"), doubt));
    EXPECT_FALSE(has_doubt(read(model(64), "own", "find the alpha gain"), doubt));
}

// ---- Reading one capability ----

// A mass in prose is a fact about the equipment, read and not used; the
// other values stay unread.
TEST(ReadCapability, AProcedureWithoutInputsLeavesEveryValueUnread) {
    const Model m = pack(R"({"key": "count", "name": "Count", "primary": "n", "inputs": [],
                             "outputs": [{"symbol": "n", "meaning": "count"}]})");
    const Reading r = read(m, "count", "find the count of [1, 2], 3 kg and 4 with x = 5");
    EXPECT_TRUE(r.placed.empty());
    EXPECT_TRUE(r.needs.empty());
    EXPECT_EQ(r.unread, 3u);
    EXPECT_EQ(r.unused, std::vector<std::string>{"3 kg"});
    EXPECT_EQ(r.target, "n");
}

TEST(ReadCapability, DoubtsKeepTheOrderOfTheSteps) {
    const Model m = pack(kLoopProcedures);
    const Reading r = read(m, "loop_gain", "find the phase with T = 5 kg and K = 2");
    ASSERT_EQ(r.doubts.size(), 1u);
    EXPECT_EQ(r.doubts[0], "T needs a unit of its kind");
    // The missing result is a doubt about the wording only.
    ASSERT_EQ(r.soft_doubts.size(), 1u);
    EXPECT_EQ(r.soft_doubts[0], "the question does not name a result this capability gives");
    EXPECT_EQ(r.fit, 0.0f);
    EXPECT_FALSE(r.target);
}

TEST(ReadCapability, IsAPureFunctionOfItsArguments) {
    const Model m = pack(kLoopProcedures);
    const char* questions[] = {
        "find the phase with T = 5 kg, K = 2 and K = 3, zeta = 0.7 m, 4 and 5 kg",
        "find the loop gain, method = tustin with OS = 20 %",
    };
    for (const char* q : questions) {
        const Reading first = read(m, "loop_gain", q);
        EXPECT_EQ(read(m, "loop_gain", q), first) << q;
        EXPECT_FALSE(first.doubts.empty()) << q;
    }
}

// ---- Ranking of readings ----

Reading reading(std::string key, float score, std::optional<std::string> target = std::nullopt) {
    Reading r;
    r.key = std::move(key);
    r.score = score;
    r.target = std::move(target);
    return r;
}

std::string keys(const std::vector<Reading>& readings) {
    std::string out;
    for (const Reading& r : readings) out += (out.empty() ? "" : " ") + r.key;
    return out;
}

TEST(Ranking, SortsByScoreThenKey) {
    std::vector<Reading> readings = {reading("b", 1.0f), reading("a", 1.0f), reading("c", 2.0f), reading("ab", 1.0f),
                                     reading("B", 1.0f)};
    kz::sort_readings(readings);
    EXPECT_EQ(keys(readings), "c B a ab b");
}

const char* kRankingPack = R"({"model": "ranking", "version": "1", "kinds": {},
  "relations": [{"key": "ohm", "name": "Ohm's law", "equation": "V = I R", "order": [], "symbols": {}, "forms": {},
                 "residual_terms": [], "residual_bounded": []}],
  "procedures": [
    {"key": "p1", "name": "First", "inputs": [{"symbol": "x"}, {"symbol": "y", "required": false}],
     "outputs": [{"symbol": "y", "meaning": "the peak time"}, {"symbol": "w", "meaning": "total value"}]},
    {"key": "p2", "name": "Second", "inputs": [{"symbol": "x"}],
     "outputs": [{"symbol": "t", "meaning": "peaks time of the response"}, {"symbol": "u", "meaning": "value of gain"}]},
    {"key": "p3", "name": "Third", "inputs": [{"symbol": "x"}, {"symbol": "z"}],
     "outputs": [{"symbol": "t", "meaning": "peak time"}]},
    {"key": "p4", "name": "Fourth", "inputs": [{"symbol": "x", "type": "vector"}],
     "outputs": [{"symbol": "t", "meaning": "peak time"}]},
    {"key": "p5", "name": "Fifth", "inputs": []}]})";

TEST(Ranking, SameSignatureCapabilitiesAndTargetMeaningWords) {
    const Model m = load(kRankingPack);
    const kz::CapabilityIndex index = kz::build_capability_index(m);
    auto same = [&](std::string_view key) {
        return joined(kz::same_signature_capabilities(index, kz::find_procedure(m.procedures, key)->inputs));
    };
    // The same required input symbols and types: p3 also takes z.
    EXPECT_EQ(same("p1"), "p1 p2");  // required-inputs keys first, then those of all inputs
    EXPECT_EQ(same("p3"), "p3");
    EXPECT_EQ(same("p4"), "p4");
    EXPECT_EQ(same("p5"), "p5");

    auto meaning = [&](std::string key, std::optional<std::string> target) {
        auto words = kz::target_meaning_words(m.procedures, reading(std::move(key), 0.0f, std::move(target)));
        return words ? joined(*words) : std::string("-");
    };
    EXPECT_EQ(meaning("p1", "y"), "peak time");
    EXPECT_EQ(meaning("p2", "t"), "peak time");  // normalised, up to the connector
    EXPECT_EQ(meaning("p1", "w"), "-");          // only fillers
    EXPECT_EQ(meaning("p2", "u"), "of gain");    // the first word after the fillers, even a connector
    EXPECT_EQ(meaning("p1", std::nullopt), "-");
    EXPECT_EQ(meaning("p1", "nope"), "-");
    EXPECT_EQ(meaning("zz", "y"), "-");
}

TEST(Ranking, AlternativesThatComeCloseToTheReference) {
    const Model m = load(kRankingPack);
    const Reading reference = reading("p1", 12.0f, "y");
    Reading unclean = reading("p3", 11.0f, "t");
    unclean.unread = 1;
    const std::vector<Reading> contenders = {
        reading("p2", 10.0f, "z"),  // 12 <= 1.2 x 10
        reading("p3", 9.0f, "y"),   // the same target, 12 <= 2 x 9
        reading("p2", 9.0f, "t"),   // the same meaning words "peak time"
        reading("p2", 9.0f, "u"),   // another quantity
        reading("p4", 5.0f, "y"),   // 12 > 2 x 5
        reading("p2", 9.0f),        // no target: no meaning words
        unclean,
        reading("p2", 10.0f),
    };
    kz::AlternativeState state{contenders, &reference, &m};
    std::string found;
    while (const Reading* r = kz::next_alternative(state))
        found += (found.empty() ? "" : " ") + r->key + ":" + std::to_string(static_cast<int>(r->score));
    EXPECT_EQ(found, "p2:10 p3:9 p2:9 p2:10");

    // Two readings without targets are close only by their scores.
    const Reading bare = reading("p1", 12.0f);
    const std::vector<Reading> two = {reading("p2", 9.0f), reading("p2", 10.0f)};
    kz::AlternativeState bare_state{two, &bare, &m};
    ASSERT_EQ(kz::next_alternative(bare_state), &two[1]);
    EXPECT_EQ(kz::next_alternative(bare_state), nullptr);
}

TEST(Ranking, ReadingsEquivalentWhenTheSameInputsGiveTheSameQuantity) {
    const Model m = load(kRankingPack);
    const kz::CapabilityIndex index = kz::build_capability_index(m);
    const Reading reference = reading("p1", 5.0f, "y");
    EXPECT_TRUE(kz::readings_equivalent(m, reference, index, reading("p2", 7.0f, "t")));
    EXPECT_FALSE(kz::readings_equivalent(m, reference, index, reading("p3", 7.0f, "t")));  // it also takes z
    EXPECT_FALSE(kz::readings_equivalent(m, reference, index, reading("p4", 7.0f, "t")));  // other inputs
    EXPECT_FALSE(kz::readings_equivalent(m, reference, index, reading("p2", 7.0f, "u")));  // another quantity
    EXPECT_FALSE(kz::readings_equivalent(m, reference, index, reading("p2", 7.0f)));
    EXPECT_FALSE(kz::readings_equivalent(m, reading("zz", 5.0f, "y"), index, reading("p2", 7.0f, "t")));
    EXPECT_FALSE(kz::readings_equivalent(m, reading("p1", 5.0f, "w"), index, reading("p1", 7.0f, "w")));
}

TEST(Ranking, NamesKeysAndListedReadings) {
    const Model m = load(kRankingPack);
    EXPECT_EQ(kz::capability_name_kind(m, "ohm"), (kz::CapabilityNameKind{"Ohm's law", "formula"}));
    EXPECT_EQ(kz::capability_name_kind(m, "p2"), (kz::CapabilityNameKind{"Second", "procedure"}));
    EXPECT_EQ(kz::capability_name_kind(m, "nope"), (kz::CapabilityNameKind{}));

    const kz::CapabilityIndex index = kz::build_capability_index(m);
    const std::vector<std::pair<std::size_t, float>> candidates = {{2, 3.0f}, {0, 2.0f}};
    EXPECT_EQ(joined(kz::candidate_keys(candidates, 4, index)), "p2 ohm");
    EXPECT_EQ(joined(kz::candidate_keys(candidates, 1, index)), "p2");

    std::vector<Reading> readings = {reading("p1", 1.0f), reading("ohm", 2.0f), reading("p2", 3.0f),
                                     reading("ohm", 4.0f)};
    kz::retain_listed_readings(readings, m.relations);
    EXPECT_EQ(keys(readings), "ohm ohm");
}

// Two equations of the same letters and inputs: a question that writes one
// of them stops the reading of the other, whatever the product signs,
// transposes and sides it is written with; one that writes none, or an
// equation of other letters, raises no such doubt.
TEST(ReadCapability, AnEquationOfATwinsFormStopsTheReading) {
    const Model m = pack(R"(
      {"key": "cont", "name": "Continuous Lyapunov equation", "primary": "P",
       "questions": ["Solve A^T P + P A + Q = 0 for P with A = [-1 0; 0 -2] and Q = [1 0; 0 1]."],
       "inputs": [{"symbol": "A", "type": "matrix", "meaning": "state matrix"},
                  {"symbol": "Q", "type": "matrix", "meaning": "weight matrix"}],
       "outputs": [{"symbol": "P", "meaning": "solution matrix"}]},
      {"key": "disc", "name": "Discrete Lyapunov equation", "primary": "P",
       "questions": ["Solve A^T P A - P + Q = 0 for P with A = [0.5 0; 0 0.5] and Q = [1 0; 0 1]."],
       "inputs": [{"symbol": "A", "type": "matrix", "meaning": "state matrix"},
                  {"symbol": "Q", "type": "matrix", "meaning": "weight matrix"}],
       "outputs": [{"symbol": "P", "meaning": "solution matrix"}]})");
    const std::string doubt = "the equation written is another one than this capability's own";
    struct Case {
        const char* question;
        bool cont_stopped, disc_stopped;
    };
    for (const Case& c : std::vector<Case>{
             {"Solve Aᵀ·P·A − P + Q = 0 for A = [0.4 0.2; -0.1 0.7], Q = [1 0; 0 1]", true, false},
             {"Find P: A^T*P*A - P = -Q with A = [0.4 0.2; -0.1 0.7], Q = [1 0; 0 1]", true, false},
             {"Find P: A'PA - P = -I with A = [0.4 0.2; -0.1 0.7]", true, false},
             {"Solve A'P + PA + Q = 0 for P with A = [0 1; -2 -2], Q = [1 0; 0 1]", false, true},
             {"Find P: Aᵀ·P + P·A = −Q, A = [0 1; -2 -2], Q = [1 0; 0 1]", false, true},
             // No equation, or one of other letters: no doubt either way.
             {"P for A = [0 1; -2 -2] and Q = [1 0; 0 1]", false, false},
             {"A W + W A' + B B' = 0 with A = [0 1; -2 -2], Q = [1 0; 0 1]", false, false},
         }) {
        EXPECT_EQ(has_doubt(read(m, "cont", c.question), doubt), c.cont_stopped) << c.question;
        EXPECT_EQ(has_doubt(read(m, "disc", c.question), doubt), c.disc_stopped) << c.question;
    }
}

}  // namespace
