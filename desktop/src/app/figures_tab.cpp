// The figures tab of the open page, the figure jobs, the enlarged figure
// window and the actions that choose, enlarge and step through figures.
//
// Both places ask for an image at the pixel width they show: a figure job is
// started only when a texture's last drawing had another width or theme, so
// resizing within one 48-pixel step draws nothing again, and a figure whose
// drawing failed is not drawn again until its width or the theme changes.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <utility>

#include "kestro/app/frame.h"
#include "kestro/app/page_text.h"
#include "kestro/app/panels.h"
#include "kestro/app/renderer.h"
#include "kestro/app/state.h"
#include "kestro/app/theme.h"
#include "kestro/app/widgets.h"
#include "kestro/automation.h"
#include "kestro/math.h"

namespace kestro {

namespace {

// Lays out a page's figures as a grid, or one at a time behind tabs when grid cells would be too
// small, and shows one enlarged in a modal window. On each frame the shown size is turned into a
// pixel width and start_figure_job is asked for a matching texture, while the texture at hand is
// painted. Clicks and arrow keys only queue actions in ui_actions; apply_figure_action is where
// the selected or enlarged index changes. Tab and window keep a texture each, so their widths do
// not compete. Indices start at 0 in the code and at 1 in actions and region names.
constexpr float kCellGap = 12;     // between grid cells, both ways
constexpr float kTitleBand = 24;   // a grid cell's title above its image
constexpr float kHeadingRow = 24;  // the heading row, then 4 points of space
constexpr const char* kNotDrawn = "This figure could not be drawn.";

// A wrap of 0 means one line. Text that draw_text wraps must be measured with the same width, or
// the reserved height will not match.
ImVec2 text_size(FontFamily family, float size, std::string_view text, float wrap = 0) {
    return family_font(family, size)->CalcTextSizeA(size, FLT_MAX, wrap, text.data(), text.data() + text.size());
}

void draw_text(ImDrawList* draw, FontFamily family, float size, ImVec2 at, ImU32 colour, std::string_view text,
               float wrap = 0) {
    draw->AddText(family_font(family, size), size, at, colour, text.data(), text.data() + text.size(), wrap);
}

// The result multiplies into pixel widths, so zero, negative, infinite or NaN scales are replaced
// by 1.
float pixels_per_point(const DesktopApp& app) {
    const float ppp = app.shell != nullptr ? app.shell->pixels_per_point() : ImGui::GetIO().DisplayFramebufferScale.x;
    return std::isfinite(ppp) && ppp > 0 ? ppp : 1.0f;
}

// Without a shell the job still gets something callable, which does nothing.
RepaintRequest repaint_of(DesktopApp& app) {
    if (app.shell == nullptr) return [] {};
    return app.shell->repaint_handle();
}

// Heading: "Figures", the count and the hint at the right end.
void figures_heading(ImDrawList* draw, const Palette& p, Rect row, std::size_t count) {
    const float centre = row.top + kHeadingRow * 0.5f;
    draw_text(draw, FontFamily::bold, 15, ImVec2(row.left, centre - 8.5f), p.text, "Figures");
    // With no figures neither a count nor the hint to click is shown.
    if (count == 0) return;
    const float after = row.left + text_size(FontFamily::bold, 15, "Figures").x + 8;
    draw_text(draw, FontFamily::proportional, 12.5f, ImVec2(after, centre - 7), p.text_faint, std::to_string(count));
    constexpr std::string_view hint = "click a figure to enlarge";
    const float width = text_size(FontFamily::proportional, 12, hint).x;
    draw_text(draw, FontFamily::proportional, 12, ImVec2(row.right - width, centre - 7), p.text_faint, hint);
}

// One figure in its cell: title (grid only), frame, image or message, the
// click that enlarges it and the request for its image at the shown size.
void figure_cell(DesktopApp& app, const Palette& p, OpenPage& page, std::size_t k, Rect cell, bool grid, Rect clip) {
    // Not const, because start_figure_job marks its request in the figure's texture.
    PageFigure& figure = page.figures[k];
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float cell_width = cell.right - cell.left;
    if (grid)
        paint_text_line(draw, figure.title, p.text_weak, true, ImVec2(cell.left + 2, cell.top + 2), 13.5f,
                        cell_width - 4);
    const float image_top = cell.top + (grid ? kTitleBand : 0.0f);
    // The image area is at least 40 points high even if that runs past the cell; the child's clip
    // cuts the overhang.
    const float image_bottom = std::max(cell.bottom, image_top + 40);
    const float fw = std::max(figure.width, 1.0f), fh = std::max(figure.height, 1.0f);
    // The smaller ratio makes the whole figure fit: 600 by 300 in an area of 400 by 300 gives
    // min(0.667, 1), so 400 by 200. The floor of 0.05 keeps the size positive when the cell has no
    // width.
    const float f = std::max(std::fmin(cell_width / fw, (image_bottom - image_top) / fh), 0.05f);
    const float w = fw * f, h = fh * f;
    // Centred across the cell but aligned to its top, so the images of a row start level.
    const Rect image{cell.left + (cell_width - w) * 0.5f, image_top, cell.left + (cell_width + w) * 0.5f,
                     image_top + h};

    ImGui::SetCursorScreenPos(ImVec2(image.left, image.top));
    // The buttons share one label; the index pushed here keeps their ids apart.
    ImGui::PushID(static_cast<int>(k));
    // ImGui does not accept an invisible button of zero size, hence the minimum of 1.
    const bool clicked = ImGui::InvisibleButton("##figure", ImVec2(std::max(w, 1.0f), std::max(h, 1.0f)));
    const bool hovered = ImGui::IsItemHovered();
    ImGui::PopID();
    record_region(app.window_state, "figure:" + std::to_string(k + 1), image, clip);

    // The frame spans the cell's width but only the image's height, so a narrow figure has empty
    // field colour at both sides.
    draw->AddRectFilled(ImVec2(cell.left, image.top), ImVec2(cell.right, image.bottom), p.field, 10);
    draw->AddRect(ImVec2(cell.left, image.top), ImVec2(cell.right, image.bottom),
                  hovered ? scaled(p.accent, 0.6f) : p.line, 10, 0, 1.0f);

    // Called on each frame; it returns at once while a job runs or when the last drawing already
    // had this width and theme.
    start_figure_job(figure.tab, figure.svg, figure_pixel_width(w, pixels_per_point(app)), app.dark_theme,
                     app.compute_generation, k, figure.width, 0, app.jobs_tx, repaint_of(app), pixels_per_point(app));

    // A texture of another width is stretched into the image's rectangle until a new one replaces
    // it.
    if (figure.tab.texture) {
        draw->AddImage(figure.tab.texture->id(), ImVec2(image.left, image.top), ImVec2(image.right, image.bottom));
    } else {
        const ImVec2 size = text_size(FontFamily::proportional, 13, kNotDrawn);
        draw_text(draw, FontFamily::proportional, 13,
                  ImVec2((image.left + image.right - size.x) * 0.5f, (image.top + image.bottom - size.y) * 0.5f), p.bad,
                  kNotDrawn);
    }
    if (hovered) {
        if (app.shell != nullptr) app.shell->set_hand_cursor();
        // The caption is passed as an argument, not as the format, so percent signs in it are
        // harmless to the call.
        if (!figure.caption.empty()) ImGui::SetTooltip("%s", figure.caption.c_str());
    }
    if (clicked) app.ui_actions.push_back(act::Enlarge{ItemRef::number(k + 1)});
}

constexpr float kChipHeight = 28, kChipGap = 8;
// The least height left for the figure below the tabs of the one-at-a-time
// view; with less the tabs give way to one line of Previous and Next.
constexpr float kLeastFigureHeight = 120;

// Measured with the current font, so callers must have the chips' font pushed. Both
// figure_tabs_bottom and figure_tab_row wrap by this width; a change to chip padding has to be
// made here too.
float chip_width(const std::string& label) {
    return ImGui::GetFont()->CalcTextSizeA(13, FLT_MAX, 0, label.c_str()).x + 2 * ImGui::GetStyle().FramePadding.x;
}

// The bottom of the last line of the tabs, wrapped as figure_tab_row draws them.
float figure_tabs_bottom(const OpenPage& page, Rect area) {
    // A dry run of the wrapping that draws nothing, since the choice between tabs and the single
    // line must be made before a chip is painted.
    float x = area.left, y = area.top;
    for (const PageFigure& figure : page.figures) {
        const float width = chip_width(figure_tab_label(figure.title));
        // The first tab of a line stays there even when it is too wide, which avoids an empty
        // line.
        if (x > area.left && x + width > area.right) {
            x = area.left;
            y += kChipHeight + kChipGap;
        }
        x += width + kChipGap;
    }
    // y is the top of the last line: two lines give 28 + 8 + 28 = 64 points below the area's top.
    return y + kChipHeight;
}

// One line for a short card: Previous, the selected figure's tab and Next;
// gives the line's bottom.
float figure_step_row(DesktopApp& app, const Palette& p, const OpenPage& page, Rect area, Rect clip) {
    // Needs at least one figure, as the size minus one would wrap around at zero. A selection past
    // the end counts as the last figure.
    const std::size_t k = std::min(page.figures.size() - 1, page.selected_figure);
    float x = area.left;
    ImGui::SetCursorScreenPos(ImVec2(x, area.top));
    if (chip_button(p, "\u2039", false, app.shell)) app.ui_actions.push_back(act::PreviousFigure{});
    record_region(app.window_state, "previous_figure", item_rect(), clip);
    // item_rect describes the item drawn last, so it is read before the next chip is placed.
    x = item_rect().right + kChipGap;
    ImGui::SetCursorScreenPos(ImVec2(x, area.top));
    // For the second of five figures the chip begins with "2 of 5: ".
    const std::string label = std::to_string(k + 1) + " of " + std::to_string(page.figures.size()) + ": " +
                              figure_tab_label(page.figures[k].title);
    if (chip_button(p, label.c_str(), true, app.shell)) app.ui_actions.push_back(act::Figure{ItemRef::number(k + 1)});
    record_region(app.window_state, "figure_tab:" + std::to_string(k + 1), item_rect(), clip);
    x = item_rect().right + kChipGap;
    ImGui::SetCursorScreenPos(ImVec2(x, area.top));
    if (chip_button(p, "\u203a", false, app.shell)) app.ui_actions.push_back(act::NextFigure{});
    record_region(app.window_state, "next_figure", item_rect(), clip);
    return area.top + kChipHeight;
}

// The tabs of the one-at-a-time view, wrapping onto further lines; gives the
// bottom of the last line.
float figure_tab_row(DesktopApp& app, const Palette& p, const OpenPage& page, Rect area, Rect clip) {
    float x = area.left, y = area.top;
    for (std::size_t i = 0; i < page.figures.size(); ++i) {
        const std::string label = figure_tab_label(page.figures[i].title);
        const float width = chip_width(label);
        // Must stay the same test as in figure_tabs_bottom, or the height measured there is wrong.
        if (x > area.left && x + width > area.right) {
            x = area.left;
            y += kChipHeight + kChipGap;
        }
        ImGui::SetCursorScreenPos(ImVec2(x, y));
        // Two figures may have equal labels; the index keeps their chips' ids different.
        ImGui::PushID(static_cast<int>(i));
        const bool clicked = chip_button(p, label.c_str(), i == page.selected_figure, app.shell);
        ImGui::PopID();
        const Rect chip = item_rect();
        record_region(app.window_state, "figure_tab:" + std::to_string(i + 1), chip, clip);
        if (clicked) app.ui_actions.push_back(act::Figure{ItemRef::number(i + 1)});
        x = chip.right + kChipGap;
    }
    return y + kChipHeight;
}

}  // namespace

// Tries each column count from 1 to count and keeps the one with the widest figure; aspect is
// height over width. Four figures of aspect 0.5 in 800 by 600 give 234 points with one column, 394
// with two, about 259 with three and 191 with four, so two columns win. A count of 0, or no
// positive size, gives one column of size 0.
FigureTabGrid choose_figure_grid(std::size_t count, float aspect, float width, float height) {
    FigureTabGrid best{1, 0};
    for (std::size_t c = 1; c <= count; ++c) {
        // Rounded up: five figures in two columns need (5 + 1) / 2 = 3 rows.
        const std::size_t r = (count + c - 1) / c;
        const float cf = static_cast<float>(c), rf = static_cast<float>(r);
        const float w = (width - kCellGap * (cf - 1)) / cf;
        // The height left under the title is divided by the aspect, which turns it into a width
        // comparable with w.
        const float h = ((height - kCellGap * (rf - 1)) / rf - kTitleBand) / aspect;
        const float s = std::fmin(w, h);  // w when h is not a number
        // The strict comparison keeps the smaller column count on a tie.
        if (s > best.size) best = FigureTabGrid{c, s};
    }
    return best;
}

// One figure never gets tabs, however small it is. The negated comparison sends a NaN size to the
// one-at-a-time view.
bool shows_one_at_a_time(std::size_t count, float best_size) {
    return count > 1 && !(best_size >= kSmallestGridFigure);
}

std::uint32_t figure_pixel_width(float points, float pixels_per_point) {
    // NaN counts as the smallest width; the cap keeps the cast defined.
    const double pixels = std::fmax(static_cast<double>(points) * pixels_per_point, 64.0);
    // Rounds up to a multiple of 48: 300 points at scale 2 are 600 pixels and become 624. The
    // least result is 96, because 64 rounds up to two steps.
    const double width = std::ceil(std::fmin(pixels, 4096.0) / 48.0) * 48.0;
    // Rounding 4096 up gives 4128, so the cap is applied once more.
    return static_cast<std::uint32_t>(std::fmin(width, 4096.0));
}

// A title of 34 characters stays whole, while one of 35 becomes 32 and an ellipsis. Length is
// counted through the UTF-8 helpers rather than in bytes.
std::string figure_tab_label(std::string_view title) {
    if (utf8_length(title) <= 34) return std::string(title);
    return utf8_prefix(title, 32) + "…";
}

// The order matters: a running computation hides the state of an earlier answer, and the answer
// must be known to exist before solved is read. The views refer to literals and stay valid.
std::string_view figures_message(const OpenPage& page) {
    if (page.computing) return "Drawing the figures";
    if (!page.answer) return "The figures appear with the answer.";
    if (!page.answer->solved) return "No figure: these inputs were not computed.";
    return "No figure is drawn for these inputs.";
}

// The figure may take 86% of the screen's width, and 80% of its height less 90 points. For 600 by
// 400 on a screen of 1000 by 800 the ratios are 1.433 and 1.375, so 1.375 is used. A very low
// screen makes the second ratio negative, and the floor of 0.2 takes over.
float enlarged_display_scale(float screen_width, float screen_height, float figure_width, float figure_height) {
    const float by_width = screen_width * 0.86f / std::max(figure_width, 1.0f);
    const float by_height = (screen_height * 0.8f - 90) / std::max(figure_height, 1.0f);
    return std::max(std::fmin(by_width, by_height), 0.2f);
}

// Titles come in figure order, so an index into the list is also an index into page.figures.
// Success means that a page is open and has at least one figure; apply_figure_action relies on
// both.
kz::Result<std::vector<std::string>, std::string> figure_titles(const DesktopApp& app) {
    if (app.view.kind != View::Kind::capability || !app.view.page) return std::string("no capability is open");
    if (app.view.page->figures.empty()) return std::string("there is no figure on screen");
    std::vector<std::string> titles;
    titles.reserve(app.view.page->figures.size());
    for (const PageFigure& figure : app.view.page->figures) titles.push_back(figure.title);
    return titles;
}

void figures_tab(DesktopApp& app, const Palette& palette, Rect rect, OpenPage& page) {
    ImDrawList* parent = ImGui::GetWindowDrawList();
    record_region(app.window_state, "figures", rect, window_clip());
    paint_card(parent, rect, palette);
    const Rect inner{rect.left + 18, rect.top + 14, rect.right - 18, rect.bottom - 14};
    // The negated tests also catch NaN edges; the card is then left without content.
    if (!(inner.right > inner.left) || !(inner.bottom > inner.top)) return;

    // The card's inside is a child area: it clips the figures and keeps
    // their widgets out of the parent's layout. Its widgets draw in the
    // proportional family.
    TextFont text(FontFamily::proportional, kBodySize);
    ImGui::SetCursorScreenPos(ImVec2(inner.left, inner.top));
    constexpr ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground;
    if (ImGui::BeginChild("##figures_card", ImVec2(inner.right - inner.left, inner.bottom - inner.top), false, flags)) {
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const Rect clip = window_clip();
        const std::size_t n = page.figures.size();
        // A card too short for the heading, a line of tabs and a figure
        // gives the heading's line to the figure.
        const bool headed =
            n == 0 || inner.bottom - inner.top >= kHeadingRow + 4 + kChipHeight + 10 + kLeastFigureHeight;
        // The heading needs 24 + 4 + 28 + 10 + 120 = 186 points of inner height once there are
        // figures. An empty page keeps it at any height.
        if (headed) figures_heading(draw, palette, inner, n);
        const Rect area{inner.left, headed ? inner.top + kHeadingRow + 4 : inner.top, inner.right, inner.bottom};
        if (n == 0) {
            float x = area.left;
            if (page.computing) {
                ImGui::SetCursorScreenPos(ImVec2(x, area.top + 7));
                spinner(app, palette.text_faint, 16);
                // The spinner's 16 points and a space of 8.
                x += 24;
            }
            draw_text(draw, FontFamily::proportional, 14.5f, ImVec2(x, area.top + 6), palette.text_faint,
                      figures_message(page));
        } else {
            const float width = area.right - area.left, height = area.bottom - area.top;
            const PageFigure& first = page.figures.front();
            // The grid is chosen by the first figure's proportions alone; figure_cell then fits
            // each figure by its own. The minimum of 1 avoids a division by zero.
            const float aspect = std::max(first.height, 1.0f) / std::max(first.width, 1.0f);
            const FigureTabGrid grid = choose_figure_grid(n, aspect, width, height);
            const bool one = shows_one_at_a_time(n, grid.size);
            app.window_state.one_at_a_time = one;
            if (one) {
                // Asks whether 120 points remain below the wrapped tabs and the 10-point space;
                // many tabs on a low card fail this and get the single line.
                const bool roomy = area.bottom - figure_tabs_bottom(page, area) - 10 >= kLeastFigureHeight;
                const float tabs_bottom = roomy ? figure_tab_row(app, palette, page, area, clip)
                                                : figure_step_row(app, palette, page, area, clip);
                // The selection may be past the end of the figures, so it is clamped before it is
                // used as an index.
                const std::size_t k = std::min(n - 1, page.selected_figure);
                figure_cell(app, palette, page, k, Rect{area.left, tabs_bottom + 10, area.right, area.bottom}, false,
                            clip);
            } else {
                const std::size_t c = grid.columns, r = (n + c - 1) / c;
                const float cw = (width - kCellGap * static_cast<float>(c - 1)) / static_cast<float>(c);
                const float ch = (height - kCellGap * static_cast<float>(r - 1)) / static_cast<float>(r);
                for (std::size_t k = 0; k < n; ++k) {
                    // Cells fill row by row: with two columns, k = 3 lands in the second column of
                    // the second row.
                    const float left = area.left + static_cast<float>(k % c) * (cw + kCellGap);
                    const float top = area.top + static_cast<float>(k / c) * (ch + kCellGap);
                    figure_cell(app, palette, page, k, Rect{left, top, left + cw, top + ch}, true, clip);
                }
            }
        }
    }
    ImGui::EndChild();
}

void enlarged_figure_window(DesktopApp& app, const Palette& palette, Rect screen) {
    if (!app.enlarged) return;
    // The index can outlast the page it was chosen on. Closing here keeps the access to figures
    // below in range.
    if (app.view.kind != View::Kind::capability || !app.view.page || *app.enlarged >= app.view.page->figures.size()) {
        app.enlarged.reset();
        return;
    }
    OpenPage& page = *app.view.page;
    const std::size_t index = *app.enlarged, n = page.figures.size();
    PageFigure& figure = page.figures[index];

    // The arrow keys step through the figures; Left wins over Right.
    std::optional<Action> pending;
    const ImGuiIO& io = ImGui::GetIO();
    // Arrow keys pressed with Control or Super are left for other uses.
    const bool plain = !io.KeyCtrl && !io.KeySuper;
    if (plain && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_RightArrow))) pending = Action(act::NextFigure{});
    if (plain && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_LeftArrow))) pending = Action(act::PreviousFigure{});

    const float w0 = std::max(figure.width, 1.0f), h0 = std::max(figure.height, 1.0f);
    const float s = enlarged_display_scale(screen.right - screen.left, screen.bottom - screen.top, w0, h0);
    const float dw = s * w0, dh = s * h0;
    // Filled while the content runs and recorded after the window's own region, with the screen as
    // clip.
    std::vector<std::pair<std::string, Rect>> named;

    // Run by modal_window inside the window. It returns false throughout; its buttons report
    // through pending instead, and a button pressed there replaces an arrow key's action from the
    // same frame.
    const auto content = [&]() -> bool {
        TextFont text(FontFamily::proportional, kBodySize);
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        constexpr float kRow = 30, kGap = 8;
        const float padding = ImGui::GetStyle().FramePadding.x;
        const auto button_width = [&](const char* label) {
            return ImGui::GetFont()->CalcTextSizeA(13, FLT_MAX, 0, label).x + 2 * padding;
        };
        const std::string count = std::to_string(index + 1) + " of " + std::to_string(n);
        float controls = button_width("Close");
        // Three gaps part the four items Close, Next, Previous and the count.
        if (n > 1)
            controls += 3 * kGap + button_width("Next ›") + button_width("‹ Previous") +
                        text_size(FontFamily::proportional, 12.5f, count).x;
        // Wide enough for the image, and for the controls with a 12-point space and at least 80
        // points of title when the figure is small.
        const float row_width = std::max(dw, controls + 12 + 80);
        // Reserves the row first; the buttons are then placed over it at fixed positions.
        ImGui::Dummy(ImVec2(row_width, kRow));

        // Right to left: Close, Next, Previous, the count; then the title.
        float x = origin.x + row_width;
        // x is the right edge still free and moves left with each call, so the calls must go from
        // right to left. From 600, a button of width 50 starts at 550 and the next one ends at
        // 542.
        const auto button = [&](const char* label, const char* region, Action action) {
            x -= button_width(label);
            ImGui::SetCursorScreenPos(ImVec2(x, origin.y + 1));
            if (outline_button(palette.line, palette.text_weak, label)) pending = std::move(action);
            named.emplace_back(region, item_rect());
            x -= kGap;
        };
        button("Close", "close_button", act::Close{});
        if (n > 1) {
            button("Next ›", "next_button", act::NextFigure{});
            button("‹ Previous", "previous_button", act::PreviousFigure{});
            x -= text_size(FontFamily::proportional, 12.5f, count).x;
            draw_text(draw, FontFamily::proportional, 12.5f, ImVec2(x, origin.y + 8), palette.text_faint, count);
        }
        // The title gets what the controls left over, so it has to be painted after them.
        paint_text_line(draw, figure.title, palette.text, true, ImVec2(origin.x, origin.y + 4), 17,
                        std::max(10.0f, x - 12 - origin.x));

        // The image, drawn again for the window at the shown width.
        const float top = origin.y + kRow + 6;
        // The target 1 marks the job as one for the window's texture, which leaves the tab's own
        // drawing untouched.
        start_figure_job(figure.window, figure.svg, figure_pixel_width(dw, pixels_per_point(app)), app.dark_theme,
                         app.compute_generation, index, figure.width, 1, app.jobs_tx, repaint_of(app),
                         pixels_per_point(app));
        // Until the window's drawing arrives the tab's texture is shown stretched, so the image is
        // not missing meanwhile.
        const std::shared_ptr<const Texture>& texture =
            figure.window.texture ? figure.window.texture : figure.tab.texture;
        ImGui::SetCursorScreenPos(ImVec2(origin.x, top));
        if (texture) {
            ImGui::Image(texture->id(), ImVec2(dw, dh));
            named.emplace_back("enlarged_figure", Rect{origin.x, top, origin.x + dw, top + dh});
        } else {
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(palette.bad));
            ImGui::TextUnformatted(kNotDrawn);
            ImGui::PopStyleColor();
        }
        if (!figure.caption.empty()) {
            // ImGui adds the item spacing after this dummy, so the two together move the cursor by
            // 4 points: with a spacing of 3 the dummy is 1 high.
            ImGui::Dummy(ImVec2(0, 4 - ImGui::GetStyle().ItemSpacing.y));
            const ImVec2 at = ImGui::GetCursorScreenPos();
            const ImVec2 size = text_size(FontFamily::proportional, 13, figure.caption, row_width);
            draw_text(draw, FontFamily::proportional, 13, at, palette.text_weak, figure.caption, row_width);
            // draw_text reserves nothing, so the caption's measured height is added here for the
            // window to enclose it.
            ImGui::Dummy(ImVec2(row_width, size.y));
        }
        return false;
    };

    Rect window;
    const ImU32 backdrop = IM_COL32(0, 0, 0, app.dark_theme ? 190 : 120);
    const bool close = modal_window("##enlarged", backdrop, palette.surface, palette.line, 20, 16, content, &window);
    // A button or key pressed in this frame takes precedence over the window's own request to
    // close, so at most one action is queued.
    if (close && !pending) pending = Action(act::Close{});
    record_region(app.window_state, "enlarged", window, screen);
    for (const auto& [name, rect] : named) record_region(app.window_state, name, rect, screen);
    if (pending) app.ui_actions.push_back(std::move(*pending));
}

