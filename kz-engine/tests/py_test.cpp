/*
 * Checks the value layer under the Python-like operations: number kinds, truth, identity,
 * equality, order, text and JSON forms, conversions and iteration. Most tests are tables of values
 * built with the short helpers, and failures carry the value's repr. Two themes run through them:
 * containers are shared handles, so a change through one holder shows in the others, and numbers
 * are compared or rounded exactly except where a row pins a rounding. Operations that can fail
 * return a result whose ok() is asserted before it is used in the loops, and deep or cyclic values
 * must end in an error or a marker, not a crash.
 */
#include "kz/py.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kz/json.h"
#include "kz/pyfmt.h"
#include "test_values.h"

namespace {

using namespace kz;
using namespace kz::test_values;

// ---- Values and errors ----

TEST(Values, IntegerResultsNarrowToIntWhenTheyFit) {
    // The limits are those of a signed 64-bit integer: 2^63 - 1 and -2^63 become Int, while 2^63
    // and -2^63 - 1, one step outside on each side, stay BigInt.
    const mpz_class max64 = pow2(63) - 1;
    EXPECT_TRUE(Big(max64).is(Kind::Int));
    EXPECT_TRUE(Big(pow2(63)).is(Kind::BigInt));
    EXPECT_TRUE(Big(pow2(63) - 1).is(Kind::Int));
    EXPECT_TRUE(Big(-pow2(63)).is(Kind::Int));
    EXPECT_EQ(Big(-pow2(63)).as_int(), std::numeric_limits<std::int64_t>::min());
    EXPECT_TRUE(Big(-pow2(63) - 1).is(Kind::BigInt));
}

// A number is false when it equals zero, so -0.0 is false and NaN is true. A complex value is true
// if either part is.
TEST(Values, Truthiness) {
    struct Case {
        PyValue v;
        bool truthy;
    } cases[] = {
        {PyValue::none(), false},
        {B(false), false},
        {I(0), false},
        {I(-3), true},
        {Big(pow2(70)), true},
        {F(-0.0), false},
        {F(kNaN), true},
        {C(0, -0.0), false},
        {C(0, kNaN), true},
        {Frac(0, 1), false},
        {Frac(1, 2), true},
        {S(""), false},
        {S("a"), true},
        {L({}), false},
        {L({I(0)}), true},
        {T({}), false},
        {new_dict({}), false},
        {new_set({I(1)}), true},
        {new_function(nullptr), true},
    };
    for (const auto& c : cases) EXPECT_EQ(value_truthy(c.v), c.truthy) << value_repr(c.v);
}

TEST(Values, IdentityFollowsSmallIntCacheAndPayloads) {
    // Equal integers are identical from -5 to 256 only; 257 and -6 are the first values outside. A
    // bool is not identical to the integer it equals.
    EXPECT_TRUE(value_is(I(256), I(256)));
    EXPECT_FALSE(value_is(I(257), I(257)));
    EXPECT_TRUE(value_is(I(-5), I(-5)));
    EXPECT_FALSE(value_is(I(-6), I(-6)));
    EXPECT_FALSE(value_is(B(true), I(1)));
    EXPECT_TRUE(value_is(PyValue::none(), PyValue::none()));
    // Lists are identical when they share one payload, which value_clone keeps; two lists built
    // alike have two payloads.
    PyValue a = L({I(1)});
    EXPECT_TRUE(value_is(a, value_clone(a)));
    EXPECT_FALSE(value_is(L({I(1)}), L({I(1)})));
    EXPECT_FALSE(value_is(S("ab"), S("ab")));
    // Floats and big integers carry no identity, so even a value against itself answers false.
    PyValue f = F(1.0);
    EXPECT_FALSE(value_is(f, f));
    PyValue big = Big(pow2(80));
    EXPECT_FALSE(value_is(big, big));
}

TEST(Values, ListsChangeInPlaceForEveryHolder) {
    PyValue a = L({I(1)});
    // The clone and the outer list both refer to a's payload, so the push below shows in each.
    PyValue b = value_clone(a);
    PyValue inside = L({a});
    a.items().push_back(I(2));
    EXPECT_EQ(value_repr(b), "[1, 2]");
    EXPECT_EQ(value_repr(inside), "[[1, 2]]");
    // A separately built container does not follow.
    PyValue c = new_list(std::vector<PyValue>(a.items().begin(), a.items().end()));
    a.items().push_back(I(3));
    EXPECT_EQ(value_repr(c), "[1, 2]");
    // Gives up a's hold alone; the payload lives on through b and has the 3 pushed after c was
    // copied.
    drop_value(a);
    EXPECT_EQ(value_repr(b), "[1, 2, 3]");
}

TEST(Values, CallingAFunctionPassesArgumentsAndNonCallablesAreRefused) {
    PyValue f = new_function([](std::span<const PyValue> args) -> PyResult {
        // Guards the read of args[0] below, which would run past an empty span.
        if (args.empty()) return type_error("no argument");
        return I(args[0].as_int() * 2);
    });
    PyValue arg = I(21);
    // The span borrows arg and copies nothing, so arg has to outlive the call.
    auto r = call_function(f, std::span<const PyValue>(&arg, 1));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().as_int(), 42);
    auto bad = call_function(I(1), {});
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), type_error("object is not callable"));
}

