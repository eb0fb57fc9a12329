// The control model record, built once per process from the embedded pack.
#include <mutex>

#include "ctrl/figures.h"
#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "ctrl/procedures.h"
#include "kz/panic.h"

namespace ctrl {

namespace {

// A text in double quotes with backslash escapes, for the panic message.
std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out.push_back('\\');
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out.push_back(c);
    }
    return out + "\"";
}

struct ModelCell {
    std::once_flag once;
    kz::Model model;
};

ModelCell& cell() {
    static ModelCell c;
    return c;
}

void build_control_model() {
    auto loaded = kz::load_pack(control_pack_text());
    if (!loaded.ok()) kz::panic("the bundled model data is valid: " + quoted(loaded.error()));
    kz::Model& m = cell().model;
    m = std::move(loaded).value();
    m.native_solve = dispatch_procedure;
    m.native_figures = procedure_figures;
}

}  // namespace

void ensure_control_model() { std::call_once(cell().once, build_control_model); }

const kz::Model& control_model() {
    ensure_control_model();
    return cell().model;
}

}  // namespace ctrl
