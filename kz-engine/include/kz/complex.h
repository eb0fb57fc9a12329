// A complex number as two doubles: the one spelling shared by the runtime's
// Complex values, the cmath kernels and the evaluation of formula trees.
#pragma once

namespace kz {

// re + im*j; real when im is 0.
struct Complex {
    double re = 0.0;
    double im = 0.0;
    bool operator==(const Complex&) const = default;
};

}  // namespace kz
