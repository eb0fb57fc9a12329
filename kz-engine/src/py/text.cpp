// The repr and str texts of values, quoted texts and the diagnostic text of
// an error.
#include <algorithm>
#include <cmath>

#include "kz/num.h"
#include "kz/py.h"
#include "kz/pympf.h"
#include "kz/pyre.h"
#include "kz/pysym.h"
#include "kz/sym.h"

namespace kz {

namespace {

// Values become text by one switch on the kind, value_repr. Containers go on to a ReprWriter,
// which recurses through nested containers itself and hands each other element back to value_repr.
// The writer keeps the path of open containers, which stops both cycles and excessive depth; the
// checked functions turn excessive depth into an error, the plain ones write a marker. The str
// functions treat strings and fractions differently at the top level alone, so elements inside a
// container keep their repr form. The diagnostic text of an error is built separately, with
// escapes of its own.
const char kHex[] = "0123456789abcdef";

std::string complex_repr(double re, double im) {
    std::string ims = complex_part_text(im);
    // A real part of 0.0 is left out, but -0.0 compares equal to 0.0 and is kept, which is why the
    // sign bit is tested too.
    if (re == 0.0 && !std::signbit(re)) return ims + "j";
    // The imaginary text follows the real one directly, so it needs a sign of its own to separate
    // the two.
    if (ims.empty() || ims[0] != '-') ims = "+" + ims;
    return "(" + complex_part_text(re) + ims + "j)";
}

// The containers being written, the innermost last: a container met again
// inside itself is written as its marker, [...], (...), {...} or set(...),
// and so is one nested deeper than kMaxValueDepth unless `checked` makes
// that a failure.
struct ReprWriter {
    // Non-owning pointers compared by address: two equal but separate lists are no recursion, and
    // one list that occurs twice side by side is written in full both times.
    std::vector<const Payload*> open;
    bool checked = false;
    bool too_deep = false;

    void write(std::string& out, const PyValue& v);
    void join(std::string& out, const std::vector<PyValue>& items) {
        for (std::size_t i = 0; i < items.size() && !too_deep; ++i) {
            if (i) out += ", ";
            write(out, items[i]);
        }
    }
};

const char* recursion_marker(Kind k) {
    switch (k) {
    case Kind::List: return "[...]";
    case Kind::Tuple: return "(...)";
    case Kind::Set: return "set(...)";
    default: return "{...}";
    }
}

void ReprWriter::write(std::string& out, const PyValue& v) {
    const Kind k = v.kind();
    if (k != Kind::List && k != Kind::Tuple && k != Kind::Dict && k != Kind::Set) {
        out += value_repr(v);
        return;
    }
    const Payload* self = v.payload();
    const bool inside_itself = std::find(open.begin(), open.end(), self) != open.end();
    // A cycle is not a failure even when `checked` is set: it gets its marker, and just real
    // nesting beyond the limit sets the flag.
    if (checked && !inside_itself && open.size() >= kMaxValueDepth) too_deep = true;
    if (inside_itself || open.size() >= kMaxValueDepth) {
        out += recursion_marker(k);
        return;
    }
    open.push_back(self);
    switch (k) {
    case Kind::List:
        out += "[";
        join(out, v.items());
        out += "]";
        break;
    case Kind::Tuple:
        out += "(";
        join(out, v.items());
        // A single element needs the trailing comma, (1,), since (1) would read as a parenthesised
        // value.
        out += v.items().size() == 1 ? ",)" : ")";
        break;
    case Kind::Set:
        // "{}" would read as an empty dict. The break leaves the switch only, so the pop below
        // still runs.
        if (v.items().empty()) {
            out += "set()";
            break;
        }
        out += "{";
        join(out, v.items());
        out += "}";
        break;
    default: {
        out += "{";
        bool first = true;
        for (const auto& [key, x] : v.pairs()) {
            if (too_deep) break;
            if (!first) out += ", ";
            first = false;
            write(out, key);
            out += ": ";
            write(out, x);
        }
        out += "}";
    }
    }
    // Each path past the push has to come through here, or a later sibling holding the same
    // container would be taken for a cycle.
    open.pop_back();
}

std::string container_repr(const PyValue& v, bool checked, bool& too_deep) {
    ReprWriter writer;
    writer.checked = checked;
    std::string out;
    writer.write(out, v);
    too_deep = writer.too_deep;
    return out;
}

bool is_container(const PyValue& v) {
    return v.is(Kind::List) || v.is(Kind::Tuple) || v.is(Kind::Dict) || v.is(Kind::Set);
}

}  // namespace

std::string text_repr(std::string_view s) {
    const bool has_single = s.find('\'') != std::string_view::npos;
    const bool has_double = s.find('"') != std::string_view::npos;
    // Double quotes are chosen just when they save escaping: it's becomes "it's", while a text
    // with both kinds of quote stays in single quotes with \' inside.
    const char quote = (has_single && !has_double) ? '"' : '\'';
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back(quote);
    for (char ch : s) {
        // Without the cast, bytes from 0x80 up could be negative and pass the control character
        // test; as it is, UTF-8 sequences are copied through unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c == static_cast<unsigned char>(quote)) {
                out.push_back('\\');
                out.push_back(ch);
            } else if (c < 0x20 || c == 0x7f) {
                out += "\\x";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 15]);
            } else {
                out.push_back(ch);
            }
        }
    }
    out.push_back(quote);
    return out;
}