// ---- Equality and order ----

mpz_class pow10_400() {
    // 10^400 is beyond the largest double, about 1.8e308, so its reciprocal rounds to 0.0 as a
    // float and is told from zero only by an exact comparison.
    mpz_class z;
    mpz_ui_pow_ui(z.get_mpz_t(), 10, 400);
    return z;
}

TEST(Equality, AcrossNumericKinds) {
    // Each pair is tried in both orders, so an asymmetric comparison between two kinds would show.
    const PyValue ones[] = {I(1), F(1.0), B(true), Frac(1, 1), C(1, 0)};
    for (const auto& a : ones)
        for (const auto& b : ones) EXPECT_TRUE(value_eq(a, b)) << value_repr(a) << " == " << value_repr(b);

    // An Int is rounded to a double before it meets a float: 2^53 + 1 equals 2^53 as a float. A
    // BigInt is compared exactly, so 2^64 + 1 differs from 2^64, and so is a fraction, which makes
    // 1/3 differ from 1.0 / 3.0. Sets and dicts ignore order, and the key 1.0 finds the key 1.
    struct Case {
        PyValue a, b;
        bool eq;
    } cases[] = {
        {F(kNaN), F(kNaN), false},
        {Frac(1, 3), F(1.0 / 3.0), false},
        {I(9007199254740993), F(9007199254740992.0), true},
        {Big(pow2(64)), F(18446744073709551616.0), true},
        {Big(pow2(64) + 1), F(18446744073709551616.0), false},
        {Frac(1, 2), F(0.5), true},
        {F(0.0), F(-0.0), true},
        {C(1, kNaN), C(1, kNaN), false},
        {Frac(1, 2), S("1/2"), false},
        {PyValue::none(), I(0), false},
        {PyValue::none(), PyValue::none(), true},
        {S("é"), S("é"), true},
        {T({I(1), I(2)}), L({I(1), I(2)}), false},
        {L({I(1), F(2.0)}), L({F(1.0), I(2)}), true},
        {new_set({I(1), I(2)}), new_set({I(2), I(1)}), true},
        {new_dict({{I(1), I(2)}, {I(3), I(4)}}), new_dict({{I(3), I(4)}, {F(1.0), I(2)}}), true},
        {new_dict({{I(1), I(2)}}), new_dict({{I(1), I(3)}}), false},
        {Big(pow2(70)), F(kInf), false},
        // A complex value meets a real number as its real part would.
        {C(0, 0), PyValue::from_rational(Rational(mpz_class(1), pow10_400())), false},
        {C(0.5, 0), Frac(1, 2), true},
        {Frac(1, 3), C(1.0 / 3.0, 0), false},
        {C(1, 1), I(1), false},
        {Big(pow2(64) + 1), C(18446744073709551616.0, 0), false},
        {C(18446744073709551616.0, 0), Big(pow2(64)), true},
        {C(kNaN, 0), F(kNaN), false},
    };
    for (const auto& c : cases) EXPECT_EQ(value_eq(c.a, c.b), c.eq) << value_repr(c.a) << " vs " << value_repr(c.b);
}

