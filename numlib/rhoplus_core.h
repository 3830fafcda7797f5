// Numerics of the rho+ 1-D inversion (Parker & Booker 1996): the admittance
// of a layered earth is a Stieltjes function of i*omega, so its logarithm is
//   ln c(s) = gamma + integral_0^inf eta(t) [1/(t+s) - t/(t^2+w_r^2)] dt,
// with 0 <= eta(t) <= 1. ln rho_a and the phase are linear in eta and gamma;
// the best fit is a bounded least-squares problem whose optimum is a step
// function of eta, and a step function of eta is a model of thin conductors
// (D+, Parker 1980) that a Stieltjes continued fraction recovers.
#pragma once

#include <Eigen/Dense>
#include <complex>
#include <limits>
#include <string>
#include <vector>

namespace numlib {

constexpr double kMu0 = 4.0e-7 * 3.14159265358979323846;

// ---------------------------------------------------------------- statistics
// Regularized lower incomplete gamma function P(a, x), a > 0, x >= 0.
double regularized_gamma_p(double a, double x);
// The point x with P(chi-squared with dof degrees of freedom <= x) = p.
double chi_squared_quantile(double p, int dof);

// ---------------------------------------------------------------- BVLS
// min |A x - b| subject to lower <= x <= upper (bounds may be infinite),
// after Stark & Parker (1995). Stops early once |A x - b|^2 <= stop_below.
struct BvlsResult {
    Eigen::VectorXd x;
    double residual_norm = 0;
    int iterations = 0;
    bool converged = false;
};
BvlsResult bvls(const Eigen::MatrixXd& a, const Eigen::VectorXd& b, const Eigen::VectorXd& lower,
                const Eigen::VectorXd& upper, double stop_below = 0);

// ---------------------------------------------------------------- D+ models
// Thin conductors (conductance in S) at depths (m) below an insulating top;
// below the last one either an insulating half-space or a perfect conductor.
struct DPlusModel {
    std::vector<double> depth;
    std::vector<double> conductance;
    bool perfect_conductor = false;
    double conductor_depth = 0;  // depth of the perfect conductor, when there is one
};
// Admittance c = E / (dE/dz) (m) at the surface, angular frequency omega (rad/s).
std::complex<double> dplus_admittance(const DPlusModel& model, double omega);
// Apparent resistivity (ohm-m) and phase (degrees, first quadrant) of an admittance.
void admittance_to_rho_phase(std::complex<double> c, double omega, double& rho, double& phase_deg);

// The step function eta = 1 on [lo[k], hi[k]] (ascending, disjoint; lo may be
// 0, hi may be infinite), 0 elsewhere, with the constant of the representation.
struct StepSpectrum {
    double gamma = 0;      // ln c constant for the reference frequency below
    double omega_ref = 1;  // w_r of the representation, rad/s
    std::vector<double> lo, hi;
};
// ln(rho_a) and phase (radians, first quadrant) of a step spectrum at omega.
void step_response(const StepSpectrum& s, double omega, double& log_rho, double& phase_rad);
// The D+ model whose admittance the step spectrum represents.
DPlusModel step_to_dplus(const StepSpectrum& s);

// ---------------------------------------------------------------- inversion
struct RhoplusDatum {
    double frequency = 0;               // Hz
    double rho = 0, rho_error = 0;      // ohm-m
    double phase = 0, phase_error = 0;  // degrees, fitted as given
    bool use_rho = false, use_phase = false;
};

struct RhoplusFit {
    int rho_used = 0, phase_used = 0;
    double target_chi2 = 0;
    double achieved_chi2 = 0;
    double grid_chi2 = 0;             // misfit of the bounded least-squares stage
    std::vector<double> model_rho;    // per datum, ohm-m
    std::vector<double> model_phase;  // per datum, degrees (first quadrant)
    StepSpectrum spectrum;
    DPlusModel model;
};

enum class RhoplusStatus { ok, no_data, bad_frequency, bad_datum };

// insulating_surface: eta = 0 above the data band (an insulator at the top);
// otherwise eta = 1 there (a conductor at the surface).
RhoplusStatus rhoplus_invert(const std::vector<RhoplusDatum>& data, bool insulating_surface,
                             RhoplusFit& fit);

}  // namespace numlib
