// The window's search hits, the memoised lookup and the reading of typed
// questions. Readings are made from answer records: the empty question and
// records of the control model's own reader through read_question, every
// other shape of record through a reader that returns it.
#include "kestro/search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

#include "kz/json.h"

namespace {

using kestro::NotRead;
using kestro::QuestionReading;
using kestro::SearchHit;

// Turns the JSON text of a test into a value. Text that does not parse is recorded as a non-fatal
// failure that prints the text, and a default Value is returned so that the calling test can go
// on.
kz::json::Value json(std::string_view text) {
    kz::json::ParseResult r = kz::json::parse(text);
    EXPECT_TRUE(r.ok()) << text;
    return r.ok() ? r.value() : kz::json::Value();
}

// The rows go down the fallbacks one step at a time. A key listed in the index takes title and
// topic from there, whatever the caller passed; an unlisted key keeps the passed name and topic;
// an empty name gives way to the key itself. In the last row the key is a listed one but the model
// is not known, so the passed texts stay and the model's id doubles as its name.
TEST(SearchHit, TakesTitleAndTopicFromTheIndex) {
    struct Case {
        const char* model;
        const char* key;
        const char* name;
        const char* topic;
        const char* title_out;
        const char* topic_out;
        const char* model_name;
    } cases[] = {
        {"control_systems", "ctrl_dc_gain", "Other name", "other topic", "DC gain and final value of a step response",
         "Transfer functions", "Control Systems"},
        {"control_systems", "ctrl_not_listed", "Its name", "its topic", "Its name", "its topic", "Control Systems"},
        {"control_systems", "ctrl_not_listed", "", "t", "ctrl_not_listed", "t", "Control Systems"},
        {"other_model", "ctrl_dc_gain", "N", "T", "N", "T", "other_model"},
    };
    for (const Case& c : cases) {
        // The score 1.5 has an exact binary form, so it can be compared with plain equality after
        // passing through the hit.
        const SearchHit hit = kestro::make_search_hit(c.model, c.key, c.name, c.topic, 1.5f);
        EXPECT_EQ(hit.key, c.key);
        EXPECT_EQ(hit.title, c.title_out) << c.key;
        EXPECT_EQ(hit.topic, c.topic_out) << c.key;
        EXPECT_EQ(hit.model_name, c.model_name);
        EXPECT_EQ(hit.model_id, c.model);
        EXPECT_EQ(hit.score, 1.5f);
    }
}

// The array has six entries and four survive: the one without a key and the one whose key is the
// number 7 are dropped, although both carry the score 9. The others keep their order in the array,
// since no sorting by score takes place here.
TEST(SearchHits, ReadSearchResults) {
    const auto hits = kestro::hits_of_search_results(
        R"([{"key":"ctrl_dc_gain","name":"x","topic":"y","score":2.5},{"name":"no key","score":9},)"
        R"({"key":7,"score":9},{"key":"ctrl_unlisted","name":"Unlisted","topic":"some topic","score":"3"},)"
        R"({"key":"ctrl_huge","score":1e999},{"key":"ctrl_bare"}])");
    // An assertion rather than an expectation, because the lines below index up to hits[3] and a
    // shorter list would be read past its end.
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(hits[0].title, "DC gain and final value of a step response");
    EXPECT_EQ(hits[0].score, 2.5f);
    EXPECT_EQ(hits[1].title, "Unlisted");
    EXPECT_EQ(hits[1].topic, "some topic");
    // The score was sent as the string "3". It is not converted to a number; the hit stays and
    // scores 0, as does one with no score at all.
    EXPECT_EQ(hits[1].score, 0.0f);
    EXPECT_EQ(hits[2].score, 0.0f);  // not finite
    EXPECT_EQ(hits[3].title, "ctrl_bare");
    EXPECT_TRUE(kestro::hits_of_search_results("not json").empty());
}

// Higher scores come first, so d (3) and b (2) lead. The three hits with score 1 are ordered by
// model before key: z of model l goes ahead of a and c of model m, which gives "dbzac". Sorting
// ties by key alone would put z last.
TEST(SearchHits, SortByScoreThenModelThenKey) {
    auto hit = [](const char* model, const char* key, float score) {
        SearchHit h;
        h.model_id = model;
        h.key = key;
        h.score = score;
        return h;
    };
    std::vector<SearchHit> hits = {hit("m", "c", 1), hit("m", "b", 2), hit("m", "a", 1), hit("l", "z", 1),
                                   hit("m", "d", 3)};
    kestro::sort_search_hits(hits);
    std::string order;
    for (const SearchHit& h : hits) order += h.key;
    EXPECT_EQ(order, "dbzac");
}

TEST(SearchLookup, RemembersTheLastQueryAndLimit) {
    EXPECT_TRUE(kestro::lookup_search_results("  \t\n ", 60).empty());
    // The counter is shared by the whole process and other tests may have raised it, so the checks
    // below compare against this starting value and not against fixed numbers.
    const std::size_t start = kestro::search_lookups_run();
    const auto sixty = kestro::lookup_search_results("damping ratio", 60);
    EXPECT_EQ(kestro::search_lookups_run(), start + 1);
    ASSERT_FALSE(sixty.empty());
    EXPECT_LE(sixty.size(), 60u);
    // Another limit searches again; the same limit copies the memo; white
    // space at the ends does not count; a blank query leaves the memo alone.
    const auto six = kestro::lookup_search_results("damping ratio", 6);
    // The query is the same and the limit alone differs, so this second count shows that the limit
    // is part of what the memo is matched on. A list remembered for 60 is not cut down to serve 6.
    EXPECT_EQ(kestro::search_lookups_run(), start + 2);
    // The blank query is placed between two equal lookups on purpose. Had it replaced the memo,
    // the next line would need a third search and the count would be start + 3, not start + 2.
    EXPECT_TRUE(kestro::lookup_search_results("  ", 6).empty());
    EXPECT_EQ(kestro::lookup_search_results(" damping ratio\n", 6), six);
    EXPECT_EQ(kestro::search_lookups_run(), start + 2);
    ASSERT_EQ(six.size(), 6u);
    // The shorter list has to be the beginning of the longer one: the limit cuts a ranking that is
    // already settled and must not influence which hits lead it.
    for (std::size_t i = 0; i < six.size(); ++i) EXPECT_EQ(six[i], sixty[i]);
    // Best first; equal scores by key.
    for (std::size_t i = 1; i < sixty.size(); ++i) {
        EXPECT_GE(sixty[i - 1].score, sixty[i].score);
        if (sixty[i - 1].score == sixty[i].score) {
            // The comparison is strict, so it also rules out that the same key turns up twice in a
            // row with the same score.
            EXPECT_LT(sixty[i - 1].key, sixty[i].key);
        }
    }
    EXPECT_EQ(sixty[0].title, "Damping ratio from percent overshoot");
    EXPECT_EQ(sixty[0].topic, "Time response");
    EXPECT_EQ(sixty[0].model_id, "control_systems");
}

// Threads 0 and 2 ask for "pole", 1 and 3 for "gain", so two different queries compete for the one
// remembered result. Equal results within each pair show that a thread is not handed the list of
// the other query or one that is half written.
TEST(SearchLookup, ThreadsLookUpAtTheSameTime) {
    std::vector<SearchHit> seen[4];
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] { seen[t] = kestro::lookup_search_results(t % 2 ? "gain" : "pole", 12); });
    // Each thread writes to its own element of seen, which needs no lock, but the elements may be
    // read only after these joins.
    for (auto& th : threads) th.join();
    EXPECT_EQ(seen[0], seen[2]);
    EXPECT_EQ(seen[1], seen[3]);
    EXPECT_FALSE(seen[1].empty());
}

