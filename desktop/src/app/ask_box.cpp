// The ask box row along the bottom of the window.
#include "kestro/app.h"

namespace kestro {

float ask_box_row(DesktopApp& app, const Palette& palette, Rect rect) {
    (void)palette, (void)rect;
    return app.ask_row_height;
}

}  // namespace kestro
