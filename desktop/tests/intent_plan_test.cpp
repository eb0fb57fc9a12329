// English commands planned by the real program, one run each
// (`kestro --open model/capability --do "..." --plan`), under the X server of
// the test run: the plan the report line holds, what it says, or the
// refusal. The capability's worked example is computed before the command
// is planned, so values and answers are those a user sees.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "kz/json.h"
#include "program_run.h"

namespace {

using kestro::test::parsed;
using kestro::test::ProgramOutput;
using kestro::test::run_program;

// Each sentence gets its own folder under this root, named after the sentence, so runs share
// neither their output nor their data.
const kestro::test::ScratchRoot scratch_root("kestro-intent-plan-test");

// The constructor gives say and error empty defaults, so a table row can stop after its plan. The
// name, open and command pointers are kept as they are and must outlive the tests, which string
// literals do.
struct Sentence {
    Sentence(const char* name, const char* open, const char* command, std::vector<std::string> plan,
             std::string say = {}, std::string error = {})
        : name(name),
          open(open),
          command(command),
          plan(std::move(plan)),
          say(std::move(say)),
          error(std::move(error)) {}
    const char* name;
    const char* open;  // the capability open at the start; null for the home page
    const char* command;
    std::vector<std::string> plan;
    std::string say;    // the sentence said; empty: none
    std::string error;  // when not empty, the start of the refusal
};

class PlannedSentence : public ::testing::TestWithParam<Sentence> {};

// Runs the program once for a sentence and reads the first line it prints as JSON. A row with an
// error takes the refusal branch and returns early; the others compare the plan and the spoken
// sentence.
TEST_P(PlannedSentence, PlansWhatItSays) {
    const char* display = std::getenv("DISPLAY");
    // The program opens a window even when it only plans, so without a display the test is skipped
    // and not counted as failed.
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display";
    const Sentence& s = GetParam();
    const auto folder = scratch_root.folder(s.name);
    std::vector<std::string> args = {"--renderer", "gl", "--size", "640x480", "--out", (folder / "out").string()};
    // Without a capability the option is left out altogether, and the program starts on its home
    // page.
    if (s.open) args.insert(args.end(), {"--open", std::string("control_systems/") + s.open});
    // The command is one argument, blanks and quotes included, so it needs no shell quoting.
    args.insert(args.end(), {"--do", s.command, "--plan"});
    // Kept in a named string because the environment below holds only its c_str(), which must stay
    // valid until the program has run.
    const std::string data = (folder / "data").string();
    // The data folder lies inside the sentence's own folder, so the run does not touch the user's
    // data. Leak detection is turned off because a leak reported at exit would change the status
    // that is checked below.
    const ProgramOutput run =
        run_program(args, {{"XDG_DATA_HOME", data.c_str()}, {"ASAN_OPTIONS", "detect_leaks=0"}}, folder);
    // If the output has no line break, find gives npos and substr takes all of it.
    const std::string first = run.out.substr(0, run.out.find('\n'));
    const kz::json::Value line = parsed(first);
    // Output that is not a JSON object stops the test here with both streams shown, before any
    // member is looked up.
    ASSERT_TRUE(line.is_object()) << run.out << run.err;
    EXPECT_EQ(line.find("action")->as_string(), std::string("plan ") + s.command);
    if (!s.error.empty()) {
        EXPECT_EQ(run.status, 1);
        EXPECT_FALSE(line.find("ok")->as_bool()) << first;
        const kz::json::Value* error = line.find("error");
        ASSERT_TRUE(error && error->is_string()) << first;
        // Only the start is compared, so a row may end before a long tail: the refusal for "sing"
        // stops just where the help text begins.
        EXPECT_TRUE(error->as_string().starts_with(s.error)) << first;
        return;
    }
    EXPECT_EQ(run.status, 0) << first;
    ASSERT_TRUE(line.find("ok")->as_bool()) << first;
    std::vector<std::string> plan;
    for (const kz::json::Value& step : line.find("plan")->items()) plan.push_back(step.as_string());
    // Steps are compared as text, digits included: 2 Hz must come out as "set w
    // 12.566370614359172", which is 2 times 2 pi, not a rounded value.
    EXPECT_EQ(plan, s.plan) << first;
    const kz::json::Value* say = line.find("say");
    // A missing "say" reads as an empty string, so a row without a sentence also checks that
    // nothing is said.
    EXPECT_EQ(say ? say->as_string() : std::string(), s.say) << first;
    // With --plan the commands are only planned, and the report must say that they were not run.
    EXPECT_FALSE(line.find("runs")->as_bool());
}

// The sentences of the commands' rules: factors, lists and matrices, units,
// answers from the screen, help and two clauses.
const Sentence kSentences[] = {
    {"factor_reduce", "ctrl_lqr", "reduce R by a factor of 10", {"set R 0.1"}},
    {"factor_decrease", "ctrl_lqr", "decrease R by a factor of 10", {"set R 0.1"}},
    {"factor_lower", "ctrl_lqr", "lower R by a factor of 10", {"set R 0.1"}},
    {"factor_cut", "ctrl_lqr", "cut R by a factor of 10", {"set R 0.1"}},
    {"factor_increase", "ctrl_lqr", "increase R by a factor of 3", {"set R 3"}},
    {"factor_raise", "ctrl_lqr", "raise R by a factor of 3", {"set R 3"}},
    {"factor_change", "ctrl_lqr", "change R by a factor of 0.5", {"set R 0.5"}},
    {"factor_scale", "ctrl_lqr", "scale R by 0.5", {"set R 0.5"}},
    {"factor_multiply", "ctrl_lqr", "multiply R by 4", {"set R 4"}},
    {"factor_divide", "ctrl_lqr", "divide R by 4", {"set R 0.25"}},
    {"percent_increase", "ctrl_lqr", "increase R by 50%", {"set R 1.5"}},
    {"factor_double", "ctrl_lqr", "double R", {"set R 2"}},
    {"factor_halve", "ctrl_lqr", "halve R", {"set R 0.5"}},
    {"factor_bound", "ctrl_pade", "increase n by a factor of 4", {}, {}, "n would be 8, but it must be at most 6"},
    {"every_entry_halved", "ctrl_ackermann", "halve every entry of B", {"set B 0, 0.5"}},
    {"every_entry_added", "ctrl_dc_gain", "increase every coefficient of den by 2", {"set den 3, 5, 4"}},
    {"matrix_a_scaled", "ctrl_ackermann", "multiply A by 2", {"set A 0 2; 0 0"}},
    {"every_entry_of_a_number", "ctrl_lqr", "double every entry of R", {}, {}, "R is one number, not a list"},
    {"context_reason",
     "ctrl_first_order_step",
     "since the rig is slower than we thought, could you set the time constant to 3 s",
     {"set tau 3"}},
    {"context_statement_so", "ctrl_tustin", "our plant turned out slow, so please set T to 2 s", {"set T 2"}},
    {"context_purpose_wish",
     "ctrl_stability_margins",
     "for the report I need the gain margin in dB, what is it?",
     {},
     "The gain margin is -4.43697 dB."},
    {"context_with_a_value_kept", "ctrl_mass_spring_damper", "the mass is 3 kg, so compute", {"set m 3", "compute"}},
    {"time_at_level",
     "ctrl_first_order_specs",
     "how long does it take to settle within 5%?",
     {},
     "The 5 % settling time is 5.99146 s."},
    {"time_at_level_band",
     "ctrl_settling_time",
     "when does it settle within 2 percent?",
     {"set band 0.02"},
     "The settling time by the rule of thumb is 2 s."},
    {"pronoun_of_the_input_set",
     "ctrl_mass_spring_damper",
     "make the spring 8 N/m, then halve it",
     {"set k 8", "set k 4"}},
    {"pronoun_beside_another_input",
     "ctrl_second_order_step",
     "set zeta to 0.3 and make wn twice it",
     {},
     {},
     "\"make wn twice it\" may be meant against zeta"},
    {"open_loop_on_a_closed_loop_page",
     "ctrl_nyquist",
     "is the open loop stable?",
     {},
     {},
     "this page's stable (true when Z = 0) is the closed loop's"},
    {"list_commas", "ctrl_routh_hurwitz", "set coefficients to 1, 2, 3, 1", {"set coefficients 1, 2, 3, 1"}},
    {"list_brackets", "ctrl_bode_point", "set den to [1, 3, 2]", {"set den 1, 3, 2"}},
    {"matrix_brackets", "ctrl_lqr", "set A to [[0, 1], [-2, -3]]", {"set A 0 1; -2 -3"}},
    {"polynomial", "ctrl_bode_point", "set the denominator to s^2 + 3s + 2", {"set den 1, 3, 2"}},
    {"list_blanks", "ctrl_lqr", "set B to 0 1", {"set B 0, 1"}},
    {"list_then_clause", "ctrl_bode_point", "set den to 1, 3, 2 and compute", {"set den 1, 3, 2", "compute"}},
    {"unit_rad_s", "ctrl_bode_point", "set w to 10 rad/s", {"set w 10"}},
    {"unit_ms", "ctrl_tustin", "set T to 20 ms", {"set T 0.02"}},
    {"unit_hz", "ctrl_bode_point", "set the frequency to 2 Hz", {"set w 12.566370614359172"}},
    {"meaning_input_weight", "ctrl_lqr", "set the input weight to 2", {"set R 2"}},
    {"evaluate_what_hz", "ctrl_second_order_freq", "evaluate the response at 3 Hz", {"set w 18.84955592153876"}},
    {"evaluate_what_rad_s", "ctrl_second_order_freq", "evaluate the response at 4 rad/s", {"set w 4"}},
    {"evaluate_what_no_input",
     "ctrl_step_response",
     "evaluate the response at 3 Hz",
     {},
     {},
     "no time or frequency input of this page takes 3 Hz"},
    {"set_no_input",
     "ctrl_simc_pi",
     "set the derivative time to 2 s",
     {},
     {},
     "this page has no input \"derivative time\""},
    {"how_much_at_most",
     "ctrl_lead_max_phase",
     "how much lead does this give at most?",
     {},
     "The maximum phase lead is 53.1301 degrees."},
    {"how_much_we_get",
     "ctrl_lead_max_phase",
     "how much phase lead do we get?",
     {},
     "The maximum phase lead is 53.1301 degrees."},
    {"answer_db", "ctrl_bode_point", "what is the magnitude in dB?", {}, "The magnitude is 16.9897 dB."},
    {"answer_phase", "ctrl_bode_point", "what is the phase?", {}, "The phase is -135 degrees."},
    {"answer_stable", "ctrl_routh_hurwitz", "is it stable?", {}, "Yes, it is stable."},
    {"answer_system_stable", "ctrl_routh_hurwitz", "is the system stable?", {}, "Yes, it is stable."},
    {"answer_primary", "ctrl_lqr", "what is the answer?", {}, "The optimal gain is [1, 1.73205]."},
    {"step_size", "ctrl_first_order_step", "a step of 3", {"set A 3"}},
    {"step_size_none",
     "ctrl_second_order_step",
     "a step of 3",
     {},
     {},
     "this page takes no step size, so \"a step of 3\" sets nothing; its inputs are zeta, wn, t, K"},
    {"answer_poles_from_parts",
     "ctrl_specs_to_poles",
     "what are the poles",
     {},
     "The poles are -4 \u00b1 5.45751i (real part -4, imaginary part \u00b15.45751 rad/s)."},
    {"help_of_the_page",
     "ctrl_lqr",
     "help",
     {},
     "It understands: open a capability or a model (\"open the continuous-time LQR gain (Riccati equation)\"), set an "
     "input (\"set R to 2\", \"set B to 0, 1\"), change a number from its value on screen (\"double R\", \"make R a "
     "bit smaller\", \"increase R by 10%\", \"reduce R by a factor of 10\"), compute, reset to the worked example, "
     "search "
     "(\"search for compensators\"), choose a result, enlarge a figure (\"enlarge the second figure\"), next or "
     "previous figure, close, go home, switch to light or dark mode, show or hide the navigation, scroll, take a "
     "screenshot (\"take a screenshot of the figures\"), copy the answer, say a value on screen (\"what is the "
     "optimal gain?\") and ask a question in words."},
    {"rerun_value_by_unit", "ctrl_bode_point", "what about 10 rad/s?", {"set w 10"}},
    {"duty_before_be", "ctrl_second_order_step", "zeta must be 0.3", {"set zeta 0.3"}},
    {"need_before_setting", "ctrl_specs_to_poles", "I need a settling time of 2 s", {"set Ts 2"}},
    {"rate_changed_to_hertz", "ctrl_tustin", "raise the sampling rate to 200 Hz", {"set T 0.005"}},
    {"two_clauses_ambiguous",
     nullptr,
     "open tustin and set T to 0.2",
     {},
     {},
     "Nothing was done: in \"open tustin\", \"tustin\" fits more than one capability: Tustin (bilinear) "
     "discretization; Tustin discretization with frequency prewarping."},
    {"two_clauses_unread",
     "ctrl_lag_design",
     "double beta and sing",
     {},
     {},
     "Not understood: \"sing\" in \"double beta and sing\"; nothing was done. It understands: "},
    // Settings after "with" in a clause that opens a page are set there.
    {"open_with_settings",
     nullptr,
     "open ZN ultimate gain with Ku 8 and Pu 2 s",
     {"open control_systems/ctrl_zn_ultimate", "set Ku 8", "set Pu 2"}},
    {"open_with_matrices",
     nullptr,
     "open the continuous lqr with Q = eye(2) and R = 1",
     {"open control_systems/ctrl_lqr", "set Q 1 0; 0 1", "set R 1"}},
    {"open_with_words",
     nullptr,
     "open the bode point page with the magnitude plot",
     {"open control_systems/ctrl_bode_point"}},
    {"slip_mended", "ctrl_tustin", "shwo the figures", {"tab figures"}},
    // The one name holding the words outside its parentheses opens.
    {"open_routh", nullptr, "open the Routh page", {"open control_systems/ctrl_routh_hurwitz"}},
    // Symbols pasted from typeset text: a subscript, a minus sign, LaTeX.
    {"pasted_subscript", "ctrl_second_order_step", "\u03C9\u2099 = 3", {"set wn 3"}},
    {"pasted_minus", "ctrl_fopdt_step", "K = \u22123", {"set K -3"}},
    {"latex_greek", "ctrl_fopdt_step", "\\tau = 2", {"set tau 2"}},
    // Options said by their meaning; a controller the choice lacks is refused with the options.
    {"option_by_terms", "ctrl_zn_ultimate", "proportional-integral please", {"set controller PI"}},
    {"option_by_shape", "ctrl_error_constants", "use a constant-velocity input", {"set input ramp"}},
    {"option_lacking",
     "ctrl_cohen_coon",
     "switch to PD",
     {},
     {},
     "\"PD\" is not a choice of controller: it is one of P, PI, PID"},
    // Pages named by their method, with settings after "with" or by a verb of choosing.
    {"method_with_list",
     nullptr,
     "take me to Ackermann's formula with alpha 1, 6, 9",
     {"open control_systems/ctrl_ackermann", "set alpha 1, 6, 9"}},
    {"method_accented", nullptr, "the Pad\u00e9 approximation", {"open control_systems/ctrl_pade"}},
    {"method_chosen", "ctrl_tustin", "go with forward Euler", {"open control_systems/ctrl_forward_euler"}},
};

// The row's name becomes the test's name, so it has to be unique and may hold only letters, digits
// and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Commands, PlannedSentence, ::testing::ValuesIn(kSentences),
                         [](const ::testing::TestParamInfo<Sentence>& info) { return std::string(info.param.name); });

}  // namespace
