/*
 * Reads formulas from JSON into a tree of Formula nodes and computes with that tree.
 * expr_from_json and read_formula_list call each other to build it; eval_node then walks it for a
 * complex value, and eval_with_error does the same while carrying an error estimate beside each
 * value. The magnitude, sign and conditioning functions work on logarithms where they can, so they
 * still answer for values that overflow or underflow a double. Symbol values come from the
 * caller's map, which is left unchanged. Failures travel upward as error text or as an empty
 * optional.
 */
#include "kz/expr.h"

#include <cmath>
#include <limits>

#include "kz/num.h"
#include "kz/text.h"

namespace kz {

namespace {

using Text = std::string;
using Kind = Formula::Kind;

constexpr double kEps = 2.220446049250313e-16;     // 2^-52
constexpr double kTiny = 2.2250738585072014e-308;  // the smallest normal float
constexpr double kLn10 = 2.302585092994046;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- reading ----

// The value of a JSON number whose text reads as a finite float.
std::optional<double> finite_number(const json::Value* v) {
    // Accepts a null pointer, so the result of a find can be passed straight in. A number too
    // large for a double, such as 1e999, is refused.
    if (!v || !v->is_number()) return std::nullopt;
    auto x = parse_float_text(v->number_text());
    if (!x || !std::isfinite(*x)) return std::nullopt;
    return x;
}

struct NamedFunc {
    std::string_view name;
    FuncId id;
};

constexpr NamedFunc kFunctions[] = {
    {"sin", FuncId::Sin},   {"cos", FuncId::Cos},     {"tan", FuncId::Tan}, {"asin", FuncId::Asin},
    {"acos", FuncId::Acos}, {"atan", FuncId::Atan},   {"exp", FuncId::Exp}, {"expm1", FuncId::Expm1},
    {"log", FuncId::Log},   {"log1p", FuncId::Log1p}, {"Abs", FuncId::Abs}, {"sinh", FuncId::Sinh},
    {"cosh", FuncId::Cosh}, {"tanh", FuncId::Tanh},
};

Result<Formula, Text> read_function(const json::Value& fname, const json::Value& args) {
    // A name that is not a string becomes empty, matches no table entry and ends as an unsupported
    // function.
    std::string name = fname.is_string() ? fname.as_string() : std::string();
    FuncId id = FuncId::Sin;
    if (name == "LambertW") {
        if (!args.is_array() || args.items().empty() || args.items().size() > 2) return Text("bad LambertW arguments");
        id = FuncId::LambertW;
        // The optional second argument is a number node naming the branch: {"n": -1} picks the
        // lower one, while 0 or no second argument means the principal one.
        if (args.items().size() == 2) {
            const json::Value* n = args.items()[1].find("n");
            if (!args.items()[1].is_object() || !n || !n->is_number()) return Text("bad LambertW branch");
            // An unreadable branch becomes NaN, which equals neither -1 nor 0 and is therefore
            // refused below.
            double branch = parse_float_text(n->number_text()).value_or(kNaN);
            if (branch == -1.0) {
                id = FuncId::LambertWLower;
            } else if (branch != 0.0) {
                return "unsupported LambertW branch " + plain_decimal(branch);
            }
        }
    } else {
        bool known = false;
        for (const NamedFunc& f : kFunctions) {
            if (f.name == name) {
                id = f.id;
                known = true;
                break;
            }
        }
        if (!known) return "unsupported function " + name;
    }
    // The branch node stays in the argument list as a plain number. That does no harm, because
    // evaluation reads only the first argument and the branch is already held in the id.
    KZ_TRY(std::vector<Formula> list, read_formula_list(args));
    return Formula::call(id, std::move(list));
}

// ---- complex helpers ----

Complex cadd(Complex x, Complex y) { return {x.re + y.re, x.im + y.im}; }

// The product of a running product and a factor: a real multiplication
// while both are real, else (ac - bd, ad + bc).
Complex cmul(Complex x, Complex y) {
    // The general formula would spoil real infinities: for inf times 2 its imaginary part contains
    // inf * 0, which is NaN.
    if (x.im == 0.0 && y.im == 0.0) return {x.re * y.re, 0.0};
    return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re};
}

// True for infinities as well and false for NaN, so a caller that needs a finite whole number must
// check that separately.
bool is_whole(double c) { return c == std::trunc(c); }

bool is_finite(Complex z) { return std::isfinite(z.re) && std::isfinite(z.im); }

// A power node has exactly a base and an exponent; one built otherwise by
// hand is refused rather than read out of bounds.
bool is_pow(const Formula& f) { return f.kind == Kind::Pow && f.args.size() == 2; }
const Text kBadPower = "bad power";

// A Pow whose exponent node is the ratio 1/3 or -1/3: the real cube root of
// a real non-negative base (so x^(1/3) of 8 is exactly 2).
bool is_cube_root_exponent(const Formula& e) {
    return e.kind == Kind::Ratio && e.b == 3.0 && (e.a == 1.0 || e.a == -1.0);
}

Complex cube_root_power(Complex base, double p) {
    // Base 8 gives 2 for p = 1 and 0.5 for p = -1. A negative base takes the principal complex
    // power instead, so -8 gives about 1 + 1.732i and not -2.
    if (!(base.re < 0.0) && base.im == 0.0) {
        double r = std::cbrt(base.re);
        return {p == 1.0 ? r : 1.0 / r, 0.0};
    }
    return formula::pow(base, {p / 3.0, 0.0});
}

// The value of a power node from its base and (evaluated) exponent values.
Complex power_value(const Formula& pow_node, Complex base, Complex exponent) {
    // Decided by the exponent node and not by its value, since 1/3 is not exact in a double. An
    // exponent written as a decimal takes the general path.
    if (is_cube_root_exponent(pow_node.args[1])) return cube_root_power(base, pow_node.args[1].a);
    return formula::pow(base, exponent);
}

Complex tangent(Complex z) {
    Complex s = formula::sin(z);
    Complex c = formula::cos(z);
    double n = c.re * c.re + c.im * c.im;
    // s * conj(c) / |c|^2
    return {(s.re * c.re + s.im * c.im) / n, (s.im * c.re - s.re * c.im) / n};
}

using Eval = Result<Complex, Text>;

Eval apply_function(FuncId f, Complex z) {
    const double a = z.re, b = z.im;
    switch (f) {
    case FuncId::Sin: return formula::sin(z);
    case FuncId::Cos: return formula::cos(z);
    case FuncId::Tan: return tangent(z);
    case FuncId::Asin: return formula::asin(z);
    case FuncId::Acos: return formula::acos(z);
    case FuncId::Atan:
        if (b == 0.0) return Complex{std::atan(a), 0.0};
        return Text("complex atan");
    case FuncId::Exp: return formula::exp(z);
    case FuncId::Expm1: {
        // Near zero exp(a) - 1 loses its digits: for a = 1e-20 it gives 0, while expm1 gives
        // 1e-20.
        if (b == 0.0) return Complex{std::expm1(a), 0.0};
        Complex e = formula::exp(z);
        return Complex{e.re - 1.0, e.im};
    }
    case FuncId::Log: return formula::log(z);
    case FuncId::Log1p:
        // At -1 and below, or off the real axis, the shifted complex logarithm takes over: -3
        // gives ln 2 + i*pi.
        if (a > -1.0 && b == 0.0) return Complex{std::log1p(a), 0.0};
        return formula::log({a + 1.0, b});
    case FuncId::Abs: return Complex{formula::abs(z), 0.0};
    case FuncId::Sinh: return Complex{std::sinh(a), 0.0};
    case FuncId::Cosh: return Complex{std::cosh(a), 0.0};
    case FuncId::Tanh: return Complex{std::tanh(a), 0.0};
    case FuncId::LambertW:
    case FuncId::LambertWLower: {
        // A small imaginary part is taken as rounding left over from earlier steps and is dropped.
        // For a = 5 up to 5e-12 is allowed; for |a| below 1 the limit stays at 1e-12.
        if (std::fabs(b) > std::fmax(std::fabs(a), 1.0) * 1e-12) return Text("LambertW of a complex number");
        auto branch = f == FuncId::LambertW ? LambertBranch::Principal : LambertBranch::Lower;
        KZ_TRY(double w, lambert_w(a, branch));
        return Complex{w, 0.0};
    }
    }
    return Text("unknown function");
}

const Text kNoArgument = "a function needs an argument";

Eval eval_func(const Formula& f, const SymbolValues& values) {
    if (f.args.empty()) return kNoArgument;
    const Formula& arg = f.args[0];
    if (f.func == FuncId::Log && is_pow(arg)) {
        // log(x^y) as y*ln(x) for a positive real x, so that the power
        // cannot overflow on the way.
        KZ_TRY(Complex base, eval_node(arg.args[0], values));
        KZ_TRY(Complex exponent, eval_node(arg.args[1], values));
        // For log(10^400) this gives 400 * ln 10, about 921.03, where computing the power first
        // would give infinity.
        if (base.re > 0.0 && base.im == 0.0 && exponent.im == 0.0) return Complex{exponent.re * std::log(base.re), 0.0};
        return formula::log(formula::pow(base, exponent));
    }
    KZ_TRY(Complex z, eval_node(arg, values));
    return apply_function(f.func, z);
}

// ---- error bounds ----

using Bounded = Result<BoundedValue, Text>;

double modulus(double re, double im) { return std::hypot(re, im); }
double modulus(const BoundedValue& v) { return std::hypot(v.re, v.im); }

// Multiplies the argument's error by the size of the function's slope. The value fv is passed in
// because several slopes follow from it, such as 1 + tan^2 for Tan.
double func_error(FuncId f, const BoundedValue& a, Complex fv) {
    const double ea = a.err;
    const double x = a.re;
    const double fm = formula::abs(fv);
    switch (f) {
    // On the real line these slopes never exceed 1 in size, so the error passes through without
    // growing.
    case FuncId::Sin:
    case FuncId::Cos:
    case FuncId::Abs:
    case FuncId::Tanh: return ea;
    case FuncId::Tan: return (fm * fm + 1.0) * ea;
    case FuncId::Asin:
    // The slope has no limit at x = 1 and x = -1, so the square root caps the estimate there. At x
    // = 1 with ea = 2e-16 the quotient is astronomically large, while the cap gives 2e-8.
    case FuncId::Acos: return std::fmin(ea / std::fmax(std::sqrt(std::fabs(1.0 - x * x)), kTiny), std::sqrt(2.0 * ea));
    case FuncId::Atan: return ea / (x * x + 1.0);
    case FuncId::Exp: return fm * ea;
    case FuncId::Expm1: return std::fmax(fm + 1.0, std::exp(x)) * ea;
    // For a zero argument this is infinite or NaN, and value_is_reliable refuses both.
    case FuncId::Log: return ea / modulus(a);
    case FuncId::Log1p: return ea / std::fmax(std::fabs(x + 1.0), kTiny);
    case FuncId::Sinh:
    case FuncId::Cosh: return std::cosh(x) * ea;
    case FuncId::LambertW:
    case FuncId::LambertWLower: {
        const double w = fv.re;
        // The slope of W is 1 / ((w + 1) e^w), which has no limit at w = -1. Near that point w
        // moves like sqrt(2 * e * ea), which is the cap used here.
        return std::fmin(ea / std::fmax(std::fabs((w + 1.0) * std::exp(w)), kTiny), std::sqrt(5.43656365691809 * ea));
    }
    }
    // An unlisted function gets an infinite error, so its value never counts as reliable.
    return kInf;
}

// Structural magnitude of a term list of a sum, when one term dominates the
// others by more than 17 decades.
std::optional<double> dominant_term_magnitude(const Formula& sum, const SymbolValues& values) {
    if (sum.args.empty()) return std::nullopt;
    double g = -kInf, second = -kInf;
    int at_g = 0;
    for (const Formula& t : sum.args) {
        auto m = log10_magnitude(t, values);
        // A term of value zero has no logarithm, so a single one is enough to leave the sum
        // without a dominant term.
        if (!m) return std::nullopt;
        // The old maximum becomes the runner-up, so second holds the largest magnitude below g.
        if (*m > g) {
            second = g;
            g = *m;
            at_g = 1;
        } else if (*m == g) {
            ++at_g;
        } else if (*m > second) {
            second = *m;
        }
    }
    // Two terms that tie for the lead might cancel each other, so a tie gives no answer.
    if (at_g != 1) return std::nullopt;
    // Magnitudes 400, 380 and 10 give 400, since the gap is 20; 400 and 390 give nothing. Past 17
    // decades the other terms lie below the digits that a double holds.
    if (sum.args.size() > 1 && !(g - second > 17.0)) return std::nullopt;
    return g;
}

std::optional<double> sign_of(const Result<Complex, Text>& v) {
    if (!v.ok()) return std::nullopt;
    const Complex& z = v.value();
    // Zero, infinite and NaN results have no sign here, which sends formula_sign on to its
    // magnitude-based path for sums.
    if (z.im != 0.0 || !std::isfinite(z.re) || z.re == 0.0) return std::nullopt;
    return z.re > 0.0 ? 1.0 : -1.0;
}

}  // namespace

