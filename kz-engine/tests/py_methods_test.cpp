/*
 * Calls methods by name through call_method and checks both what comes back and what is left in
 * the receiver. The first tests cover how a name is looked up, which error an unknown name gives
 * and how arguments are read; the tables after them go through lists, dicts and sets with
 * run_cases. Separate tests handle what a table row cannot show: results that must be new objects,
 * and containers passed to their own methods. Containers share their payload between handles, so
 * even a const receiver shows the changes made by a call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kz/py.h"
#include "test_values.h"

namespace {

using namespace kz;
using namespace kz::test_values;

// Taking the vector by value lets a test write the arguments in braces and keeps them alive during
// the call. The raw result is returned for tests that need to check ok().
PyResult invoke(const PyValue& receiver, std::string_view name, std::vector<PyValue> args) {
    return call_method(receiver, name, args);
}

// One method call on a fresh receiver: the outcome, and the receiver after.
struct Case {
    // Rows must not share a container, because copies of a handle would let one row change the
    // receiver of another.
    PyValue receiver;
    const char* name;
    std::vector<PyValue> args;
    // Either the repr of the result or the error kind with its message.
    const char* outcome;
    // For a failing call this is the original repr, which shows that nothing was changed before
    // the error.
    const char* after;
};

void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // The label is built before the call, so that a failure message names the receiver as it
        // was, not as the method left it.
        const std::string label = value_repr(c.receiver) + "." + c.name;
        EXPECT_EQ(call(c.receiver, c.name, c.args), c.outcome) << label;
        // Must follow the call, since it reads the state that the method left behind.
        EXPECT_EQ(value_repr(c.receiver), c.after) << label;
    }
}

// ---- Dispatch ----

TEST(MethodDispatch, ConjugateOfNumbers) {
    const PyValue one = call_method(B(true), "conjugate", {}).value();
    // The repr would tell 1 from True as well, but here the kind is checked directly: a Bool must
    // become an Int.
    EXPECT_TRUE(one.is(Kind::Int));
    EXPECT_EQ(one.as_int(), 1);
    EXPECT_EQ(call(I(7), "conjugate"), "7");
    EXPECT_EQ(call(F(2.5), "conjugate", {I(9)}), "2.5");  // arguments are ignored
    Rational third(1, 3);
    EXPECT_EQ(call(PyValue::from_rational(third), "conjugate"), "Fraction(1, 3)");
    EXPECT_EQ(call(PyValue::from_bigint(mpz_class(1) << 70), "conjugate"), "1180591620717411303424");
    EXPECT_EQ(call(PyValue::from_complex(1, 2), "conjugate"), "(1-2j)");
    const PyValue c = call_method(PyValue::from_complex(1, 0), "conjugate", {}).value();
    EXPECT_EQ(c.im(), 0.0);
    // 0.0 and -0.0 compare equal, so the check above passes for either. Only the sign bit shows
    // that the imaginary zero was negated.
    EXPECT_TRUE(std::signbit(c.im()));
}

TEST(MethodDispatch, NamesOutsideTheTableFailNamingTheMethod) {
    const PyValue fn = new_function([](std::span<const PyValue>) -> PyResult { return PyValue::none(); });
    // The wording depends on the receiver: strings give "str.name", sets give "method set.name"
    // and the other kinds here give "method .name". Names are matched with their case, so "Upper"
    // is not known.
    struct {
        PyValue receiver;
        const char* name;
        const char* outcome;
    } cases[] = {
        {S("a"), "startswith", "Unsupported: str.startswith"},
        {S("a"), "conjugate", "Unsupported: str.conjugate"},
        {S("a"), "Upper", "Unsupported: str.Upper"},
        {L({}), "sort", "Unsupported: method .sort"},
        {I(3), "bit_length", "Unsupported: method .bit_length"},
        {None(), "get", "Unsupported: method .get"},
        {D({}), "setdefault", "Unsupported: method .setdefault"},
        {D({}), "index", "Unsupported: method .index"},
        {T({}), "append", "Unsupported: method .append"},
        {fn, "conjugate", "Unsupported: method .conjugate"},
        {St({}), "frobnicate", "Unsupported: method set.frobnicate"},
    };
    for (const auto& c : cases) EXPECT_EQ(call(c.receiver, c.name), c.outcome) << c.name;
}

TEST(MethodDispatch, SetArgumentsAreReadBeforeTheNameIsChecked) {
    // With the same unknown name, the argument alone decides the error: 5 cannot be iterated and
    // fails first, while a list gets past the reading and lets the name be rejected.
    EXPECT_EQ(call(St({I(1)}), "frobnicate", {I(5)}), "Type: object is not iterable");
    EXPECT_EQ(call(St({I(1)}), "frobnicate", {L({I(5)})}), "Unsupported: method set.frobnicate");
    // Even methods that take no iterable read every argument.
    EXPECT_EQ(call(St({I(1)}), "pop", {I(5)}), "Type: object is not iterable");
    // add, remove and discard take an element, not an iterable.
    const PyValue s = St({});
    // This would be a type error if 5 were read as an iterable, as it is for pop.
    EXPECT_EQ(call(s, "add", {I(5)}), "None");
    EXPECT_EQ(value_repr(s), "{5}");
}

TEST(MethodDispatch, ArgumentReaders) {
    const std::vector<PyValue> args = {S("x"), None(), I(1)};
    // Positions count from zero, so index 2 is the third and last argument and index 3 is missing.
    EXPECT_EQ(outcome(required_arg(args, 2, "f")), "1");
    EXPECT_EQ(outcome(required_arg(args, 3, "f")), "Type: f() missing an argument");
    EXPECT_EQ(text_arg(args, 0).value(), "x");
    // None counts as an argument of the wrong kind, not as a missing one; index 3 below gives the
    // other error.
    EXPECT_EQ(text_arg(args, 1).error(), type_error("a str is required"));
    EXPECT_EQ(text_arg(args, 2).error(), type_error("a str is required"));
    EXPECT_EQ(text_arg(args, 3).error(), type_error("missing argument"));
    EXPECT_EQ(call(L({}), "append"), "Type: append() missing an argument");
}

// ---- Lists and tuples ----

TEST(ListMethods, Table) {
    // pop checks for an empty list before it looks at its argument, so 1.0 gives Index there but a
    // type error on a full list. insert clamps its position: in a list of two, 10 becomes 2, -10
    // becomes 0 and -1 becomes 1. remove takes out only the first match. add and update append
    // only items that equal none already present, so 1.0 is not added beside 1 and [2, 2, 3] adds
    // 2 once, whereas extend appends everything.
    run_cases({
        {L({I(1), I(2), I(3)}), "pop", {}, "3", "[1, 2]"},
        {L({I(1), I(2), I(3)}), "pop", {I(-1)}, "3", "[1, 2]"},
        {L({I(1), I(2), I(3)}), "pop", {I(-4)}, "Index", "[1, 2, 3]"},
        {L({I(1), I(2), I(3)}), "pop", {I(3)}, "Index", "[1, 2, 3]"},
        {L({I(1), I(2), I(3)}), "pop", {F(1.0)}, "Type: an integer is required", "[1, 2, 3]"},
        {L({I(1), I(2), I(3)}), "pop", {B(true)}, "2", "[1, 3]"},
        {L({}), "pop", {}, "Index", "[]"},
        {L({}), "pop", {F(1.0)}, "Index", "[]"},
        {L({}), "popleft", {}, "Index", "[]"},
        {L({I(1), I(2)}), "popleft", {I(9)}, "1", "[2]"},
        {L({I(1), I(2)}), "insert", {I(10), S("x")}, "None", "[1, 2, 'x']"},
        {L({I(1), I(2)}), "insert", {I(-10), S("x")}, "None", "['x', 1, 2]"},
        {L({I(1), I(2)}), "insert", {I(-1), S("x")}, "None", "[1, 'x', 2]"},
        {L({I(1), I(2)}), "insert", {I(0)}, "Type: insert() missing an argument", "[1, 2]"},
        {L({I(1), I(2)}), "insert", {S("0"), S("x")}, "Type: an integer is required", "[1, 2]"},
        {L({I(1), I(2), I(1)}), "remove", {I(1)}, "None", "[2, 1]"},
        {L({I(1), I(2), I(1)}), "remove", {I(5)}, "Value: list.remove(x): x not in list", "[1, 2, 1]"},
        {L({I(1), I(2), I(1)}), "discard", {I(5)}, "None", "[1, 2, 1]"},
        {L({I(1), I(2), I(1)}), "discard", {F(2.0)}, "None", "[1, 1]"},
        {L({I(1), I(2)}), "index", {F(2.0)}, "1", "[1, 2]"},
        {L({I(1), I(2)}), "index", {I(3)}, "Value: 3 is not in list", "[1, 2]"},
        {L({I(1), I(2)}), "index", {S("a")}, "Value: 'a' is not in list", "[1, 2]"},
        {L({I(1), F(1.0), B(true)}), "count", {I(1)}, "3", "[1, 1.0, True]"},
        {L({I(1)}), "add", {F(1.0)}, "None", "[1]"},
        {L({I(1)}), "add", {I(2)}, "None", "[1, 2]"},
        {L({I(1)}), "update", {L({I(2), I(2), I(3)})}, "None", "[1, 2, 3]"},
        {L({I(1)}), "update", {S("ab")}, "None", "[1, 'a', 'b']"},
        {L({I(1)}), "update", {I(5)}, "Type: object is not iterable", "[1]"},
        {L({I(1), I(2)}), "extend", {I(5)}, "Type: object is not iterable", "[1, 2]"},
        {L({I(1)}), "extend", {D({{S("k"), I(0)}})}, "None", "[1, 'k']"},
        {L({I(1), I(2), I(3)}), "reverse", {}, "None", "[3, 2, 1]"},
        {L({I(1), I(2)}), "clear", {}, "None", "[]"},
    });
}

TEST(ListMethods, ContainerPassedToItsOwnMethod) {
    const PyValue a = L({I(1), I(2)});
    // The items have to be taken before any are appended. Reading the list while it grows would
    // keep finding new items to add.
    EXPECT_EQ(call(a, "extend", {a}), "None");
    EXPECT_EQ(value_repr(a), "[1, 2, 1, 2]");
    const PyValue b = L({I(1), I(2)});
    // Each item is already present, so nothing is appended.
    EXPECT_EQ(call(b, "update", {b}), "None");
    EXPECT_EQ(value_repr(b), "[1, 2]");
}

TEST(ListMethods, CopyIsANewShallowList) {
    const PyValue inner = L({I(0)});
    const PyValue a = L({I(1), inner});
    const PyValue b = call_method(a, "copy", {}).value();
    EXPECT_FALSE(value_is(a, b));
    ASSERT_TRUE(invoke(b, "append", {I(3)}).ok());
    EXPECT_EQ(value_repr(a), "[1, [0]]");
    // The copy is shallow: appending to b leaves a alone, but both lists still hold the same inner
    // list.
    EXPECT_TRUE(value_is(a.items()[1], b.items()[1]));
}

TEST(TupleMethods, IndexAndCount) {
    const PyValue t = T({I(1), I(2), F(2.0)});
    EXPECT_EQ(call(t, "index", {I(2)}), "1");
    // A tuple gives the same message as a list, with the word "list" in it.
    EXPECT_EQ(call(t, "index", {I(3)}), "Value: 3 is not in list");
    // Counting goes by equality, so 2 and 2.0 both match.
    EXPECT_EQ(call(t, "count", {I(2)}), "2");
    EXPECT_EQ(call(t, "count"), "Type: count() missing an argument");
}

// ---- Dicts ----

TEST(DictMethods, Table) {
    // Functions are used so that each row gets a dict of its own, and a pop or clear in one row
    // cannot reach the next.
    auto one_a = [] { return D({{I(1), S("a")}}); };
    auto ab = [] { return D({{I(1), S("a")}, {I(2), S("b")}}); };
    // Keys match by equality, so 1.0 and True both find the key 1. pop with a default returns it,
    // even when it is None, where pop without one gives a Key error. update keeps the stored key
    // and its position: {True: 1} becomes {True: 2}, and updating {1: 1, 2: 2} with {3: 3, 1: 9}
    // changes 1 in place and puts 3 last.
    run_cases({
        {one_a(), "get", {F(1.0)}, "'a'", "{1: 'a'}"},
        {one_a(), "get", {B(true)}, "'a'", "{1: 'a'}"},
        {one_a(), "get", {I(2)}, "None", "{1: 'a'}"},
        {one_a(), "get", {I(2), I(0)}, "0", "{1: 'a'}"},
        {one_a(), "get", {}, "Type: get() missing an argument", "{1: 'a'}"},
        {ab(), "pop", {I(1)}, "'a'", "{2: 'b'}"},
        {ab(), "pop", {I(3)}, "Key: 3", "{1: 'a', 2: 'b'}"},
        {ab(), "pop", {S("k")}, "Key: 'k'", "{1: 'a', 2: 'b'}"},
        {ab(), "pop", {I(3), None()}, "None", "{1: 'a', 2: 'b'}"},
        {ab(), "keys", {}, "[1, 2]", "{1: 'a', 2: 'b'}"},
        {ab(), "values", {}, "['a', 'b']", "{1: 'a', 2: 'b'}"},
        {ab(), "items", {}, "[(1, 'a'), (2, 'b')]", "{1: 'a', 2: 'b'}"},
        {D({{B(true), I(1)}}), "update", {D({{I(1), I(2)}})}, "None", "{True: 2}"},
        {D({{I(1), I(1)}, {I(2), I(2)}}), "update", {D({{I(3), I(3)}, {I(1), I(9)}})}, "None", "{1: 9, 2: 2, 3: 3}"},
        {one_a(), "update", {L({T({I(2), I(3)})})}, "Unsupported: dict.update with a non-dict", "{1: 'a'}"},
        {one_a(), "update", {}, "Type: update() missing an argument", "{1: 'a'}"},
        {ab(), "clear", {}, "None", "{}"},
    });
}

TEST(DictMethods, ResultsAreNewValues) {
    const PyValue d = D({{S("a"), I(1)}});
    const PyValue items = call_method(d, "items", {}).value();
    const PyValue copy = call_method(d, "copy", {}).value();
    // The dict is changed only after items and copy were taken, so a result that still looked into
    // it would show 'b' as well.
    dict_set(d, S("b"), I(2));
    EXPECT_EQ(value_repr(items), "[('a', 1)]");
    EXPECT_TRUE(items.items()[0].is(Kind::Tuple));
    EXPECT_EQ(value_repr(copy), "{'a': 1}");
    // A dict updated with itself keeps its pairs and their order.
    EXPECT_EQ(call(d, "update", {d}), "None");
    EXPECT_EQ(value_repr(d), "{'a': 1, 'b': 2}");
}

// ---- Sets ----

TEST(SetMethods, Table) {
    auto s12 = [] { return St({I(1), I(2)}); };
    auto s123 = [] { return St({I(1), I(2), I(3)}); };
    // Results keep the order of the receiver: {1, 2} with [3, 2, 1] intersects to {1, 2}. In
    // symmetric_difference the repeated 3 counts once; switching membership per item would add it
    // and take it out again. isdisjoint reads its second argument too, and fails on 5 although the
    // first already shares an element. add keeps the stored 2 when given 2.0.
    run_cases({
        {s12(), "union", {L({I(2), I(3), I(3)})}, "{1, 2, 3}", "{1, 2}"},
        {s12(), "union", {}, "{1, 2}", "{1, 2}"},
        {s12(), "union", {I(5)}, "Type: object is not iterable", "{1, 2}"},
        {s12(), "update", {S("ab"), L({I(1)})}, "None", "{1, 2, 'a', 'b'}"},
        {s12(), "intersection", {L({I(3), I(2), I(1)})}, "{1, 2}", "{1, 2}"},
        {s123(), "intersection", {L({I(1), I(2)}), L({I(2), I(3)})}, "{2}", "{1, 2, 3}"},
        {s123(), "intersection_update", {L({F(3.0), I(1)})}, "None", "{1, 3}"},
        {s12(), "difference", {L({I(1)})}, "{2}", "{1, 2}"},
        {s123(), "difference", {L({I(1)}), L({I(3)})}, "{2}", "{1, 2, 3}"},
        {s123(), "difference_update", {D({{I(2), I(0)}})}, "None", "{1, 3}"},
        {s12(), "symmetric_difference", {L({I(3), I(2), I(3)})}, "{1, 3}", "{1, 2}"},
        {s12(), "symmetric_difference", {}, "Type: symmetric_difference() missing an argument", "{1, 2}"},
        {s12(), "issubset", {L({I(1)})}, "False", "{1, 2}"},
        {St({}), "issubset", {L({})}, "True", "set()"},
        {St({}), "issubset", {}, "Type: issubset() missing an argument", "set()"},
        {s12(), "issuperset", {L({})}, "True", "{1, 2}"},
        {s12(), "issuperset", {L({F(2.0), I(1)})}, "True", "{1, 2}"},
        {s12(), "isdisjoint", {L({I(3)})}, "True", "{1, 2}"},
        {s12(), "isdisjoint", {L({I(1)}), I(5)}, "Type: object is not iterable", "{1, 2}"},
        {s12(), "remove", {I(5)}, "Key: 5", "{1, 2}"},
        {s12(), "remove", {I(1)}, "None", "{2}"},
        {s12(), "discard", {I(5)}, "None", "{1, 2}"},
        {s12(), "add", {F(2.0)}, "None", "{1, 2}"},
        {s12(), "add", {}, "Type: add() missing an argument", "{1, 2}"},
        {St({}), "pop", {}, "Key: 'pop from an empty set'", "set()"},
        {s12(), "clear", {}, "None", "set()"},
    });
}

TEST(SetMethods, PopTakesTheOldestElement) {
    const PyValue s = St({});
    // The insertion order 3, 1, 2 differs from the sorted order, so pop returning 3 cannot be
    // mistaken for taking the smallest or the last element.
    for (int x : {3, 1, 2}) ASSERT_TRUE(invoke(s, "add", {I(x)}).ok());
    EXPECT_EQ(call(s, "pop"), "3");
    EXPECT_EQ(value_repr(s), "{1, 2}");
}

TEST(SetMethods, SetPassedToItsOwnMethods) {
    const PyValue a = St({I(1), I(2)});
    EXPECT_EQ(call(a, "update", {a}), "None");
    EXPECT_EQ(value_repr(a), "{1, 2}");
    const PyValue copy = call_method(a, "copy", {}).value();
    // The argument is the set being emptied, so its elements must be read before the first one is
    // removed, or some could be missed.
    EXPECT_EQ(call(a, "difference_update", {a}), "None");
    EXPECT_EQ(value_repr(a), "set()");
    // The copy was taken before the set was emptied and must not share its payload.
    EXPECT_EQ(value_repr(copy), "{1, 2}");
}

}  // namespace
