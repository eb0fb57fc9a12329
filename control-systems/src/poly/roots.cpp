// All roots of a real polynomial: the Aberth-Ehrlich iteration with
// Gauss-Seidel sweeps, Newton polishing and the refinement of clustered
// (multiple) roots, and the clean-up that fixes the form and order of every
// root list the procedures show.
#include <numbers>

#include "ctrl/lib.h"
#include "ctrl/poly.h"
#include "kz/pymath.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

PyValue flt(double x) { return PyValue::from_float(x); }
PyValue cpx(double re, double im) { return PyValue::from_complex(re, im); }

bool is_zero(const PyValue& v) { return kz::value_eq(v, PyValue::from_int(0)); }

// max(a, b): a unless a < b.
PyResult max_of(const PyValue& a, const PyValue& b) {
    const PyValue args[] = {a, b};
    return kz::builtin_min_max(args, true);
}

// max(1.0, abs(x)): the scale of the tolerances, relative with a floor of 1.
PyResult floor_one_abs(const PyValue& x) {
    KZ_TRY(PyValue m, kz::value_abs(x));
    return max_of(flt(1.0), m);
}

PyResult to_complex(const PyValue& z) {
    const PyValue args[] = {z};
    return kz::complex_new(args);
}

PyResult complex_of(const PyValue& re, const PyValue& im) {
    const PyValue args[] = {re, im};
    return kz::complex_new(args);
}

// One Newton step r - p(r)/p'(r) is proposed; nothing when p'(r) is zero.
struct NewtonStep {
    bool defined = false;
    PyValue step;
};
kz::Result<NewtonStep> newton_step(const PyValue& p, const PyValue& dp, const PyValue& r) {
    KZ_TRY(PyValue d, horner(dp, r));
    if (is_zero(d)) return NewtonStep{};
    KZ_TRY(PyValue v, horner(p, r));
    KZ_TRY(PyValue step, kz::value_truediv(v, d));
    return NewtonStep{true, std::move(step)};
}

// The k-fold derivative of p.
PyResult derivative_times(PyValue p, std::size_t k) {
    for (std::size_t i = 0; i < k; ++i) {
        KZ_TRY(p, coeffs_derivative(p));
    }
    return p;
}

// Whether the cluster value z of multiplicity m passes the residual test on
// a and its first m - 2 derivatives. Every test is evaluated.
kz::Result<bool> cluster_residuals_pass(const PyValue& a, const PyValue& z, std::size_t m) {
    bool pass = true;
    PyValue p = a;
    for (std::size_t k = 0; k + 1 < m; ++k) {
        if (k > 0) {
            KZ_TRY(p, coeffs_derivative(p));
        }
        const std::vector<PyValue>& coeffs = p.items();
        std::vector<PyValue> terms;
        terms.reserve(coeffs.size());
        for (std::size_t idx = 0; idx < coeffs.size(); ++idx) {
            KZ_TRY(PyValue size, kz::value_abs(coeffs[idx]));
            KZ_TRY(PyValue base, floor_one_abs(z));
            const auto power = static_cast<std::int64_t>(coeffs.size() - 1 - idx);
            KZ_TRY(PyValue scale, kz::value_pow(base, PyValue::from_int(power)));
            KZ_TRY(PyValue term, kz::value_mul(size, scale));
            terms.push_back(std::move(term));
        }
        KZ_TRY(PyValue bound, kz::builtin_sum(kz::new_list(std::move(terms)), std::nullopt));
        KZ_TRY(PyValue floored, max_of(bound, flt(1e-300)));
        KZ_TRY(PyValue allowed, kz::value_mul(flt(1e-9), floored));
        KZ_TRY(allowed, kz::value_mul(allowed, PyValue::from_int(static_cast<std::int64_t>(k + 1))));
        KZ_TRY(PyValue residual, horner(p, z));
        KZ_TRY(PyValue residual_abs, kz::value_abs(residual));
        KZ_TRY(bool fails, kz::value_lt(allowed, residual_abs));
        if (fails) pass = false;
    }
    return pass;
}

// The result tail: q Float zeros for the roots split off at zero.
void append_zero_roots(std::vector<PyValue>& out, std::int64_t q) {
    for (std::int64_t i = 0; i < q; ++i) out.push_back(flt(0.0));
}

}  // namespace

