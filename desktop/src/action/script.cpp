// Script files and their steps: a step as a line or as a JSON object with the
// keys of its action, and a script as a list of steps or an object of steps
// and settings. Texts from keys are taken as written, not trimmed.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "kestro/action.h"
#include "kestro/action/text.h"
#include "kz/text.h"

namespace kestro {

using action_text::ascii_lower;
using action_text::record_file_refusal;
using action_text::trim;
using kz::json::Value;

namespace {

using Read = kz::Result<Action, std::string>;

// A text that is not blank, else nothing.
std::optional<std::string> not_blank(std::optional<std::string> text) {
    // Blankness is judged on a trimmed view, but the text is handed on with its spaces: "  " gives
    // nothing, while " a " stays " a ".
    if (text && trim(*text).empty()) return std::nullopt;
    return text;
}

// A text that is not empty, else nothing.
std::optional<std::string> not_empty(std::optional<std::string> text) {
    if (text && text->empty()) return std::nullopt;
    return text;
}

// A JSON number as a finite 32-bit float. A string such as "5" is not converted, and a number
// beyond the float range, such as 1e39, gives nothing, so callers only have to check their own
// limits.
std::optional<float> finite_float(const Value& v) {
    if (!v.is_number()) return std::nullopt;
    const std::optional<float> f = action_text::read_float(v.number_text());
    if (!f || !std::isfinite(*f)) return std::nullopt;
    return f;
}

// "seconds", else "secs": absent, or a number from 0 to 600.
kz::Result<std::optional<float>, std::string> read_seconds(const Value& step) {
    // The first key present decides, even when its value is unusable: {"seconds": null, "secs": 3}
    // is refused and does not fall back to 3. This differs from first_text, which skips a null and
    // tries the next key.
    const Value* v = step.find("seconds");
    if (v == nullptr) v = step.find("secs");
    if (v == nullptr) return std::optional<float>();
    const std::optional<float> f = finite_float(*v);
    if (!f || !(*f >= 0.0f && *f <= 600.0f)) return std::string("\"seconds\" is 0 to 600");
    // A negative zero passes the range check, because -0.0 >= 0.0 holds. Adding 0.0f turns it into
    // plain zero, so no minus sign reaches the action.
    return std::optional<float>(*f + 0.0f);
}

// A JSON number written as decimal digits only (no fraction, exponent or
// sign), fitting in 64 bits.
std::optional<std::uint64_t> whole_number(const Value* v) {
    // A null pointer is accepted so that the result of find can be passed in directly; a missing
    // key and a number of the wrong form both give nothing.
    if (v == nullptr || !v->is_number()) return std::nullopt;
    return action_text::read_whole(v->number_text());
}

// Only a real JSON boolean changes the default. A missing key, a null, or the string "false" all
// leave the value at otherwise.
bool truth(const Value& step, std::string_view key, bool otherwise) {
    const Value* v = step.find(key);
    return v != nullptr && v->is_bool() ? v->as_bool() : otherwise;
}

// Joins a parser of one value to the action built from it: an error passes through with its own
// words, and a good value goes to make, whose result is wrapped as an Action.
template <class T, class F>
Read map_result(kz::Result<T, std::string> r, F make) {
    if (!r.ok()) return std::move(r).error();
    return Action(make(std::move(r).value()));
}

Read read_do(const Value& step, bool run) {
    std::optional<std::string> text = not_blank(first_text(step, {"text", "sentence"}));
    if (!text) return std::string("intent needs \"text\"");
    // The "run" key can only turn running off. When the caller passes false, as for "plan", the
    // key is not looked at, so {"action": "plan", "run": true} still does not run.
    if (run) run = truth(step, "run", true);
    return Action(act::Do{std::move(*text), run});
}

Read read_set(const Value& step) {
    std::optional<std::string> input = first_text(step, {"input", "symbol"});
    if (!input) return std::string("set needs \"input\"");
    // An empty string counts as a given value here, so "value": "" sets an empty text. Numbers and
    // booleans arrive as their text, and only a missing, null, list or object value is refused.
    std::optional<std::string> value = first_text(step, {"value"});
    if (!value) return std::string("set needs \"value\"");
    return Action(act::Set{std::move(*input), std::move(*value), first_text(step, {"unit"})});
}

// The reference is read the same way for all three names; the name only picks the action's type.
// Whatever is not "figure" or "enlarge" becomes a Reading, so the caller must let no other name
// through.
Read read_item(const Value& step, const std::string& name) {
    auto ref = item_ref_from_json(step);
    if (!ref.ok()) return std::move(ref).error();
    ItemRef item = std::move(ref).value();
    if (name == "figure") return Action(act::Figure{std::move(item)});
    if (name == "enlarge") return Action(act::Enlarge{std::move(item)});
    return Action(act::Reading{std::move(item)});
}

Read read_open(const Value& step) {
    // "model" wins over "path": when both are given, the path is ignored. An empty "capability" is
    // treated as not given.
    if (std::optional<std::string> model = first_text(step, {"model"})) {
        return Action(act::Open{std::move(*model), not_empty(first_text(step, {"capability"}))});
    }
    // The path is put into a text line and read by the line parser, so both ways of writing a step
    // share its rules and its error messages.
    if (std::optional<std::string> path = first_text(step, {"path"})) return parse_text_action("open " + *path);
    return std::string("open needs \"model\" (and \"capability\") or \"path\"");
}

Read read_scroll(const Value& step) {
    const std::optional<std::string> region = first_text(step, {"region"});
    if (!region) return std::string("scroll needs \"region\"");
    auto name = parse_scroll_region(*region);
    if (!name.ok()) return std::move(name).error();
    // first_text turns a number into its text, so "amount": 200 and "amount": "200" reach the same
    // parser.
    const std::optional<std::string> amount_text = first_text(step, {"amount", "by"});
    if (!amount_text) return std::string("scroll needs \"amount\"");
    auto amount = parse_scroll_amount(*amount_text);
    if (!amount.ok()) return std::move(amount).error();
    return Action(act::Scroll{std::move(name).value().text, amount.value()});
}

// A JSON number as the shortest text of the 32-bit float it reads as (its
// own text when it does not read as one).
std::string number_as_float_text(const Value& v) {
    const std::optional<float> f = action_text::read_float(v.number_text());
    return f ? float_text(*f) : v.number_text();
}

Read read_resize(const Value& step) {
    const Value* width = step.find("width");
    const Value* height = step.find("height");
    std::optional<std::string> size;
    // Both sides must be JSON numbers for this branch. With one missing or written as a string,
    // neither is used and "size" alone decides.
    if (width != nullptr && height != nullptr && width->is_number() && height->is_number()) {
        size = number_as_float_text(*width) + "x" + number_as_float_text(*height);
    } else {
        size = first_text(step, {"size"});
    }
    if (!size) return std::string("resize needs \"width\" and \"height\" or \"size\"");
    // The numbers were joined into a text, 1280 and 720 as "1280x720", so parse_window_size
    // applies the same checks to both forms.
    return map_result(parse_window_size(*size), [](WindowSize s) { return act::Resize{s.width, s.height}; });
}

Read read_title(const Value& step, std::optional<float> seconds) {
    std::optional<std::string> title = not_blank(first_text(step, {"title", "text"}));
    if (!title) return std::string("title needs \"title\"");
    act::Title t;
    t.title = std::move(*title);
    t.subtitle = first_text(step, {"subtitle", "sub"}).value_or(std::string());
    t.narrate = not_blank(first_text(step, {"narrate", "say"}));
    // Absent or true takes the title as the chapter, and a string is used as it is, even when
    // empty. False and null leave the field as act::Title starts it; a number, list or object is
    // refused.
    const Value* chapter = step.find("chapter");
    if (chapter == nullptr || (chapter->is_bool() && chapter->as_bool())) {
        // Copied from t.title, since the local title has already been moved from.
        t.chapter = t.title;
    } else if (chapter->is_string()) {
        t.chapter = chapter->as_string();
    } else if (!chapter->is_null() && !chapter->is_bool()) {
        return std::string("\"chapter\" is a title, or false");
    }
    t.seconds = seconds;
    return Action(std::move(t));
}

Read read_narrate(const Value& step) {
    std::optional<std::string> text = not_blank(first_text(step, {"text", "say"}));
    if (!text) return std::string("narrate needs \"text\"");
    act::Narrate n;
    // Absent, null and false mean no caption, true shows the spoken text, and a string is shown in
    // its place, so what is heard and what is read can differ.
    const Value* caption = step.find("caption");
    if (caption == nullptr || caption->is_null() || (caption->is_bool() && !caption->as_bool())) {
        n.caption = std::nullopt;
    } else if (caption->is_bool()) {
        // This must be a copy made before the text is moved into the action below; after that move
        // there would be nothing left to show.
        n.caption = *text;
    } else if (caption->is_string()) {
        n.caption = caption->as_string();
    } else {
        return std::string("\"caption\" is true, false or a text");
    }
    n.text = std::move(*text);
    n.block = truth(step, "block", false);
    return Action(std::move(n));
}

// Expects the name already in lower case, as parse_step passes it. Names with their own keys are
// handled one by one, and a name that matches none of them ends up in the text line built at the
// bottom.
Read read_object_action(const Value& step, const std::string& name) {
    if (name == "do" || name == "intent") return read_do(step, true);
    if (name == "plan") return read_do(step, false);
    if (name == "ask") {
        std::optional<std::string> q = not_blank(first_text(step, {"question", "text"}));
        if (!q) return std::string("ask needs \"question\"");
        return Action(act::Ask{std::move(*q)});
    }
    if (name == "set") return read_set(step);
    if (name == "find") {
        std::optional<std::string> symbol = first_text(step, {"symbol", "input"});
        if (!symbol) return std::string("find needs \"symbol\"");
        return Action(act::Find{std::move(*symbol)});
    }
    if (name == "search") return Action(act::Search{first_text(step, {"text", "query"}).value_or(std::string())});
    if (name == "choose") {
        // The index must be a JSON number in plain digits. 0 is refused because counting starts at
        // 1, and so are "2" as a string and 2.0.
        const std::optional<std::uint64_t> n = whole_number(step.find("index"));
        if (!n || *n < 1) return std::string("choose needs \"index\" (from 1)");
        return Action(act::Choose{*n});
    }
    if (name == "figure" || name == "enlarge" || name == "reading") return read_item(step, name);
    if (name == "tab") {
        // A missing name is passed on as an empty text, so the parser decides what it means and
        // words the error. "nav" and "theme" below do the same.
        return map_result(parse_tab_name(first_text(step, {"tab", "name"}).value_or(std::string())),
                          [](TabName t) { return act::Tab{t}; });
    }
    if (name == "nav" || name == "navigation" || name == "toggle nav") {
        // A boolean "show" wins over "value"; of another type it is ignored and "value" is read.
        if (const Value* show = step.find("show"); show != nullptr && show->is_bool()) {
            return Action(act::Nav{show->as_bool() ? NavChange::Show : NavChange::Hide});
        }
        return map_result(parse_nav_change(first_text(step, {"value"}).value_or(std::string())),
                          [](NavChange c) { return act::Nav{c}; });
    }
    if (name == "theme") {
        return map_result(parse_theme_change(first_text(step, {"theme", "value"}).value_or(std::string())),
                          [](ThemeChange c) { return act::Theme{c}; });
    }
    if (name == "open") return read_open(step);
    if (name == "wait") {
        // A time that no wait can take is refused, not read as a wait for idle.
        if (const Value* given = step.find("ms"); given != nullptr && given->is_number()) {
            // Read as a floating-point number first, because whole_number gives nothing for -5 or
            // 1e9, and these would otherwise pass for a missing time.
            const std::optional<double> value = kz::parse_float_text(given->number_text());
            if (value && *value < 0) return std::string("\"ms\" is 0 to 600000");
            if (value && *value > 600000) return std::string("wait at most 600000 ms");
        }
        const std::optional<std::uint64_t> ms = whole_number(step.find("ms"));
        // No "ms" means waiting for idle, while "ms": 0 is a timed wait of zero; the two are
        // different actions.
        if (!ms) return Action(act::WaitIdle{});
        if (*ms > 600000) return std::string("wait at most 600000 ms");
        return Action(act::Wait{*ms});
    }
    if (name == "scroll") return read_scroll(step);
    if (name == "resize") return read_resize(step);
    if (name == "screenshot") {
        std::optional<std::string> file = not_empty(first_text(step, {"file", "path"}));
        if (!file) return std::string("screenshot needs \"file\"");
        return Action(act::Screenshot{std::move(*file), not_empty(first_text(step, {"region"}))});
    }
    if (name == "state") return Action(act::State{not_empty(first_text(step, {"file"}))});
    // Only a record step with a usable "file" is finished here. Without the key, or with a null,
    // list or object under it, the step goes on to the text line at the end of the function.
    if ((name == "record" || name == "record start") && step.find("file") != nullptr) {
        if (std::optional<std::string> file = first_text(step, {"file"})) {
            if (auto refused = record_file_refusal(*file)) return *refused;
            act::RecordStart start{std::move(*file), std::nullopt};
            if (const Value* fps = step.find("fps")) {
                // The value is written back as JSON text so that parse_fps can check it;
                // load_script reads its own "fps" in the same way.
                auto rate = parse_fps(kz::json::write(*fps));
                if (!rate.ok()) return std::move(rate).error();
                start.fps = rate.value();
            }
            return Action(std::move(start));
        }
    }
    if (name == "zoom" || name == "highlight" || name == "caption" || name == "title") {
        // The seconds are read before the action's other keys.
        auto seconds = read_seconds(step);
        if (!seconds.ok()) return std::move(seconds).error();
        const std::optional<float> s = seconds.value();
        if (name == "zoom") {
            // Zooming out has a single form, no region: a missing region, an empty one and "out"
            // all end up there.
            std::optional<std::string> region = not_empty(first_text(step, {"region"}));
            if (region && *region == "out") region.reset();
            return Action(act::Zoom{std::move(region), s});
        }
        if (name == "highlight") {
            std::optional<std::string> region = first_text(step, {"region"});
            if (!region) return std::string("highlight needs \"region\"");
            return Action(act::Highlight{std::move(*region), s});
        }
        if (name == "caption") return Action(act::Caption{first_text(step, {"text"}).value_or(std::string()), s});
        return read_title(step, s);
    }
    if (name == "narrate" || name == "say") return read_narrate(step);
    if (name == "chapter") {
        std::optional<std::string> title = not_blank(first_text(step, {"title", "text"}));
        if (!title) return std::string("chapter needs \"title\"");
        return Action(act::Chapter{std::move(*title)});
    }
    // The step is rebuilt as a line: name "foo" with "args": "a B" becomes "foo a B". The name is
    // in lower case by now, but the text keeps its case.
    std::string line = name;
    if (std::optional<std::string> text = first_text(step, {"text", "args"})) line += " " + *text;
    return parse_text_action(line);
}

// Only string elements can be comments, and leading blanks are allowed, as in "  # note". An empty
// or blank string is not one; it goes to parse_step like any other step.
bool is_comment(const Value& element) {
    if (!element.is_string()) return false;
    const std::string_view t = action_text::trim_start(element.as_string());
    return !t.empty() && t.front() == '#';
}

}  // namespace

// Keys are tried in the order given, and the first one holding a string, number or boolean wins.
// Null, lists and objects are passed over, so {"input": null, "symbol": "x"} gives "x". An empty
// string counts as found and stops the search, which is why callers that need content add
// not_blank or not_empty.
std::optional<std::string> first_text(const Value& object, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) {
        const Value* v = object.find(key);
        if (v == nullptr) continue;
        if (v->is_string()) return v->as_string();
        if (v->is_number()) return v->number_text();
        if (v->is_bool()) return std::string(v->as_bool() ? "true" : "false");
    }
    return std::nullopt;
}

