// Method calls by name: dispatch by receiver kind, the readers of method
// arguments and conjugate of numbers.
#include "internal.h"
#include "kz/py.h"
#include "kz/pyre.h"
#include "kz/pysym.h"

namespace kz {

namespace {

// Real numbers are their own conjugate and come back unchanged, except that a Bool becomes the
// integer 0 or 1.
PyResult conjugate(const PyValue& x) {
    switch (x.kind()) {
    case Kind::Bool: return PyValue::from_int(x.as_bool() ? 1 : 0);
    // Flipping the sign makes an imaginary part 0.0 into -0.0.
    case Kind::Complex: return PyValue::from_complex(x.re(), -x.im());
    default: return x;
    }
}

}  // namespace

// `i` counts from 0. `method` serves only for the error text; arguments after position i are not
// looked at.
PyResult required_arg(std::span<const PyValue> args, std::size_t i, std::string_view method) {
    if (args.size() <= i) return type_error(std::string(method) + "() missing an argument");
    return args[i];
}

// The result is a view into the argument's own text, so it must not be used after the arguments
// are gone.
Result<std::string_view> text_arg(std::span<const PyValue> args, std::size_t i) {
    if (args.size() <= i) return type_error("missing argument");
    if (!args[i].is(Kind::Str)) return type_error("a str is required");
    return std::string_view(args[i].str());
}

// Callers work out the size of a result first and ask here before building it, so an oversized
// text is refused without being allocated.
Status check_text_size(std::size_t bytes) {
    if (bytes > kMaxMethodTextBytes)
        return unsupported_error("a text beyond " + std::to_string(kMaxMethodTextBytes) + " bytes");
    return ok_status();
}

// The kind of the receiver picks the method table, and that table resolves the name. Numbers have
// just conjugate; kinds and names that break out of the switch share the unsupported error at the
// end.
PyResult call_method(const PyValue& receiver, std::string_view name, std::span<const PyValue> args) {
    switch (receiver.kind()) {
    case Kind::Bool:
    case Kind::Int:
    case Kind::BigInt:
    case Kind::Float:
    case Kind::Fraction:
    case Kind::Complex:
        if (name == "conjugate") return conjugate(receiver);
        break;
    case Kind::Str: return str_method(receiver, name, args);
    case Kind::List: return list_method(receiver, name, args);
    case Kind::Tuple: return tuple_method(receiver, name, args);
    case Kind::Dict: return dict_method(receiver, name, args);
    case Kind::Set: return set_method(receiver, name, args);
    case Kind::Pattern: return pattern_method(receiver, name, args);
    case Kind::Match: return match_method(receiver, name, args);
    case Kind::Expr:
    case Kind::Poly: return sym_call_method(receiver, name, args);
    case Kind::None:
    case Kind::Function:
    case Kind::Mpf: break;
    }
    return unsupported_error("method ." + std::string(name));
}

}  // namespace kz
