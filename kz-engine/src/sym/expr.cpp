// Expression leaves, the canonical order, structural equality, symbol
// collection, and the canonical constructors of sums and products.
#include <algorithm>

#include "build.h"
#include "kz/sym.h"

namespace kz {

namespace {

// A node whose kind is its whole content; two of the same kind compare equal.
struct LeafNode final : ExprData {
    explicit LeafNode(SymKind k) : ExprData(k) {}
};

struct Constants {
    SymExpr zero = SymBuild::adopt(new sym_detail::NumberNode(Rational(0)));
    SymExpr one = SymBuild::adopt(new sym_detail::NumberNode(Rational(1)));
    SymExpr minus_one = SymBuild::adopt(new sym_detail::NumberNode(Rational(-1)));
    SymExpr half = SymBuild::adopt(new sym_detail::NumberNode(Rational(1, 2)));
    SymExpr pi = SymBuild::adopt(new LeafNode(SymKind::Pi));
    SymExpr e = SymBuild::adopt(new LeafNode(SymKind::E));
    SymExpr zoo = SymBuild::adopt(new LeafNode(SymKind::ComplexInfinity));
    SymExpr nan = SymBuild::adopt(new LeafNode(SymKind::NaN));
};

// Expressions never leave their thread, so each thread has its own.
Constants& constants() {
    // Built on the thread's first use. The accessors below return references into it, which stay
    // valid until the thread ends.
    thread_local Constants c;
    return c;
}

// GMP and string comparisons promise only a sign, not a size; expr_cmp needs exactly -1, 0 or 1 to
// cast.
int sign_of(int c) { return (c > 0) - (c < 0); }

}  // namespace

const SymExpr& sym_zero() { return constants().zero; }
const SymExpr& sym_one() { return constants().one; }
const SymExpr& sym_minus_one() { return constants().minus_one; }
const SymExpr& sym_half() { return constants().half; }

const char* func_name(FuncKind k) {
    // Indexed by the enumerator's value, so this list must keep the order of FuncKind and grow
    // with it.
    static const char* const names[] = {"sin",  "cos",  "tan",  "sec",  "csc", "cot", "asin", "acos",
                                        "atan", "sinh", "cosh", "tanh", "exp", "log", "Abs"};
    return names[static_cast<int>(k)];
}

// ---- Leaves ----

sym_detail::NumberNode::NumberNode(Rational x) : ExprData(SymKind::Number), v(std::move(x)) {
    // Caches an integer that fits a long, so that sym_cmp can order two of them without GMP. The
    // test reads the denominator as stored, so rationals must arrive in lowest terms: an unreduced
    // 4/2 would not count as an integer.
    if (is_integral(v) && mpz_fits_slong_p(v.get_num_mpz_t())) {
        small = true;
        small_value = v.get_num().get_si();
    }
}

SymExpr::SymExpr() : SymExpr(sym_zero()) {}

SymExpr SymExpr::number(Rational r) {
    // The most frequent numbers share one node per thread.
    if (is_integral(r)) {
        // Sharing saves allocations and lets same_node answer early, but it is no guarantee: 1/2
        // gets a new node here although sym_half exists. Equality therefore has to be tested by
        // value, not by node.
        if (r.get_num() == 0) return sym_zero();
        if (r.get_num() == 1) return sym_one();
        if (r.get_num() == -1) return sym_minus_one();
    }
    return SymBuild::adopt(new sym_detail::NumberNode(std::move(r)));
}
SymExpr SymExpr::integer(long n) { return number(Rational(n)); }
SymExpr SymExpr::pi() { return constants().pi; }
SymExpr SymExpr::e() { return constants().e; }
SymExpr SymExpr::symbol(std::string_view name) { return SymBuild::adopt(new sym_detail::SymbolNode(name)); }
SymExpr SymExpr::complex_infinity() { return constants().zoo; }
SymExpr SymExpr::nan() { return constants().nan; }

// ---- Order and equality ----

int sym_cmp(const SymExpr& a, const SymExpr& b) {
    // A shared subtree is equal to itself, so this skips walking it.
    if (a.same_node(b)) return 0;
    const SymKind ka = a.kind();
    const SymKind kb = b.kind();
    // Different kinds are ordered by their enumerators alone, which makes the order of SymKind
    // part of the canonical order of operands.
    if (ka != kb) return ka < kb ? -1 : 1;
    switch (ka) {
    case SymKind::Number: {
        const auto* na = static_cast<const sym_detail::NumberNode*>(a.node());
        const auto* nb = static_cast<const sym_detail::NumberNode*>(b.node());
        if (na->small && nb->small)
            return na->small_value < nb->small_value ? -1 : na->small_value > nb->small_value ? 1 : 0;
        const Rational& x = a.number();
        const Rational& y = b.number();
        // Integers compare without the cross products of mpq_cmp, and
        // integers of one limb without a call.
        if (is_integral(x) && is_integral(y)) {
            const __mpz_struct* p = x.get_num_mpz_t();
            const __mpz_struct* q = y.get_num_mpz_t();
            // A size of 1 means one limb and a positive sign; negative numbers have a negative
            // size and zero has size 0, so those go to mpz_cmp.
            if (p->_mp_size == 1 && q->_mp_size == 1)
                return p->_mp_d[0] < q->_mp_d[0] ? -1 : p->_mp_d[0] > q->_mp_d[0] ? 1 : 0;
            return sign_of(mpz_cmp(p, q));
        }
        return sign_of(mpq_cmp(x.get_mpq_t(), y.get_mpq_t()));
    }
    case SymKind::Symbol: return sign_of(a.name().compare(b.name()));
    case SymKind::Add:
    case SymKind::Mul: {
        const auto x = a.operands();
        const auto y = b.operands();
        const std::size_t n = std::min(x.size(), y.size());
        // The first differing operand decides. If one list is a prefix of the other, the shorter
        // comes first, so x + y precedes x + y + z.
        for (std::size_t i = 0; i < n; ++i)
            if (const int c = sym_cmp(x[i], y[i])) return c;
        return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
    }
    case SymKind::Pow:
        // The base decides before the exponent, so powers of one base sort next to each other.
        if (const int c = sym_cmp(a.base(), b.base())) return c;
        return sym_cmp(a.exponent(), b.exponent());
    case SymKind::Func:
        if (a.func() != b.func()) return a.func() < b.func() ? -1 : 1;
        return sym_cmp(a.arg(), b.arg());
    case SymKind::Pi:
    case SymKind::E:
    case SymKind::ComplexInfinity:
    case SymKind::NaN: return 0;
    }
    return 0;
}

Ordering expr_cmp(const SymExpr& a, const SymExpr& b) { return static_cast<Ordering>(sym_cmp(a, b)); }

// Compares form, not mathematical value: x * (x + 1) and x**2 + x are different here. It agrees
// with sym_cmp returning 0 but does no ordering work.
bool expr_eq(const SymExpr& a, const SymExpr& b) {
    if (a.same_node(b)) return true;
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case SymKind::Number: return a.number() == b.number();
    case SymKind::Symbol: return a.name() == b.name();
    case SymKind::Add:
    case SymKind::Mul: {
        const auto x = a.operands();
        const auto y = b.operands();
        // The form of std::equal with both ends also rejects lists of different length.
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), expr_eq);
    }
    case SymKind::Pow: return expr_eq(a.base(), b.base()) && expr_eq(a.exponent(), b.exponent());
    case SymKind::Func: return a.func() == b.func() && expr_eq(a.arg(), b.arg());
    // The remaining kinds carry no content, so equal kinds suffice. NaN thus equals NaN, unlike in
    // floating point.
    default: return true;
    }
}

