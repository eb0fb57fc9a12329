// Internal to the Riccati module: the exact characteristic polynomials of
// the closed loops A - B K of one pair (A, B), and the exact stability tests
// of those loops.
#pragma once

#include <vector>

#include "kz/py.h"

namespace ctrl::detail {

// By the matrix determinant lemma det(sI - A + B K) = det(sI - A) + K
// adj(sI - A) B, and adj(sI - A) = sum over k of M_k s^(n-k) with the
// Faddeev-LeVerrier matrices M_k, so its coefficient of s^(n-k) is c_k + K
// M_k B. The exact part depends on A and B alone and is formed once.
class ClosedLoopTest {
public:
    // From the pair with Fraction entries.
    static kz::Result<ClosedLoopTest> make(const kz::PyValue& a_exact, const kz::PyValue& b_exact);

    // The exact coefficients of det(sI - A + B K), highest power first, for
    // the gain K of numbers (taken at their exact values).
    kz::PyResult polynomial(const kz::PyValue& k) const;

    // Whether A - B K is stable, by the exact Routh test of that polynomial.
    kz::Result<bool> stabilising(const kz::PyValue& k) const;

    // Whether every eigenvalue of A - B K lies strictly inside the unit
    // circle, by the exact Schur-Cohn reduction of that polynomial.
    kz::Result<bool> schur_stabilising(const kz::PyValue& k) const;

private:
    std::vector<kz::PyValue> coeffs_;
    std::vector<kz::PyValue> columns_;
};

}  // namespace ctrl::detail