kz::Result<Step, std::string> parse_step(const Value& step) {
    if (step.is_string()) {
        auto action = parse_text_action(step.as_string());
        if (!action.ok()) return std::move(action).error();
        // A step written as a line has no place for options, so it gets no hold and is always
        // waited for.
        return Step{std::move(action).value(), std::nullopt, true};
    }
    if (!step.is_object()) return std::string("an action is a string or an object {\"action\": ...}");
    const std::optional<std::string> name = first_text(step, {"action"});
    if (!name) return std::string("the object has no \"action\"");
    auto action = read_object_action(step, ascii_lower(*name));
    if (!action.ok()) return std::move(action).error();
    Step result{std::move(action).value(), std::nullopt, truth(step, "wait", true)};
    // These two are waited for even with "wait": false. The test is on the finished action rather
    // than its name, so it also covers one that came out of the text line.
    if (result.action.is<act::WaitIdle>() || result.action.is<act::Screenshot>()) result.wait = true;
    // The key's presence is enough to require a number: "hold": null is refused, not treated as
    // absent. Out of range is an error here, unlike the recording's own hold in load_script, which
    // is clamped.
    if (const Value* hold = step.find("hold")) {
        const std::optional<float> h = finite_float(*hold);
        if (!h || !(*h >= 0.0f && *h <= 600.0f)) return std::string("\"hold\" is seconds of video, 0 to 600");
        result.hold = *h + 0.0f;
    }
    return result;
}