namespace {

void collect_into(const SymExpr& x, std::vector<std::string_view>& out) {
    switch (x.kind()) {
    case SymKind::Symbol:
        // The linear search keeps each name once, in order of first appearance.
        if (std::find(out.begin(), out.end(), x.name()) == out.end()) out.push_back(x.name());
        break;
    case SymKind::Add:
    case SymKind::Mul:
        for (const SymExpr& o : x.operands()) collect_into(o, out);
        break;
    case SymKind::Pow:
        collect_into(x.base(), out);
        collect_into(x.exponent(), out);
        break;
    case SymKind::Func: collect_into(x.arg(), out); break;
    default: break;
    }
}

}  // namespace

// The views point into the symbol nodes of x, so the result must not outlive the expression.
std::vector<std::string_view> collect_symbols(const SymExpr& x) {
    std::vector<std::string_view> out;
    collect_into(x, out);
    return out;
}

bool has_no_symbols(const SymExpr& x) {
    switch (x.kind()) {
    case SymKind::Symbol: return false;
    case SymKind::Add:
    case SymKind::Mul: {
        const auto ops = x.operands();
        return std::all_of(ops.begin(), ops.end(), has_no_symbols);
    }
    case SymKind::Pow: return has_no_symbols(x.base()) && has_no_symbols(x.exponent());
    case SymKind::Func: return has_no_symbols(x.arg());
    // Numbers, pi and E count as symbol-free, and so do complex infinity and NaN; a true result
    // does not promise a finite value.
    default: return true;
    }
}

