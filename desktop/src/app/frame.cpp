// The per-frame update: the input filter, the shortcuts, the toolkit's input,
// the window state of each frame, the debounce and the panels' frames.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>

#include "imgui_internal.h"
#include "kestro/app/crash.h"
#include "kestro/app/frame.h"
#include "kestro/app/panels.h"
#include "kestro/app/renderer.h"
#include "kestro/app/runner.h"
#include "kestro/app/shell.h"
#include "kestro/app/state.h"
#include "kestro/app/theme.h"

namespace kestro {

namespace {

constexpr float kTopBarHeight = 52;
constexpr float kNavMin = 230;
constexpr float kNavMax = 440;
constexpr auto kEditPause = std::chrono::milliseconds(350);
// The slide of the navigation panel takes the toolkit's usual animation time.
constexpr float kSlideSeconds = 1.0f / 12.0f;

ImVec4 vec(ImU32 color) { return ImGui::ColorConvertU32ToFloat4(color); }

bool has_ctrl(int mods) { return (mods & (GLFW_MOD_CONTROL | GLFW_MOD_SUPER)) != 0; }

// Margins of a panel frame: left, right, top, bottom.
struct Margin {
    float left, right, top, bottom;
};

// Begins one of the fixed borderless windows that stand for a panel.
bool begin_panel(const char* name, Rect rect, ImU32 fill, std::optional<ImU32> border, Margin margin) {
    ImGui::SetNextWindowPos(ImVec2(rect.left, rect.top));
    ImGui::SetNextWindowSize(ImVec2(std::max(0.0f, rect.right - rect.left), std::max(0.0f, rect.bottom - rect.top)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, border ? 1.0f : 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(margin.left, margin.top));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, vec(fill));
    ImGui::PushStyleColor(ImGuiCol_Border, vec(border.value_or(fill)));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                       ImGuiWindowFlags_NoFocusOnAppearing;
    const bool open = ImGui::Begin(name, nullptr, flags);
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(4);
    return open;
}

}  // namespace

RawEvent key_event(int key, bool down, int mods) {
    RawEvent e;
    e.kind = RawEvent::Kind::key;
    e.key = key;
    e.down = down;
    e.mods = mods;
    return e;
}
RawEvent text_event(unsigned codepoint) {
    RawEvent e;
    e.kind = RawEvent::Kind::text;
    e.codepoint = codepoint;
    return e;
}
RawEvent pointer_event(float x, float y) {
    RawEvent e;
    e.kind = RawEvent::Kind::pointer_moved;
    e.x = x;
    e.y = y;
    return e;
}
RawEvent pointer_left_event() {
    RawEvent e;
    e.kind = RawEvent::Kind::pointer_left;
    return e;
}
RawEvent button_event(int button, bool down, int mods) {
    RawEvent e;
    e.kind = RawEvent::Kind::button;
    e.button = button;
    e.down = down;
    e.mods = mods;
    return e;
}
RawEvent scroll_event(float x, float y) {
    RawEvent e;
    e.kind = RawEvent::Kind::scroll;
    e.x = x;
    e.y = y;
    return e;
}
RawEvent focus_event(bool focused) {
    RawEvent e;
    e.kind = RawEvent::Kind::focus;
    e.down = focused;
    return e;
}
RawEvent screenshot_event(std::shared_ptr<const Image> image) {
    RawEvent e;
    e.kind = RawEvent::Kind::screenshot;
    e.image = std::move(image);
    return e;
}

void raw_input_hook(const DesktopApp& app, RawInput& input) {
    if (!app.input_locked) return;
    std::erase_if(input.events, [](const RawEvent& e) { return e.kind != RawEvent::Kind::screenshot; });
    input.events.push_back(pointer_left_event());
    input.alt = input.ctrl = input.shift = input.super = false;
    input.hovered_files.clear();
    input.dropped_files.clear();
}

FrameKeys take_shortcuts(RawInput& input) {
    FrameKeys keys;
    std::erase_if(input.events, [&keys](const RawEvent& e) {
        if (e.kind != RawEvent::Kind::key || !e.down) return false;
        const bool enter = e.key == GLFW_KEY_ENTER || e.key == GLFW_KEY_KP_ENTER;
        if (enter) keys.enter = true;
        if (!has_ctrl(e.mods)) return false;
        if (e.key == GLFW_KEY_K) return keys.ctrl_k = true;
        if (e.key == GLFW_KEY_L) return keys.ctrl_l = true;
        if (enter) return keys.ctrl_enter = true;
        return false;
    });
    return keys;
}

bool take_ask_box_keys(DesktopApp& app, RawInput& input) {
    if (!app.ask_box_focused) return false;
    bool enter = false;
    std::erase_if(input.events, [&](const RawEvent& e) {
        if (e.kind != RawEvent::Kind::key || !e.down) return false;
        const bool plain = (e.mods & (GLFW_MOD_CONTROL | GLFW_MOD_SUPER)) == 0;
        if (e.key == GLFW_KEY_ENTER || e.key == GLFW_KEY_KP_ENTER) {
            // Shift+Enter stays for the text field, which starts a new line.
            if (!plain || (e.mods & GLFW_MOD_SHIFT) != 0) return false;
            return enter = true;
        }
        if (e.key == GLFW_KEY_UP && plain) {
            if (app.question.find('\n') != std::string::npos || app.history.empty()) return false;
            if (!app.question.empty() && !app.history_cursor) return false;
            const std::size_t at =
                app.history_cursor ? (*app.history_cursor > 0 ? *app.history_cursor - 1 : 0) : app.history.size() - 1;
            app.history_cursor = at;
            app.question = app.history[at];
            return true;
        }
        if (e.key == GLFW_KEY_DOWN && plain && app.history_cursor) {
            const std::size_t next = *app.history_cursor + 1;
            if (next < app.history.size()) {
                app.history_cursor = next;
                app.question = app.history[next];
            } else {
                app.history_cursor.reset();
                app.question.clear();
            }
            return true;
        }
        return false;
    });
    return enter;
}

void queue_question(DesktopApp& app, bool enter) {
    if (!enter) return;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    if (std::all_of(app.question.begin(), app.question.end(), blank)) return;
    app.ui_actions.push_back(act::Ask{app.question});
}

void map_keys(ImGuiIO& io) {
    const int keys[][2] = {
        {ImGuiKey_Tab, GLFW_KEY_TAB},
        {ImGuiKey_LeftArrow, GLFW_KEY_LEFT},
        {ImGuiKey_RightArrow, GLFW_KEY_RIGHT},
        {ImGuiKey_UpArrow, GLFW_KEY_UP},
        {ImGuiKey_DownArrow, GLFW_KEY_DOWN},
        {ImGuiKey_PageUp, GLFW_KEY_PAGE_UP},
        {ImGuiKey_PageDown, GLFW_KEY_PAGE_DOWN},
        {ImGuiKey_Home, GLFW_KEY_HOME},
        {ImGuiKey_End, GLFW_KEY_END},
        {ImGuiKey_Insert, GLFW_KEY_INSERT},
        {ImGuiKey_Delete, GLFW_KEY_DELETE},
        {ImGuiKey_Backspace, GLFW_KEY_BACKSPACE},
        {ImGuiKey_Space, GLFW_KEY_SPACE},
        {ImGuiKey_Enter, GLFW_KEY_ENTER},
        {ImGuiKey_Escape, GLFW_KEY_ESCAPE},
        {ImGuiKey_KeyPadEnter, GLFW_KEY_KP_ENTER},
        {ImGuiKey_A, GLFW_KEY_A},
        {ImGuiKey_C, GLFW_KEY_C},
        {ImGuiKey_V, GLFW_KEY_V},
        {ImGuiKey_X, GLFW_KEY_X},
        {ImGuiKey_Y, GLFW_KEY_Y},
        {ImGuiKey_Z, GLFW_KEY_Z},
    };
    for (const auto& [imgui_key, glfw_key] : keys) io.KeyMap[imgui_key] = glfw_key;
}

void feed_input(const RawInput& input, ImGuiIO& io) {
    io.KeyCtrl = input.ctrl;
    io.KeyShift = input.shift;
    io.KeyAlt = input.alt;
    io.KeySuper = input.super;
    io.MouseWheel = 0;
    io.MouseWheelH = 0;
    for (const RawEvent& e : input.events) {
        switch (e.kind) {
        case RawEvent::Kind::key:
            if (e.key >= 0 && e.key < IM_ARRAYSIZE(io.KeysDown)) io.KeysDown[e.key] = e.down;
            break;
        case RawEvent::Kind::text:
            if (e.codepoint > 0 && e.codepoint < 0x10000) io.AddInputCharacter(e.codepoint);
            break;
        case RawEvent::Kind::pointer_moved: io.MousePos = ImVec2(e.x, e.y); break;
        case RawEvent::Kind::pointer_left: io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX); break;
        case RawEvent::Kind::button:
            if (e.button >= 0 && e.button < IM_ARRAYSIZE(io.MouseDown)) io.MouseDown[e.button] = e.down;
            break;
        case RawEvent::Kind::scroll:
            io.MouseWheelH += e.x;
            io.MouseWheel += e.y;
            break;
        case RawEvent::Kind::focus: io.AddFocusEvent(e.down); break;
        case RawEvent::Kind::screenshot: break;
        }
    }
}

