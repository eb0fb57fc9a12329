/*
 * Exercises the panic path: the installed hook runs first with the message, then a Panic exception
 * is thrown, and if nothing catches it the process ends. Death tests cover the uncaught cases in a
 * child process; the others catch the exception and look at what the hook saw. The hook outlives a
 * single test, so a test that replaces it in the parent must put the old one back before the
 * locals it captured go away.
 */
#include "kz/panic.h"

#include <gtest/gtest.h>

#include "kz/result.h"

#include <string>
#include <thread>

namespace {

TEST(PanicDeathTest, UncaughtItWritesTheMessageAndEndsTheProcess) {
    // The noexcept lambda turns the escaping exception into termination; without it the death test
    // would see a throw, not a death.
    EXPECT_DEATH([]() noexcept { kz::panic("the bundled model data is valid: \"no kinds\""); }(),
                 "panicked: the bundled model data is valid: \"no kinds\"");
    // Also on another thread.
    EXPECT_DEATH(std::thread([] { kz::panic("on a thread"); }).join(), "panicked: on a thread");
}

TEST(PanicDeathTest, TheHookSeesTheMessageFirstAndMayCallTheOneItReplaced) {
    EXPECT_DEATH(
        {
            static kz::PanicHook previous;
            previous = kz::set_panic_hook([](std::string_view m) {
                // The variable previous is static, so this lambda can use it without a capture.
                fprintf(stderr, "hook saw %s\n", std::string(m).c_str());
                previous(m);
            });
            []() noexcept { kz::panic("broken"); }();
        },
        "hook saw broken\npanicked: broken");
}

TEST(Panic, IsThrownAfterTheHookAndCanBeCaught) {
    std::string seen;
    const kz::PanicHook previous = kz::set_panic_hook([&](std::string_view m) { seen = std::string(m); });
    std::string caught;
    try {
        kz::panic("a defect");
    } catch (const kz::Panic& p) {
        caught = p.message();
        EXPECT_STREQ(p.what(), "a defect");
    }
    EXPECT_EQ(seen, "a defect");
    EXPECT_EQ(caught, "a defect");
    // A Panic is a std::exception.
    EXPECT_THROW((void)kz::Result<int>(kz::index_error()).value(), std::exception);
    // Putting the default back returns the hook that was installed.
    kz::PanicHook mine = kz::set_panic_hook(previous);
    ASSERT_TRUE(mine);
    seen.clear();
    mine("direct");
    EXPECT_EQ(seen, "direct");
    kz::set_panic_hook({});
}

// Panics from a known line of this file.
constexpr unsigned kPanicLine = __LINE__ + 1;
[[noreturn]] void panic_at_known_line() { kz::panic("broken"); }

// kPanicLine is worked out from its own line, so the function that panics must stay on the line
// directly below it, with nothing in between.
TEST(Panic, TheHookReadsTheCallersLocation) {
    std::string file;
    unsigned line = 0;
    const kz::PanicHook previous = kz::set_panic_hook([&](std::string_view) {
        file = kz::panic_location().file;
        line = kz::panic_location().line;
    });
    EXPECT_THROW(panic_at_known_line(), kz::Panic);
    // The hook writes to the two locals, so it has to go before they do.
    kz::set_panic_hook(previous);
    EXPECT_TRUE(file.ends_with("panic_test.cpp")) << file;
    EXPECT_EQ(line, kPanicLine);
}

TEST(PanicDeathTest, ReadingTheOtherSideOfAResultIsADefect) {
    const kz::Result<int> error = kz::value_error("no");
    const kz::Result<int> value = 1;
    // The expected messages are regular expressions, hence the escaped parentheses.
    EXPECT_DEATH([&]() noexcept { (void)error.value(); }(), "panicked: Result::value\\(\\) of an error");
    EXPECT_DEATH([]() noexcept { (void)kz::Result<int>(kz::index_error()).value(); }(),
                 "panicked: Result::value\\(\\) of an error");
    EXPECT_DEATH([&]() noexcept { (void)value.error(); }(), "panicked: Result::error\\(\\) of a value");
}

}  // namespace
