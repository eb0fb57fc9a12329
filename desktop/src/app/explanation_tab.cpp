// The explanation tab of the open page.
#include "kestro/app.h"

namespace kestro {

void explanation_tab(DesktopApp& app, const Palette& palette, Rect rect, OpenPage& page) {
    (void)palette;
    (void)page;
    record_region(app.window_state, "explanation", rect, rect);
}

}  // namespace kestro