TEST(Equality, NoIdentityShortCut) {
    // The comparison goes down to the elements even when both sides are the same list, and the NaN
    // inside is unequal to itself.
    PyValue l = L({F(kNaN)});
    EXPECT_FALSE(value_eq(l, l));
    PyValue f = new_function(nullptr);
    EXPECT_FALSE(value_eq(f, f));
}

TEST(Order, ComparesAcrossKinds) {
    // In sequences the first unequal pair decides, so [1, 'a'] against [2, 'b'] never reaches the
    // strings, and a prefix is less than the longer list. As with equality, 2^53 + 1 as an Int
    // ties with the float 2^53, while 2^64 + 1 as a BigInt is greater than the float 2^64.
    struct Case {
        PyValue a, b;
        Ordering o;
    } cases[] = {
        {S("B"), S("a"), Ordering::Less},
        {S("ab"), S("a"), Ordering::Greater},
        {S("é"), S("z"), Ordering::Greater},
        {L({I(1), I(2)}), L({I(1), I(2), I(0)}), Ordering::Less},
        {T({I(1), S("x")}), T({I(1), S("y")}), Ordering::Less},
        {L({I(1), S("a")}), L({I(2), S("b")}), Ordering::Less},
        {F(-0.0), I(0), Ordering::Equal},
        {F(kInf), Big(pow2(100)), Ordering::Greater},
        {Big(-pow2(100)), F(-kInf), Ordering::Greater},
        {Frac(1, 3), F(1.0 / 3.0), Ordering::Greater},  // the float is just below one third
        {Big(pow2(64)), F(18446744073709551616.0), Ordering::Equal},
        {Big(pow2(64) + 1), F(18446744073709551616.0), Ordering::Greater},
        {B(true), I(0), Ordering::Greater},
        {I(9007199254740993), F(9007199254740992.0), Ordering::Equal},
    };
    for (const auto& c : cases) {
        auto r = value_order(c.a, c.b);
        // ASSERT leaves the test here, since value() below needs a successful result.
        ASSERT_TRUE(r.ok()) << value_repr(c.a) << " vs " << value_repr(c.b);
        EXPECT_EQ(r.value(), c.o) << value_repr(c.a) << " vs " << value_repr(c.b);
    }
}

// Kinds with no common order give a type error, and NaN gives Unsupported instead of an arbitrary
// answer. [1, 'a'] against [1, 2] fails because the equal first items push the decision to the
// second. None has no order even against itself, though it is equal to itself.
TEST(Order, Failures) {
    struct Case {
        PyValue a, b;
        ErrorKind e;
    } cases[] = {
        {I(1), S("a"), type_error("'<' not supported")},
        {Frac(1, 2), S("a"), type_error("unsupported operand for <")},
        {F(1.0), F(kNaN), unsupported_error("nan")},
        {F(kNaN), Frac(1, 2), unsupported_error("nan")},
        {C(1, 0), I(1), type_error("'<' not supported")},
        {L({I(1), S("a")}), L({I(1), I(2)}), type_error("'<' not supported")},
        {L({I(1)}), T({I(1)}), type_error("'<' not supported")},
        {PyValue::none(), PyValue::none(), type_error("'<' not supported")},
        {S("a"), F(1.0), type_error("'<' not supported")},
    };
    for (const auto& c : cases) {
        auto r = value_order(c.a, c.b);
        ASSERT_FALSE(r.ok()) << value_repr(c.a) << " vs " << value_repr(c.b);
        EXPECT_EQ(r.error(), c.e) << value_repr(c.a) << " vs " << value_repr(c.b);
    }
}

// ---- Text forms ----

