// libFuzzer target for the expression parser: any bytes are either refused
// with a one-line message or read into an expression that is defined, prints
// and evaluates. (No round trip: printed texts hold E and Abs, which the
// parser does not read.)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "kz/pysym.h"
#include "kz/symparse.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "expr_fuzz: %s\n%s\n", what, detail.c_str());
    std::abort();
}

std::optional<double> symbol_value(std::string_view name) {
    if (name == "x") return 0.5;
    if (name == "y") return -1.25;
    if (name == "z") return 3.0;
    if (name == "t") return 2.0;
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    auto parsed = kz::parse_expression(input);
    if (!parsed.ok()) {
        const std::string& message = parsed.error();
        if (message.empty()) fail("empty refusal", message);
        if (message.find('\n') != std::string::npos) fail("refusal of more than one line", message);
        return 0;
    }
    const kz::SymExpr& e = parsed.value();
    if (kz::expr_has_undefined(e)) fail("accepted an undefined expression", kz::expr_to_text(e));
    const std::string text = kz::expr_to_text(e);
    if (text.empty()) fail("empty text", text);
    (void)kz::expr_evalf(e);
    (void)kz::expr_evalf(e, symbol_value);
    (void)kz::expr_numeric(e);
    return 0;
}