bool is_one(const SymExpr& x) { return x.is_number() && x.number() == 1; }

// ---- Coefficients ----

std::pair<Rational, SymExpr> split_coefficient(const SymExpr& x) {
    // A plain number is all coefficient: 5 splits into 5 and 1.
    if (x.is_number()) return {x.number(), sym_one()};
    // Looking at the first factor is enough, because the constructors place a product's number in
    // front.
    if (x.is(SymKind::Mul) && x.operands()[0].is_number()) {
        const auto f = x.operands();
        // With one factor left the factor itself is returned, since a product node has at least
        // two: 3*x gives 3 and x, while 3*x*y gives 3 and a new product x*y.
        if (f.size() == 2) return {f[0].number(), f[1]};
        return {f[0].number(), SymBuild::mul_node(std::vector<SymExpr>(f.begin() + 1, f.end()))};
    }
    return {Rational(1), x};
}

// Expects t without a number of its own, as split_coefficient returns it. The last step only
// prepends c, so passing 3*x with c = 2 would leave two numbers in one product.
SymExpr scale_term(const Rational& c, SymExpr t) {
    if (c == 0) return sym_zero();
    if (is_one(t)) return SymExpr::number(c);
    if (c == 1) return t;
    // A number is distributed over a sum, as mul_impl also does: 2 times x + 1 becomes 2*x + 2.
    if (t.is(SymKind::Add)) {
        std::vector<SymExpr> terms;
        terms.reserve(t.operands().size());
        for (const SymExpr& ti : t.operands()) terms.push_back(make_mul({SymExpr::number(c), ti}));
        return make_add(std::move(terms));
    }
    std::vector<SymExpr> factors;
    factors.push_back(SymExpr::number(c));
    if (t.is(SymKind::Mul)) {
        // The factors keep the order they had in t; nothing is sorted or regrouped.
        factors.insert(factors.end(), t.operands().begin(), t.operands().end());
    } else {
        factors.push_back(std::move(t));
    }
    return SymBuild::mul_node(std::move(factors));
}

// ---- Sums ----

namespace {

// The key of a term under split_coefficient without building it: the term
// itself, or the factors after a product's leading number (standing for the
// product of them, or for the one factor when a single one remains).
struct TermKey {
    const SymExpr* term;
    std::span<const SymExpr> rest;  // non-empty for a product with a number
    // Points into the product's leading number, or to the shared one when the term has none. Like
    // the other members it owns nothing, so the terms must outlive the key.
    const Rational* coeff;

    // For 3*x the rest is just x and the kind is that of x; for 3*x*y it is Mul. Without a leading
    // number the term's own kind holds.
    SymKind kind() const { return rest.empty() ? term->kind() : rest.size() == 1 ? rest[0].kind() : SymKind::Mul; }
    const SymExpr* single() const { return rest.empty() ? term : rest.size() == 1 ? &rest[0] : nullptr; }
    // Valid only when kind() is Mul; otherwise the single expression has no operands to return.
    std::span<const SymExpr> factors() const { return rest.size() > 1 ? rest : single()->operands(); }
    SymExpr build() const {
        if (const SymExpr* s = single()) return *s;
        return SymBuild::mul_node(std::vector<SymExpr>(rest.begin(), rest.end()));
    }
};

// Gives the order sym_cmp would give on the built keys, without allocating them. 3*x*y and x*y
// compare equal, which is what lets make_add join them.
int key_cmp(const TermKey& a, const TermKey& b) {
    const SymExpr* x = a.single();
    const SymExpr* y = b.single();
    if (x && y) return sym_cmp(*x, *y);
    const SymKind ka = a.kind();
    const SymKind kb = b.kind();
    if (ka != kb) return ka < kb ? -1 : 1;
    // Here at least one key is a product of several factors and the kinds match, so both are
    // products and factors() is valid.
    const auto p = a.factors();
    const auto q = b.factors();
    const std::size_t n = std::min(p.size(), q.size());
    for (std::size_t i = 0; i < n; ++i)
        if (const int c = sym_cmp(p[i], q[i])) return c;
    return p.size() < q.size() ? -1 : p.size() > q.size() ? 1 : 0;
}

bool cmp_less(const SymExpr& a, const SymExpr& b) { return sym_cmp(a, b) < 0; }

// Stable sort by the canonical order; most lists arrive sorted.
void sort_canonical(std::vector<SymExpr>& v) {
    if (!std::is_sorted(v.begin(), v.end(), cmp_less)) std::stable_sort(v.begin(), v.end(), cmp_less);
}

std::vector<SymExpr> flatten(std::vector<SymExpr> ops, SymKind kind) {
    // Returns the list untouched when there is nothing to open, the common case for already flat
    // input.
    if (std::none_of(ops.begin(), ops.end(), [kind](const SymExpr& o) { return o.is(kind); })) return ops;
    std::vector<SymExpr> flat;
    for (SymExpr& o : ops) {
        if (o.is(kind)) {
            // Opens one level only, which suffices because a canonical operand holds no operand of
            // its own kind. The handles are copied, not moved, since the node may be shared.
            flat.insert(flat.end(), o.operands().begin(), o.operands().end());
        } else {
            flat.push_back(std::move(o));
        }
    }
    return flat;
}

}  // namespace

