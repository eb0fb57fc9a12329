// Arithmetic operators + - * / on values, unary minus, abs, in-place
// addition, and the per-thread work budget that the counted operators charge.
#include <cmath>
#include <limits>

#include "internal.h"
#include "kz/py.h"
#include "kz/pymath.h"
#include "kz/pympf.h"
#include "kz/pysym.h"

namespace kz {

namespace {

// Runs each binary operator through one dispatcher, arith, which charges one unit to a per-thread
// budget and then tries the operand kinds in a fixed order, from mpf and symbolic values down to
// plain floats. A rule either answers or lets the next one try, and a pair that no rule takes is a
// type error, so the order of the tests is part of the behaviour. Exact integer and rational rules
// come before the float rule, which would round. Negation and abs switch on the kind themselves
// and do not charge. Nothing here resets the counter, so a limit is compared with the thread's
// running total.
struct BudgetState {
    // Units charged on this thread so far. Setting or clearing a limit leaves it alone, so a limit
    // is an absolute total: to allow 1000 more units, pass used() + 1000.
    std::uint64_t counter = 0;
    // The largest value stands for no limit.
    std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
    // Stays set after a refused charge until take_exceeded or set_limit resets it, so the refusal
    // can still be noticed after its error has been handled elsewhere.
    bool exceeded = false;
};

// One budget per thread, so charging needs no lock and the work of one thread does not count
// against another.
thread_local BudgetState g_budget;

enum class Op { Add, Sub, Mul, Div };

const char* op_text(Op op) {
    switch (op) {
    case Op::Add: return "+";
    case Op::Sub: return "-";
    case Op::Mul: return "*";
    case Op::Div: return "/";
    }
    return "?";
}

bool is_integer(const PyValue& v) { return v.is_small_int() || v.is(Kind::BigInt); }
// Fraction and Complex are left out because arith settles them before it reaches the float rule.
bool is_real(const PyValue& v) { return is_integer(v) || v.is(Kind::Float) || v.is(Kind::Mpf); }
bool is_symbolic(const PyValue& v) { return v.is(Kind::Expr) || v.is(Kind::Poly); }
bool is_list_or_set(const PyValue& v) { return v.is(Kind::List) || v.is(Kind::Set); }

// The sign does not count: 8 and -8 both have 4 bits. Zero is tested apart because mpz_sizeinbase
// gives 1 for it.
std::uint64_t bit_length(const BigInt& v) { return v == 0 ? 0 : mpz_sizeinbase(v.get_mpz_t(), 2); }

BigInt big_of(std::int64_t i) { return BigInt(static_cast<long>(i)); }

PyResult unsupported_operand(std::string_view op) { return type_error("unsupported operand for " + std::string(op)); }

// Two machine integers; an overflowing result is formed exactly.
PyResult small_int_arith(Op op, std::int64_t x, std::int64_t y) {
    // Op::Div must not get here, as the default branch multiplies; arith sends division elsewhere.
    std::int64_t r = 0;
    bool overflow = false;
    switch (op) {
    case Op::Add: overflow = __builtin_add_overflow(x, y, &r); break;
    case Op::Sub: overflow = __builtin_sub_overflow(x, y, &r); break;
    default: overflow = __builtin_mul_overflow(x, y, &r); break;
    }
    if (!overflow) return PyValue::from_int(r);
    // After an overflow r holds a wrapped value, so the operation is repeated from x and y.
    // 9223372036854775807 + 1 comes out as 9223372036854775808.
    const BigInt bx = big_of(x);
    const BigInt by = big_of(y);
    switch (op) {
    case Op::Add: return int_from_bigint(BigInt(bx + by));
    case Op::Sub: return int_from_bigint(BigInt(bx - by));
    default: return int_from_bigint(BigInt(bx * by));
    }
}

// Exact + - * with a big integer. A product that cannot fit the size limit is
// refused from the operands' sizes, before it is computed.
PyResult bigint_arith(Op op, const BigInt& x, const BigInt& y) {
    // A sum or difference is at most one bit longer than its longer operand, so the estimate below
    // is needed for products only.
    switch (op) {
    case Op::Add: return int_from_bigint(BigInt(x + y));
    case Op::Sub: return int_from_bigint(BigInt(x - y));
    default: break;
    }
    // Zero has bit length 0, which the estimate below cannot handle: for two zeros the unsigned 0
    // + 0 - 1 would wrap to a huge number.
    if (x == 0 || y == 0) return PyValue::from_int(0);
    // The product of an m-bit and an n-bit number has m + n - 1 or m + n bits: 4 * 4 = 16 takes 5,
    // 7 * 7 = 49 takes 6. The test uses the lower figure, so it refuses nothing that would fit,
    // and the checked conversion settles the remaining bit.
    if (bit_length(x) + bit_length(y) - 1 > kMaxIntegerBits) return unsupported_error("an integer beyond 64 bits");
    return int_from_bigint_checked(BigInt(x * y));
}

// Division is the one case that can fail, with the zero division error of complex_div.
Result<Complex> complex_arith(Op op, Complex x, Complex y) {
    const auto [a, b] = x;
    const auto [c, d] = y;
    switch (op) {
    case Op::Add: return Complex{a + c, b + d};
    case Op::Sub: return Complex{a - c, b - d};
    case Op::Mul: return Complex{a * c - b * d, a * d + b * c};
    case Op::Div: return complex_div(x, y);
    }
    return Complex{};
}

PyResult rational_arith(Op op, const Rational& x, const Rational& y) {
    switch (op) {
    case Op::Add: return PyValue::from_rational(Rational(x + y));
    case Op::Sub: return PyValue::from_rational(Rational(x - y));
    case Op::Mul: return PyValue::from_rational(Rational(x * y));
    case Op::Div:
        // GMP traps on a zero divisor instead of returning an error, so this test has to come
        // before the division.
        if (y == 0) return zero_division_error();
        return PyValue::from_rational(Rational(x / y));
    }
    return PyValue();
}

// Takes the pairs of reals that no exact rule has claimed, including two machine integers under /,
// so 7 / 2 gives 3.5. A finite sum or product too large for a double is passed on as an infinity,
// not as an error.
PyResult real_arith(Op op, const PyValue& a, const PyValue& b) {
    if (op == Op::Div) {
        // The divisor first: a zero divisor is refused before the dividend
        // is converted.
        KZ_TRY(double y, value_to_float(b));
        // This also catches -0.0, which compares equal to 0.0.
        if (y == 0.0) return zero_division_error();
        KZ_TRY(double x, value_to_float(a));
        return PyValue::from_float(x / y);
    }
    KZ_TRY(double x, value_to_float(a));
    KZ_TRY(double y, value_to_float(b));
    switch (op) {
    case Op::Add: return PyValue::from_float(x + y);
    case Op::Sub: return PyValue::from_float(x - y);
    default: return PyValue::from_float(x * y);
    }
}

// The items of a that equal no item of b, as a Set.
PyValue set_difference(const PyValue& a, const PyValue& b) {
    const std::vector<PyValue>& xs = a.items();
    const std::vector<PyValue>& ys = b.items();
    std::vector<PyValue> kept;
    // Items are matched with value_eq, which works across kinds, so a 1.0 in b removes a 1 from a.
    for (const auto& x : xs) {
        bool found = false;
        for (const auto& y : ys)
            if (value_eq(x, y)) {
                found = true;
                break;
            }
        if (!found) kept.push_back(x);
    }
    // When a is a List, kept may still hold duplicates: [1, 1, 2] - [2] keeps 1 twice, and
    // unique_items reduces that to the one item a Set may hold.
    return new_set(unique_items(kept));
}

// The size of `n` repetitions of `unit`, saturating instead of wrapping.
std::size_t repeated_size(std::size_t unit, std::int64_t n) {
    // A zero or negative count gives an empty result, not an error.
    if (n <= 0) return 0;
    std::size_t total = 0;
    // With a 64-bit size, 8 * 2**62 would wrap to 0 and pass for an empty result. The largest size
    // makes the caller's limit check see a huge request instead.
    if (__builtin_mul_overflow(unit, static_cast<std::uint64_t>(n), &total))
        return std::numeric_limits<std::size_t>::max();
    return total;
}

PyResult repeat_text(const std::string& s, std::int64_t n) {
    const std::size_t size = repeated_size(s.size(), n);
    // The check stands before the reserve, so a refused size allocates nothing.
    KZ_CHECK(check_text_size(size));
    std::string out;
    out.reserve(size);
    // Bounded by the size, so an empty text costs nothing whatever n is.
    while (out.size() < size) out += s;
    return new_str(out);
}

PyResult repeat_list(const std::vector<PyValue>& items, std::int64_t n) {
    const std::size_t size = repeated_size(items.size(), n);
    // As with texts, the size is checked before memory is reserved. It is a whole multiple of
    // items.size(), so the loop below ends exactly on it: 3 items repeated twice pass through 0, 3
    // and 6. An empty list gives size 0 and skips the loop.
    KZ_CHECK(check_sequence_size(size));
    std::vector<PyValue> out;
    out.reserve(size);
    while (out.size() < size) out.insert(out.end(), items.begin(), items.end());
    return new_list(std::move(out));
}

PyResult concat_items(Kind kind, const std::vector<PyValue>& xs, const std::vector<PyValue>& ys) {
    KZ_CHECK(check_sequence_size(xs.size() + ys.size()));
    std::vector<PyValue> out;
    out.reserve(xs.size() + ys.size());
    out.insert(out.end(), xs.begin(), xs.end());
    out.insert(out.end(), ys.begin(), ys.end());
    // Any kind other than List becomes a Tuple, so callers must pass one of these two.
    return kind == Kind::List ? new_list(std::move(out)) : new_tuple(std::move(out));
}

// The kind-specific rules: joining texts, lists and tuples with +, repeating
// texts and lists with *, and the exact quotient of big integers with /.
std::optional<PyResult> sequence_or_bigint_rule(Op op, const PyValue& a, const PyValue& b) {
    // nullopt tells arith to go on to the float rule, while a filled optional ends the dispatch
    // even if it holds an error.
    switch (op) {
    case Op::Add:
        if (a.is(Kind::Str) && b.is(Kind::Str)) {
            KZ_CHECK(check_text_size(a.str().size() + b.str().size()));
            return new_str(a.str() + b.str());
        }
        if ((a.is(Kind::List) && b.is(Kind::List)) || (a.is(Kind::Tuple) && b.is(Kind::Tuple)))
            return concat_items(a.kind(), a.items(), b.items());
        return std::nullopt;
    case Op::Mul:
        // The count has to be of Kind::Int. A text or list times a BigInt matches nothing here and
        // ends in arith as an unsupported operand.
        if (a.is(Kind::Str) && b.is(Kind::Int)) return repeat_text(a.str(), b.as_int());
        if (a.is(Kind::Int) && b.is(Kind::Str)) return repeat_text(b.str(), a.as_int());
        if (a.is(Kind::List) && b.is(Kind::Int)) return repeat_list(a.items(), b.as_int());
        if (a.is(Kind::Int) && b.is(Kind::List)) return repeat_list(b.items(), a.as_int());
        return std::nullopt;
    case Op::Div:
        if ((a.is(Kind::BigInt) || b.is(Kind::BigInt)) && is_integer(a) && is_integer(b)) {
            // is_integer accepts the same kinds as value_to_bigint, so neither optional can be
            // empty here.
            const BigInt x = *value_to_bigint(a);
            const BigInt y = *value_to_bigint(b);
            if (y == 0) return zero_division_error();
            // Dividing exactly and rounding once at the end works even when neither operand fits a
            // double: 10**400 / 10**399 is 10.0.
            Rational q(x, y);
            // GMP expects a fraction in lowest terms with a positive denominator, which the
            // constructor does not ensure: 6 / -4 has to become -3 / 2 before further use.
            q.canonicalize();
            const double d = fraction_to_float(q);
            // An infinite d means the quotient lies beyond the range of a double, which is
            // reported as an error, unlike in real_arith.
            if (std::isinf(d)) return overflow_error();
            return PyValue::from_float(d);
        }
        return std::nullopt;
    case Op::Sub: return std::nullopt;
    }
    return std::nullopt;
}

PyResult arith(Op op, const PyValue& a, const PyValue& b) {
    // Charged before any dispatch, so an operation that later fails on its operands still counts.
    KZ_CHECK(WorkBudget::charge());
    // An Mpf paired with a Complex skips this rule and is left to the complex branch. mpf_binop
    // may also decline, and then the later rules get their turn.
    if ((a.is(Kind::Mpf) || b.is(Kind::Mpf)) && !a.is(Kind::Complex) && !b.is(Kind::Complex))
        if (auto r = mpf_binop(a, b, op_text(op))) return std::move(*r);
    if (is_symbolic(a) || is_symbolic(b))
        if (auto r = sym_binop(a, b, op_text(op))) return std::move(*r);
    // Two lists subtract as well, and the result is a Set either way.
    if (op == Op::Sub && is_list_or_set(a) && is_list_or_set(b)) return set_difference(a, b);
    // Integer division is kept out of this block because its result is a Float.
    if (op != Op::Div) {
        if (a.is_small_int() && b.is_small_int()) return small_int_arith(op, a.small_int(), b.small_int());
        if ((a.is(Kind::BigInt) || b.is(Kind::BigInt)) && is_integer(a) && is_integer(b))
            return bigint_arith(op, *value_to_bigint(a), *value_to_bigint(b));
    }
    // If either side has no complex value, the pair falls through to the later rules.
    if (a.is(Kind::Complex) || b.is(Kind::Complex)) {
        const auto x = value_to_complex(a);
        const auto y = value_to_complex(b);
        if (x && y) {
            KZ_TRY(Complex z, complex_arith(op, *x, *y));
            return PyValue::from_complex(z);
        }
    }
    // Two Fractions, or a Fraction and an integer, are taken first because their existing
    // rationals can be used by reference; rational_operands below makes copies and serves the
    // other kinds that convert to a rational.
    if (a.is(Kind::Fraction) && b.is(Kind::Fraction)) return rational_arith(op, a.rational(), b.rational());
    if (a.is(Kind::Fraction) && is_integer(b)) return rational_arith(op, a.rational(), *value_to_rational(b));
    if (is_integer(a) && b.is(Kind::Fraction)) return rational_arith(op, *value_to_rational(a), b.rational());
    if (auto q = rational_operands(a, b)) return rational_arith(op, q->first, q->second);
    // A Fraction with a Float is the float operation, charged once more.
    if (auto f = fraction_float_operands(a, b)) return arith(op, f->first, f->second);
    // This has to stay ahead of real_arith, which would also accept a big integer quotient but
    // converts each operand to a double on its own.
    if (auto r = sequence_or_bigint_rule(op, a, b)) return std::move(*r);
    if (is_real(a) && is_real(b)) return real_arith(op, a, b);
    return unsupported_operand(op_text(op));
}

}  // namespace

// ---- Work budget ----------------------------------------------------------------

Status WorkBudget::charge() {
    BudgetState& s = g_budget;
    // The counter rises even when the charge is refused, so later charges fail too until the limit
    // is raised. With a limit of 3 on a fresh thread, three charges pass and the fourth is
    // refused.
    ++s.counter;
    if (s.counter > s.limit) {
        s.exceeded = true;
        return unsupported_error("work limit");
    }
    return ok_status();
}

Status WorkBudget::charge(std::uint64_t units) {
    BudgetState& s = g_budget;
    // The units are added in one step and stay added after a refusal: with 8 used, a limit of 10
    // and 5 requested, the counter ends at 13.
    s.counter += units;
    if (s.counter > s.limit) {
        s.exceeded = true;
        return unsupported_error("work limit");
    }
    return ok_status();
}

// Includes units whose charge was refused.
std::uint64_t WorkBudget::used() { return g_budget.counter; }

void WorkBudget::set_limit(std::uint64_t limit) {
    g_budget.limit = limit;
    // Drops a flag left by an earlier run, so that a later take_exceeded speaks of the new limit.
    g_budget.exceeded = false;
}

// The flag is kept, so the caller can lift the limit first and ask take_exceeded afterwards.
void WorkBudget::clear_limit() { g_budget.limit = std::numeric_limits<std::uint64_t>::max(); }

// Reading the flag also resets it, so one excess is reported once.
bool WorkBudget::take_exceeded() {
    const bool e = g_budget.exceeded;
    g_budget.exceeded = false;
    return e;
}

// ---- Shared routines ---------------------------------------------------------------

Status check_sequence_size(std::size_t items) {
    if (items > kMaxSequenceItems)
        return unsupported_error("a sequence beyond " + std::to_string(kMaxSequenceItems) + " items");
    return ok_status();
}

// Nothing is rounded or truncated to fit: a Float gives nullopt even when it holds a whole number.
std::optional<BigInt> value_to_bigint(const PyValue& v) {
    if (v.is_small_int()) return big_of(v.small_int());
    if (v.is(Kind::BigInt)) return v.bigint();
    return std::nullopt;
}

std::optional<std::pair<Rational, Rational>> rational_operands(const PyValue& a, const PyValue& b) {
    // At least one side must be a Fraction, otherwise two plain integers would be drawn into
    // rational arithmetic.
    if (!a.is(Kind::Fraction) && !b.is(Kind::Fraction)) return std::nullopt;
    auto x = value_to_rational(a);
    auto y = value_to_rational(b);
    if (!x || !y) return std::nullopt;
    return std::make_pair(std::move(*x), std::move(*y));
}

std::optional<std::pair<PyValue, PyValue>> fraction_float_operands(const PyValue& a, const PyValue& b) {
    const bool pair = (a.is(Kind::Fraction) && b.is(Kind::Float)) || (a.is(Kind::Float) && b.is(Kind::Fraction));
    if (!pair) return std::nullopt;
    auto x = value_to_float(a);
    auto y = value_to_float(b);
    if (!x.ok() || !y.ok()) return std::nullopt;
    // Both results are Float, so when arith calls itself with them it cannot come back to this
    // rule.
    return std::make_pair(PyValue::from_float(x.value()), PyValue::from_float(y.value()));
}

PyResult int_from_bigint_checked(const BigInt& big) {
    if (bit_length(big) > kMaxIntegerBits) return unsupported_error("an integer beyond 64 bits");
    return int_from_bigint(big);
}

// The first of several equal items is kept, in input order: [1, 1.0, 2] becomes [1, 2]. Each item
// is compared with those kept so far, so the cost grows with the square of the distinct items.
std::vector<PyValue> unique_items(std::span<const PyValue> items) {
    std::vector<PyValue> kept;
    for (const auto& x : items) {
        bool seen = false;
        for (const auto& k : kept)
            if (value_eq(k, x)) {
                seen = true;
                break;
            }
        if (!seen) kept.push_back(x);
    }
    return kept;
}

// Scales by the larger part of the divisor, so c*c + d*d, which can overflow for large parts, is
// never formed. For (1+2j) / (3+4j), r = 0.75 and t = 6.25, which gives 0.44 + 0.08j.
Result<Complex> complex_div(Complex x, Complex y) {
    const auto [a, b] = x;
    const auto [c, d] = y;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (std::fabs(c) >= std::fabs(d)) {
        // c is the larger part here, so if it is zero then d is zero too.
        if (c == 0.0) return zero_division_error();
        const double r = d / c;
        const double t = c + d * r;
        return Complex{(a + b * r) / t, (b - a * r) / t};
    }
    // Not a plain else: a NaN in the divisor makes both comparisons false and so reaches the last
    // return.
    if (std::fabs(d) > std::fabs(c)) {
        const double r = c / d;
        const double t = c * r + d;
        return Complex{(a * r + b) / t, (b * r - a) / t};
    }
    return Complex{nan, nan};  // a NaN in the divisor
}

// ---- Operators ------------------------------------------------------------------------

PyResult value_add(const PyValue& a, const PyValue& b) { return arith(Op::Add, a, b); }
PyResult value_sub(const PyValue& a, const PyValue& b) { return arith(Op::Sub, a, b); }
PyResult value_mul(const PyValue& a, const PyValue& b) { return arith(Op::Mul, a, b); }
PyResult value_truediv(const PyValue& a, const PyValue& b) { return arith(Op::Div, a, b); }

PyResult value_neg(const PyValue& a) {
    switch (a.kind()) {
    case Kind::Bool: return PyValue::from_int(a.as_bool() ? -1 : 0);
    case Kind::Int:
        // The negative of the smallest machine integer is 2**63, one more than the largest, so it
        // is formed as a BigInt; negating it in place would be undefined behaviour.
        if (a.as_int() == std::numeric_limits<std::int64_t>::min()) return int_from_bigint(BigInt(-big_of(a.as_int())));
        return PyValue::from_int(-a.as_int());
    case Kind::BigInt: return int_from_bigint(BigInt(-a.bigint()));
    case Kind::Float: return PyValue::from_float(-a.as_float());
    case Kind::Complex: return PyValue::from_complex(-a.re(), -a.im());
    case Kind::Fraction: return PyValue::from_rational(Rational(-a.rational()));
    case Kind::Expr:
    case Kind::Poly:
        // The symbolic negation is the product with -1.
        if (auto r = sym_binop(PyValue::from_int(-1), a, "*")) return std::move(*r);
        break;
    // The result is a Float, not an Mpf, and so has the precision of a double.
    case Kind::Mpf: return PyValue::from_float(-mpf_value_to_float(a));
    default: break;
    }
    return unsupported_operand("unary -");
}

PyResult value_abs(const PyValue& a) {
    switch (a.kind()) {
    case Kind::Bool: return PyValue::from_int(a.as_bool() ? 1 : 0);
    case Kind::Int:
        // The same edge as in value_neg: the magnitude 2**63 has no machine integer.
        if (a.as_int() == std::numeric_limits<std::int64_t>::min()) return int_from_bigint(BigInt(-big_of(a.as_int())));
        return PyValue::from_int(a.as_int() < 0 ? -a.as_int() : a.as_int());
    case Kind::BigInt: return int_from_bigint(BigInt(abs(a.bigint())));
    case Kind::Float: return PyValue::from_float(std::fabs(a.as_float()));
    case Kind::Complex: {
        double parts[2] = {std::fabs(a.re()), std::fabs(a.im())};
        // An infinite part decides the result even when the other part is NaN, so this test
        // precedes the NaN test.
        if (std::isinf(parts[0]) || std::isinf(parts[1]))
            return PyValue::from_float(std::numeric_limits<double>::infinity());
        const bool found_nan = std::isnan(parts[0]) || std::isnan(parts[1]);
        double max = 0.0;
        // NaN parts are skipped so that max is the largest real magnitude; found_nan carries the
        // NaN to vector_norm separately.
        for (double p : parts)
            if (!std::isnan(p) && p > max) max = p;
        const double r = vector_norm(parts, max, found_nan);
        // Both parts are finite at this point, so an infinite norm is a true overflow: parts of
        // 1.7e308 each would give about 2.4e308.
        if (!found_nan && std::isinf(r)) return overflow_error();
        return PyValue::from_float(r);
    }
    case Kind::Fraction: return PyValue::from_rational(Rational(abs(a.rational())));
    case Kind::Mpf: return PyValue::from_float(std::fabs(mpf_value_to_float(a)));
    default: return unsupported_operand("abs");
    }
}

PyResult value_iadd(const PyValue& a, const PyValue& b) {
    // A List changes in place and also accepts a Tuple, which value_add refuses to join to a List.
    // Other operands produce a new value through value_add.
    if (a.is(Kind::List) && (b.is(Kind::List) || b.is(Kind::Tuple))) {
        // b's items are taken before a changes, so a list can extend itself.
        std::vector<PyValue> extra = b.items();
        // items() gives access to the stored items even through a const value, so the insert below
        // changes a itself.
        std::vector<PyValue>& items = a.items();
        // Checked before the insert, so a refused extension leaves a as it was.
        KZ_CHECK(check_sequence_size(items.size() + extra.size()));
        items.insert(items.end(), extra.begin(), extra.end());
        return a;
    }
    return value_add(a, b);
}

}  // namespace kz