// ---- Formula constructors ----

Formula Formula::num(double x) {
    Formula f;
    f.kind = Kind::Num;
    f.a = x;
    return f;
}

Formula Formula::ratio(double p, double d) {
    Formula f;
    f.kind = Kind::Ratio;
    // The two numbers are kept undivided so that is_cube_root_exponent can still recognise 1/3.
    f.a = p;
    f.b = d;
    return f;
}

Formula Formula::complex(double re, double im) {
    Formula f;
    f.kind = Kind::Complex;
    f.a = re;
    f.b = im;
    return f;
}

Formula Formula::sym(std::string name) {
    Formula f;
    f.kind = Kind::Sym;
    f.name = std::move(name);
    return f;
}

Formula Formula::add(std::vector<Formula> terms) {
    Formula f;
    f.kind = Kind::Add;
    f.args = std::move(terms);
    return f;
}

Formula Formula::mul(std::vector<Formula> factors) {
    Formula f;
    f.kind = Kind::Mul;
    f.args = std::move(factors);
    return f;
}

Formula Formula::pow(Formula base, Formula exponent) {
    Formula f;
    f.kind = Kind::Pow;
    // The base is args[0] and the exponent args[1]; every reader of a power node relies on this
    // order.
    f.args.push_back(std::move(base));
    f.args.push_back(std::move(exponent));
    return f;
}

