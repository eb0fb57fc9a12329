// The numeric kernels on thousands of seeded random and hard inputs, their
// results (every bit, through the repr), refusals and work units folded into
// one digest per family. The matrix kernels' digests are those of the
// reference runtime-value implementations these kernels replaced; the root
// finder's are those of its iteration that stops at the rounding level,
// whose answers were checked against 160-bit references. A faster kernel
// must give exactly these answers: any changed bit, refusal or work count
// changes its digest. Work limits a few units into a run are part of the
// families, so a limit stops a run exactly where it stopped the reference.
//
// The matrix families have a second digest of their results alone, without
// work units, also taken from the reference implementations: a change of
// how a kernel counts its work is told apart from a change of any of its
// results. (The exact kernels on fractions charge the units of an
// elimination that meets no zero entry, which the reference charged only
// for dense systems; their first digests are of those counts.)
//
// A mismatch names the family and its first input; SAME_BITS_PRINT=1 prints
// every family's digest, SAME_BITS_DUMP=file writes every run's text to the
// file, to compare line by line with the texts of another build.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "ctrl/matrix.h"
#include "ctrl/poly.h"
#include "test_values.h"

namespace {

using kz::PyResult;
using kz::PyValue;
using namespace kz::test_values;

struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 11;
    }
    double uniform() { return static_cast<double>(next()) * 0x1p-53; }  // [0, 1)
    double between(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    int below(int n) { return static_cast<int>(uniform() * n); }
};

// FNV-1a over the texts of every result and work count.
struct Digest {
    std::uint64_t h = 14695981039346656037ULL;
    void add(const std::string& s) {
        for (unsigned char c : s) {
            h ^= c;
            h *= 1099511628211ULL;
        }
        h ^= 0xff;
        h *= 1099511628211ULL;
    }
};

// A run's result text (the repr, or the error) and its work units.
std::string run_text(const std::function<PyResult()>& run) {
    const std::uint64_t before = kz::WorkBudget::used();
    const PyResult r = run();
    const std::uint64_t units = kz::WorkBudget::used() - before;
    return (r.ok() ? kz::value_repr(r.value()) : "!" + kz::error_kind_debug(r.error())) + " #" + std::to_string(units);
}

// The outcome of a run under a work limit `extra` units ahead: the result or
// the error, without the units (a refused run may stop its count anywhere
// past the limit).
std::string limited_text(const std::function<PyResult()>& run, std::uint64_t extra) {
    kz::WorkBudget::set_limit(kz::WorkBudget::used() + extra);
    const PyResult r = run();
    kz::WorkBudget::clear_limit();
    const bool exceeded = kz::WorkBudget::take_exceeded();
    return (r.ok() ? kz::value_repr(r.value()) : "!" + kz::error_kind_debug(r.error())) + (exceeded ? " X" : "");
}

struct Family {
    std::string name;
    std::vector<std::function<PyResult()>> runs;
};

// Digests every run of the family, plus the outcome of every seventh run
// under a work limit partway through it.
std::uint64_t family_digest(const Family& f, std::FILE* dump) {
    Digest d;
    auto add = [&](const std::string& text) {
        d.add(text);
        if (dump) std::fprintf(dump, "%s\n", text.c_str());
    };
    for (std::size_t i = 0; i < f.runs.size(); ++i) {
        const std::uint64_t before = kz::WorkBudget::used();
        add(run_text(f.runs[i]));
        if (i % 7 == 3) {
            const std::uint64_t units = kz::WorkBudget::used() - before;
            add(limited_text(f.runs[i], units / 2));
            add(limited_text(f.runs[i], units > 3 ? units - 3 : 0));
        }
    }
    return d.h;
}

// ---- Polynomials -----------------------------------------------------------------

std::vector<double> from_roots(const std::vector<double>& real, const std::vector<std::complex<double>>& pairs) {
    std::vector<double> p{1.0};
    auto times = [&p](const std::vector<double>& f) {
        std::vector<double> out(p.size() + f.size() - 1, 0.0);
        for (std::size_t i = 0; i < p.size(); ++i)
            for (std::size_t j = 0; j < f.size(); ++j) out[i + j] += p[i] * f[j];
        p = out;
    };
    for (double r : real) times({1.0, -r});
    for (auto z : pairs) times({1.0, -2.0 * z.real(), std::norm(z)});
    return p;
}

