// Application creation: the toolkit's context set up for the window, the
// crash test and the initial state.
#include <csignal>
#include <cstdlib>

#include "kestro/app/cli.h"
#include "kestro/app/crash.h"
#include "kestro/app/frame.h"
#include "kestro/app/renderer.h"
#include "kestro/app/runner.h"
#include "kestro/app/shell.h"
#include "kestro/app/state.h"
#include "kestro/app/theme.h"
#include "kestro/math.h"
#include "kestro/narrate.h"
#include "kz/panic.h"

namespace kestro {

DesktopApp::DesktopApp() {
    JobChannel channel = make_job_channel();
    jobs_tx = std::move(channel.sender);
    jobs_rx = std::move(channel.receiver);
}

DesktopApp create_app(const LaunchSettings& settings, RendererKind renderer, Shell& shell) {
    setup_fonts(ImGui::GetCurrentContext());
    // Theme: exactly "dark" or "light"; anything else keeps the dark start theme.
    bool dark = true;
    if (settings.theme == "light") dark = false;
    apply_theme(dark);
    const bool has_plan = settings.plan.kind != RunPlan::Kind::none;
    append_log("window open (renderer " + std::string(short_name(renderer)) + ")");

    if (const char* crash = std::getenv("KESTRO_CRASH_TEST")) {
        const std::string_view value = crash;
        if (value == "native") std::raise(SIGSEGV);
        if (value == "panic") kz::panic("crash test (KESTRO_CRASH_TEST=panic)");
    }

    DesktopApp app;
    app.pending_enlarge = settings.enlarge;
    app.input_locked = has_plan;
    app.focus_ask = !has_plan;
    app.dark_theme = dark;
    app.renderer = renderer;
    app.shell = &shell;
    // Zoom: the interface scale multiplies every size in points.
    if (settings.scale) app.zoom = *settings.scale;
    if (has_plan) freeze_animations(app);
    if (settings.plan.kind == RunPlan::Kind::script) exit_status_cell().store(1);

    // The runner of the plan: a script's steps, or the lines of standard
    // input read by the thread "control-input".
    if (settings.plan.kind == RunPlan::Kind::script && settings.plan.script) {
        app.runner = script_runner(*settings.plan.script, settings.plan.out, settings.plan.script->narration_settings);
    } else if (settings.plan.kind == RunPlan::Kind::control) {
        ControlChannel channel = make_control_channel();
        (void)start_control_input(std::move(channel.sender), shell.repaint_handle());
        // From the environment alone, which cannot be refused; relative
        // paths in the output folder.
        Outcome<NarrationSettings> read = read_narration_settings(std::nullopt, settings.plan.out);
        NarrationSettings narration = read.ok() ? std::move(read).value() : NarrationSettings{};
        if (!narration.cache) narration.cache = default_tts_cache(settings.plan.out);
        app.runner = control_runner(std::move(channel.receiver), settings.plan.out, std::move(narration));
    }

    // --open: a model id, or a model id and a capability key joined by "/".
    // The model alone shows its overview; a capability's page opens and
    // computes its worked example.
    if (settings.open) {
        const std::string_view open = *settings.open;
        const std::size_t slash = open.find('/');
        const std::string_view model = open.substr(0, slash);
        const std::string_view key = slash == std::string_view::npos ? std::string_view() : open.substr(slash + 1);
        if (!key.empty())
            open_capability(app, model, key, true);
        else if (model == "control_systems")
            app.view = View{View::Kind::model, "control_systems", nullptr};
    }
    // --ask: the question goes into the ask box and is asked at once.
    if (settings.ask) {
        app.question = *settings.ask;
        start_ask_job(app);
    }
    return app;
}

}  // namespace kestro