void record_region(WindowState& state, const std::string& name, Rect rect, Rect screen) {
    const Rect clipped{std::max(rect.left, screen.left), std::max(rect.top, screen.top),
                       std::min(rect.right, screen.right), std::min(rect.bottom, screen.bottom)};
    if (clipped.left < clipped.right && clipped.top < clipped.bottom) state.regions[name] = clipped;
}

std::optional<float> apply_scroll_request(DesktopApp& app, std::string_view area) {
    if (!app.scroll_request || app.scroll_request->area != area) return std::nullopt;
    const ScrollRequest request = std::move(*app.scroll_request);
    app.scroll_request.reset();
    switch (request.kind) {
    case 1: return 0.0f;
    case 2: return 10000000.0f;
    default: break;
    }
    const auto remembered = app.last_window_state.scroll_offsets.find(request.area);
    const float from = remembered == app.last_window_state.scroll_offsets.end() ? 0.0f : remembered->second;
    return std::max(0.0f, from + request.amount);
}

void remember_scroll_offset(DesktopApp& app, std::string_view area, float offset) {
    app.window_state.scroll_offsets[std::string(area)] = offset;
}

namespace {

// A figure image as the renderer takes it.
Image image_of(const RasterImage& raster) {
    Image image;
    image.width = static_cast<int>(std::min<std::uint32_t>(raster.width, INT32_MAX));
    image.height = static_cast<int>(std::min<std::uint32_t>(raster.height, INT32_MAX));
    image.rgba = raster.rgba;
    return image;
}

// The texture of figure `index` of the answer of `generation`, named with
// `which` of its images: "first" for the compute job's, "true" or "false"
// (enlarged or not) for a figure job's.
std::shared_ptr<const Texture> figure_texture(DesktopApp& app, std::uint64_t generation, std::uint64_t index,
                                              std::string_view which, const RasterImage& raster) {
    if (app.shell == nullptr) return nullptr;
    const std::string name =
        "fig-" + std::to_string(generation) + "-" + std::to_string(index) + "-" + std::string(which);
    return upload_figure_textures(*app.shell, name, image_of(raster));
}

void apply_reading(DesktopApp& app, ReadingJob& message) {
    if (message.generation != app.question_generation) return;
    app.reading_in_flight = false;
    app.asked_question = std::move(message.question);
    if (QuestionReading* reading = std::get_if<QuestionReading>(&message.result)) {
        app.not_read.reset();
        app.reading = std::move(*reading);
        const std::string model = app.reading->capability.model_id;
        const std::string key = app.reading->capability.key;
        open_reading(app, model, key);
        return;
    }
    app.reading.reset();
    app.not_read = std::move(std::get<NotRead>(message.result));
    // A question outside the model opens no page: the notice and the
    // closest capabilities show over the model's overview.
    if (app.not_read->out_of_scope) {
        app.view = View{View::Kind::model, "control_systems", nullptr};
        return;
    }
    if (!app.not_read->closest.empty()) {
        const SearchHit first = app.not_read->closest.front();
        open_capability(app, first.model_id, first.key, true);
    }
}

// While the question's reading is on screen, the answer of the capability it
// read leads with the result the question asked for ("poles of G(s) = ...",
// "is ... stable?"); the other values follow in their own order.
void lead_with_asked_output(const DesktopApp& app, OpenPage& page) {
    const QuestionReading* reading = reading_on_screen(app);
    if (reading == nullptr || !reading->asked || page.page.is_relation || !page.answer) return;
    if (reading->capability.model_id != page.page.model || reading->capability.key != page.key) return;
    std::vector<AnswerRow>& values = page.answer->values;
    const auto asked =
        std::find_if(values.begin(), values.end(), [&](const AnswerRow& row) { return row.symbol == *reading->asked; });
    if (asked != values.end()) std::rotate(values.begin(), asked, std::next(asked));
}

void apply_computed(DesktopApp& app, ComputedJob& message) {
    OpenPage* page = open_page(app);
    if (message.generation != app.compute_generation || page == nullptr) return;
    page->computing = false;
    page->answer = std::move(message.answer);
    lead_with_asked_output(app, *page);
    // A run short of inputs says which, in words.
    if (page->answer->outcome == "NEEDS_INPUT")
        if (auto missing = missing_inputs_message(page->page)) page->answer->message = *std::move(missing);
    std::vector<PageFigure> figures;
    figures.reserve(message.figures.size());
    for (std::size_t i = 0; i < message.figures.size(); ++i) {
        FigureEntry& entry = message.figures[i];
        PageFigure figure;
        // The compute job's image has its text at the figure's own sizes,
        // not the window's: the tab draws it again for the size it is shown
        // at, whatever its width.
        figure.tab.drawn = FigureTexture::Drawn{0, message.dark};
        figure.window.drawn = FigureTexture::Drawn{0, false};
        if (entry.image) {
            figure.tab.texture = figure_texture(app, message.generation, i, "first", *entry.image);
            figure.width = std::max(entry.image->svg_size[0], 1.0f);
            figure.height = std::max(entry.image->svg_size[1], 1.0f);
        } else {
            figure.width = 520;
            figure.height = 340;
        }
        figure.slug = std::move(entry.slug);
        figure.title = std::move(entry.title);
        figure.caption = std::move(entry.caption);
        figure.svg = std::move(entry.svg);
        figures.push_back(std::move(figure));
    }
    page->figures = std::move(figures);
    if (page->selected_figure >= page->figures.size()) page->selected_figure = 0;
    const std::optional<std::size_t> enlarge = std::exchange(app.pending_enlarge, std::nullopt);
    if (enlarge && *enlarge < page->figures.size()) app.enlarged = *enlarge;
}

void apply_figure_drawn(DesktopApp& app, const FigureDrawn& message) {
    OpenPage* page = open_page(app);
    if (message.generation != app.compute_generation || page == nullptr || message.index >= page->figures.size())
        return;
    PageFigure& figure = page->figures[static_cast<std::size_t>(message.index)];
    FigureTexture& slot = message.enlarged ? figure.window : figure.tab;
    slot.in_flight.reset();
    if (message.image)
        slot.texture =
            figure_texture(app, message.generation, message.index, message.enlarged ? "true" : "false", *message.image);
    // Recorded also after a failure, so that the figure is not drawn again
    // at the same width; the old texture stays.
    slot.drawn = FigureTexture::Drawn{message.width, message.dark};
}

}  // namespace

