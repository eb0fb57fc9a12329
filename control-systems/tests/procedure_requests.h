// Test support for the procedure groups: capability requests written as JSON,
// run end to end through the engine on the control model, and the structured
// examples of the pack read back into requests.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kz/engine.h"
#include "kz/json.h"

namespace ctrl_test {

// Runs a request written as JSON: {"key": ..., "inputs": {...}, "target"?: ...}.
inline kz::Answer ask(const std::string& request_json) {
    auto parsed = kz::json::parse(request_json);
    EXPECT_TRUE(parsed.ok()) << request_json;
    if (!parsed.ok()) return {};
    const kz::json::Value& request = parsed.value();
    std::vector<kz::GivenPair> given;
    if (const kz::json::Value* inputs = request.find("inputs"))
        for (const auto& [name, value] : inputs->members()) given.emplace_back(name, kz::input_from_json(value));
    std::optional<std::string> target;
    if (const kz::json::Value* t = request.find("target"); t && t->is_string()) target = t->as_string();
    return kz::run_capability(ctrl::control_model(), request.find("key")->as_string(), given, target);
}

// The solved values as compact JSON, name=value, in order.
inline std::string values(const kz::Answer& a) {
    std::string out;
    for (const auto& v : a.values) {
        if (!out.empty()) out += " ";
        out += v.name + "=" + kz::json::write(v.value);
    }
    return out;
}

struct Case {
    const char* request;
    const char* outcome;
    const char* text;  // the values when solved, else the message
};

inline void check(const Case& c) {
    kz::Answer a = ask(c.request);
    EXPECT_EQ(a.outcome, c.outcome) << c.request << "\n" << a.message;
    EXPECT_EQ(a.outcome == "SOLVED" ? values(a) : a.message, c.text) << c.request;
}

// The request JSON of a structured example "solve('KEY', sym=value, ...)",
// whose values are numbers, lists of them, lists of lists and quoted texts;
// nullopt when it is not of that form.
inline std::optional<std::string> example_request(const std::string& example) {
    const std::string head = "solve('";
    if (example.rfind(head, 0) != 0 || example.empty() || example.back() != ')') return std::nullopt;
    std::size_t i = head.size();
    std::size_t key_end = example.find('\'', i);
    if (key_end == std::string::npos) return std::nullopt;
    std::string out = "{\"key\": \"" + example.substr(i, key_end - i) + "\", \"inputs\": {";
    i = key_end + 1;
    const std::size_t end = example.size() - 1;
    bool first = true;
    while (i < end) {
        if (example.compare(i, 2, ", ") != 0) return std::nullopt;
        i += 2;
        std::size_t eq = example.find('=', i);
        if (eq == std::string::npos) return std::nullopt;
        std::string name = example.substr(i, eq - i);
        i = eq + 1;
        // The value runs to the next ", name=" at bracket depth zero.
        int depth = 0;
        bool quoted = false;
        std::string value;
        for (; i < end; ++i) {
            char c = example[i];
            if (quoted) {
                if (c == '\'') {
                    quoted = false;
                    value += '"';
                } else {
                    value += c;
                }
                continue;
            }
            if (c == '\'') {
                quoted = true;
                value += '"';
                continue;
            }
            if (c == '[' || c == '(') ++depth;
            if (c == ']' || c == ')') --depth;
            if (depth == 0 && c == ',') break;
            value += c == '(' ? '[' : c == ')' ? ']' : c;
        }
        if (!first) out += ", ";
        first = false;
        out += "\"" + name + "\": " + value;
    }
    return out + "}}";
}

}  // namespace ctrl_test
