// The top bar's controls.
#include "kestro/app.h"

namespace kestro {

void top_bar(DesktopApp& app, const Palette& palette, Rect rect) { (void)app, (void)palette, (void)rect; }

}  // namespace kestro
