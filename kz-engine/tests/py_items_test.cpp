/*
 * Checks reading, assigning, slicing, membership and length across the kinds of value, again by
 * comparing text. The tables mix valid input with the limits of the index range and with kinds
 * that do not support the operation, and the show overloads turn values, truth results and
 * statuses into comparable strings. Assignment and full slices are also checked for sharing: a
 * write must be seen through another handle of the same list, whereas a slice must be a separate
 * list.
 */
#include <gtest/gtest.h>

#include <limits>

#include "kz/py.h"
#include "test_values.h"

namespace {

using namespace kz;
using namespace kz::test_values;

// Gives the repr alone, without the kind name, so the expected strings must tell kinds apart by
// their form, such as 1 and 1.0.
std::string show(const PyResult& r) { return r.ok() ? value_repr(r.value()) : error_kind_debug(r.error()); }
// Both the error and the truth value could be taken for false, so the error is told apart first
// and gets its own text.
std::string show(const Result<bool>& r) {
    if (!r.ok()) return error_kind_debug(r.error());
    return r.value() ? "true" : "false";
}
std::string show(const Status& r) { return r.ok() ? "ok" : error_kind_debug(r.error()); }

// "a", "é" and "b": four bytes, three characters.
const char* const kAccented =
    "a\xc3\xa9"
    "b";

TEST(Items, GetItem) {
    // Several rows share this list, which works only because value_getitem leaves it unchanged.
    const PyValue list = L({I(10), I(20), I(30)});
    struct Case {
        PyValue x, key;
        std::string expected;
    } cases[] = {
        {list, I(-1), "30"},
        {list, I(0), "10"},
        {list, I(3), "Index"},
        {list, I(-4), "Index"},
        {list, I(kMin), "Index"},
        {L({I(10), I(20)}), B(true), "20"},
        {list, F(1.0), "Type(\"an integer is required\")"},
        {list, PyValue::from_bigint(mpz_class(1) << 70), "Unsupported(\"an integer beyond 64 bits\")"},
        {T({I(1), S("x")}), I(1), "'x'"},
        {S(kAccented), I(1), "'\xc3\xa9'"},
        {S(kAccented), I(-1), "'b'"},
        {S(kAccented), I(3), "Index"},
        {S(""), I(0), "Index"},
        {D({{I(1), S("one")}}), F(1.0), "'one'"},
        {D({{I(1), S("one")}}), S("k"), "Key(\"'k'\")"},
        {D({}), T({I(1)}), "Key(\"(1,)\")"},
        {new_set({I(1)}), I(0), "Type(\"object is not subscriptable\")"},
        {I(5), I(0), "Type(\"object is not subscriptable\")"},
        {PyValue::none(), I(0), "Type(\"object is not subscriptable\")"},
    };
    // A negative index has the length added: -1 + 3 = 2 gives 30, and -4 + 3 = -1 is still out of
    // range. A list refuses the float 1.0 as an index, but a dict finds its key 1 with it, because
    // dict keys are matched by equality. Strings are indexed by character, so index 1 of kAccented
    // gives both bytes of the second character.
    for (const auto& c : cases)
        EXPECT_EQ(show(value_getitem(c.x, c.key)), c.expected) << value_repr(c.x) << "[" << value_repr(c.key) << "]";

    // A container item is the very same object.
    PyValue inner = L({});
    auto got = value_getitem(L({inner}), I(0));
    ASSERT_TRUE(got.ok());
    // Equal text would not be enough here, since a copied empty list also prints as []. The
    // identity check rules out a copy.
    EXPECT_TRUE(value_is(got.value(), inner));
}

TEST(Items, SetItemChangesTheSharedPayloadOrNothing) {
    PyValue list = L({I(1), I(2), I(3)});
    // Sees later writes to list because both handles share one payload.
    PyValue alias = list;
    EXPECT_EQ(show(value_setitem(list, I(-1), S("z"))), "ok");
    EXPECT_EQ(value_repr(alias), "[1, 2, 'z']");
    EXPECT_EQ(show(value_setitem(list, I(5), I(0))), "Index");
    EXPECT_EQ(show(value_setitem(list, S("0"), I(0))), "Type(\"an integer is required\")");
    // Neither the index out of range nor the key of the wrong kind may leave a partial change or
    // lengthen the list.
    EXPECT_EQ(value_repr(list), "[1, 2, 'z']");

    PyValue d = D({{I(1), S("a")}, {I(2), S("b")}});
    // 1.0 equals the stored key 1, so this replaces the value of that pair instead of adding one.
    EXPECT_EQ(show(value_setitem(d, F(1.0), S("A"))), "ok");
    EXPECT_EQ(show(value_setitem(d, S("k"), I(3))), "ok");
    // The equal key keeps its first form and position; a new key goes last.
    EXPECT_EQ(value_repr(d), "{1: 'A', 2: 'b', 'k': 3}");

    // A tuple and a string can be read at index 0 but still refuse to be written there.
    for (const PyValue& x : {T({I(1)}), S("abc"), new_set({}), I(1)})
        EXPECT_EQ(show(value_setitem(x, I(0), I(9))), "Type(\"object does not support item assignment\")")
            << value_repr(x);
}

TEST(Items, Slices) {
    using O = std::optional<std::int64_t>;
    // Stands for a bound or step that was left out. What a missing bound means depends on the sign
    // of the step: with -2 the slice starts at the last item and takes indexes 4, 2 and 0.
    const O none;
    const PyValue five = L({I(1), I(2), I(3), I(4), I(5)});
    struct Case {
        PyValue x;
        O start, stop, step;
        std::string expected;
    } cases[] = {
        {five, none, none, O(-2), "[5, 3, 1]"},
        {five, none, none, none, "[1, 2, 3, 4, 5]"},
        {five, O(1), O(4), O(2), "[2, 4]"},
        {five, O(-2), none, none, "[4, 5]"},
        {five, O(3), O(1), O(-1), "[4, 3]"},
        {five, O(10), O(-10), O(-1), "[5, 4, 3, 2, 1]"},
        {five, O(0), O(0), O(-1), "[]"},
        {L({I(1), I(2), I(3)}), O(5), none, none, "[]"},
        {L({I(1), I(2), I(3)}), O(-10), O(2), none, "[1, 2]"},
        {L({I(1), I(2), I(3)}), none, none, O(0), "Value(\"slice step cannot be zero\")"},
        // Steps and bounds at the ends of the 64-bit range.
        {five, O(kMin), O(kMax), O(kMax), "[1]"},
        {five, O(kMax), O(kMin), O(kMin), "[5]"},
        {five, O(1), none, O(kMax), "[2]"},
        {T({I(1), I(2), I(3)}), O(1), none, none, "(2, 3)"},
        {new_set({I(1), I(2)}), none, none, O(-1), "[2, 1]"},
        {D({{S("a"), I(1)}, {S("b"), I(2)}}), O(1), none, none, "['b']"},
        {S(kAccented), O(1), none, none,
         "'\xc3\xa9"
         "b'"},
        {S(kAccented), none, none, O(-1),
         "'b\xc3\xa9"
         "a'"},
        {I(5), none, none, none, "Type(\"object is not iterable\")"},
    };
    // Bounds outside the list are clamped: with step -1, a start of 10 becomes 4 and a stop of -10
    // lies before the first item, so all five come out. With a step of kMax one item is taken, and
    // moving on from it must not overflow. Sets and dicts slice into lists, a dict by its keys.
    for (const auto& c : cases)
        EXPECT_EQ(show(value_slice(c.x, c.start, c.stop, c.step)), c.expected) << value_repr(c.x);

    // A full slice is a new list.
    auto copy = value_slice(five, none, none, none);
    ASSERT_TRUE(copy.ok());
    // Without a copy, changing the slice would also change the original list.
    EXPECT_FALSE(value_is(copy.value(), five));
}

TEST(Items, MembershipAndLength) {
    struct Case {
        PyValue container, item;
        std::string expected;
    } cases[] = {
        {S("abc"), S(""), "true"},
        {S(""), S(""), "true"},
        {S("abc"), S("bc"), "true"},
        {S("abc"), S("ac"), "false"},
        {S("abc"), I(1), "Type(\"a str is required\")"},
        {D({{I(1), S("a")}, {I(2), S("b")}}), I(2), "true"},
        {D({{I(1), S("a")}}), S("a"), "false"},
        {L({I(1), F(2.0)}), I(2), "true"},
        {T({L({I(1)})}), L({F(1.0)}), "true"},
        {new_set({S("x")}), S("y"), "false"},
        {I(5), I(3), "Type(\"object is not iterable\")"},
        {PyValue::none(), I(3), "Type(\"object is not iterable\")"},
    };
    // A string looks for a run of characters, so "bc" is found and "ac" is not, and the empty
    // string is found even in an empty one. A dict looks at its keys only: 'a' is a value there
    // and gives false. Items match by equality, also inside nested lists, so [1.0] is found where
    // [1] is stored.
    for (const auto& c : cases)
        EXPECT_EQ(show(value_contains(c.container, c.item)), c.expected)
            << value_repr(c.item) << " in " << value_repr(c.container);

    struct Len {
        PyValue x;
        std::string expected;
    } lens[] = {
        {S(kAccented), "3"},
        {S("\xf0\x9f\x99\x82"), "1"},
        {L({I(1), I(2)}), "2"},
        {T({}), "0"},
        {D({{I(1), I(2)}}), "1"},
        {new_set({I(1)}), "1"},
        {new_function(nullptr), "Type(\"object has no len()\")"},
        {F(1.0), "Type(\"object has no len()\")"},
        {PyValue::none(), "Type(\"object has no len()\")"},
    };
    // Strings are counted in characters: four bytes of UTF-8 that form one character have length
    // 1. The function made from nullptr is not called; only its kind matters.
    for (const auto& c : lens) EXPECT_EQ(show(value_len(c.x)), c.expected) << value_repr(c.x);
}

}  // namespace
