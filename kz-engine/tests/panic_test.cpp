#include "kz/panic.h"

#include <gtest/gtest.h>

#include "kz/result.h"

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

// Panics from a known line of this file.
constexpr unsigned kPanicLine = __LINE__ + 1;
[[noreturn]] void panic_at_known_line() { kz::panic("broken"); }

TEST(PanicDeathTest, TheHookReadsTheCallersLocation) {
    EXPECT_DEATH(
        {
            kz::set_panic_hook([](std::string_view) {
                fprintf(stderr, "at %s line %u\n", kz::panic_location().file, kz::panic_location().line);
            });
            panic_at_known_line();
        },
        "panic_test.cpp line " + std::to_string(kPanicLine) + "\npanicked: broken");
}

TEST(PanicDeathTest, ReadingTheOtherSideOfAResultIsADefect) {
    const kz::Result<int> error = kz::value_error("no");
    const kz::Result<int> value = 1;
    EXPECT_DEATH((void)error.value(), "panicked: Result::value\\(\\) of an error");
    EXPECT_DEATH((void)kz::Result<int>(kz::index_error()).value(), "panicked: Result::value\\(\\) of an error");
    EXPECT_DEATH((void)value.error(), "panicked: Result::error\\(\\) of a value");
}

}  // namespace
