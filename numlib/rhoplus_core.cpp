#include "rhoplus_core.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace numlib {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

// ============================================================== statistics

double regularized_gamma_p(double a, double x) {
    if (!(a > 0) || std::isnan(x)) return std::numeric_limits<double>::quiet_NaN();
    if (x <= 0) return 0;
    if (std::isinf(x)) return 1;
    // x^a e^-x / Gamma(a), the common factor of both expansions.
    const double front = std::exp(a * std::log(x) - x - std::lgamma(a));
    if (x < a + 1) {
        // Power series: P = x^a e^-x / Gamma(a) * sum_n x^n / (a (a+1) ... (a+n)).
        double term = 1.0 / a;
        double sum = term;
        for (int n = 1; n < 10000; ++n) {
            term *= x / (a + n);
            sum += term;
            if (term < sum * 1e-17) break;
        }
        return std::min(1.0, front * sum);
    }
    // Continued fraction for Q = 1 - P:
    //   Q = front * 1/(x+1-a - 1(1-a)/(x+3-a - 2(2-a)/(x+5-a - ...))),
    // evaluated forward with Lentz's method.
    const double tiny = 1e-300;
    double bn = x + 1 - a;
    double c = 1 / tiny;
    double d = 1 / bn;
    double h = d;
    for (int n = 1; n < 10000; ++n) {
        const double an = -n * (n - a);
        bn += 2;
        d = an * d + bn;
        if (std::fabs(d) < tiny) d = tiny;
        c = bn + an / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1) < 1e-16) break;
    }
    return std::max(0.0, 1 - front * h);
}

