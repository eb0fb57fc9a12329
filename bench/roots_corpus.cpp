// The cleaned roots (coeffs_roots, as the procedures show them) of about
// 21,000 seeded polynomials of degree 2 to 60 in seven families, one digest
// per family: two builds of the root finder show the same answers exactly
// when their digests agree. With --dump FILE every polynomial and its answer
// is written as one line, to compare two builds line by line. Run by hand;
// not a test.
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "bench_support.h"
#include "ctrl/poly.h"

namespace {

using cd = std::complex<double>;

using bench::coefficients_text;
using bench::Random;

using bench::from_roots;

// Real roots and conjugate pairs of the given moduli, `degree` roots in all.
template <class Modulus>
std::vector<double> random_roots(Random& rng, int degree, Modulus modulus) {
    std::vector<double> real;
    std::vector<cd> pairs;
    int left = degree;
    while (left > 0) {
        if (left >= 2 && rng.uniform() < 0.6) {
            // The modulus is drawn in a statement of its own because C++ does not fix the order in
            // which function arguments are evaluated. Drawing both inside the call could swap them
            // between compilers and change the polynomial; the sign below is drawn separately for
            // the same reason.
            const double size = modulus();
            pairs.push_back(std::polar(size, rng.between(0.05, std::numbers::pi - 0.05)));
            left -= 2;
        } else {
            const double sign = rng.uniform() < 0.5 ? -1.0 : 1.0;
            real.push_back(sign * modulus());
            left -= 1;
        }
    }
    return from_roots(real, pairs);
}

struct Family {
    const char* name;
    std::vector<std::vector<double>> polys;
};

constexpr int kPerFamily = 3000;

// The cycle has 59 steps: i = 0 gives degree 2, i = 58 gives 60 and i = 59 starts again at 2. Over
// 3000 polynomials each degree occurs 50 or 51 times.
int degree_of(int i) { return 2 + i % 59; }

std::vector<Family> families() {
    std::vector<Family> out;
    // All families draw from this one generator in order. Changing the seed, the number of draws
    // or the order of the families changes the polynomials that follow, so digests can be compared
    // only between builds that share the same generation code.
    Random rng{20240611};
    {
        Family f{"rings", {}};
        for (int i = 0; i < kPerFamily; ++i) {
            const int degree = degree_of(i);
            const double radius = std::pow(10.0, rng.between(-2.0, 2.0));
            const double spread = rng.between(0.0, 0.2);
            std::vector<double> real;
            std::vector<cd> pairs;
            const int count = degree / 2;
            // The degree is at least 2, so count is at least 1 and the division by it is defined.
            // Each angle moves within its own slot, between 0.2 and 0.8 of its width, so
            // neighbours keep a distance and all stay above the real axis.
            for (int k = 0; k < count; ++k)
                pairs.push_back(std::polar(radius * (1.0 + spread * k / count),
                                           std::numbers::pi * (k + rng.between(0.2, 0.8)) / (count + 0.5)));
            if (degree % 2 == 1) real.push_back(-radius * rng.between(0.5, 1.5));
            f.polys.push_back(from_roots(real, pairs));
        }
        out.push_back(std::move(f));
    }
    {
        Family f{"random roots", {}};
        for (int i = 0; i < kPerFamily; ++i)
            f.polys.push_back(random_roots(rng, degree_of(i), [&] { return rng.between(0.1, 5.0); }));
        out.push_back(std::move(f));
    }
    {
        Family f{"random coefficients", {}};
        for (int i = 0; i < kPerFamily; ++i) {
            std::vector<double> p(static_cast<std::size_t>(degree_of(i) + 1));
            for (double& c : p) c = rng.between(-1.0, 1.0);
            // Every fifth polynomial gets integer coefficients from -20 to 20. Small draws become
            // zero, for example 0.02 * 20 = 0.4, so the leading one is reset to 1 below to keep
            // the intended degree.
            if (i % 5 == 0)
                for (double& c : p) c = std::round(c * 20.0);
            if (p[0] == 0.0) p[0] = 1.0;
            f.polys.push_back(std::move(p));
        }
        out.push_back(std::move(f));
    }
    {
        // Two to four distinct roots close together beside random others.
        Family f{"clusters", {}};
        for (int i = 0; i < kPerFamily; ++i) {
            const int degree = degree_of(i);
            const int m = std::min(degree, 2 + i % 3);
            const double spread = std::pow(10.0, m == 2 ? rng.between(-6.0, -2.0) : rng.between(-3.5, -2.0));
            std::vector<double> real;
            std::vector<cd> pairs;
            int left = degree;
            // A complex cluster needs 2m roots. Where the degree has no room for them, as with
            // degree 3 and m = 3, the real form is used even for odd i, so left cannot become
            // negative.
            if (i % 2 == 0 || degree < 2 * m) {
                const double c = rng.between(-3.0, 3.0);
                for (int k = 0; k < m; ++k) real.push_back(c * (1.0 + spread * (k + rng.uniform())));
                left -= m;
            } else {
                const cd c = std::polar(rng.between(0.5, 3.0), rng.between(0.3, 2.8));
                for (int k = 0; k < m; ++k) pairs.push_back(c * (1.0 + spread * cd(k + 0.3, rng.uniform())));
                left -= 2 * m;
            }
            std::vector<double> rest = random_roots(rng, left, [&] { return rng.between(0.2, 4.0); });
            f.polys.push_back(bench::poly_times(from_roots(real, pairs), rest));
        }
        out.push_back(std::move(f));
    }
    {
        // Moduli over many decades, fewer for the higher degrees so that
        // the coefficients stay in the double range.
        Family f{"wide magnitudes", {}};
        for (int i = 0; i < kPerFamily; ++i) {
            const int degree = degree_of(i);
            // Up to degree 30 the full 8 decades apply; at degree 60 there are 4. In both cases
            // the product of all moduli is at most 1e240.
            const double decades = std::min(8.0, 240.0 / degree);
            f.polys.push_back(
                random_roots(rng, degree, [&] { return std::pow(10.0, rng.between(-decades, decades)); }));
        }
        out.push_back(std::move(f));
    }
    {
        // (s + r)^m or (s^2 + 2 a s + a^2 + b^2)^m times random other roots.
        Family f{"multiple roots", {}};
        for (int i = 0; i < kPerFamily; ++i) {
            const int degree = degree_of(i);
            const int m = std::min(degree, 2 + i % 5);
            const double r = i % 4 == 0 ? std::round(rng.between(1.0, 5.0)) : rng.between(0.1, 5.0);
            std::vector<double> multiple;
            int left = degree - m;
            if (i % 3 == 2 && 2 * m <= degree) {
                const cd z(-rng.between(0.2, 3.0), rng.between(0.2, 3.0));
                multiple = from_roots({}, std::vector<cd>(static_cast<std::size_t>(m), z));
                // Each of the m entries brings its conjugate, so the number of other roots is
                // counted again with 2m places taken.
                left = degree - 2 * m;
            } else {
                multiple = from_roots(std::vector<double>(static_cast<std::size_t>(m), -r), {});
            }
            std::vector<double> rest = random_roots(rng, left, [&] { return rng.between(0.2, 4.0); });
            f.polys.push_back(bench::poly_times(multiple, rest));
        }
        out.push_back(std::move(f));
    }
    {
        // Integer coefficients with zeros among them and roots at zero.
        Family f{"integer coefficients", {}};
        for (int i = 0; i < kPerFamily; ++i) {
            std::vector<double> p(static_cast<std::size_t>(degree_of(i) + 1));
            for (double& c : p) c = rng.uniform() < 0.3 ? 0.0 : static_cast<double>(rng.below(21) - 10);
            // The leading coefficient is 1, 2 or 3 and so never zero, which fixes the degree,
            // while zeros at the end of the vector give the roots at zero.
            p[0] = 1.0 + rng.below(3);
            f.polys.push_back(std::move(p));
        }
        out.push_back(std::move(f));
    }
    return out;
}

std::uint64_t fnv(std::uint64_t h, const std::string& s) {
    // Reading the bytes as unsigned keeps values above 127 from being sign-extended into the upper
    // bits. The multiplication wraps modulo 2^64, which unsigned arithmetic defines.
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    // The extra byte closes each answer, so moving characters from one answer to the next changes
    // the digest even when the joined text is the same.
    h ^= 0xff;
    return h * 1099511628211ULL;
}

}  // namespace