// The first error ends the load and no partial script is returned. In the object form the settings
// are checked before the steps, so a bad setting is reported first. A plain list leaves every
// setting as Script starts it.
kz::Result<Script, std::string> load_script(std::string_view text) {
    const kz::json::ParseResult parsed = kz::json::parse(text);
    if (!parsed.ok()) return "the script is not valid JSON: " + parsed.error().text();
    const Value& doc = parsed.value();
    Script script;
    // Points into the parsed document, which must outlive the loop over the steps.
    const Value* steps = nullptr;
    if (doc.is_array()) {
        steps = &doc;
    } else if (doc.is_object()) {
        // A size that is not a string is ignored, but a string that does not parse is an error.
        // The theme follows the same rule.
        if (const Value* size = doc.find("size"); size != nullptr && size->is_string()) {
            auto s = parse_window_size(size->as_string());
            if (!s.ok()) return std::move(s).error();
            script.size = s.value();
        }
        if (const Value* theme = doc.find("theme"); theme != nullptr && theme->is_string()) {
            // Parsed only to check it; what the script keeps is the text itself, in lower case.
            auto t = parse_theme_change(theme->as_string());
            if (!t.ok()) return std::move(t).error();
            script.theme = ascii_lower(theme->as_string());
        }
        if (const Value* renderer = doc.find("renderer"); renderer != nullptr && renderer->is_string()) {
            script.renderer = renderer->as_string();
        }
        // Copied whole, whatever its type, and not checked here.
        if (const Value* narration = doc.find("narration")) script.narration = *narration;
        if (const Value* record = doc.find("record")) {
            RecordSettings settings;
            // A plain string sets only the file name; the other recording settings keep their
            // starting values.
            if (record->is_string()) {
                settings.file = record->as_string();
            } else if (record->is_object()) {
                if (const Value* file = record->find("file"); file != nullptr && file->is_string()) {
                    settings.file = file->as_string();
                }
                if (const Value* fps = record->find("fps")) {
                    auto rate = parse_fps(kz::json::write(*fps));
                    if (!rate.ok()) return std::move(rate).error();
                    settings.fps = rate.value();
                }
                if (const Value* hold = record->find("hold"); hold != nullptr && hold->is_number()) {
                    // A number too large for a double reads as out of range:
                    // it is clamped like any other large hold.
                    const std::optional<double> h = action_text::read_double(hold->number_text());
                    // When the number could not be read, its sign decides the end it is clamped
                    // to: -1e999 becomes 0 and 1e999 becomes 600. Numbers that can be read are
                    // clamped too, 700 to 600 and -3 to 0.
                    const bool negative = !hold->number_text().empty() && hold->number_text().front() == '-';
                    const double value = h ? *h : (negative ? 0.0 : 600.0);
                    settings.hold = static_cast<float>(std::clamp(value, 0.0, 600.0));
                }
                settings.pointer = truth(*record, "pointer", true);
                settings.frames = truth(*record, "frames", false);
            } else {
                return std::string("\"record\" is a file name or {\"file\": ..., \"fps\": ...}");
            }
            script.record = std::move(settings);
        }
        if (const Value* scale = doc.find("scale")) {
            // Present but not a number is an error, and so is a value outside the range; nothing
            // is clamped here. Both ends, 0.5 and 4, are allowed.
            const std::optional<float> s = finite_float(*scale);
            if (!s || !(*s >= 0.5f && *s <= 4.0f)) {
                return std::string("\"scale\" is a number from 0.5 to 4 (1.5 draws the interface half as large again)");
            }
            script.scale = *s;
        }
        steps = doc.find("steps");
        if (steps == nullptr || !steps->is_array()) return std::string("the script has no \"steps\" list");
    } else {
        return std::string("a script is a list of actions or an object with \"steps\"");
    }
    std::size_t number = 0;
    for (const Value& element : steps->items()) {
        // Counted before comments are skipped, so the number in an error is the element's place in
        // the list from 1: in ["# intro", "bad"] the second element is reported as step 2, though
        // no step was stored before it.
        ++number;
        if (is_comment(element)) continue;
        auto step = parse_step(element);
        if (!step.ok()) return "step " + std::to_string(number) + ": " + step.error();
        script.steps.push_back(std::move(step).value());
    }
    return script;
}

}  // namespace kestro