void start_figure_job(FigureTexture& texture, const std::string& svg, std::uint32_t pixel_width, bool dark,
                      std::uint64_t generation, std::size_t index, float width_points, int target,
                      const JobSender& sender, const RepaintRequest& repaint, float pixels_per_point) {
    const FigureTexture::Drawn asked{pixel_width, dark};
    // One job per texture at a time. A size that changes meanwhile is not queued: a later frame
    // asks again once the mark is cleared.
    if (texture.in_flight) return;
    // The drawn size is recorded for a failed drawing too: a figure that
    // cannot be drawn is not drawn again at the same width and theme.
    if (texture.drawn == asked) return;
    // Set before the thread starts, so the next frame's call already sees the request.
    texture.in_flight = asked;
    // The job carries all the worker gets: the thread is detached and may outlast this call, so
    // its lambda captures nothing but the moved job.
    FigureJob job;
    job.sender = sender;
    job.repaint = repaint;
    job.svg = svg;
    job.generation = generation;
    job.index = index;
    // Pixels per point of the figure's own width: 624 pixels for a figure 300 points wide give
    // 2.08. The minimum of 1 avoids a division by zero.
    job.scale = static_cast<float>(pixel_width) / std::fmax(width_points, 1.0f);
    job.width = pixel_width;
    job.dark = dark;
    job.enlarged = target == 1;
    job.pixels_per_point = pixels_per_point;
    // A thread that cannot start drops the job; the request stays in flight,
    // so no further job is started for this texture.
    (void)spawn_detached([job = std::move(job)]() mutable { figure_worker(std::move(job)); });
}