PyResult refine_clustered_roots(const PyValue& a, const PyValue& roots) {
    KZ_TRY(std::vector<PyValue> r, kz::value_to_vec(roots));
    const std::size_t n = r.size();
    std::vector<bool> taken(n, false);
    std::vector<PyValue> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (taken[i]) continue;
        // Members lie within 1e-4 * max(1, |r_i|) of the first member r_i.
        std::vector<std::size_t> cluster{i};
        KZ_TRY(PyValue reach, floor_one_abs(r[i]));
        KZ_TRY(reach, kz::value_mul(flt(1e-4), reach));
        for (std::size_t j = i + 1; j < n; ++j) {
            if (taken[j]) continue;
            KZ_TRY(PyValue diff, kz::value_sub(r[j], r[i]));
            KZ_TRY(PyValue dist, kz::value_abs(diff));
            KZ_TRY(bool near, kz::value_le(dist, reach));
            if (near) cluster.push_back(j);
        }
        for (std::size_t member : cluster) taken[member] = true;
        const std::size_t m = cluster.size();
        if (m == 1) {
            out.push_back(r[i]);
            continue;
        }
        std::vector<PyValue> members;
        members.reserve(m);
        for (std::size_t member : cluster) members.push_back(r[member]);
        KZ_TRY(PyValue total, kz::builtin_sum(kz::new_list(members), std::nullopt));
        KZ_TRY(PyValue z, kz::value_truediv(total, PyValue::from_int(static_cast<std::int64_t>(m))));
        // A root of multiplicity m of a is a simple root of its (m-1)-th derivative.
        KZ_TRY(PyValue d, derivative_times(a, m - 1));
        KZ_TRY(PyValue dd, coeffs_derivative(d));
        for (int step_count = 0; step_count < 60; ++step_count) {
            KZ_TRY(NewtonStep s, newton_step(d, dd, z));
            if (!s.defined) break;
            KZ_TRY(z, kz::value_sub(z, s.step));
            KZ_TRY(PyValue size, kz::value_abs(s.step));
            KZ_TRY(PyValue limit, floor_one_abs(z));
            KZ_TRY(limit, kz::value_mul(flt(1e-16), limit));
            KZ_TRY(bool settled, kz::value_le(size, limit));
            if (settled) break;
        }
        KZ_TRY(bool accepted, cluster_residuals_pass(a, z, m));
        if (accepted) {
            for (std::size_t k = 0; k < m; ++k) out.push_back(z);
        } else {
            for (PyValue& member : members) out.push_back(std::move(member));
        }
    }
    return kz::new_list(std::move(out));
}

