// Inside the symbolic-expression module: raw node assembly and the shared
// constants. Only the canonical constructors, and the two places that keep a
// product unsorted on purpose (scale_term and exact roots), assemble nodes.
#pragma once

#include <utility>
#include <vector>

#include "kz/sym.h"

namespace kz {

struct SymBuild {
    static SymExpr adopt(ExprData* n) { return SymExpr(n); }
    // A handle taking one more reference to an existing node.
    static SymExpr share(ExprData* n) {
        ++n->refs;
        return SymExpr(n);
    }
    // The node of x with x's reference, leaving x empty.
    static ExprData* release(SymExpr&& x) {
        ExprData* n = x.n_;
        x.n_ = nullptr;
        return n;
    }
    static SymExpr add_node(std::vector<SymExpr> terms) {
        return SymExpr(new sym_detail::OpsNode(SymKind::Add, std::move(terms)));
    }
    static SymExpr mul_node(std::vector<SymExpr> factors) {
        return SymExpr(new sym_detail::OpsNode(SymKind::Mul, std::move(factors)));
    }
    static SymExpr pow_node(SymExpr b, SymExpr e) {
        return SymExpr(new sym_detail::PowNode(std::move(b), std::move(e)));
    }
    static SymExpr func_node(FuncKind k, SymExpr a) { return SymExpr(new sym_detail::FuncNode(k, std::move(a))); }
};

// This thread's shared constants.
const SymExpr& sym_zero();
const SymExpr& sym_one();
const SymExpr& sym_minus_one();
const SymExpr& sym_half();

// expr_cmp as -1, 0 or 1.
int sym_cmp(const SymExpr& a, const SymExpr& b);

// Whether the rational is an integer (its denominator is the one limb 1).
inline bool is_integral(const Rational& r) {
    const __mpz_struct* d = r.get_den_mpz_t();
    return d->_mp_size == 1 && d->_mp_d[0] == 1;
}

}  // namespace kz
