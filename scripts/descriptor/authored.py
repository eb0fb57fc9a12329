"""Hand-written texts of the control model's descriptor, one entry per capability.

purpose   one or two sentences on what is computed and how
formula   the capability's equation in the notation of gen_descriptor.py; it
          gives both the styled runs ("eq") and the formula tree ("math")
cond      formulas of conditions, by condition text, where the condition's
          own text cannot be read as one (None keeps a condition as prose)
short     a one-sentence explanation
standard  a paragraph
The explanations use {in:SYMBOL} for a given input, {out:SYMBOL} for a
computed output and {val:SYMBOL} for either; each must be filled by the
worked example's run. Outputs of kind time and angular frequency carry
their unit ("s", "rad/s") when filled; inputs and other outputs carry none.
"""

TEXTS = {}


def cap(key, purpose, formula, short=None, standard=None, cond=None):
    TEXTS[key] = {"purpose": purpose, "formula": formula, "short": short, "standard": standard, "cond": cond or {}}


# ---- Compensators ----------------------------------------------------------------------------

cap("ctrl_lag_design",
    "Places a lag compensator C(s) = (s + z)/(s + p) that raises the low-frequency gain by the factor beta: the zero "
    "lies a factor ratio below the gain crossover and the pole a further factor beta below the zero. It also gives "
    "the phase and gain that the compensator adds at the crossover.",
    r"C(s) = \frac{s + z}{s + p} , \quad z = \frac{\omega_c}{\id{ratio}} , \quad p = \frac{z}{\beta}",
    "A lag compensator with its zero at {out:zero} rad/s and its pole at {out:pole} rad/s raises the low-frequency "
    "gain by {in:beta} and changes the phase at the crossover {in:w_c} rad/s by {out:phase_deg} degrees.",
    "The compensator (s + {out:zero})/(s + {out:pole}) has a DC gain of {out:dc_gain}, so the steady-state error "
    "falls by that factor, while at high frequency its gain is 1. At the gain crossover w_c = {in:w_c} rad/s it adds "
    "{out:phase_deg} degrees of phase and {out:magnitude_db} dB of gain; keeping the zero well below the crossover "
    "keeps this phase loss small.",
    cond={"ratio >= 2": r"\id{ratio} >= 2"})

cap("ctrl_lead_design",
    "Designs a lead compensator C(s) = (1 + T s)/(1 + alpha T s) that gives a required maximum phase lead at a "
    "required frequency: alpha follows from the phase, T from the frequency of the maximum.",
    r"\sin\varphi_{max} = \frac{1 - \alpha}{1 + \alpha} , \quad \omega_m = \frac{1}{T \sqrt{\alpha}}",
    "A lead of {in:phi_max_deg} degrees at {in:w_m} rad/s needs alpha = {out:alpha} and T = {out:T}.",
    "From sin phi_max = (1 - alpha)/(1 + alpha), a maximum lead of {in:phi_max_deg} degrees gives alpha = "
    "{out:alpha}. Placing the maximum at w_m = {in:w_m} rad/s gives T = {out:T}, so the zero corner is at {out:zero} "
    "rad/s and the pole corner at {out:pole} rad/s. At w_m the compensator raises the gain by {out:gain_db} dB.",
    cond={"0 < phi < 90 degrees": r"0 < \varphi_{max} < 90 \fn{°}"})

cap("ctrl_lead_max_phase",
    "Analyses a lead compensator (s + z)/(s + p) with z < p: its largest phase lead, the frequency at which it "
    "occurs (the geometric mean of the corners) and its gain there.",
    r"\varphi_{max} = \asin \frac{p - z}{p + z} , \quad \omega_{max} = \sqrt{z p}",
    "The lead compensator with corners {in:z} and {in:p} rad/s gives at most {out:phi_max_deg} degrees of lead, at "
    "{out:w_max}.",
    "The phase of (s + {in:z})/(s + {in:p}) is largest at the geometric mean of its corners, w_max = {out:w_max}, "
    "where it reaches {out:phi_max_deg} degrees. With alpha = z/p = {out:alpha}, the compensator's gain there is "
    "{out:magnitude_db} dB, since it has unit gain at high frequency.")

# ---- Design ----------------------------------------------------------------------------------

cap("ctrl_specs_to_poles",
    "Turns an overshoot and a 2 % settling time into the desired closed-loop pole pair: the damping ratio from the "
    "overshoot formula, the real part from sigma = 4/Ts and the natural frequency from wn = sigma/zeta.",
    r"\zeta = \frac{-\ln \id{OS}}{\sqrt{\pi^2 + \ln^2 \id{OS}}} , \quad \sigma = \frac{4}{T_s} , \quad "
    r"s = -\sigma \pm j \omega_n \sqrt{1 - \zeta^2}",
    "An overshoot of {in:OS} and a settling time of {in:Ts} s call for poles with zeta = {out:zeta} and wn = "
    "{out:wn}.",
    "The overshoot {in:OS} fixes the damping ratio at {out:zeta}, and the settling time {in:Ts} s fixes the real "
    "part at -{out:sigma}. The poles are therefore -{out:sigma} plus or minus j {out:wd}, with natural frequency "
    "{out:wn}; the characteristic polynomial is {out:char_poly}, highest power first.")

# ---- Discretization --------------------------------------------------------------------------

DISC_STD = ("The discrete transfer function has the numerator {out:numz} and the denominator {out:denz}, both in "
            "powers of z, highest first, for the sampling period T = {in:T} s. ")

cap("ctrl_backward_euler",
    "Discretizes G(s) by the backward difference: s is replaced by (z - 1)/(T z), and the result is written as a "
    "ratio of polynomials in z with a monic denominator.",
    r"s = \frac{z - 1}{T z} , \quad G(z) = G(s) |_{s = (z - 1)/(T z)}",
    "With the backward difference and T = {in:T} s, G(z) has the numerator {out:numz} and the denominator {out:denz}.",
    DISC_STD + "The backward rule maps the stable left half of the s-plane into a disc inside the unit circle, so a "
    "stable G(s) always gives a stable G(z).")

cap("ctrl_z_to_s_pole",
    "Finds the continuous pole s = ln(z)/T that a discrete pole z corresponds to at the sampling period T, with its "
    "natural frequency and damping ratio.",
    r"s = \frac{\ln \left|z\right| + j \arg z}{T} , \quad \omega_n = \left|s\right| , \quad \zeta = -\frac{\Re s}{\left|s\right|}",
    "The discrete pole corresponds to the continuous pole {out:s_re} + j {out:s_im} with wn = {out:wn} and zeta = "
    "{out:zeta}.",
    "Since z = e^(sT), the pole z = {in:z_re} + j {in:z_im} sampled every {in:T} s comes from s = ln(z)/T = "
    "{out:s_re} + j {out:s_im}. Its natural frequency is |s| = {out:wn} rad/s and its damping ratio {out:zeta}; a "
    "pole outside the unit circle gives a negative damping ratio.",
    cond={"z not on the negative real axis, at 0 or at 1": None})

cap("ctrl_discrete_dc_gain",
    "Gives the DC gain G(1) of a stable discrete transfer function and the final value of its response to a step.",
    r"K_{dc} = G(1) = \frac{N(1)}{D(1)} , \quad y[\infty] = A G(1)",
    "The discrete system's DC gain is {out:dc_gain}, and a step settles at {out:final_value}.",
    "Every pole of G(z) lies inside the unit circle, so the step response settles. At z = 1 the transfer function is "
    "the sum of the numerator coefficients over the sum of the denominator coefficients, {out:dc_gain}, and the "
    "final value of the step response is {out:final_value}.")

cap("ctrl_discrete_pid",
    "Writes a PID controller, discretized by backward differences, in velocity form: the change of the control "
    "signal from the last three errors.",
    r"u[k] = u[k - 1] + q_0 e[k] + q_1 e[k - 1] + q_2 e[k - 2] , \quad q_0 = K_p + K_i T + \frac{K_d}{T}",
    "The velocity-form PID has q0 = {out:q0}, q1 = {out:q1} and q2 = {out:q2}.",
    "With Kp = {in:Kp}, Ki = {in:Ki}, Kd = {in:Kd} and the sampling period T = {in:T} s, each step adds to the last "
    "control value {out:q0} times the present error, {out:q1} times the previous one and {out:q2} times the one "
    "before. The velocity form needs no stored "
    "integral, so switching it on or off does not bump the output.")

cap("ctrl_c2d_foh",
    "Discretizes G(s) with a first-order (triangle) hold: the exponential of an augmented state matrix gives the "
    "discrete state-space model, whose transfer function is returned.",
    r"G(z) = \frac{(z - 1)^2}{T z} \fn{Z} \left\{ \frac{G(s)}{s^2} \right\}",
    "With a first-order hold and T = {in:T} s, G(z) has the numerator {out:numz} and the denominator {out:denz}.",
    DISC_STD + "The triangle hold interpolates the input linearly between samples, so G(z) follows G(s) more "
    "closely than the zero-order hold does.")

cap("ctrl_forward_euler",
    "Discretizes G(s) by the forward difference: s is replaced by (z - 1)/T, and the result is written as a ratio "
    "of polynomials in z with a monic denominator.",
    r"s = \frac{z - 1}{T} , \quad G(z) = G(s) |_{s = (z - 1)/T}",
    "With the forward difference and T = {in:T} s, G(z) has the numerator {out:numz} and the denominator {out:denz}.",
    DISC_STD + "The forward rule maps a continuous pole p to 1 + p T, so a stable G(s) can give an unstable G(z) "
    "when T is large.")