Formula Formula::call(FuncId id, std::vector<Formula> args) {
    Formula f;
    f.kind = Kind::Func;
    f.func = id;
    f.args = std::move(args);
    return f;
}

// ---- reading ----

Result<Formula, std::string> expr_from_json(const json::Value& node) {
    if (!node.is_object()) return Text("an expression node must be an object");
    // The keys are tried in a fixed order, so a node that holds both "n" and another key is read
    // as a number.
    if (const json::Value* n = node.find("n")) {
        auto x = finite_number(n);
        if (!x) return Text("bad number");
        return Formula::num(*x);
    }
    if (const json::Value* k = node.find("k"); k && k->is_string()) {
        if (k->as_string() == "e") return Formula::num(2.718281828459045);
        if (k->as_string() == "pi") return Formula::num(3.141592653589793);
        return "unknown constant " + k->as_string();
    }
    if (const json::Value* q = node.find("q"); q && q->is_array()) {
        // A ratio needs both of its numbers.
        if (q->items().size() < 2) return Text("bad ratio");
        return Formula::ratio(finite_number(&q->items()[0]).value_or(0.0), finite_number(&q->items()[1]).value_or(1.0));
    }
    if (const json::Value* c = node.find("c")) {
        if (!c->is_array() || c->items().size() < 2) return Text("bad complex");
        return Formula::complex(finite_number(&c->items()[0]).value_or(0.0),
                                finite_number(&c->items()[1]).value_or(0.0));
    }
    if (const json::Value* s = node.find("s")) {
        if (!s->is_string()) return Text("bad symbol");
        return Formula::sym(s->as_string());
    }
    if (const json::Value* terms = node.find("+")) {
        KZ_TRY(std::vector<Formula> list, read_formula_list(*terms));
        return Formula::add(std::move(list));
    }
    if (const json::Value* factors = node.find("*")) {
        KZ_TRY(std::vector<Formula> list, read_formula_list(*factors));
        return Formula::mul(std::move(list));
    }
    if (const json::Value* p = node.find("^")) {
        KZ_TRY(std::vector<Formula> list, read_formula_list(*p));
        if (list.size() < 2) return Text("bad power");
        // The exponent is moved out before pop_back destroys its slot; after that the base is the
        // last element.
        Formula exponent = std::move(list.back());
        list.pop_back();
        return Formula::pow(std::move(list.back()), std::move(exponent));
    }
    const json::Value* fname = node.find("f");
    const json::Value* args = node.find("a");
    if (fname && args) return read_function(*fname, *args);
    return Text("unknown expression node");
}