// An empty result means that the action is not one of the four handled here, so the caller can
// tell it from a failure. Choosing changes the selected figure, enlarging sets the enlarged one,
// and stepping moves one of the two.
std::optional<ActionResult> apply_figure_action(DesktopApp& app, const Action& action) {
    const auto* figure = action.get_if<act::Figure>();
    const auto* enlarge = action.get_if<act::Enlarge>();
    const bool next = action.is<act::NextFigure>(), previous = action.is<act::PreviousFigure>();
    if (!figure && !enlarge && !next && !previous) return std::nullopt;
    // This check must stay ahead of the dereference of the page below.
    auto titles = figure_titles(app);
    if (!titles) return ActionResult(std::move(titles).error());
    OpenPage& page = *app.view.page;
    if (figure || enlarge) {
        auto matched = match_item(figure ? figure->which : enlarge->which, titles.value());
        if (!matched) return ActionResult(std::move(matched).error());
        if (figure)
            page.selected_figure = matched.value();
        else
            app.enlarged = matched.value();
        // Success with no value to report.
        return ActionResult(std::optional<kz::json::Value>());
    }
    const std::size_t n = page.figures.size();
    // A reference, so the step is written back in place. While a figure is enlarged only that
    // index moves and the tab's selection stays.
    std::size_t& moved = app.enlarged ? *app.enlarged : page.selected_figure;
    // The clamp brings an index past the end back to the last figure before stepping; n is at
    // least 1 because figure_titles succeeded.
    moved = step_figure_index(std::min(moved, n - 1), n, next);
    return ActionResult(std::optional<kz::json::Value>());
}

}  // namespace kestro
