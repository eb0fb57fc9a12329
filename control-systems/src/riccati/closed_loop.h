// Internal to the Riccati module: the exact characteristic polynomials of
// the closed loops A - B K of one pair (A, B), and the exact stability tests
// of those loops.
#pragma once

#include <vector>

#include "kz/py.h"

namespace ctrl::detail {

// The pair is kept at its exact values; each gain's closed loop A - B K is
// formed exactly and its characteristic polynomial found by char_poly on
// integers, so a test costs one small integer recurrence.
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
    // A row by row and B, at their exact values.
    std::vector<kz::Rational> a_;
    std::vector<kz::Rational> b_;
};

}  // namespace ctrl::detail