Result<std::vector<Formula>, std::string> read_formula_list(const json::Value& list) {
    // An empty list is accepted and later evaluates to 0 as a sum and to 1 as a product. The first
    // bad item ends the reading with its own error.
    if (!list.is_array()) return Text("bad list");
    std::vector<Formula> out;
    out.reserve(list.items().size());
    for (const json::Value& item : list.items()) {
        KZ_TRY(Formula f, expr_from_json(item));
        out.push_back(std::move(f));
    }
    return out;
}

// ---- complex functions ----

namespace formula {

double abs(Complex z) { return std::hypot(z.re, z.im); }

Complex log(Complex z) {
    if (z.re > 0.0 && z.im == 0.0) return {std::log(z.re), 0.0};
    // A negative real gets the imaginary part pi, or -pi when its zero imaginary part is -0.0,
    // because atan2 looks at the sign of zero.
    return {std::log(abs(z)), std::atan2(z.im, z.re)};
}

Complex exp(Complex z) {
    // Kept apart so that a real argument stays exactly real: when exp overflows, the general form
    // would compute inf * sin(0), which is NaN.
    if (z.im == 0.0) return {std::exp(z.re), 0.0};
    double m = std::exp(z.re);
    return {m * std::cos(z.im), m * std::sin(z.im)};
}

Complex sin(Complex z) {
    if (z.im == 0.0) return {std::sin(z.re), 0.0};
    return {std::sin(z.re) * std::cosh(z.im), std::cos(z.re) * std::sinh(z.im)};
}

Complex cos(Complex z) {
    if (z.im == 0.0) return {std::cos(z.re), 0.0};
    return {std::cos(z.re) * std::cosh(z.im), -(std::sin(z.re) * std::sinh(z.im))};
}

Complex asin(Complex z) {
    const double a = z.re, b = z.im;
    // Outside [-1, 1] the result is complex, found as -i * log(iz + sqrt(1 - z^2)). For z = 2 it
    // is about 1.5708 - 1.317i.
    if (b == 0.0 && std::fabs(a) <= 1.0) return {std::asin(a), 0.0};
    Complex sq{a * a - b * b, a * b + b * a};
    // Subtracting from 0.0 instead of negating turns a zero of either sign into +0.0. With -0.0,
    // log would return -pi for a negative real and the root would land on the other side of the
    // cut.
    Complex w = pow({1.0 - sq.re, 0.0 - sq.im}, {0.5, 0.0});
    // w + i z, with i z = (-b, a)
    Complex l = log({w.re - b, w.im + a});
    // Multiplies the logarithm by -i, which turns (p, q) into (q, -p).
    return {l.im, -l.re};
}

Complex acos(Complex z) {
    if (z.im == 0.0 && std::fabs(z.re) <= 1.0) return {std::acos(z.re), 0.0};
    Complex s = asin(z);
    return {1.5707963267948966 - s.re, -s.im};
}

Complex pow(Complex z, Complex w) {
    const double a = z.re, b = z.im, c = w.re, d = w.im;
    if (b == 0.0 && d == 0.0) {
        // A whole exponent keeps a negative base real, so (-2)^3 is exactly -8 with no rounding
        // left in an imaginary part.
        if (a > 0.0 || is_whole(c)) return {std::pow(a, c), 0.0};
        // Only exponents that are not whole arrive here with a zero base: 0^0.5 is 0 and 0^-0.5 is
        // infinite. Zero has to be handled before the logarithm below.
        if (a == 0.0) return c > 0.0 ? Complex{0.0, 0.0} : Complex{kInf, 0.0};
    } else if (b == 0.0 && a == 0.0) {
        return c > 0.0 ? Complex{0.0, 0.0} : Complex{kNaN, 0.0};
    }
    // The remaining cases use exp(w * log z). For (-4)^0.5 the log is (ln 4, pi), so u = ln 2 and
    // v = pi/2, which gives about 2i.
    Complex lt = log(z);
    const double l = lt.re, t = lt.im;
    if (d == 0.0 && t == 0.0) return {std::exp(c * l), 0.0};
    const double u = c * l - d * t;
    const double v = c * t + d * l;
    const double m = std::exp(u);
    // Without this, an overflowing m would be multiplied by sin(0) and give NaN.
    if (v == 0.0) return {m, 0.0};
    return {m * std::cos(v), m * std::sin(v)};
}

}  // namespace formula

