// The Riccati equations on native doubles: Schur-form Lyapunov and Stein
// solves with refinement in double-double, the Hamiltonian and doubling
// starts, the extended pencil's ordered generalized Schur form, and the
// float stability verdict of a closed loop.
#include "dense.h"

#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace ctrl::detail {

using kz::PyValue;

namespace {

using Cx = std::complex<double>;
using CVec = Eigen::Matrix<Cx, Eigen::Dynamic, 1, Eigen::ColMajor, kMaxDense, 1>;

// The complex Schur form M = U T U^* of a real square matrix (T upper
// triangular, U unitary), from its real Schur form: each 2 x 2 block of a
// complex pair is made triangular by one unitary rotation of its two rows
// and columns. The real form's QR iteration runs in real arithmetic, a
// fraction of the work of the complex one. nullopt when the iteration does
// not converge.
struct ComplexSchurForm {
    CMat t;
    CMat u;
};

std::optional<ComplexSchurForm> complex_schur(const Mat& m, bool with_u) {
    const int n = static_cast<int>(m.rows());
    Eigen::RealSchur<Mat> schur(n);
    schur.compute(m, with_u);
    if (schur.info() != Eigen::Success) return std::nullopt;
    ComplexSchurForm f;
    f.t = schur.matrixT().cast<Cx>();
    if (with_u) f.u = schur.matrixU().cast<Cx>();
    for (int k = n - 1; k >= 1; --k) {
        const Cx below = f.t(k, k - 1);
        if (below == Cx(0.0)) continue;
        // mu = the first eigenvalue of the block, less its last diagonal entry.
        const Cx a = f.t(k - 1, k - 1), b = f.t(k - 1, k), c = below, d = f.t(k, k);
        const Cx half = (a - d) * 0.5;
        const Cx mu = half + std::sqrt(half * half + b * c);
        const double r = std::hypot(std::abs(mu), std::abs(c));
        const Cx cs = mu / r;
        const Cx sn = c / r;
        // G = [conj(cs) sn; -sn cs] from the left on rows k - 1, k, and G^* from the right.
        for (int j = k - 1; j < n; ++j) {
            const Cx x = f.t(k - 1, j), y = f.t(k, j);
            f.t(k - 1, j) = std::conj(cs) * x + sn * y;
            f.t(k, j) = -sn * x + cs * y;
        }
        auto right = [&](CMat& z, int rows) {
            for (int i = 0; i < rows; ++i) {
                const Cx x = z(i, k - 1), y = z(i, k);
                z(i, k - 1) = x * cs + y * std::conj(sn);
                z(i, k) = -x * sn + y * std::conj(cs);
            }
        };
        right(f.t, k + 1);
        if (with_u) right(f.u, n);
        f.t(k, k - 1) = 0.0;
    }
    return f;
}

// ---- Work units -----------------------------------------------------------------------
// The native solves count their work as a fixed function of the sizes: about
// one unit per floating-point operation, as the runtime counts one per
// operation on values.

std::uint64_t cube(int n) { return static_cast<std::uint64_t>(n) * n * n; }

// A complex Schur factorisation of an m x m matrix.
std::uint64_t schur_units(int m) { return 30 * cube(m); }
// One triangular Lyapunov or Stein solve with its two similarity transforms.
std::uint64_t solve_units(int n) { return 12 * cube(n); }
// One residual accumulated in double-double.
std::uint64_t residual_units(int n) { return 40 * cube(n); }

// ---- Double-double numbers --------------------------------------------------------------
// hi + lo with |lo| <= ulp(hi) / 2: about 106 bits, enough for the residual
// of a float solution to be exact before its final rounding.

struct DD {
    double hi = 0.0;
    double lo = 0.0;
};

DD quick_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

DD two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

DD dd(double x) { return {x, 0.0}; }

DD operator+(DD x, DD y) {
    DD s = two_sum(x.hi, y.hi);
    const DD t = two_sum(x.lo, y.lo);
    s.lo += t.hi;
    s = quick_two_sum(s.hi, s.lo);
    s.lo += t.lo;
    return quick_two_sum(s.hi, s.lo);
}

DD operator-(DD x) { return {-x.hi, -x.lo}; }
DD operator-(DD x, DD y) { return x + -y; }

DD operator*(DD x, DD y) {
    const double p = x.hi * y.hi;
    const double e = std::fma(x.hi, y.hi, -p) + (x.hi * y.lo + x.lo * y.hi);
    return quick_two_sum(p, e);
}

DD operator/(DD x, DD y) {
    const double q1 = x.hi / y.hi;
    DD r = x - dd(q1) * y;
    const double q2 = r.hi / y.hi;
    r = r - dd(q2) * y;
    const double q3 = r.hi / y.hi;
    return quick_two_sum(q1, q2) + dd(q3);
}

double rounded(DD x) { return x.hi + x.lo; }

// A matrix in double-double as its two float parts, hi + lo.
struct DDMat {
    Mat hi;
    Mat lo;
    DD at(int i, int j) const { return {hi(i, j), lo(i, j)}; }
    // hi + lo += x, entry by entry.
    void add(const Mat& x) {
        for (int j = 0; j < hi.cols(); ++j)
            for (int i = 0; i < hi.rows(); ++i) {
                const DD s = DD{hi(i, j), lo(i, j)} + dd(x(i, j));
                hi(i, j) = s.hi;
                lo(i, j) = s.lo;
            }
    }
};

using DDRows = std::vector<std::vector<DD>>;

// The closed loop A - B K and the weight Q + R K^T K in double-double.
void closed_loop_dd(const RegulatorData& d, const Vec& k, DDRows& ak, DDRows& qk) {
    const int n = d.n();
    ak.assign(n, std::vector<DD>(n));
    qk.assign(n, std::vector<DD>(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            ak[i][j] = dd(d.a(i, j)) - dd(d.b(i)) * dd(k(j));
            qk[i][j] = dd(d.q(i, j)) + dd(d.r) * dd(k(i)) * dd(k(j));
        }
}

// The residual of P as the cost of K, symmetrised: Ak^T P + P Ak + Qk, or
// Ak^T P Ak - P + Qk, each entry accumulated in double-double from the
// double-double P and rounded once.
Mat cost_residual(Equation eq, const RegulatorData& d, const Vec& k, const DDMat& p) {
    const int n = d.n();
    DDRows ak, qk;
    closed_loop_dd(d, k, ak, qk);
    Mat e(n, n);
    if (eq == Equation::Continuous) {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                DD s = qk[i][j];
                for (int l = 0; l < n; ++l) s = s + ak[l][i] * p.at(l, j) + p.at(i, l) * ak[l][j];
                e(i, j) = rounded(s);
            }
    } else {
        DDRows w(n, std::vector<DD>(n));
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                DD s;
                for (int l = 0; l < n; ++l) s = s + p.at(i, l) * ak[l][j];
                w[i][j] = s;
            }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                DD s = qk[i][j] - p.at(i, j);
                for (int l = 0; l < n; ++l) s = s + ak[l][i] * w[l][j];
                e(i, j) = rounded(s);
            }
    }
    return (e + e.transpose()) * 0.5;
}

