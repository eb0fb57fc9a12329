/*
 * Runs the arithmetic and ordering operators on small values and compares each outcome with an
 * expected one, usually a string. A case table feeds check_cases, which calls the operator and
 * passes the result to show(); that gives kind and repr for a value or the debug text for an
 * error, so type, value and failure are checked together. The fixture clears the work budget
 * around each test, because its state belongs to the thread and would carry over. Further tests
 * cover what such strings cannot show: shared list items, budget charges, exact bit lengths and
 * signs of zeros.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "kz/py.h"
#include "test_values.h"

namespace {

using namespace kz;
using namespace kz::test_values;

PyValue Set(std::vector<PyValue> v) { return new_set(std::move(v)); }
// Gives exact powers of ten; 10^400 is beyond the range of a double and serves to provoke overflow
// when a conversion to float is needed.
mpz_class pow10(unsigned long e) {
    mpz_class r;
    mpz_ui_pow_ui(r.get_mpz_t(), 10, e);
    return r;
}

// "Kind repr" for a value, the diagnostic text for an error.
std::string show(const PyResult& r) {
    // The error case must come first, since value() on an error panics.
    if (!r.ok()) return error_kind_debug(r.error());
    // The kind goes in front because the repr alone cannot tell an Int from a BigInt of the same
    // value.
    return std::string(kind_name(r.value().kind())) + " " + value_repr(r.value());
}
std::string show(const Result<bool>& r) {
    if (!r.ok()) return error_kind_debug(r.error());
    return r.value() ? "true" : "false";
}

using BinOp = PyResult (*)(const PyValue&, const PyValue&);

struct BinCase {
    const char* what;
    BinOp op;
    PyValue a, b;
    std::string expected;
};

void check_cases(const std::vector<BinCase>& cases) {
    for (const auto& c : cases) EXPECT_EQ(show(c.op(c.a, c.b)), c.expected) << c.what;
}

// Every test starts and ends with an unlimited budget.
class Arith : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // Dropping the limit is not enough: a test that ran over it also leaves the exceeded flag set,
    // which take_exceeded() reads and clears.
    static void reset() {
        WorkBudget::clear_limit();
        (void)WorkBudget::take_exceeded();
    }
};

// ---- + - * / ----

TEST_F(Arith, IntegersOverflowIntoBigIntsAndNarrowBack) {
    // 2^63 is one more than the largest Int. A result that fits 64 bits is an Int whatever the
    // operands were: 2^63 - 1 is an Int again, and 2^63 + -2^63 is Int 0.
    const PyValue two63 = Big(pow2(63));
    check_cases({
        {"max + 1", value_add, I(kMax), I(1), "BigInt 9223372036854775808"},
        {"2^63 - 1", value_sub, two63, I(1), "Int 9223372036854775807"},
        {"min * -1", value_mul, I(kMin), I(-1), "BigInt 9223372036854775808"},
        {"min - 1", value_sub, I(kMin), I(1), "BigInt -9223372036854775809"},
        {"2^63 + -2^63", value_add, two63, Big(-pow2(63)), "Int 0"},
        {"True + True", value_add, B(true), B(true), "Int 2"},
        {"2^64 * 2^64", value_mul, Big(pow2(64)), Big(pow2(64)), "BigInt 340282366920938463463374607431768211456"},
        {"2^64 * False", value_mul, Big(pow2(64)), B(false), "Int 0"},
    });
    // The Int range has one more negative than positive number, so -(-2^63) does not fit and must
    // widen. The reverse, -(2^63), narrows to the smallest Int.
    EXPECT_EQ(show(value_neg(I(kMin))), "BigInt 9223372036854775808");
    EXPECT_EQ(show(value_abs(I(kMin))), "BigInt 9223372036854775808");
    EXPECT_EQ(show(value_neg(two63)), "Int -9223372036854775808");
}

TEST_F(Arith, ProductSizeGuardRunsBeforeMultiplying) {
    // 2^(2^22 - 1) has exactly 2^22 bits: allowed; doubling it is not.
    const PyValue at_limit = Big(pow2(4194303));
    // Multiplying by 1 keeps 2^22 bits, so the guard may not simply add the operands' bit lengths,
    // which would give one too many.
    EXPECT_TRUE(value_mul(at_limit, I(1)).ok());
    EXPECT_EQ(show(value_mul(at_limit, I(2))), "Unsupported(\"an integer beyond 64 bits\")");
    // Far beyond the limit: refused from the sizes alone (this would need
    // gigabytes otherwise); a zero factor is still zero.
    const PyValue huge = Big(pow2(4194303));
    EXPECT_EQ(show(value_mul(huge, huge)), "Unsupported(\"an integer beyond 64 bits\")");
    EXPECT_EQ(show(value_mul(huge, I(0))), "Int 0");
    EXPECT_EQ(show(value_mul(I(0), huge)), "Int 0");
}

TEST_F(Arith, TrueDivision) {
    // The divisor is checked for zero before any conversion to float, -0.0 included, so 10^400 / 0
    // is ZeroDivision and not Overflow. 10^400 / 10^399 gives 10.0 although neither operand fits a
    // double, so big integers are not converted one by one; only a quotient that is itself too
    // large overflows. For complex, (1+2j) / (3+4j) is (11+2j) / 25, which is 0.44+0.08j.
    check_cases({
        {"1 / 0", value_truediv, I(1), I(0), "ZeroDivision"},
        {"1.0 / 0.0", value_truediv, F(1.0), F(0.0), "ZeroDivision"},
        {"1 / -0.0", value_truediv, I(1), F(-0.0), "ZeroDivision"},
        {"7 / 2", value_truediv, I(7), I(2), "Float 3.5"},
        {"6 / 3", value_truediv, I(6), I(3), "Float 2.0"},
        // Int / Int divides the float conversions.
        {"(2^53 + 1) / 1", value_truediv, I(9007199254740993), I(1), "Float 9007199254740992.0"},
        {"1/3 / 0", value_truediv, Frac(1, 3), I(0), "ZeroDivision"},
        {"1/3 / 2", value_truediv, Frac(1, 3), I(2), "Fraction Fraction(1, 6)"},
        {"10^400 / 10^399", value_truediv, Big(pow10(400)), Big(pow10(399)), "Float 10.0"},
        {"10^400 / 1", value_truediv, Big(pow10(400)), I(1), "Overflow"},
        {"1 / 10^400", value_truediv, I(1), Big(pow10(400)), "Float 0.0"},
        {"10^400 / 0", value_truediv, Big(pow10(400)), I(0), "ZeroDivision"},
        {"(1+1j) / 0j", value_truediv, C(1, 1), C(0, 0), "ZeroDivision"},
        {"(1+1j) / (0+nanj)", value_truediv, C(1, 1), C(0.0, kNaN), "Complex (nan+nanj)"},
        {"(1+2j) / (3+4j)", value_truediv, C(1, 2), C(3, 4), "Complex (0.44+0.08j)"},
        {"4 / 2j", value_truediv, I(4), C(0, 2), "Complex -2j"},
        {"'a' / 1", value_truediv, S("a"), I(1), "Type(\"unsupported operand for /\")"},
    });
}

TEST_F(Arith, MixedNumericKinds) {
    // The less exact kind decides the result: Fraction with Int stays a Fraction, even when whole
    // as in 1/2 * 2, with Float it becomes Float and with complex it becomes Complex. 2^64 - 1/2
    // stays exact as (2^65 - 1) / 2. A BigInt too large for a double overflows against a Float but
    // is a type error against a complex.
    check_cases({
        {"1/2 + 0.25", value_add, Frac(1, 2), F(0.25), "Float 0.75"},
        {"1/2 + 1", value_add, Frac(1, 2), I(1), "Fraction Fraction(3, 2)"},
        {"1/2 * 2", value_mul, Frac(1, 2), I(2), "Fraction Fraction(1, 1)"},
        {"2^64 - 1/2", value_sub, Big(pow2(64)), Frac(1, 2), "Fraction Fraction(36893488147419103231, 2)"},
        {"1/2 + 1j", value_add, Frac(1, 2), C(0, 1), "Complex (0.5+1j)"},
        {"(1+2j) * (3+4j)", value_mul, C(1, 2), C(3, 4), "Complex (-5+10j)"},
        {"True - 0.5", value_sub, B(true), F(0.5), "Float 0.5"},
        {"10^400 + 1.0", value_add, Big(pow10(400)), F(1.0), "Overflow"},
        {"10^400 + 1j", value_add, Big(pow10(400)), C(0, 1), "Type(\"unsupported operand for +\")"},
        {"1/2 + 'a'", value_add, Frac(1, 2), S("a"), "Type(\"unsupported operand for +\")"},
        {"None + 1", value_add, PyValue::none(), I(1), "Type(\"unsupported operand for +\")"},
        {"{} - {}", value_sub, new_dict({}), new_dict({}), "Type(\"unsupported operand for -\")"},
    });
}

TEST_F(Arith, SequencesJoinRepeatAndDiffer) {
    // The count for repetition has to be an Int: True and a BigInt are type errors, and zero or
    // less gives an empty result. Lists and texts repeat, tuples only join. Subtraction with a
    // list or set on the left gives a Set, so duplicates vanish: [1, 2, 2, 3] - [2] is {1, 3}.
    // Since 1 and 1.0 are equal, the first one met is kept.
    check_cases({
        {"'ab' + 'c'", value_add, S("ab"), S("c"), "Str 'abc'"},
        {"[1] + [2]", value_add, L({I(1)}), L({I(2)}), "List [1, 2]"},
        {"(1,) + (2,)", value_add, T({I(1)}), T({I(2)}), "Tuple (1, 2)"},
        {"[1, 2] + (3,)", value_add, L({I(1), I(2)}), T({I(3)}), "Type(\"unsupported operand for +\")"},
        {"'a' + [1]", value_add, S("a"), L({I(1)}), "Type(\"unsupported operand for +\")"},
        {"'ab' * 3", value_mul, S("ab"), I(3), "Str 'ababab'"},
        {"3 * 'ab'", value_mul, I(3), S("ab"), "Str 'ababab'"},
        {"'ab' * -1", value_mul, S("ab"), I(-1), "Str ''"},
        {"True * 'ab'", value_mul, B(true), S("ab"), "Type(\"unsupported operand for *\")"},
        {"'ab' * 2^64", value_mul, S("ab"), Big(pow2(64)), "Type(\"unsupported operand for *\")"},
        {"[1, 2] * 0", value_mul, L({I(1), I(2)}), I(0), "List []"},
        {"2 * [0]", value_mul, I(2), L({I(0)}), "List [0, 0]"},
        {"(1, 2) * 2", value_mul, T({I(1), I(2)}), I(2), "Type(\"unsupported operand for *\")"},
        {"[1, 2, 2, 3] - [2]", value_sub, L({I(1), I(2), I(2), I(3)}), L({I(2)}), "Set {1, 3}"},
        {"{1, 2} - [1]", value_sub, Set({I(1), I(2)}), L({I(1)}), "Set {2}"},
        {"[1, 1.0, 2] - []", value_sub, L({I(1), F(1.0), I(2)}), L({}), "Set {1, 2}"},
        {"(1,) - (1,)", value_sub, T({I(1)}), T({I(1)}), "Type(\"unsupported operand for -\")"},
    });
    // Repeated items are the same shared objects.
    PyValue inner = L({I(1)});
    auto r = value_mul(L({inner}), I(2));
    ASSERT_TRUE(r.ok());
    // The append comes after the multiplication, so it shows in the result only if the items were
    // not copied.
    inner.items().push_back(I(2));
    EXPECT_EQ(value_repr(r.value()), "[[1, 2], [1, 2]]");
}

TEST_F(Arith, RepetitionBeyondTheSizeLimitsIsRefusedNotAllocated) {
    // 2^40 one-byte copies would take a tebibyte. In the next case kMax times two bytes goes past
    // the signed 64-bit range, so the size test must hold without a wrapped product.
    const std::int64_t n = std::int64_t{1} << 40;
    EXPECT_EQ(show(value_mul(S("a"), I(n))), "Unsupported(\"a text beyond 268435456 bytes\")");
    EXPECT_EQ(show(value_mul(I(kMax), S("ab"))), "Unsupported(\"a text beyond 268435456 bytes\")");
    EXPECT_EQ(show(value_mul(L({I(1)}), I(n))), "Unsupported(\"a sequence beyond 16777216 items\")");
    // Nothing to repeat: empty at once whatever the count.
    EXPECT_EQ(show(value_mul(S(""), I(kMax))), "Str ''");
    EXPECT_EQ(show(value_mul(L({}), I(kMax))), "List []");
}

TEST_F(Arith, UnaryMinusAndAbs) {
    struct Case {
        PyValue a;
        std::string neg, abs;
    } cases[] = {
        {B(true), "Int -1", "Int 1"},
        {I(-3), "Int 3", "Int 3"},
        {Big(-pow2(70)), "BigInt 1180591620717411303424", "BigInt 1180591620717411303424"},
        {F(0.0), "Float -0.0", "Float 0.0"},
        {F(-kInf), "Float inf", "Float inf"},
        {C(3, -4), "Complex (-3+4j)", "Float 5.0"},
        {Frac(-1, 2), "Fraction Fraction(1, 2)", "Fraction Fraction(1, 2)"},
        {S("x"), "Type(\"unsupported operand for unary -\")", "Type(\"unsupported operand for abs\")"},
        {L({}), "Type(\"unsupported operand for unary -\")", "Type(\"unsupported operand for abs\")"},
    };
    // Both operators run on each row; booleans count as integers, so True gives -1 and 1. The size
    // of 3-4j is the root of 9 + 16, hence the Float 5.0.
    for (const auto& c : cases) {
        EXPECT_EQ(show(value_neg(c.a)), c.neg) << value_repr(c.a);
        EXPECT_EQ(show(value_abs(c.a)), c.abs) << value_repr(c.a);
    }
    // An infinite part wins over a NaN; finite parts that overflow are an error.
    EXPECT_EQ(show(value_abs(C(kNaN, -kInf))), "Float inf");
    EXPECT_EQ(show(value_abs(C(kNaN, 1))), "Float nan");
    // The true size is about 2.12e308, above the largest double of about 1.80e308.
    EXPECT_EQ(show(value_abs(C(1.5e308, 1.5e308))), "Overflow");
}

TEST_F(Arith, InPlaceAdditionExtendsTheSharedList) {
    PyValue a = L({I(1)});
    PyValue alias = a;
    // A list takes in the items of the tuple on the right, though [1] + (2,) would be a type
    // error. The change is made in place, so alias, which holds the same list, sees it.
    auto r = value_iadd(a, T({I(2)}));
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(value_is(r.value(), a));
    EXPECT_EQ(value_repr(alias), "[1, 2]");
    // Here the source is the list being extended, so only the items present at the start may be
    // added: [1, 2] becomes four items and stops.
    ASSERT_TRUE(value_iadd(a, a).ok());
    EXPECT_EQ(value_repr(alias), "[1, 2, 1, 2]");
    // Any other pairing makes a new value through +.
    PyValue s = S("a");
    auto t = value_iadd(s, S("b"));
    EXPECT_EQ(show(t), "Str 'ab'");
    EXPECT_EQ(value_repr(s), "'a'");
    EXPECT_EQ(show(value_iadd(T({I(1)}), T({I(2)}))), "Tuple (1, 2)");
    EXPECT_EQ(show(value_iadd(a, I(1))), "Type(\"unsupported operand for +\")");
}

// ---- Work budget ----

TEST_F(Arith, BudgetStopsTheChargeAfterTheLimitUntilCleared) {
    // The limit is a total on the running count, not an allowance, so the three units are added to
    // what this thread has used already.
    WorkBudget::set_limit(WorkBudget::used() + 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(value_add(I(1), I(1)).ok()) << i;
    const ErrorKind limit = unsupported_error("work limit");
    EXPECT_EQ(value_add(I(1), I(1)).error(), limit);
    EXPECT_EQ(value_sub(F(1), F(1)).error(), limit);
    EXPECT_EQ(value_mul(I(1), I(1)).error(), limit);
    EXPECT_EQ(value_truediv(I(1), I(0)).error(), limit);  // the charge comes first
    EXPECT_EQ(value_lt(I(1), I(2)).error(), limit);
    EXPECT_EQ(value_le(I(1), I(2)).error(), limit);
    // Uncounted operations go on working.
    EXPECT_TRUE(value_floordiv(I(7), I(2)).ok());
    EXPECT_TRUE(value_pow(I(2), I(3)).ok());
    EXPECT_TRUE(value_neg(I(2)).ok());
    // Reading the flag also clears it, so the second call is false even though the limit still
    // stands.
    EXPECT_TRUE(WorkBudget::take_exceeded());
    EXPECT_FALSE(WorkBudget::take_exceeded());
    WorkBudget::clear_limit();
    EXPECT_TRUE(value_add(I(1), I(1)).ok());
    EXPECT_FALSE(WorkBudget::take_exceeded());
}

TEST_F(Arith, ExactlyTheCountedOperatorsCharge) {
    // Counted operators charge even when they fail. Fraction + Float costs two units, and += costs
    // nothing for a list but one for a text, which goes through +.
    struct Case {
        const char* what;
        std::function<void()> run;
        std::uint64_t units;
    } cases[] = {
        {"+", [] { (void)value_add(I(1), I(2)); }, 1},
        {"-", [] { (void)value_sub(I(1), I(2)); }, 1},
        {"*", [] { (void)value_mul(I(1), I(2)); }, 1},
        {"/", [] { (void)value_truediv(I(1), I(2)); }, 1},
        {"<", [] { (void)value_lt(I(1), I(2)); }, 1},
        {"<= that fails", [] { (void)value_le(I(1), S("a")); }, 1},
        {"Fraction + Float", [] { (void)value_add(Frac(1, 2), F(0.25)); }, 2},
        {"failing +", [] { (void)value_add(S("a"), I(1)); }, 1},
        {"//", [] { (void)value_floordiv(I(1), I(2)); }, 0},
        {"%", [] { (void)value_mod(I(1), I(2)); }, 0},
        {"**", [] { (void)value_pow(I(2), I(2)); }, 0},
        {"unary -", [] { (void)value_neg(I(2)); }, 0},
        {"abs", [] { (void)value_abs(I(2)); }, 0},
        {"list +=", [] { (void)value_iadd(L({}), L({I(1)})); }, 0},
        {"str +=", [] { (void)value_iadd(S("a"), S("b")); }, 1},
    };
    for (const auto& c : cases) {
        const std::uint64_t before = WorkBudget::used();
        c.run();
        EXPECT_EQ(WorkBudget::used() - before, c.units) << c.what;
    }
}

TEST_F(Arith, BudgetIsPerThread) {
    WorkBudget::set_limit(WorkBudget::used());  // nothing more on this thread
    bool other_ok = false;
    std::uint64_t other_used = 99;
    std::thread t([&] {
        other_used = WorkBudget::used();
        other_ok = value_add(I(1), I(1)).ok();
    });
    // The join has to come before the two variables are read, as they are written by the other
    // thread without a lock.
    t.join();
    EXPECT_EQ(other_used, 0u);
    EXPECT_TRUE(other_ok);
    EXPECT_FALSE(value_add(I(1), I(1)).ok());
}

// ---- Floor division, modulo and power ----

TEST_F(Arith, FloorDivisionAndModuloRoundTowardMinusInfinity) {
    // The quotient rounds down and the remainder takes the divisor's sign, so that q * b + r = a:
    // -7 // 2 is -4 and -7 % 2 is 1, as -4 * 2 + 1 = -7. min // -1 is 2^63 and needs a BigInt.
    // With Fractions the quotient is an Int, while the remainder stays a Fraction even when it is
    // zero.
    check_cases({
        {"7 // 2", value_floordiv, I(7), I(2), "Int 3"},
        {"-7 // 2", value_floordiv, I(-7), I(2), "Int -4"},
        {"7 // -2", value_floordiv, I(7), I(-2), "Int -4"},
        {"-7 // -2", value_floordiv, I(-7), I(-2), "Int 3"},
        {"7 % 2", value_mod, I(7), I(2), "Int 1"},
        {"-7 % 2", value_mod, I(-7), I(2), "Int 1"},
        {"7 % -2", value_mod, I(7), I(-2), "Int -1"},
        {"-7 % -2", value_mod, I(-7), I(-2), "Int -1"},
        {"1 // 0", value_floordiv, I(1), I(0), "ZeroDivision"},
        {"1 % False", value_mod, I(1), B(false), "ZeroDivision"},
        {"min // -1", value_floordiv, I(kMin), I(-1), "BigInt 9223372036854775808"},
        {"min % -1", value_mod, I(kMin), I(-1), "Int 0"},
        {"-(2^64) // 3", value_floordiv, Big(-pow2(64)), I(3), "Int -6148914691236517206"},
        {"-(2^64) % 3", value_mod, Big(-pow2(64)), I(3), "Int 2"},
        {"2^64 % -3", value_mod, Big(pow2(64)), I(-3), "Int -2"},
        {"2^64 // 0", value_floordiv, Big(pow2(64)), I(0), "ZeroDivision"},
        {"7.0 // 2", value_floordiv, F(7.0), I(2), "Float 3.0"},
        {"-7.5 // 2", value_floordiv, F(-7.5), I(2), "Float -4.0"},
        {"-7.5 % 2", value_mod, F(-7.5), I(2), "Float 0.5"},
        {"7.5 % -2", value_mod, F(7.5), I(-2), "Float -0.5"},
        {"0.0 % -3.0", value_mod, F(0.0), F(-3.0), "Float -0.0"},
        {"-0.0 // 3.0", value_floordiv, F(-0.0), F(3.0), "Float -0.0"},
        {"1.0 // 0.0", value_floordiv, F(1.0), F(0.0), "ZeroDivision"},
        {"inf % 2", value_mod, F(kInf), I(2), "Float nan"},
        {"7/2 // 1", value_floordiv, Frac(7, 2), I(1), "Int 3"},
        {"-7/2 // 1", value_floordiv, Frac(-7, 2), I(1), "Int -4"},
        {"7/2 % 1", value_mod, Frac(7, 2), I(1), "Fraction Fraction(1, 2)"},
        {"4 % 1/2", value_mod, I(4), Frac(1, 2), "Fraction Fraction(0, 1)"},
        {"7/2 % 1.0", value_mod, Frac(7, 2), F(1.0), "Float 0.5"},
        {"7/2 // 0", value_floordiv, Frac(7, 2), I(0), "ZeroDivision"},
        {"'a' % 1", value_mod, S("a"), I(1), "Type(\"unsupported operand for %\")"},
        {"1j // 1", value_floordiv, C(0, 1), I(1), "Type(\"unsupported operand for //\")"},
    });
}

TEST_F(Arith, IntegerPowersStayExactUpToTheSizeGuard) {
    const std::string beyond = "Unsupported(\"an integer beyond 64 bits\")";
    // Bases 0, 1 and -1 never grow, so they accept even 2^70 as exponent, and its parity decides
    // the sign for -1. Other bases are refused once the result would pass 2^4194304: 4 ** 2097153
    // is 2^4194306. A negative Int exponent leaves the integers and gives a Float.
    check_cases({
        {"2 ** 10", value_pow, I(2), I(10), "Int 1024"},
        {"2 ** 64", value_pow, I(2), I(64), "BigInt 18446744073709551616"},
        {"-2 ** 63", value_pow, I(-2), I(63), "Int -9223372036854775808"},
        {"3 ** 40", value_pow, I(3), I(40), "BigInt 12157665459056928801"},
        {"2 ** -1", value_pow, I(2), I(-1), "Float 0.5"},
        {"0 ** 0", value_pow, I(0), I(0), "Int 1"},
        {"0 ** 5", value_pow, I(0), I(5), "Int 0"},
        {"0 ** -1", value_pow, I(0), I(-1), "ZeroDivision"},
        {"-1 ** 2^40", value_pow, I(-1), I(std::int64_t{1} << 40), "Int 1"},
        {"-1 ** (2^40 + 1)", value_pow, I(-1), I((std::int64_t{1} << 40) + 1), "Int -1"},
        {"2 ** 2^32", value_pow, I(2), I(std::int64_t{1} << 32), beyond},
        {"2 ** 4194305", value_pow, I(2), I(4194305), beyond},
        {"4 ** 2097153", value_pow, I(4), I(2097153), beyond},
        {"True ** 5", value_pow, B(true), I(5), "Int 1"},
        {"2^64 ** 2", value_pow, Big(pow2(64)), I(2), "BigInt 340282366920938463463374607431768211456"},
        {"2^64 ** -1", value_pow, Big(pow2(64)), I(-1), "Float 5.421010862427522e-20"},
        {"2 ** 2^70", value_pow, I(2), Big(pow2(70)), beyond},
        {"-1 ** 2^70", value_pow, I(-1), Big(pow2(70)), "Int 1"},
        {"1 ** 2^70", value_pow, I(1), Big(pow2(70)), "Int 1"},
        {"0 ** 2^70", value_pow, I(0), Big(pow2(70)), "Int 0"},
        {"2^70 ** 2^63", value_pow, Big(pow2(70)), Big(pow2(63)), beyond},
        {"2 ** -2^70", value_pow, I(2), Big(-pow2(70)), "Float 0.0"},
    });
    // At the guard exactly.
    auto r = value_pow(I(2), I(4194304));
    ASSERT_TRUE(r.ok());
    // 2^4194304 is a 1 followed by 4194304 zero bits, so the largest power of two allowed here is
    // one bit longer than the largest product.
    EXPECT_EQ(mpz_sizeinbase(r.value().bigint().get_mpz_t(), 2), 4194305u);
    EXPECT_TRUE(value_pow(I(4), I(2097152)).ok());
    // The guard is judged before computing, so even a huge base fails fast.
    EXPECT_EQ(show(value_pow(Big(pow2(100000)), I(1000000))), beyond);
}

TEST_F(Arith, PowersWithFractions) {
    // A Fraction exponent with denominator 1 is treated as a whole number and keeps the result
    // exact; 2 ** Fraction(-1) is 1/2, where 2 ** -1 above gave the Float 0.5. A negative exponent
    // swaps the parts: (-2/3) ** -3 is -27/8, with the sign on the numerator. Fractional exponents
    // such as 1/2 go through floats.
    check_cases({
        {"2 ** Fraction(3)", value_pow, I(2), Frac(3, 1), "Int 8"},
        {"2 ** Fraction(-1)", value_pow, I(2), Frac(-1, 1), "Fraction Fraction(1, 2)"},
        {"-2 ** -3", value_pow, I(-2), Frac(-3, 1), "Fraction Fraction(-1, 8)"},
        {"2/3 ** -2", value_pow, Frac(2, 3), I(-2), "Fraction Fraction(9, 4)"},
        {"-2/3 ** -3", value_pow, Frac(-2, 3), I(-3), "Fraction Fraction(-27, 8)"},
        {"2/3 ** True", value_pow, Frac(2, 3), B(true), "Fraction Fraction(2, 3)"},
        {"Fraction(0) ** -1", value_pow, Frac(0, 1), I(-1), "ZeroDivision"},
        {"0 ** Fraction(-1)", value_pow, I(0), Frac(-1, 1), "ZeroDivision"},
        {"1/2 ** 100001", value_pow, Frac(1, 2), I(100001), "Unsupported(\"an exact power beyond 100000\")"},
        {"2 ** Fraction(2^70)", value_pow, I(2), PyValue::from_rational(Rational(pow2(70))),
         "Unsupported(\"an integer beyond 64 bits\")"},
        {"4 ** 1/2", value_pow, I(4), Frac(1, 2), "Float 2.0"},
        {"1/4 ** 0.5", value_pow, Frac(1, 4), F(0.5), "Float 0.5"},
        {"2.0 ** Fraction(2)", value_pow, F(2.0), Frac(2, 1), "Float 4.0"},
        {"1/2 ** 'a'", value_pow, Frac(1, 2), S("a"), "Type(\"a number is required\")"},
        {"'a' ** Fraction(2)", value_pow, S("a"), Frac(2, 1), "Type(\"unsupported operand for **\")"},
    });
    // Within the exponent bound, a base whose parts are large would still
    // need an unbounded result: refused by the integer size guard.
    Rational big_base(pow2(100), mpz_class(3));
    // 2^100 to the power 100000 has about ten million bits, over the guard of about four million.
    EXPECT_EQ(show(value_pow(PyValue::from_rational(big_base), I(100000))),
              "Unsupported(\"an integer beyond 64 bits\")");
    // With the negative exponent the large part ends up in the denominator, and the guard must
    // cover that as well.
    EXPECT_EQ(show(value_pow(PyValue::from_rational(big_base), I(-100000))),
              "Unsupported(\"an integer beyond 64 bits\")");
    // 100000 is the largest exponent allowed for a Fraction base; 2^100000 itself is well inside
    // the size guard.
    auto ok = value_pow(Frac(1, 2), I(100000));
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.value().rational().get_den(), pow2(100000));
}

TEST_F(Arith, FloatAndComplexPowers) {
    // An infinite result from finite operands is Overflow, as in 10.0 ** 400, while inf ** 2 is
    // plainly inf. A NaN operand need not give NaN: 1.0 ** nan and nan ** 0 are both 1.0. 0.0 **
    // -1.0 is ZeroDivision, yet 0.0 ** -inf is inf. For complex, (1+1j) ** 2 is 1 + 2j - 1, which
    // is 2j.
    check_cases({
        {"-8.0 ** 2.0", value_pow, F(-8.0), F(2.0), "Float 64.0"},
        {"0.0 ** -1.0", value_pow, F(0.0), F(-1.0), "ZeroDivision"},
        {"1.0 ** nan", value_pow, F(1.0), F(kNaN), "Float 1.0"},
        {"2.0 ** nan", value_pow, F(2.0), F(kNaN), "Float nan"},
        {"nan ** 0", value_pow, F(kNaN), I(0), "Float 1.0"},
        {"10.0 ** 400", value_pow, F(10.0), I(400), "Overflow"},
        {"inf ** 2", value_pow, F(kInf), I(2), "Float inf"},
        {"0.0 ** -inf", value_pow, F(0.0), F(-kInf), "Float inf"},
        // An infinite base: parts whose direction is zero are zero.
        {"-inf ** 0.5", value_pow, F(-kInf), F(0.5), "Complex infj"},
        {"-inf ** 1.5", value_pow, F(-kInf), F(1.5), "Complex -infj"},
        {"-inf ** 0.25", value_pow, F(-kInf), F(0.25), "Complex (inf+infj)"},
        {"-inf ** -0.5", value_pow, F(-kInf), F(-0.5), "Complex -0j"},
        {"(inf+0j) ** 0.5", value_pow, C(kInf, 0), F(0.5), "Complex (inf+0j)"},
        {"-inf ** 3", value_pow, F(-kInf), I(3), "Float -inf"},
        {"2 ** 0.5", value_pow, I(2), F(0.5), "Float 1.4142135623730951"},
        {"0j ** -1", value_pow, C(0, 0), I(-1), "ZeroDivision"},
        {"0j ** 1j", value_pow, C(0, 0), C(0, 1), "ZeroDivision"},
        {"0j ** 0.5", value_pow, C(0, 0), F(0.5), "Complex 0j"},
        {"(1+1j) ** 2", value_pow, C(1, 1), I(2), "Complex 2j"},
        {"(1+1j) ** -1", value_pow, C(1, 1), I(-1), "Complex (0.5-0.5j)"},
        {"2j ** 0", value_pow, C(0, 2), I(0), "Complex (1+0j)"},
        {"1j ** 0.5", value_pow, C(0, 1), F(0.5), "Complex (0.7071067811865476+0.7071067811865475j)"},
        {"(1e200+0j) ** 2", value_pow, C(1e200, 0), I(2), "Overflow"},
        {"2 ** 1j", value_pow, I(2), C(0, 1), "Complex (0.7692389013639721+0.6389612763136348j)"},
        {"1j ** 'a'", value_pow, C(0, 1), S("a"), "Type(\"unsupported operand for **\")"},
    });
    // A negative base with a fractional exponent turns complex.
    auto r = value_pow(I(-8), F(1.0 / 3.0));
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(r.value().is(Kind::Complex));
    // The principal cube root of -8 has size 2 at 60 degrees, so the parts are 2 cos 60 = 1 and 2
    // sin 60 = sqrt(3). 1.0 / 3.0 is not exactly a third, hence the tolerance.
    EXPECT_NEAR(r.value().re(), 1.0, 1e-12);
    EXPECT_NEAR(r.value().im(), std::sqrt(3.0), 1e-12);
}

TEST_F(Arith, FloatDivmodSignsOfZeros) {
    struct Case {
        double x, y, q, m;
    } cases[] = {
        {7.0, 2.0, 3.0, 1.0},   {-7.0, 2.0, -4.0, 1.0},  {6.0, -3.0, -2.0, -0.0},
        {-0.0, 5.0, -0.0, 0.0}, {0.0, -5.0, -0.0, -0.0},
    };
    for (const auto& c : cases) {
        auto r = float_divmod(c.x, c.y);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.value().first, c.q);
        // 0.0 == -0.0 is true, so the signs need a check of their own. 6.0 by -3.0 leaves a zero
        // remainder that takes the divisor's sign and is -0.0.
        EXPECT_EQ(std::signbit(r.value().first), std::signbit(c.q)) << c.x << " " << c.y;
        EXPECT_EQ(r.value().second, c.m);
        EXPECT_EQ(std::signbit(r.value().second), std::signbit(c.m)) << c.x << " " << c.y;
    }
    EXPECT_FALSE(float_divmod(1.0, -0.0).ok());
}

// ---- Comparison ----

TEST_F(Arith, OrderingComparisons) {
    const PyValue two63 = Big(pow2(63));
    // Both operators are listed because neither follows from the other: for NaN against an Int, or
    // unrelated sets such as {2} and {1}, both are false. Sets are ordered by inclusion, so {1} <
    // {1, 2}. An Int is compared with a Float as a double, which makes 2^53 + 1 equal to 2.0^53,
    // whereas a BigInt is compared exactly and refuses NaN.
    struct Case {
        const char* what;
        PyValue a, b;
        std::string lt, le;
    } cases[] = {
        {"{1} ? {1, 2}", Set({I(1)}), Set({I(1), I(2)}), "true", "true"},
        {"{1, 2} ? {2, 1}", Set({I(1), I(2)}), Set({I(2), I(1)}), "false", "true"},
        {"{} ? {1}", Set({}), Set({I(1)}), "true", "true"},
        {"{} ? {}", Set({}), Set({}), "false", "true"},
        {"{2} ? {1}", Set({I(2)}), Set({I(1)}), "false", "false"},
        {"{1} ? [1]", Set({I(1)}), L({I(1)}), "Type(\"unsupported operand for <\")",
         "Type(\"unsupported operand for <=\")"},
        {"[1] ? {1}", L({I(1)}), Set({I(1)}), "Type(\"unsupported operand for <\")",
         "Type(\"unsupported operand for <=\")"},
        {"1 ? 2.5", I(1), F(2.5), "true", "true"},
        {"nan ? 1", F(kNaN), I(1), "false", "false"},
        {"1 ? nan", I(1), F(kNaN), "false", "false"},
        {"nan ? nan", F(kNaN), F(kNaN), "false", "false"},
        {"True ? 2", B(true), I(2), "true", "true"},
        {"True ? 1", B(true), I(1), "false", "true"},
        // Compared exactly: as floats the two would be equal.
        {"2^63 + 1 ? 2.0^63", Big(pow2(63) + 1), F(9223372036854775808.0), "false", "false"},
        {"2.0^63 ? 2^63 + 1", F(9223372036854775808.0), Big(pow2(63) + 1), "true", "true"},
        {"(2^53 + 1) ? 2.0^53", I(9007199254740993), F(9007199254740992.0), "false", "true"},
        {"2^63 ? nan", two63, F(kNaN), "Unsupported(\"nan\")", "Unsupported(\"nan\")"},
        {"1/3 ? 0.5", Frac(1, 3), F(0.5), "true", "true"},
        {"'B' ? 'a'", S("B"), S("a"), "true", "true"},
        {"[1, 2] ? [1, 2]", L({I(1), I(2)}), L({I(1), I(2)}), "false", "true"},
        {"1 ? 'a'", I(1), S("a"), "Type(\"'<' not supported\")", "Type(\"'<' not supported\")"},
        {"1j ? 1", C(1, 0), I(1), "Type(\"'<' not supported\")", "Type(\"'<' not supported\")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(show(value_lt(c.a, c.b)), c.lt) << c.what;
        EXPECT_EQ(show(value_le(c.a, c.b)), c.le) << c.what;
    }
}

}  // namespace
