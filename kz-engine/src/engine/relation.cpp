// Solving a formula relation for one of its quantities, and the test that a
// complete set of values satisfies it. Both are pure: the caller's values are
// only read, and every trial value of the target goes into a private copy.
#include <algorithm>
#include <cmath>
#include <limits>

#include "kz/engine.h"

namespace kz {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

bool finite(Complex z) { return std::isfinite(z.re) && std::isfinite(z.im); }

// |re + im j| without intermediate over- or underflow.
double modulus(double re, double im) { return std::hypot(re, im); }

bool is_subnormal(double x) { return std::fpclassify(x) == FP_SUBNORMAL; }

// True when a value of the target breaks its sign.
bool breaks_sign(const std::string& sign, double x) {
    return (sign == "nonnegative" && x < 0.0) || (sign == "positive" && x <= 0.0);
}

// The smaller of two bounds, a NaN on either side ignored.
double smaller_bound(double a, double b) { return std::fmin(a, b); }

// The working state of one solve, shared by all solved forms.
struct SolveState {
    std::vector<RelationValue> accepted;
    std::vector<double> rejected;
    std::optional<double> out_of_range;                   // magnitude
    std::optional<std::pair<double, double>> impossible;  // sign, magnitude
    bool unreliable = false;
};

// `form` when it is well conditioned, else the first well-conditioned
// formula of `variants`; nothing when none is.
const Formula* well_conditioned_form(const FormVariant& fv, const SymbolValues& values) {
    if (is_well_conditioned(fv.form, values)) return &fv.form;
    for (const Formula& w : fv.variants)
        if (is_well_conditioned(w, values)) return &w;
    return nullptr;
}

// The residual sum of the relation with the target at t: (r, its bound).
class Residual {
public:
    Residual(const RelationSpec& relation, const SymbolValues& values, const std::string& target)
        : terms_(relation.residual_terms), values_(values), target_(target) {}
    std::optional<std::pair<double, double>> operator()(double t) const {
        return sum_with_override(terms_, values_, target_, t);
    }

private:
    const std::vector<Formula>& terms_;
    const SymbolValues& values_;
    const std::string& target_;
};

// A few Newton steps on the relation's residual from x. Gives the polished
// value and its Newton bound; a failed evaluation on the way gives back the
// starting value with an infinite bound.
RelationValue polish(const Residual& residual, double x) {
    const double start = x;
    auto first = residual(x);
    if (!first) return {x, kInf};
    double r = first->first;
    double rb = first->second;
    double d = 0.0;
    for (int round = 0; round < 6; ++round) {
        const double s = std::max(std::fabs(x), 1e-300);
        const double h = 1e-7 * s;
        auto up = residual(x + h);
        auto down = residual(x - h);
        if (!up || !down) return {start, kInf};
        d = (up->first - down->first) / (2.0 * h);
        if (r == 0.0 || std::fabs(r) <= 2.0 * rb || d == 0.0 || !std::isfinite(d)) break;
        const double next = x - r / d;
        if (!std::isfinite(next) || std::fabs(next - x) > 0.001 * s) break;
        auto at_next = residual(next);
        if (!at_next) return {start, kInf};
        if (std::fabs(at_next->first) >= std::fabs(r)) break;
        x = next;
        r = at_next->first;
        rb = at_next->second;
    }
    if (d == 0.0 || !std::isfinite(d)) return {x, kInf};
    return {x, (rb + std::fabs(r)) / std::fabs(d)};
}

// The forms of one variant gave no finite value: record why, when the
// structure of a well-conditioned form tells the magnitude.
void no_finite_candidate(const FormVariant& fv, const SymbolValues& values, const std::string& sign,
                         SolveState& state) {
    const Formula* f = well_conditioned_form(fv, values);
    if (!f) {
        if (contains_log1p(fv.form)) state.unreliable = true;
        return;
    }
    auto m = log10_magnitude(*f, values);
    if (!m || !(*m > 307.0)) return;
    auto s = formula_sign(*f, values);
    if (!s) {
        state.unreliable = true;
    } else if (breaks_sign(sign, *s)) {
        state.impossible = std::pair{*s, *m};
    } else {
        state.out_of_range = *m;
    }
}

// One solved form of the target: its best candidate value, polished and
// admitted (or rejected, or recorded as a flag).
void solve_variant(const RelationSpec& relation, const FormVariant& fv, const std::string& target,
                   const std::string& sign, const SymbolValues& values, SymbolValues& trial, SolveState& state) {
    // The candidate: `form` when finite, else a finite `alt`, else the
    // first finite formula of `variants`.
    auto form_value = eval_node(fv.form, values);
    if (!form_value.ok()) return;
    const Formula* candidate = nullptr;
    Complex value;
    if (finite(form_value.value())) {
        candidate = &fv.form;
        value = form_value.value();
    } else {
        const Formula* variant = nullptr;
        Complex variant_value;
        for (const Formula& w : fv.variants) {
            auto r = eval_node(w, values);
            if (r.ok() && finite(r.value())) {
                variant = &w;
                variant_value = r.value();
                break;
            }
        }
        if (fv.alt) {
            auto r = eval_node(*fv.alt, values);
            if (r.ok() && finite(r.value())) {
                candidate = &*fv.alt;
                value = r.value();
            }
        }
        if (!candidate && variant) {
            candidate = variant;
            value = variant_value;
        }
        if (!candidate) {
            no_finite_candidate(fv, values, sign, state);
            return;
        }
    }

    // The arrangement with the smallest relative error bound; ties keep
    // the current one. The candidate's bounded value is kept for below.
    auto bounded = eval_with_error(*candidate, values);
    for (const Formula& w : fv.variants) {
        if (!bounded.ok()) break;
        auto wb = eval_with_error(w, values);
        if (!wb.ok()) continue;
        const double wm = modulus(wb.value().re, wb.value().im);
        if (!std::isfinite(wb.value().re) || !std::isfinite(wb.value().im) || wm == 0.0) continue;
        const double cm = modulus(value.re, value.im);
        const double candidate_rel = cm == 0.0 ? kInf : bounded.value().err / cm;
        if (wb.value().err / wm < candidate_rel) {
            candidate = &w;
            value = {wb.value().re, wb.value().im};
            bounded = std::move(wb);
        }
    }

    // A badly conditioned candidate gives way to a well-conditioned variant.
    bool conditioned = is_well_conditioned(*candidate, values);
    if (!conditioned) {
        for (const Formula& w : fv.variants) {
            if (!is_well_conditioned(w, values)) continue;
            auto r = eval_node(w, values);
            if (r.ok() && finite(r.value())) {
                candidate = &w;
                value = r.value();
                bounded = eval_with_error(w, values);
                conditioned = true;
                break;
            }
        }
    }

    if (value.im == 0.0 && is_subnormal(value.re)) {
        state.out_of_range = std::log10(std::fabs(value.re));
        return;
    }
    if (value.re == 0.0 && value.im == 0.0) {
        // An exact zero may be an underflow: a positive target that comes
        // out far below the float range is out of range, not zero.
        if (!conditioned && contains_log1p(*candidate)) {
            const Formula* f = well_conditioned_form(fv, values);
            if (!f) {
                state.unreliable = true;
                return;
            }
            if (sign == "positive") {
                auto m = log10_magnitude(*f, values);
                if (m && *m < -307.0)
                    state.out_of_range = *m;
                else
                    state.unreliable = true;
                return;
            }
        }
        if (sign == "positive") {
            auto m = log10_magnitude(*candidate, values);
            if (m && *m < -307.0) {
                state.out_of_range = *m;
                return;
            }
        }
    }
    if (std::fabs(value.im) > 1e-9 * std::max(std::fabs(value.re), 1.0)) return;

    // The value, with a zero that rounding cannot tell from x taken as 0.
    double x = value.re + 0.0;
    const double eval_bound = bounded.ok() ? bounded.value().err : kInf;
    double newton_bound = kInf;
    if (bounded.ok() && x != 0.0 && bounded.value().err >= std::fabs(x)) {
        x = 0.0;
    } else if (x != 0.0) {
        RelationValue polished = polish(Residual(relation, trial, target), x);
        x = polished.value;
        newton_bound = polished.bound;
    }

    if (breaks_sign(sign, x)) {
        state.rejected.push_back(x);
        return;
    }
    trial[target] = x;
    auto residual = relation_residual(relation, trial);
    if (!residual || !residual_test_passes(*residual)) return;
    for (const RelationValue& v : state.accepted)
        if (std::fabs(x - v.value) <= 1e-6 * std::max(std::fabs(v.value), 1.0)) return;
    state.accepted.push_back({x, smaller_bound(eval_bound, newton_bound)});
}

RelationFailure failure(RelationFailure::Kind kind, const std::string& name) {
    RelationFailure f;
    f.kind = kind;
    f.name = name;
    return f;
}

}  // namespace