// The gain that the double-double P implies, accumulated in double-double:
// R^-1 B^T P, or (R + B^T P B)^-1 B^T P A. Where B^T P cancels (a weakly
// controlled mode), the gain keeps the digits that rounding P first would
// lose.
Vec gain_of(Equation eq, const RegulatorData& d, const DDMat& p) {
    const int n = d.n();
    Vec k(n);
    std::vector<DD> bp(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        DD s;
        for (int i = 0; i < n; ++i) s = s + dd(d.b(i)) * p.at(i, j);
        bp[static_cast<std::size_t>(j)] = s;
    }
    if (eq == Equation::Continuous) {
        for (int j = 0; j < n; ++j) k(j) = rounded(bp[static_cast<std::size_t>(j)] / dd(d.r));
        return k;
    }
    DD denominator = dd(d.r);
    for (int i = 0; i < n; ++i) denominator = denominator + bp[static_cast<std::size_t>(i)] * dd(d.b(i));
    for (int j = 0; j < n; ++j) {
        DD s;
        for (int i = 0; i < n; ++i) s = s + bp[static_cast<std::size_t>(i)] * dd(d.a(i, j));
        k(j) = rounded(s / denominator);
    }
    return k;
}

// ---- Lyapunov and Stein equations from a Schur form -------------------------------------

// The complex Schur form M = U T U^* of a real square matrix, T upper
// triangular, and the solutions X of M^T X + X M + C = 0 (continuous) and
// M^T X M - X + C = 0 (discrete) for real symmetric C. With M real, M^T =
// U T^* U^*, so Y = U^* X U solves T^* Y + Y T + F = 0 (or T^* Y T - Y + F =
// 0) with F = U^* C U, one column at a time by forward substitution.
class SchurSolver {
public:
    static std::optional<SchurSolver> of(const Mat& m) {
        auto form = complex_schur(m, true);
        if (!form) return std::nullopt;
        SchurSolver s;
        s.t_ = std::move(form->t);
        s.u_ = std::move(form->u);
        return s;
    }