cap("ctrl_s_to_z_pole",
    "Maps a continuous pole s to the discrete pole z = e^(sT) of the system sampled every T seconds, in rectangular "
    "and polar form.",
    r"z = e^{s T} = e^{s_{re} T} \left( \cos s_{im} T + j \sin s_{im} T \right)",
    "Sampled every {in:T} s, the pole maps to z = {out:z_re} + j {out:z_im}, of magnitude {out:z_mag}.",
    "The pole s = {in:s_re} + j {in:s_im} maps to z = e^(sT): its magnitude e^(s_re T) = {out:z_mag} comes from the "
    "real part and its angle s_im T = {out:z_angle} rad from the imaginary part, which gives z = {out:z_re} + j "
    "{out:z_im}. A stable pole, with s_re < 0, lands inside the unit circle.")

cap("ctrl_discrete_step",
    "Runs the difference equation of a discrete transfer function G(z) with a step input and gives the output at "
    "sample k.",
    r"y[j] = \sum_{i=0}^{n} b_i u[j - i] - \sum_{i=1}^{n} a_i y[j - i]",
    "At sample {in:k} the step response of G(z) is {out:y}.",
    "The coefficients of G(z) are divided by the leading denominator coefficient, and the difference equation "
    "y[j] = sum of b_i u[j - i] minus sum of a_i y[j - i] is run from j = 0 with the step input held from sample 0. "
    "At sample k = {in:k} the output is {out:y}.")

cap("ctrl_tustin",
    "Discretizes G(s) by Tustin's bilinear rule: s is replaced by (2/T)(z - 1)/(z + 1) and the result is multiplied "
    "through by (z + 1)^n.",
    r"s = \frac{2}{T} \frac{z - 1}{z + 1}",
    "With Tustin's rule and T = {in:T} s, G(z) has the numerator {out:numz} and the denominator {out:denz}.",
    DISC_STD + "The bilinear rule maps the left half of the s-plane onto the inside of the unit circle, so "
    "stability is kept, while frequencies are compressed towards the Nyquist frequency.")

cap("ctrl_tustin_prewarp",
    "Discretizes G(s) by Tustin's rule with the constant chosen so that G(z) and G(s) agree exactly at the "
    "prewarping frequency w.",
    r"s = \frac{\omega}{\tan(\omega T / 2)} \frac{z - 1}{z + 1}",
    "With prewarping at {in:w} rad/s and T = {in:T} s, G(z) has the numerator {out:numz} and the denominator "
    "{out:denz}.",
    DISC_STD + "Prewarping replaces 2/T by w/tan(w T/2) with w = {in:w} rad/s, so the frequency response of G(z) "
    "matches that of G(s) exactly at w.")

cap("ctrl_zoh_first_order",
    "Gives the zero-order-hold equivalent b/(z - a) of the first-order lag K/(tau s + 1) in closed form.",
    r"G(z) = \frac{b}{z - a} , \quad a = e^{-T / \tau} , \quad b = K (1 - a)",
    "Held and sampled every {in:T} s, K/(tau s + 1) becomes {out:b}/(z - {out:a}).",
    "The continuous pole -1/tau maps to the discrete pole a = e^(-T/tau) = {out:a} for T = {in:T} s and tau = "
    "{in:tau} s. The numerator b = K (1 - a) = {out:b} keeps the DC gain {in:K}, so the held system settles where "
    "the continuous one does.")

cap("ctrl_c2d_zoh",
    "Discretizes G(s) with a zero-order hold: the exponential of the augmented matrix [[A, B], [0, 0]] T gives the "
    "discrete state-space model, whose transfer function is returned.",
    r"G(z) = (1 - z^{-1}) \fn{Z} \left\{ \frac{G(s)}{s} \right\}",
    "With a zero-order hold and T = {in:T} s, G(z) has the numerator {out:numz} and the denominator {out:denz}.",
    DISC_STD + "The zero-order hold keeps the input constant between samples, so G(z) reproduces the step "
    "response of G(s) exactly at the sampling instants.",
    cond={})

# ---- Estimation ------------------------------------------------------------------------------

cap("ctrl_kalman_scalar_step",
    "Runs one predict-and-update step of the Kalman filter for the scalar model x[k+1] = a x[k] + w, z = x + v: the "
    "prediction, the gain, and the estimate and variance after the new measurement.",
    r"\hat{x}^- = a \hat{x} , \quad P^- = a^2 P + q , \quad K = \frac{P^-}{P^- + r} , \quad "
    r"\hat{x}^+ = \hat{x}^- + K (z - \hat{x}^-)",
    "The measurement {in:z} moves the estimate from the prediction {out:x_pred} to {out:x_post}, with gain "
    "{out:gain}.",
    "The previous estimate {in:x} with variance {in:P} is predicted to {out:x_pred} with variance {out:P_pred}, "
    "which adds the process noise q = {in:q}. Against the measurement noise r = {in:r} this gives the gain "
    "{out:gain}, so the measurement {in:z} moves the estimate to {out:x_post} and the variance falls to "
    "{out:P_post}.",
    cond={"P, q >= 0": r"P , q >= 0"})

cap("ctrl_discrete_kalman_gain",
    "Finds the steady-state Kalman gain of a discrete system from the stabilizing solution of the filter's "
    "Riccati equation, solved by Hewer's iteration on the dual problem.",
    r"P = A P A^T - A P C^T (C P C^T + R)^{-1} C P A^T + Q , \quad K = P C^T (C P C^T + R)^{-1}",
    "The steady-state Kalman gain is {out:K}, with prior error covariance {out:P_prior}.",
    "In steady state the prior error covariance P = {out:P_prior} solves the filter's Riccati equation for the "
    "process noise covariance Q = [{in:Q}] and the measurement noise variance R = {in:R}. The gain K = P C^T (C P C^T + R)^-1 = {out:K} "
    "weighs each new measurement against the prediction.",
    cond={"(A, C) observable": None, "Q positive definite": None})

cap("ctrl_kalman_scalar_steady",
    "Finds the steady-state variances and gain of the scalar Kalman filter for x[k+1] = a x[k] + w, z = c x + v, "
    "from the positive root of the scalar Riccati equation.",
    r"c^2 P^2 + (r - a^2 r - q c^2) P - q r = 0 , \quad K = \frac{c P}{c^2 P + r}",
    "In steady state the filter's gain is {out:gain}, with prior variance {out:P_prior}.",
    "The prior variance settles at the positive root P = {out:P_prior} of the scalar Riccati equation for a = "
    "{in:a}, c = {in:c}, q = {in:q} and r = {in:r}. The steady gain is then {out:gain}, and after each update the "
    "variance is {out:P_post}.",
    cond={"q, r > 0": r"q , r > 0"})

cap("ctrl_kalman_bucy",
    "Finds the steady-state Kalman-Bucy filter gain of a continuous system from the filter's algebraic Riccati "
    "equation, solved as the dual LQR problem by Newton-Kleinman iteration.",
    r"A P + P A^T - P C^T V^{-1} C P + W = 0 , \quad L = P C^T V^{-1}",
    "The Kalman-Bucy gain is {out:L}, and the estimator poles are {out:poles}.",
    "The steady error covariance P = {out:P} solves the filter's Riccati equation for the process noise covariance "
    "W = [{in:W}] and the measurement noise variance V = {in:V}. The gain L = P C^T / V = {out:L} places the poles of the estimation "
    "error, the eigenvalues of A - L C, at {out:poles}.",
    cond={"(A, C) observable": None, "W positive definite": None})

# ---- Frequency response ------------------------------------------------------------------------

cap("ctrl_bandwidth",
    "Finds the -3 dB bandwidth of a stable, strictly proper transfer function exactly, as the smallest positive "
    "root of 2 |N(jw)|^2 - G(0)^2 |D(jw)|^2.",
    r"\left|G(j\omega_b)\right| = \frac{\left|G(0)\right|}{\sqrt{2}}",
    "The gain falls 3 dB below its DC value {out:dc_gain} at {out:wb}.",
    "The DC gain of G(s) is {out:dc_gain}. The bandwidth is the lowest frequency at which |G(jw)| has fallen to "
    "|G(0)|/sqrt(2), which is 3 dB below the DC gain: {out:wb}.")

cap("ctrl_bandwidth_second",
    "Gives the -3 dB bandwidth of the standard second-order system wn^2/(s^2 + 2 zeta wn s + wn^2) in closed form.",
    r"\omega_b = \omega_n \sqrt{1 - 2 \zeta^2 + \sqrt{4 \zeta^4 - 4 \zeta^2 + 2}}",
    "With zeta = {in:zeta} and wn = {in:wn} rad/s the bandwidth is {out:wb}.",
    "The magnitude |G(jw)| of the standard second-order system falls to 1/sqrt(2) at w_b = wn sqrt(1 - 2 zeta^2 + "
    "sqrt(4 zeta^4 - 4 zeta^2 + 2)). For zeta = {in:zeta} and wn = {in:wn} rad/s this is {out:wb}.")

cap("ctrl_bode_point",
    "Evaluates a proper transfer function at s = jw by complex arithmetic and gives its magnitude, the magnitude in "
    "dB and the phase.",
    r"G(j\omega) = \frac{N(j\omega)}{D(j\omega)} , \quad \left|G\right|_{dB} = 20 \log_{10} \left|G(j\omega)\right|",
    "At {in:w} rad/s the gain is {out:magnitude} ({out:magnitude_db} dB) and the phase {out:phase_deg} degrees.",
    "Evaluating N(s) and D(s) at s = j{in:w} gives G(jw) with magnitude {out:magnitude}, or {out:magnitude_db} dB, "
    "and phase {out:phase_deg} degrees. The phase is the principal value in (-180, 180], so a phase beyond -180 "
    "degrees is shown as positive.",
    cond={"proper G(s)": None, "not a pole on the imaginary axis": None})

