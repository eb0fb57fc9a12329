// libFuzzer target for the JSON module: whatever parses must survive a
// write -> parse -> write cycle with the same value and the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kz/json.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "json_fuzz: %s\nwritten text: %s\n", what, text.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    kz::json::ParseResult first = kz::json::parse(input);
    if (!first.ok()) return 0;

    std::string written = kz::json::write(first.value());
    kz::json::ParseResult second = kz::json::parse(written);
    if (!second.ok()) fail(second.error().text().c_str(), written);
    if (!(second.value() == first.value())) fail("re-parsed value differs", written);
    if (kz::json::write(second.value()) != written) fail("second write differs", written);
    return 0;
}