    Failure solve(Equation eq, const Mat& c, Mat& out) const {
        const int n = static_cast<int>(t_.rows());
        if (!c.allFinite()) return Failure::Singular;
        const CMat f = u_.adjoint() * c.cast<Cx>() * u_;
        CMat y(n, n);
        for (int j = 0; j < n; ++j) {
            CVec rhs = -f.col(j);
            CVec v = CVec::Zero(n);
            for (int l = 0; l < j; ++l) v += y.col(l) * t_(l, j);
            const Cx tjj = t_(j, j);
            if (eq == Equation::Continuous) {
                rhs -= v;
            } else {
                // rhs -= T^* v, with (T^*)_(i, l) = conj(T_(l, i)) for l <= i.
                for (int i = 0; i < n; ++i) {
                    Cx s = 0.0;
                    for (int l = 0; l <= i; ++l) s += std::conj(t_(l, i)) * v(l);
                    rhs(i) -= s;
                }
            }
            for (int i = 0; i < n; ++i) {
                Cx s = 0.0;
                for (int l = 0; l < i; ++l) s += std::conj(t_(l, i)) * y(l, j);
                // conj(l_i) + l_j, or l_j conj(l_i) - 1. Only an exact zero
                // is singular: a small one is an ill-conditioned equation,
                // whose solution the corrections and the final verdict judge.
                Cx diagonal;
                if (eq == Equation::Continuous) {
                    diagonal = std::conj(t_(i, i)) + tjj;
                } else {
                    s *= tjj;
                    diagonal = tjj * std::conj(t_(i, i)) - 1.0;
                }
                if (!(std::abs(diagonal) > 0.0)) return Failure::Singular;
                y(i, j) = (rhs(i) - s) / diagonal;
            }
        }
        const Mat x = (u_ * y * u_.adjoint()).real();
        out = (x + x.transpose()) * 0.5;
        return all_finite(out) ? Failure::None : Failure::Singular;
    }

    const CMat& t() const { return t_; }

private:
    CMat t_;
    CMat u_;
};

// The gain that a float solution P implies.
Vec gain_of(Equation eq, const RegulatorData& d, const Mat& p) {
    if (eq == Equation::Continuous) return (d.b.transpose() * p).transpose() / d.r;
    const Vec pb = p * d.b;
    const double denominator = d.r + d.b.dot(pb);
    return (pb.transpose() * d.a).transpose() / denominator;
}

double max_abs(const Mat& m) { return m.size() == 0 ? 0.0 : m.cwiseAbs().maxCoeff(); }

// ---- The ordered Schur form of the Hamiltonian ------------------------------------------

// c, s with [c s; -conj(s) c] [f; g] = [r; 0], c real.
std::pair<double, Cx> rotation(Cx f, Cx g) {
    if (g == Cx(0.0)) return {1.0, Cx(0.0)};
    if (f == Cx(0.0)) return {0.0, std::conj(g) / std::abs(g)};
    const double af = std::abs(f);
    const double norm = std::hypot(af, std::abs(g));
    return {af / norm, (f / af) * std::conj(g) / norm};
}

// Exchanges the diagonal entries k and k + 1 of the Schur form T = U^* M U
// by a unitary rotation, updating T and U.
void swap_diagonal(CMat& t, CMat& u, int k) {
    const int m = static_cast<int>(t.rows());
    const Cx t11 = t(k, k);
    const Cx t22 = t(k + 1, k + 1);
    const auto [c, s] = rotation(t(k, k + 1), t22 - t11);
    for (int j = k + 2; j < m; ++j) {
        const Cx x = t(k, j);
        const Cx y = t(k + 1, j);
        t(k, j) = c * x + s * y;
        t(k + 1, j) = c * y - std::conj(s) * x;
    }
    for (int i = 0; i < k; ++i) {
        const Cx x = t(i, k);
        const Cx y = t(i, k + 1);
        t(i, k) = c * x + std::conj(s) * y;
        t(i, k + 1) = c * y - s * x;
    }
    t(k, k) = t22;
    t(k + 1, k + 1) = t11;
    for (int i = 0; i < m; ++i) {
        const Cx x = u(i, k);
        const Cx y = u(i, k + 1);
        u(i, k) = c * x + std::conj(s) * y;
        u(i, k + 1) = c * y - s * x;
    }
}