SymExpr make_add(std::vector<SymExpr> terms) {
    // The terms with each sum's terms in its place, by reference into `terms`.
    std::vector<const SymExpr*> flat;
    std::size_t count = 0;
    for (const SymExpr& t : terms) count += t.is(SymKind::Add) ? t.operands().size() : 1;
    flat.reserve(count);
    int infinities = 0;
    for (const SymExpr& t : terms) {
        if (t.is(SymKind::Add)) {
            // Terms of an existing sum need no test for NaN or infinity: make_add would have
            // collapsed such a sum instead of building it.
            for (const SymExpr& o : t.operands()) flat.push_back(&o);
            continue;
        }
        if (t.is(SymKind::NaN)) return SymExpr::nan();
        if (t.is(SymKind::ComplexInfinity)) ++infinities;
        flat.push_back(&t);
    }
    // Judged after the whole list has been scanned, so a NaN anywhere wins over infinities. Two
    // infinities have no defined sum; a single one absorbs the finite terms.
    if (infinities >= 2) return SymExpr::nan();
    if (infinities == 1) return SymExpr::complex_infinity();

    Rational constant = 0;
    std::vector<TermKey> keys;
    keys.reserve(flat.size());
    for (const SymExpr* t : flat) {
        if (t->is_number()) {
            constant += t->number();
        } else if (t->is(SymKind::Mul) && t->operands()[0].is_number()) {
            keys.push_back({t, t->operands().subspan(1), &t->operands()[0].number()});
        } else {
            keys.push_back({t, {}, &sym_one().number()});
        }
    }
    // Equal keys are structurally equal and their coefficients add exactly,
    // so the order among them does not matter.
    // same[i]: key i equals key i - 1, found while checking the order (most
    // lists arrive sorted) or after sorting.
    std::vector<char> same(keys.size(), 0);
    // The loop stops at the first pair out of order, leaving same only partly filled; after a sort
    // it is therefore computed again from the start.
    bool sorted = true;
    for (std::size_t i = 1; i < keys.size() && sorted; ++i) {
        const int c = key_cmp(keys[i - 1], keys[i]);
        sorted = c <= 0;
        same[i] = c == 0;
    }
    if (!sorted) {
        std::sort(keys.begin(), keys.end(), [](const TermKey& a, const TermKey& b) { return key_cmp(a, b) < 0; });
        for (std::size_t i = 1; i < keys.size(); ++i) same[i] = key_cmp(keys[i - 1], keys[i]) == 0;
    }

    std::vector<SymExpr> out;
    out.reserve(keys.size() + 1);
    if (constant != 0) out.push_back(SymExpr::number(constant));
    // Each run of equal keys becomes one term. For 2*x + 3*x + y the keys are x, x and y: the
    // first two add to 5 and give 5*x, and y passes through. For x - x the sum is 0 and the term
    // is dropped.
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t j = i + 1;
        while (j < keys.size() && same[j]) ++j;
        if (j == i + 1) {
            // A canonical term rebuilt from its own coefficient and key is
            // the term itself.
            out.push_back(*keys[i].term);
        } else {
            Rational sum = *keys[i].coeff;
            for (std::size_t k = i + 1; k < j; ++k) sum += *keys[k].coeff;
            if (sum != 0) out.push_back(scale_term(sum, keys[i].build()));
        }
        i = j;
    }
    // These two exits keep the rule that a sum node has at least two terms.
    if (out.empty()) return sym_zero();
    if (out.size() == 1) return std::move(out[0]);
    // The keys were ordered without their coefficients, but the order of whole terms sees them:
    // 2*x is a product while x is a symbol, so the list may need sorting again.
    sort_canonical(out);
    return SymBuild::add_node(std::move(out));
}