// ---- evaluation ----

Result<Complex, std::string> eval_node(const Formula& f, const SymbolValues& values) {
    switch (f.kind) {
    case Kind::Num: return Complex{f.a, 0.0};
    case Kind::Ratio: return Complex{f.a / f.b, 0.0};
    case Kind::Complex: return Complex{f.a, f.b};
    case Kind::Sym: {
        auto it = values.find(f.name);
        if (it == values.end()) return "no value for " + f.name;
        return Complex{it->second, 0.0};
    }
    case Kind::Add: {
        Complex sum{0.0, 0.0};
        for (const Formula& t : f.args) {
            KZ_TRY(Complex v, eval_node(t, values));
            sum = cadd(sum, v);
        }
        return sum;
    }
    case Kind::Mul: {
        Complex product{1.0, 0.0};
        for (const Formula& t : f.args) {
            KZ_TRY(Complex v, eval_node(t, values));
            product = cmul(product, v);
        }
        return product;
    }
    case Kind::Pow: {
        if (!is_pow(f)) return kBadPower;
        KZ_TRY(Complex base, eval_node(f.args[0], values));
        // Must use the same rule as power_value, or the value here and the one from
        // eval_with_error would differ for cube roots.
        if (is_cube_root_exponent(f.args[1])) return cube_root_power(base, f.args[1].a);
        KZ_TRY(Complex exponent, eval_node(f.args[1], values));
        return formula::pow(base, exponent);
    }
    case Kind::Func: return eval_func(f, values);
    }
    return Text("unknown expression node");
}

