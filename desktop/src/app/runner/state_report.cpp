// The state report: the window's own account of what it shows, one JSON
// object whose keys keep the order in which they are added. It only reads the
// application state; layout, navigation rows and regions are those that the
// panels recorded while drawing the last frame.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "ctrl/lib.h"
#include "kestro/app/frame.h"
#include "kestro/app/renderer.h"
#include "kestro/app/runner.h"
#include "kestro/app/state.h"
#include "kestro/automation.h"
#include "kz/text.h"

namespace kestro {

namespace {

using kz::json::Member;
using kz::json::Value;

// Copies the viewed text into an owned string, so a value put in the report holds no view into the
// application state.
Value str(std::string_view text) { return Value::string(std::string(text)); }
Value boolean(bool b) { return Value::boolean(b); }
// Sizes are unsigned and the JSON integer is signed, so a size above INT64_MAX is capped there
// instead of turning negative in the cast.
Value count(std::size_t n) { return Value::integer(static_cast<std::int64_t>(std::min<std::size_t>(n, INT64_MAX))); }

// Appends without looking for an existing key. The order of the calls is therefore the order of
// the keys, and adding one name twice to an object would leave two entries.
void add(Value& object, std::string key, Value value) {
    object.members().emplace_back(std::move(key), std::move(value));
}

// Text made up only of spaces counts as blank, so stray spaces in the search box do not hide the
// navigation rows in the report.
bool blank(std::string_view text) { return kz::trim_unicode_space(text).empty(); }

// Builds the reference that the report gives under "open" for capabilities: model
// "control_systems" and key "k" give "control_systems/k".
std::string open_text(std::string_view model, std::string_view key) {
    return std::string(model) + "/" + std::string(key);
}

// The capability's equation as plain text: raised runs "^(..)", lowered
// runs "_(..)", trimmed.
std::string formula_text(const CapData& data) {
    std::string text;
    for (const EqRun& run : data.eq) {
        // Style 1 is raised, 2 is lowered and any other value is plain. The runs "x" (plain) and
        // "2" (style 1) give "x^(2)".
        if (run.style == 1)
            text += "^(" + run.text + ")";
        else if (run.style == 2)
            text += "_(" + run.text + ")";
        else
            text += run.text;
    }
    // Trimming happens once, after joining, so spaces between runs survive and only the two ends
    // are cut.
    return std::string(kz::trim_unicode_space(text));
}

// A unit of "1" is reported as no unit at all; any other text passes through unchanged.
std::string without_unit_one(const std::string& unit) { return unit == "1" ? std::string() : unit; }

// Both parts must match, since the key alone does not tell which model a capability belongs to.
bool same_hit(const SearchHit& hit, std::string_view model, std::string_view key) {
    return hit.model_id == model && hit.key == key;
}

// Reports how the asked question was read, or null when no reading is on screen. The open page may
// be another capability than the one the reading chose; the values, the asked result and the
// message are then held back, because they belong to the reading's own page.
Value reading_section(const DesktopApp& app, const OpenPage& page) {
    const QuestionReading* reading = reading_on_screen(app);
    if (reading == nullptr) return Value::null();
    const std::string_view model = page.page.model;
    // True when the open page is the capability the reading picked. "your_choice" below is its
    // negation.
    const bool same = same_hit(reading->capability, model, page.key);
    Value out = Value::object();
    add(out, "question", str(app.asked_question));
    add(out, "state", str(is_closest_match(*reading, same) ? "closest match" : "read as"));
    add(out, "capability", str(page.title));
    add(out, "your_choice", boolean(!same));
    Value values = Value::array();
    // On another page the array stays empty but is still added, so the key "values" is present in
    // either case.
    if (same) {
        for (const ReadingInput& in : reading->inputs) {
            Value item = Value::object();
            add(item, "symbol", str(in.name));
            add(item, "value", str(trim_point_zero(in.value_text)));
            add(item, "unit", str(in.unit_text));
            values.push_back(std::move(item));
        }
    }
    add(out, "values", std::move(values));
    // The result the question asked for, on the page that read it.
    add(out, "asked", same && reading->asked ? str(*reading->asked) : Value::null());
    // The reading's message counts as already shown when an unsolved answer carries the same text,
    // ignoring spaces at the ends. This keeps one message from being reported both here and in the
    // answer section.
    const bool answer_shows = page.answer && !page.answer->solved &&
                              kz::trim_unicode_space(page.answer->message) == kz::trim_unicode_space(reading->message);
    if (same && !reading->has_answer && !reading->message.empty() && !answer_shows)
        add(out, "message", str(reading->message));
    else
        add(out, "message", Value::null());
    Value others = Value::array();
    // Counts from zero because result_item adds the one; the first other reading gets index 1.
    std::size_t position = 0;
    for (const SearchHit* hit : other_readings(*reading, model, page.key))
        others.push_back(result_item(*hit, position++));
    add(out, "other_readings", std::move(others));
    return out;
}

// With no answer held yet, the section has only a state and a title. Otherwise the remaining keys
// depend on whether the answer is solved: values, method and assumptions if it is, a message if it
// is not.
Value answer_section(const OpenPage& page) {
    Value out = Value::object();
    if (!page.answer) {
        add(out, "state", str("computing"));
        add(out, "title", str("Computing"));
        return out;
    }
    const ComputedAnswer& answer = *page.answer;
    // The computing flag wins over the held answer. While a new computation runs, the state says
    // "computing" but the title, outcome and values below are still those of the answer held so
    // far.
    add(out, "state", str(page.computing ? "computing" : answer.solved ? "answer" : "refused"));
    add(out, "title", str(answer.solved ? std::string_view("Answer") : outcome_label(answer.outcome)));
    add(out, "outcome", str(answer.outcome));
    // The page counts as the worked example for as long as it is not marked as changed.
    add(out, "worked_example", boolean(!page.changed));
    if (answer.solved) {
        Value values = Value::array();
        for (const AnswerRow& row : answer.values) {
            Value item = Value::object();
            add(item, "symbol", str(row.symbol));
            add(item, "meaning", str(row.meaning));
            add(item, "value", str(row.value));
            add(item, "unit", str(row.unit));
            add(item, "digits", str(row.digits));
            values.push_back(std::move(item));
        }
        add(out, "values", std::move(values));
        add(out, "method", str(answer.method));
        Value assumptions = Value::array();
        for (const std::string& a : answer.assumptions) assumptions.push_back(str(a));
        add(out, "assumptions", std::move(assumptions));
    } else {
        add(out, "message", str(answer.message));
    }
    return out;
}

// Splits the inputs in two: the target, if one is set, goes under "find", and the rest become the
// fields. A capability that is not a relation has a null "find"; a relation without a target has
// an object with empty texts.
Value inputs_section(const OpenPage& page) {
    const CapabilityPage& cap = page.page;
    Value out = Value::object();
    if (!cap.is_relation) {
        add(out, "find", Value::null());
    } else {
        const std::string symbol = cap.target.value_or("");
        std::string meaning;
        if (cap.target) {
            // The target is stored only as a symbol, so its meaning is taken from the first input
            // with that symbol. If none matches, the meaning stays empty.
            for (const PageInput& in : cap.inputs) {
                if (in.symbol == *cap.target) {
                    meaning = in.meaning;
                    break;
                }
            }
        }
        Value find = Value::object();
        add(find, "symbol", str(symbol));
        add(find, "meaning", str(meaning));
        add(out, "find", std::move(find));
    }
    Value fields = Value::array();
    for (const PageInput& in : cap.inputs) {
        // The target is the quantity to be found, so it is not listed among the fields to fill in.
        if (cap.target && in.symbol == *cap.target) continue;
        const std::string declared = without_unit_one(in.si_unit);
        Value item = Value::object();
        add(item, "symbol", str(in.symbol));
        add(item, "meaning", str(in.meaning));
        add(item, "value", str(in.value));
        // The declared unit decides: when it is empty or "1", both "unit" and "unit_default" come
        // out empty, whatever unit the input currently holds.
        add(item, "unit", str(declared.empty() ? std::string() : in.unit));
        add(item, "unit_default", str(declared));
        add(item, "type", str(in.type));
        add(item, "optional", boolean(!in.required));
        Value choices = Value::array();
        for (const std::string& c : in.choices) choices.push_back(str(c));
        add(item, "choices", std::move(choices));
        fields.push_back(std::move(item));
    }
    add(out, "fields", std::move(fields));
    return out;
}

Value figures_section(const DesktopApp& app, const OpenPage& page) {
    const bool one = app.last_window_state.one_at_a_time;
    Value out = Value::object();
    add(out, "count", count(page.figures.size()));
    // The empty case is tested first, so a page without figures says "none" whichever way the last
    // frame was laid out.
    add(out, "shown", str(page.figures.empty() ? "none" : one ? "one at a time" : "all"));
    // One-based, to agree with the "index" of the items: a selected_figure of 0 is reported as 1.
    // It is null when the figures are not shown one at a time.
    add(out, "current", one ? count(page.selected_figure + 1) : Value::null());
    Value items = Value::array();
    for (std::size_t i = 0; i < page.figures.size(); ++i) {
        const PageFigure& f = page.figures[i];
        Value item = Value::object();
        add(item, "index", count(i + 1));
        add(item, "title", str(f.title));
        add(item, "kind", str(f.slug));
        add(item, "caption", str(f.caption));
        items.push_back(std::move(item));
    }
    add(out, "items", std::move(items));
    return out;
}

Value explanation_section(const OpenPage& page) {
    Value out = Value::object();
    // The text needs a solved answer that also carries an explanation; in any other case it is
    // null, so a refused answer leaves no text here.
    if (page.answer && page.answer->solved && page.answer->explanation)
        add(out, "text", str(*page.answer->explanation));
    else
        add(out, "text", Value::null());
    // The page may have no capability data. The formula is then null, the purpose an empty string
    // and "holds_when" an empty array, but the keys remain.
    const CapData* data = page.cap_data;
    const std::string formula = data != nullptr ? formula_text(*data) : std::string();
    add(out, "formula", formula.empty() ? Value::null() : str(formula));
    add(out, "purpose", str(data != nullptr ? data->purpose : std::string()));
    Value holds = Value::array();
    // A condition that is already a string is taken as it is. Any other JSON value is written out
    // as text first, so the array holds strings only.
    if (data != nullptr)
        for (const Value& c : data->conditions) holds.push_back(c.is_string() ? c : str(kz::json::write(c)));
    add(out, "holds_when", std::move(holds));
    return out;
}

Value enlarged_section(const DesktopApp& app, const OpenPage& page) {
    // The stored index is checked against the figures the page has now, which also protects the
    // access below. With three figures, 2 is reported as 3 of 3, while 3 gives null.
    if (!app.enlarged || *app.enlarged >= page.figures.size()) return Value::null();
    const PageFigure& f = page.figures[*app.enlarged];
    Value out = Value::object();
    add(out, "index", count(*app.enlarged + 1));
    add(out, "of", count(page.figures.size()));
    add(out, "title", str(f.title));
    add(out, "caption", str(f.caption));
    return out;
}

Value model_page_section(const DesktopApp& app, const IndexModel& model) {
    Value out = Value::object();
    add(out, "name", str(model.display));
    add(out, "field", str(model.field));
    add(out, "summary", str(model.summary));
    add(out, "version", str(model.version));
    add(out, "capabilities", count(capability_count(model)));
    const auto& regions = app.last_window_state.regions;
    Value topics = Value::array();
    for (const IndexTopic& topic : model.topics) {
        Value t = Value::object();
        add(t, "name", str(topic.name));
        Value caps = Value::array();
        for (const IndexCap& cap : topic.caps) {
            Value c = Value::object();
            add(c, "name", str(cap.title));
            add(c, "open", str(open_text(model.id, cap.key)));
            // Visible here means that the last frame recorded a region named "capability:" plus
            // the key. The prefix must stay equal to the one used where regions are recorded, or
            // every capability would be reported as not visible.
            add(c, "visible", boolean(regions.contains("capability:" + cap.key)));
            caps.push_back(std::move(c));
        }
        add(t, "capabilities", std::move(caps));
        topics.push_back(std::move(t));
    }
    add(out, "topics", std::move(topics));
    return out;
}

Value row_item(const ItemRow& row) {
    Value out = Value::object();
    add(out, "kind", str(row.kind));
    add(out, "text", str(row.text));
    // The row's action is an "open" line; its reference is the target.
    if (row.action) {
        std::string_view target = *row.action;
        // The 5 is the length of "open " with its space: "open control_systems/k" becomes
        // "control_systems/k". An action without that prefix is reported whole.
        if (target.starts_with("open ")) target.remove_prefix(5);
        add(out, "open", str(target));
    }
    // "expanded" appears only on topic rows and "selected" only when true, so a missing "selected"
    // means the row is not selected.
    if (row.kind == "topic") add(out, "expanded", boolean(row.expanded));
    if (row.selected) add(out, "selected", boolean(true));
    return out;
}

// Floats in total order, as std::strong_order would give them.
bool top_before(float a, float b) {
    // Maps a float to an integer that sorts the same way. A plain < would not do for sorting,
    // because NaN breaks the consistent order that std::stable_sort requires of its comparison.
    const auto key = [](float f) {
        std::int32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        // Bit patterns of negative floats grow as the value falls, so their lower 31 bits are
        // flipped and the sign bit kept. For example -1 (0xBF800000) becomes 0xC07FFFFF and -2
        // (0xC0000000) becomes 0xBFFFFFFF, which is the smaller signed integer. -0.0 becomes -1,
        // just below +0.0 at 0.
        return bits < 0 ? bits ^ INT32_MAX : bits;
    };
    return key(a) < key(b);
}

}  // namespace

// Writes a float as a JSON number that keeps its decimal point. Infinities and NaN become null,
// since JSON has no number for them.
Value float_number(float value) {
    if (!std::isfinite(value)) return Value::null();
    value += 0.0f;  // no "-0.0"
    // Large enough for any finite float in fixed notation: the largest has 39 digits and the
    // smallest, 1e-45, takes 47 characters. That is why only the end pointer of the result is
    // used.
    char buffer[64];
    // With no precision given, to_chars writes the shortest digits that read back as the same
    // float: 1.1f gives "1.1". The fixed format keeps exponents out.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
    std::string text(buffer, end);
    // Whole values come out without a point, so 2 is completed to "2.0", while "1.25" stays as it
    // is.
    if (text.find('.') == std::string::npos) text += ".0";
    return Value::number_unchecked(std::move(text));
}

Value window_measure(float value) {
    if (!std::isfinite(value)) return Value::null();
    // Rounds to a whole number, halves away from zero, but keeps the float form: 99.5 gives 100.0.
    // A value such as -0.4 rounds to -0.0, and float_number then drops the sign.
    return float_number(std::round(value));
}

// Takes a zero-based position and reports it one-based. It serves the search results, the other
// readings and the closest matches, so these lists share one shape; a caller may append further
// keys to the returned object.
Value result_item(const SearchHit& hit, std::size_t position) {
    Value out = Value::object();
    add(out, "index", count(position + 1));
    add(out, "name", str(hit.title));
    add(out, "model", str(hit.model_name));
    add(out, "topic", str(hit.topic));
    add(out, "open", str(open_text(hit.model_id, hit.key)));
    return out;
}

// True while anything is pending: a reading in flight, a recent edit, queued actions, a scroll
// request or, on a capability page, a computation or a figure being fetched. The report's "idle"
// is the negation, so new kinds of background work must be added here or the window would be
// called idle too early.
bool window_busy(const DesktopApp& app) {
    if (app.reading_in_flight || app.last_edit || !app.ui_actions.empty() || app.scroll_request) return true;
    if (app.view.kind == View::Kind::capability && app.view.page) {
        const OpenPage& page = *app.view.page;
        if (page.computing) return true;
        // Each figure has two separate requests, one for the tab and one for the window, and
        // either is enough to keep the window busy.
        for (const PageFigure& f : page.figures)
            if (f.tab.in_flight || f.window.in_flight) return true;
    }
    return false;
}

Value state_report(const DesktopApp& app) {
    // 1. The toolkit's screen and scale.
    const ImVec2 display = ImGui::GetCurrentContext() != nullptr ? ImGui::GetIO().DisplaySize : ImVec2(0, 0);
    // Without a shell the scale is 1, so the rects at the end are reported unscaled.
    const float ppp = app.shell != nullptr ? app.shell->pixels_per_point() : 1.0f;
    const bool nav_shown = navigation_shown(app);
    const std::string title = app_name();
    const std::string renderer(display_name(current_renderer()));

    Value report = Value::object();
    // 2. App, window, view.
    Value a = Value::object();
    add(a, "title", str(title));
    add(a, "version", str(ctrl::kModelVersion));
    add(a, "models", count(1));
    add(report, "app", std::move(a));
    Value w = Value::object();
    add(w, "width", window_measure(display.x));
    add(w, "height", window_measure(display.y));
    add(w, "pixels_per_point", float_number(ppp));
    add(w, "theme", str(app.dark_theme ? "dark" : "light"));
    add(w, "navigation", boolean(nav_shown));
    add(w, "renderer", str(renderer));
    add(report, "window", std::move(w));
    // This pointer settles the shape of the whole report: the view name, the capability object,
    // the second path entry and the sections in step 11 all depend on whether it is null.
    const OpenPage* page = open_page(app);
    add(report, "view", str(page != nullptr ? "capability" : "model"));

    // 3-6. Model, capability and path.
    const std::string model_id = page != nullptr                      ? std::string(page->page.model)
                                 : app.view.kind == View::Kind::model ? app.view.model
                                                                      : std::string("control_systems");
    // An id that is not in the index gives null. The id then stands in for the name, and field and
    // version are null.
    const IndexModel* model = index_model(model_id);
    const std::string model_name = model != nullptr ? model->display : model_id;
    // The path has the model first and, when a page is open, the capability second. It is built
    // alongside those objects but added after them, which puts its key behind "capability".
    Value path = Value::array();
    Value path_model = Value::object();
    add(path_model, "name", str(model_name));
    add(path_model, "open", str(model_id));
    path.push_back(std::move(path_model));
    Value m = Value::object();
    add(m, "id", str(model_id));
    add(m, "name", str(model_name));
    add(m, "field", model != nullptr ? str(model->field) : Value::null());
    add(m, "version", model != nullptr ? str(model->version) : Value::null());
    add(report, "model", std::move(m));
    if (page != nullptr) {
        const std::string layout = app.last_window_state.layout;
        Value tab;
        // The layout names are compared as whole strings, so they must stay identical to what the
        // drawing code records. In any layout other than these two, the tab keeps its default
        // value, as no tab choice applies.
        if (layout == "wide, figures and explanation as tabs")
            tab = str(page->side_tab == 1 ? "explanation" : "figures");
        else if (layout == "narrow")
            tab = str(page->tab == 0 ? "inputs" : page->tab == 1 ? "figures" : "explanation");
        Value c = Value::object();
        add(c, "id", str(page->key));
        add(c, "name", str(page->title));
        add(c, "topic", str(page->topic));
        add(c, "open", str(open_text(page->page.model, page->key)));
        add(c, "purpose", str(page->cap_data != nullptr ? page->cap_data->purpose : std::string()));
        add(c, "worked_example", boolean(!page->changed));
        add(c, "layout", str(layout));
        add(c, "tab", std::move(tab));
        add(report, "capability", std::move(c));
        Value path_cap = Value::object();
        add(path_cap, "name", str(page->title));
        add(path_cap, "open", str(open_text(page->page.model, page->key)));
        path.push_back(std::move(path_cap));
    }
    add(report, "path", std::move(path));

    // 7-9. Navigation rows, search results.
    std::vector<const ItemRow*> rows;
    // The pointers refer to the rows inside the application state, which does not change during
    // this call, so sorting moves pointers and not rows.
    for (const ItemRow& row : app.last_window_state.items)
        if (row.listed && (row.kind == "overview" || row.kind == "topic" || row.kind == "capability"))
            rows.push_back(&row);
    // Puts the rows in order from top to bottom on screen. Rows with the same top edge keep the
    // order in which they were recorded.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ItemRow* x, const ItemRow* y) { return top_before(x->rect.top, y->rect.top); });
    Value results = Value::array();
    const std::vector<SearchHit> hits = lookup_search_results(app.search_text, kSearchResultLimit);
    for (std::size_t i = 0; i < hits.size(); ++i) {
        Value item = result_item(hits[i], i);
        // The cursor is a zero-based position in the hits. If it lies past the last hit, no result
        // is marked.
        if (i == app.search_cursor) add(item, "selected", boolean(true));
        results.push_back(std::move(item));
    }
    Value s = Value::object();
    add(s, "text", str(app.search_text));
    add(s, "results", std::move(results));
    add(report, "search", std::move(s));
    Value row_items = Value::array();
    // The rows are left out when navigation is hidden or a search text is entered. "rows" is then
    // an empty array, while "shown" still tells whether navigation itself is there.
    if (nav_shown && blank(app.search_text))
        for (const ItemRow* row : rows) row_items.push_back(row_item(*row));
    Value n = Value::object();
    add(n, "shown", boolean(nav_shown));
    add(n, "rows", std::move(row_items));
    add(report, "navigation", std::move(n));

    // 10. Ask box and the unread question.
    Value ask = Value::object();
    add(ask, "text", str(app.question));
    add(ask, "placeholder", str("Ask in words, e.g. " + example_question(app)));
    add(ask, "reading", boolean(app.reading_in_flight));
    add(report, "ask", std::move(ask));
    if (app.not_read) {
        Value nr = Value::object();
        add(nr, "question", str(app.asked_question));
        add(nr, "message", str(app.not_read->message));
        Value closest = Value::array();
        for (std::size_t i = 0; i < app.not_read->closest.size(); ++i)
            closest.push_back(result_item(app.not_read->closest[i], i));
        add(nr, "closest", std::move(closest));
        add(report, "not_read", std::move(nr));
    } else {
        add(report, "not_read", Value::null());
    }

    // 11. The page's sections, or the model overview.
    if (page != nullptr) {
        // These six keys are present whenever a page is open; reading and enlarged are null when
        // they do not apply. Without a page, "model_page" takes their place, provided the model is
        // in the index.
        add(report, "reading", reading_section(app, *page));
        add(report, "answer", answer_section(*page));
        add(report, "inputs", inputs_section(*page));
        add(report, "figures", figures_section(app, *page));
        add(report, "explanation", explanation_section(*page));
        add(report, "enlarged", enlarged_section(app, *page));
    } else if (model != nullptr) {
        add(report, "model_page", model_page_section(app, *model));
    }

    // 12. About, idle, rects.
    if (app.about_open) {
        Value about = Value::object();
        add(about, "title", str(title));
        add(about, "version", str(ctrl::kModelVersion));
        add(about, "renderer", str(renderer));
        add(report, "about", std::move(about));
    } else {
        add(report, "about", Value::null());
    }
    add(report, "idle", boolean(!window_busy(app)));
    Value rects = Value::object();
    // Turns the recorded edges into x, y, width and height, scaled by pixels per point: left 10
    // and right 110 at 1.5 give x 15.0 and width 150.0.
    for (const auto& [name, r] : app.last_window_state.regions) {
        Value xywh = Value::array();
        xywh.push_back(window_measure(r.left * ppp));
        xywh.push_back(window_measure(r.top * ppp));
        // The width is rounded from the exact difference, not from rounded edges. At scale 1, left
        // 10.4 and right 20.6 give x 10.0 and width 10.0, so x plus width can miss the rounded
        // right edge, here 21, by one.
        xywh.push_back(window_measure((r.right - r.left) * ppp));
        xywh.push_back(window_measure((r.bottom - r.top) * ppp));
        add(rects, name, std::move(xywh));
    }
    add(report, "rects", std::move(rects));
    return report;
}

}  // namespace kestro