double chi_squared_quantile(double p, int dof) {
    if (dof < 1 || !(p > 0) || !(p < 1)) return std::numeric_limits<double>::quiet_NaN();
    const double a = 0.5 * dof;
    double lo = 0, hi = dof + 10.0;
    while (regularized_gamma_p(a, 0.5 * hi) < p) {
        lo = hi;
        hi *= 2;
    }
    // P is monotone in x: bisection to the last bit.
    for (int i = 0; i < 200 && hi - lo > 1e-14 * hi; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (regularized_gamma_p(a, 0.5 * mid) < p)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5 * (lo + hi);
}

// ============================================================== BVLS

BvlsResult bvls(const Eigen::MatrixXd& a, const Eigen::VectorXd& b, const Eigen::VectorXd& lower,
                const Eigen::VectorXd& upper, double stop_below) {
    enum State : char { kFree, kLower, kUpper };
    const Eigen::Index n = a.cols();
    BvlsResult res;
    Eigen::VectorXd x(n);
    std::vector<State> state(n);
    for (Eigen::Index j = 0; j < n; ++j) {
        if (std::isfinite(lower[j])) {
            x[j] = lower[j];
            state[j] = kLower;
        } else if (std::isfinite(upper[j])) {
            x[j] = upper[j];
            state[j] = kUpper;
        } else {
            x[j] = 0;
            state[j] = kFree;
        }
    }
    const Eigen::VectorXd col_norm = a.colwise().norm().transpose();
    std::vector<char> skip(n, 0);

    // Least squares over the free variables with the bound ones held; moves
    // x towards that solution, binding variables that reach a bound on the
    // way. Returns false when the variable `entered` would have to move back
    // out of the box it just left (a degenerate step).
    auto solve_free = [&](Eigen::Index entered) -> bool {
        for (int pass = 0; pass < n + 2; ++pass) {
            std::vector<Eigen::Index> f;
            for (Eigen::Index j = 0; j < n; ++j)
                if (state[j] == kFree) f.push_back(j);
            if (f.empty()) return true;
            Eigen::VectorXd rhs = b;
            for (Eigen::Index j = 0; j < n; ++j)
                if (state[j] != kFree) rhs -= a.col(j) * x[j];
            Eigen::MatrixXd af(a.rows(), static_cast<Eigen::Index>(f.size()));
            for (size_t k = 0; k < f.size(); ++k) af.col(k) = a.col(f[k]);
            const Eigen::VectorXd z = af.completeOrthogonalDecomposition().solve(rhs);

            if (pass == 0 && entered >= 0) {
                const auto k = std::find(f.begin(), f.end(), entered) - f.begin();
                const bool from_lower = x[entered] <= lower[entered];
                if ((from_lower && z[k] <= lower[entered]) ||
                    (!from_lower && z[k] >= upper[entered])) {
                    state[entered] = from_lower ? kLower : kUpper;
                    return false;
                }
            }
            double alpha = 1;
            Eigen::Index stop = -1;
            for (size_t k = 0; k < f.size(); ++k) {
                const Eigen::Index j = f[k];
                double t = 1;
                if (z[k] < lower[j])
                    t = (lower[j] - x[j]) / (z[k] - x[j]);
                else if (z[k] > upper[j])
                    t = (upper[j] - x[j]) / (z[k] - x[j]);
                else
                    continue;
                t = std::clamp(t, 0.0, 1.0);
                if (t < alpha || stop < 0) {
                    alpha = t;
                    stop = j;
                }
            }
            if (stop < 0) {
                for (size_t k = 0; k < f.size(); ++k) x[f[k]] = z[k];
                return true;
            }
            for (size_t k = 0; k < f.size(); ++k) {
                const Eigen::Index j = f[k];
                x[j] += alpha * (z[k] - x[j]);
                const double eps = 1e-12 * (1 + std::fabs(upper[j] - lower[j]));
                if (j == stop || x[j] <= lower[j] + eps || x[j] >= upper[j] - eps) {
                    if (std::isfinite(lower[j]) &&
                        x[j] <= 0.5 * (lower[j] +
                                       (std::isfinite(upper[j]) ? upper[j] : lower[j] + 1))) {
                        x[j] = lower[j];
                        state[j] = kLower;
                    } else if (std::isfinite(upper[j])) {
                        x[j] = upper[j];
                        state[j] = kUpper;
                    }
                }
            }
        }
        return true;
    };

    if (std::count(state.begin(), state.end(), kFree) > 0) solve_free(-1);
    const int max_iter = static_cast<int>(3 * n + 50);
    for (res.iterations = 0; res.iterations < max_iter; ++res.iterations) {
        const Eigen::VectorXd r = b - a * x;
        const Eigen::VectorXd w = a.transpose() * r;
        const double rnorm = r.norm();
        Eigen::Index best = -1;
        double best_v = 0;
        for (Eigen::Index j = 0; j < n; ++j) {
            if (state[j] == kFree || skip[j] || lower[j] == upper[j]) continue;
            const double v = (state[j] == kLower) ? w[j] : -w[j];
            const double tol = 1e-10 * col_norm[j] * rnorm;
            if (v > tol && v > best_v) {
                best_v = v;
                best = j;
            }
        }
        if (best < 0 || rnorm * rnorm <= stop_below) {
            res.converged = true;
            break;
        }
        state[best] = kFree;
        if (solve_free(best))
            std::fill(skip.begin(), skip.end(), 0);
        else
            skip[best] = 1;
    }
    res.x = x;
    res.residual_norm = (b - a * x).norm();
    return res;
}

// ============================================================== D+ models

std::complex<double> dplus_admittance(const DPlusModel& m, double omega) {
    using cd = std::complex<double>;
    const size_t n = m.depth.size();
    // Work upwards from the bottom: below the deepest conductor the admittance
    // is infinite (insulator) or the distance to the perfect conductor.
    cd c;
    bool infinite = !m.perfect_conductor;
    if (m.perfect_conductor) c = m.conductor_depth - (n ? m.depth.back() : 0.0);
    for (size_t k = n; k-- > 0;) {
        const cd y = cd(0, omega * kMu0 * m.conductance[k]) + (infinite ? cd(0) : 1.0 / c);
        c = 1.0 / y;
        infinite = false;
        c += m.depth[k] - (k ? m.depth[k - 1] : 0.0);
    }
    return c;
}

void admittance_to_rho_phase(std::complex<double> c, double omega, double& rho, double& phase_deg) {
    rho = omega * kMu0 * std::norm(c);
    phase_deg = 90.0 + std::arg(c) * 180.0 / kPi;
}

namespace {

// 1/2 ln((t^2 + w^2) / (t^2 + wr^2)), the antiderivative of the resistivity
// kernel t/(t^2+w^2) - t/(t^2+wr^2); zero at infinity.
double rho_primitive(double t, double w, double wr) {
    if (std::isinf(t)) return 0;
    return 0.5 * std::log1p((w * w - wr * wr) / (t * t + wr * wr));
}
// atan(t/w), the antiderivative of the phase kernel w/(t^2+w^2).
double phase_primitive(double t, double w) {
    if (std::isinf(t)) return 0.5 * kPi;
    return std::atan2(t, w);
}

}  // namespace

void step_response(const StepSpectrum& s, double omega, double& log_rho, double& phase_rad) {
    double lr = std::log(omega * kMu0) + 2 * s.gamma;
    double ph = 0.5 * kPi;
    for (size_t k = 0; k < s.lo.size(); ++k) {
        lr += 2 * (rho_primitive(s.hi[k], omega, s.omega_ref) -
                   rho_primitive(s.lo[k], omega, s.omega_ref));
        ph -= phase_primitive(s.hi[k], omega) - phase_primitive(s.lo[k], omega);
    }
    log_rho = lr;
    phase_rad = ph;
}

namespace {

// The root of the increasing function f on (lo, hi), f(lo+) < 0 < f(hi-).
template <class F>
double bracketed_root(F f, double lo, double hi) {
    for (int i = 0; i < 300; ++i) {
        const double mid = (lo > 0 && hi > 4 * lo) ? std::sqrt(lo * hi) : 0.5 * (lo + hi);
        if (mid <= lo || mid >= hi) break;
        if (f(mid) < 0)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5 * (lo + hi);
}

}  // namespace

DPlusModel step_to_dplus(const StepSpectrum& s) {
    DPlusModel model;
    const size_t k = s.lo.size();
    const double wr2 = s.omega_ref * s.omega_ref;
    // c(s) = C prod(s + q) / prod(s + p) with p = lo, q = hi (an infinite q drops out).
    bool open_top = k > 0 && std::isinf(s.hi.back());
    double log_c = s.gamma;
    for (size_t i = 0; i < k; ++i) {
        log_c += 0.5 * std::log(s.lo[i] * s.lo[i] + wr2);
        if (!std::isinf(s.hi[i])) log_c -= 0.5 * std::log(s.hi[i] * s.hi[i] + wr2);
    }
    // Partial fractions c = h + sum a_j / (s + p_j).
    double h = open_top ? 0.0 : std::exp(log_c);
    std::vector<double> p(s.lo.begin(), s.lo.end()), a(k);
    for (size_t j = 0; j < k; ++j) {
        double la = log_c;
        for (size_t i = 0; i < k; ++i) {
            if (!std::isinf(s.hi[i])) la += std::log(std::fabs(s.hi[i] - p[j]));
            if (i != j) la -= std::log(std::fabs(p[i] - p[j]));
        }
        a[j] = std::exp(la);
    }
    // Stieltjes continued fraction c = h0 + 1/(s mu0 tau1 + 1/(h1 + 1/(s mu0 tau2 + ...))).
    double depth = 0;
    for (;;) {
        depth += h;
        if (p.empty()) {
            model.perfect_conductor = true;
            model.conductor_depth = depth;
            break;
        }
        const size_t n = p.size();
        const double sum_a = std::accumulate(a.begin(), a.end(), 0.0);
        model.depth.push_back(depth);
        model.conductance.push_back(1.0 / (sum_a * kMu0));
        // Zeros of r = sum a_j/(s+p_j), at s = -x with x between successive poles.
        auto r_neg = [&](double x) {
            double v = 0;
            for (size_t j = 0; j < n; ++j) v += a[j] / (p[j] - x);
            return v;
        };
        std::vector<double> x(n - 1), bcoef(n - 1);
        for (size_t i = 0; i + 1 < n; ++i) {
            x[i] = bracketed_root(r_neg, p[i], p[i + 1]);
            double d = 0;
            for (size_t j = 0; j < n; ++j) d += a[j] / ((p[j] - x[i]) * (p[j] - x[i]));
            bcoef[i] = 1.0 / (d * x[i]);
        }
        // 1/r = s mu0 tau + b0 + sum b_i s/(s + x_i).
        double b0 = 0;
        if (p[0] > 0) {
            double r0 = 0;
            for (size_t j = 0; j < n; ++j) r0 += a[j] / p[j];
            b0 = 1.0 / r0;
        }
        const double big_h = b0 + std::accumulate(bcoef.begin(), bcoef.end(), 0.0);
        if (!(big_h > 0)) break;  // nothing below: insulating half-space
        h = 1.0 / big_h;
        // Poles of the next admittance: zeros of y(s) = b0 + sum b_i s/(s + x_i)
        // at s = -w; y decreases between its poles.
        auto minus_y = [&](double w) {
            double v = -b0;
            for (size_t i = 0; i + 1 < n; ++i) v += bcoef[i] * w / (x[i] - w);
            return v;
        };
        std::vector<double> w;
        if (!x.empty()) {  // otherwise y is the constant b0: a perfect conductor follows
            w.push_back(b0 > 0 ? bracketed_root(minus_y, 0.0, x[0]) : 0.0);
            for (size_t i = 0; i + 2 < n; ++i) w.push_back(bracketed_root(minus_y, x[i], x[i + 1]));
        }
        std::vector<double> an(w.size());
        for (size_t k2 = 0; k2 < w.size(); ++k2) {
            double d = 0;
            for (size_t i = 0; i + 1 < n; ++i)
                d += bcoef[i] * x[i] / ((x[i] - w[k2]) * (x[i] - w[k2]));
            an[k2] = 1.0 / d;
        }
        p = std::move(w);
        a = std::move(an);
    }
    return model;
}

// ============================================================== inversion

namespace {

bool present(double v) { return std::isfinite(v) && v > -1e30; }

// One used datum in reduced form: y = model(eta, gamma) with unit weight.
struct Reduced {
    double omega;
    bool is_rho;
    double y;      // ln rho - ln(omega mu0), or pi/2 - phase (radians)
    double sigma;  // standard error of y
};

// Misfit residuals (model - y)/sigma of a step spectrum.
Eigen::VectorXd step_residuals(const StepSpectrum& s, const std::vector<Reduced>& d) {
    Eigen::VectorXd r(static_cast<Eigen::Index>(d.size()));
    for (size_t i = 0; i < d.size(); ++i) {
        double lr, ph;
        step_response(s, d[i].omega, lr, ph);
        const double m = d[i].is_rho ? lr - std::log(d[i].omega * kMu0) : 0.5 * kPi - ph;
        r[static_cast<Eigen::Index>(i)] = (m - d[i].y) / d[i].sigma;
    }
    return r;
}

// A step spectrum as the log positions of its switches, ascending, and
// whether eta is 1 from t = 0 up to the first of them; eta alternates at
// each switch.
struct Switches {
    bool bottom_on = false;
    std::vector<double> log_t;
};

Switches to_switches(const StepSpectrum& s) {
    Switches w;
    w.bottom_on = !s.lo.empty() && s.lo.front() == 0;
    for (size_t k = 0; k < s.lo.size(); ++k) {
        if (s.lo[k] > 0) w.log_t.push_back(std::log(s.lo[k]));
        if (std::isfinite(s.hi[k])) w.log_t.push_back(std::log(s.hi[k]));
    }
    return w;
}

StepSpectrum to_spectrum(const Switches& w, double gamma, double omega_ref) {
    StepSpectrum s;
    s.gamma = gamma;
    s.omega_ref = omega_ref;
    bool on = w.bottom_on;
    double start = 0;
    for (double x : w.log_t) {
        const double t = std::exp(x);
        if (on) {
            s.lo.push_back(start);
            s.hi.push_back(t);
        } else {
            start = t;
        }
        on = !on;
    }
    if (on) {
        s.lo.push_back(start);
        s.hi.push_back(kInf);
    }
    return s;
}

// Removes pairs of neighbouring switches closer than min_gap (or crossed):
// an interval that has shrunk away, or a gap that has closed. Removing two
// neighbours keeps eta above the last switch as it was.
void drop_close_pairs(std::vector<double>& x, double min_gap) {
    for (size_t k = 0; k + 1 < x.size();) {
        if (x[k + 1] - x[k] < min_gap) {
            x.erase(x.begin() + static_cast<long>(k), x.begin() + static_cast<long>(k) + 2);
            if (k > 0) --k;
        } else {
            ++k;
        }
    }
}

// Levenberg-Marquardt on the log switch positions and gamma of a step
// spectrum. A step that would close a gap or an interval is tried both
// shortened (the switches stop short of each other) and in full (the pair
// of switches goes), and the better of the two is taken.
void refine_steps(StepSpectrum& spectrum, const std::vector<Reduced>& d, double log_t_min,
                  double log_t_max) {
    const double min_gap = 1e-4;
    Switches sw = to_switches(spectrum);
    drop_close_pairs(sw.log_t, min_gap);
    double gamma = spectrum.gamma;
    const double wr = spectrum.omega_ref;
    StepSpectrum cur = to_spectrum(sw, gamma, wr);
    Eigen::VectorXd r = step_residuals(cur, d);
    double chi2 = r.squaredNorm();
    double lambda = 1e-3;
    int quiet = 0;
    // A misfit of a thousandth of the errors per datum is an exact fit, and
    // changes of chi-squared below 1e-4 decide nothing against any target.
    const double negligible = 1e-6 * static_cast<double>(d.size());
    const Eigen::Index nd = static_cast<Eigen::Index>(d.size());
    for (int iter = 0; iter < 60 && chi2 > negligible; ++iter) {
        const size_t nb = sw.log_t.size();
        const Eigen::Index np = static_cast<Eigen::Index>(nb) + 1;
        Eigen::MatrixXd j(nd, np);
        for (Eigen::Index i = 0; i < nd; ++i) {
            const Reduced& di = d[static_cast<size_t>(i)];
            j(i, 0) = di.is_rho ? 2.0 / di.sigma : 0.0;
            const double w = di.omega;
            bool on = sw.bottom_on;
            for (size_t k = 0; k < nb; ++k, on = !on) {
                // Moving a switch where eta falls to 0 widens the integral.
                const double t = std::exp(sw.log_t[k]);
                const double dk = di.is_rho
                                      ? 2 * (t * t / (t * t + w * w) - t * t / (t * t + wr * wr))
                                      : t * w / (t * t + w * w);
                j(i, static_cast<Eigen::Index>(k) + 1) = (on ? dk : -dk) / di.sigma;
            }
        }
        const Eigen::MatrixXd jtj = j.transpose() * j;
        const Eigen::VectorXd g = j.transpose() * r;
        bool improved = false;
        for (int tries = 0; tries < 12 && !improved; ++tries) {
            Eigen::MatrixXd m = jtj;
            for (Eigen::Index q = 0; q < np; ++q) m(q, q) += lambda * (jtj(q, q) + 1e-12);
            const Eigen::VectorXd raw = -m.ldlt().solve(g);
            if (!raw.allFinite()) {
                lambda *= 10;
                continue;
            }
            // Each switch moves by at most one unit of ln t and stays in the band.
            Eigen::VectorXd step = raw;
            for (size_t k = 0; k < nb; ++k) {
                double& dk = step[static_cast<Eigen::Index>(k) + 1];
                dk = std::clamp(dk, -1.0, 1.0);
                dk = std::clamp(sw.log_t[k] + dk, log_t_min, log_t_max) - sw.log_t[k];
            }
            const double full = 1;
            // Shortened step: no gap closes by more than 90 %.
            double shortened = full;
            for (size_t k = 0; k + 1 < nb; ++k) {
                const double closing =
                    step[static_cast<Eigen::Index>(k) + 1] - step[static_cast<Eigen::Index>(k) + 2];
                if (closing > 0)
                    shortened =
                        std::min(shortened, 0.9 * (sw.log_t[k + 1] - sw.log_t[k]) / closing);
            }
            double best_chi2 = chi2;
            Switches best_sw;
            double best_gamma = gamma;
            Eigen::VectorXd best_r;
            for (double alpha : {shortened, full}) {
                Switches t = sw;
                for (size_t k = 0; k < nb; ++k)
                    t.log_t[k] += alpha * step[static_cast<Eigen::Index>(k) + 1];
                drop_close_pairs(t.log_t, min_gap);
                const double tg = gamma + alpha * step[0];
                const Eigen::VectorXd tr = step_residuals(to_spectrum(t, tg, wr), d);
                const double tc = tr.squaredNorm();
                if (tc < best_chi2) {
                    best_chi2 = tc;
                    best_sw = std::move(t);
                    best_gamma = tg;
                    best_r = tr;
                }
                if (shortened >= full) break;
            }
            if (best_chi2 < chi2) {
                quiet = (chi2 - best_chi2 < std::max(1e-6 * chi2, 1e-4)) ? quiet + 1 : 0;
                sw = std::move(best_sw);
                gamma = best_gamma;
                r = best_r;
                chi2 = best_chi2;
                lambda = std::max(lambda / 4, 1e-9);
                improved = true;
            } else {
                lambda *= 8;
            }
        }
        if (!improved || quiet >= 2) break;
    }
    spectrum = to_spectrum(sw, gamma, wr);
}

}  // namespace

RhoplusStatus rhoplus_invert(const std::vector<RhoplusDatum>& data, bool insulating_surface,
                             RhoplusFit& fit) {
    fit = RhoplusFit{};
    if (data.empty()) return RhoplusStatus::no_data;
    for (const RhoplusDatum& d : data)
        if (!(std::isfinite(d.frequency) && d.frequency > 0)) return RhoplusStatus::bad_frequency;
    for (const RhoplusDatum& d : data) {
        if (d.use_rho &&
            !(std::isfinite(d.rho) && d.rho > 0 && std::isfinite(d.rho_error) && d.rho_error > 0))
            return RhoplusStatus::bad_datum;
        if (d.use_phase && !(present(d.phase) && std::fabs(d.phase) < 1e4 &&
                             std::isfinite(d.phase_error) && d.phase_error > 0))
            return RhoplusStatus::bad_datum;
        fit.rho_used += d.use_rho ? 1 : 0;
        fit.phase_used += d.use_phase ? 1 : 0;
    }
    // Without a resistivity the level of the model is free.
    if (fit.rho_used == 0) return RhoplusStatus::no_data;

    // Phases are fitted as they are given: the phase of a layered earth's
    // impedance lies in the first quadrant, and a datum outside it is a
    // datum no 1-D model fits, however many half-turns it is off.
    const size_t n = data.size();

    std::vector<Reduced> red;
    double log_w_sum = 0;
    double w_min = kInf, w_max = 0;
    for (size_t i = 0; i < n; ++i) {
        const RhoplusDatum& d = data[i];
        const double w = 2 * kPi * d.frequency;
        w_min = std::min(w_min, w);
        w_max = std::max(w_max, w);
        if (d.use_rho) {
            red.push_back({w, true, std::log(d.rho) - std::log(w * kMu0), d.rho_error / d.rho});
            log_w_sum += std::log(w);
        }
        if (d.use_phase)
            red.push_back(
                {w, false, 0.5 * kPi - d.phase * kPi / 180.0, d.phase_error * kPi / 180.0});
    }
    const double wr = std::exp(log_w_sum / fit.rho_used);

    // Grid of the spectrum: eight cells a decade, reaching 2.5 decades beyond
    // every frequency; a first cell down to 0 and, fixed by the surface
    // condition, eta above the last edge.
    const double t_lo = w_min * std::pow(10.0, -2.5), t_hi = w_max * std::pow(10.0, 2.5);
    const int cells = std::max(4, static_cast<int>(std::ceil(8 * std::log10(t_hi / t_lo))));
    std::vector<double> edge(cells);
    for (int k = 0; k < cells; ++k) edge[k] = t_lo * std::pow(t_hi / t_lo, double(k) / (cells - 1));
    const double eta_top = insulating_surface ? 0.0 : 1.0;

    const Eigen::Index nd = static_cast<Eigen::Index>(red.size());
    Eigen::MatrixXd a(nd, cells + 1);
    Eigen::VectorXd b(nd);
    for (Eigen::Index i = 0; i < nd; ++i) {
        const Reduced& di = red[static_cast<size_t>(i)];
        auto prim = [&](double t) {
            return di.is_rho ? 2 * rho_primitive(t, di.omega, wr) : phase_primitive(t, di.omega);
        };
        double lower_edge = 0;
        double f_lo = prim(0.0);
        for (int k = 0; k < cells; ++k) {
            const double f_hi = prim(edge[k]);
            a(i, k) = (f_hi - f_lo) / di.sigma;
            f_lo = f_hi;
            lower_edge = edge[k];
        }
        a(i, cells) = di.is_rho ? 2.0 / di.sigma : 0.0;
        b[i] = (di.y - eta_top * (prim(kInf) - prim(lower_edge))) / di.sigma;
    }
    Eigen::VectorXd lower = Eigen::VectorXd::Zero(cells + 1),
                    upper = Eigen::VectorXd::Ones(cells + 1);
    lower[cells] = -kInf;
    upper[cells] = kInf;
    // Stop as soon as the fit is exact: a misfit of a thousandth of the
    // errors per datum (the same rule ends the refinement below).
    const BvlsResult sol = bvls(a, b, lower, upper, 1e-6 * static_cast<double>(nd));
    fit.grid_chi2 = sol.residual_norm * sol.residual_norm;

    // The grid solution as a step function: a cell part-way between 0 and 1
    // becomes a step inside it holding the same share of the cell, next to
    // the neighbour that is on.
    StepSpectrum s;
    s.omega_ref = wr;
    s.gamma = sol.x[cells];
    auto add = [&](double lo, double hi) {
        if (!(hi > lo)) return;
        if (!s.lo.empty() && s.hi.back() >= lo * (1 - 1e-12))
            s.hi.back() = std::max(s.hi.back(), hi);
        else {
            s.lo.push_back(lo);
            s.hi.push_back(hi);
        }
    };
    auto value = [&](int k) { return k < cells ? std::clamp(sol.x[k], 0.0, 1.0) : eta_top; };
    for (int k = 0; k < cells; ++k) {
        const double v = value(k);
        const double lo = k ? edge[k - 1] : 0.0, hi = edge[k];
        if (v >= 1 - 1e-9) {
            add(lo, hi);
        } else if (v > 1e-9) {
            if (k == 0) {
                add(hi * (1 - v), hi);
                continue;
            }
            const double len = v * std::log(hi / lo);
            if (value(k - 1) >= 0.5)
                add(lo, lo * std::exp(len));
            else if (value(k + 1) >= 0.5)
                add(hi * std::exp(-len), hi);
            else {
                const double mid = 0.5 * std::log(lo * hi);
                add(std::exp(mid - 0.5 * len), std::exp(mid + 0.5 * len));
            }
        }
    }
    if (eta_top == 1.0) add(edge[cells - 1], kInf);
    refine_steps(s, red, std::log(t_lo) - 2 * std::log(10.0), std::log(t_hi) + 2 * std::log(10.0));

    fit.spectrum = s;
    fit.achieved_chi2 = step_residuals(s, red).squaredNorm();
    fit.target_chi2 = chi_squared_quantile(0.95, fit.rho_used + fit.phase_used);
    fit.model = step_to_dplus(s);
    fit.model_rho.resize(n);
    fit.model_phase.resize(n);
    for (size_t i = 0; i < n; ++i) {
        double lr, ph;
        step_response(s, 2 * kPi * data[i].frequency, lr, ph);
        fit.model_rho[i] = std::exp(lr);
        fit.model_phase[i] = ph * 180.0 / kPi;
    }
    return RhoplusStatus::ok;
}

}  // namespace numlib