bool residual_test_passes(const std::pair<double, double>& residual) {
    return residual.first <= 1e-9 || residual.first <= 4.0 * residual.second;
}

std::optional<std::pair<double, double>> relation_residual(const RelationSpec& relation, const SymbolValues& values) {
    double sum_re = 0.0, sum_im = 0.0, moduli = 0.0, errors = 0.0;
    for (const Formula& term : relation.residual_terms) {
        auto r = eval_with_error(term, values);
        if (!r.ok() || !std::isfinite(r.value().re) || !std::isfinite(r.value().im)) return std::nullopt;
        sum_re += r.value().re;
        sum_im += r.value().im;
        moduli += modulus(r.value().re, r.value().im);
        errors += r.value().err;
    }
    double bounded = 0.0;
    for (const Formula& term : relation.residual_bounded) {
        auto r = eval_node(term, values);
        if (!r.ok() || !finite(r.value())) return std::nullopt;
        bounded += modulus(r.value().re, r.value().im);
    }
    const double scale = std::fmax(moduli, bounded);
    if (!(scale > 0.0)) return std::pair{0.0, 0.0};
    return std::pair{modulus(sum_re, sum_im) / scale, errors / scale};
}

Result<RelationValue, RelationFailure> solve_relation(const RelationSpec& relation, const std::string& target,
                                                      const SymbolValues& values) {
    for (const RelationSymbol& s : relation.symbols) {
        auto it = values.find(s.name);
        if (it == values.end() || !breaks_sign(s.sign, it->second)) continue;
        RelationFailure f = failure(RelationFailure::Kind::InputSignViolation, s.name);
        f.value = it->second;
        return f;
    }
    std::string sign = "any";
    for (const RelationSymbol& s : relation.symbols) {
        if (s.name == target) {
            sign = s.sign;
            break;
        }
    }
    auto forms = relation.forms.find(target);
    if (forms == relation.forms.end() || forms->second.empty())
        return failure(RelationFailure::Kind::NoRealValue, target);

    SolveState state;
    // The values with a slot for the target, filled with each trial value.
    SymbolValues trial = values;
    trial[target] = 0.0;
    for (const FormVariant& fv : forms->second) solve_variant(relation, fv, target, sign, values, trial, state);

    if (state.accepted.size() == 1) {
        const RelationValue& only = state.accepted.front();
        if (!std::isfinite(only.bound) || only.bound < std::fabs(only.value)) return only;
        if (sign == "positive") {
            RelationFailure f = failure(RelationFailure::Kind::NoAdmissibleValue, target);
            f.values = {0.0};
            return f;
        }
        return RelationValue{0.0, only.bound};
    }
    if (state.accepted.size() > 1) {
        RelationFailure f = failure(RelationFailure::Kind::Ambiguous, target);
        for (const RelationValue& v : state.accepted) f.values.push_back(v.value);
        return f;
    }
    if (state.out_of_range) {
        RelationFailure f = failure(RelationFailure::Kind::OutOfRange, target);
        f.magnitude = *state.out_of_range;
        return f;
    }
    if (state.impossible) {
        RelationFailure f = failure(RelationFailure::Kind::ImpossibleSign, target);
        f.sign = state.impossible->first;
        f.magnitude = state.impossible->second;
        return f;
    }
    if (state.unreliable) return failure(RelationFailure::Kind::Unreliable, target);
    if (!state.rejected.empty()) {
        RelationFailure f = failure(RelationFailure::Kind::NoAdmissibleValue, target);
        f.values = std::move(state.rejected);
        return f;
    }
    return failure(RelationFailure::Kind::NoRealValue, target);
}

}  // namespace kz