TEST(Repr, TextsOfValues) {
    mpz_class big5000;
    // 10^4999 has 5000 digits, too many to be written out, so the size in bits stands in for the
    // number.
    mpz_ui_pow_ui(big5000.get_mpz_t(), 10, 4999);
    const std::string bits = std::to_string(mpz_sizeinbase(big5000.get_mpz_t(), 2));
    // Text and repr differ for strings and fractions only. A string is put in double quotes when
    // it holds a single quote and no double one; with both, single quotes are used and escaped. A
    // complex value drops its real part when that is +0, but -0.0 is kept, as in (-0+1j).
    struct Case {
        PyValue v;
        std::string repr;
        std::string str;
    } cases[] = {
        {S("it's"), "\"it's\"", "it's"},
        {S("a'b\"c"), "'a\\'b\"c'", "a'b\"c"},
        {S("a\nb\tc\\"), "'a\\nb\\tc\\\\'", "a\nb\tc\\"},
        {S("\x1b\x7f"), "'\\x1b\\x7f'", "\x1b\x7f"},
        {S("é"), "'é'", "é"},
        {T({I(1)}), "(1,)", "(1,)"},
        {T({}), "()", "()"},
        {T({I(1), S("a")}), "(1, 'a')", "(1, 'a')"},
        {new_set({}), "set()", "set()"},
        {new_set({I(1), I(2)}), "{1, 2}", "{1, 2}"},
        {new_dict({}), "{}", "{}"},
        {L({}), "[]", "[]"},
        {new_dict({{S("a"), I(1)}, {I(2), L({I(3)})}}), "{'a': 1, 2: [3]}", "{'a': 1, 2: [3]}"},
        {C(0, 1), "1j", "1j"},
        {C(0, -1), "-1j", "-1j"},
        {C(-0.0, 1), "(-0+1j)", "(-0+1j)"},
        {C(1, -0.0), "(1-0j)", "(1-0j)"},
        {C(0, 0), "0j", "0j"},
        {C(1.5, 0), "(1.5+0j)", "(1.5+0j)"},
        {C(kNaN, kInf), "(nan+infj)", "(nan+infj)"},
        {C(1, -kInf), "(1-infj)", "(1-infj)"},
        {C(0, kNaN), "nanj", "nanj"},
        {Frac(3, 1), "Fraction(3, 1)", "3"},
        {Frac(-1, 2), "Fraction(-1, 2)", "-1/2"},
        {Big(big5000), "<int of " + bits + " bits>", "<int of " + bits + " bits>"},
        {Big(pow2(64)), "18446744073709551616", "18446744073709551616"},
        {L({S("a"), I(1)}), "['a', 1]", "['a', 1]"},
        {F(1e16), "1e+16", "1e+16"},
        {PyValue::none(), "None", "None"},
        {B(false), "False", "False"},
        {new_function(nullptr), "<function>", "<function>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(value_repr(c.v), c.repr);
        EXPECT_EQ(value_str(c.v), c.str);
    }
}

TEST(Repr, FractionReprIgnoresTheDigitLimit) {
    // 2^20000 has 6021 digits and is not divisible by 3, so the fraction doesn't reduce and the
    // repr has to print the whole numerator.
    Rational r(mpz_class(1) << 20000, mpz_class(3));
    std::string t = value_repr(PyValue::from_rational(r));
    EXPECT_EQ(t.substr(0, 9), "Fraction(");
    EXPECT_GT(t.size(), 6000u);
}

TEST(Repr, ErrorKindDebugText) {
    EXPECT_EQ(error_kind_debug(zero_division_error()), "ZeroDivision");
    EXPECT_EQ(error_kind_debug(index_error()), "Index");
    // The message is quoted and escaped like a string literal; kinds without a message, as above,
    // give the bare name.
    EXPECT_EQ(error_kind_debug(type_error("bad \"x\"\\\n")), "Type(\"bad \\\"x\\\"\\\\\\n\")");
    EXPECT_EQ(error_kind_debug(other_error(std::string("a\x01", 2))), "Other(\"a\\u{1}\")");
}

// ---- Conversions ----

// ---- Deep and self-containing values ----

// A list nested `depth` levels deep around the integer 1.
PyValue nested(std::size_t depth) {
    // Depth 0 is the bare integer, so nested(1) is [1] and the count equals the number of opening
    // brackets in the repr.
    PyValue v = I(1);
    for (std::size_t i = 0; i < depth; ++i) v = L({v});
    return v;
}

std::string repeated(const char* piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

// Beyond the depth limit the operations that can fail fail with Unsupported,
// the others stop there; far beyond it (past where the recursion used to
// overflow the stack, and its release with it) nothing crashes.
TEST(DeepValues, StopAtTheDepthLimit) {
    const std::string too_deep = "Unsupported: a value nested more than 1000 deep";
    // 1001 is the first depth past the limit of 1000; 300000 is far enough to exhaust the stack if
    // any step, release included, recursed once per level.
    for (std::size_t depth : {std::size_t{1001}, std::size_t{300000}}) {
        // Built separately, so that comparing the two has to walk down both.
        const PyValue a = nested(depth);
        const PyValue b = nested(depth);
        EXPECT_EQ(value_repr_checked(a).error(), too_deep_error());
        EXPECT_FALSE(value_str_checked(a).ok());
        // The unchecked repr can't report a failure, so it writes 1000 levels and puts the marker
        // where the next list would open.
        EXPECT_EQ(value_repr(a), repeated("[", 1000) + "[...]" + repeated("]", 1000));
        // value_eq has no way to signal the limit and answers false, although the two are built
        // alike; value_eq_checked tells the cases apart.
        EXPECT_FALSE(value_eq(a, b));
        EXPECT_EQ(value_eq_checked(a, b).error(), too_deep_error());
        EXPECT_EQ(value_order(a, b).error(), too_deep_error());
        EXPECT_EQ(value_lt(a, b).error(), too_deep_error());
        // The search compares the stored element, or the dict's key in the next line, with b, and
        // that comparison is what goes too deep.
        EXPECT_EQ(value_contains(L({a}), b).error(), too_deep_error());
        EXPECT_EQ(value_contains(D({{a, I(1)}}), b).error(), too_deep_error());
        EXPECT_EQ(format_value(a, "").error(), too_deep_error());
        EXPECT_EQ(value_to_json_checked(a).error(), too_deep_error());
        // Looks at the start only, since the unchecked form cuts the rest off at the limit.
        EXPECT_EQ(json::write(value_to_json(nested(depth))).substr(0, 4), "[[[[");
    }
    // At the limit everything still works.
    const PyValue a = nested(1000);
    const PyValue b = nested(1000);
    EXPECT_EQ(value_repr_checked(a).value(), repeated("[", 1000) + "1" + repeated("]", 1000));
    EXPECT_TRUE(value_eq_checked(a, b).value());
    EXPECT_EQ(value_order(a, nested(1000)).value(), Ordering::Equal);
    EXPECT_EQ(json::write(value_to_json_checked(a).value()), repeated("[", 1000) + "1" + repeated("]", 1000));
    // Dicts count as levels too, and are released without recursion as well.
    PyValue d = I(0);
    // Each new dict takes the previous one as its value, so a single chain of 300000 dicts hangs
    // on d.
    for (int i = 0; i < 300000; ++i) d = D({{S("k"), d}});
    EXPECT_FALSE(value_repr_checked(d).ok());
    EXPECT_EQ(value_repr(D({{S("k"), L({I(1)})}})), "{'k': [1]}");
}

// A container that holds itself is written with Python's markers where it
// recurs; comparing it goes too deep. The cycle is broken at the end, since
// nothing frees a cycle.
TEST(DeepValues, SelfContainingContainers) {
    const PyValue l = L({I(1)});
    // The list now holds a handle to its own payload.
    ASSERT_TRUE(call_method(l, "append", std::vector<PyValue>{l}).ok());
    const PyValue inner = L({});
    const PyValue t = T({inner});
    // This cycle runs through two kinds: the list holds the tuple, which holds the list.
    ASSERT_TRUE(call_method(inner, "append", std::vector<PyValue>{t}).ok());
    const PyValue d = D({});
    dict_set(d, S("me"), d);
    // The marker takes the brackets of the container that recurs and appears only when it is met
    // inside itself. In L({l, l}) the second l is a repeat beside the first, not within it, so it
    // is written out again.
    const struct {
        PyValue v;
        const char* repr;
    } cases[] = {
        {l, "[1, [...]]"},    {L({l, l}), "[[1, [...]], [1, [...]]]"}, {inner, "[([...],)]"}, {t, "([(...)],)"},
        {d, "{'me': {...}}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(value_repr(c.v), c.repr);
        // The checked forms succeed too: the marker ends the descent long before the depth limit.
        EXPECT_EQ(value_repr_checked(c.v).value(), c.repr);
        EXPECT_EQ(value_str_checked(c.v).value(), c.repr);
    }
    EXPECT_FALSE(value_eq(l, l));
    EXPECT_EQ(value_eq_checked(l, l).error(), too_deep_error());
    // The first item, 1, is simply unequal to l; the second is l itself, and comparing it with l
    // never reaches a bottom.
    EXPECT_EQ(value_contains(l, l).error(), too_deep_error());
    EXPECT_EQ(value_order(l, l).error(), too_deep_error());
    EXPECT_EQ(value_to_json_checked(l).error(), too_deep_error());
    // Clearing comes last because the checks above need the cycles. Emptying one container on each
    // cycle is enough; t is released once inner lets go of it.
    l.items().clear();
    inner.items().clear();
    d.pairs().clear();
}

TEST(Conversions, ToFloatRoundsCorrectly) {
    // The midpoint between the largest double, 2^1024 - 2^971, and 2^1024. One less still rounds
    // down to the largest double, while the midpoint itself counts as overflow.
    const mpz_class halfway = pow2(1024) - pow2(970);
    struct Case {
        PyValue v;
        double x;
    } cases[] = {
        {I(9007199254740993), 9007199254740992.0},
        {Big(halfway - 1), std::numeric_limits<double>::max()},
        {Big(-(pow2(64) + 1)), -18446744073709551616.0},
        {Frac(1, 3), 1.0 / 3.0},
        {Frac(2, 3), 2.0 / 3.0},
        {Frac(-7, 2), -3.5},
        {B(true), 1.0},
        {F(-2.5), -2.5},
    };
    for (const auto& c : cases) {
        auto r = value_to_float(c.v);
        ASSERT_TRUE(r.ok()) << value_repr(c.v);
        EXPECT_EQ(r.value(), c.x) << value_repr(c.v);
    }
    auto overflow = value_to_float(Big(halfway));
    ASSERT_FALSE(overflow.ok());
    EXPECT_EQ(overflow.error().kind, ErrorKind::Overflow);
    // Text is not parsed as a number, and a complex value is refused even with a zero imaginary
    // part.
    EXPECT_EQ(value_to_float(S("1")).error(), type_error("a number is required"));
    EXPECT_EQ(value_to_float(C(1, 0)).error(), type_error("a number is required"));
}

TEST(Conversions, FractionToFloatAtTheEdgesOfTheRange) {
    mpz_class p400;
    mpz_ui_pow_ui(p400.get_mpz_t(), 10, 400);
    // Too large a fraction becomes infinity here, whereas value_to_float reports Overflow for a
    // big integer.
    EXPECT_EQ(fraction_to_float(Rational(p400)), kInf);
    Rational tiny(mpz_class(-1), p400);
    double z = fraction_to_float(tiny);
    EXPECT_EQ(z, 0.0);
    // -0.0 == 0.0 holds, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(z));
    // Subnormals: exactly representable values, half the smallest (ties to
    // zero), and just above half (rounds up to the smallest).
    EXPECT_EQ(fraction_to_float(Rational(mpz_class(1), pow2(1074))), 5e-324);
    EXPECT_EQ(fraction_to_float(Rational(mpz_class(3), pow2(1074))), 1.5e-323);
    EXPECT_EQ(fraction_to_float(Rational(mpz_class(1), pow2(1075))), 0.0);
    // This is 2^-1075 + 2^-2075, a hair above half the smallest subnormal. If the far-off last bit
    // were dropped before rounding, it would look like a tie and give zero.
    EXPECT_EQ(fraction_to_float(Rational(pow2(1000) + 1, pow2(2075))), 5e-324);
    EXPECT_EQ(fraction_to_float(Rational(mpz_class(3), pow2(1076))), 5e-324);  // 0.75 of the smallest
    // Ties to even in the normal range: 1 + 2^-53 rounds down, 1 + 3*2^-53 up.
    EXPECT_EQ(fraction_to_float(Rational(pow2(53) + 1, pow2(53))), 1.0);
    // The value lies midway between 1 + 2^-52 and 1 + 2^-51; the latter has the even last bit and
    // is the 4 / 2^53 written here.
    EXPECT_EQ(fraction_to_float(Rational(pow2(53) + 3, pow2(53))), 1.0 + 4.0 / 9007199254740992.0);
    // Every double survives the round trip through its exact fraction.
    const double samples[] = {0.1, -1e-310, 1.7976931348623157e308, 2.2250738585072014e-308, 123456.789};
    // The samples include a subnormal, the largest double and the smallest normal one, where a
    // lost bit is likeliest.
    for (double x : samples) EXPECT_EQ(fraction_to_float(float_to_fraction(x).value()), x);
}

TEST(Conversions, ExactFractionsOfFloats) {
    EXPECT_EQ(float_to_fraction(0.5).value(), Rational(1, 2));
    EXPECT_EQ(float_to_fraction(0.75).value(), Rational(3, 4));
    EXPECT_EQ(float_to_fraction(-0.0).value(), Rational(0));
    // The exact value of the double nearest 0.1 has a power of two below the line, not 10.
    EXPECT_EQ(float_to_fraction(0.1).value().get_den(), pow2(55));
    // A double this large has no fractional bits, so the denominator is 1.
    EXPECT_EQ(float_to_fraction(1e300).value().get_den(), 1);
    EXPECT_EQ(float_to_fraction(kNaN).error(), value_error("cannot convert NaN to integer ratio"));
    EXPECT_EQ(float_to_fraction(kInf).error().kind, ErrorKind::Overflow);
}

TEST(Conversions, IntegersAndRationals) {
    // A float is refused even when it is whole, while a bool counts as 0 or 1.
    EXPECT_EQ(value_to_i64(F(3.0)).error(), type_error("an integer is required"));
    EXPECT_EQ(value_to_i64(B(true)).value(), 1);
    EXPECT_EQ(value_to_i64(Big(pow2(64))).error(), unsupported_error("an integer beyond 64 bits"));
    // Fractions and integers convert, but a float gives nothing; float_to_fraction is the explicit
    // way.
    EXPECT_FALSE(value_to_rational(F(0.5)).has_value());
    EXPECT_EQ(*value_to_rational(Big(pow2(64))), Rational(pow2(64)));
    EXPECT_EQ(*value_to_rational(Frac(-1, 2)), Rational(-1, 2));
    EXPECT_TRUE(small_int_pair(B(false), I(7)).has_value());
    EXPECT_FALSE(small_int_pair(I(1), F(1.0)).has_value());
    EXPECT_EQ(*value_to_complex(Frac(1, 2)), (Complex{0.5, 0.0}));
    EXPECT_FALSE(value_to_complex(S("1")).has_value());
}

TEST(Conversions, ItemsOfIterables) {
    auto chars = value_to_vec(S("héllo"));
    ASSERT_TRUE(chars.ok());
    // The é takes two bytes, so a split by bytes would give six items.
    ASSERT_EQ(chars.value().size(), 5u);
    EXPECT_EQ(chars.value()[1].str(), "é");
    // A dict yields its keys, in the order they were put in.
    auto keys = value_to_vec(new_dict({{S("a"), I(1)}, {I(2), I(3)}}));
    ASSERT_TRUE(keys.ok());
    EXPECT_EQ(value_repr(new_list(keys.value())), "['a', 2]");
    EXPECT_EQ(value_to_vec(I(1)).error(), type_error("object is not iterable"));
}

TEST(Json, OfValues) {
    mpz_class big4301;
    // 10^4300 has 4301 digits and is written as null, while 2^70 is printed in full.
    mpz_ui_pow_ui(big4301.get_mpz_t(), 10, 4300);
    // Keys become strings, so 1 and "1" collide and the later entry wins. Floats keep a decimal
    // point; exponents start at 1e16 upwards and at 1e-6 downwards. The sign of -0.0 is dropped,
    // and a fraction is a number as a value but text such as "1/2" as a key.
    struct Case {
        PyValue v;
        const char* json;
    } cases[] = {
        {F(kNaN), "null"},
        // Infinities as the strings "inf" and "-inf" (JSON has no infinite
        // number), NaN as null.
        {F(-kInf), "\"-inf\""},
        {F(kInf), "\"inf\""},
        {C(kInf, 0), "{\"re\":\"inf\",\"im\":0.0}"},
        {F(-0.0), "0.0"},
        {F(1e16), "1e16"},
        {F(1e15), "1000000000000000.0"},
        {F(1e-5), "0.00001"},
        {F(1e-6), "1e-6"},
        {F(1.5e-7), "1.5e-7"},
        {F(5e-324), "5e-324"},
        {F(123.456), "123.456"},
        {F(-2.0), "-2.0"},
        {C(1, -2), "{\"re\":1.0,\"im\":-2.0}"},
        {C(kNaN, 1), "{\"re\":null,\"im\":1.0}"},
        {new_dict({{I(1), S("a")}, {S("1"), S("b")}}), "{\"1\":\"b\"}"},
        {new_dict({{Frac(1, 2), I(1)}, {F(2.0), B(true)}}), "{\"1/2\":1,\"2.0\":true}"},
        {T({I(1), PyValue::none()}), "[1,null]"},
        {new_set({S("x")}), "[\"x\"]"},
        {Big(pow2(70)), "1180591620717411303424"},
        {Big(big4301), "null"},
        {Frac(1, 4), "0.25"},
        {new_function(nullptr), "null"},
        {S("a\"b"), "\"a\\\"b\""},
    };
    for (const auto& c : cases) EXPECT_EQ(json::write(value_to_json(c.v)), c.json) << value_repr(c.v);
}

// ---- Iteration ----

std::vector<std::string> drain(SeqIter& it, const std::function<void(const PyValue&)>& body = nullptr) {
    std::vector<std::string> out;
    // The repr is recorded before body runs, so a change made by body can affect later steps but
    // not what was already seen.
    while (auto v = seq_iter_next(it)) {
        out.push_back(value_repr(*v));
        if (body) body(*v);
    }
    return out;
}

TEST(Iteration, ListsAreLive) {
    PyValue l = L({I(1), I(2), I(3)});
    auto it = seq_iter_new(l);
    ASSERT_TRUE(it.ok());
    int passes = 0;
    auto seen = drain(it.value(), [&](const PyValue&) {
        // passes has already gone up when it is used in the sum, so the first two calls push 11
        // and 12. The later calls push nothing, which lets the loop end.
        if (passes++ < 2) l.items().push_back(I(10 + passes));
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3", "11", "12"}));
}

TEST(Iteration, RemovingTheCurrentElementSkipsTheNext) {
    PyValue l = L({I(1), I(2), I(3), I(4)});
    auto it = seq_iter_new(l);
    ASSERT_TRUE(it.ok());
    auto seen = drain(it.value(), [&](const PyValue& v) {
        // Erasing index 1 leaves [1, 3, 4] while the iterator moves on to index 2, so the 3, now
        // at index 1, is missed.
        if (v.as_int() == 2) l.items().erase(l.items().begin() + 1);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "4"}));
}

TEST(Iteration, OtherIterablesAreSnapshots) {
    PyValue d = new_dict({{S("a"), I(1)}});
    auto it = seq_iter_new(d);
    ASSERT_TRUE(it.ok());
    // The keys were taken when the iterator was made, so the pair pushed here is not visited and
    // body runs once.
    auto seen = drain(it.value(), [&](const PyValue&) { d.pairs().push_back({S("b"), I(2)}); });
    EXPECT_EQ(seen, (std::vector<std::string>{"'a'"}));

    auto text = seq_iter_new(S("aé"));
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(drain(text.value()), (std::vector<std::string>{"'a'", "'é'"}));

    auto empty = seq_iter_new(L({}));
    ASSERT_TRUE(empty.ok());
    EXPECT_FALSE(seq_iter_next(empty.value()).has_value());

    for (const PyValue& v : {I(1), F(1.0), PyValue::none()})
        EXPECT_EQ(seq_iter_new(v).error(), type_error("object is not iterable"));
}

TEST(Iteration, TheLiveFormKeepsTheListAlive) {
    PyValue l = L({S("x")});
    auto it = seq_iter_new(l);
    ASSERT_TRUE(it.ok());
    // The iterator has to own a share of the list; a borrowed pointer would dangle after this
    // line.
    drop_value(l);
    EXPECT_EQ(drain(it.value()), (std::vector<std::string>{"'x'"}));
}

}  // namespace