Result<double, std::string> lambert_w(double x, LambertBranch branch) {
    const bool lower = branch == LambertBranch::Lower;
    if (std::isnan(x)) return Text("LambertW of NaN");
    // e*x + 1 with e split into its float and the float's error, so that
    // h is accurate near the branch point x = -1/e.
    const double h = (2.718281828459045 * x + 1.0) + 1.4456468917292502e-16 * x;
    if (h < 0.0) {
        // An h this close below zero is taken as rounding at x = -1/e, where both branches meet at
        // w = -1.
        if (h >= -1.7763568394002505e-15) return -1.0;
        return Text("LambertW below -1/e has no real value");
    }
    if (lower && x >= 0.0) return Text("the lower branch of LambertW is real only for -1/e <= x < 0");
    if (x == 0.0) return 0.0;
    // Only positive infinity gets this far, since negative infinity already failed the test on h.
    // The iteration below would turn it into NaN.
    if (std::isinf(x)) return kInf;

    const double p = std::sqrt(2.0 * h);
    // The sign of c picks the branch: starting from -1 the series climbs for the principal branch
    // and falls for the lower one.
    const double c = lower ? -p : p;
    const double c2 = c * c;
    const double series = -1.0 + c - c2 / 3.0 + 0.1527777777777778 * (c2 * c) - 0.07962962962962963 * (c2 * c2);
    // This close to the branch point the series is the answer: what it leaves out is of order p^5,
    // below 1e-15. Halley's step divides by w + 1, which goes to zero here.
    if (p < 0.001) return series;

    double w;
    if (p < 0.5) {
        w = series;
    } else if (lower) {
        // On the lower branch x lies between -1/e and 0, so l1 is below -1 and the second
        // logarithm has a positive argument.
        const double l1 = std::log(-x);
        const double l2 = std::log(-l1);
        w = l1 - l2 + l2 / l1;
    } else if (x < 3.0) {
        w = std::log(1.0 + x);
    } else {
        // From x = 3 upward log(x) is above 1, so l2 is positive. Nearer to 1 the nested logarithm
        // would break down, which is why smaller x starts from log(1 + x).
        const double l1 = std::log(x);
        const double l2 = std::log(l1);
        w = l1 - l2 + l2 / l1;
    }
    // Halley's iteration on w e^w - x.
    for (int i = 0; i < 64; ++i) {
        // For x = 1 the start is ln 2 = 0.693, then fw = 0.386, g = 3.079 and the step 0.125. The
        // first round thus gives 0.568, already close to the answer 0.5671.
        const double ew = std::exp(w);
        const double fw = w * ew - x;
        const double g = ew * (w + 1.0) - (w + 2.0) * fw / (2.0 * (w + 1.0));
        // Leaves the loop instead of dividing by zero or NaN; the residual test after the loop
        // then decides whether w is good enough.
        if (g == 0.0 || !std::isfinite(g)) break;
        const double step = fw / g;
        w -= step;
        // Adding 1 to |w| keeps the limit above zero when w itself is close to 0.
        if (std::fabs(step) <= (std::fabs(w) + 1.0) * 8.881784197001252e-16) return w;
    }
    // Accepts a w that stopped settling if w e^w matches x to a relative 1e-13. The 1e-300 floor
    // keeps the tolerance above zero for the tiniest x.
    if (std::isfinite(w) && std::fabs(w * std::exp(w) - x) <= std::fmax(std::fabs(x), 1e-300) * 1e-13) return w;
    return Text("LambertW did not converge");
}

// ---- error bounds ----

Result<BoundedValue, std::string> eval_with_error(const Formula& f, const SymbolValues& values) {
    switch (f.kind) {
    // Even a literal carries one relative rounding error, since its decimal text may not be exact
    // in binary. Only 0 has an error of 0.
    case Kind::Num: return BoundedValue{f.a, 0.0, std::fabs(f.a) * kEps};
    case Kind::Ratio: {
        const double v = f.a / f.b;
        return BoundedValue{v, 0.0, std::fabs(v) * kEps};
    }
    case Kind::Complex: return BoundedValue{f.a, f.b, modulus(f.a, f.b) * kEps};
    case Kind::Sym: {
        auto it = values.find(f.name);
        if (it == values.end()) return "no value for " + f.name;
        return BoundedValue{it->second, 0.0, std::fabs(it->second) * kEps};
    }
    case Kind::Add: {
        Complex sum{0.0, 0.0};
        double errs = 0.0, moduli = 0.0;
        for (const Formula& t : f.args) {
            KZ_TRY(BoundedValue v, eval_with_error(t, values));
            sum = cadd(sum, {v.re, v.im});
            errs += v.err;
            moduli += modulus(v);
        }
        // Rounding is charged on the sum of the moduli and not on the result, which exposes
        // cancellation. For 1e16 + 1 - 1e16 the computed value is 0, but the error comes to about
        // 8.9.
        return BoundedValue{sum.re, sum.im, errs + kEps * moduli};
    }
    case Kind::Mul: {
        std::vector<BoundedValue> factors;
        factors.reserve(f.args.size());
        Complex product{1.0, 0.0};
        for (const Formula& t : f.args) {
            KZ_TRY(BoundedValue v, eval_with_error(t, values));
            product = cmul(product, {v.re, v.im});
            factors.push_back(v);
        }
        // w collects the relative errors of the nonzero factors. z collects absolute errors from
        // zero factors, for which a relative error does not exist.
        double w = kEps, z = 0.0;
        for (std::size_t i = 0; i < factors.size(); ++i) {
            const double m = modulus(factors[i]);
            if (m > 0.0) {
                w += factors[i].err / m;
            } else {
                // A zero (or NaN) factor: its error times the other moduli.
                double others = factors[i].err;
                // A factor of 0 with error 1e-16 beside a factor of 1e20 adds 1e4, although the
                // product itself is 0.
                for (std::size_t k = 0; k < factors.size(); ++k)
                    if (k != i) others *= modulus(factors[k]);
                z += others;
            }
        }
        return BoundedValue{product.re, product.im, w * formula::abs(product) + z};
    }
    case Kind::Pow: {
        if (!is_pow(f)) return kBadPower;
        KZ_TRY(BoundedValue b, eval_with_error(f.args[0], values));
        KZ_TRY(BoundedValue e, eval_with_error(f.args[1], values));
        const Complex p = power_value(f, {b.re, b.im}, {e.re, e.im});
        const double bm = modulus(b);
        // The true base may be zero when its error is as large as itself, and a negative power of
        // it then has no limit.
        if (e.re < 0.0 && b.err >= bm) return BoundedValue{p.re, p.im, kInf};
        const double pm = formula::abs(p);
        double err = kEps * pm;
        // The relative error of b^e is |e| times that of b, plus |ln b| times the error of e. With
        // b = 10, an error of 1e-15 and an exact e = 3, the first part is 3e-16.
        if (bm > 0.0) err += pm * (modulus(e) * b.err / bm + std::fabs(std::log(bm)) * e.err);
        // With a zero base the logarithm is of no use, so the base's error is itself raised to the
        // power: 1e-16 with exponent 0.5 adds 1e-8.
        if (bm == 0.0 && b.err > 0.0) err += std::pow(b.err, std::fmax(e.re, 0.0));
        return BoundedValue{p.re, p.im, err};
    }
    case Kind::Func: {
        if (f.args.empty()) return kNoArgument;
        KZ_TRY(BoundedValue a, eval_with_error(f.args[0], values));
        // Evaluates the whole node again instead of applying the function to a, so that the
        // log(x^y) shortcut in eval_func takes effect here too.
        KZ_TRY(Complex fv, eval_node(f, values));
        const double err = func_error(f.func, a, fv) + 4.440892098500626e-16 * formula::abs(fv);
        return BoundedValue{fv.re, fv.im, err};
    }
    }
    return Text("unknown expression node");
}