// The stabilising solution from the Hamiltonian of the problem scaled by
// alpha (P = alpha P~): the first n Schur vectors, once the eigenvalues of
// negative real part lead, span [I; P~].
std::optional<Mat> hamiltonian_solution(const RegulatorData& d) {
    const int n = d.n();
    const Mat g = d.b * d.b.transpose() / d.r;
    const double gn = g.norm();
    const double qn = d.q.norm();
    if (!(gn > 0.0) || !(qn > 0.0) || !std::isfinite(gn) || !std::isfinite(qn)) return std::nullopt;
    const double alpha = std::sqrt(qn) / std::sqrt(gn);
    Mat h(2 * n, 2 * n);
    h.topLeftCorner(n, n) = d.a;
    h.topRightCorner(n, n) = -alpha * g;
    h.bottomLeftCorner(n, n) = -d.q / alpha;
    h.bottomRightCorner(n, n) = -d.a.transpose();
    if (!all_finite(h)) return std::nullopt;
    auto form = complex_schur(h, true);
    if (!form) return std::nullopt;
    CMat& t = form->t;
    CMat& u = form->u;
    int placed = 0;
    for (int i = 0; i < 2 * n; ++i) {
        if (!(t(i, i).real() < 0.0)) continue;
        for (int k = i; k > placed; --k) swap_diagonal(t, u, k - 1);
        ++placed;
    }
    if (placed != n) return std::nullopt;
    // P~ U1 = U2, so U1^T P~^T = U2^T.
    const CMat u1 = u.topLeftCorner(n, n);
    const CMat u2 = u.bottomLeftCorner(n, n);
    const Eigen::PartialPivLU<CMat> lu(u1.transpose());
    if (!(lu.rcond() > 1e-14)) return std::nullopt;
    const CMat xt = lu.solve(u2.transpose());
    const Mat x = xt.transpose().real() * alpha;
    Mat p = (x + x.transpose()) * 0.5;
    if (!all_finite(p)) return std::nullopt;
    return p;
}

// ---- The ordered generalized Schur form of the extended pencil ---------------------------

// A unitary 2 x 2 matrix whose first column is w / |w| (the identity for w = 0).
CMat unit_first_column(Cx w0, Cx w1) {
    CMat g(2, 2);
    const double norm = std::hypot(std::abs(w0), std::abs(w1));
    if (!(norm > 0.0)) {
        g.setIdentity();
        return g;
    }
    const Cx u0 = w0 / norm, u1 = w1 / norm;
    g(0, 0) = u0;
    g(1, 0) = u1;
    g(0, 1) = -std::conj(u1);
    g(1, 1) = std::conj(u0);
    return g;
}

// The complex generalized Schur form H = Q S V^*, J = Q T V^* (S and T upper
// triangular, Q and V unitary) of a real pencil, with rotations of rows k,
// k + 1 by ql from the left and of columns k, k + 1 by zr from the right.
struct PencilForm {
    CMat s, t, q, v;
    void rotate(int k, const CMat& ql, const CMat& zr) {
        const CMat qh = ql.adjoint();
        s.middleRows(k, 2) = (qh * s.middleRows(k, 2)).eval();
        t.middleRows(k, 2) = (qh * t.middleRows(k, 2)).eval();
        s.middleCols(k, 2) = (s.middleCols(k, 2) * zr).eval();
        t.middleCols(k, 2) = (t.middleCols(k, 2) * zr).eval();
        q.middleCols(k, 2) = (q.middleCols(k, 2) * ql).eval();
        v.middleCols(k, 2) = (v.middleCols(k, 2) * zr).eval();
        s(k + 1, k) = 0.0;
        t(k + 1, k) = 0.0;
    }
    // The rotations that make the 2 x 2 block at k upper triangular with the
    // eigenvalue of the right null vector x of its pencil first.
    void deflate(int k, Cx x0, Cx x1) {
        const CMat zr = unit_first_column(x0, x1);
        const Cx sx0 = s(k, k) * zr(0, 0) + s(k, k + 1) * zr(1, 0),
                 sx1 = s(k + 1, k) * zr(0, 0) + s(k + 1, k + 1) * zr(1, 0);
        const Cx tx0 = t(k, k) * zr(0, 0) + t(k, k + 1) * zr(1, 0),
                 tx1 = t(k + 1, k) * zr(0, 0) + t(k + 1, k + 1) * zr(1, 0);
        // S x and T x are parallel; the longer one sets the left rotation.
        const bool by_s = std::hypot(std::abs(sx0), std::abs(sx1)) >= std::hypot(std::abs(tx0), std::abs(tx1));
        rotate(k, by_s ? unit_first_column(sx0, sx1) : unit_first_column(tx0, tx1), zr);
    }
};

