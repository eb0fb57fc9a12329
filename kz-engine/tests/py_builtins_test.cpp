/*
 * Runs the numeric and sequence builtins of kz/py.h on small hand-made values and compares the
 * outcome as text. Many of the tests fill a table of inputs and expected strings, loop over it and
 * pass each result through show, which folds the kind and repr, or the error, into one string, so
 * a wrong kind fails just as a wrong number does. The sorting tests also look at the list after
 * the call, because it is changed in place and has to stay as it was when the sort fails. The
 * fixture clears the work limit before each test.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "kz/py.h"
#include "test_values.h"

namespace {

using namespace kz;
using namespace kz::test_values;

// "Kind repr" for a value, the diagnostic text for an error.
std::string show(const PyResult& r) {
    // The error has to be handled first, since there is a value to read only when ok() is true.
    // The kind name in front separates results whose repr alone would not show the type, such as
    // Int from BigInt.
    if (!r.ok()) return error_kind_debug(r.error());
    return std::string(kind_name(r.value().kind())) + " " + value_repr(r.value());
}
std::string show(const Status& r) { return r.ok() ? "ok" : error_kind_debug(r.error()); }

// Reads a[0] without checking the span, so it must be called with at least one argument. As a key
// it makes the items themselves the sort keys.
const PyValue kIdentity = new_function([](std::span<const PyValue> a) -> PyResult { return a[0]; });

// A key that gives the first element of a tuple item.
PyValue first_of() {
    // A failed lookup is returned as the result of the key, so an item that cannot be indexed with
    // 0 makes the key call fail.
    return new_function([](std::span<const PyValue> a) -> PyResult { return value_getitem(a[0], I(0)); });
}

class Builtins : public ::testing::Test {
protected:
    // A limit left behind by other code in the same process could otherwise cut short the long
    // conversions and sorts below.
    void SetUp() override { WorkBudget::clear_limit(); }
};

TEST_F(Builtins, IntOfTexts) {
    // The message quotes the text as it was passed in: ' 1e3 ' keeps both of its spaces in the
    // error, although outer white space is skipped when a number is read.
    const std::string invalid = "Value(\"invalid literal for int() with base 10: ";
    struct Case {
        std::string text, expected;
    } cases[] = {
        {" -4_2 ", "Int -42"},
        {"+7", "Int 7"},
        {"007", "Int 7"},
        {"\xe2\x80\x83"
         "12\n",
         "Int 12"},  // Unicode white space at both ends
        {"99999999999999999999", "BigInt 99999999999999999999"},
        {"4__2", invalid + "'4__2'\")"},
        {"_42", invalid + "'_42'\")"},
        {"42_", invalid + "'42_'\")"},
        {"+", invalid + "'+'\")"},
        {"", invalid + "''\")"},
        {" 1e3 ", invalid + "' 1e3 '\")"},
        {"0x10", invalid + "'0x10'\")"},
        {"--1", invalid + "'--1'\")"},
        {"1 2", invalid + "'1 2'\")"},
        {"\xd9\xa3", invalid + "'\xd9\xa3'\")"},  // a non-ASCII digit
    };
    // In " -4_2 " the blanks are dropped, the sign is taken and the single underscore between two
    // digits is skipped, which gives -42. An underscore that is doubled, leading or trailing is an
    // error. Twenty nines exceed 2^63 - 1, so that text gives a BigInt.
    for (const auto& c : cases) EXPECT_EQ(show(value_int(S(c.text))), c.expected) << c.text;

    // The limit counts digits, leading zeros included, underscores not.
    EXPECT_EQ(show(value_int(S(std::string(4300, '9')))).substr(0, 7), "BigInt ");
    // The halves make 2150 + 2150 = 4300 digits, exactly the limit. Counting the sign or the
    // underscore would give 4301 and fail.
    EXPECT_TRUE(value_int(S("-" + std::string(2150, '1') + "_" + std::string(2150, '1'))).ok());
    // One zero and 4300 ones make 4301 digits, one too many, even though the zero adds nothing to
    // the value.
    EXPECT_EQ(show(value_int(S("0" + std::string(4300, '1')))),
              "Value(\"Exceeds the limit (4300 digits) for integer string conversion: value has 4301 digits; "
              "use sys.set_int_max_str_digits() to increase the limit\")");
}

TEST_F(Builtins, IntOfNumbers) {
    struct Case {
        PyValue x;
        std::string expected;
    } cases[] = {
        {B(true), "Int 1"},
        {F(2.9), "Int 2"},
        {F(-2.9), "Int -2"},
        {F(-0.0), "Int 0"},
        {F(1e20), "BigInt 100000000000000000000"},
        {F(-9223372036854775808.0), "Int -9223372036854775808"},
        {F(kNaN), "Value(\"cannot convert float NaN to integer\")"},
        {F(-kInf), "Overflow"},
        {Frac(-7, 2), "Int -3"},
        {PyValue::from_rational(Rational(mpz_class(1) << 70, 3)), "BigInt 393530540239137101141"},
        {C(1, 0), "Type(\"unsupported operand for int\")"},
        {PyValue::none(), "Type(\"unsupported operand for int\")"},
        {L({}), "Type(\"unsupported operand for int\")"},
    };
    // Conversion cuts toward zero: -2.9 gives -2, and -7/2 = -3.5 gives -3, where rounding down
    // would give -4. The kind follows the size of the result: -2^63 still fits an Int, while 1e20
    // and 2^70 / 3 need a BigInt.
    for (const auto& c : cases) EXPECT_EQ(show(value_int(c.x)), c.expected) << value_repr(c.x);
}

TEST_F(Builtins, FloatComplexRealImag) {
    EXPECT_EQ(show(value_float(S(" 1_000.5 "))), "Float 1000.5");
    EXPECT_EQ(show(value_float(S("-inf"))), "Float -inf");
    EXPECT_EQ(show(value_float(S("NaN"))), "Float nan");
    EXPECT_EQ(show(value_float(S("1__0"))), "Value(\"could not convert string to float: '1__0'\")");
    EXPECT_EQ(show(value_float(S(" abc"))), "Value(\"could not convert string to float: ' abc'\")");
    EXPECT_EQ(show(value_float(Frac(1, 4))), "Float 0.25");
    // The largest finite double lies just below 2^1024, so this integer has to report an overflow
    // instead of turning into infinity.
    EXPECT_EQ(show(value_float(PyValue::from_bigint(mpz_class(1) << 1024))), "Overflow");
    EXPECT_EQ(show(value_float(L({}))), "Type(\"a number is required\")");

    // The arguments sit in a local array because complex_new is given a view of them. The result
    // is turned into text before that array goes away.
    auto complex2 = [](PyValue x, PyValue y) {
        const PyValue args[] = {std::move(x), std::move(y)};
        return show(complex_new(args));
    };
    auto complex1 = [](PyValue x) { return show(complex_new(std::span<const PyValue>(&x, 1))); };
    EXPECT_EQ(complex2(I(1), I(2)), "Complex (1+2j)");
    // The second argument is multiplied by 1j and added, even when it is complex itself: (1+1j) +
    // 1j * 1j = (1+1j) - 1 = 1j.
    EXPECT_EQ(complex2(C(1, 1), C(0, 1)), "Complex 1j");
    // A real imaginary argument keeps the sign of its zero.
    EXPECT_EQ(complex2(F(1), F(-0.0)), "Complex (1-0j)");
    EXPECT_EQ(complex2(Frac(1, 2), B(true)), "Complex (0.5+1j)");
    EXPECT_EQ(complex1(F(2.5)), "Complex (2.5+0j)");
    EXPECT_EQ(complex1(S("1")), "Type(\"unsupported operand for complex\")");
    EXPECT_EQ(complex2(I(1), S("1")), "Type(\"unsupported operand for complex\")");

    // A Bool gives its real part as an Int, not as a Bool. A Fraction is refused here, although
    // value_float accepts one.
    EXPECT_EQ(show(value_real(B(true))), "Int 1");
    EXPECT_EQ(show(value_real(C(1.5, 2))), "Float 1.5");
    EXPECT_EQ(show(value_real(Frac(1, 2))), "Type(\"object has no attribute 'real'\")");
    EXPECT_EQ(show(value_imag(F(3.5))), "Float 0.0");
    // The zero has the kind that suits the receiver: Int 0 for an integer of any size, Float 0.0
    // for a float.
    EXPECT_EQ(show(value_imag(PyValue::from_bigint(mpz_class(1) << 70))), "Int 0");
    EXPECT_EQ(show(value_imag(C(1.5, -2))), "Float -2.0");
    EXPECT_EQ(show(value_imag(S("x"))), "Type(\"object has no attribute 'imag'\")");
}

TEST_F(Builtins, Sum) {
    // An empty optional means that no start was given; the sum of an empty list is then Int 0.
    const std::optional<PyValue> none;
    struct Case {
        const char* what;
        PyValue it;
        std::optional<PyValue> start;
        std::string expected;
    } cases[] = {
        {"sum([])", L({}), none, "Int 0"},
        {"sum([1, 2, 3])", L({I(1), I(2), I(3)}), none, "Int 6"},
        {"sum([True, True])", L({B(true), B(true)}), none, "Int 2"},
        {"sum([2^63 - 1, 1])", L({I(std::numeric_limits<std::int64_t>::max()), I(1)}), none,
         "BigInt 9223372036854775808"},
        {"sum([0.1] * 10)", L(std::vector<PyValue>(10, F(0.1))), none, "Float 1.0"},
        {"sum([1, 2, 0.5])", L({I(1), I(2), F(0.5)}), none, "Float 3.5"},
        {"sum([1e100, 1.0, -1e100])", L({F(1e100), F(1.0), F(-1e100)}), none, "Float 1.0"},
        {"sum([inf, 1.0])", L({F(kInf), F(1.0)}), none, "Float inf"},
        {"sum([[1], [2]], [])", L({L({I(1)}), L({I(2)})}), L({}), "List [1, 2]"},
        {"sum(['a', 'b'], '')", L({S("a"), S("b")}), S(""), "Str 'ab'"},
        {"sum([1/2, 1/3])", L({Frac(1, 2), Frac(1, 3)}), none, "Fraction Fraction(5, 6)"},
        {"sum([1, 1j])", L({I(1), C(0, 1)}), none, "Complex (1+1j)"},
        {"sum([1, 'a'])", L({I(1), S("a")}), none, "Type(\"unsupported operand for +\")"},
        {"sum([1.0, 2^1100])", L({F(1.0), PyValue::from_bigint(mpz_class(1) << 1100)}), none, "Overflow"},
        {"sum(5)", I(5), none, "Type(\"object is not iterable\")"},
    };
    // Ten times 0.1 added plainly gives 0.9999999999999999, and 1e100 + 1.0 - 1e100 gives 0.0, so
    // both expected values of 1.0 need the rounding error to be carried along. With an infinity
    // that correction could become NaN, yet the sum must stay inf. An integer too large for a
    // double, met after a float, is an overflow.
    for (const auto& c : cases) EXPECT_EQ(show(builtin_sum(c.it, c.start)), c.expected) << c.what;

    // The integer phase charges each addition, the float phase nothing.
    std::uint64_t before = WorkBudget::used();
    // The charged steps are 0 + 1, 1 + 2 and 3 + 3. Moving on to 6 + 0.5 and the later floats adds
    // nothing, and neither may building the list, which also falls between the two readings.
    ASSERT_TRUE(builtin_sum(L({I(1), I(2), I(3), F(0.5), F(0.5), F(0.5)}), none).ok());
    EXPECT_EQ(WorkBudget::used() - before, 3u);
}

TEST_F(Builtins, ZipEnumerate) {
    EXPECT_EQ(show(builtin_zip(L({I(1), I(2), I(3)}), S("ab"))), "List [(1, 'a'), (2, 'b')]");
    // The second argument is checked even though the empty first one already settles that there
    // are no pairs.
    EXPECT_EQ(show(builtin_zip(L({}), I(1))), "Type(\"object is not iterable\")");
    EXPECT_EQ(show(builtin_enumerate(S("ab"))), "List [(0, 'a'), (1, 'b')]");
    // Iterating a dict gives its keys, so the value 1 does not appear in the pair.
    EXPECT_EQ(show(builtin_enumerate(new_dict({{S("k"), I(1)}}))), "List [(0, 'k')]");
    EXPECT_EQ(show(builtin_enumerate(F(1))), "Type(\"object is not iterable\")");
}

TEST_F(Builtins, MinMax) {
    // A lone argument is taken as the iterable, and several arguments are the candidates
    // themselves. That is why {I(1)} alone is not iterable while {I(1), F(1.0)} is compared
    // directly.
    auto min_max = [](std::vector<PyValue> args, bool is_max) { return show(builtin_min_max(args, is_max)); };
    // The same text is expected for both directions; is_max does not alter it.
    const std::string empty = "Value(\"min() arg is an empty sequence\")";
    EXPECT_EQ(min_max({L({})}, true), empty);
    EXPECT_EQ(min_max({L({})}, false), empty);
    EXPECT_EQ(min_max({I(1), F(1.0)}, true), "Int 1");  // the first of equals
    EXPECT_EQ(min_max({L({I(3), I(1), F(1.0)})}, false), "Int 1");
    EXPECT_EQ(min_max({L({F(1.0), I(3), I(1)})}, true), "Int 3");
    EXPECT_EQ(min_max({S("ba")}, true), "Str 'b'");
    EXPECT_EQ(min_max({L({S("a"), I(1)})}, false), "Type(\"'<' not supported\")");
    EXPECT_EQ(min_max({I(1)}, false), "Type(\"object is not iterable\")");

    auto min_key = [](PyValue it, PyValue key) { return show(builtin_min_key(it, key)); };
    const PyValue pairs = L({T({I(2), S("a")}), T({I(1), S("b")}), T({I(1), S("c")})});
    // The keys are 2, 1 and 1. The first item with the smallest key wins, and the item is
    // returned, not its key.
    EXPECT_EQ(min_key(pairs, first_of()), "Tuple (1, 'b')");
    EXPECT_EQ(min_key(L({}), I(5)), empty);  // emptiness is found before the key
    // One item needs no comparison, but its key is still computed, so a key that cannot be called
    // is an error here too.
    EXPECT_EQ(min_key(L({I(1)}), I(5)), "Type(\"object is not callable\")");
    EXPECT_EQ(min_key(L({I(1), S("a")}), kIdentity), "Type(\"'<' not supported\")");
    const PyValue failing = new_function([](std::span<const PyValue>) -> PyResult { return value_error("bad key"); });
    // The error of the key comes out unchanged and is not replaced by a comparison error.
    EXPECT_EQ(min_key(L({I(1), I(2)}), failing), "Value(\"bad key\")");
}

TEST_F(Builtins, SortedIsStableInBothDirections) {
    auto sorted = [](PyValue it, PyValue key, bool reverse) { return show(builtin_sorted_key(it, key, reverse)); };
    EXPECT_EQ(sorted(L({I(3), I(1), I(2)}), kIdentity, true), "List [3, 2, 1]");
    EXPECT_EQ(sorted(S("cab"), kIdentity, false), "List ['a', 'b', 'c']");
    const PyValue items = L({T({I(1), S("a")}), T({I(0), S("b")}), T({I(1), S("c")}), T({I(0), S("d")})});
    EXPECT_EQ(sorted(items, first_of(), false), "List [(0, 'b'), (0, 'd'), (1, 'a'), (1, 'c')]");
    // Reversing an ascending result would put (1, 'c') before (1, 'a'). Items with equal keys must
    // keep their input order in this direction as well.
    EXPECT_EQ(sorted(items, first_of(), true), "List [(1, 'a'), (1, 'c'), (0, 'b'), (0, 'd')]");
    EXPECT_EQ(sorted(L({S("b"), I(1)}), kIdentity, false), "Type(\"'<' not supported\")");
    EXPECT_EQ(sorted(L({I(1)}), I(0), false), "Type(\"object is not callable\")");

    // Long inputs go through the merges: stability and order hold there too.
    std::vector<PyValue> many;
    // 7919 ends in 9, so the keys run 0, 9, 8, 7 and so on, with 100 items for each of the ten
    // keys. The second element records the input position.
    for (int i = 0; i < 1000; ++i) many.push_back(T({I((i * 7919) % 10), I(i)}));
    auto r = builtin_sorted_key(L(many), first_of(), true);
    ASSERT_TRUE(r.ok());
    const auto& out = r.value().items();
    ASSERT_EQ(out.size(), 1000u);
    for (std::size_t i = 1; i < out.size(); ++i) {
        // With reverse set the keys may only fall or stay equal. Within equal keys the input
        // position must rise, which is what shows stability.
        const auto k0 = out[i - 1].items()[0].as_int(), k1 = out[i].items()[0].as_int();
        ASSERT_GE(k0, k1) << i;
        if (k0 == k1) {
            ASSERT_LT(out[i - 1].items()[1].as_int(), out[i].items()[1].as_int()) << i;
        }
    }
}

TEST_F(Builtins, SortingNeverLosesItemsWhenComparisonsFail) {
    // A NaN among numbers makes the order fail for some pairs only; the sort
    // must finish with every item and then report the failure.
    std::vector<PyValue> mixed;
    // The 12 multiples of 17 from 0 to 187 become NaN. The other numbers descend, so the sort has
    // real reordering to undo when it reports the failure.
    for (int i = 0; i < 200; ++i) mixed.push_back(i % 17 == 0 ? F(kNaN) : I(200 - i));
    PyValue l = L(mixed);
    const std::string before = value_repr(l);
    EXPECT_EQ(show(list_sort(l, std::nullopt)), "Unsupported(\"nan\")");
    EXPECT_EQ(value_repr(l), before);
    EXPECT_EQ(show(builtin_sorted_key(L(mixed), kIdentity, false)), "Unsupported(\"nan\")");
}

TEST_F(Builtins, ListSortInPlace) {
    PyValue l = L({I(3), F(1.0), I(2), I(1)});
    // The copy shares the payload of l, so reading the result through it shows that the list
    // itself was sorted and not replaced. 1.0 comes before 1 because they are equal and it stood
    // first.
    PyValue alias = l;
    EXPECT_EQ(show(list_sort(l, std::nullopt)), "ok");
    EXPECT_EQ(value_repr(alias), "[1.0, 1, 2, 3]");

    PyValue words = L({S("bb"), S("a"), S("ccc"), S("d")});
    const PyValue len_key = new_function([](std::span<const PyValue> a) { return value_len(a[0]); });
    EXPECT_EQ(show(list_sort(words, len_key)), "ok");
    // The lengths are 2, 1, 3 and 1; 'a' and 'd' tie and keep their order.
    EXPECT_EQ(value_repr(words), "['a', 'd', 'bb', 'ccc']");

    PyValue bad = L({I(2), S("a")});
    EXPECT_EQ(show(list_sort(bad, std::nullopt)), "Type(\"'<' not supported\")");
    EXPECT_EQ(value_repr(bad), "[2, 'a']");
    EXPECT_EQ(show(list_sort(T({I(2), I(1)}), std::nullopt)), "Type(\"sort of a non-list\")");

    // A key that changes the list while it is sorted: the sorted snapshot wins.
    PyValue grows = L({I(2), I(1)});
    // The captured copy shares the payload of the list, so each key call really does append a 0 to
    // the list being sorted. The expected [1, 2] shows that these additions are dropped when the
    // result is stored.
    const PyValue appending = new_function([grows](std::span<const PyValue> a) -> PyResult {
        grows.items().push_back(I(0));
        return a[0];
    });
    EXPECT_EQ(show(list_sort(grows, appending)), "ok");
    EXPECT_EQ(value_repr(grows), "[1, 2]");
}

}  // namespace
