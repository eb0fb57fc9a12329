#include "kz/panic.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PanicDeathTest, WritesTheMessageAndEndsTheProcess) {
    EXPECT_DEATH(kz::panic("the bundled model data is valid: \"no kinds\""),
                 "panicked: the bundled model data is valid: \"no kinds\"");
}

TEST(PanicDeathTest, TheHookSeesTheMessageFirst) {
    EXPECT_DEATH(
        {
            kz::set_panic_hook([](std::string_view m) { fprintf(stderr, "hook saw %s\n", std::string(m).c_str()); });
            kz::panic("broken");
        },
        "hook saw broken\npanicked: broken");
}

}  // namespace