cap("ctrl_first_order_freq",
    "Evaluates the first-order lag K/(tau s + 1) at s = jw: its magnitude, the magnitude in dB and the phase.",
    r"G(j\omega) = \frac{K}{1 + j \omega \tau} , \quad \left|G\right| = \frac{K}{\sqrt{1 + \omega^2 \tau^2}} , "
    r"\quad \angle G = -\atan \omega \tau",
    "At {in:w} rad/s the lag has gain {out:magnitude} ({out:magnitude_db} dB) and phase {out:phase_deg} degrees.",
    "For K = {in:K} and tau = {in:tau} s, the lag at w = {in:w} rad/s has the gain K/sqrt(1 + (w tau)^2) = "
    "{out:magnitude}, or {out:magnitude_db} dB, and its phase -atan(w tau) = "
    "{out:phase_deg} degrees.")

cap("ctrl_second_order_freq",
    "Evaluates the standard second-order system wn^2/(s^2 + 2 zeta wn s + wn^2) at s = jw: its magnitude, the "
    "magnitude in dB and the phase.",
    r"G(j\omega) = \frac{\omega_n^2}{\omega_n^2 - \omega^2 + j 2 \zeta \omega_n \omega}",
    "At {in:w} rad/s the system has gain {out:magnitude} ({out:magnitude_db} dB) and phase {out:phase_deg} degrees.",
    "With zeta = {in:zeta} and wn = {in:wn} rad/s, the denominator at s = j{in:w} is wn^2 - w^2 + j 2 zeta wn w. The "
    "gain is {out:magnitude}, or {out:magnitude_db} dB, and the phase {out:phase_deg} degrees; the phase passes -90 "
    "degrees exactly at w = wn.")

cap("ctrl_hinf_norm",
    "Finds the H-infinity norm of a stable transfer function, the peak of |G(jw)|, exactly from the stationary "
    "points of |N(jw)|^2/|D(jw)|^2 and w = 0.",
    r"\|G\|_{\infty} = \sup_{\omega >= 0} \left|G(j\omega)\right|",
    "The peak gain of G(s) is {out:hinf} ({out:hinf_db} dB), reached at {out:w_peak}.",
    "The H-infinity norm is the largest gain of G(jw) over all frequencies. The candidates are w = 0 and the "
    "positive frequencies where |G(jw)|^2 is stationary; the largest value among them is {out:hinf}, or "
    "{out:hinf_db} dB, at {out:w_peak}.",
    cond={"stable": None, "proper": None, "peak at a finite frequency": None})

cap("ctrl_h2_norm",
    "Finds the H2 norm of a stable, strictly proper transfer function from the Lyapunov equation of its "
    "controllable canonical form, solved in exact fractions.",
    r"\|G\|_2^2 = \frac{1}{2\pi} \int_{-\infty}^{\infty} \left|G(j\omega)\right|^2 d\omega = C W_c C^T",
    "The H2 norm of G(s) is {out:h2}, its square {out:h2_squared}.",
    "The squared H2 norm is the energy of the impulse response, the integral of |G(jw)|^2 over all frequencies "
    "divided by 2 pi. From the controllability Gramian of a realisation it is C W_c C^T = {out:h2_squared}, so the "
    "norm is {out:h2}.",
    cond={"stable": None, "strictly proper": None})

cap("ctrl_resonant_peak",
    "Gives the resonant peak Mr of the standard second-order system, in ratio and in dB, and the frequency wr at "
    "which it occurs.",
    r"M_r = \frac{1}{2 \zeta \sqrt{1 - \zeta^2}} , \quad \omega_r = \omega_n \sqrt{1 - 2 \zeta^2}",
    "With zeta = {in:zeta} the gain peaks at {out:Mr} ({out:Mr_db} dB), at {out:wr}.",
    "Below zeta = 1/sqrt(2) the magnitude of wn^2/(s^2 + 2 zeta wn s + wn^2) has a maximum above 1. For zeta = "
    "{in:zeta} and wn = {in:wn} rad/s it is Mr = 1/(2 zeta sqrt(1 - zeta^2)) = {out:Mr}, or {out:Mr_db} dB, at "
    "wr = wn sqrt(1 - 2 zeta^2) = {out:wr}.")

# ---- Identification ----------------------------------------------------------------------------

cap("ctrl_log_decrement",
    "Estimates the damping ratio from two peaks of a decaying oscillation n cycles apart, by the logarithmic "
    "decrement.",
    r"\delta = \frac{1}{n} \ln \frac{x_1}{x_n} , \quad \zeta = \frac{\delta}{\sqrt{4 \pi^2 + \delta^2}}",
    "Peaks of {in:x1} and {in:xn}, {in:n} {cycle|cycles} apart, give the damping ratio {out:zeta}.",
    "The peaks fall from {in:x1} to {in:xn} over {in:n} {cycle|cycles}, so each cycle shrinks the amplitude by the "
    "logarithmic decrement delta = ln(x1/xn)/n = {out:delta}. The damping ratio is delta/sqrt(4 pi^2 + delta^2) = "
    "{out:zeta}.",
    cond={"n >= 1": r"n >= 1"})

cap("ctrl_fopdt_smith",
    "Fits a first-order-plus-dead-time model K e^(-theta s)/(tau s + 1) to a step response from the times at which "
    "it reaches 28.3 % and 63.2 % of its change (Smith's method).",
    r"\tau = \frac{3}{2} (t_{63} - t_{28}) , \quad \theta = t_{63} - \tau , \quad K = \frac{\Delta y}{\Delta u}",
    "The step response fits K = {out:K}, tau = {out:tau} and theta = {out:theta}.",
    "The response reaches 28.3 % of its change at {in:t28} s and 63.2 % at {in:t63} s. Smith's method takes tau = "
    "1.5 (t63 - t28) = {out:tau} and theta = t63 - tau = {out:theta}, and the gain is the output change over the "
    "input step, {in:dy}/{in:du} = {out:K}.")

cap("ctrl_identify_second_order",
    "Fits a standard second-order model to a measured step response: the gain from the final value, the damping "
    "ratio from the overshoot and the natural frequency from the time of the peak.",
    r"\zeta = \frac{-\ln M_p}{\sqrt{\pi^2 + \ln^2 M_p}} , \quad \omega_n = \frac{\pi}{t_p \sqrt{1 - \zeta^2}}",
    "The response fits a second-order model with K = {out:K}, zeta = {out:zeta} and wn = {out:wn}.",
    "The response settles at {in:y_final} for a step of {in:A}, so the gain is {out:K}. Its peak {in:y_peak} "
    "overshoots by {out:PO} %, which gives the damping ratio {out:zeta}, and a peak at {in:t_peak} s then gives the "
    "natural frequency {out:wn}.",
    cond={"0 < overshoot < 100 %": r"0 < \id{PO} < 100 \, \fn{%}"})

# ---- Modelling ---------------------------------------------------------------------------------

cap("ctrl_dc_motor",
    "Builds the transfer function from armature voltage to speed of a DC motor from its inertia, friction, torque "
    "constant, resistance and inductance.",
    r"\frac{\Omega(s)}{V(s)} = \frac{K_t}{(J s + b)(L s + R) + K_t^2}",
    "The motor's speed transfer function is {out:num}/{out:den}, with a DC gain of {out:dc_gain} rad/s per volt.",
    "Combining the armature circuit L di/dt + R i = v - Kt w with the shaft J dw/dt + b w = Kt i gives the "
    "numerator {out:num} and the denominator {out:den}, highest power first. Its poles are {out:poles}, and a "
    "constant voltage makes the motor turn at {out:dc_gain} rad/s per volt.",
    cond={"J, Kt, R, L > 0": r"J , K_t , R , L > 0"})

# ---- Optimal control ---------------------------------------------------------------------------

cap("ctrl_lqr",
    "Finds the continuous-time LQR gain from the stabilizing solution of the algebraic Riccati equation, by "
    "Newton-Kleinman iteration from a stabilizing start.",
    r"A^T P + P A - P B R^{-1} B^T P + Q = 0 , \quad K = R^{-1} B^T P",
    "The optimal state feedback is u = -K x with K = {out:K}; the closed-loop poles are {out:poles}.",
    "The gain minimises the integral of x^T Q x + R u^2 for the weights Q = [{in:Q}] and R = {in:R}. The Riccati "
    "solution is P = {out:P}, so K = B^T P / R = {out:K}, and A - B K has the poles {out:poles}.",
    cond={"(A, B) controllable": None, "Q symmetric positive definite": None})

cap("ctrl_dlqr",
    "Finds the discrete-time LQR gain from the stabilizing solution of the discrete Riccati equation, by Hewer's "
    "iteration from a stabilizing start.",
    r"P = A^T P A - A^T P B (R + B^T P B)^{-1} B^T P A + Q , \quad K = (R + B^T P B)^{-1} B^T P A",
    "The optimal state feedback is u[k] = -K x[k] with K = {out:K}; the closed-loop poles are {out:poles}, inside "
    "the unit circle.",
    "The gain minimises the sum of x[k]^T Q x[k] + R u[k]^2 over all steps for the weights Q = [{in:Q}] and R = "
    "{in:R}. The discrete Riccati solution is P = {out:P}, so K = (R + B^T P B)^-1 B^T P A = {out:K}, and A - B K "
    "has the poles {out:poles}, inside the unit circle as a stable discrete loop needs.",
    cond={"(A, B) controllable": None, "Q symmetric positive definite": None})

