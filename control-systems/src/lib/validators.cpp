// The shared input validators of the control procedures.
#include "ctrl/lib.h"
#include "kz/pymath.h"

namespace ctrl {

using kz::Kind;
using kz::PyResult;
using kz::PyValue;

namespace {

// Each validator returns the normalised value or a Value error whose message starts with the
// input's name. They build on one another: the scalar check turns numbers into floats, the list
// and matrix checks apply it to each entry, and the state-space check combines them. KZ_TRY passes
// the first failure straight up, so the order of checks decides which message the user sees.
PyResult refuse(const PyValue& name, std::string_view phrase) {
    return kz::value_error(kz::value_str(name) + std::string(phrase));
}

bool is_sequence(const PyValue& v) { return v.is(Kind::List) || v.is(Kind::Tuple); }

}  // namespace

PyResult check_finite(const PyValue& x, const PyValue& name) {
    // Booleans are excluded by name, so True is not taken as 1. Numeric text is refused as well,
    // not parsed.
    if (x.is(Kind::Bool) || !(x.is(Kind::Int) || x.is(Kind::BigInt) || x.is(Kind::Float)))
        return refuse(name, " must be a finite number");
    KZ_TRY(PyValue finite, kz::math_call(kz::MathFn::Isfinite, x));
    if (!kz::value_truthy(finite)) return refuse(name, " must be a finite number");
    return kz::value_float(x);
}

PyResult check_positive(const PyValue& x, const PyValue& name) {
    KZ_TRY(PyValue f, check_finite(x, name));
    // The strict comparison refuses zero, which check_nonnegative accepts.
    KZ_TRY(bool positive, kz::value_lt(PyValue::from_int(0), f));
    if (!positive) return refuse(name, " must be positive");
    return f;
}

PyResult check_nonnegative(const PyValue& x, const PyValue& name) {
    KZ_TRY(PyValue f, check_finite(x, name));
    KZ_TRY(bool ok, kz::value_le(PyValue::from_int(0), f));
    if (!ok) return refuse(name, " must be zero or positive");
    return f;
}

PyResult check_number_list(const PyValue& x, const PyValue& name, const PyValue& min_len, const PyValue& max_len) {
    if (!is_sequence(x)) return refuse(name, " must be a list of numbers");
    std::vector<PyValue> out;
    // Entries are checked before the count, so a list that is both too long and holds a bad entry
    // reports the entry.
    for (const PyValue& e : std::vector<PyValue>(x.items())) {
        KZ_TRY(PyValue f, check_finite(e, name));
        out.push_back(std::move(f));
    }
    const PyValue count = PyValue::from_int(static_cast<std::int64_t>(out.size()));
    // Both limits are inclusive; passing the same number twice demands an exact length.
    KZ_TRY(bool above_min, kz::value_le(min_len, count));
    KZ_TRY(bool below_max, kz::value_le(count, max_len));
    if (!above_min || !below_max)
        return kz::value_error(kz::value_str(name) + " needs between " + kz::value_str(min_len) + " and " +
                               kz::value_str(max_len) + " entries");
    return kz::new_list(std::move(out));
}

PyResult check_matrix(const PyValue& m, const PyValue& name, const PyValue& limit) {
    if (!is_sequence(m) || m.items().empty()) return refuse(name, " must be a matrix");
    std::vector<PyValue> rows;
    for (const PyValue& row : std::vector<PyValue>(m.items())) {
        if (!is_sequence(row)) return refuse(name, " must be a matrix (a list of rows)");
        std::vector<PyValue> out;
        for (const PyValue& e : std::vector<PyValue>(row.items())) {
            KZ_TRY(PyValue f, check_finite(e, name));
            out.push_back(std::move(f));
        }
        rows.push_back(kz::new_list(std::move(out)));
    }
    // Reading the first row is valid because an empty matrix was refused above.
    const std::size_t width = rows[0].items().size();
    for (const PyValue& row : rows)
        if (row.items().size() != width) return refuse(name, " must be rectangular");
    const PyValue n_rows = PyValue::from_int(static_cast<std::int64_t>(rows.size()));
    const PyValue n_cols = PyValue::from_int(static_cast<std::int64_t>(width));
    KZ_TRY(bool rows_fit, kz::value_le(n_rows, limit));
    KZ_TRY(bool cols_fit, kz::value_le(n_cols, limit));
    if (!rows_fit || !cols_fit)
        return kz::value_error(kz::value_str(name) + " is limited to " + kz::value_str(limit) + " x " +
                               kz::value_str(limit));
    // Squareness is tested last: with a limit of 6, a 2 x 3 matrix gets this message, but a 2 x 7
    // one is told of the limit.
    if (rows.size() != width) return refuse(name, " must be square");
    return kz::new_list(std::move(rows));
}

// Needs a square matrix, since the row count also bounds the column index. The comparison is
// exact, so entries that differ only by rounding are refused.
PyResult check_symmetric(const PyValue& m, const PyValue& name) {
    KZ_TRY(PyValue len, kz::value_len(m));
    const std::int64_t n = len.as_int();
    for (std::int64_t i = 0; i < n; ++i) {
        for (std::int64_t j = 0; j < n; ++j) {
            KZ_TRY(PyValue row_i, kz::value_getitem(m, PyValue::from_int(i)));
            KZ_TRY(PyValue row_j, kz::value_getitem(m, PyValue::from_int(j)));
            KZ_TRY(PyValue mij, kz::value_getitem(row_i, PyValue::from_int(j)));
            KZ_TRY(PyValue mji, kz::value_getitem(row_j, PyValue::from_int(i)));
            if (!kz::value_eq(mij, mji)) return refuse(name, " must be symmetric");
        }
    }
    return m;
}

PyResult check_state_space(const PyValue& a, const PyValue& b, const PyValue& c, const PyValue& d) {
    KZ_TRY(PyValue A, check_matrix(a, kz::new_str("A"), PyValue::from_int(6)));
    // The order of A fixes the length of B and C, so A has to be validated first.
    const PyValue n = PyValue::from_int(static_cast<std::int64_t>(A.items().size()));
    // Arguments given as None are skipped without a placeholder, so later positions shift: with c
    // absent the result is A, B, D.
    std::vector<PyValue> out{A};
    if (!b.is(Kind::None)) {
        KZ_TRY(PyValue B, check_number_list(b, kz::new_str("B"), n, n));
        out.push_back(std::move(B));
    }
    if (!c.is(Kind::None)) {
        KZ_TRY(PyValue C, check_number_list(c, kz::new_str("C"), n, n));
        out.push_back(std::move(C));
    }
    if (!d.is(Kind::None)) {
        KZ_TRY(PyValue D, check_finite(d, kz::new_str("D")));
        out.push_back(std::move(D));
    }
    return kz::new_list(std::move(out));
}

}  // namespace ctrl