// The generalized Schur form of the real 2n x 2n pencil (H, J), its
// eigenvalues ordered so that the n chosen by `first` (the n smallest keys)
// lead. nullopt when the QZ iteration fails.
template <class Key>
std::optional<PencilForm> ordered_pencil(const Mat& h, const Mat& j, int n, Key key) {
    const int m = static_cast<int>(h.rows());
    Eigen::RealQZ<Mat> qz(m);
    qz.compute(h, j, true);
    if (qz.info() != Eigen::Success) return std::nullopt;
    // Eigen's H = Q S Z with orthogonal Z: V = Z^T.
    PencilForm f{qz.matrixS().cast<Cx>(), qz.matrixT().cast<Cx>(), qz.matrixQ().cast<Cx>(),
                 qz.matrixZ().transpose().cast<Cx>()};
    // 2 x 2 blocks of complex pairs made triangular: one eigenvalue lambda
    // of the block's pencil, and the right null vector of S - lambda T.
    for (int k = 0; k + 1 < m;) {
        if (f.s(k + 1, k) == Cx(0.0)) {
            ++k;
            continue;
        }
        const Cx s11 = f.s(k, k), s12 = f.s(k, k + 1), s21 = f.s(k + 1, k), s22 = f.s(k + 1, k + 1);
        const Cx t11 = f.t(k, k), t12 = f.t(k, k + 1), t22 = f.t(k + 1, k + 1);
        // det(S - lambda T) = a lambda^2 - b lambda + c.
        const Cx a = t11 * t22, b = s11 * t22 + s22 * t11 - t12 * s21, c = s11 * s22 - s12 * s21;
        if (a == Cx(0.0)) return std::nullopt;
        const Cx root = std::sqrt(b * b - 4.0 * a * c);
        const Cx big = std::abs(b + root) >= std::abs(b - root) ? b + root : b - root;
        const Cx lambda = big / (2.0 * a);
        const Cx r0 = s11 - lambda * t11, r1 = s12 - lambda * t12;
        const Cx u0 = s21, u1 = s22 - lambda * t22;
        if (std::hypot(std::abs(r0), std::abs(r1)) >= std::hypot(std::abs(u0), std::abs(u1)))
            f.deflate(k, r1, -r0);
        else
            f.deflate(k, u1, -u0);
        k += 2;
    }
    // The wanted eigenvalues: the n smallest keys.
    std::vector<double> keys(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) keys[static_cast<std::size_t>(i)] = key(f.s(i, i), f.t(i, i));
    std::vector<double> sorted = keys;
    std::nth_element(sorted.begin(), sorted.begin() + (n - 1), sorted.end());
    const double limit = sorted[static_cast<std::size_t>(n - 1)];
    std::vector<bool> wanted(static_cast<std::size_t>(m));
    int count = 0;
    for (int i = 0; i < m; ++i) {
        wanted[static_cast<std::size_t>(i)] = count < n && keys[static_cast<std::size_t>(i)] <= limit;
        if (wanted[static_cast<std::size_t>(i)]) ++count;
    }
    if (count != n) return std::nullopt;
    // Adjacent exchanges move each wanted eigenvalue up: the right rotation's
    // first column is the null vector of t22 S - s22 T of the 2 x 2 block.
    int placed = 0;
    for (int i = 0; i < m; ++i) {
        if (!wanted[static_cast<std::size_t>(i)]) continue;
        for (int k = i; k > placed; --k) {
            const int at = k - 1;
            const Cx s11 = f.s(at, at), s12 = f.s(at, at + 1), s22 = f.s(at + 1, at + 1);
            const Cx t11 = f.t(at, at), t12 = f.t(at, at + 1), t22 = f.t(at + 1, at + 1);
            const Cx x0 = t22 * s12 - s22 * t12, x1 = -(t22 * s11 - s22 * t11);
            if (std::hypot(std::abs(x0), std::abs(x1)) > 0.0) f.deflate(at, x0, x1);
        }
        ++placed;
    }
    return f;
}

