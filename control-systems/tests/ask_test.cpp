// Typed questions answered end to end by the control model: documented
// questions, readings of the procedures and the refusals of the reader.
#include <gtest/gtest.h>

#include <string>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kz/ask.h"

namespace {

using kz::json::Value;

const std::string D = "DC gain of a transfer function: ";
constexpr const char* kFormMessage =
    "This documented question is not answered by the package: see the capability's guide for what it computes.";

Value ask(const std::string& q) { return kz::ask(ctrl::control_model(), q); }

std::string text(const Value& record, std::string_view key) {
    const Value* v = record.find(key);
    if (!v) return "<absent>";
    return v->is_string() ? v->as_string() : kz::json::write(*v);
}

// The keys of a record, in order.
std::string keys(const Value& record) {
    std::string out;
    for (const auto& [k, v] : record.members()) out += (out.empty() ? "" : " ") + k;
    return out;
}

// The JSON text of one output of the record's answer ("values" triples).
std::string answer_value(const Value& record, std::string_view name) {
    const Value* answer = record.find("answer");
    if (!answer || !answer->find("values")) return "<no answer>";
    for (const Value& triple : answer->find("values")->items())
        if (triple.items()[0].as_string() == name) return kz::json::write(triple.items()[1]);
    return "<no " + std::string(name) + ">";
}

TEST(ControlAsk, DocumentedQuestionsAnswerWithTheirForm) {
    const Value r = ask(D + "num = [2, 6], den = [1, 5, 4], A = 3");
    EXPECT_EQ(keys(r), "capability name kind inputs target request reading outcome message answer");
    EXPECT_EQ(text(r, "reading"), "form");
    EXPECT_EQ(text(r, "capability"), "ctrl_dc_gain");
    EXPECT_EQ(text(r, "inputs"), R"({"num":"[2, 6]","den":"[1, 5, 4]","A":3.0})");
    EXPECT_EQ(text(r, "target"), "dc_gain");
    EXPECT_EQ(text(r, "request"), R"({"key":"ctrl_dc_gain","inputs":{"num":"[2, 6]","den":"[1, 5, 4]","A":3.0},)"
                                  R"("target":null})");
    EXPECT_EQ(text(r, "outcome"), "SOLVED");
    EXPECT_EQ(text(r, "message"), "DC gain and final value of a step response.");
    EXPECT_EQ(answer_value(r, "dc_gain"), "1.5");
    EXPECT_EQ(answer_value(r, "final_value"), "4.5");
    EXPECT_EQ(keys(*r.find("answer")),
              "outcome message value unit solved_for si values target phrase assumptions name equation");

    // Other values at the slots, polite words and a question mark.
    const Value other = ask("Please compute the " + D + "num = [2, 6], den = [1, 5, 4], A = 2?");
    EXPECT_EQ(text(other, "reading"), "form");
    EXPECT_EQ(text(other, "inputs"), R"({"num":"[2, 6]","den":"[1, 5, 4]","A":2.0})");
    EXPECT_EQ(answer_value(other, "final_value"), "3.0");
}

TEST(ControlAsk, DocumentedRefusals) {
    struct Case {
        std::string question;
        const char* outcome;
        const char* message;
    } cases[] = {
        // Matches a solved form and the refused form of the same wording: the
        // run refuses as documented.
        {D + "num = [10], den = [1, 2, 0]", "INVALID_INPUT",
         "DC gain and final value of a step response: G(s) has a pole at s = 0: the DC gain is infinite."},
        {D + "num = [10], den = [1, 0, 1]", "INVALID_INPUT",
         "DC gain and final value of a step response: the system is not stable, so its step response has no "
         "final value."},
        {D + "num = [10], den = [1, 3, 2], zz = 1", "UNRECOGNIZED_FORMAT", kFormMessage},
        {D + "num = [10]", "NEEDS_INPUT", kFormMessage},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question;
        EXPECT_EQ(text(r, "message"), c.message) << c.question;
        EXPECT_EQ(text(r, "reading"), "form") << c.question;
    }
    const Value keyless = ask(D + "num = [10]");
    EXPECT_EQ(keys(keyless), "outcome capability inputs target message reading");
    EXPECT_EQ(text(keyless, "capability"), "null");
}

TEST(ControlAsk, AckermannFormKeepsItsMatrixAndReadsOtherPoles) {
    const std::string q = "Ackermann pole placement: A = [[0, 1], [0, 0]], B = [0, 1], alpha = [1, 4, 4]";
    const Value r = ask(q);
    EXPECT_EQ(text(r, "reading"), "form");
    EXPECT_EQ(text(r, "capability"), "ctrl_ackermann");
    EXPECT_EQ(text(r, "inputs"), R"({"A":"0, 1; 0, 0","B":"[0, 1]","alpha":"[1, 4, 4]"})");
    EXPECT_EQ(answer_value(r, "K"), "[4.0,4.0]");
    const Value other = ask("Ackermann pole placement: A = [[0, 1], [0, 0]], B = [0, 1], alpha = [2, 8, 8]");
    EXPECT_EQ(text(other, "inputs"), R"({"A":"0, 1; 0, 0","B":"[0, 1]","alpha":"[2, 8, 8]"})");
    EXPECT_EQ(answer_value(other, "K"), "[4.0,4.0]");
    // The matrix is no slot: another A is no documented question.
    EXPECT_EQ(text(ask("Ackermann pole placement: A = [[0, 1], [1, 0]], B = [0, 1], alpha = [1, 4, 4]"), "reading"),
              "reader");
}

TEST(ControlAsk, ReadingsOfTypedQuestions) {
    const Value r = ask("Find the final value of the step response for num = [2, 6], den = [1, 5, 4] and A = 3.");
    EXPECT_EQ(text(r, "reading"), "reader");
    EXPECT_EQ(text(r, "capability"), "ctrl_dc_gain");
    EXPECT_EQ(text(r, "inputs"), R"({"num":[2,6],"den":[1,5,4],"A":3.0})");
    EXPECT_EQ(text(r, "target"), "final_value");
    EXPECT_EQ(text(r, "outcome"), "SOLVED");
    EXPECT_EQ(answer_value(r, "final_value"), "4.5");

    const Value negated =
        ask("Find the final value of the step response for num = [2, 6], den = [1, 5, 4] and A = 3, "
            "not the DC gain.");
    EXPECT_EQ(text(negated, "outcome"), "NEEDS_INPUT");
    EXPECT_EQ(text(negated, "needs"), "[]");
    EXPECT_EQ(text(negated, "message"),
              "This looks like DC gain and final value of a step response, but the question could not be read "
              "completely (the word 'not' changes the meaning in a way this reader does not read). Check the inputs "
              "and solve it from the form.");
    EXPECT_EQ(negated.find("answer"), nullptr);

    // Said "complex point", which tells the value at a point from the step
    // response at a time (the same inputs).
    const Value evaluated =
        ask("Evaluate the magnitude of the transfer function with num = [2, 1] and den = [1, 3, 2] "
            "at the complex point s_re = -3, s_im = 1.");
    EXPECT_EQ(text(evaluated, "reading"), "reader");
    EXPECT_EQ(text(evaluated, "capability"), "ctrl_tf_evaluate");
    EXPECT_EQ(text(evaluated, "target"), "magnitude");
    EXPECT_EQ(answer_value(evaluated, "G_re"), "-1.1");
    EXPECT_EQ(answer_value(evaluated, "G_im"), "-1.3");
    EXPECT_EQ(answer_value(evaluated, "magnitude"), "1.70293863659");
    EXPECT_EQ(answer_value(evaluated, "angle_deg"), "-130.236358309");

    const Value unsaid =
        ask("Evaluate the magnitude of the transfer function with num = [2, 1] and den = [1, 3, 2] "
            "at s_re = -3, s_im = 1.");
    EXPECT_EQ(text(unsaid, "outcome"), "NEEDS_INPUT");
    EXPECT_NE(text(unsaid, "message")
                  .find("the question does not say 'complex', which tells this capability from "
                        "Step response of a transfer function at a given time"),
              std::string::npos);

    // No reader reads G(s) as an expression: the lists are missing.
    const Value expression = ask("What is the DC gain of G(s) = 2/(s+3)?");
    EXPECT_EQ(text(expression, "outcome"), "NEEDS_INPUT");
    EXPECT_EQ(text(expression, "capability"), "ctrl_dc_gain");
    EXPECT_EQ(text(expression, "needs"), R"(["num","den"])");
}

TEST(ControlAsk, Refusals) {
    std::string tokens;
    for (int i = 0; i < 200; ++i) tokens += "a,";
    struct Case {
        std::string question;
        const char* outcome;
        const char* message;
    } cases[] = {
        {std::string(2001, 'x'), "INVALID_INPUT", "The question is longer than 2000 characters."},
        {tokens, "INVALID_INPUT", "The question is too long to read."},
        {"   ", "UNRECOGNIZED_FORMAT", "Type a question, e.g. one of the documented examples."},
        {"please", "UNRECOGNIZED_FORMAT",
         "No capability of this model matches these words. Search the capabilities or use one of the documented "
         "examples."},
    };
    for (const Case& c : cases) {
        const Value r = ask(c.question);
        EXPECT_EQ(keys(r), "outcome capability inputs target message") << c.question;
        EXPECT_EQ(text(r, "outcome"), c.outcome) << c.question;
        EXPECT_EQ(text(r, "message"), c.message) << c.question;
    }
    // 2000 characters are read.
    EXPECT_NE(text(ask(std::string(2000, 'x')), "message"), "The question is longer than 2000 characters.");
}

}  // namespace
