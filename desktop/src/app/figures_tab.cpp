// The figures tab of the open page, the figure jobs and the enlarged figure
// window.
#include "kestro/app.h"

namespace kestro {

void figures_tab(DesktopApp& app, const Palette& palette, Rect rect, OpenPage& page) {
    (void)palette;
    (void)page;
    record_region(app.window_state, "figures", rect, rect);
}

void enlarged_figure_window(DesktopApp& app, const Palette& palette, Rect screen) {
    (void)palette;
    (void)screen;
    app.enlarged.reset();
}

void start_figure_job(FigureTexture& texture, const std::string& svg, std::uint32_t pixel_width, bool dark,
                      std::uint64_t generation, std::size_t index, float width_points, int target,
                      const JobSender& sender, const RepaintRequest& repaint) {
    (void)texture, (void)svg, (void)pixel_width, (void)dark, (void)generation, (void)index, (void)width_points,
        (void)target, (void)sender, (void)repaint;
}

std::optional<ActionResult> apply_figure_action(DesktopApp& app, const Action& action) {
    (void)app;
    (void)action;
    return std::nullopt;
}

}  // namespace kestro
