// The navigation panel: the search box, its results and the model tree.
#include "kestro/app.h"

namespace kestro {

void navigation_panel(DesktopApp& app, const Palette& palette, Rect rect) { (void)app, (void)palette, (void)rect; }

}  // namespace kestro