// ---- Readings ----

kestro::ReadingResult read_record(std::string_view question, std::string_view record) {
    const kz::json::Value value = json(record);
    return kestro::read_question_with(question, [&](std::string_view) { return value; });
}

TEST(QuestionReading, AnEmptyQuestionIsNotAsked) {
    bool asked = false;
    const auto result = kestro::read_question_with(" \t ", [&](std::string_view) {
        asked = true;
        return kz::json::Value::object();
    });
    // The flag is set inside the reader, so this shows that a question made of white space ends
    // before the reader is called. The empty object the reader would have returned plays no part.
    EXPECT_FALSE(asked);
    const auto& notice = std::get<NotRead>(result);
    EXPECT_EQ(notice.message, "Type a question, e.g. one of the worked examples.");
    EXPECT_TRUE(notice.closest.empty());
    // The same sentence has to come from the path that uses the model's own reader, where the
    // empty question is not white space but has no characters.
    EXPECT_EQ(std::get<NotRead>(kestro::read_question("")).message, kestro::kEmptyQuestionMessage);
}

TEST(QuestionReading, TheReaderGetsTheTrimmedQuestion) {
    std::string seen;
    (void)kestro::read_question_with("  what is the dc gain?\n", [&](std::string_view q) {
        // The view is copied into a string because it is looked at after the call, when the text
        // it points to may be gone.
        seen = std::string(q);
        return kz::json::Value::object();
    });
    EXPECT_EQ(seen, "what is the dc gain?");
}