// The stabilising solution from the extended pencil, in which B and R stay
// apart (G = B B^T / R is never formed, which loses the small eigenvalues
// of a badly scaled problem): [[A, 0, B], [-Q, -A^T, 0], [0, B^T, R]] - s
// diag(I, I, 0) for the continuous equation, [[A, 0, B], [-Q, I, 0],
// [0, 0, R]] - z [[I, 0, 0], [0, A^T, 0], [0, -B^T, 0]] for the discrete
// one. Its last column is compressed away by an orthogonal reflection from
// the left; the 2n x 2n pencil left has the deflating subspace [I; P] for
// its n eigenvalues of smallest real part (or modulus).
std::optional<Mat> pencil_solution(Equation eq, const RegulatorData& d) {
    const int n = d.n();
    const int m = 2 * n + 1;
    Eigen::MatrixXd h = Eigen::MatrixXd::Zero(m, m);
    Eigen::MatrixXd j = Eigen::MatrixXd::Zero(m, m);
    h.block(0, 0, n, n) = d.a;
    h.block(0, 2 * n, n, 1) = d.b;
    h.block(n, 0, n, n) = -d.q;
    h(2 * n, 2 * n) = d.r;
    j.block(0, 0, n, n).setIdentity();
    if (eq == Equation::Continuous) {
        h.block(n, n, n, n) = -d.a.transpose();
        h.block(2 * n, n, 1, n) = d.b.transpose();
        j.block(n, n, n, n).setIdentity();
    } else {
        h.block(n, n, n, n).setIdentity();
        j.block(n, n, n, n) = d.a.transpose();
        j.block(2 * n, n, 1, n) = -d.b.transpose();
    }
    if (!h.allFinite() || !j.allFinite()) return std::nullopt;
    const Eigen::HouseholderQR<Eigen::MatrixXd> reflection(h.col(2 * n));
    const Eigen::MatrixXd q = reflection.householderQ();
    const Mat h2 = q.rightCols(2 * n).transpose() * h.leftCols(2 * n);
    const Mat j2 = q.rightCols(2 * n).transpose() * j.leftCols(2 * n);
    auto key = [eq](Cx s, Cx t) {
        if (eq == Equation::Continuous) return t == Cx(0.0) ? INFINITY : (s / t).real();
        return t == Cx(0.0) ? INFINITY : std::abs(s) / std::abs(t);
    };
    auto form = ordered_pencil(h2, j2, n, key);
    if (!form) return std::nullopt;
    const CMat u1 = form->v.topLeftCorner(n, n);
    const CMat u2 = form->v.block(n, 0, n, n);
    const Eigen::PartialPivLU<CMat> lu(u1.transpose());
    if (!(lu.rcond() > 1e-14)) return std::nullopt;
    const Mat x = lu.solve(u2.transpose()).transpose().real();
    Mat p = (x + x.transpose()) * 0.5;
    if (!all_finite(p)) return std::nullopt;
    return p;
}

// The stabilising solution of the discrete equation by the
// structure-preserving doubling iteration on the problem scaled by alpha:
// A_(k+1) = A_k W^-1 A_k, G_(k+1) = G_k + A_k W^-1 G_k A_k^T, H_(k+1) = H_k +
// A_k^T H_k W^-1 A_k with W = I + G_k H_k, from (A, alpha G, Q / alpha);
// H_k converges to P / alpha quadratically, at the rate of the squared
// spectral radius of the optimal closed loop.
kz::Result<std::optional<Mat>> doubling_solution(const RegulatorData& d) {
    const int n = d.n();
    Mat g = d.b * d.b.transpose() / d.r;
    const double gn = g.norm();
    const double qn = d.q.norm();
    if (!(gn > 0.0) || !(qn > 0.0) || !std::isfinite(gn) || !std::isfinite(qn)) return std::optional<Mat>();
    const double alpha = std::sqrt(qn) / std::sqrt(gn);
    g *= alpha;
    Mat h = d.q / alpha;
    Mat a = d.a;
    const Mat eye = Mat::Identity(n, n);
    for (int it = 0; it < 64; ++it) {
        KZ_CHECK(kz::WorkBudget::charge(12 * cube(n)));
        const Eigen::PartialPivLU<Mat> lu(eye + g * h);
        const Mat x = lu.solve(a);
        const Mat y = lu.solve(g);
        const Mat a_next = a * x;
        Mat g_next = g + a * y * a.transpose();
        Mat h_next = h + a.transpose() * h * x;
        g_next = (g_next + g_next.transpose()) * 0.5;
        h_next = (h_next + h_next.transpose()) * 0.5;
        if (!all_finite(a_next) || !all_finite(g_next) || !all_finite(h_next)) return std::optional<Mat>();
        const double change = (h_next - h).norm();
        a = a_next;
        g = g_next;
        h = h_next;
        if (change <= 1e-15 * h.norm()) return std::optional<Mat>(h * alpha);
    }
    return std::optional<Mat>();
}

// The exponent e and the integer mantissa m of a finite double x = m 2^e
// (m = 0 for x = 0).
std::pair<mpz_class, long> dyadic(double x) {
    if (x == 0.0) return {mpz_class(0), 0};
    int e = 0;
    const double m = std::frexp(x, &e);
    return {mpz_class(static_cast<long>(std::ldexp(m, 53))), static_cast<long>(e) - 53};
}

}  // namespace