std::vector<double> random_roots(Random& rng, int degree, const std::function<double()>& modulus) {
    std::vector<double> real;
    std::vector<std::complex<double>> pairs;
    int left = degree;
    while (left > 0) {
        // One random number per statement: the order of evaluation of
        // arguments and operands differs between compilers.
        if (left >= 2 && rng.uniform() < 0.6) {
            const double size = modulus();
            const double angle = rng.between(0.05, std::numbers::pi - 0.05);
            pairs.push_back(std::polar(size, angle));
            left -= 2;
        } else {
            const double sign = rng.uniform() < 0.5 ? -1.0 : 1.0;
            real.push_back(sign * modulus());
            left -= 1;
        }
    }
    return from_roots(real, pairs);
}

// Both the raw roots and the cleaned ones of every polynomial.
Family root_family(std::string name, const std::vector<std::vector<double>>& polys) {
    Family f{std::move(name), {}};
    for (const auto& p : polys) {
        const PyValue list = kz::new_float_list(p);
        f.runs.push_back([list] { return ctrl::aberth_roots(list); });
        f.runs.push_back([list] { return ctrl::coeffs_roots(list); });
    }
    return f;
}

std::vector<Family> root_families() {
    std::vector<Family> out;
    Random rng{2024};
    std::vector<std::vector<double>> polys;
    for (int i = 0; i < 400; ++i) {
        std::vector<double> p(static_cast<std::size_t>(2 + i % 20));
        for (double& c : p) c = rng.between(-1.0, 1.0);
        polys.push_back(p);
    }
    out.push_back(root_family("random coefficients", polys));
    polys.clear();
    for (int i = 0; i < 400; ++i) polys.push_back(random_roots(rng, 2 + i % 11, [&] { return rng.between(0.1, 5.0); }));
    out.push_back(root_family("random roots", polys));
    polys.clear();
    for (int i = 0; i < 300; ++i)
        polys.push_back(random_roots(rng, 2 + i % 9, [&] { return std::pow(10.0, rng.between(-6.0, 6.0)); }));
    out.push_back(root_family("wide magnitudes", polys));
    polys.clear();
    for (int i = 0; i < 300; ++i) {
        // Small integers, with zeros among them and at the end.
        std::vector<double> p(static_cast<std::size_t>(2 + i % 10));
        for (double& c : p) {
            const double value = rng.below(11) - 5;
            c = value * (rng.uniform() < 0.3 ? 0.0 : 1.0);
        }
        p[0] = 1.0 + rng.below(3);
        polys.push_back(p);
    }
    out.push_back(root_family("integer coefficients", polys));
    polys.clear();
    for (int i = 0; i < 240; ++i) {
        const int m = 2 + i % 3;
        const double spread = std::pow(10.0, rng.between(-6.0, -2.0));
        std::vector<double> real;
        std::vector<std::complex<double>> pairs;
        if (i % 2 == 0) {
            const double c = rng.between(-3.0, 3.0);
            for (int k = 0; k < m; ++k) real.push_back(c * (1.0 + spread * (k + rng.uniform())));
        } else {
            const double size = rng.between(0.5, 3.0);
            const std::complex<double> c = std::polar(size, rng.between(0.3, 2.8));
            for (int k = 0; k < m; ++k)
                pairs.push_back(c * (1.0 + spread * std::complex<double>(k + 0.3, rng.uniform())));
        }
        real.push_back(rng.between(-5.0, 5.0));
        polys.push_back(from_roots(real, pairs));
    }
    out.push_back(root_family("close clusters", polys));
    polys.clear();
    for (int i = 0; i < 120; ++i) {
        const int m = 2 + i % 8;
        const double r = i % 4 == 0 ? std::round(rng.between(1.0, 5.0)) : rng.between(0.1, 10.0);
        if (i % 3 == 2 && m <= 5) {
            const double re = -rng.between(0.2, 3.0);
            const std::complex<double> z(re, rng.between(0.2, 3.0));
            polys.push_back(from_roots({}, std::vector<std::complex<double>>(static_cast<std::size_t>(m), z)));
        } else {
            polys.push_back(from_roots(std::vector<double>(static_cast<std::size_t>(m), -r), {}));
        }
    }
    out.push_back(root_family("exact multiple roots", polys));
    polys.clear();
    for (int i = 0; i < 160; ++i) {
        const double big = std::pow(10.0, rng.between(3.0, 10.0));
        const double small = big * std::pow(10.0, rng.between(-25.0, -10.0));
        std::vector<double> real{-big, -small};
        if (i % 3 == 2) real.push_back(-big * rng.between(0.01, 1.0));
        polys.push_back(from_roots(real, {}));
        polys.push_back(random_roots(
            rng, 2 + i % 7, [&] { return std::pow(10.0, rng.between(i % 2 ? 30.0 : -40.0, i % 2 ? 37.0 : -30.0)); }));
    }
    out.push_back(root_family("extreme sizes", polys));
    out.push_back(root_family("hard cases", {{},
                                             {0.0},
                                             {2.0},
                                             {0.0, 0.0, 3.0},
                                             {1.0, 0.0},
                                             {1.0, 0.0, 0.0, 0.0},
                                             {1.0, 2.0},
                                             {1.0, 0.0, 1.0},
                                             {1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1e300},
                                             {1.0, 0.0, 0.0, 1e300},
                                             {1e-300, 1.0, 1.0},
                                             {1.0, 1e10, 1.0},
                                             {1.0, 1e10, 1e-10},
                                             {1.0, 8.0, 28.0, 56.0, 70.0, 56.0, 28.0, 8.0, 1.0},
                                             {1.0, 2.00001, 1.00001},
                                             {1.0, kNaN, 1.0},
                                             {kNaN, 1.0, 1.0},
                                             {1.0, kInf, 1.0},
                                             {1.0, 1.0, kInf},
                                             {1.0, -kInf, 2.0, 3.0},
                                             {1.0, 1e308, 1e308, 1e308},
                                             {1.0, -1.0, 1.0, -1.0, 1.0, -1.0},
                                             {1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -1.0},
                                             {1.0, 0.0, -2.0, 0.0, 1.0}}));
    return out;
}

