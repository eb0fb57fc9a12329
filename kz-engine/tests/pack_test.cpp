/*
 * Loads small model packs from JSON text and examines the resulting Model or the error text.
 * pack() builds a minimal document around the part a test varies; load_ok() and load_error() run
 * load_pack on it and record a failure if the outcome is the wrong one. The cases show where the
 * loader is strict, with a fixed message for a missing or malformed structural part, and where it
 * is lenient, dropping a badly typed optional field or using its default. The last test looks
 * procedures up by key in a loaded model.
 */
#include "kz/pack.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kz::load_pack;
using kz::Model;

// A minimal valid pack with the given extra top-level members.
std::string pack(const std::string& extra, const std::string& kinds = R"({"length": {"unit": "m", "dim": ["0", "1"]}})",
                 const std::string& relations = "[]") {
    std::string s =
        R"({"model": "m", "distribution": "d", "version": "1.0", "kinds": )" + kinds + R"(, "relations": )" + relations;
    if (!extra.empty()) s += ", " + extra;
    return s + "}";
}

Model load_ok(const std::string& text) {
    // A failed load is recorded and an empty Model returned, so the caller carries on; tests that
    // index into its lists must ASSERT the size first.
    auto r = load_pack(text);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? std::move(r).value() : Model{};
}

std::string load_error(const std::string& text) {
    auto r = load_pack(text);
    EXPECT_FALSE(r.ok());
    return r.ok() ? std::string() : r.error();
}

TEST(LoadPack, ReadsIdentityKindsAndDefaults) {
    Model m = load_ok(pack(""));
    EXPECT_EQ(m.model, "m");
    EXPECT_EQ(m.distribution, "d");
    EXPECT_EQ(m.version, "1.0");
    ASSERT_EQ(m.kinds.count("length"), 1u);
    const kz::KindSpec& k = m.kinds.at("length");
    EXPECT_EQ(k.unit, "m");
    // Position gives the base dimension: mass, length, time. Here "0", "1" sets length to 1/1, and
    // the time entry that was not given stays 0/1.
    EXPECT_EQ(k.dim.exps[kz::kDimLength], (kz::Exponent{1, 1}));
    EXPECT_EQ(k.dim.exps[kz::kDimTime], (kz::Exponent{0, 1}));
    EXPECT_FALSE(k.difference);
    EXPECT_TRUE(m.procedures.empty());
    EXPECT_TRUE(m.labels.empty());
    EXPECT_TRUE(m.forms.empty());
    EXPECT_TRUE(m.terms.is_null());
    EXPECT_FALSE(m.native_solve);
    EXPECT_FALSE(m.native_figures);
}

TEST(LoadPack, KindDimensionsReadTheStringElements) {
    // Only string elements count, and they take positions in turn. In b the numbers 0 and 1 are
    // skipped, so "-2" becomes the first entry and lands on mass, while in a it is the third and
    // lands on time.
    Model m = load_ok(pack(
        "",
        R"({"a": {"dim": ["0", "1", "-2"]}, "b": {"dim": [0, 1, "-2"]}, "c": {"dim": ["1/2"], "difference": true}, "d": {"difference": "yes"}})"));
    EXPECT_EQ(m.kinds.at("a").dim.exps[kz::kDimTime], (kz::Exponent{-2, 1}));
    EXPECT_EQ(m.kinds.at("b").dim.exps[kz::kDimMass], (kz::Exponent{-2, 1}));
    EXPECT_EQ(m.kinds.at("b").dim.exps[kz::kDimLength], (kz::Exponent{0, 1}));
    EXPECT_EQ(m.kinds.at("c").dim.exps[kz::kDimMass], (kz::Exponent{1, 2}));
    EXPECT_TRUE(m.kinds.at("c").difference);
    // Only a JSON true sets the flag; the string "yes" does not.
    EXPECT_FALSE(m.kinds.at("d").difference);
    EXPECT_TRUE(load_ok(pack("", "{}")).kinds.empty());
}