bool value_is_reliable(const Formula& f, const SymbolValues& values) {
    auto r = eval_with_error(f, values);
    if (!r.ok()) return false;
    const BoundedValue& v = r.value();
    if (!std::isfinite(v.re) || !std::isfinite(v.im) || !std::isfinite(v.err)) return false;
    const double m = modulus(v);
    // The error may be at most half the value: 1e-3 passes with an error of 5e-4 but not with
    // 6e-4.
    if (m / 2.0 >= v.err) return true;
    // A zero passes only when its error is zero too, as for a literal 0; a zero left by
    // cancellation does not.
    return m == 0.0 && v.err == 0.0;
}

std::optional<double> value_magnitude(const Formula& f, const SymbolValues& values) {
    auto r = eval_node(f, values);
    if (!r.ok() || !is_finite(r.value())) return std::nullopt;
    const double m = formula::abs(r.value());
    // Zero has no logarithm, so it gives no magnitude, just as overflow and NaN do.
    if (!(m > 0.0)) return std::nullopt;
    return std::log10(m);
}

std::optional<double> log10_magnitude(const Formula& f, const SymbolValues& values) {
    switch (f.kind) {
    case Kind::Add:
        // The computed value comes first. For exp(1000) + 1 it overflows, and the dominant term
        // then gives 434.29.
        if (auto m = value_magnitude(f, values)) return m;
        return dominant_term_magnitude(f, values);
    case Kind::Mul: {
        double total = 0.0;
        for (const Formula& t : f.args) {
            auto m = log10_magnitude(t, values);
            if (!m) return std::nullopt;
            // Adding logarithms avoids overflow in the product. A factor without a magnitude, such
            // as zero, leaves the product without one.
            total += *m;
        }
        return total;
    }
    case Kind::Pow: {
        if (!is_pow(f)) return std::nullopt;
        auto e = eval_node(f.args[1], values);
        if (!e.ok() || !is_finite(e.value()) || e.value().im != 0.0) return std::nullopt;
        auto m = log10_magnitude(f.args[0], values);
        if (!m) return std::nullopt;
        // For 10^400 this is 400 * 1, with no need for the power itself to fit in a double. The
        // exponent must still evaluate to a finite real.
        return e.value().re * *m;
    }
    case Kind::Func:
        if (f.func == FuncId::Exp) {
            if (f.args.empty()) return std::nullopt;
            auto a = eval_node(f.args[0], values);
            if (!a.ok() || !is_finite(a.value()) || a.value().im != 0.0) return std::nullopt;
            // Converts the natural exponent to decades: exp(1000) gives 1000 / ln 10, about
            // 434.29.
            return a.value().re / kLn10;
        }
        return value_magnitude(f, values);
    default: return value_magnitude(f, values);
    }
}

