/*
 * Checks the embedded control-systems pack as data: that its text loads, that its kinds and units
 * agree, and that its phrase vocabulary is well formed. The first two tests parse the text afresh
 * through kz::load_pack, while the last reads the model from ctrl::control_model(). The tests
 * share no state and can run in any order. Fatal ASSERT checks guard values that later lines
 * dereference, and EXPECT checks let a loop go on to report further bad entries.
 */
#include <gtest/gtest.h>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kz/ask.h"
#include "kz/pack.h"

namespace {

TEST(ControlPack, TheEmbeddedPackLoads) {
    auto r = kz::load_pack(ctrl::control_pack_text());
    ASSERT_TRUE(r.ok()) << r.error();
    const kz::Model& m = r.value();
    EXPECT_EQ(m.model, "control_systems");
    EXPECT_EQ(m.distribution, "control-systems-kestro");
    // The pack text and kModelVersion must change together, or this fails.
    EXPECT_EQ(m.version, ctrl::kModelVersion);
    // An exact count, so adding or removing a kind in the pack means updating it here.
    EXPECT_EQ(m.kinds.size(), 51u);
    EXPECT_TRUE(m.relations.empty());
    EXPECT_EQ(m.kinds.at("angular_frequency").unit, "rad/s");
    // Angle counts as a dimension of its own: rad/s has time exponent -1 and angle exponent 1, so
    // it stays distinct from a plain 1/s.
    EXPECT_EQ(m.kinds.at("angular_frequency").dim.exps[kz::kDimTime], (kz::Exponent{-1, 1}));
    EXPECT_EQ(m.kinds.at("angular_frequency").dim.exps[kz::kDimAngle], (kz::Exponent{1, 1}));
    EXPECT_TRUE(m.kinds.at("temperature_difference").difference);
    EXPECT_FALSE(m.kinds.at("temperature").difference);
    // Every procedure entry carries its structured example for NEEDS_INPUT.
    for (const kz::ProcedureSpec& p : m.procedures) {
        EXPECT_TRUE(p.native) << p.key;
        EXPECT_FALSE(p.structured_example.empty()) << p.key;
    }
}

TEST(ControlPack, EveryKindUnitParsesToItsDimension) {
    auto r = kz::load_pack(ctrl::control_pack_text());
    ASSERT_TRUE(r.ok());
    for (const auto& [name, kind] : r.value().kinds) {
        // Kinds with the literal unit "1" are skipped, so their dimension is not compared here.
        if (kind.unit == "1") continue;
        auto unit = kz::parse_unit(kind.unit);
        ASSERT_TRUE(unit.ok()) << name << ": " << unit.error();
        EXPECT_EQ(unit.value().dim, kind.dim) << name;
    }
}

// The quantity vocabulary that the question reader reads with formula
// relations: labels name known kinds; every terms entry has its shape, and
// an implied value's unit is of its kind.
TEST(ControlPack, QuantityVocabularyHasTheReadersShapes) {
    const kz::Model& m = ctrl::control_model();
    ASSERT_FALSE(m.labels.empty());
    for (const auto& [phrase, kind_role] : m.labels) {
        EXPECT_TRUE(m.kinds.contains(kind_role.first)) << phrase;
        EXPECT_FALSE(kind_role.second.empty()) << phrase;
        EXPECT_FALSE(kz::phrase_words(phrase).empty()) << phrase;
    }
    ASSERT_TRUE(m.terms.is_object());
    // The lambda returns a reference, so the fallback list is static to outlive the call. ASSERT
    // macros need a void function, hence EXPECT here: a missing key is recorded as a failure and
    // the caller's loop runs zero times.
    const auto list = [&](std::string_view key) -> const std::vector<kz::json::Value>& {
        const kz::json::Value* v = m.terms.find(key);
        static const std::vector<kz::json::Value> none;
        EXPECT_TRUE(v && v->is_array()) << key;
        return v && v->is_array() ? v->items() : none;
    };
    for (const char* key : {"unsupported", "sign", "refine", "role_default_tags"})
        for (const kz::json::Value& entry : list(key)) EXPECT_TRUE(entry.is_string()) << key;
    for (const kz::json::Value& entry : list("context")) {
        ASSERT_TRUE(entry.is_object());
        EXPECT_TRUE(entry.find("phrase") && entry.find("phrase")->is_string());
        EXPECT_TRUE(entry.find("tag") && entry.find("tag")->is_string());
    }
    const kz::json::Value* kind_tags = m.terms.find("kind_tags");
    ASSERT_TRUE(kind_tags && kind_tags->is_object());
    for (const auto& [kind, tag] : kind_tags->members()) {
        EXPECT_TRUE(m.kinds.contains(kind)) << kind;
        EXPECT_TRUE(tag.is_string()) << kind;
    }
    for (const kz::json::Value& entry : list("implied")) {
        ASSERT_TRUE(entry.is_object());
        for (const char* key : {"kind", "phrase", "role", "unit"})
            ASSERT_TRUE(entry.find(key) && entry.find(key)->is_string()) << key;
        ASSERT_TRUE(entry.find("value") && entry.find("value")->is_number());
        const auto kind = m.kinds.find(entry.find("kind")->as_string());
        // Must stop here for an unknown kind, because kind->second below would dereference the end
        // iterator.
        ASSERT_NE(kind, m.kinds.end());
        const auto unit = kz::parse_unit(entry.find("unit")->as_string());
        ASSERT_TRUE(unit.ok()) << entry.find("unit")->as_string();
        EXPECT_EQ(unit.value().dim, kind->second.dim) << entry.find("phrase")->as_string();
    }
    // No procedure carries keywords of its own.
    for (const kz::ProcedureSpec& p : m.procedures) EXPECT_TRUE(p.keywords.empty()) << p.key;
}

}  // namespace