cap("ctrl_scalar_lqr",
    "Solves the LQR problem of the first-order system dx/dt = a x + b u in closed form: the positive root of the "
    "scalar Riccati equation, the gain and the closed-loop pole.",
    r"2 a P - \frac{b^2 P^2}{r} + q = 0 , \quad K = \frac{b P}{r} , \quad s = a - b K",
    "The optimal feedback u = -K x has K = {out:K} and moves the pole to {out:pole}.",
    "For a = {in:a}, b = {in:b} and the weights q = {in:q} and r = {in:r}, the positive root of 2 a P - b^2 P^2/r + "
    "q = 0 is P = {out:P}. The gain K = b P/r = {out:K} places the closed-loop pole at a - b K = {out:pole}, always "
    "in the left half plane.",
    cond={"q, r > 0": r"q , r > 0"})

# ---- PID tuning --------------------------------------------------------------------------------

ZN_TABLE = ("Kp = {out:Kp}, Ti = {out:Ti} s and Td = {out:Td} s, which are the parallel gains Ki = Kp/Ti = "
            "{out:Ki} and Kd = Kp Td = {out:Kd}.")

cap("ctrl_pid_closed_loop",
    "Forms the closed-loop characteristic polynomial of a plant under PID control, s D(s) + (Kd s^2 + Kp s + Ki) "
    "N(s), and finds its roots and whether all lie in the left half plane.",
    r"1 + C(s) G(s) = 0 , \quad C(s) = K_p + \frac{K_i}{s} + K_d s",
    "Under this PID controller the closed-loop poles are {out:poles}; stable: {out:stable}.",
    "Multiplying 1 + C(s) N(s)/D(s) = 0 through by s D(s) gives the characteristic polynomial {out:char_poly}, "
    "highest power first. Its roots, the closed-loop poles, are {out:poles}; the largest real part is "
    "{out:max_real_part}, so the loop is stable: {out:stable}.",
    cond={"strictly proper plant G(s) = num/den, 1 to 9 coefficients per list": None,
          "controller C(s) = Kp + Ki/s + Kd s": r"C(s) = K_p + \frac{K_i}{s} + K_d s"})

cap("ctrl_cohen_coon",
    "Tunes a P, PI or PID controller for a first-order-plus-dead-time process by the Cohen-Coon formulas, which "
    "depend on the ratio r = theta/tau.",
    r"K_p = \frac{1}{K} \frac{\tau}{\theta} \left( \frac{4}{3} + \frac{\theta}{4 \tau} \right) , \quad "
    r"T_i = \theta \frac{32 + 6 \theta / \tau}{13 + 8 \theta / \tau} , \quad T_d = \frac{4 \theta}{11 + 2 \theta / \tau}",
    "Cohen-Coon tuning gives the {in:controller} settings Kp = {out:Kp}, Ti = {out:Ti} s and Td = {out:Td} s.",
    "For the process gain K = {in:K}, the time constant tau = {in:tau} s and the dead time theta = {in:theta} s, "
    "the Cohen-Coon formulas for a {in:controller} controller give " + ZN_TABLE,
    cond={"K, tau, theta > 0": r"K , \tau , \theta > 0"})

cap("ctrl_pi_pole_placement",
    "Chooses the PI gains that give a first-order plant K/(tau s + 1) the closed-loop characteristic polynomial "
    "s^2 + 2 zeta wn s + wn^2, by matching coefficients.",
    r"\tau s^2 + (1 + K K_p) s + K K_i = \tau (s^2 + 2 \zeta \omega_n s + \omega_n^2)",
    "The PI gains Kp = {out:Kp} and Ki = {out:Ki} give the closed loop zeta = {in:zeta} and wn = {in:wn} rad/s.",
    "Under PI control the closed loop of K/(tau s + 1) has the characteristic polynomial tau s^2 + (1 + K Kp) s + K "
    "Ki. Matching it to tau (s^2 + 2 zeta wn s + wn^2) for zeta = {in:zeta} and wn = {in:wn} rad/s gives Kp = "
    "(2 zeta wn tau - 1)/K = {out:Kp} and Ki = tau wn^2/K = {out:Ki}.",
    cond={"plant K/(tau s + 1) with K != 0": r"G(s) = \frac{K}{\tau s + 1} , \quad K != 0",
          "tau, zeta, wn > 0": r"\tau , \zeta , \omega_n > 0"})

cap("ctrl_pid_parallel_to_standard",
    "Converts the parallel PID gains Kp, Ki, Kd into the standard form Kp (1 + 1/(Ti s) + Td s).",
    r"T_i = \frac{K_p}{K_i} , \quad T_d = \frac{K_d}{K_p}",
    "The parallel gains correspond to Ti = {out:Ti} s and Td = {out:Td} s.",
    "Writing Kp + Ki/s + Kd s as Kp (1 + 1/(Ti s) + Td s) with Kp = {in:Kp} gives the integral time Ti = Kp/Ki = "
    "{out:Ti} s and the derivative time Td = Kd/Kp = {out:Td} s.")

cap("ctrl_pid_standard_to_parallel",
    "Converts the standard PID form Kp (1 + 1/(Ti s) + Td s) into the parallel gains Kp, Ki, Kd.",
    r"K_i = \frac{K_p}{T_i} , \quad K_d = K_p T_d",
    "The standard form corresponds to the parallel gains Ki = {out:Ki} and Kd = {out:Kd}.",
    "Expanding Kp (1 + 1/(Ti s) + Td s) with Kp = {in:Kp}, Ti = {in:Ti} s and Td = {in:Td} s gives Kp + Ki/s + Kd s "
    "with the integral gain Ki = Kp/Ti = {out:Ki} and the derivative gain Kd = Kp Td = {out:Kd}.")

cap("ctrl_simc_pi",
    "Tunes a PI controller for a first-order-plus-dead-time process by Skogestad's SIMC rule, with the desired "
    "closed-loop time constant tau_c equal to the dead time unless it is given.",
    r"K_p = \frac{\tau}{K \, (\tau_c + \theta)} , \quad T_i = \min(\tau , 4 (\tau_c + \theta))",
    "SIMC tuning gives the PI settings Kp = {out:Kp} and Ti = {out:Ti} s.",
    "For the process gain K = {in:K}, the time constant tau = {in:tau} s and the dead time theta = {in:theta} s, "
    "the SIMC rule gives Kp = tau/(K (tau_c + theta)) = {out:Kp} and Ti = min(tau, 4 (tau_c + theta)) = {out:Ti} s, "
    "which is the integral gain Ki = {out:Ki}.",
    cond={"K, tau, theta > 0": r"K , \tau , \theta > 0", "tau_c > 0 when given": r"\tau_c > 0"})

cap("ctrl_zn_from_plant",
    "Finds the ultimate gain and period of a plant from its phase crossover, where the phase of G(jw) is -180 "
    "degrees, and applies the Ziegler-Nichols ultimate-cycle table.",
    r"K_u = \frac{1}{\left|G(j\omega_{pc})\right|} , \quad P_u = \frac{2 \pi}{\omega_{pc}} , \quad "
    r"K_p = 0.6 K_u , \quad T_i = \frac{P_u}{2} , \quad T_d = \frac{P_u}{8}",
    "The plant oscillates at the gain {out:Ku} with the period {out:Pu} s, which gives the {in:controller} settings "
    "Kp = {out:Kp}, Ti = {out:Ti} s and Td = {out:Td} s.",
    "The phase of G(jw) crosses -180 degrees where the imaginary part of N(jw) times the conjugate of D(jw) "
    "vanishes. There the loop would oscillate at the ultimate gain Ku = {out:Ku} with the period Pu = {out:Pu} s, "
    "and the Ziegler-Nichols table for a {in:controller} controller gives " + ZN_TABLE,
    cond={"proper plant G(s) = num/den, 1 to 9 coefficients per list": None,
          "the phase of G(jw) crosses -180 degrees at exactly one frequency": None})

cap("ctrl_zn_reaction",
    "Tunes a P, PI or PID controller from the process reaction curve (gain K, apparent dead time L and time "
    "constant T) by the Ziegler-Nichols table.",
    r"K_p = \frac{1.2 T}{K L} , \quad T_i = 2 L , \quad T_d = 0.5 L",
    "The reaction-curve table gives the {in:controller} settings Kp = {out:Kp}, Ti = {out:Ti} s and Td = {out:Td} "
    "s.",
    "For a process of gain K = {in:K} whose step response shows the dead time L = {in:L} s and the time constant "
    "T = {in:T} s, the Ziegler-Nichols reaction-curve table for a {in:controller} controller gives " + ZN_TABLE,
    cond={"K, L, T > 0": r"K , L , T > 0"})

cap("ctrl_zn_ultimate",
    "Tunes a P, PI or PID controller from the ultimate gain and the period of the sustained oscillation by the "
    "Ziegler-Nichols ultimate-cycle table.",
    r"K_p = 0.6 K_u , \quad T_i = \frac{P_u}{2} , \quad T_d = \frac{P_u}{8}",
    "The ultimate-cycle table gives the {in:controller} settings Kp = {out:Kp}, Ti = {out:Ti} s and Td = {out:Td} "
    "s.",
    "A loop that oscillates steadily at the gain Ku = {in:Ku} with the period Pu = {in:Pu} s is tuned by the "
    "Ziegler-Nichols table for a {in:controller} controller to " + ZN_TABLE)

# ---- Root locus --------------------------------------------------------------------------------

cap("ctrl_arrival_angle",
    "Finds the angle at which the root locus of 1 + K G(s) = 0 arrives at a complex zero of G(s), by the angle "
    "criterion at that zero.",
    r"\theta_a = 180 \fn{°} + \sum_j \angle(z_0 - p_j) - \sum_{i} \angle(z_0 - z_i)",
    "The locus arrives at the zero {out:zero} at {out:arrival_deg} degrees.",
    "At the complex zero z0 = {out:zero} the angle criterion requires the angles from all poles minus those from "
    "the other zeros to make 180 degrees. The branch therefore arrives at z0 at {out:arrival_deg} degrees, "
    "measured from the positive real axis.",
    cond={"exactly one complex zero pair": None, "same-sign leading coefficients": None})

