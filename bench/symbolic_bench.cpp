// Times the symbolic algebra on a 100-term sum: built term by term through
// the runtime's operators (s = s + k*x**k) and printed, and built in one
// make_add of its terms; the reading of a typed expression of 45 tokens and
// its evaluation at a point; expand((x + y + 1)**20); and
// diff(sin(x)*exp(x**2), x, 5). When /usr/bin/python3 can import sympy, the
// same tasks run there too and are printed beside ours. Medians of several
// batches of at least 20 ms each. Run by hand; not a test.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "kz/py.h"
#include "kz/pysym.h"
#include "kz/sym.h"
#include "kz/symparse.h"

namespace {

using kz::PyValue;
using kz::SymExpr;

constexpr int kTerms = 100;

// 45 tokens once rewritten (67 characters).
constexpr const char* kTyped = "3x^2*sin(2t)+exp(-y/2)*cos(pi*z)-log(1+xy)/sqrt(t^2+1)";

std::optional<double> point(std::string_view name) {
    if (name == "x") return 0.5;
    if (name == "y") return 1.5;
    if (name == "z") return 0.25;
    if (name == "t") return 2.0;
    return std::nullopt;
}

// The median over batches of the microseconds per call of f.
template <class F>
double median_micros(F&& f) {
    return bench::median_batch_us(f, 9, 20);
}

// s = 0; for k in 1..100: s = s + k*x**k; then the text of s.
std::string build_and_print() {
    const PyValue x = kz::expr_value(SymExpr::symbol("x"));
    PyValue s = PyValue::from_int(0);
    for (int k = 1; k <= kTerms; ++k) {
        const PyValue power = kz::value_pow(x, PyValue::from_int(k)).value();
        const PyValue term = kz::value_mul(PyValue::from_int(k), power).value();
        s = kz::value_add(s, term).value();
    }
    return kz::value_repr(s);
}

// The SymPy timings of the six tasks in microseconds, the term counts of the
// expansion and of the expanded fifth derivative, the value at the point and
// the printed 100-term sum, separated by spaces; an empty text when sympy
// cannot be imported.
std::string sympy_run() {
    if (std::system("/usr/bin/python3 -c 'import sympy' >/dev/null 2>&1") != 0) return {};
    // The cache is cleared before every run so that each one builds anew.
    const char* script = R"PY(
import time, statistics, sympy
from sympy.core.cache import clear_cache
x = sympy.Symbol('x')
def build():
    clear_cache()
    s = 0
    for k in range(1, 101):
        s = s + k*x**k
    return str(s)
terms = [k*x**k for k in range(1, 101)]
def one_sum():
    clear_cache()
    return sympy.Add(*terms)
def median(f):
    out = []
    for _ in range(9):
        n, t0 = 0, time.perf_counter()
        while True:
            f(); n += 1
            t = time.perf_counter() - t0
            if t >= 0.02: break
        out.append(t / n * 1e6)
    return statistics.median(out)
from sympy.parsing.sympy_parser import (parse_expr, standard_transformations,
    implicit_multiplication_application, convert_xor)
rules = standard_transformations + (implicit_multiplication_application, convert_xor)
y, z, t = sympy.symbols('y z t')
text = 'TYPED'
def parse():
    clear_cache()
    return parse_expr(text, transformations=rules)
typed = parse()
at = {x: 0.5, y: 1.5, z: 0.25, t: 2.0}
def evaluate():
    clear_cache()
    return typed.evalf(subs=at)
def expand():
    clear_cache()
    return sympy.expand((x + y + 1)**20)
def diff5():
    clear_cache()
    return sympy.diff(sympy.sin(x)*sympy.exp(x**2), x, 5)
print('%.1f %.1f %.1f %.1f %.1f %.1f %d %d %.17g %s' % (median(build), median(one_sum), median(parse),
      median(evaluate), median(expand), median(diff5), len(expand().args), len(diff5().expand().args),
      float(evaluate()), build()))
)PY";
    std::string command = "/usr/bin/python3 -c \"";
    for (const char* p = script; *p; ++p) {
        if (*p == '"' || *p == '\\' || *p == '$' || *p == '`') command += '\\';
        command += *p;
    }
    command += "\" 2>/dev/null";
    const std::string typed_marker = "TYPED";
    command.replace(command.find(typed_marker), typed_marker.size(), kTyped);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    std::array<char, 4096> buf{};
    std::size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    if (pclose(pipe) != 0) return {};
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace

int main() {
    const std::string text = build_and_print();
    const double build_us = median_micros([] { (void)build_and_print(); });

    std::vector<SymExpr> terms;
    for (int k = 1; k <= kTerms; ++k)
        terms.push_back(kz::make_mul2(SymExpr::integer(k), kz::make_pow(SymExpr::symbol("x"), SymExpr::integer(k))));
    std::size_t check = 0;
    const double sum_us = median_micros([&] { check += kz::make_add(terms).operands().size(); });

    std::printf("100-term sum, built by + and printed: %9.1f us (ours)\n", build_us);
    std::printf("100-term sum, one make_add:           %9.1f us (ours, %zu terms)\n", sum_us,
                check ? kz::make_add(terms).operands().size() : 0);

    const kz::SymExpr typed = kz::parse_expression(kTyped).value();
    const double parse_us = median_micros([] { (void)kz::parse_expression(kTyped); });
    const double value = kz::expr_evalf(typed, point).value();
    const double eval_us = median_micros([&] { (void)kz::expr_evalf(typed, point); });
    const kz::SymExpr base = kz::make_add({SymExpr::symbol("x"), SymExpr::symbol("y"), SymExpr::integer(1)});
    const kz::SymExpr power = kz::make_pow(base, SymExpr::integer(20));
    const std::size_t expanded_terms = kz::expr_expand(power).value().operands().size();
    const double expand_us = median_micros([&] { (void)kz::expr_expand(power); });
    const PyValue x = kz::expr_value(SymExpr::symbol("x"));
    const PyValue f = kz::expr_value(
        kz::make_mul2(kz::apply_function(kz::FuncKind::Sin, SymExpr::symbol("x")),
                      kz::apply_function(kz::FuncKind::Exp, kz::make_pow(SymExpr::symbol("x"), SymExpr::integer(2)))));
    const std::array<PyValue, 3> diff_args = {f, x, PyValue::from_int(5)};
    const PyValue d5 = kz::sympy_call("diff", diff_args).value();
    const std::size_t d5_terms = kz::expr_expand(kz::value_expr(d5)).value().operands().size();
    const double diff_us = median_micros([&] { (void)kz::sympy_call("diff", diff_args); });
    std::printf("S(typed text, 67 characters):         %9.1f us (ours)\n", parse_us);
    std::printf("its value at a point:                 %9.3f us (ours, %.17g)\n", eval_us, value);
    std::printf("expand((x + y + 1)**20):              %9.1f us (ours, %zu terms)\n", expand_us, expanded_terms);
    std::printf("diff(sin(x)*exp(x**2), x, 5):         %9.1f us (ours, %zu terms expanded)\n", diff_us, d5_terms);

    const std::string sympy = sympy_run();
    if (sympy.empty()) {
        std::printf("SymPy: not available (/usr/bin/python3 cannot import sympy)\n");
        return 0;
    }
    double sympy_build = 0.0;
    double sympy_sum = 0.0;
    double sympy_parse = 0.0;
    double sympy_eval = 0.0;
    double sympy_expand = 0.0;
    double sympy_diff = 0.0;
    unsigned long sympy_expand_terms = 0;
    unsigned long sympy_diff_terms = 0;
    double sympy_value = 0.0;
    int used = 0;
    if (std::sscanf(sympy.c_str(), "%lf %lf %lf %lf %lf %lf %lu %lu %lf %n", &sympy_build, &sympy_sum, &sympy_parse,
                    &sympy_eval, &sympy_expand, &sympy_diff, &sympy_expand_terms, &sympy_diff_terms, &sympy_value,
                    &used) < 9) {
        std::printf("SymPy: unexpected output\n");
        return 0;
    }
    std::printf("100-term sum, built by + and printed: %9.1f us (SymPy, cache cleared)\n", sympy_build);
    std::printf("100-term sum, one Add:                %9.1f us (SymPy, cache cleared)\n", sympy_sum);
    std::printf("parse_expr(typed text):               %9.1f us (SymPy, cache cleared)\n", sympy_parse);
    std::printf("its value at a point (evalf):         %9.1f us (SymPy, cache cleared, %.17g)\n", sympy_eval,
                sympy_value);
    std::printf("expand((x + y + 1)**20):              %9.1f us (SymPy, cache cleared, %lu terms)\n", sympy_expand,
                sympy_expand_terms);
    std::printf("diff(sin(x)*exp(x**2), x, 5):         %9.1f us (SymPy, cache cleared, %lu terms expanded)\n",
                sympy_diff, sympy_diff_terms);
    std::printf("printed texts %s\n", sympy.substr(static_cast<std::size_t>(used)) == text ? "agree" : "differ");
    return 0;
}
