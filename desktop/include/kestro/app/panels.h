// The panels' contents: ask box, top bar, About window, the capability page and its figures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestro/action.h"
#include "kestro/app/state.h"
#include "kestro/app/theme.h"
#include "kestro/data.h"
#include "kestro/jobs.h"
#include "kestro/search.h"
#include "kz/json.h"
#include "kz/result.h"

namespace kestro {

// ---- The panels' contents ------------------------------------------------------------------
// Each is called by the frame's panels inside the panel's toolkit window.

// The number of topic-card columns of the model overview for the width of
// its scroll area: (width - 6) / 340 rounded down, from 1 to 3.
int overview_columns(float available_width);
// The overview header's count line: "{} capabilities in {} topics · version {}".
std::string overview_count_line(const IndexModel& model);

// The top bar's controls inside the bar `rect`; `nav_shown` tells whether the
// navigation panel is shown in this frame.
void top_bar(DesktopApp& app, const Palette& palette, Rect rect, bool nav_shown);
// The navigation panel's search field, results and model tree inside `rect`.
void navigation_panel(DesktopApp& app, const Palette& palette, Rect rect);
// The ask box and its button inside the ask row `rect`, with `example` in its
// hint; a click on the button sets `ask_now`. Returns the height in points
// that the row's panel needs, its margins included.
float ask_box_row(DesktopApp& app, const Palette& palette, Rect rect, const std::string& example, bool& ask_now);
// What the central panel shows inside `rect`: the notice of an unread
// question, then the model overview or the open capability page.
void central_area(DesktopApp& app, const Palette& palette, Rect rect);
// The overview page of a model inside `rect`.
void model_overview_page(DesktopApp& app, const Palette& palette, std::string_view model_id, Rect rect);
// The About window's content; true when its own close control was used.
bool about_window(DesktopApp& app, const Palette& palette);

// ---- Ask box, top bar and About window ---------------------------------------------

// The example of the ask box's hint: the whole example, except in a short
// window when it has more characters than the editor's width allows
// (max(20, floor(width / 7.4) - 18)); it is then cut to that many characters,
// trailing white space removed, and "…" appended.
std::string ask_hint_example(std::string_view example, float editor_width, bool short_window);
// The About window's count of the index: one model gives "{} capabilities in
// {} topics (model version {}).", several "{} models, {} capabilities.".
std::string about_count_sentence(const std::vector<IndexModel>& index);
// A count written with a comma every three digits from the right: "3,438".
std::string with_thousands(std::uint64_t count);

// ---- The capability page's header, answer and inputs ------------------------------

// What the widgets of one call of central_area hand back: the actions they
// queue (appended to ui_actions, in order, at the end of the call) and whether
// an input's text, choice or target changed.
struct FrameRecord {
    std::vector<Action> actions;
    bool edited = false;
};

// The answer card's height as the layout first estimates it: 150 without an
// answer; 110 + 20 per started 70 bytes of the message of an unsolved one;
// 142 (156 when the first value has 41 characters or more) + 30 per further
// value, + 26 with a sentence, for a solved one.
float answer_height_estimate(const OpenPage& page);

// The smallest width, in points, at which figures share a grid; smaller ones
// are shown one at a time. Below about 0.77 of a figure's own width (520)
// its text would have to grow by more than kz::kFigureTextGrowth to reach
// the window's small text.
inline constexpr float kSmallestGridFigure = 400;

// The largest figure width of a grid of `count` figures of the aspect
// (height / width) in a figure area `width` x `height`, with its column and
// row counts; on equal widths the fewer columns win. The width is never
// below 0.
struct FigureGrid {
    float width = 0;
    std::size_t columns = 1;
    std::size_t rows = 1;
};
FigureGrid best_figure_grid(std::size_t count, float aspect, float width, float height);

// The content of the reading box: the question, how it was read, the
// reading's message and the other readings, whose chips (or menu) queue
// Reading with their number.
void reading_header(DesktopApp& app, const Palette& palette, const std::string& question, FrameRecord& record,
                    const QuestionReading& reading, bool same_capability, const OpenPage& page);
// The content of the notice of an unread question: whether its close control
// was used and the number (from 1) of a chosen closest capability.
struct NoticeChoice {
    bool closed = false;
    std::optional<std::size_t> chosen;
};
NoticeChoice not_read_notice(DesktopApp& app, const Palette& palette, const std::string& question,
                             const std::string& message, const std::vector<SearchHit>& closest);
// "name = value unit" (or "name = value" without a unit) per placed value,
// whole numbers without their ".0".
std::vector<std::string> placed_value_texts(const std::vector<ReadingInput>& inputs);

// The answer card's timing of a run: "{:.2} ms" below 1 ms, "{:.1} ms" below
// 100 ms, else "{:.0} ms".
std::string answer_time_text(double ms);
// A value as the answer card shows it: its first 1500 characters, followed by
// " …" when it has more.
std::string shown_answer_value(std::string_view value);

// The answer card and the inputs card of the open page inside `rect`.
void answer_tab(DesktopApp& app, const Palette& palette, Rect rect, OpenPage& page, FrameRecord& record);
void inputs_tab(DesktopApp& app, const Palette& palette, Rect rect, OpenPage& page,
                const std::optional<std::string>& focus_input, FrameRecord& record);

// ---- Figures and explanation of the open page ------------------------------------------

// The figures tab and the explanation tab of the open page inside `rect`;
// their clicks queue actions on app.ui_actions.
void figures_tab(DesktopApp& app, const Palette& palette, Rect rect, OpenPage& page);
void explanation_tab(DesktopApp& app, const Palette& palette, Rect rect, OpenPage& page);
// The tree with which condition `i` of a capability is typeset: its
// "cond_math" entry when present and accepted by check_formula, else nothing
// (the condition is then shown as condition_text: a string as it is, any
// other value as its compact JSON text).
const kz::json::Value* condition_tree(const CapData& data, std::size_t i);
std::string condition_text(const kz::json::Value& condition);
// The enlarged figure window over the whole screen, while app.enlarged is set.
void enlarged_figure_window(DesktopApp& app, const Palette& palette, Rect screen);
// Starts drawing one figure at `pixel_width` for the theme unless a job is in
// flight for the texture or its last drawing, also a failed one, was at this
// width and theme; target 0 is the tab texture, 1 the window's.
void start_figure_job(FigureTexture& texture, const std::string& svg, std::uint32_t pixel_width, bool dark,
                      std::uint64_t generation, std::size_t index, float width_points, int target,
                      const JobSender& sender, const RepaintRequest& repaint, float pixels_per_point = 0);

// The figures tab's layout rules, each open to tests.
//
// The grid of `count` figures (at least 1) of aspect height / width in a figure
// area of `width` by `height` points: the column count whose figures are
// largest (the smaller count on a tie) and that size, 0 when none fits.
struct FigureTabGrid {
    std::size_t columns = 1;
    float size = 0;
    bool operator==(const FigureTabGrid&) const = default;
};
FigureTabGrid choose_figure_grid(std::size_t count, float aspect, float width, float height);
// More than one figure whose best grid size is under 250 points.
bool shows_one_at_a_time(std::size_t count, float best_size);
// The pixel width that draws a figure shown `points` wide sharply: at least 64
// pixels, rounded up to a multiple of 48, at most 4096.
std::uint32_t figure_pixel_width(float points, float pixels_per_point);
// A figure's tab label: the title, or its first 32 characters and "…" when it
// has more than 34.
std::string figure_tab_label(std::string_view title);
// What the figures tab says when the page has no figure to show.
std::string_view figures_message(const OpenPage& page);
// The scale at which the enlarged figure window shows a figure of
// `figure_width` by `figure_height` points on a screen of the given size.
float enlarged_display_scale(float screen_width, float screen_height, float figure_width, float figure_height);
// The titles of the open page's figures, or why there are none.
kz::Result<std::vector<std::string>, std::string> figure_titles(const DesktopApp& app);

}  // namespace kestro