bool navigation_shown(const DesktopApp& app) {
    if (app.nav_override != NavSetting::automatic) return app.nav_override == NavSetting::shown;
    return ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().DisplaySize.x >= 900.0f;
}

OpenPage* open_page(const DesktopApp& app) {
    return app.view.kind == View::Kind::capability && app.view.page ? app.view.page.get() : nullptr;
}

void apply_job_result(DesktopApp& app, JobResult message) {
    std::visit(
        [&app](auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, ReadingJob>)
                apply_reading(app, m);
            else if constexpr (std::is_same_v<T, ComputedJob>)
                apply_computed(app, m);
            else
                apply_figure_drawn(app, m);
        },
        message);
}

void app_update(DesktopApp& app, const FrameKeys& keys, Clock::time_point now) {
    app.frame_time = now;
    // 1. Job results, in the order received, until none is waiting.
    while (std::optional<JobResult> message = app.jobs_rx.try_receive()) apply_job_result(app, std::move(*message));
    // 2. Window state.
    app.last_window_state = std::move(app.window_state);
    app.window_state = WindowState{};
    // 3. Automation: one step of the runner, moved out of the state so that
    // the step can change both.
    if (app.runner) {
        std::optional<ScriptRunner> runner = std::move(app.runner);
        app.runner.reset();
        run_step(*runner, app, now);
        app.runner = std::move(runner);
    }
    // 4. Palette.
    const Palette p = palette(app.dark_theme);
    // 5. Shortcuts.
    if (keys.ctrl_k) app.focus_search = true;
    if (keys.ctrl_l) app.focus_ask = true;
    // 6. Compute key: Ctrl+Enter, or a plain Enter that no widget with the
    // keyboard focus takes (its presses stay in the input).
    if (!app.enlarged && open_page(app) != nullptr) {
        const bool focused = app.ask_box_focused || ImGui::GetIO().WantTextInput || ImGui::IsAnyItemActive();
        if (keys.ctrl_enter || (keys.enter && !focused)) app.ui_actions.push_back(act::Compute{});
    }
    // 7. Debounced computation.
    if (app.last_edit) {
        const auto elapsed = now > *app.last_edit ? now - *app.last_edit : Clock::duration::zero();
        if (elapsed < kEditPause) {
            if (app.shell != nullptr) app.shell->request_repaint_after(kEditPause - elapsed);
        } else {
            start_compute_job(app);
            app.last_edit.reset();  // also without a page, which computes nothing
        }
    }
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const Rect screen{0, 0, display.x, display.y};
    // 8. Navigation visibility.
    const bool nav_shown = navigation_shown(app);

    // 9. Panels. Top bar across the whole width.
    const Rect top{0, 0, screen.right, std::min(kTopBarHeight, screen.bottom)};
    if (begin_panel("##top_bar", top, p.faint, p.line, {14, 14, 0, 0})) top_bar(app, p, top, nav_shown);
    ImGui::End();
    record_region(app.window_state, "top_bar", top, screen);

    // Navigation panel along the left edge, sliding in and out.
    const float target = nav_shown ? 1.0f : 0.0f;
    if (app.nav_fraction < 0 || app.animations_frozen) {
        app.nav_fraction = target;
    } else if (app.nav_fraction != target) {
        const float dt = std::clamp(ImGui::GetIO().DeltaTime, 0.0f, 0.1f);
        const float step = dt / kSlideSeconds;
        app.nav_fraction = target > app.nav_fraction ? std::min(target, app.nav_fraction + step)
                                                     : std::max(target, app.nav_fraction - step);
        if (app.shell != nullptr) app.shell->request_repaint();
    }
    float left = 0;
    if (app.nav_fraction > 0) {
        const float width = app.nav_fraction * app.nav_width;
        const Rect nav{0, top.bottom, width, screen.bottom};
        if (begin_panel("##navigation", nav, p.faint, p.line, {12, 10, 14, 10})) {
            if (app.nav_fraction >= 1.0f) navigation_panel(app, p, nav);
        }
        ImGui::End();
        if (app.nav_fraction >= 1.0f) {
            record_region(app.window_state, "navigation", nav, screen);
            // The user's splitter on the panel's right edge.
            if (!app.input_locked) {
                ImGui::SetNextWindowPos(ImVec2(nav.right - 3, nav.top));
                ImGui::SetNextWindowSize(ImVec2(6, nav.bottom - nav.top));
                ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
                ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(0, 0));
                ImGui::Begin("##navigation_splitter", nullptr,
                             ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground);
                ImGui::InvisibleButton("##split", ImVec2(6, std::max(1.0f, nav.bottom - nav.top)));
                if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
                if (ImGui::IsItemActive())
                    app.nav_width = std::clamp(app.nav_width + ImGui::GetIO().MouseDelta.x, kNavMin, kNavMax);
                ImGui::End();
                ImGui::PopStyleVar(2);
            }
        }
        left = width;
    }

    // Ask box row along the bottom edge, as high as its content.
    const float ask_height = std::max(20.0f, app.ask_row_height);
    const Rect ask{left, std::max(top.bottom, screen.bottom - ask_height), screen.right, screen.bottom};
    // The ask box's Enter, or a click on its button, asks.
    bool ask_now = keys.ask_enter;
    if (begin_panel("##ask_row", ask, p.panel, std::nullopt, {18, 18, 8, 10})) {
        // The ask box and its button, centred, at most 1040 points wide.
        app.ask_row_height = ask_box_row(app, p, ask, example_question(app), ask_now);
    }
    ImGui::End();
    queue_question(app, ask_now);

    // Central area in the rest.
    const Rect content{left, top.bottom, screen.right, ask.top};
    if (begin_panel("##content", content, p.panel, std::nullopt, {18, 18, 16, 6})) central_area(app, p, content);
    ImGui::End();
    record_region(app.window_state, "content", content, screen);

    // Enlarged figure window.
    if (app.enlarged) enlarged_figure_window(app, p, screen);

    // 10. About window over a backdrop of black at alpha 100; its content
    // (the program's names, the renderer, the keys) joins with the top bar.
    if (app.about_open) {
        Rect about;
        const bool close = modal_window(
            "##about", IM_COL32(0, 0, 0, 100), p.surface, p.line, 24, 16, [&] { return about_window(app, p); }, &about);
        record_region(app.window_state, "about", about, screen);
        if (close) app.ui_actions.push_back(act::Close{});
    }
    // 11. Queued actions: taken whole; actions queued while they are applied
    // wait for the next frame. A refusal is logged and the next one applied.
    std::vector<Action> queued = std::move(app.ui_actions);
    app.ui_actions.clear();
    for (const Action& action : queued) {
        const ActionResult result = apply_action(app, action);
        if (!result.ok()) append_log(action_to_text(action) + ": " + result.error());
        if (app.shell != nullptr) app.shell->request_repaint();
    }
}

