// The application state: the view, the open page, its figures and the window state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kestro/action.h"
#include "kestro/app/renderer.h"
#include "kestro/app/runner.h"
#include "kestro/app/shell.h"
#include "kestro/compute.h"
#include "kestro/data.h"
#include "kestro/jobs.h"
#include "kestro/search.h"

namespace kestro {

struct LaunchSettings;

// ---- Application state ---------------------------------------------------------------

// A rectangle in window points.
struct Rect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    bool operator==(const Rect&) const = default;
};

// One row shown by a list of the frame.
struct ItemRow {
    std::string text;
    std::optional<std::string> action;
    std::string kind;
    bool selected = false;
    bool expanded = false;
    bool listed = true;
    // The row's rectangle in points (read by the state report).
    Rect rect{};
};

// What one frame showed, read by the next.
struct WindowState {
    std::vector<ItemRow> items;
    std::map<std::string, float> scroll_offsets;
    std::string layout;
    std::map<std::string, Rect> regions;
    bool one_at_a_time = false;
};

struct ScrollRequest {
    std::string area;
    std::uint8_t kind = 0;  // 0 by an amount, 1 to the top, 2 to the bottom
    float amount = 0;
};

enum class NavSetting : std::uint8_t { automatic, hidden, shown };

// One drawn image of a figure: the texture, the figure job in flight for it
// and the pixel width and theme of the image it holds (also recorded when
// drawing failed, so that a failing figure is not drawn again every frame).
struct FigureTexture {
    struct Drawn {
        std::uint32_t width = 0;
        bool dark = false;
        bool operator==(const Drawn&) const = default;
    };
    std::shared_ptr<const Texture> texture;
    std::optional<Drawn> in_flight;
    std::optional<Drawn> drawn;
};

// One figure of the answer shown, built from the compute job's FigureEntry.
struct PageFigure {
    FigureTexture tab;     // drawn by the figures tab
    FigureTexture window;  // drawn by the enlarged figure window
    std::string slug;
    std::string title;
    std::string caption;
    std::string svg;
    float width = 1;  // points, at least 1
    float height = 1;
};

// The capability page as the window holds it while it is open.
struct OpenPage {
    std::string key;
    std::string title;
    std::string topic;
    CapabilityPage page;
    std::vector<PageFigure> figures;
    std::optional<ComputedAnswer> answer;
    // The input that the last Set action wrote, taken by the inputs tab.
    std::optional<std::string> set_input;
    const NativeModel* model = nullptr;
    const CapData* cap_data = nullptr;
    std::size_t selected_figure = 0;
    bool computing = false;
    bool changed = false;
    std::uint8_t tab = 0;       // narrow layout: 0 inputs, 1 figures, 2 explanation
    std::uint8_t side_tab = 0;  // right column as tabs: 0 figures, 1 explanation
};

// What the central area shows: home, a model's overview (`model`) or an open
// capability page (`page`, owned by the view).
struct View {
    enum class Kind : std::uint8_t { home, model, capability };
    Kind kind = Kind::home;
    std::string model;
    std::shared_ptr<OpenPage> page;
};

// The state of the window, touched only on the window thread.
struct DesktopApp {
    // A state with its own job channel and every other field at its start value.
    DesktopApp();
    std::optional<std::size_t> history_cursor;
    std::optional<std::size_t> enlarged;
    std::optional<std::size_t> pending_enlarge;
    View view;
    // The job channel: every job thread sends on a copy of jobs_tx; the
    // window drains jobs_rx at the start of every frame.
    JobSender jobs_tx;
    JobReceiver jobs_rx;
    std::string search_text;
    std::string question;
    std::vector<std::string> history;
    std::string asked_question;
    std::vector<Action> ui_actions;
    WindowState window_state;
    WindowState last_window_state;
    std::optional<ScrollRequest> scroll_request;
    bool input_locked = false;
    // The reading of the last question that chose a capability, or the
    // notice of a question that no capability read.
    std::optional<QuestionReading> reading;
    std::optional<NotRead> not_read;
    std::optional<std::string> focus_input;
    // The inputs of the page open when a command handed a question to the
    // question reader: the reading's page takes their values where it shares
    // a symbol and the question gives none.
    std::vector<PageInput> carried_inputs;
    std::optional<std::pair<std::string, std::string>> reading_capability;
    std::pair<std::string, std::string> last_opened{"control_systems", ""};
    std::optional<Clock::time_point> last_edit;
    std::size_t search_cursor = 0;
    std::uint64_t question_generation = 0;
    std::uint64_t compute_generation = 0;
    bool dark_theme = true;
    bool focus_search = false;
    bool focus_ask = false;
    bool reading_in_flight = false;
    bool about_open = false;
    NavSetting nav_override = NavSetting::automatic;
    RendererKind renderer = RendererKind::none;

    // The window shell of this run.
    Shell* shell = nullptr;
    // The navigation panel's slide: the fraction shown (below 0 before the
    // first frame) and its width; the ask row's height of the last frame.
    float nav_fraction = -1;
    float nav_width = 280;
    float ask_row_height = 60;
    // Whether the ask box's text field had the keyboard focus in the last frame.
    bool ask_box_focused = false;
    // The question as the ask box's text field showed it at the end of the
    // last frame: a question changed since then by anything but the field
    // (a history step, an ask that emptied the box) is written into the field.
    std::string ask_field_text;
    // The interface scale: points per window point.
    float zoom = 1.0f;
    bool animations_frozen = false;
    Clock::time_point last_frame{};

    // The page flow and the actions.
    // A request that the navigation bring the row of (model id, key) into
    // view on its next frame; an empty key names the model's own row.
    std::optional<std::pair<std::string, std::string>> nav_reveal;
    // The instant of the frame being built (the clock run_frame is given);
    // edits made by actions are timed with it.
    Clock::time_point frame_time{};

    // The automation.
    // The step executor of a run driven by a plan (script, command or
    // control lines); none for a window that a person drives.
    std::optional<ScriptRunner> runner;
    // The picture of the window that this frame's input delivered (asked
    // for with the shell's screenshot request), or none.
    std::shared_ptr<const Image> frame_picture;
};

// Sets up the toolkit's context (fonts, zoom, theme and style), logs the
// window's opening, runs the crash test and builds the state.
DesktopApp create_app(const LaunchSettings& settings, RendererKind renderer, Shell& shell);

}  // namespace kestro
