// What the reading tests of the control pack share: a typed question asked
// of the control model and a field of its record as text, a question read
// for one capability, the values it placed as "name=json" text, and lists of
// doubts or needs joined for a failure message.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ctrl/model.h"
#include "kz/ask.h"

namespace ctrl_test {

inline kz::json::Value ask(const std::string& q) { return kz::ask(ctrl::control_model(), q); }

// A field of an answer record as text: strings as they are, other values as
// JSON, "<absent>" for a missing field.
inline std::string text(const kz::json::Value& record, std::string_view key) {
    const kz::json::Value* v = record.find(key);
    if (!v) return "<absent>";
    return v->is_string() ? v->as_string() : kz::json::write(*v);
}

// A question answered by one capability with these inputs and this target.
struct Answered {
    const char* question;
    const char* capability;
    const char* inputs;  // the record's "inputs" as JSON text
    const char* target;
};

inline void expect_answered(const Answered& c) {
    const kz::json::Value r = ask(c.question);
    EXPECT_EQ(text(r, "outcome"), "SOLVED") << c.question << ": " << text(r, "message");
    EXPECT_EQ(text(r, "capability"), c.capability) << c.question;
    EXPECT_EQ(text(r, "inputs"), c.inputs) << c.question;
    EXPECT_EQ(text(r, "target"), c.target) << c.question;
}

inline kz::Reading read(std::string_view key, std::string_view question) {
    const kz::Model& model = ctrl::control_model();
    const kz::ProcedureSpec* p = kz::find_procedure(model.procedures, key);
    EXPECT_NE(p, nullptr) << key;
    if (!p) return {};
    return kz::read_capability(*kz::capability_index(model), model, *p, kz::tokenize_question(question));
}

inline std::string placed_text(const kz::Reading& r) {
    std::string out;
    for (const auto& [name, v] : r.placed)
        out += (out.empty() ? "" : " ") + name + "=" + kz::json::write(kz::input_value_json(v));
    return out;
}

inline std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : " | ") + t;
    return out;
}

}  // namespace ctrl_test