cap("ctrl_departure_angle",
    "Finds the angle at which the root locus of 1 + K G(s) = 0 leaves a complex pole of G(s), by the angle "
    "criterion at that pole.",
    r"\theta_d = 180 \fn{°} + \sum_{i} \angle(p_0 - z_i) - \sum_{j} \angle(p_0 - p_j)",
    "The locus leaves the pole {out:pole} at {out:departure_deg} degrees.",
    "At the complex pole p0 = {out:pole} the angle criterion requires the angles from all zeros minus those from "
    "the other poles to make 180 degrees. The branch therefore leaves p0 at {out:departure_deg} degrees, measured "
    "from the positive real axis.",
    cond={"exactly one complex pole pair": None, "same-sign leading coefficients": None})

cap("ctrl_locus_asymptotes",
    "Gives the asymptotes of the root locus for large gains: their number, their real-axis intercept (the centroid) "
    "and their angles, from the degrees and leading coefficients of N(s) and D(s).",
    r"\sigma_a = \frac{\sum p_j - \sum z_i}{n - m} , \quad \theta_k = \frac{(2 k + 1) 180 \fn{°}}{n - m}",
    "The locus has {out:n_asymptotes} asymptotes from the centroid {out:centroid}, at the angles {out:angles_deg} "
    "degrees.",
    "With n poles and m zeros, n - m = {out:n_asymptotes} branches go to infinity along straight lines. They meet "
    "the real axis at the centroid (sum of poles - sum of zeros)/(n - m) = {out:centroid} and leave it at the "
    "angles (2k + 1) 180/(n - m): {out:angles_deg} degrees.",
    cond={"more poles than zeros": r"n > m"})

cap("ctrl_breakaway_points",
    "Finds where branches of the root locus leave or join the real axis, from the real roots of N D' - N' D = 0 at "
    "which the gain K = -D(s)/N(s) is positive.",
    r"\frac{dK}{ds} = 0 , \quad K(s) = -\frac{D(s)}{N(s)} \quad \Rightarrow \quad N D' - N' D = 0",
    "The locus has {out:count} breakaway or break-in {point|points}, at {out:points}.",
    "On the real axis the gain K = -D(s)/N(s) is stationary where branches meet and split. The real roots of "
    "N D' - N' D with a positive gain are {out:points}, with the gains {out:gains}.",
    cond={"proper G(s)": None})

cap("ctrl_locus_gain_at_point",
    "Applies the magnitude and angle criteria of the root locus at a test point s0: the gain that the magnitude "
    "criterion gives there and how far the angle of G(s0) is from 180 degrees.",
    r"K = \frac{\left|D(s_0)\right|}{\left|N(s_0)\right|} , \quad \angle G(s_0) = \pm 180 \fn{°}",
    "At the test point with real part {in:s_re} and imaginary part {in:s_im} the magnitude criterion gives K = "
    "{out:K}; the angle misses 180 degrees by {out:angle_error_deg} degrees.",
    "The test point is on the locus when G(s0) has the angle 180 degrees; its angle is "
    "{out:angle_deg} degrees, {out:angle_error_deg} degrees away. The gain that would place a closed-loop pole "
    "there is |D(s0)|/|N(s0)| = {out:K}.",
    cond={"s0 neither a pole nor a zero": None})

# ---- Stability ---------------------------------------------------------------------------------

cap("ctrl_lyapunov",
    "Solves the continuous Lyapunov equation A^T P + P A + Q = 0 exactly, as a linear system in fractions, and "
    "tells whether the solution is positive definite.",
    r"A^T P + P A + Q = 0",
    "The Lyapunov equation has the solution P = {out:P}; positive definite: {out:positive_definite}.",
    "The unique solution of A^T P + P A + Q = 0 for the given A and Q is P = {out:P}. "
    "With a positive definite Q, P is positive definite exactly when A is stable; here positive definite: "
    "{out:positive_definite}.",
    cond={"A stable": None, "Q symmetric": r"Q = Q^T"})

cap("ctrl_discrete_lyapunov",
    "Solves the discrete Lyapunov equation A^T P A - P + Q = 0 exactly, as a linear system in fractions, and tells "
    "whether the solution is positive definite.",
    r"A^T P A - P + Q = 0",
    "The discrete Lyapunov equation has the solution P = {out:P}; positive definite: {out:positive_definite}.",
    "The unique solution of A^T P A - P + Q = 0 for the given A and Q is P = {out:P}. "
    "With a positive definite Q, P is positive definite exactly when every eigenvalue of A lies inside the unit "
    "circle; here positive definite: {out:positive_definite}.",
    cond={"A Schur stable": None, "Q symmetric": r"Q = Q^T"})

cap("ctrl_stability_margins",
    "Finds the gain and phase margins of an open loop L(s) and their crossover frequencies, the crossovers being "
    "the positive real roots of |N(jw)|^2 - |D(jw)|^2 and of Im(N(jw) conj D(jw)). A loop whose phase never crosses "
    "-180 degrees has an infinite gain margin, and one whose gain stays below 1 an infinite phase margin.",
    r"\id{GM} = \frac{1}{\left|L(j\omega_{pc})\right|} , \quad \id{PM} = 180 \fn{°} + \angle L(j\omega_{gc})",
    "The loop has a gain margin of {out:gm} ({out:gm_db} dB) and a phase margin of {out:pm_deg} degrees{<0:; the "
    "negative phase margin means that the closed loop is unstable|}; {out:note}.",
    "The phase of L(jw) reaches -180 degrees at {out:w_pc}, where the loop gain can change by the factor {out:gm} "
    "({out:gm_db} dB) before the closed loop reaches the limit of stability. The gain of L(jw) is 1 at {out:w_gc}, where the phase "
    "is {out:pm_deg} degrees above -180{<0:, that is below it, so the closed loop is unstable|; negative margins would "
    "mean an unstable closed loop}.",
    cond={"at most one gain crossover and at most one phase crossover": None})

cap("ctrl_jury_test",
    "Tests a polynomial in z for roots strictly inside the unit circle: first the three necessary conditions "
    "P(1) > 0, (-1)^n P(-1) > 0 and |a_0| < a_n, then the Schur-Cohn reduction in exact fractions.",
    r"P(1) > 0 , \quad (-1)^n P(-1) > 0 , \quad |a_0| < a_n , \quad q \leftarrow q - \frac{a_n}{a_0} \tilde{q}",
    "Every root of the polynomial lies inside the unit circle: {out:stable} ({out:condition}).",
    "The necessary conditions give P(1) = {out:P1} and (-1)^n P(-1) = {out:Pm1}, both of which must be positive, and "
    "the constant term must be smaller in size than the leading coefficient. A polynomial that fails one of them has "
    "a root on or outside the unit circle; otherwise the Schur-Cohn reduction lowers the degree step by step, and the "
    "polynomial is stable when every step keeps its leading coefficient above its last. Here: {out:condition}, so "
    "stable: {out:stable}.",
    cond={"the table is not singular": None})

cap("ctrl_nyquist",
    "Counts the encirclements of -1 by the Nyquist plot of K G(s) from the unstable poles of G(s) and of the closed "
    "loop 1 + K G(s), by the Nyquist criterion Z = N + P.",
    r"Z = N + P",
    "The Nyquist plot of K G(s) makes N = {out:N} net clockwise {encirclement|encirclements} of -1, and the closed "
    "loop has Z = {out:Z} unstable {pole|poles}.",
    "G(s) has P = {out:P} {pole|poles} in the right half plane, and the closed loop 1 + K G(s) with K = {in:K} has Z = "
    "{out:Z} of them. By the Nyquist criterion the plot encircles -1 clockwise N = Z - P = {out:N} {time|times}, a negative count "
    "meaning counter-clockwise encirclements; the closed loop is stable: {out:stable}.",
    cond={"no open-loop or closed-loop pole on the imaginary axis": None})

cap("ctrl_sensitivity_peak",
    "Finds the peak Ms of the sensitivity |1/(1 + L(jw))| of a stable closed loop exactly from its stationary "
    "points, and the modulus margin 1/Ms.",
    r"M_s = \max_{\omega} \left|\frac{1}{1 + L(j\omega)}\right| , \quad s_m = \frac{1}{M_s}",
    "The peak sensitivity is {out:Ms} ({out:Ms_db} dB) at {out:w_ms}; the modulus margin is {out:sm}.",
    "The sensitivity 1/(1 + L(jw)) is largest at {out:w_ms}, where it reaches Ms = {out:Ms}, or {out:Ms_db} dB. Its "
    "inverse, the modulus margin {out:sm}, is the shortest distance of the Nyquist plot from -1.",
    cond={"closed loop stable": None, "strictly proper L(s)": None})

cap("ctrl_pole_stability",
    "Finds the roots of a characteristic polynomial and classes the system as asymptotically stable, marginally "
    "stable or unstable from their real parts.",
    r"D(s) = 0 , \quad \Re p_i < 0 \quad \Leftrightarrow \quad \text{asymptotically stable}",
    "The poles are {out:poles}, so the system is {out:stability}.",
    "The roots of the polynomial are {out:poles}; the largest real part is {out:max_real_part}. A system is "
    "asymptotically stable when every pole has a negative real part and marginally stable with simple poles on the "
    "imaginary axis, so this one is {out:stability}.",
    cond={"degree 1 or more": None})

