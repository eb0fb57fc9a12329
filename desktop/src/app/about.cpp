// The About window's content.
#include "kestro/app.h"

namespace kestro {

bool about_window(DesktopApp& app, const Palette& palette) {
    (void)app, (void)palette;
    return false;
}

}  // namespace kestro
