// The checked procedure call: the first run's result becomes an outcome, and
// a first run that gave its outputs is repeated on the inputs read back from
// the request; the largest difference between the runs is the residual.
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "ctrl/lib.h"
#include "ctrl/procedures.h"
#include "kz/json.h"
#include "kz/num.h"
#include "kz/pympf.h"

namespace ctrl {

using kz::ErrorKind;
using kz::Kind;
using kz::PyResult;
using kz::PyValue;

namespace {

bool debug_set() { return std::getenv("KZ_DEBUG") != nullptr; }

// One diagnostic line on standard error, written whole. A closed or broken
// standard error must not end the process, so SIGPIPE is ignored from the
// first line on.
void debug_line(const std::string& line) {
    static std::once_flag ignore_sigpipe;
    std::call_once(ignore_sigpipe, [] { std::signal(SIGPIPE, SIG_IGN); });
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// The residual in the shortest text that reads back to it, without an
// exponent and without a trailing decimal point; "NaN" for not-a-number.
std::string residual_text(double x) { return std::isnan(x) ? "NaN" : kz::plain_decimal(x); }

// The second run on the inputs read back from the request dict. An error
// other than Unsupported makes the check's result infinite.
PyResult second_run(const ProcedureRow& binding, const PyValue& request) {
    std::vector<PyValue> values;
    for (const ProcedureInput& in : binding.inputs) {
        const PyValue key = kz::new_str(in.symbol);
        PyResult v = in.default_value
                         ? kz::call_method(request, "get", std::vector<PyValue>{key, in.default_value->value()})
                         : kz::value_getitem(request, key);
        if (!v.ok()) return std::move(v).error();
        values.push_back(std::move(v).value());
    }
    return binding.compute(values);
}

// Compares the second result with the first dict, output by output.
PyResult compare(const PyValue& first, const PyValue& second) {
    PyValue residual = PyValue::from_float(0.0);
    KZ_TRY(PyValue items, kz::call_method(second, "items", {}));
    KZ_TRY(kz::SeqIter it, kz::seq_iter_new(items));
    while (auto item = kz::seq_iter_next(it)) {
        KZ_TRY(std::vector<PyValue> kv, kz::value_to_vec(*item));
        if (kv.size() != 2) return kz::value_error("unpack");
        KZ_TRY(bool known, kz::value_contains(first, kv[0]));
        if (!known) return get_inf();
        KZ_TRY(PyValue a, kz::value_getitem(first, kv[0]));
        KZ_TRY(PyValue d, result_difference(a, kv[1]));
        const PyValue pair[] = {residual, d};
        KZ_TRY(residual, kz::builtin_min_max(pair, true));
    }
    return residual;
}

// Whether every number in an output shows as a finite number in the answer:
// floats, the parts of complex values, and fractions and multi-precision
// values by their float values, inside lists, tuples, sets and dict values
// too. Texts, truth values, None and integers hold no number that can
// overflow.
bool shows_finite(const PyValue& output) {
    std::vector<PyValue> pending{output};
    while (!pending.empty()) {
        const PyValue v = std::move(pending.back());
        pending.pop_back();
        switch (v.kind()) {
        case Kind::Float:
            if (!std::isfinite(v.as_float())) return false;
            break;
        case Kind::Complex:
            if (!std::isfinite(v.re()) || !std::isfinite(v.im())) return false;
            break;
        case Kind::Fraction:
            if (!std::isfinite(kz::fraction_to_float(v.rational()))) return false;
            break;
        case Kind::Mpf:
            if (!std::isfinite(kz::mpf_value_to_float(v))) return false;
            break;
        case Kind::List:
        case Kind::Tuple:
        case Kind::Set:
            for (const PyValue& item : v.items()) pending.push_back(item);
            break;
        case Kind::Dict:
            for (const auto& pair : v.pairs()) pending.push_back(pair.second);
            break;
        default: break;
        }
    }
    return true;
}

// Whether an output is an infinity that its procedure means: a float +inf or
// -inf (never NaN) of an output the row lists as possibly infinite.
bool meant_infinity(const ProcedureRow& binding, const PyValue& key, const PyValue& value) {
    if (!value.is(Kind::Float) || !std::isinf(value.as_float()) || !key.is(Kind::Str)) return false;
    return std::find(binding.infinite_outputs.begin(), binding.infinite_outputs.end(), key.str()) !=
           binding.infinite_outputs.end();
}

// Whether a failed first run failed because its float arithmetic left the
// range of doubles. The compute functions validate their inputs as finite
// numbers, so a division by zero (a divisor that underflowed), an overflow (a
// power, an exponential, the modulus of a complex value, an infinity turned
// into an integer or a fraction), a NaN (inf - inf, 0 * inf) that had to be
// ordered or converted, and a math function handed such a value outside its
// domain all come from intermediate values beyond that range. These are
// refusals the user can act on by scaling the problem; every other failure
// (type, key and index errors, the work limit) stays a defect.
bool left_float_range(const ErrorKind& e) {
    switch (e.kind) {
    case ErrorKind::ZeroDivision:
    case ErrorKind::Overflow: return true;
    case ErrorKind::Unsupported: return e.message == "nan" || e.message == "nan or not a number";
    case ErrorKind::Value:
        return e.message == "math domain error" || e.message == "cannot convert float NaN to integer" ||
               e.message == "cannot convert NaN to integer ratio";
    default: return false;
    }
}

}  // namespace

kz::ProcedureOutcome run_checked(const ProcedureRow& binding, PyResult first, const kz::CoercedInputs& inputs) {
    if (!first.ok()) {
        const ErrorKind& e = first.error();
        if (left_float_range(e)) return kz::ProcedureOutcome::refused(kBeyondFloatRange);
        if (e.kind == ErrorKind::Value) return kz::ProcedureOutcome::refused(e.message);
        if (debug_set()) debug_line("internal error: " + kz::error_kind_debug(e) + "\n");
        return kz::ProcedureOutcome::failed();
    }
    const PyValue dict = std::move(first).value();
    if (!dict.is(Kind::Dict)) return kz::ProcedureOutcome::failed();
    // A result that overflowed or is not a number is never shown as solved:
    // both runs would agree on it, so the check could not catch it.
    for (const auto& [k, v] : dict.pairs())
        if (!shows_finite(v) && !meant_infinity(binding, k, v))
            return kz::ProcedureOutcome::refused(kz::value_str(k) + " is not a finite number for these inputs");

    std::vector<kz::OutputEntry> values;
    values.reserve(dict.pairs().size());
    for (const auto& [k, v] : dict.pairs()) {
        kz::Result<kz::json::Value> json = kz::value_to_json_checked(v);
        if (!json.ok()) {
            if (debug_set()) debug_line("internal error: " + kz::error_kind_debug(json.error()) + "\n");
            return kz::ProcedureOutcome::failed();
        }
        values.push_back({kz::value_str(k), std::move(json).value()});
    }

    std::vector<kz::DictPair> pairs;
    pairs.reserve(inputs.size());
    for (const auto& [symbol, coerced] : inputs) pairs.emplace_back(kz::new_str(symbol), kz::coerced_to_value(coerced));
    const PyValue request = kz::new_dict(std::move(pairs));

    PyResult check = [&]() -> PyResult {
        PyResult second = second_run(binding, request);
        if (!second.ok()) {
            if (second.error().kind == ErrorKind::Unsupported) return std::move(second).error();
            return get_inf();
        }
        return compare(dict, second.value());
    }();

    double residual = std::numeric_limits<double>::quiet_NaN();
    std::optional<ErrorKind> check_error;
    if (check.ok()) {
        auto f = kz::value_to_float(check.value());
        if (f.ok())
            residual = f.value();
        else
            check_error = f.error();
    } else {
        check_error = check.error();
    }
    if (check_error && debug_set()) debug_line("check error: " + kz::error_kind_debug(*check_error) + "\n");
    if (debug_set() && !(residual <= 1e-9)) debug_line("check failed: residual " + residual_text(residual) + "\n");
    return kz::ProcedureOutcome::solved(std::move(values), residual);
}

}  // namespace ctrl
