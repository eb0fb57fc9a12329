#include <gtest/gtest.h>

#include "ctrl/lib.h"
#include "kz/pack.h"

namespace {

TEST(ControlPack, TheEmbeddedPackLoads) {
    auto r = kz::load_pack(ctrl::control_pack_text());
    ASSERT_TRUE(r.ok()) << r.error();
    const kz::Model& m = r.value();
    EXPECT_EQ(m.model, "control_systems");
    EXPECT_EQ(m.distribution, "control-systems-kestro");
    EXPECT_EQ(m.version, ctrl::kModelVersion);
    EXPECT_EQ(m.kinds.size(), 51u);
    EXPECT_TRUE(m.relations.empty());
    EXPECT_EQ(m.kinds.at("angular_frequency").unit, "rad/s");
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
        if (kind.unit == "1") continue;
        auto unit = kz::parse_unit(kind.unit);
        ASSERT_TRUE(unit.ok()) << name << ": " << unit.error();
        EXPECT_EQ(unit.value().dim, kind.dim) << name;
    }
}

}  // namespace
