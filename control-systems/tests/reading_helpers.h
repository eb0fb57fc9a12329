// What the reading tests of the control pack share: a typed question read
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
