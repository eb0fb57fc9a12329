// The math and cmath modules: the real and complex elementary functions of
// the compiled procedures, and the accurate Euclidean norm shared with the
// absolute value of complex numbers.
#pragma once

#include <cmath>
#include <span>
#include <string_view>
#include <utility>

#include "kz/py.h"

namespace kz {

// ---- math -------------------------------------------------------------------

// The 32 one-argument functions.
enum class MathFn {
    Acos,
    Acosh,
    Asin,
    Asinh,
    Atan,
    Atanh,
    Ceil,
    Cos,
    Cosh,
    Degrees,
    Erf,
    Erfc,
    Exp,
    Expm1,
    Fabs,
    Floor,
    Gamma,
    Isfinite,
    Isinf,
    Isnan,
    Lgamma,
    Log,
    Log10,
    Log1p,
    Log2,
    Radians,
    Sin,
    Sinh,
    Sqrt,
    Tan,
    Tanh,
    Trunc,
};

// One of the one-argument functions (sqrt, log, exp, sin, floor, gamma,
// isfinite ...) of a number. Domain errors are Value "math domain error", an
// overflowing result of a finite argument is Overflow.
PyResult math_call(MathFn fn, const PyValue& x);
// The same function chosen by its name, as formulas call it; an unknown name
// is Unsupported "math.{name}" (after a value that is no number fails).
PyResult math_call(std::string_view name, const PyValue& x);
// atan2(y, x) of the two arguments converted to floats.
PyResult math_atan2(const PyValue& y, const PyValue& x);
// The hypotenuse of two numbers; beyond the float range it is inf, no error.
PyResult math_hypot(const PyValue& x, const PyValue& y);
// n! of an Int from 0 to 200000, exactly.
PyResult math_factorial(const PyValue& n);

// The Euclidean norm of non-negative floats (infinities and NaN allowed),
// given their largest element that is not NaN and whether any is NaN. An
// infinity wins over a NaN. Rescales `values` in place.
double vector_norm(std::span<double> values, double max, bool found_nan);

// The kernel of vector_norm for finite values whose largest times `scale` (a
// power of two) lies in [0.5, 1): the compensated sum of the scaled squares,
// its square root and one correction step, scaled back. Inline, so that hot
// loops computing the runtime's abs() of a complex value share it exactly.
inline double scaled_vector_norm(std::span<const double> values, double scale) {
    double csum = 1.0;
    double frac1 = 0.0;
    double frac2 = 0.0;
    for (double v : values) {
        const double x = v * scale;
        const double hi = x * x;
        const double lo = std::fma(x, x, -hi);
        const double s = csum + hi;
        frac2 += (csum - s) + hi;
        frac1 += lo;
        csum = s;
    }
    double h = std::sqrt((csum - 1.0) + (frac1 + frac2));
    const double hi = -h * h;
    const double lo = std::fma(-h, h, -hi);
    const double s = csum + hi;
    const double d = (s - 1.0) + ((frac2 + ((csum - s) + hi)) + (frac1 + lo));
    h = h + d / (2 * h);
    return h / scale;
}

// ---- cmath ------------------------------------------------------------------

// The complex functions: Complex results, but phase (Float), polar (Tuple of
// two Floats) and isnan (Bool).
enum class CmathFn {
    Sqrt,
    Exp,
    Log,
    Log10,
    Sin,
    Cos,
    Tan,
    Asin,
    Acos,
    Atan,
    Sinh,
    Cosh,
    Tanh,
    Asinh,
    Acosh,
    Atanh,
    Phase,
    Polar,
    Isnan,
};

// One of the complex functions of a number.
PyResult cmath_call(CmathFn fn, const PyValue& x);
// The same function chosen by its name (sqrt, exp, log, log10, sin, cos,
// tan, asin, acos, atan, sinh, cosh, tanh, asinh, acosh, atanh, phase, polar,
// isnan); an unknown name is Unsupported "cmath.{name}".
PyResult cmath_call(std::string_view name, const PyValue& x);

// The kernels behind cmath_call, of the real and imaginary parts x and y.
// Each refuses an infinite or NaN part with Unsupported "cmath.{kernel} of
// an infinite or nan argument". Their own namespace keeps them apart from
// the unchecked complex functions of formula evaluation (kz::formula).
namespace cmath {

Result<Complex> sqrt(double x, double y);
Result<Complex> exp(double x, double y);
Result<Complex> log(double x, double y);
Result<Complex> acos(double x, double y);
Result<Complex> acosh(double x, double y);
Result<Complex> asinh(double x, double y);
Result<Complex> atanh(double x, double y);
Result<Complex> cosh(double x, double y);
Result<Complex> sinh(double x, double y);
Result<Complex> tanh(double x, double y);
// The modulus; Overflow when it is infinite for finite parts.
Result<double> abs(double x, double y);

}  // namespace cmath

}  // namespace kz
