// Times coeffs_roots for polynomials of degree 3, 5, 10 and 20 with known
// roots and prints the microseconds per call (and the largest root error, as
// a check that the timed calls did the work). Run by hand; not a test.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <vector>

#include "ctrl/poly.h"

namespace {

using kz::PyValue;

// Conjugate pairs rho_k * exp(+-j phi_k) on rings of growing radius, and one
// real root -0.5 for an odd degree: well separated, so the roots are known
// to full accuracy.
std::vector<std::complex<double>> known_roots(int degree) {
    std::vector<std::complex<double>> roots;
    const int pairs = degree / 2;
    for (int k = 0; k < pairs; ++k) {
        const double rho = 1.0 + 0.1 * k;
        const double phi = std::numbers::pi * (k + 0.5) / (pairs + 1);
        roots.push_back(std::polar(rho, phi));
        roots.push_back(std::polar(rho, -phi));
    }
    if (degree % 2 == 1) roots.emplace_back(-0.5, 0.0);
    return roots;
}

// The real coefficients of the monic polynomial with those roots, highest
// power first, from its real linear and quadratic factors.
PyValue coefficients(int degree) {
    PyValue p = kz::new_list({PyValue::from_float(1.0)});
    const auto roots = known_roots(degree);
    for (std::size_t i = 0; i < roots.size(); ++i) {
        PyValue factor;
        if (roots[i].imag() == 0.0) {
            factor = kz::new_list({PyValue::from_float(1.0), PyValue::from_float(-roots[i].real())});
        } else {
            factor = kz::new_list({PyValue::from_float(1.0), PyValue::from_float(-2.0 * roots[i].real()),
                                   PyValue::from_float(std::norm(roots[i]))});
            ++i;  // its conjugate is the same factor
        }
        p = ctrl::coeffs_mul(p, factor).value();
    }
    return p;
}

double largest_error(const PyValue& found, int degree) {
    double worst = 0.0;
    for (const auto& r : known_roots(degree)) {
        double nearest = INFINITY;
        for (const PyValue& v : found.items()) {
            const std::complex<double> z =
                v.is(kz::Kind::Float) ? std::complex<double>(v.as_float(), 0.0) : std::complex<double>(v.re(), v.im());
            nearest = std::min(nearest, std::abs(z - r));
        }
        worst = std::max(worst, nearest);
    }
    return worst;
}

}  // namespace

int main() {
    using Clock = std::chrono::steady_clock;
    for (const int degree : {3, 5, 10, 20}) {
        const PyValue p = coefficients(degree);
        auto result = ctrl::coeffs_roots(p);
        if (!result.ok()) {
            std::printf("degree %2d: failed: %s\n", degree, kz::error_kind_debug(result.error()).c_str());
            return 1;
        }
        const double error = largest_error(result.value(), degree);
        // Repeat for at least 0.3 s of calls.
        long calls = 0;
        const auto start = Clock::now();
        auto elapsed = Clock::duration::zero();
        do {
            result = ctrl::coeffs_roots(p);
            ++calls;
            elapsed = Clock::now() - start;
        } while (elapsed < std::chrono::milliseconds(300));
        const double micros = std::chrono::duration<double, std::micro>(elapsed).count() / static_cast<double>(calls);
        std::printf("degree %2d: %10.1f us per call (%ld calls, largest root error %.1e)\n", degree, micros, calls,
                    error);
    }
    return 0;
}