PyResult aberth_roots(const PyValue& coeffs) {
    KZ_TRY(PyValue trimmed, coeffs_trim(coeffs));
    std::vector<PyValue> c = trimmed.items();
    if (c.size() < 2) return kz::new_list({});
    // Exact trailing zeros are roots at zero; they are listed last.
    std::int64_t q = 0;
    while (c.size() > 1 && is_zero(c.back())) {
        c.pop_back();
        ++q;
    }
    const std::size_t n = c.size() - 1;
    std::vector<PyValue> out;
    if (n == 0) {
        append_zero_roots(out, q);
        return kz::new_list(std::move(out));
    }
    std::vector<PyValue> monic;
    monic.reserve(c.size());
    for (const PyValue& ck : c) {
        KZ_TRY(PyValue v, kz::value_truediv(ck, c[0]));
        monic.push_back(std::move(v));
    }
    if (n == 1) {
        KZ_TRY(PyValue neg, kz::value_neg(monic[1]));
        KZ_TRY(PyValue root, kz::value_add(neg, cpx(0.0, 0.0)));
        out.push_back(std::move(root));
        append_zero_roots(out, q);
        return kz::new_list(std::move(out));
    }
    const PyValue a = kz::new_list(monic);
    KZ_TRY(PyValue da, coeffs_derivative(a));
    const PyValue degree = PyValue::from_int(static_cast<std::int64_t>(n));

    // Start radius: |a_n| ** (1/n), raised to half the square root of any
    // larger |a_k|.
    KZ_TRY(PyValue last_abs, kz::value_abs(monic[n]));
    KZ_TRY(PyValue inv_degree, kz::value_truediv(flt(1.0), degree));
    KZ_TRY(PyValue radius, kz::value_pow(last_abs, inv_degree));
    for (std::size_t k = 1; k <= n; ++k) {
        KZ_TRY(PyValue ak_abs, kz::value_abs(monic[k]));
        KZ_TRY(PyValue root2, kz::value_pow(ak_abs, flt(0.5)));
        KZ_TRY(PyValue half, kz::value_mul(root2, flt(0.5)));
        KZ_TRY(radius, max_of(radius, half));
    }
    if (is_zero(radius)) radius = flt(1.0);

    // Start points evenly spaced on the circle of that radius, turned by 0.4 rad.
    std::vector<PyValue> z;
    z.reserve(n);
    KZ_TRY(PyValue two_pi, kz::value_mul(PyValue::from_int(2), flt(std::numbers::pi)));
    for (std::size_t k = 0; k < n; ++k) {
        KZ_TRY(PyValue theta, kz::value_mul(two_pi, PyValue::from_int(static_cast<std::int64_t>(k))));
        KZ_TRY(theta, kz::value_truediv(theta, degree));
        KZ_TRY(theta, kz::value_add(theta, flt(0.4)));
        KZ_TRY(PyValue arg, kz::value_mul(cpx(0.0, 1.0), theta));
        KZ_TRY(PyValue unit, kz::cmath_call("exp", arg));
        KZ_TRY(PyValue start, kz::value_mul(radius, unit));
        z.push_back(std::move(start));
    }

    // Gauss-Seidel sweeps: each z_i is replaced at once, so the later
    // approximations of the same sweep already see it.
    for (int sweep = 0; sweep < 600; ++sweep) {
        PyValue worst = flt(0.0);
        for (std::size_t i = 0; i < n; ++i) {
            KZ_TRY(PyValue p, horner(a, z[i]));
            if (is_zero(p)) continue;
            KZ_TRY(PyValue d, horner(da, z[i]));
            PyValue newton;
            if (is_zero(d)) {
                KZ_TRY(newton, kz::value_mul(p, flt(0.001)));
            } else {
                KZ_TRY(newton, kz::value_truediv(p, d));
            }
            PyValue s = cpx(0.0, 0.0);
            for (std::size_t j = 0; j < n; ++j) {
                if (j == i || kz::value_eq(z[j], z[i])) continue;
                KZ_TRY(PyValue diff, kz::value_sub(z[i], z[j]));
                KZ_TRY(PyValue inv, kz::value_truediv(flt(1.0), diff));
                KZ_TRY(s, kz::value_add(s, inv));
            }
            KZ_TRY(PyValue ns, kz::value_mul(newton, s));
            KZ_TRY(PyValue denom, kz::value_sub(PyValue::from_int(1), ns));
            // An exactly zero denominator fails here with ZeroDivision.
            KZ_TRY(PyValue w, kz::value_truediv(newton, denom));
            KZ_TRY(z[i], kz::value_sub(z[i], w));
            KZ_TRY(PyValue w_abs, kz::value_abs(w));
            KZ_TRY(PyValue scale, floor_one_abs(z[i]));
            KZ_TRY(PyValue relative, kz::value_truediv(w_abs, scale));
            KZ_TRY(worst, max_of(worst, relative));
        }
        KZ_TRY(bool converged, kz::value_lt(worst, flt(1e-17)));
        if (converged) break;
    }

    // Newton polishing: three passes per root; a step of 1e-3 * max(1, |r|)
    // or more is not taken.
    std::vector<PyValue> polished;
    polished.reserve(n);
    for (const PyValue& zi : z) {
        PyValue r = zi;
        for (int pass = 0; pass < 3; ++pass) {
            KZ_TRY(NewtonStep s, newton_step(a, da, r));
            if (!s.defined) continue;
            KZ_TRY(PyValue size, kz::value_abs(s.step));
            KZ_TRY(PyValue limit, floor_one_abs(r));
            KZ_TRY(limit, kz::value_mul(flt(0.001), limit));
            KZ_TRY(bool small, kz::value_lt(size, limit));
            if (small) {
                KZ_TRY(r, kz::value_sub(r, s.step));
            }
        }
        polished.push_back(std::move(r));
    }

    KZ_TRY(PyValue refined, refine_clustered_roots(a, kz::new_list(std::move(polished))));
    out = refined.items();
    append_zero_roots(out, q);
    return kz::new_list(std::move(out));
}

PyResult coeffs_roots(const PyValue& coeffs) {
    KZ_TRY(PyValue raw, aberth_roots(coeffs));
    return clean_roots(raw, flt(1e-9));
}

// ---- Root clean-up ---------------------------------------------------------------

PyResult root_sort_key(const PyValue& z) {
    KZ_TRY(PyValue c, to_complex(z));
    return kz::new_tuple({flt(c.re()), flt(c.im())});
}

PyResult root_pair_key(const PyValue& z) {
    KZ_TRY(PyValue re, kz::value_real(z));
    KZ_TRY(PyValue im, kz::value_imag(z));
    return kz::new_tuple({std::move(re), std::move(im)});
}

PyValue root_distance_key(const PyValue& list, const PyValue& point) {
    return kz::new_function([list, point](std::span<const PyValue> args) -> PyResult {
        const PyValue index = args.empty() ? PyValue::none() : args[0];
        KZ_TRY(PyValue item, kz::value_getitem(list, index));
        KZ_TRY(PyValue c, to_complex(item));
        KZ_TRY(PyValue diff, kz::value_sub(c, point));
        return kz::value_abs(diff);
    });
}