// One record with a flaw in nearly every field, to show that a bad element is dropped or turned
// into text without spoiling the reading. The inputs inside "request" win over the outer "inputs",
// so "ignored" must not appear in the result.
TEST(QuestionReading, ARecordWithACapabilityIsRead) {
    const auto result =
        read_record("dc gain of a transfer function",
                    R"({"capability":"ctrl_dc_gain","name":"DC gain","request":{"key":"ctrl_dc_gain",)"
                    R"("inputs":{"num":[1,2.50,"x"],"den":"3 kg","k":null,"m":[[1,2],[3]]},"target":"K"},)"
                    R"("inputs":{"ignored":1},"outcome":"SOLVED","message":"Solved.","answer":{"value":1},)"
                    R"("needs":["a",3,"b"],"unused":["ω_n = 5",2],)"
                    R"("alternatives":[{"capability":"ctrl_poles_zeros","name":"P"},)"
                    R"({"capability":"ctrl_dc_gain"},{"capability":"ctrl_poles_zeros"},{"capability":5},)"
                    R"({"capability":"ctrl_unlisted","name":"Unlisted"}]})");
    const auto& r = std::get<QuestionReading>(result);
    EXPECT_EQ(r.capability.key, "ctrl_dc_gain");
    EXPECT_EQ(r.capability.title, "DC gain and final value of a step response");
    EXPECT_EQ(r.capability.topic, "Transfer functions");
    EXPECT_GT(r.capability.score, 0.0f);  // among the first 20 of the search
    // One conversion per input: a flat list is joined with commas and keeps 2.50 as it was
    // written, "3 kg" is split into value and unit, null becomes an empty value, and a nested list
    // stays JSON text with its brackets.
    const std::vector<kestro::ReadingInput> inputs = {
        {"num", "1, 2.50, x", ""}, {"den", "3", "kg"}, {"k", "", ""}, {"m", "[[1,2],[3]]", ""}};
    EXPECT_EQ(r.inputs, inputs);
    // Two of five alternatives remain. The one that repeats the capability just read, the second
    // ctrl_poles_zeros and the one whose key is the number 5 are left out; ctrl_poles_zeros and
    // ctrl_unlisted keep their order.
    ASSERT_EQ(r.alternatives.size(), 2u);
    EXPECT_EQ(r.alternatives[0].key, "ctrl_poles_zeros");
    EXPECT_NE(r.alternatives[0].title, "P");  // the index's title
    EXPECT_EQ(r.alternatives[0].score, 0.0f);
    EXPECT_EQ(r.alternatives[1].title, "Unlisted");
    EXPECT_EQ(r.outcome, "SOLVED");
    EXPECT_EQ(r.message, "Solved.");
    EXPECT_EQ(r.needs, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(r.unused, (std::vector<std::string>{"ω_n = 5"}));  // shown beside the values read
    EXPECT_EQ(r.target, "K");
    EXPECT_TRUE(r.has_answer);
}

// One variable is reused for a series of small records, each of which differs from the plain case
// in one respect, starting with a record that holds nothing but a capability.
TEST(QuestionReading, ReadingEdgeCases) {
    // A capability that the question's search does not find scores 0.
    auto r = std::get<QuestionReading>(read_record("zzzz qqqq", R"({"capability":"ctrl_dc_gain"})"));
    EXPECT_EQ(r.capability.score, 0.0f);
    EXPECT_TRUE(r.inputs.empty());
    EXPECT_EQ(r.outcome, "");
    EXPECT_FALSE(r.target.has_value());
    EXPECT_FALSE(r.has_answer);
    // Without a request the record's own inputs count.
    r = std::get<QuestionReading>(read_record("q", R"({"capability":"c","name":"Named","inputs":{"a":"2 s"}})"));
    EXPECT_EQ(r.inputs, (std::vector<kestro::ReadingInput>{{"a", "2", "s"}}));
    EXPECT_EQ(r.capability.title, "Named");
    // A request whose inputs are not an object falls back too.
    r = std::get<QuestionReading>(read_record("q", R"({"capability":"c","request":{"inputs":3},"inputs":{"b":1}})"));
    EXPECT_EQ(r.inputs, (std::vector<kestro::ReadingInput>{{"b", "1", ""}}));
    // AMBIGUOUS has no answer even with one; a null answer is none.
    r = std::get<QuestionReading>(read_record("q", R"({"capability":"c","outcome":"AMBIGUOUS","answer":{"v":1}})"));
    EXPECT_FALSE(r.has_answer);
    r = std::get<QuestionReading>(read_record("q", R"({"capability":"c","outcome":"SOLVED","answer":null})"));
    EXPECT_FALSE(r.has_answer);
    // At most six alternatives.
    std::string many = R"({"capability":"c","alternatives":[)";
    // The comma goes in front of each element but the first, so that the array stays valid JSON.
    // The keys run from k0 to k8, nine in all, three more than the reading keeps.
    for (int i = 0; i < 9; ++i) many += (i ? "," : "") + std::string(R"({"capability":"k)") + std::to_string(i) + "\"}";
    r = std::get<QuestionReading>(read_record("q", many + "]}"));
    ASSERT_EQ(r.alternatives.size(), 6u);
    // Being k5, the last one kept shows that the cut leaves the first six in the order of the
    // record.
    EXPECT_EQ(r.alternatives[5].key, "k5");
}

TEST(QuestionReading, ARecordWithoutACapabilityIsANotice) {
    // The fixed sentence whatever the record says; its alternatives are the
    // closest, with the index's titles, repeats kept, at most six.
    auto n = std::get<NotRead>(read_record(
        "q", R"({"capability":null,"outcome":"UNRECOGNIZED_FORMAT","message":"Mine.","alternatives":[)"
             R"({"capability":"ctrl_dc_gain","name":"x"},{"capability":"ctrl_dc_gain"},{"name":"no key"},)"
             R"({"capability":"a"},{"capability":"b"},{"capability":"c"},{"capability":"d"},{"capability":"e"}]})"));
    EXPECT_EQ(n.message, kestro::kNotReadMessage);
    ASSERT_EQ(n.closest.size(), 6u);
    EXPECT_EQ(n.closest[0].title, "DC gain and final value of a step response");
    EXPECT_EQ(n.closest[1].key, "ctrl_dc_gain");
    EXPECT_EQ(n.closest[0].score, 0.0f);
    // The entry without a key takes no place in the count. The six are ctrl_dc_gain twice, then a,
    // b, c and d, so e falls off the end. A reading with a capability would have dropped the
    // repeat.
    EXPECT_EQ(n.closest[5].key, "d");
    // AMBIGUOUS with a message keeps it; an empty message gets the sentence.
    n = std::get<NotRead>(read_record("q", R"({"outcome":"AMBIGUOUS","message":"Which one?"})"));
    EXPECT_EQ(n.message, "Which one?");
    n = std::get<NotRead>(read_record("q", R"({"outcome":"AMBIGUOUS","message":""})"));
    EXPECT_EQ(n.message, kestro::kNotReadMessage);
    // Without alternatives: the six best of the window's search, best first.
    n = std::get<NotRead>(read_record("damping ratio", R"({"outcome":"UNRECOGNIZED_FORMAT"})"));
    EXPECT_EQ(n.closest, kestro::lookup_search_results("damping ratio", 6));
    EXPECT_EQ(n.closest.size(), 6u);
}

// A number given to a symbol ("K = 2") and a bracketed list ("[1, 2]") both count as stated
// values, while a question in words alone does not. The stub record is the same in these three
// cases, so the difference can come from the question's text alone.
TEST(QuestionReading, SaysWhetherTheQuestionStatedValuesOrIsOutsideTheModel) {
    EXPECT_TRUE(std::get<QuestionReading>(read_record("gain for K = 2", R"({"capability":"k"})")).stated_values);
    EXPECT_TRUE(std::get<QuestionReading>(read_record("poles of [1, 2]", R"({"capability":"k"})")).stated_values);
    EXPECT_FALSE(std::get<QuestionReading>(read_record("the DC gain", R"({"capability":"k"})")).stated_values);
    EXPECT_TRUE(std::get<NotRead>(read_record("q", R"({"capability":null,"outcome":"OUT_OF_SCOPE"})")).out_of_scope);
    EXPECT_FALSE(
        std::get<NotRead>(read_record("q", R"({"capability":null,"outcome":"UNRECOGNIZED_FORMAT"})")).out_of_scope);
    // The model's reader finds a question about water outside the model.
    const auto water = kestro::read_question("boiling point of water at 2 bar");
    // Asserted first because std::get on the other alternative would throw and end the test
    // without saying which kind of result came back.
    ASSERT_TRUE(std::holds_alternative<NotRead>(water));
    EXPECT_TRUE(std::get<NotRead>(water).out_of_scope);
}

// A question too long to read reaches the window as the reader's refusal,
// with nothing offered (or opened) in its place.
TEST(QuestionReading, AQuestionTooLongIsRefusedInTheReadersWords) {
    // The phrase has 8 characters, so the loop stops after 263 rounds at 2104. Trimming takes off
    // the last blank and leaves 2103, still above the limit of 2000.
    std::string question;
    while (question.size() < 2100) question += "gain of ";
    const auto result = kestro::read_question(question);
    ASSERT_TRUE(std::holds_alternative<NotRead>(result));
    EXPECT_EQ(std::get<NotRead>(result).message, "The question is longer than 2000 characters.");
    // This is where a refusal differs from a question that was not understood: there an absence of
    // alternatives is filled with the six best search hits, here the list has to stay empty.
    EXPECT_TRUE(std::get<NotRead>(result).closest.empty());
    // The same rule with a made-up record: the outcome INVALID_INPUT keeps the record's message
    // instead of the fixed sentence, so the wording is not tied to the model's own reader.
    const auto refused = std::get<NotRead>(
        read_record("q", R"({"outcome":"INVALID_INPUT","message":"The question is too long to read."})"));
    EXPECT_EQ(refused.message, "The question is too long to read.");
    EXPECT_TRUE(refused.closest.empty());
}

// The inputs range from a full question to a single word, bare punctuation and two bytes that are
// not valid UTF-8. The test does not fix which kind each becomes, just that a notice has a message
// and a reading has a key.
TEST(QuestionReading, TheModelsOwnReaderAlwaysAnswers) {
    // Whatever the reader makes of these, each ends in one of the two kinds.
    for (const char* q : {"What is the DC gain of G(s) = 5/(s+2)?", "energy", "???", "\xff\xfe"}) {
        const auto result = kestro::read_question(q);
        if (const auto* n = std::get_if<NotRead>(&result)) {
            EXPECT_FALSE(n->message.empty());
            EXPECT_LE(n->closest.size(), 6u);
        } else {
            EXPECT_FALSE(std::get<QuestionReading>(result).capability.key.empty());
        }
    }
}

// A string is split only where a complete number is followed by white space and more text. "3kg"
// has no space, ". s" has no digit, "1e m" has an unfinished exponent and "+ 5 kg" has a gap after
// its sign, so those stay whole. White space around the text is dropped, and a no-break space
// separates as well as a plain one.
TEST(InputText, SplitsNumbersAndUnits) {
    struct Case {
        const char* json;
        const char* value;
        const char* unit;
    } cases[] = {
        {R"("3 kg")", "3", "kg"},
        {R"("3kg")", "3kg", ""},
        {R"("  -2.5e3   m/s ")", "-2.5e3", "m/s"},
        {R"(".5 s")", ".5", "s"},
        {R"(". s")", ". s", ""},
        {R"("1e m")", "1e m", ""},
        {R"("4 ")", "4", ""},
        {R"("+ 5 kg")", "+ 5 kg", ""},
        {R"("2\u00a0rad/s")", "2", "rad/s"},
        {R"("1E+2 Hz")", "1E+2", "Hz"},
        {R"("fast")", "fast", ""},
        {R"([1, 2.50, "x"])", "1, 2.50, x", ""},
        {R"([[1,2],[3]])", "[[1,2],[3]]", ""},
        {R"([true, null, "a b"])", "true, null, a b", ""},
        {R"([])", "", ""},
        {R"(null)", "", ""},
        {R"(true)", "true", ""},
        {R"(1.50e1)", "1.50e1", ""},
        {R"({"a": 1})", R"({"a":1})", ""},
    };
    for (const Case& c : cases) {
        // Values that are not strings get no unit. Numbers keep the spelling of the source, so
        // 1.50e1 is not rewritten as 15, while an object loses its optional blanks.
        const auto [value, unit] = kestro::input_text_from_json(json(c.json));
        EXPECT_EQ(value, c.value) << c.json;
        EXPECT_EQ(unit, c.unit) << c.json;
    }
}

}  // namespace