// ---- Matrices --------------------------------------------------------------------

PyValue float_matrix(const std::vector<std::vector<double>>& rows) {
    std::vector<PyValue> out;
    for (const auto& row : rows) out.push_back(kz::new_float_list(row));
    return kz::new_list(std::move(out));
}

// An n x m matrix of decimals with `digits` places (full mantissas once
// converted), or of small integers when digits is 0; `zeros` of the entries
// are zero.
std::vector<std::vector<double>> random_matrix(Random& rng, int n, int m, int digits, double zeros) {
    std::vector<std::vector<double>> a(n, std::vector<double>(m));
    const double unit = std::pow(10.0, -digits);
    for (auto& row : a)
        for (double& x : row)
            x = rng.uniform() < zeros ? 0.0
                                      : static_cast<double>(rng.below(2001) - 1000) * unit * (digits ? 1.0 : 0.01);
    if (digits == 0)
        for (auto& row : a)
            for (double& x : row) x = std::round(x * 5.0);
    return a;
}

// A stable n x n matrix: random entries under a dominating negative diagonal.
std::vector<std::vector<double>> stable_matrix(Random& rng, int n, int digits) {
    auto a = random_matrix(rng, n, n, digits, 0.2);
    for (int i = 0; i < n; ++i) {
        double row = 0.0;
        for (int j = 0; j < n; ++j) row += std::fabs(a[i][j]);
        a[i][i] = -(row + 0.5 + rng.below(3));
    }
    return a;
}

PyValue exact(const PyValue& m) { return ctrl::to_fraction_matrix(m).value(); }

