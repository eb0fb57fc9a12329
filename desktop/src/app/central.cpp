// The central area: the notice of an unread question, then the model
// overview or the open capability page.
#include "kestro/app.h"

namespace kestro {

void central_area(DesktopApp& app, const Palette& palette, Rect rect) {
    if (app.view.kind != View::Kind::capability || !app.view.page) {
        const std::string model = app.view.kind == View::Kind::model ? app.view.model : "control_systems";
        model_overview_page(app, palette, model, rect);
    }
}

}  // namespace kestro