PyResult clean_roots(const PyValue& roots, const PyValue& tol) {
    KZ_TRY(std::vector<PyValue> raw, kz::value_to_vec(roots));

    std::vector<PyValue> real;
    std::vector<PyValue> upper;
    std::vector<PyValue> lower;
    for (const PyValue& root : raw) {
        // No root is zeroed for being small beside the largest: the exact
        // zeros were split off from exact trailing zeros, so every other
        // root is not zero, however small. The tests below are relative to
        // the root's own modulus.
        KZ_TRY(PyValue z, to_complex(root));
        KZ_TRY(PyValue modulus, kz::value_abs(z));
        KZ_TRY(PyValue re_abs, kz::value_abs(flt(z.re())));
        KZ_TRY(PyValue axis, kz::value_mul(flt(1e-12), modulus));
        KZ_TRY(bool on_axis, kz::value_le(re_abs, axis));
        if (on_axis) z = cpx(0.0, z.im());
        KZ_TRY(modulus, kz::value_abs(z));
        KZ_TRY(PyValue im_abs, kz::value_abs(flt(z.im())));
        KZ_TRY(PyValue reach, kz::value_mul(tol, modulus));
        KZ_TRY(bool is_real, kz::value_le(im_abs, reach));
        if (is_real) {
            real.push_back(flt(z.re()));
            continue;
        }
        KZ_TRY(bool positive, kz::value_lt(PyValue::from_int(0), flt(z.im())));
        (positive ? upper : lower).push_back(std::move(z));
    }

    std::vector<PyValue> out;
    out.reserve(raw.size());
    for (const PyValue& x : real) {
        KZ_TRY(PyValue r, round12(x));
        out.push_back(std::move(r));
    }

    const PyValue pair_key = kz::new_function([](std::span<const PyValue> args) -> PyResult {
        return root_pair_key(args.empty() ? PyValue::none() : args[0]);
    });
    KZ_TRY(PyValue sorted_upper, kz::builtin_sorted_key(kz::new_list(std::move(upper)), pair_key, false));
    const std::vector<PyValue>& ups = sorted_upper.items();

    // Each upper root takes the nearest remaining lower root (the first of
    // equal distances) and both become one exact conjugate pair.
    std::size_t u = 0;
    for (; u < ups.size() && !lower.empty(); ++u) {
        KZ_TRY(PyValue target, kz::call_method(ups[u], "conjugate", std::span<const PyValue>{}));
        std::size_t best = 0;
        KZ_TRY(PyValue best_diff, kz::value_sub(lower[0], target));
        KZ_TRY(PyValue best_dist, kz::value_abs(best_diff));
        for (std::size_t i = 1; i < lower.size(); ++i) {
            KZ_TRY(PyValue diff, kz::value_sub(lower[i], target));
            KZ_TRY(PyValue dist, kz::value_abs(diff));
            KZ_TRY(bool closer, kz::value_lt(dist, best_dist));
            if (closer) {
                best = i;
                best_dist = std::move(dist);
            }
        }
        const PyValue w = lower[best];
        lower.erase(lower.begin() + static_cast<std::ptrdiff_t>(best));
        KZ_TRY(PyValue re_sum, kz::value_add(flt(ups[u].re()), flt(w.re())));
        KZ_TRY(PyValue re_mid, kz::value_truediv(re_sum, PyValue::from_int(2)));
        KZ_TRY(PyValue re, round12(re_mid));
        KZ_TRY(PyValue im_diff, kz::value_sub(flt(ups[u].im()), flt(w.im())));
        KZ_TRY(PyValue im_mid, kz::value_truediv(im_diff, PyValue::from_int(2)));
        KZ_TRY(PyValue im, round12(im_mid));
        KZ_TRY(PyValue neg_im, kz::value_neg(im));
        KZ_TRY(PyValue first, complex_of(re, neg_im));
        KZ_TRY(PyValue second, complex_of(re, im));
        out.push_back(std::move(first));
        out.push_back(std::move(second));
    }

    // What is left unpaired (of one group only) keeps its group's order.
    auto append_unpaired = [&out](const PyValue& z) -> kz::Status {
        KZ_TRY(PyValue re, round12(flt(z.re())));
        KZ_TRY(PyValue im, round12(flt(z.im())));
        KZ_TRY(PyValue c, complex_of(re, im));
        out.push_back(std::move(c));
        return kz::ok_status();
    };
    for (; u < ups.size(); ++u) KZ_CHECK(append_unpaired(ups[u]));
    for (const PyValue& w : lower) KZ_CHECK(append_unpaired(w));

    PyValue result = kz::new_list(std::move(out));
    const PyValue sort_key = kz::new_function([](std::span<const PyValue> args) -> PyResult {
        return root_sort_key(args.empty() ? PyValue::none() : args[0]);
    });
    KZ_CHECK(kz::list_sort(result, sort_key));
    return result;
}

}  // namespace ctrl