std::vector<Family> matrix_families() {
    std::vector<Family> out;
    Random rng{77};
    {
        Family f{"exact solves", {}};
        for (int i = 0; i < 600; ++i) {
            const int n = 1 + i % 6;
            const int digits = i % 3 == 0 ? 0 : i % 3 == 1 ? 3 : 17;
            const PyValue a = exact(float_matrix(random_matrix(rng, n, n, digits, i % 5 == 0 ? 0.6 : 0.1)));
            const bool many = i % 4 == 1;
            const auto rhs = random_matrix(rng, n, many ? 2 : 1, digits, 0.1);
            std::vector<double> vec;
            for (const auto& r : rhs) vec.push_back(r[0]);
            const PyValue b = many ? exact(float_matrix(rhs)) : exact(kz::new_float_list(vec));
            f.runs.push_back([a, b] { return ctrl::solve_exact(a, b, B(true)); });
            f.runs.push_back([a] { return ctrl::det_exact(a); });
            f.runs.push_back([a] { return ctrl::rank_exact(a); });
            if (i % 3 == 0) f.runs.push_back([a] { return ctrl::char_poly(a); });
        }
        out.push_back(std::move(f));
    }
    {
        Family f{"float solves", {}};
        for (int i = 0; i < 400; ++i) {
            const int n = 1 + i % 8;
            const PyValue a = float_matrix(random_matrix(rng, n, n, i % 2 ? 3 : 0, i % 5 == 0 ? 0.6 : 0.1));
            std::vector<double> vec;
            for (int k = 0; k < n; ++k) vec.push_back(rng.between(-2.0, 2.0));
            const PyValue b = kz::new_float_list(vec);
            f.runs.push_back([a, b] { return ctrl::solve_exact(a, b, B(false)); });
            f.runs.push_back([a] { return ctrl::det_exact(a); });
            f.runs.push_back([a] { return ctrl::rank_exact(a); });
        }
        out.push_back(std::move(f));
    }
    {
        Family f{"rank", {}};
        for (int i = 0; i < 300; ++i) {
            const int n = 1 + i % 5;
            const int m = 1 + (i / 5) % 6;
            // Rows that repeat combinations of others.
            auto a = random_matrix(rng, n, m, i % 2 ? 2 : 0, 0.2);
            if (n > 2) a[n - 1] = a[0];
            if (n > 3)
                for (int j = 0; j < m; ++j) a[n - 2][j] = a[0][j] * 3.0 - a[1][j];
            const PyValue x = exact(float_matrix(a));
            f.runs.push_back([x] { return ctrl::rank_exact(x); });
            f.runs.push_back([x] { return ctrl::det_exact(x); });
        }
        out.push_back(std::move(f));
    }
    {
        Family f{"exact Lyapunov", {}};
        for (int i = 0; i < 120; ++i) {
            const int n = 1 + i % 4;
            const int digits = i % 3 == 0 ? 0 : i % 3 == 1 ? 2 : 17;
            const PyValue a = exact(
                float_matrix(i % 11 == 5 ? random_matrix(rng, n, n, digits, 0.3) : stable_matrix(rng, n, digits)));
            auto qm = random_matrix(rng, n, n, digits, 0.3);
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < r; ++c) qm[r][c] = qm[c][r];
            const PyValue q = exact(float_matrix(qm));
            f.runs.push_back([a, q] { return ctrl::lyapunov_solve(a, q, B(true)); });
            if (i % 4 == 0) f.runs.push_back([a] { return ctrl::is_stable_matrix(a); });
        }
        for (int n : {5, 6}) {
            const PyValue a = exact(float_matrix(stable_matrix(rng, n, 17)));
            const PyValue q = exact(float_matrix(random_matrix(rng, n, n, 0, 0.0)));
            f.runs.push_back([a, q] { return ctrl::lyapunov_solve(a, q, B(true)); });
        }
        // A singular equation: eigenvalues 1 and -1 of A sum to zero.
        const PyValue a = exact(float_matrix({{1.0, 0.0}, {0.0, -1.0}}));
        const PyValue q = exact(float_matrix({{1.0, 0.0}, {0.0, 1.0}}));
        f.runs.push_back([a, q] { return ctrl::lyapunov_solve(a, q, B(true)); });
        out.push_back(std::move(f));
    }
    {
        Family f{"float Lyapunov and expm", {}};
        for (int i = 0; i < 300; ++i) {
            const int n = 1 + i % 10;
            const PyValue a = float_matrix(i % 2 ? stable_matrix(rng, n, 3) : random_matrix(rng, n, n, 3, 0.2));
            if (n <= 6) {
                const PyValue q = float_matrix(random_matrix(rng, n, n, 1, 0.0));
                f.runs.push_back([a, q] { return ctrl::lyapunov_solve(a, q, B(false)); });
            }
            f.runs.push_back([a] { return ctrl::expm_scaling_squaring(a); });
        }
        for (const auto& m : std::vector<std::vector<std::vector<double>>>{{{0.0}},
                                                                           {{kNaN}},
                                                                           {{kInf, 0.0}, {0.0, 1.0}},
                                                                           {{1e300, 1.0}, {0.0, 1.0}},
                                                                           {{700.0}},
                                                                           {{-1e-300, 0.0}, {0.0, 1e-300}},
                                                                           {{0.0, 1.0}, {-1.0, 0.0}}}) {
            const PyValue a = float_matrix(m);
            f.runs.push_back([a] { return ctrl::expm_scaling_squaring(a); });
        }
        out.push_back(std::move(f));
    }
    return out;
}