TEST(LoadPack, Errors) {
    // A text with several faults reports one of them: the relation with only an order lacks both
    // symbols and forms, and the symbols are named. A boolean default is refused with the
    // relation's key in front, while an unreadable string default gives the bare float message.
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {pack("", "[]"), "no kinds"},
        {R"({"relations": []})", "no kinds"},
        {pack("", R"({"speed": {"dim": ["x"]}})"), "bad dimension of speed"},
        {pack("", R"({"length": {"dim": []}})", "{}"), "no relations"},
        {R"({"kinds": {}})", "no relations"},
        {pack("", "{}", R"([{"order": []}])"), "no symbols"},
        {pack("", "{}", R"([{"symbols": {}, "order": []}])"), "no forms"},
        {pack("", "{}", R"([{"symbols": {}, "forms": {"x": {}}}])"), "bad form"},
        {pack("", "{}", R"([{"symbols": {}, "forms": {}}])"), "expected a list"},
        {pack(
             "", "{}",
             R"([{"key": "r1", "symbols": {"x": {"default": {"value": true}}}, "order": ["x"], "forms": {}, "residual_terms": [], "residual_bounded": []}])"),
         "r1: bad default"},
        {pack(
             "", "{}",
             R"([{"symbols": {"x": {"default": {"value": "abc"}}}, "order": ["x"], "forms": {}, "residual_terms": [], "residual_bounded": []}])"),
         "invalid float literal"},
        {pack(
             "", "{}",
             R"([{"symbols": {"x": {"default": {"value": "  "}}}, "order": ["x"], "forms": {}, "residual_terms": [], "residual_bounded": []}])"),
         "cannot parse float from empty string"},
        {pack(R"("procedures": [{"outputs": [{"symbol": "y", "expr": "x"}]}])"),
         "an expression node must be an object"},
        {pack(R"("procedures": [{"conditions": [{"text": "x > 0"}]}])"), "an expression node must be an object"},
    };
    for (const auto& c : cases) EXPECT_EQ(load_error(c.text), c.error) << c.text;
    // A syntax fault carries the reader's description and position.
    std::string e = load_error("{\n  \"kinds\": tru\n}");
    EXPECT_NE(e.find(" at line 2 column "), std::string::npos) << e;
}