bool is_well_conditioned(const Formula& f, const SymbolValues& values) {
    switch (f.kind) {
    case Kind::Add:
        if (value_is_reliable(f, values)) return true;
        // A sum can still pass when it overflows a double, as exp(1000) + 1 does, provided it has
        // a magnitude and each term is well conditioned.
        if (!log10_magnitude(f, values)) return false;
        for (const Formula& t : f.args)
            if (!is_well_conditioned(t, values)) return false;
        return true;
    case Kind::Mul:
        // Judged factor by factor, so overflow of the product itself does not count against it.
        for (const Formula& t : f.args)
            if (!is_well_conditioned(t, values)) return false;
        return true;
    case Kind::Pow: {
        if (!is_pow(f)) return false;
        auto e = eval_with_error(f.args[1], values);
        if (!e.ok() || e.value().im != 0.0 || !std::isfinite(e.value().re)) return false;
        // A base without a magnitude, such as 0, counts as 0 here, so the last test passes and the
        // base's own condition decides. The error must be finite first, because inf * 0 would be
        // NaN.
        const double m = log10_magnitude(f.args[0], values).value_or(0.0);
        if (!is_well_conditioned(f.args[0], values) || !std::isfinite(e.value().err)) return false;
        // The exponent's error times |m| is the uncertainty of the result in decades. Half a
        // decade is allowed, or 1e-9 of the magnitude if that is more: for 10^(1e10) it is 10
        // decades.
        return std::fmax(std::fabs(e.value().re * m) * 1e-9, 0.5) >= e.value().err * std::fabs(m);
    }
    case Kind::Func:
        if (f.func == FuncId::Exp) {
            if (f.args.empty()) return false;
            auto a = eval_with_error(f.args[0], values);
            if (!a.ok() || a.value().im != 0.0 || !std::isfinite(a.value().re) || !std::isfinite(a.value().err))
                return false;
            // r and s are the argument and its error in decades, held to the same limit as a
            // power.
            const double r = a.value().re / kLn10;
            const double s = a.value().err / kLn10;
            return std::fmax(std::fabs(r) * 1e-9, 0.5) >= s;
        }
        return value_is_reliable(f, values);
    default: return value_is_reliable(f, values);
    }
}

std::optional<double> formula_sign(const Formula& f, const SymbolValues& values) {
    switch (f.kind) {
    case Kind::Mul: {
        double sign = 1.0;
        for (const Formula& t : f.args) {
            auto s = formula_sign(t, values);
            // A factor of zero has no sign, so the whole product has none; an empty product counts
            // as positive.
            if (!s) return std::nullopt;
            sign *= *s;
        }
        return sign;
    }
    case Kind::Pow: {
        if (!is_pow(f)) return std::nullopt;
        auto base = formula_sign(f.args[0], values);
        if (!base) return std::nullopt;
        // A positive base settles the sign without evaluating the exponent.
        if (*base > 0.0) return 1.0;
        auto e = eval_node(f.args[1], values);
        if (!e.ok() || e.value().im != 0.0) return std::nullopt;
        const double re = e.value().re;
        if (!std::isfinite(re) || !is_whole(re)) return std::nullopt;
        // Only whole exponents get here, so a negative base gives plus for an even one and minus
        // for an odd one. For -3 fmod returns -1, which is not 0, so it counts as odd.
        return std::fmod(re, 2.0) == 0.0 ? 1.0 : -1.0;
    }
    case Kind::Func:
        // The argument is not evaluated, so the sign is known even when the exponential overflows
        // or underflows.
        if (f.func == FuncId::Exp) return 1.0;
        return sign_of(eval_node(f, values));
    case Kind::Add: {
        if (auto s = sign_of(eval_node(f, values))) return s;
        auto m = log10_magnitude(f, values);
        if (!m) return std::nullopt;
        for (const Formula& t : f.args) {
            auto tm = log10_magnitude(t, values);
            // A magnitude taken from the dominant term is that term's own figure unchanged, so an
            // exact comparison finds it. In -1 * exp(1000) + 1 the first term matches and gives
            // -1.
            if (tm && *tm == *m) return formula_sign(t, values);
        }
        return std::nullopt;
    }
    default: return sign_of(eval_node(f, values));
    }
}

bool contains_log1p(const Formula& f) {
    if (f.kind == Kind::Func && f.func == FuncId::Log1p) return true;
    // Searches the arguments of each node, so a log1p at any depth is found.
    for (const Formula& c : f.args)
        if (contains_log1p(c)) return true;
    return false;
}

std::optional<std::pair<double, double>> sum_with_override(const std::vector<Formula>& formulas,
                                                           const SymbolValues& values, const std::string& name,
                                                           double value) {
    // Works on a copy, so the caller's map keeps its value; a name not yet present is added to the
    // copy only.
    SymbolValues copy = values;
    copy[name] = value;
    double sum = 0.0, err = 0.0;
    for (const Formula& f : formulas) {
        auto r = eval_with_error(f, copy);
        // One formula that fails, overflows or turns complex voids the whole sum. Only the value
        // is checked, so the returned error may still be infinite.
        if (!r.ok() || !std::isfinite(r.value().re) || r.value().im != 0.0) return std::nullopt;
        sum += r.value().re;
        err += r.value().err;
    }
    return std::pair{sum, err};
}

}  // namespace kz