// The digest of the results alone: every run's repr or error, no work
// units and no runs under a work limit.
std::uint64_t result_digest(const Family& f, std::FILE* dump) {
    Digest d;
    for (const auto& run : f.runs) {
        const PyResult r = run();
        const std::string text = r.ok() ? kz::value_repr(r.value()) : "!" + kz::error_kind_debug(r.error());
        d.add(text);
        if (dump) std::fprintf(dump, "%s\n", text.c_str());
    }
    return d.h;
}

struct Expected {
    const char* name;
    std::uint64_t digest;
};

void check(const std::vector<Family>& families, const std::vector<Expected>& expected,
           std::uint64_t (*digest)(const Family&, std::FILE*) = family_digest) {
    const bool print = std::getenv("SAME_BITS_PRINT") != nullptr;
    const char* dump_path = std::getenv("SAME_BITS_DUMP");
    std::FILE* dump = dump_path ? std::fopen(dump_path, "a") : nullptr;
    ASSERT_EQ(families.size(), expected.size());
    for (std::size_t i = 0; i < families.size(); ++i) {
        const std::uint64_t d = digest(families[i], dump);
        if (print)
            std::printf("{\"%s\", 0x%016llxULL},\n", families[i].name.c_str(), static_cast<unsigned long long>(d));
        EXPECT_EQ(families[i].name, expected[i].name);
        EXPECT_EQ(d, expected[i].digest) << families[i].name << ": " << run_text(families[i].runs[0]);
    }
    if (dump) std::fclose(dump);
}

TEST(SameBits, RootFinder) {
    check(root_families(), {
                               {"random coefficients", 0x8a033abc90263c2dULL},
                               {"random roots", 0xf151cf9ddf9f7af3ULL},
                               {"wide magnitudes", 0x34a40e3865ff8832ULL},
                               {"integer coefficients", 0x0337d956cb8f3500ULL},
                               {"close clusters", 0x63687319660d912fULL},
                               {"exact multiple roots", 0xb9d3e3bb2461c571ULL},
                               {"extreme sizes", 0x6cf242fdd732581dULL},
                               {"hard cases", 0x0f404df235069abeULL},
                           });
}

TEST(SameBits, MatrixKernels) {
    check(matrix_families(), {
                                 {"exact solves", 0x5a4ff5dccd5e9979ULL},
                                 {"float solves", 0x66cf8fb81413e50aULL},
                                 {"rank", 0x39fab479579abf2aULL},
                                 {"exact Lyapunov", 0x002ca28fca0642b7ULL},
                                 {"float Lyapunov and expm", 0x4517989ede9f140dULL},
                             });
}

TEST(SameBits, MatrixKernelResults) {
    check(matrix_families(),
          {
              {"exact solves", 0x81006fc42644ff38ULL},
              {"float solves", 0x3a4c2f6922cec738ULL},
              {"rank", 0x02a42a0a9e96962aULL},
              {"exact Lyapunov", 0x3a58b6588f1eee13ULL},
              {"float Lyapunov and expm", 0x669e6ee908f88fceULL},
          },
          result_digest);
}

}  // namespace