std::optional<std::vector<mpz_class>> dyadic_integers(const std::vector<PyValue>& xs, long& shift) {
    std::vector<std::pair<mpz_class, long>> parts;
    parts.reserve(xs.size());
    bool any = false;
    for (const PyValue& x : xs) {
        if (!x.is(kz::Kind::Float) || !std::isfinite(x.as_float())) return std::nullopt;
        parts.push_back(dyadic(x.as_float()));
        if (parts.back().first != 0) {
            shift = any ? std::min(shift, parts.back().second) : parts.back().second;
            any = true;
        }
    }
    if (!any) shift = 0;
    std::vector<mpz_class> out;
    out.reserve(parts.size());
    for (auto& [m, e] : parts) {
        mpz_class z = m;
        if (z != 0) mpz_mul_2exp(z.get_mpz_t(), z.get_mpz_t(), static_cast<mp_bitcnt_t>(e - shift));
        out.push_back(std::move(z));
    }
    return out;
}

std::optional<RegulatorData> read_regulator(const PyValue& a, const PyValue& b, const PyValue& q, const PyValue& r) {
    if (!a.is(kz::Kind::List) || !q.is(kz::Kind::List)) return std::nullopt;
    const std::size_t n = a.items().size();
    if (n == 0 || n > 6 || q.items().size() != n) return std::nullopt;
    auto read_matrix = [n](const PyValue& m, Mat& out) {
        out.resize(static_cast<int>(n), static_cast<int>(n));
        for (std::size_t i = 0; i < n; ++i) {
            const PyValue& row = m.items()[i];
            if (!row.is(kz::Kind::List) || row.items().size() != n) return false;
            for (std::size_t j = 0; j < n; ++j) {
                auto x = kz::value_to_float(row.items()[j]);
                if (!x.ok()) return false;
                out(static_cast<int>(i), static_cast<int>(j)) = x.value();
            }
        }
        return true;
    };
    RegulatorData d;
    if (!read_matrix(a, d.a) || !read_matrix(q, d.q)) return std::nullopt;
    auto bv = read_vector(b);
    if (!bv || bv->size() != static_cast<int>(n)) return std::nullopt;
    d.b = *bv;
    auto rv = kz::value_to_float(r);
    if (!rv.ok()) return std::nullopt;
    d.r = rv.value();
    return d;
}

std::optional<Vec> read_vector(const PyValue& v) {
    if (!v.is(kz::Kind::List) || v.items().size() > kMaxDense) return std::nullopt;
    Vec out(static_cast<int>(v.items().size()));
    for (std::size_t i = 0; i < v.items().size(); ++i) {
        auto x = kz::value_to_float(v.items()[i]);
        if (!x.ok()) return std::nullopt;
        out(static_cast<int>(i)) = x.value();
    }
    return out;
}

PyValue matrix_value(const Mat& m) {
    std::vector<PyValue> rows;
    rows.reserve(static_cast<std::size_t>(m.rows()));
    std::vector<double> row(static_cast<std::size_t>(m.cols()));
    for (int i = 0; i < m.rows(); ++i) {
        for (int j = 0; j < m.cols(); ++j) row[static_cast<std::size_t>(j)] = m(i, j);
        rows.push_back(kz::new_float_list(row));
    }
    return kz::new_list(std::move(rows));
}

PyValue vector_value(const Vec& v) {
    std::vector<double> x(v.data(), v.data() + v.size());
    return kz::new_float_list(x);
}

bool all_finite(const Mat& m) { return m.allFinite(); }

RegulatorData scaled_problem(const RegulatorData& d, const Vec& s) {
    RegulatorData out = d;
    const int n = d.n();
    for (int i = 0; i < n; ++i) {
        out.b(i) = d.b(i) / s(i);
        for (int j = 0; j < n; ++j) {
            out.a(i, j) = d.a(i, j) * (s(j) / s(i));
            out.q(i, j) = d.q(i, j) * (s(i) * s(j));
        }
    }
    return out;
}

Vec balancing_scales(const RegulatorData& d) {
    const int n = d.n();
    Vec s = Vec::Ones(n);
    RegulatorData cur = d;
    for (int sweep = 0; sweep < 16; ++sweep) {
        const Mat g = cur.b * cur.b.transpose() / cur.r;
        const double gn = g.norm();
        const double qn = cur.q.norm();
        if (!(gn > 0.0) || !(qn > 0.0) || !std::isfinite(gn) || !std::isfinite(qn)) break;
        const double alpha = std::sqrt(qn) / std::sqrt(gn);
        bool changed = false;
        for (int i = 0; i < n; ++i) {
            // A scale f on state i multiplies column i of A and row and
            // column i of Q by f, and row i of A and of G by 1 / f.
            double grows = 0.0;
            double shrinks = 0.0;
            for (int j = 0; j < n; ++j) {
                if (j != i) {
                    grows += std::fabs(cur.a(j, i));
                    shrinks += std::fabs(cur.a(i, j));
                }
                grows += std::fabs(cur.q(i, j)) / alpha;
                shrinks += std::fabs(g(i, j)) * alpha;
            }
            if (!(grows > 0.0) || !(shrinks > 0.0) || !std::isfinite(grows) || !std::isfinite(shrinks)) continue;
            const int e = static_cast<int>(std::lround(0.5 * std::log2(shrinks / grows)));
            if (e == 0) continue;
            const double f = std::ldexp(1.0, e);
            if (!(grows * f + shrinks / f < 0.95 * (grows + shrinks))) continue;
            Vec step = Vec::Ones(n);
            step(i) = f;
            const RegulatorData next = scaled_problem(cur, step);
            if (!all_finite(next.a) || !all_finite(next.q) || !next.b.allFinite()) continue;
            cur = next;
            s(i) *= f;
            changed = true;
        }
        if (!changed) break;
    }
    return s;
}