bool modal_window(const char* id, ImU32 backdrop, ImU32 fill, ImU32 border, float padding, float radius,
                  const std::function<bool()>& content, Rect* rect) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const std::string backdrop_id = std::string(id) + "_backdrop";
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(display);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::ColorConvertU32ToFloat4(backdrop));
    ImGui::Begin(backdrop_id.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    // A window that is never brought to the front on focus is also made at
    // the back of the display order, under the panels: the backdrop is put
    // over them so that it dims them and takes the clicks beside the window.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    const bool backdrop_clicked = ImGui::IsWindowHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);

    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, radius);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(padding, padding));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::ColorConvertU32ToFloat4(fill));
    ImGui::PushStyleColor(ImGuiCol_Border, ImGui::ColorConvertU32ToFloat4(border));
    ImGui::Begin(id, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_AlwaysAutoResize);
    // The window stays above its backdrop, also after a click on the backdrop.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    const bool closed_by_content = content();
    const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    ImGui::End();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(3);
    if (rect != nullptr) *rect = Rect{at.x, at.y, at.x + size.x, at.y + size.y};
    const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false) &&
                        !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
    return closed_by_content || backdrop_clicked || escape;
}

void run_frame(DesktopApp& app, RawInput input, Clock::time_point now) {
    raw_input_hook(app, input);
    app.frame_picture.reset();
    for (const RawEvent& e : input.events)
        if (e.kind == RawEvent::Kind::screenshot && e.image) app.frame_picture = e.image;
    FrameKeys keys = take_shortcuts(input);
    keys.ask_enter = take_ask_box_keys(app, input);
    ImGuiIO& io = ImGui::GetIO();
    // Keys taken as shortcuts never reach the toolkit, also not as held.
    if (keys.ctrl_k) io.KeysDown[GLFW_KEY_K] = false;
    if (keys.ctrl_l) io.KeysDown[GLFW_KEY_L] = false;
    feed_input(input, io);
    ImGui::NewFrame();
    app_update(app, keys, now);
    ImGui::Render();
    app.last_frame = now;
}

