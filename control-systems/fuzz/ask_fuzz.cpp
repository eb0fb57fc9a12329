// libFuzzer target for the question reader on the control model: any bytes
// give an answer record that is a JSON object with a known outcome, that
// writes as JSON reading back to the same value, and that is never an
// internal error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kz/ask.h"
#include "kz/json.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "ask_fuzz: %s\n%s\n", what, detail.c_str());
    std::abort();
}

bool known_outcome(std::string_view o) {
    for (const char* k : {"SOLVED", "NEEDS_INPUT", "INVALID_INPUT", "OUT_OF_SCOPE", "AMBIGUOUS", "UNRECOGNIZED_FORMAT"})
        if (o == k) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view question(reinterpret_cast<const char*>(data), size);
    const kz::json::Value record = kz::ask(ctrl::control_model(), question);
    const std::string text = kz::json::write(record);
    if (!record.is_object()) fail("the record is not an object", text);
    const kz::json::Value* outcome = record.find("outcome");
    if (!outcome || !outcome->is_string()) fail("the record has no outcome", text);
    if (!known_outcome(outcome->as_string())) fail("unknown outcome", text);
    if (text.find("INTERNAL_ERROR") != std::string::npos) fail("an internal error", text);
    auto back = kz::json::parse(text);
    if (!back.ok()) fail("the record's text is not JSON", back.error().text() + "\n" + text);
    if (!(back.value() == record)) fail("the record's text reads back to another value", text);
    return 0;
}