TEST(LoadPack, ProcedureFieldsAreReadLeniently) {
    // The J delimiter is needed because the sample call in the text ends in )", which would close
    // a plain raw string.
    Model m = load_ok(pack(R"J("procedures": [
      {"key": "p1", "name": "One", "native": true, "primary": "y", "assumptions": ["a", 3, "b"],
       "structured_example": "solve('p1', x=1)",
       "inputs": [
         {"symbol": "x", "min": 0, "max": 0.5, "min_length": 2, "max_length": -1},
         {"symbol": "y", "required": "no", "min": "0", "max_length": 2.0},
         {"symbol": "z", "required": false, "max_length": "+3", "min_length": 18446744073709551616}
       ],
       "outputs": [{"symbol": "y", "expr": null, "kind": "time"}, {"symbol": "w", "expr": {"n": 2}}]},
      "not an object",
      {"key": "p3"}
    ])J"));
    // The string entry keeps its slot as a procedure with an empty key and no inputs, so p3 stays
    // at index 2.
    ASSERT_EQ(m.procedures.size(), 3u);
    const kz::ProcedureSpec& p = m.procedures[0];
    EXPECT_TRUE(p.native);
    EXPECT_EQ(p.assumptions, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(p.inputs.size(), 3u);
    // Inputs are required unless the pack says false; the string "no" in the second input changes
    // nothing.
    EXPECT_TRUE(p.inputs[0].required);
    ASSERT_TRUE(p.inputs[0].min);
    // Bounds keep both the text as written and its numeric value; a bound given as a string, as in
    // the second input, is dropped.
    EXPECT_EQ(p.inputs[0].min->text, "0");
    EXPECT_EQ(p.inputs[0].min->value, 0.0);
    ASSERT_TRUE(p.inputs[0].max);
    EXPECT_EQ(p.inputs[0].max->text, "0.5");
    EXPECT_EQ(p.inputs[0].min_length, 2u);
    // Lengths must be whole, non-negative and in range: -1, 2.0 and 2^64 are each read as no
    // limit.
    EXPECT_FALSE(p.inputs[0].max_length);
    EXPECT_TRUE(p.inputs[1].required);
    EXPECT_FALSE(p.inputs[1].min);
    EXPECT_FALSE(p.inputs[1].max_length);
    EXPECT_FALSE(p.inputs[2].required);
    EXPECT_FALSE(p.inputs[2].min_length);
    ASSERT_EQ(p.outputs.size(), 2u);
    EXPECT_FALSE(p.outputs[0].expr);
    EXPECT_TRUE(p.outputs[1].expr);
    EXPECT_EQ(m.procedures[1].key, "");
    EXPECT_TRUE(m.procedures[1].inputs.empty());
    EXPECT_FALSE(m.procedures[2].native);
}

TEST(LoadPack, LabelsFormsAndTerms) {
    Model m = load_ok(pack(
        R"("labels": {"time constant": ["time", "time_constant"], "odd": ["a", "b", "c"], "speedy": ["speed", 3], "bad": "x"},
      "forms": [{"q": "what?", "outcome": "OUT_OF_SCOPE"}], "terms": {"sign": []})"));
    // Labels need a list of two: the three-item list and the string are dropped. A second item
    // that is not a string becomes empty, as in speedy.
    EXPECT_EQ(m.labels.size(), 2u);
    EXPECT_EQ(m.labels.at("time constant"), (std::pair<std::string, std::string>{"time", "time_constant"}));
    EXPECT_EQ(m.labels.at("speedy"), (std::pair<std::string, std::string>{"speed", ""}));
    ASSERT_EQ(m.forms.size(), 1u);
    EXPECT_TRUE(m.terms.is_object());
}

TEST(LoadPack, RelationSymbolsAndDefaults) {
    Model m = load_ok(pack(
        "", "{}",
        R"([{"key": "r", "symbols": {"x": {"default": {"value": " 2.5 ", "unit": "m", "assumption": "at rest"}}, "y": {"role": "", "default": 3}},
      "order": ["x", "y"], "forms": {"x": [{"form": {"s": "y"}, "terms": [], "bounded_terms": []}]}, "residual_terms": [], "residual_bounded": []}])"));
    ASSERT_EQ(m.relations.size(), 1u);
    const kz::RelationSpec& r = m.relations[0];
    ASSERT_EQ(r.symbols.size(), 2u);
    // Blanks around the number in a default string are ignored, and a default that is not an
    // object, like the 3 for y, counts as none.
    ASSERT_TRUE(r.symbols[0].default_value);
    EXPECT_EQ(r.symbols[0].default_value->value, 2.5);
    EXPECT_EQ(r.symbols[0].default_value->assumption, "at rest");
    EXPECT_EQ(r.symbols[1].role, "plain");
    EXPECT_EQ(r.symbols[1].sign, "any");
    EXPECT_FALSE(r.symbols[1].default_value);
    ASSERT_EQ(r.forms.at("x").size(), 1u);
    // An order naming an unknown symbol is refused, not read out of bounds.
    EXPECT_FALSE(
        load_pack(
            pack("", "{}",
                 R"([{"symbols": {}, "order": ["q"], "forms": {}, "residual_terms": [], "residual_bounded": []}])"))
            .ok());
}

TEST(FindProcedure, MatchesTheKeyExactly) {
    Model m =
        load_ok(pack(R"("procedures": [{"key": "ctrl_a"}, {"key": "ctrl_b"}, {"key": "ctrl_a", "name": "second"}])"));
    ASSERT_NE(kz::find_procedure(m.procedures, "ctrl_a"), nullptr);
    // With duplicate keys the first entry wins; it has no name, so the name is empty, not
    // "second".
    EXPECT_EQ(kz::find_procedure(m.procedures, "ctrl_a")->name, "");
    EXPECT_EQ(kz::find_procedure(m.procedures, "CTRL_A"), nullptr);
    EXPECT_EQ(kz::find_procedure(m.procedures, "ctrl_a "), nullptr);
}

}  // namespace
