// The per-thread run cache that lets the figures of a solved request start
// from its answer.
#include "kz/figures.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

kz::json::Value request(const std::string& text) {
    auto r = kz::json::parse(text);
    EXPECT_TRUE(r.ok()) << text;
    return r.ok() ? r.value() : kz::json::Value();
}

kz::Answer answer(const char* outcome, double value) {
    kz::Answer a;
    a.outcome = outcome;
    a.value = value;
    return a;
}

TEST(RunCache, HoldsTheLastSolvedRunOfTheThread) {
    const auto first = request(R"({"key":"k","inputs":{"a":"1"},"target":null})");
    const auto second = request(R"({"inputs":{"a":"2"},"key":"k"})");
    EXPECT_FALSE(kz::cached_run(first));

    kz::remember_run(first, answer("SOLVED", 3.0), 17);
    auto hit = kz::cached_run(first);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->key, R"(["k",{"a":"1"},null])");
    EXPECT_EQ(hit->answer.value, 3.0);
    EXPECT_EQ(hit->work, 17u);
    // the member order of the request does not matter, its values do
    EXPECT_TRUE(kz::cached_run(request(R"({"target":null,"inputs":{"a":"1"},"key":"k"})")));
    EXPECT_FALSE(kz::cached_run(second));
    EXPECT_FALSE(kz::cached_run(request(R"({"key":"k","inputs":{"a":1},"target":null})")));
    // a hit leaves the entry in place
    EXPECT_TRUE(kz::cached_run(first));

    kz::remember_run(second, answer("SOLVED", 4.0), 5);
    EXPECT_FALSE(kz::cached_run(first));
    EXPECT_EQ(kz::cached_run(second)->answer.value, 4.0);

    // another thread has a cache of its own
    bool other_hit = true;
    std::thread([&] { other_hit = kz::cached_run(second).has_value(); }).join();
    EXPECT_FALSE(other_hit);

    // any run that is not solved empties the cache
    kz::remember_run(first, answer("INVALID_INPUT", 0.0), 1);
    EXPECT_FALSE(kz::cached_run(first));
    EXPECT_FALSE(kz::cached_run(second));
}

}  // namespace