// ---- Products ----

namespace {

// A factor as base ** exponent: exp(a) is E**a, a power its base and
// exponent, anything else itself to the power 1.
struct BaseExp {
    SymExpr base;
    SymExpr exp;
};

BaseExp split_power(const SymExpr& f) {
    // Giving exp the base E lets it merge with E and with other exponentials: exp(a) * exp(b) is
    // grouped as one base with exponent a + b.
    if (f.is(SymKind::Func) && f.func() == FuncKind::Exp) return {SymExpr::e(), f.arg()};
    if (f.is(SymKind::Pow)) return {f.base(), f.exponent()};
    return {f, sym_one()};
}

// The base that split_power would find, returned by reference without copying handles. The two
// must treat the same forms as powers, or bases_repeat would disagree with the grouping.
const SymExpr& base_of(const SymExpr& f) {
    if (f.is(SymKind::Pow)) return f.base();
    if (f.is(SymKind::Func) && f.func() == FuncKind::Exp) return constants().e;
    return f;
}

bool bases_repeat(const std::vector<SymExpr>& factors) {
    std::vector<const SymExpr*> bases;
    bases.reserve(factors.size());
    for (const SymExpr& f : factors) bases.push_back(&base_of(f));
    // Sorting pointers brings equal bases together, so comparing neighbours finds a repeat while
    // the factors keep their order.
    std::sort(bases.begin(), bases.end(), [](const SymExpr* a, const SymExpr* b) { return sym_cmp(*a, *b) < 0; });
    for (std::size_t i = 1; i < bases.size(); ++i)
        if (sym_cmp(*bases[i - 1], *bases[i]) == 0) return true;
    return false;
}

// Works in four steps: settle NaN, infinity and zero; collect numbers in coeff and split the rest
// into powers; join powers of equal base; assemble the product. may_regroup permits one further
// pass and is false in that pass, so the repetition ends.
SymExpr mul_impl(std::vector<SymExpr> factors, bool may_regroup) {
    std::vector<SymExpr> flat = flatten(std::move(factors), SymKind::Mul);
    bool infinite = false;
    bool zero = false;
    for (const SymExpr& f : flat) {
        if (f.is(SymKind::NaN)) return SymExpr::nan();
        // Infinity and zero are only noted, because their product is NaN whichever comes first;
        // the choice waits until the whole list has been seen.
        if (f.is(SymKind::ComplexInfinity)) infinite = true;
        if (f.is_number() && f.number() == 0) zero = true;
    }
    if (infinite) return zero ? SymExpr::nan() : SymExpr::complex_infinity();
    if (zero) return sym_zero();

    Rational coeff = 1;
    std::vector<BaseExp> parts;
    parts.reserve(flat.size());
    for (const SymExpr& f : flat) {
        if (f.is_number()) {
            coeff *= f.number();
        } else {
            parts.push_back(split_power(f));
        }
    }
    const auto base_less = [](const BaseExp& a, const BaseExp& b) { return sym_cmp(a.base, b.base) < 0; };
    // Sorted by base alone, so that powers of one base become neighbours whatever their exponents.
    if (!std::is_sorted(parts.begin(), parts.end(), base_less)) std::stable_sort(parts.begin(), parts.end(), base_less);

    std::vector<SymExpr> out;
    out.reserve(parts.size());
    bool spliced = false;
    for (std::size_t i = 0; i < parts.size();) {
        std::size_t j = i + 1;
        while (j < parts.size() && sym_cmp(parts[i].base, parts[j].base) == 0) ++j;
        SymExpr e;
        if (j == i + 1) {
            e = std::move(parts[i].exp);
        } else {
            std::vector<SymExpr> exps;
            exps.reserve(j - i);
            for (std::size_t k = i; k < j; ++k) exps.push_back(std::move(parts[k].exp));
            // Powers of one base multiply by adding exponents: x**2 * x**3 collects 2 and 3 and
            // gives 5.
            e = make_add(std::move(exps));
        }
        // The base is moved out only now, since the loop that measures the run compares against
        // it. An exponent of 1 yields the base directly, without make_pow.
        SymExpr p = is_one(e) ? std::move(parts[i].base) : make_pow(std::move(parts[i].base), std::move(e));
        i = j;
        switch (p.kind()) {
        // Joining can produce a plain number: sqrt(2) * sqrt(2) has base 2 and exponents adding to
        // 1, so the 2 goes into the coefficient.
        case SymKind::Number: coeff *= p.number(); break;
        case SymKind::Mul:
            // A joined base may itself be a product: sqrt(2*x) squared gives 2*x. Its factors are
            // spread out so that no product nests in another.
            for (const SymExpr& f : p.operands()) {
                if (f.is_number()) {
                    coeff *= f.number();
                } else {
                    out.push_back(f);
                }
            }
            spliced = true;
            break;
        case SymKind::ComplexInfinity: return SymExpr::complex_infinity();
        // An undefined power (exponents that sum to NaN) absorbs the product.
        case SymKind::NaN: return SymExpr::nan();
        default: out.push_back(std::move(p)); break;
        }
    }
    // Zero factors have already returned above, so a zero here comes from a power that was folded
    // into coeff.
    if (coeff == 0) return sym_zero();
    // The factors of a spliced product may share a base with another factor
    // (x * sqrt(2*x) * sqrt(2*x) gives 2, x and x): group them once more.
    if (spliced && may_regroup && out.size() >= 2 && bases_repeat(out)) {
        // The coefficient rides along as an ordinary factor and is multiplied back in the next
        // pass. In the example above the list is 2, x, x, and the second pass joins both x under
        // exponent 2.
        out.insert(out.begin(), SymExpr::number(coeff));
        return mul_impl(std::move(out), false);
    }
    // An empty factor list also ends here and gives the empty product, 1.
    if (out.empty()) return SymExpr::number(std::move(coeff));
    if (out.size() == 1) {
        if (coeff == 1) return std::move(out[0]);
        // Only a sum that stands alone with a number is distributed: 3 * (x + 1) becomes 3*x + 3,
        // whereas 3 * x * (x + 1) stays a product.
        if (out[0].is(SymKind::Add)) {
            std::vector<SymExpr> terms;
            terms.reserve(out[0].operands().size());
            for (const SymExpr& t : out[0].operands()) terms.push_back(make_mul({SymExpr::number(coeff), t}));
            return make_add(std::move(terms));
        }
        return SymBuild::mul_node({SymExpr::number(std::move(coeff)), std::move(out[0])});
    }
    // Until now the factors were in order of their bases; the canonical order compares whole
    // factors. The number is inserted after sorting so that it is first, where split_coefficient
    // and make_add look for it.
    sort_canonical(out);
    if (coeff != 1) out.insert(out.begin(), SymExpr::number(std::move(coeff)));
    return SymBuild::mul_node(std::move(out));
}

}  // namespace

SymExpr make_mul(std::vector<SymExpr> factors) { return mul_impl(std::move(factors), true); }

// Moves both handles into the list. A braced list would copy them, because the elements of an
// initializer list are const.
SymExpr make_mul2(SymExpr a, SymExpr b) {
    std::vector<SymExpr> f;
    f.reserve(2);
    f.push_back(std::move(a));
    f.push_back(std::move(b));
    return make_mul(std::move(f));
}

// On a sum the minus sign reaches each term, through the distribution in mul_impl: the negative of
// x + 1 is -x - 1.
SymExpr expr_neg(SymExpr x) { return make_mul2(sym_minus_one(), std::move(x)); }

// There is no quotient node: division is a factor with exponent -1, so it joins other powers of
// the same base, and a zero divisor is left to make_pow.
SymExpr expr_div(SymExpr a, SymExpr b) { return make_mul2(std::move(a), make_pow(std::move(b), sym_minus_one())); }

// A root is the power 1/2, the exponent for which eval_pow uses std::sqrt.
SymExpr expr_sqrt(SymExpr x) { return make_pow(std::move(x), sym_half()); }

}  // namespace kz
