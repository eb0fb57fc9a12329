// Readings of control procedures against typed questions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kz/ask.h"

namespace {

kz::Reading read(std::string_view key, std::string_view question) {
    const kz::Model& model = ctrl::control_model();
    const kz::ProcedureSpec* p = kz::find_procedure(model.procedures, key);
    EXPECT_NE(p, nullptr) << key;
    if (!p) return {};
    return kz::read_capability(*kz::capability_index(model), model, *p, kz::tokenize_question(question));
}

std::string placed_text(const kz::Reading& r) {
    std::string out;
    for (const auto& [name, v] : r.placed)
        out += (out.empty() ? "" : " ") + name + "=" + kz::json::write(kz::input_value_json(v));
    return out;
}

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : " | ") + t;
    return out;
}

TEST(ControlReading, ReadsTheFinalValueOfAStepResponse) {
    const kz::Reading r =
        read("ctrl_dc_gain", "Find the final value of the step response for num = [2, 6], den = [1, 5, 4] and A = 3.");
    EXPECT_TRUE(r.clean()) << joined(r.doubts) << " needs: " << joined(r.needs) << " unread " << r.unread;
    EXPECT_EQ(r.key, "ctrl_dc_gain");
    EXPECT_EQ(placed_text(r), "num=[2,6] den=[1,5,4] A=3.0");
    ASSERT_NE(r.placed[0].second.as_json(), nullptr);  // lists stay JSON arrays
    EXPECT_EQ(r.target, "final_value");
    EXPECT_EQ(r.fit, 3.0f);
    EXPECT_EQ(r.score, 0.0f);
}

TEST(ControlReading, ReadsTheMagnitudeOfATransferFunctionAtAPoint) {
    const kz::Reading r = read("ctrl_tf_evaluate",
                               "Evaluate the magnitude of the transfer function with num = [2, 1] and den = [1, 3, 2] "
                               "at s_re = -3, s_im = 1.");
    // Every value is read and nothing is missing; the one doubt is that the
    // step response of a transfer function takes inputs of the same types
    // (two lists and two numbers, one of them optional) and the question
    // says neither "complex" nor "point" of this capability's name.
    EXPECT_TRUE(r.needs.empty());
    EXPECT_EQ(r.unread, 0u);
    EXPECT_EQ(joined(r.doubts),
              "the question does not say 'complex', which tells this capability from Step response of a transfer "
              "function at a given time");
    EXPECT_EQ(placed_text(r), "num=[2,1] den=[1,3,2] s_re=-3.0 s_im=1.0");
    EXPECT_EQ(r.target, "magnitude");
    EXPECT_EQ(r.fit, 2.5f);  // one shared word and the primary output
}

TEST(ControlReading, AFormulaWrittenInsteadOfListsNeedsTheLists) {
    const kz::Reading r = read("ctrl_dc_gain", "What is the DC gain of G(s) = 2/(s+3)?");
    EXPECT_EQ(r.needs, (std::vector<std::string>{"num", "den"}));
    EXPECT_EQ(r.unread, 2u);
    EXPECT_TRUE(r.placed.empty());
    EXPECT_EQ(r.target, "dc_gain");
    auto has = [&](const std::string& d) { return std::find(r.doubts.begin(), r.doubts.end(), d) != r.doubts.end(); };
    EXPECT_TRUE(has("the question asks about '/', which this capability does not mention")) << joined(r.doubts);
    EXPECT_TRUE(has("the asked quantity is written as the symbol 'dc'")) << joined(r.doubts);
}

TEST(ControlReading, EveryInputIsAPureNumber) {
    // The pack's inputs are of the kind "number", which its kinds do not
    // list: no unit is read for them, and a number with a unit stays unread.
    const std::string question = "Find the discrete denominator of num = [1] and den = [1, 1] ";
    struct Case {
        const char* given;
        const char* placed;
        std::size_t unread;
        bool unit_doubt;
    } cases[] = {
        {"with T = 0.1 s", "num=[1] den=[1,1]", 1, true},
        {"with T = 0.1", "num=[1] den=[1,1] T=0.1", 0, false},
        {"for a sampling period of 0.1 s", "num=[1] den=[1,1]", 1, false},
        {"for a sampling period of 0.1", "num=[1] den=[1,1] T=0.1", 0, false},
    };
    for (const auto& c : cases) {
        const kz::Reading r = read("ctrl_tustin", question + c.given);
        EXPECT_EQ(placed_text(r), c.placed) << c.given;
        EXPECT_EQ(r.unread, c.unread) << c.given;
        const bool doubt = std::find(r.doubts.begin(), r.doubts.end(),
                                     "T is a pure number, but a unit is written after it") != r.doubts.end();
        EXPECT_EQ(doubt, c.unit_doubt) << c.given;
    }
}

}  // namespace
