// The overview page of a model.
#include "kestro/app.h"

namespace kestro {

void model_overview_page(DesktopApp& app, const Palette& palette, std::string_view model_id, Rect rect) {
    (void)app, (void)palette, (void)model_id, (void)rect;
}

}  // namespace kestro