int main(int argc, char** argv) {
    std::FILE* dump = nullptr;
    if (argc > 2 && std::strcmp(argv[1], "--dump") == 0) dump = std::fopen(argv[2], "w");
    std::printf("%-22s %6s %18s %10s\n", "family", "polys", "digest", "seconds");
    for (const Family& f : families()) {
        // Every family starts from the same value, so a difference in one family's answers does
        // not spread into the digests of the others.
        std::uint64_t h = 14695981039346656037ULL;
        const auto start = bench::Clock::now();
        for (const auto& p : f.polys) {
            const auto r = ctrl::coeffs_roots(kz::new_float_list(p));
            // A failed call also yields text, marked with an exclamation mark, so a change from an
            // answer to an error, or between kinds of error, alters the digest. The time printed
            // below includes this formatting, the hashing and any dump output.
            const std::string text = r.ok() ? kz::value_repr(r.value()) : "!" + kz::error_kind_debug(r.error());
            h = fnv(h, text);
            if (dump) std::fprintf(dump, "%s| %s | %s\n", f.name, coefficients_text(p).c_str(), text.c_str());
        }
        std::printf("%-22s %6zu 0x%016llx %10.2f\n", f.name, f.polys.size(), static_cast<unsigned long long>(h),
                    bench::elapsed_ms(start) / 1000.0);
    }
    if (dump) std::fclose(dump);
    return 0;
}