std::string value_repr(const PyValue& v) {
    switch (v.kind()) {
    case Kind::None: return "None";
    case Kind::Bool: return v.as_bool() ? "True" : "False";
    case Kind::Int: return int_to_text(v.as_int());
    case Kind::BigInt: {
        auto t = bigint_to_text(v.bigint());
        if (t.ok()) return t.value();
        // This function has no way to report an error, so an integer whose decimal text is refused
        // is described by its bit length instead.
        return "<int of " + std::to_string(mpz_sizeinbase(v.bigint().get_mpz_t(), 2)) + " bits>";
    }
    case Kind::Float: return float_repr(v.as_float());
    case Kind::Complex: return complex_repr(v.re(), v.im());
    case Kind::Fraction:
        return "Fraction(" + v.rational().get_num().get_str() + ", " + v.rational().get_den().get_str() + ")";
    case Kind::Str: return text_repr(v.str());
    case Kind::List:
    case Kind::Tuple:
    case Kind::Dict:
    case Kind::Set: {
        // Required by the signature; it stays false because the writer sets it in checked mode
        // alone.
        bool too_deep = false;
        return container_repr(v, false, too_deep);
    }
    case Kind::Function: return "<function>";
    case Kind::Pattern: return pattern_value_repr(v);
    case Kind::Match: return match_value_repr(v);
    case Kind::Expr: return expr_value_text(v);
    case Kind::Poly: return poly_value_repr(v);
    // The text goes through a double, so digits beyond double precision do not show.
    case Kind::Mpf: return "mpf('" + float_repr(mpf_value_to_float(v)) + "')";
    }
    return "";
}

std::string value_str(const PyValue& v) {
    if (v.is(Kind::Str)) return v.str();
    if (v.is(Kind::Fraction)) {
        const Rational& r = v.rational();
        // A whole fraction is written as an integer, 3, and others as 3/4, unlike the Fraction(3,
        // 4) of value_repr.
        if (r.get_den() == 1) return r.get_num().get_str();
        return r.get_num().get_str() + "/" + r.get_den().get_str();
    }
    return value_repr(v);
}

Result<std::string> value_repr_checked(const PyValue& v) {
    if (!is_container(v)) return value_repr(v);
    bool too_deep = false;
    std::string out = container_repr(v, true, too_deep);
    if (too_deep) return too_deep_error();
    return out;
}

Result<std::string> value_str_checked(const PyValue& v) {
    // Containers have the same str and repr, so the depth check is shared.
    if (is_container(v)) return value_repr_checked(v);
    return value_str(v);
}

std::string error_kind_debug(const ErrorKind& e) {
    // Indexed by the kind's numeric value: the order must match the enumerators of ErrorKind.
    static const char* const names[] = {"Value", "ZeroDivision", "Overflow",    "Type",
                                        "Key",   "Index",        "Unsupported", "Other"};
    std::string out = names[e.kind];
    // These kinds are written as the bare name, without their message.
    if (e.kind == ErrorKind::ZeroDivision || e.kind == ErrorKind::Overflow || e.kind == ErrorKind::Index) return out;
    out += "(\"";
    // Escapes of a diagnostic text: quotes and backslashes, the common
    // controls, and \u{...} for other non-printable characters.
    for (char ch : e.message) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\0': out += "\\0"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                out += "\\u{";
                if (c >= 16) out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 15]);
                out += "}";
            } else {
                out.push_back(ch);
            }
        }
    }
    out += "\")";
    return out;
}

}  // namespace kz
