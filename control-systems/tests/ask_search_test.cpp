// The capability search and the word index on the control model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kz/ask.h"

namespace {

using kz::json::Value;

Value search(std::string_view text, std::size_t limit) {
    const std::string out = kz::search_capabilities(ctrl::control_model(), text, limit);
    auto parsed = kz::json::parse(out);
    EXPECT_TRUE(parsed.ok()) << out;
    return parsed.ok() ? parsed.value() : Value::array();
}

std::string first_key(const Value& hits) {
    return hits.items().empty() ? "" : hits.items()[0].find("key")->as_string();
}

double first_score(const Value& hits) { return std::stod(hits.items()[0].find("score")->number_text()); }

TEST(ControlSearch, FindsTheDcGain) {
    const Value hits = search("dc gain", 5);
    ASSERT_EQ(hits.items().size(), 5u);
    const Value& hit = hits.items()[0];
    EXPECT_EQ(hit.find("key")->as_string(), "ctrl_dc_gain");
    EXPECT_EQ(hit.find("kind")->as_string(), "procedure");
    EXPECT_EQ(hit.find("snippet")->as_string(), "DC gain of a transfer function: num = [10], den = [1, 3, 2]");
    // Best first.
    for (std::size_t k = 1; k < hits.items().size(); ++k)
        EXPECT_GE(first_score(hits), std::stod(hits.items()[k].find("score")->number_text()));
    // A typing error in the last word still finds it (weight 0.65).
    EXPECT_EQ(first_key(search("dc gainn", 5)), "ctrl_dc_gain");
}

TEST(ControlSearch, TheKeySpeltWithBlanksEarnsTheKeyBonus) {
    // The same query words with two blanks between "ctrl" and "dc" spell no
    // key; the name holds neither text, so the difference is the key bonus.
    const Value keyed = search("CTRL DC GAIN", 5);
    const Value unkeyed = search("CTRL  DC GAIN", 5);
    ASSERT_EQ(first_key(keyed), "ctrl_dc_gain");
    ASSERT_EQ(first_key(unkeyed), "ctrl_dc_gain");
    EXPECT_NEAR(first_score(keyed) - first_score(unkeyed), 10.0, 0.0011);
}

TEST(ControlSearch, FindsNothingForEmptyQueriesAndALimitOfZero) {
    EXPECT_EQ(kz::search_capabilities(ctrl::control_model(), "", 5), "[]");
    EXPECT_EQ(kz::search_capabilities(ctrl::control_model(), "the ", 5), "[]");
    EXPECT_EQ(kz::search_capabilities(ctrl::control_model(), "dc gain", 0), "[]");
}

TEST(ControlIndex, WeighsWordsByTheNumberOfProceduresThatHoldThem) {
    const kz::Model& model = ctrl::control_model();
    auto index = kz::capability_index(model);
    // The control pack has no formula relations: one entry per procedure.
    const std::size_t n = model.procedures.size();
    ASSERT_EQ(index->entries.size(), n);
    ASSERT_GT(n, 1u);
    // Every key starts with "ctrl": a word of every entry weighs ln 2.
    EXPECT_EQ(index->idf.at("ctrl"), std::log(2.0f));
    const float single = std::log(static_cast<float>(n) + 1.0f);  // ln(N + 1): 4.585 with 97 procedures
    bool found_single = false;
    for (const std::string& word : index->vocabulary) {
        std::uint32_t df = 0;
        for (std::size_t e = 0; e < n; ++e) df += kz::entry_has_word(index->entries, e, word) ? 1 : 0;
        ASSERT_GT(df, 0u) << word;
        EXPECT_EQ(index->idf.at(word), std::log(static_cast<float>(n) / static_cast<float>(df) + 1.0f)) << word;
        if (df == 1) {
            found_single = true;
            EXPECT_EQ(index->idf.at(word), single) << word;
        }
    }
    EXPECT_TRUE(found_single);
    for (const kz::IndexEntry& e : index->entries) EXPECT_EQ(e.fields.size(), 7u) << e.key;
    // Two calls share one index.
    EXPECT_EQ(kz::capability_index(model), index);
    search("energy", 1);
    EXPECT_EQ(kz::capability_index(model), index);
}

}  // namespace
