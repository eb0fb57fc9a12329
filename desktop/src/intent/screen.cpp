// The interpreter's picture of the window: built from the state report,
// changed by every planned action as the window will be changed, and brought
// up to date by rerunning the open capability when a clause needs figures of
// values that the plan itself changed.
#include <algorithm>
#include <charconv>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kestro/compute.h"
#include "kestro/data.h"
#include "kestro/intent.h"
#include "kz/ask.h"
#include "kz/figures.h"

namespace kestro {

using kz::json::Value;

namespace {

// Inputs, answers and figures are worked out here for this model alone; opening a capability of
// another model stops once the old contents are cleared.
constexpr std::string_view kControlModel = "control_systems";

// Passes a null through, so lookups can be nested without a check at each level: one missing
// section makes the whole chain come out null.
const Value* member(const Value* v, std::string_view key) { return v ? v->find(key) : nullptr; }

// Reads one level when b is left empty, two otherwise. A missing value and an empty string both
// come back as "", so use string_at where that difference matters.
std::string text_at(const Value& report, std::string_view a, std::string_view b = {}) {
    const Value* v = member(&report, a);
    if (!b.empty()) v = member(v, b);
    return json_to_text(v);
}

// Gives nullopt for a missing or non-string value but keeps an empty string as a real value,
// unlike text_at.
std::optional<std::string> string_at(const Value& report, std::string_view a, std::string_view b) {
    const Value* v = member(member(&report, a), b);
    if (v && v->is_string()) return v->as_string();
    return std::nullopt;
}

// Reads the number from its written text, so nothing passes through a floating-point type.
std::optional<std::uint64_t> unsigned_at(const Value& report, std::string_view a, std::string_view b) {
    const Value* v = member(member(&report, a), b);
    if (!v || !v->is_number()) return std::nullopt;
    const std::string& text = v->number_text();
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text has to be consumed: "12" gives 12, while "12.5" stops at the point, "-1"
    // fails at the sign, and a number too large for 64 bits sets ec. All three failures return
    // nullopt.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

bool is_object_at(const Value& report, std::string_view a) {
    const Value* v = member(&report, a);
    return v && v->is_object();
}

// The entries of an array, or none when the value is not an array.
std::span<const Value> entries(const Value* v) {
    // The span does not own its entries, so the parsed JSON has to outlive every loop over it.
    if (!v || !v->is_array()) return {};
    return v->items();
}

std::vector<std::string> names_of(const Value* list, std::string_view key) {
    std::vector<std::string> out;
    // An entry without the key still adds an empty string, which keeps the positions in the result
    // equal to those in the list.
    for (const Value& entry : entries(list)) out.push_back(json_to_text(entry.find(key)));
    return out;
}

// Every field back to its start, keeping the theme and the version.
void reset_view(ScreenView& view) {
    ScreenView fresh;
    fresh.dark = view.dark;
    // The version has to be taken out before the next line overwrites the view that holds it.
    fresh.version = std::move(view.version);
    view = std::move(fresh);
}

// The search rows for a query, best first, as names and references.
std::vector<SearchEntry> search_entries(std::string_view query) {
    std::vector<SearchEntry> out;
    for (SearchRow& row : search_rows(query, 60))
        out.push_back(SearchEntry{std::move(row.name), row.model_id + "/" + row.key});
    return out;
}

// Cuts at the first slash, so "m/a/b" gives "m" and "a/b". Without a slash, npos + 1 wraps to 0
// and both halves are the whole text, which is why callers that start from capability_ref look for
// a slash first. The halves are copies and stay valid when the source string is changed.
std::pair<std::string, std::string> split_reference(std::string_view ref) {
    const std::size_t slash = ref.find('/');
    return {std::string(ref.substr(0, slash)), std::string(ref.substr(slash + 1))};
}

}  // namespace

// Strings come back without their quotes and null becomes empty; anything else is written as JSON,
// so true becomes "true".
std::string json_to_text(const Value* value) {
    if (!value || value->is_null()) return "";
    if (value->is_string()) return value->as_string();
    return kz::json::write(*value);
}

// Sections that the report lacks leave empty text, empty lists or unset optionals, so a partial
// report still gives a usable view.
ScreenView screen_view_from_report(const Value& report) {
    ScreenView view;
    view.current_figure = unsigned_at(report, "figures", "current");
    view.enlarged_figure = unsigned_at(report, "enlarged", "index");
    view.view = text_at(report, "view");
    view.capability_name = text_at(report, "capability", "name");
    for (const Value& field : entries(member(member(&report, "inputs"), "fields"))) {
        ScreenInput input;
        input.symbol = json_to_text(field.find("symbol"));
        input.meaning = json_to_text(field.find("meaning"));
        input.value = json_to_text(field.find("value"));
        const std::string unit = json_to_text(field.find("unit"));
        const std::string unit_default = json_to_text(field.find("unit_default"));
        // The default unit stands in when none is chosen: unit "" with unit_default "ms" gives
        // "ms", and has_unit is then true. It is false only when both are empty.
        input.unit = unit.empty() ? unit_default : unit;
        input.has_unit = !unit.empty() || !unit_default.empty();
        input.type = json_to_text(field.find("type"));
        for (const Value& choice : entries(field.find("choices"))) input.choices.push_back(json_to_text(&choice));
        view.inputs.push_back(std::move(input));
    }
    view.answer_state = text_at(report, "answer", "state");
    for (const Value& entry : entries(member(member(&report, "answer"), "values")))
        view.answer_values.push_back(ScreenValue{json_to_text(entry.find("symbol")),
                                                 json_to_text(entry.find("meaning")), json_to_text(entry.find("value")),
                                                 json_to_text(entry.find("unit")), json_to_text(entry.find("digits"))});
    view.answer_message = text_at(report, "answer", "message");
    view.figures = names_of(member(member(&report, "figures"), "items"), "title");
    view.search_text = text_at(report, "search", "text");
    for (const Value& entry : entries(member(member(&report, "search"), "results")))
        view.search_results.push_back(SearchEntry{json_to_text(entry.find("name")), json_to_text(entry.find("open"))});
    view.other_readings = names_of(member(member(&report, "reading"), "other_readings"), "name");
    view.asked = string_at(report, "reading", "asked");
    view.closest = names_of(member(member(&report, "not_read"), "closest"), "name");
    if (const Value* rects = member(&report, "rects"); rects && rects->is_object())
        for (const auto& [name, rect] : rects->members()) view.regions.push_back(name);
    view.version = text_at(report, "app", "version");
    view.path = names_of(member(&report, "path"), "name");
    view.model_id = string_at(report, "model", "id");
    // Holds the "model/key" form that split_reference takes apart later for a refresh or a reset.
    view.capability_ref = string_at(report, "capability", "open");
    view.explanation = string_at(report, "explanation", "text");
    const Value* find = member(member(&report, "inputs"), "find");
    view.find = find && find->is_object();
    const Value* shown = member(member(&report, "figures"), "shown");
    view.one_at_a_time = shown && shown->is_string() && shown->as_string() == "one at a time";
    const Value* theme = member(member(&report, "window"), "theme");
    // Anything but the exact text "light" counts as dark, including a report with no window
    // section.
    view.dark = !(theme && theme->is_string() && theme->as_string() == "light");
    view.about_open = is_object_at(report, "about");
    view.banner_shown = is_object_at(report, "reading") || is_object_at(report, "not_read");
    const Value* tab = member(member(&report, "capability"), "tab");
    view.tab_shown = tab && tab->is_string();
    return view;
}

// Both arguments are read again after model_id and capability_ref have been overwritten, so they
// must not point into those fields. Callers pass separate strings, such as the copies from
// split_reference.
void open_in_screen_view(ScreenView& view, std::string_view model, std::string_view key) {
    view.view = "capability";
    view.model_id = std::string(model);
    view.capability_ref = std::string(model) + "/" + std::string(key);
    view.inputs.clear();
    view.answer_values.clear();
    view.answer_state.clear();
    view.figures.clear();
    view.enlarged_figure.reset();
    view.explanation.reset();
    view.banner_shown = false;
    view.asked.reset();
    // Set before the early returns below, so the answer and figures cleared above are computed
    // only when refresh_screen_view is next called.
    view.dirty = true;
    view.layout_changed = true;
    if (model != kControlModel) return;
    const auto page = load_capability_page(key);
    if (!page) return;
    // Only a formula capability lets the user choose what to solve for.
    view.find = page->is_relation;
    const CapData* data = cap_data(kControlModel, key);
    view.capability_name = data ? data->name : std::string();
    for (const PageInput& in : page->inputs) {
        // The quantity being solved for is the result, so it is not listed among the inputs that a
        // clause can set.
        if (page->target && in.symbol == *page->target) continue;
        ScreenInput input;
        input.symbol = in.symbol;
        input.meaning = in.meaning;
        input.value = in.value;
        input.type = in.type;
        input.choices = in.choices;
        // An SI unit of "1" marks a plain number and is treated like an empty one: has_unit is
        // false and the unit text stays empty.
        input.has_unit = !(in.si_unit.empty() || in.si_unit == "1");
        if (input.has_unit) input.unit = in.unit;
        view.inputs.push_back(std::move(input));
    }
}

// Does nothing unless an action has marked the view dirty, so several changes in a row cost one
// computation, at the first clause that needs the result.
void refresh_screen_view(ScreenView& view) {
    if (!view.dirty) return;
    // Cleared before the checks below, so a view that cannot be computed is not tried again until
    // another action changes it.
    view.dirty = false;
    if (!view.capability_ref || view.capability_ref->find('/') == std::string::npos) return;
    const auto [model, key] = split_reference(*view.capability_ref);
    if (model != kControlModel) return;
    // Starts from a newly loaded page and lays the view's values over it. An input the view does
    // not hold, such as the target, keeps the page's own value.
    auto page = load_capability_page(key);
    if (!page) return;
    for (const ScreenInput& input : view.inputs) {
        for (PageInput& in : page->inputs) {
            if (in.symbol != input.symbol) continue;
            in.value = input.value;
            // An input without a unit keeps what the page gives, instead of having it replaced by
            // the view's empty text.
            if (input.has_unit) in.unit = input.unit;
            break;
        }
    }
    const auto models = native_models();
    const auto entry =
        std::find_if(models.begin(), models.end(), [](const NativeModel& m) { return m.id == kControlModel; });
    if (entry == models.end()) return;
    const RequestRun run = run_request(*entry, key, page->inputs, page->target);
    // The answer of the new inputs, for the clauses that ask about it; the
    // window computes the same answer when the plan runs.
    view.answer_values.clear();
    for (const AnswerRow& row : run.answer.values)
        view.answer_values.push_back(ScreenValue{row.symbol, row.meaning, row.value, row.unit, row.digits});
    // The same two words are used whether or not a message comes with them; the message is kept
    // only for a refusal.
    view.answer_state = run.answer.solved ? "answer" : "refused";
    view.answer_message = run.answer.solved ? std::string() : run.answer.message;
    if (!run.answer.solved) return;
    // Has to come before control_model() is used on the next line.
    ctrl::ensure_control_model();
    const auto figures = kz::json::parse(kz::figures_json(ctrl::control_model(), run.request));
    // Emptied before the parse result is checked, so a failed parse leaves no titles instead of
    // those of the earlier inputs.
    view.figures.clear();
    if (!figures.ok()) return;
    for (const Value& figure : entries(&figures.value())) view.figures.push_back(json_to_text(figure.find("title")));
}

// Changes only the picture and never runs the capability; actions that alter its inputs set dirty
// and leave that to refresh_screen_view. An action with no branch here leaves the view as it was.
void apply_to_screen_view(ScreenView& view, const Action& action) {
    if (action.is<act::Home>()) {
        // The reset comes first because it would otherwise wipe the fields set after it.
        reset_view(view);
        view.view = "home";
        view.layout_changed = true;
    } else if (const auto* search = action.get_if<act::Search>()) {
        view.search_text = search->text;
        view.search_results = search_entries(search->text);
    } else if (const auto* choose = action.get_if<act::Choose>()) {
        // Choices count from 1, so index 1 opens element 0. Refusing 0 also keeps index - 1 from
        // wrapping around. With three results, 4 opens nothing, yet the search is still cleared
        // below.
        if (choose->index >= 1 && choose->index <= view.search_results.size()) {
            const auto [model, key] = split_reference(view.search_results[choose->index - 1].open);
            open_in_screen_view(view, model, key);
        }
        view.search_results.clear();
        view.search_text.clear();
    } else if (const auto* open = action.get_if<act::Open>()) {
        if (open->capability) {
            open_in_screen_view(view, open->model, *open->capability);
        } else {
            reset_view(view);
            view.view = "model";
            view.model_id = open->model;
            view.layout_changed = true;
        }
    } else if (const auto* set = action.get_if<act::Set>()) {
        // Changes the first input with this symbol. If none matches, no value changes, but the
        // symbol is still remembered and the answer still dropped.
        for (ScreenInput& input : view.inputs) {
            if (input.symbol != set->input) continue;
            input.value = set->value;
            // Without a unit in the action the input keeps its present one, so setting 5 on a
            // value shown in ms means 5 ms.
            if (set->unit) input.unit = *set->unit;
            break;
        }
        view.last_set_symbol = set->input;
        view.picked_figure.reset();
        view.answer_values.clear();
        view.answer_state.clear();
        // The explanation on screen is the old answer's: no later clause says it.
        view.explanation.reset();
        view.dirty = true;
    } else if (action.is<act::Reset>()) {
        if (view.capability_ref && view.capability_ref->find('/') != std::string::npos) {
            // Reopening loads the page's own values again, which discards whatever was set. The
            // parts are copied first because opening replaces capability_ref.
            const auto [model, key] = split_reference(*view.capability_ref);
            open_in_screen_view(view, model, key);
        }
    } else if (const auto* tab = action.get_if<act::Tab>()) {
        view.figures_tab = tab->tab == TabName::Figures;
    } else if (const auto* figure = action.get_if<act::Figure>()) {
        // Only a reference by number is recorded; any other kind of reference leaves the picked
        // figure unchanged.
        if (const auto* number = std::get_if<ItemRef::Number>(&figure->which.value)) view.picked_figure = number->n;
    } else if (const auto* enlarge = action.get_if<act::Enlarge>()) {
        if (const auto* number = std::get_if<ItemRef::Number>(&enlarge->which.value)) view.enlarged_figure = number->n;
    } else if (action.is<act::CloseReading>()) {
        view.banner_shown = false;
        view.asked.reset();
    } else if (action.is<act::Close>()) {
        view.closed_in_plan = true;
        view.enlarged_figure.reset();
        view.about_open = false;
    } else if (action.is<act::About>()) {
        view.about_open = true;
    } else if (const auto* theme = action.get_if<act::Theme>()) {
        // Toggle works from the theme that earlier actions in the plan left, so Light followed by
        // Toggle ends dark.
        switch (theme->change) {
        case ThemeChange::Light: view.dark = false; break;
        case ThemeChange::Dark: view.dark = true; break;
        case ThemeChange::Toggle: view.dark = !view.dark; break;
        }
    }
}

// Returns null when nothing has been set, or when the remembered symbol is not among the current
// inputs, for example after another capability was opened. The pointer leads into view.inputs and
// must not be kept across an action that rebuilds that list.
const ScreenInput* last_set_input(const ScreenView& view) {
    if (!view.last_set_symbol) return nullptr;
    for (const ScreenInput& in : view.inputs)
        if (in.symbol == *view.last_set_symbol) return &in;
    return nullptr;
}

}  // namespace kestro