cap("ctrl_stable_gain_range",
    "Finds the range of loop gains K > 0 for which the closed loop 1 + K G(s) = 0 is stable, from the gains at "
    "which a closed-loop pole crosses the imaginary axis, each interval checked by a Routh array.",
    r"D(j\omega) + K N(j\omega) = 0 , \quad K_{min} < K < K_{max}",
    "The closed loop is stable for gains from {out:K_min} to {out:K_max}.",
    "A closed-loop pole reaches the imaginary axis where D(jw) + K N(jw) = 0; the critical gain K_max = {out:K_max} "
    "puts a pole pair at plus or minus j {out:w_cross}. Between {out:K_min} and {out:K_max} the Routh array shows "
    "every closed-loop pole in the left half plane.",
    cond={"one bounded interval of stable positive gains": None})

cap("ctrl_routh_hurwitz",
    "Builds the Routh array of a characteristic polynomial in exact fractions and counts the sign changes of its "
    "first column, the number of roots in the right half plane.",
    r"r_{k , j} = \frac{r_{k-1 , 1} r_{k-2 , j+1} - r_{k-2 , 1} r_{k-1 , j+1}}{r_{k-1 , 1}}",
    "The first column of the Routh array is {out:first_column}, so {out:rhp_roots} {root lies|roots lie} in the "
    "right half plane.",
    "Each row of the Routh array follows from the two above it. The first column is {out:first_column}; its "
    "{out:rhp_roots} sign {change is the root|changes are the roots} with a positive real part, so the system is stable: {out:stable}.",
    cond={"no zero in the first column (special cases are refused)": None})

# ---- State space -------------------------------------------------------------------------------

cap("ctrl_state_feedback_poles",
    "Finds the closed-loop characteristic polynomial and poles of a system under the state feedback u = -K x, from "
    "the matrix A - B K.",
    r"\det(s I - A + B K) = 0",
    "Under the feedback u = -K x the closed-loop poles are {out:poles}; stable: {out:stable}.",
    "The feedback u = -K x with K = [{in:K}] changes the state matrix to A - B K, whose characteristic polynomial is "
    "{out:char_poly}. Its roots, the closed-loop poles, are {out:poles}, so the closed loop is stable: "
    "{out:stable}.",
    cond={"single input": None})

cap("ctrl_ctrb_gramian",
    "Finds the controllability Gramian of a stable system from its Lyapunov equation, solved in exact fractions.",
    r"A W_c + W_c A^T + B B^T = 0",
    "The controllability Gramian is {out:Wc}; the system is controllable: {out:controllable}.",
    "The Gramian W_c = integral of e^(At) B B^T e^(A^T t) dt solves A W_c + W_c A^T + B B^T = 0; here W_c = "
    "{out:Wc}. It measures how much input energy each direction of the state needs, and it is nonsingular exactly "
    "when the system is controllable: {out:controllable}.",
    cond={"A stable": None})

cap("ctrl_controllability",
    "Builds the controllability matrix [B, A B, ..., A^(n-1) B] and finds its rank exactly, by elimination in "
    "fractions.",
    r"W_c = \mat{B & A B & \cdots & A^{n-1} B} , \quad \rank W_c = n",
    "The controllability matrix has rank {out:rank}, so the system is controllable: {out:controllable}.",
    "The columns B, A B, ... of the controllability matrix {out:Wc} are the directions the input can reach. Its "
    "rank is {out:rank} and its determinant {out:det_Wc}; the system is controllable when the rank equals the "
    "number of states: {out:controllable}.",
    cond={"single input": None})

cap("ctrl_tf_to_ss",
    "Writes a proper transfer function in controllable canonical form: the denominator is made monic, the first row "
    "of A holds its negated coefficients, and C and D come from the numerator.",
    r"\dot{x} = A x + B u , \quad y = C x + D u , \quad A = \mat{-a_1 & \cdots & -a_n \\ & I & 0}",
    "In controllable canonical form the system has A = {out:A}, B = {out:B}, C = {out:C} and D = {out:D}.",
    "After the denominator is divided by its leading coefficient, its other coefficients, negated, fill the first "
    "row of A = {out:A}, with ones below the diagonal. The input enters the first state, B = {out:B}; the feedthrough "
    "is D = {out:D}, and C = {out:C} holds the numerator less D times the denominator.",
    cond={"proper G(s)": None})

cap("ctrl_ss_dc_gain",
    "Gives the DC gain G(0) = D - C A^-1 B of a state-space model, by an exact linear solve.",
    r"G(0) = D - C A^{-1} B",
    "The DC gain of the state-space model is {out:dc_gain}.",
    "At s = 0 the transfer function C (sI - A)^-1 B + D becomes D - C A^-1 B. Solving A x = B exactly and forming "
    "D - C x gives the DC gain {out:dc_gain}.",
    cond={"A nonsingular": r"\det A != 0"})

cap("ctrl_deadbeat_gain",
    "Finds the state feedback that places every closed-loop pole of a discrete system at z = 0, by Ackermann's "
    "formula with alpha(z) = z^n, so that any initial state is driven to zero in n steps.",
    r"K = \mat{0 & \cdots & 0 & 1} W_c^{-1} A^n",
    "The deadbeat gain is K = {out:K}.",
    "With the desired characteristic polynomial z^n, Ackermann's formula gives K = [0 ... 0 1] Wc^-1 A^n = {out:K}. "
    "Under u = -K x every pole of A - B K is at the origin, so the state reaches zero after as many steps as it has "
    "entries.",
    cond={"(A, B) controllable": None})

cap("ctrl_ss_eigenvalues",
    "Finds the characteristic polynomial of a state matrix by the Faddeev-LeVerrier recursion and its roots, the "
    "eigenvalues, which are the poles of the system.",
    r"\det(\lambda I - A) = 0",
    "The eigenvalues of A are {out:eigenvalues}; stable: {out:stable}.",
    "The characteristic polynomial of A is {out:char_poly}. Its roots, the eigenvalues {out:eigenvalues}, are the "
    "poles of the system; the largest real part is {out:max_real_part}, so the system is stable: {out:stable}.",
    cond={"A square, at most 6 x 6": None})

cap("ctrl_obsv_gramian",
    "Finds the observability Gramian of a stable system from its Lyapunov equation, solved in exact fractions.",
    r"A^T W_o + W_o A + C^T C = 0",
    "The observability Gramian is {out:Wo}; the system is observable: {out:observable}.",
    "The Gramian W_o = integral of e^(A^T t) C^T C e^(At) dt solves A^T W_o + W_o A + C^T C = 0; here W_o = "
    "{out:Wo}. It measures how strongly each direction of the state shows in the output, and it is nonsingular "
    "exactly when the system is observable: {out:observable}.",
    cond={"A stable": None})

cap("ctrl_observability",
    "Builds the observability matrix [C; C A; ...; C A^(n-1)] and finds its rank exactly, by elimination in "
    "fractions.",
    r"W_o = \mat{C \\ C A \\ \vdots \\ C A^{n-1}} , \quad \rank W_o = n",
    "The observability matrix has rank {out:rank}, so the system is observable: {out:observable}.",
    "The rows C, C A, ... of the observability matrix {out:Wo} tell how the state shows in the output and its "
    "derivatives. Its rank is {out:rank} and its determinant {out:det_Wo}; the system is observable when the rank "
    "equals the number of states: {out:observable}.",
    cond={"single output": None})

cap("ctrl_observer_gain",
    "Finds the observer gain L that gives the estimation error the desired characteristic polynomial, by "
    "Ackermann's formula on the dual system (A^T, C^T).",
    r"\det(s I - A + L C) = \alpha(s) , \quad L^T = \fn{acker}(A^T , C^T , \alpha)",
    "The observer gain is L = {out:L}.",
    "The estimation error of the observer dx/dt = A x + B u + L (y - C x) evolves with A - L C. Placing its poles "
    "at the roots of the polynomial [{in:alpha}] is pole placement for the dual pair (A^T, C^T), which gives L = {out:L}.",
    cond={"(A, C) observable": None})

cap("ctrl_ackermann",
    "Finds the state-feedback gain that gives A - B K a desired characteristic polynomial, by Ackermann's formula "
    "in exact fractions.",
    r"K = \mat{0 & \cdots & 0 & 1} W_c^{-1} \alpha(A)",
    "The gain K = {out:K} gives the closed loop the characteristic polynomial [{in:alpha}].",
    "Ackermann's formula evaluates the desired polynomial alpha = [{in:alpha}] at the matrix A and takes the last row "
    "of the inverse controllability matrix: K = [0 ... 0 1] Wc^-1 alpha(A) = {out:K}. Under u = -K x the poles of "
    "A - B K are the roots of alpha.",
    cond={"(A, B) controllable": None})

cap("ctrl_ss_response",
    "Finds the state at time t of a system started at x0 under a constant input u, from the exponential of the "
    "augmented matrix [[A, B u], [0, 0]] t.",
    r"x(t) = e^{A t} x_0 + \int_0^t e^{A (t - \tau)} B u \, d\tau",
    "At t = {in:t} s the state is {out:x}.",
    "The state is the free response e^(At) x0 from x0 = [{in:x0}] plus the forced response to the constant input u = "
    "{in:u}. Both come from one exponential of the augmented matrix, which gives x({in:t}) = {out:x}.",
    cond={"|A| t <= 40": r"\left\|A\right\| t <= 40"})

cap("ctrl_state_transition",
    "Finds the state-transition matrix e^(At) by scaling and squaring with a Taylor series.",
    r"\Phi(t) = e^{A t} = \sum_{k=0}^{\infty} \frac{(A t)^k}{k!}",
    "The state-transition matrix at t = {in:t} s is {out:Phi}.",
    "The state-transition matrix takes the free state from time 0 to time t: x(t) = e^(At) x(0). For t = {in:t} s "
    "it is {out:Phi}, computed from the Taylor series of a scaled matrix that is then squared back.",
    cond={"|A| t <= 40": r"\left\|A\right\| t <= 40"})