std::pair<float, float> window_size(const std::optional<std::pair<float, float>>& size) {
    if (!size) return {1320, 860};
    const auto [width, height] = *size;
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0) return {1320, 860};
    return {std::clamp(width, 640.0f, 7680.0f), std::clamp(height, 480.0f, 4320.0f)};
}

WindowRequest window_request(std::pair<float, float> points, float zoom, float monitor_scale,
                             std::optional<WorkArea> work_area) {
    const float scale = monitor_scale > 0 && std::isfinite(monitor_scale) ? monitor_scale : 1.0f;
    // Pixels of the work area; a side of none or of nonsense sets no bound.
    const auto bound = [&](int side) {
        return work_area && side > 0 ? static_cast<float>(side) : std::numeric_limits<float>::infinity();
    };
    const float most_width = bound(work_area ? work_area->width : 0);
    const float most_height = bound(work_area ? work_area->height : 0);
    // The created size is in units that the window system scales by the
    // monitor's scale; the smallest size is in pixels.
    const auto units = [](float value) { return std::max(1, static_cast<int>(std::lround(value))); };
    WindowRequest request;
    request.width = units(std::min(points.first * zoom, most_width / scale));
    request.height = units(std::min(points.second * zoom, most_height / scale));
    request.min_width = units(std::min(640 * zoom * scale, most_width));
    request.min_height = units(std::min(480 * zoom * scale, most_height));
    return request;
}

}  // namespace kestro