kz::Result<Solved> cost_and_gain(Equation eq, const RegulatorData& d, const Vec& k) {
    const int n = d.n();
    if (!k.allFinite()) return Solved{Failure::NotFinite, {}};
    const Mat ac = d.a - d.b * k.transpose();
    const Mat qk = d.q + d.r * (k * k.transpose());
    if (!all_finite(ac) || !all_finite(qk)) return Solved{Failure::NotFinite, {}};
    KZ_CHECK(kz::WorkBudget::charge(schur_units(n) + solve_units(n)));
    auto solver = SchurSolver::of(ac);
    if (!solver) return Solved{Failure::Singular, {}};
    Solved out;
    DDMat p;
    out.failure = solver->solve(eq, qk, p.hi);
    if (!out.ok()) return out;
    p.lo = Mat::Zero(n, n);
    // The corrections for the residual: the Schur-form solve is backward
    // stable but loses as many digits as the equation's condition number
    // has; each correction brings them back, into the low part of a
    // double-double P once the high part is right.
    for (int step = 0; step < 2; ++step) {
        KZ_CHECK(kz::WorkBudget::charge(residual_units(n) + solve_units(n)));
        Mat correction;
        out.failure = solver->solve(eq, cost_residual(eq, d, k, p), correction);
        if (!out.ok()) return out;
        p.add(correction);
        if (max_abs(correction) <= 0x1p-104 * max_abs(p.hi)) break;
    }
    out.value.k = gain_of(eq, d, p);
    out.value.p = std::move(p.hi);
    if (!out.value.k.allFinite() || !all_finite(out.value.p)) out.failure = Failure::NotFinite;
    return out;
}

kz::Result<std::optional<Vec>> structured_start(Equation eq, const RegulatorData& d, int which) {
    using Out = std::optional<Vec>;
    const int n = d.n();
    std::optional<Mat> p;
    if (which == 0 && eq == Equation::Discrete) {
        KZ_TRY(p, doubling_solution(d));
    } else if (which == 0 || which == 1) {
        KZ_CHECK(kz::WorkBudget::charge(schur_units(2 * n) + 20 * cube(2 * n)));
        // The extended pencil first for the continuous equation, second
        // (after the doubling) for the discrete one; the Hamiltonian last.
        const bool pencil = (which == 0) == (eq == Equation::Continuous);
        p = pencil ? pencil_solution(eq, d) : (eq == Equation::Continuous ? hamiltonian_solution(d) : std::nullopt);
    }
    if (!p) return Out();
    const Vec k = gain_of(eq, d, *p);
    if (!k.allFinite() || closed_loop_verdict(eq, d, k) == Verdict::Unstable) return Out();
    return Out(k);
}

Verdict closed_loop_verdict(Equation eq, const RegulatorData& d, const Vec& k) {
    const Mat ac = d.a - d.b * k.transpose();
    if (!all_finite(ac)) return Verdict::Unsure;
    auto form = complex_schur(ac, false);
    if (!form) return Verdict::Unsure;
    const auto eigenvalues = form->t.diagonal();
    const double size = ac.norm();
    if (eq == Equation::Continuous) {
        double largest = -INFINITY;
        for (int i = 0; i < eigenvalues.size(); ++i) largest = std::max(largest, eigenvalues(i).real());
        const double margin = 1e-8 * size;
        if (largest < -margin) return Verdict::Stable;
        if (largest > margin) return Verdict::Unstable;
        return Verdict::Unsure;
    }
    double radius = 0.0;
    for (int i = 0; i < eigenvalues.size(); ++i) radius = std::max(radius, std::abs(eigenvalues(i)));
    const double margin = 1e-8 * std::max(1.0, size);
    if (radius < 1.0 - margin) return Verdict::Stable;
    if (radius > 1.0 + margin) return Verdict::Unstable;
    return Verdict::Unsure;
}

}  // namespace ctrl::detail
