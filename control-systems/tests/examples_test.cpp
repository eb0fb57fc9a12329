// Every procedure entry of the embedded pack against the dispatcher: the
// same inputs in the same order, and its structured example answered.
#include <set>
#include <string>

#include "ctrl/model.h"
#include "ctrl/procedures.h"
#include "kz/pack.h"
#include "procedure_requests.h"

namespace {

TEST(PackEntries, MatchTheDispatcherRows) {
    const kz::Model& m = ctrl::control_model();
    std::set<std::string> seen;
    for (const kz::ProcedureSpec& p : m.procedures) {
        EXPECT_TRUE(seen.insert(p.key).second) << "duplicate entry " << p.key;
        const ctrl::ProcedureRow* row = ctrl::find_procedure_row(p.key);
        ASSERT_NE(row, nullptr) << p.key;
        EXPECT_NE(row->compute, nullptr) << p.key << " has a pack entry but no compute function";
        ASSERT_EQ(row->inputs.size(), p.inputs.size()) << p.key;
        for (std::size_t i = 0; i < p.inputs.size(); ++i) {
            EXPECT_EQ(p.inputs[i].symbol, row->inputs[i].symbol) << p.key << " input " << i;
            EXPECT_EQ(!p.inputs[i].required, row->inputs[i].default_value.has_value())
                << p.key << " " << p.inputs[i].symbol;
        }
    }
    // A built compute function without its pack entry cannot be reached.
    for (const ctrl::ProcedureRow& row : ctrl::procedure_table())
        if (row.compute) {
            EXPECT_TRUE(seen.count(row.key)) << row.key << " is built but has no pack entry";
        }
}

TEST(PackEntries, EveryStructuredExampleSolves) {
    for (const kz::ProcedureSpec& p : ctrl::control_model().procedures) {
        auto request = ctrl_test::example_request(p.structured_example);
        ASSERT_TRUE(request) << p.key << ": " << p.structured_example;
        kz::Answer a = ctrl_test::ask(*request);
        EXPECT_EQ(a.outcome, "SOLVED") << p.key << ": " << *request << "\n" << a.message;
    }
}

TEST(PackEntries, AllProceduresAreBuilt) {
    // Every entry the group files contribute to the compiled pack is loaded and has its dispatcher row.
    const auto pack = kz::json::parse(ctrl::control_pack_text());
    ASSERT_TRUE(pack.ok());
    const std::size_t written = pack.value().find("procedures")->items().size();
    EXPECT_EQ(ctrl::control_model().procedures.size(), written);
    EXPECT_EQ(ctrl::procedure_table().size(), written);
    for (const ctrl::ProcedureRow& row : ctrl::procedure_table()) EXPECT_NE(row.compute, nullptr) << row.key;
}

TEST(PackEntries, ExampleReader) {
    EXPECT_EQ(*ctrl_test::example_request("solve('ctrl_x', A=[[0, 1], [-2, -3]], b=(1, 2), c='PID', t=0.5)"),
              R"({"key": "ctrl_x", "inputs": {"A": [[0, 1], [-2, -3]], "b": [1, 2], "c": "PID", "t": 0.5}})");
    EXPECT_EQ(*ctrl_test::example_request("solve('ctrl_y')"), R"({"key": "ctrl_y", "inputs": {}})");
    EXPECT_FALSE(ctrl_test::example_request("ctrl_y(a=1)"));
}

}  // namespace