cap("ctrl_ss_to_tf",
    "Finds the transfer function of a state-space model by the Faddeev-LeVerrier recursion in exact fractions.",
    r"G(s) = C (s I - A)^{-1} B + D",
    "The state-space model has the transfer function {out:num}/{out:den}.",
    "The Faddeev-LeVerrier recursion gives the characteristic polynomial of A, the denominator {out:den}, together "
    "with the adjugate of sI - A, from which C adj(sI - A) B + D det(sI - A) gives the numerator {out:num}, both "
    "highest power first.",
    cond={"A square, at most 6 x 6": None})

# ---- Steady-state error and time delay -----------------------------------------------------------

cap("ctrl_error_constants",
    "Finds the type of an open loop G(s), its static error constant of that type and the steady-state error of the "
    "unity-feedback loop for a step, ramp or parabola.",
    r"e_{ss} = \lim_{s \to 0} \frac{s R(s)}{1 + G(s)} , \quad K_N = \lim_{s \to 0} s^N G(s)",
    "For a {in:input} input the loop's steady-state error is {out:ess}.",
    "G(s) has {out:system_type} poles at the origin, so it is of type {out:system_type}, and its static error "
    "constant of that type is {out:K_static}. In unity feedback a {in:input} input then leaves the steady-state "
    "error {out:ess}.",
    cond={"closed loop stable": None, "proper G(s)": None, "type at least the input's order": None})

cap("ctrl_pade",
    "Approximates the time delay e^(-theta s) by a rational function of order n whose Taylor series matches the "
    "delay's to order 2n.",
    r"e^{-\theta s} \approx \frac{\sum_{k=0}^{n} c_k (-\theta s)^k}{\sum_{k=0}^{n} c_k (\theta s)^k} , \quad "
    r"c_k = \frac{(2n - k)! n!}{(2n)! k! (n - k)!}",
    "The order-{in:n} Pade approximation of the delay is {out:num}/{out:den}.",
    "The approximation of e^(-theta s) for theta = {in:theta} s has the numerator {out:num} and the denominator "
    "{out:den}, highest power first. The numerator mirrors the denominator with alternating signs, so the gain is 1 "
    "at every frequency, like the delay itself.",
    cond={"1 <= n <= 6": r"1 <= n <= 6"})

# ---- Time response -----------------------------------------------------------------------------

cap("ctrl_damping_from_overshoot",
    "Finds the damping ratio of a standard second-order system from its overshoot, by inverting OS = exp(-zeta pi/"
    "sqrt(1 - zeta^2)), and the angle of its poles.",
    r"\zeta = \frac{-\ln \id{OS}}{\sqrt{\pi^2 + \ln^2 \id{OS}}}",
    "An overshoot of {in:OS} needs the damping ratio {out:zeta}.",
    "The overshoot of the standard second-order step response is exp(-zeta pi/sqrt(1 - zeta^2)). Solving it for "
    "the overshoot {in:OS} gives zeta = {out:zeta}, which puts the poles at {out:pole_angle_deg} degrees from the "
    "negative real axis.")

cap("ctrl_true_settling_time",
    "Finds the exact time after which the standard second-order step response stays within the band around its "
    "final value, by locating the last extremum outside the band and bisecting to the last crossing.",
    r"T_s = \min \left\{ t : \left|y(\tau) - 1\right| <= \delta \text{ for all } \tau >= t \right\}",
    "The step response settles for good after {out:Ts}.",
    "The response of the underdamped system with zeta = {in:zeta} and wn = {in:wn} rad/s swings about its final "
    "value with extrema at multiples of pi/wd. Its last extremum outside the band is number {out:last_extremum}, "
    "and after it the response last leaves the band at {out:Ts}.",
    cond={"0 < band < 50 %": r"0 < \delta < 50 \, \fn{%}"})

cap("ctrl_final_value_theorem",
    "Finds the final value of y(t) from its Laplace transform Y(s) by the final value theorem, after checking that "
    "the limit exists.",
    r"y(\infty) = \lim_{s \to 0} s Y(s)",
    "The signal settles at {out:final_value}.",
    "With at most one pole at the origin and every other pole in the open left half plane, y(t) has a limit, and "
    "the final value theorem gives it as s Y(s) at s = 0: {out:final_value}.",
    cond={"at most one pole at the origin": None, "all other poles in the open left half plane": None})

cap("ctrl_initial_value_theorem",
    "Finds the value and the slope of y(t) at t = 0+ from its Laplace transform Y(s), by long division in powers of "
    "1/s.",
    r"y(0^+) = \lim_{s \to \infty} s Y(s) , \quad \dot{y}(0^+) = \lim_{s \to \infty} s (s Y(s) - y(0^+))",
    "The signal starts at {out:y0} with the slope {out:dy0}.",
    "Dividing the numerator by the denominator in powers of 1/s gives Y(s) = y(0+)/s + y'(0+)/s^2 + ..., so the "
    "initial value theorem gives y(0+) = {out:y0} and the initial slope y'(0+) = {out:dy0}.",
    cond={"Y(s) strictly proper": None})

cap("ctrl_mass_spring_damper",
    "Finds the natural frequency, damping ratio, damped frequency and static gain of the mass-spring-damper "
    "m x'' + c x' + k x = F.",
    r"\omega_n = \sqrt{\frac{k}{m}} , \quad \zeta = \frac{c}{2 \sqrt{k m}}",
    "The mass-spring-damper has wn = {out:wn} and zeta = {out:zeta}: it is {out:damping}.",
    "For m = {in:m} kg, c = {in:c} N s/m and k = {in:k} N/m, the natural frequency is sqrt(k/m) = {out:wn} and the "
    "damping ratio c/(2 sqrt(k m)) = {out:zeta}, so the system is {out:damping} and oscillates at {out:wd}. A "
    "steady force F moves the mass by F/k, a static gain of {out:dc_gain} m/N.")

cap("ctrl_second_order_params",
    "Finds the natural frequency, damping ratio and damping class of a second-order denominator a2 s^2 + a1 s + a0 "
    "by comparing it with s^2 + 2 zeta wn s + wn^2.",
    r"\omega_n = \sqrt{\frac{a_0}{a_2}} , \quad \zeta = \frac{a_1}{2 \sqrt{a_0 a_2}}",
    "The denominator has wn = {out:wn} and zeta = {out:zeta}: it is {out:damping}.",
    "Dividing the denominator by its leading coefficient and comparing it with s^2 + 2 zeta wn s + wn^2 gives wn = "
    "{out:wn} and zeta = {out:zeta}. The system is {out:damping}, with the decay rate zeta wn = {out:sigma} and the "
    "damped frequency {out:wd}; the numerator {in:K} gives a DC gain of {out:dc_gain}.",
    cond={"a0/a2 > 0": r"\frac{a_0}{a_2} > 0", "a1/a2 >= 0": r"\frac{a_1}{a_2} >= 0"})

cap("ctrl_peak_time",
    "Gives the time of the first peak of the standard second-order step response, the first zero of its impulse "
    "response after t = 0.",
    r"T_p = \frac{\pi}{\omega_d} , \quad \omega_d = \omega_n \sqrt{1 - \zeta^2}",
    "The step response peaks at {out:Tp}.",
    "The underdamped response with zeta = {in:zeta} and wn = {in:wn} rad/s oscillates at the damped frequency "
    "wd = wn sqrt(1 - zeta^2) = {out:wd}. Its first peak comes half a period after the step, at pi/wd = {out:Tp}.")

cap("ctrl_percent_overshoot",
    "Gives the overshoot of the standard second-order step response from the damping ratio, in percent and as a "
    "fraction, and the angle of the poles.",
    r"\id{PO} = 100 e^{-\zeta \pi / \sqrt{1 - \zeta^2}}",
    "With zeta = {in:zeta} the step response overshoots by {out:PO} %.",
    "The step response peaks at t = pi/wd, where it exceeds the final value by exp(-zeta pi/sqrt(1 - zeta^2)). For "
    "zeta = {in:zeta} that is {out:Mp} of the final value, or {out:PO} %; the poles lie at {out:pole_angle_deg} "
    "degrees from the negative real axis.")

cap("ctrl_closed_loop_first_order_p",
    "Finds the closed loop of a first-order plant K/(tau s + 1) under proportional control Kp: its DC gain, time "
    "constant, pole and the steady-state error to a unit step.",
    r"T(s) = \frac{K K_p}{\tau s + 1 + K K_p} , \quad e_{ss} = \frac{1}{1 + K K_p}",
    "The closed loop has the time constant {out:tau_cl} and leaves a steady-state error of {out:ess}.",
    "Proportional control with Kp = {in:Kp} gives T(s) = K Kp/(tau s + 1 + K Kp): the pole moves to {out:pole} and "
    "the time constant falls to {out:tau_cl}. The DC gain is {out:dc_gain_cl}, so a unit step leaves the error "
    "{out:ess}, which only a larger gain can shrink.",
    cond={"1 + K Kp > 0": r"1 + K K_p > 0"})

cap("ctrl_rise_time_second",
    "Gives the rise times of the underdamped standard second-order step response: 0 to 100 % in closed form and 10 "
    "to 90 % by bisection on the response.",
    r"T_{r} = \frac{\pi - \fn{arccos} \zeta}{\omega_d} , \quad T_{10\fn{-}90} = t_{90} - t_{10}",
    "The 10-90 % rise time is {out:Tr_10_90}; the 0-100 % rise time is {out:Tr_0_100}.",
    "For zeta = {in:zeta} and wn = {in:wn} rad/s the response first reaches its final value at (pi - arccos zeta)/wd "
    "= {out:Tr_0_100}. It passes 10 % at {out:t10} and 90 % at {out:t90}, so the 10-90 % rise time is "
    "{out:Tr_10_90}.")

