// UTF-8 encoding of single code points.
#pragma once

#include <unicode/utf8.h>

#include <cstdint>
#include <string>

namespace kz {

// Appends the UTF-8 bytes of code point c; a value that is no Unicode scalar
// value (negative, a surrogate, beyond U+10FFFF) is written as U+FFFD.
inline void append_utf8(std::string& out, std::int32_t c) {
    if (c < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    std::uint8_t buf[U8_MAX_LENGTH];
    std::int32_t n = 0;
    U8_APPEND_UNSAFE(buf, n, c);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

}  // namespace kz