cap("ctrl_second_order_from_poles",
    "Finds the natural frequency, damping ratio, peak time, settling time and overshoot of a second-order system "
    "from its pole pair -sigma plus or minus j wd.",
    r"\omega_n = \sqrt{\sigma^2 + \omega_d^2} , \quad \zeta = \frac{\sigma}{\omega_n} , \quad T_p = \frac{\pi}{\omega_d} "
    r", \quad T_s = \frac{4}{\sigma}",
    "Poles at -{in:sigma} plus or minus j {in:wd} give wn = {out:wn}, zeta = {out:zeta} and {out:PO} % overshoot.",
    "The poles -{in:sigma} plus or minus j {in:wd} lie at the distance wn = {out:wn} from the origin, with damping "
    "ratio sigma/wn = {out:zeta}. The step response peaks at pi/wd = {out:Tp}, overshoots by {out:PO} % and settles "
    "within 2 % after 4/sigma = {out:Ts}.")

cap("ctrl_settling_time",
    "Gives the settling time of the underdamped standard second-order system by the rule of thumb 4/(zeta wn) for "
    "a 2 % band or 3/(zeta wn) for 5 %, and the time at which the envelope of the response enters the band.",
    r"T_s = \frac{4}{\zeta \omega_n} \; (2 \, \fn{%}) , \quad T_s = \frac{3}{\zeta \omega_n} \; (5 \, \fn{%})",
    "The response settles within the band after about {out:Ts}.",
    "The response decays with the envelope e^(-zeta wn t)/sqrt(1 - zeta^2), of time constant {out:time_constant}. "
    "The rule of thumb for the band {in:band} gives the settling time {out:Ts}, while the envelope itself enters "
    "the band at {out:Ts_envelope}.",
    cond={"band 2 % or 5 %": None})

cap("ctrl_first_order_step",
    "Gives the step response of the first-order system K/(tau s + 1) at time t, the fraction of the final value "
    "reached and the final value.",
    r"y(t) = K A \left( 1 - e^{-t / \tau} \right)",
    "At t = {in:t} s the response is {out:y}, {out:fraction} of its final value {out:y_final}.",
    "The response of K/(tau s + 1) to a step rises as 1 - e^(-t/tau) towards the final value {out:y_final}. With "
    "tau = {in:tau} s it has reached the fraction {out:fraction} at t = {in:t} s, so y = {out:y}; after one time "
    "constant the fraction is always 63.2 %.",
    cond={"K and A not zero": r"K != 0 , \quad A != 0"})

cap("ctrl_fopdt_step",
    "Gives the step response of a first-order-plus-dead-time process K e^(-theta s)/(tau s + 1) at time t.",
    r"y(t) = K A \left( 1 - e^{-(t - \theta) / \tau} \right) , \quad t >= \theta",
    "At t = {in:t} s the dead-time process has the output {out:y}.",
    "The output does not move until the dead time theta = {in:theta} s has passed and then rises like a first-order "
    "lag with tau = {in:tau} s towards K = {in:K} times the step. At t = {in:t} s it has reached {out:y}.")

cap("ctrl_second_order_step",
    "Gives the step response of the standard second-order system K wn^2/(s^2 + 2 zeta wn s + wn^2) at time t, in "
    "the closed form of its damping case.",
    r"y(t) = K \left( 1 - e^{-\zeta \omega_n t} \left( \cos \omega_d t + \frac{\zeta}{\sqrt{1 - \zeta^2}} \sin "
    r"\omega_d t \right) \right)",
    "At t = {in:t} s the step response is {out:y}, short of its final value by {out:error}.",
    "With zeta = {in:zeta} and wn = {in:wn} rad/s the system is solved in the closed form of its damping case. At "
    "t = {in:t} s the output is {out:y}, which leaves {out:error} to the final value.")

cap("ctrl_step_response",
    "Gives the step response of a proper transfer function at time t, from its controllable canonical form and "
    "the exponential of the augmented matrix [[A, B], [0, 0]] t.",
    r"y(t) = \fn{L}^{-1} \left\{ G(s) \frac{A}{s} \right\}",
    "At t = {in:t} s the step response of G(s) is {out:y}.",
    "G(s) is written in controllable canonical form, and one matrix exponential of the augmented matrix gives the "
    "state at time t under the step; the output at t = {in:t} s is {out:y}.",
    cond={"proper G(s)": None})

cap("ctrl_first_order_specs",
    "Gives the time and frequency specifications of the first-order system K/(tau s + 1): its time constant, rise "
    "time, settling times and bandwidth, from the exact crossing times of 1 - e^(-t/tau).",
    r"T_r = \tau \ln 9 , \quad T_{s,2\fn{%}} = \tau \ln 50 , \quad T_{s,5\fn{%}} = \tau \ln 20 , \quad \omega_b = \frac{1}{\tau}",
    "With tau = {in:tau} s the rise time is {out:rise_time} and the 2 % settling time {out:settling_time_2}.",
    "The step response of K/(tau s + 1) reaches 63.2 % of its final value after one time constant, {out:time_constant}. "
    "It rises from 10 % to 90 % in tau ln 9 = {out:rise_time}, stays within 2 % after tau ln 50 = "
    "{out:settling_time_2} and within 5 % after tau ln 20 = {out:settling_time_5}; its bandwidth is 1/tau = "
    "{out:bandwidth} and its DC gain {out:dc_gain}.")

# ---- Transfer functions ----------------------------------------------------------------------------

cap("ctrl_feedback_connection",
    "Reduces a feedback loop with the forward path G and the feedback path H to one transfer function, with "
    "negative or positive feedback.",
    r"T(s) = \frac{G}{1 \pm G H} = \frac{N_G D_H}{D_G D_H \pm N_G N_H}",
    "The closed loop is {out:num}/{out:den}.",
    "With G = N_G/D_G and H = N_H/D_H, the closed loop G/(1 + G H) is N_G D_H/(D_G D_H + N_G N_H), here the "
    "numerator {out:num} and the denominator {out:den}, highest power first. Common factors are kept, so a "
    "cancellation between the blocks stays visible.",
    cond={"G: each list holds 1 to 9 coefficients, not zero, denominator of degree 1 or more": None,
          "H: 1 to 9 coefficients per list, numerator and denominator not zero (H may be a constant)": None,
          "1 + G H (or 1 - G H for positive feedback) is not zero": r"1 \pm G H != 0",
          "common factors are not cancelled": None})

cap("ctrl_dc_gain",
    "Gives the DC gain G(0) of a transfer function and, after a stability check of its poles, the final value of "
    "its response to a step.",
    r"G(0) = \frac{N(0)}{D(0)} , \quad y(\infty) = A G(0)",
    "The DC gain is {out:dc_gain}, and a step settles at {out:final_value}.",
    "At s = 0 the transfer function is the ratio of the last coefficients of its numerator and denominator, "
    "{out:dc_gain}. Its poles are all in the left half plane, so the step response settles at the final value "
    "{out:final_value}.")

cap("ctrl_parallel_connection",
    "Reduces two transfer functions in parallel, whose outputs are added, to one transfer function.",
    r"G_1 + G_2 = \frac{N_1 D_2 + N_2 D_1}{D_1 D_2}",
    "The parallel connection is {out:num}/{out:den}.",
    "Adding G1 = N1/D1 and G2 = N2/D2 over the common denominator D1 D2 gives the numerator {out:num} and the "
    "denominator {out:den}, highest power first. Common factors are kept.",
    cond={"the two blocks do not cancel (G1 + G2 is not zero)": r"G_1 + G_2 != 0"})

cap("ctrl_poles_zeros",
    "Finds the zeros, poles and gain of a transfer function, writing it in zero-pole-gain form.",
    r"G(s) = k \frac{\prod_i (s - z_i)}{\prod_j (s - p_j)}",
    "G(s) has the zeros {out:zeros}, the poles {out:poles} and the gain {out:gain}.",
    "The roots of the numerator are the zeros {out:zeros} and the roots of the denominator the poles {out:poles}. "
    "The gain k = {out:gain} is the ratio of the leading coefficients, so G(s) = k times the product of (s - z) over "
    "the product of (s - p).")

cap("ctrl_series_connection",
    "Reduces two transfer functions in series (cascade) to one transfer function by multiplying the numerators and "
    "the denominators.",
    r"G_1 G_2 = \frac{N_1 N_2}{D_1 D_2}",
    "The series connection is {out:num}/{out:den}.",
    "The output of G1 drives G2, so the two multiply: the numerator is N1 N2 = {out:num} and the denominator D1 D2 "
    "= {out:den}, highest power first. Common factors are kept.")

cap("ctrl_tf_evaluate",
    "Evaluates a transfer function at a complex point s0 by Horner's scheme in complex arithmetic: its real and "
    "imaginary parts, magnitude and angle.",
    r"G(s_0) = \frac{N(s_0)}{D(s_0)} , \quad s_0 = s_{re} + j s_{im}",
    "At the point s0 with real part {in:s_re} and imaginary part {in:s_im}, G has the magnitude {out:magnitude} "
    "and the angle {out:angle_deg} degrees.",
    "Evaluating N and D by Horner's scheme at s0 gives G(s0) with the real part "
    "{out:G_re} and the imaginary part {out:G_im}, so its magnitude is {out:magnitude} and its angle "
    "{out:angle_deg} degrees.")
