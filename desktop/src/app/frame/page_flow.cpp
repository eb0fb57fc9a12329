// The capability page flow: opening a capability's page (also with the values
// a question gave), the ask box's hint, and the start of the compute and ask
// jobs on their own threads.
#include <algorithm>
#include <utility>

#include "kestro/app/frame.h"
#include "kestro/app/state.h"
#include "kz/text.h"

namespace kestro {

namespace {

// Opening builds a complete page, makes it the current view and clears what belonged to the page
// before. For a question, open_reading then lays the question's values over the worked example and
// either writes an answer that says what is missing or starts the computation. Jobs get copies of
// their input, a generation number and a sender, and run detached from the window's thread. The
// order matters: opening clears the link to a question, so the link is set afterwards, and values
// are placed before a job copies them.
constexpr std::string_view kControlModel = "control_systems";
constexpr std::size_t kHistoryLimit = 100;
constexpr std::string_view kFallbackQuestion = "A 3 kg object moves at 4 m/s. What is its kinetic energy?";

// The carried model's row of the table of native models.
const NativeModel* native_model(std::string_view model_id) {
    // The result points at the table's own row and is null for a model that has none; the page and
    // its compute job carry that pointer on.
    for (const NativeModel& entry : native_models())
        if (entry.id == model_id) return &entry;
    return nullptr;
}

// The name of the first topic of the index model that lists the key.
std::string topic_of(const IndexModel* model, std::string_view key) {
    if (model == nullptr) return {};
    for (const IndexTopic& topic : model->topics)
        for (const IndexCap& cap : topic.caps)
            if (cap.key == key) return topic.name;
    return {};
}

// The key with every "_" a blank: the title of a capability the descriptor lacks.
std::string title_from_key(std::string_view key) {
    std::string title(key);
    std::replace(title.begin(), title.end(), '_', ' ');
    return title;
}

// An ambiguous outcome does not count even when has_answer is set, because the reader did not
// settle on one meaning.
bool carries_answer(const QuestionReading& reading) { return reading.outcome != "AMBIGUOUS" && reading.has_answer; }

// An empty SI unit and "1" both mark a pure number. Such inputs never take a unit from a question
// or from another page.
bool declares_unit(const PageInput& input) { return !(input.si_unit.empty() || input.si_unit == "1"); }

bool blank(std::string_view text) { return kz::trim_unicode_space(text).empty(); }

RepaintRequest repaint_of(DesktopApp& app) {
    if (app.shell == nullptr) return {};
    return app.shell->repaint_handle();
}

}  // namespace

// The page is moved in and the key copied, but the descriptor is kept as a bare pointer and must
// outlive the page. It may be null: the key "kinetic_energy" then gives the title "kinetic
// energy".
OpenPage open_page_of(std::string_view key, CapabilityPage page, const CapData* data, const IndexModel* index) {
    OpenPage open;
    open.key = std::string(key);
    open.cap_data = data;
    open.title = data != nullptr ? data->name : title_from_key(key);
    open.topic = topic_of(index, key);
    open.page = std::move(page);
    return open;
}

// A model other than kControlModel, or a key without a page, returns before anything is written
// and without a message. Both names are still read after the old view has been replaced, so they
// must not point into the page that is going.
void open_capability(DesktopApp& app, std::string_view model_id, std::string_view key, bool compute) {
    if (model_id != kControlModel) return;
    std::optional<CapabilityPage> built = load_capability_page(key);
    if (!built) return;
    auto page = std::make_shared<OpenPage>(
        open_page_of(key, std::move(*built), cap_data(model_id, key), index_model(model_id)));
    page->model = native_model(model_id);
    app.view = View{View::Kind::capability, std::string(model_id), std::move(page)};
    app.last_opened = {std::string(model_id), std::string(key)};
    // The tree opens the capability's topic and scrolls its row into view,
    // also when the topic is open already and the row lies off screen.
    app.nav_reveal = app.last_opened;
    // A page opened this way belongs to no question; open_reading sets the link again after this
    // call.
    app.reading_capability.reset();
    app.enlarged.reset();
    // A pending edit was made on the page before and must not count for this one.
    app.last_edit.reset();
    // open_reading passes false here, because the page still holds its example values until the
    // question's are placed.
    if (compute) start_compute_job(app);
}

void reopen_capability(DesktopApp& app, std::string_view model_id, std::string_view key) {
    app.not_read.reset();
    open_capability(app, model_id, key, true);
}

// The target is settled first, because its input is skipped from then on: it is what the page
// solves for. Then the fitting values are counted, and the inputs are rewritten if there is
// something to place. A question that gives a mass of 3.0 to a page with mass and speed leaves "3"
// in the mass, empties the speed and puts the focus there.
ReadingPlacement place_reading(CapabilityPage& page, const QuestionReading& reading, bool same,
                               const std::vector<PageInput>& carried) {
    // Only a relation's page chooses what to solve for: a procedure's outputs
    // are fixed, so its page keeps the target it was built with.
    if (page.is_relation && reading.target) {
        const bool named = std::any_of(page.inputs.begin(), page.inputs.end(),
                                       [&](const PageInput& input) { return input.symbol == *reading.target; });
        if (named) page.target = *reading.target;
    }
    // The page is captured by reference, so this follows the target just chosen above.
    const auto is_target = [&](const PageInput& input) { return page.target && input.symbol == *page.target; };
    const auto placed = [&](const PageInput& input) -> const ReadingInput* {
        for (const ReadingInput& value : reading.inputs)
            if (value.name == input.symbol) return &value;
        return nullptr;
    };
    const auto count = std::count_if(page.inputs.begin(), page.inputs.end(), [&](const PageInput& input) {
        return !is_target(input) && placed(input) != nullptr;
    });
    ReadingPlacement out;
    // With no fitting value the inputs stay as they are, except when this is the reading's own
    // capability and it carries an answer: then the example values still give way. A target chosen
    // above remains in both cases.
    if (count == 0 && !(carries_answer(reading) && same)) return out;

    out.placed = true;
    std::vector<std::string_view> from_carried;
    for (PageInput& input : page.inputs) {
        if (is_target(input)) continue;
        if (const ReadingInput* value = placed(input)) {
            input.value = trim_point_zero(value->value_text);
            if (declares_unit(input)) input.unit = value->unit_text;
            continue;
        }
        // The worked example's value goes, so that it is not mixed with the question's. A carried
        // value may take its place if symbol and type agree and it is not blank.
        input.value.clear();
        const auto shared = std::find_if(carried.begin(), carried.end(), [&](const PageInput& other) {
            return other.symbol == input.symbol && other.type == input.type && !blank(other.value);
        });
        if (shared != carried.end()) {
            input.value = shared->value;
            if (declares_unit(input)) input.unit = shared->unit;
            // The views point at symbols inside page.inputs, which is not resized while they are
            // in use.
            from_carried.push_back(input.symbol);
        }
    }
    // The needs refer to the reading's own capability, so an alternative skips them. The first
    // need that no carried input covered gets the focus, ahead of the page's own order.
    if (same)
        for (const std::string& need : reading.needs)
            if (std::find(from_carried.begin(), from_carried.end(), need) == from_carried.end()) {
                out.focus = need;
                return out;
            }
    // Otherwise the first required input still blank gets the focus; with none, it stays unset.
    for (const PageInput& input : page.inputs) {
        if (input.required && blank(input.value) && !is_target(input)) {
            out.focus = input.symbol;
            break;
        }
    }
    return out;
}

// There are two modes. A non-empty list names what the question lacks as "symbol (meaning)", joins
// with "or" and always yields a message. An empty list makes the function search the page for
// required blank inputs, name them with the meaning first, join with "and" and yield nothing when
// none is blank.
std::optional<std::string> missing_inputs_message(const CapabilityPage& page, const std::vector<std::string>& missing) {
    const auto named = [](const PageInput& input) { return input.meaning.empty() ? input.symbol : input.meaning; };
    std::vector<std::string> parts;
    if (!missing.empty()) {
        for (const std::string& symbol : missing) {
            const auto input = std::find_if(page.inputs.begin(), page.inputs.end(),
                                            [&](const PageInput& in) { return in.symbol == symbol; });
            parts.push_back(
                input == page.inputs.end() || input->meaning.empty() ? symbol : symbol + " (" + input->meaning + ")");
        }
    } else {
        for (const PageInput& input : page.inputs)
            if (input.required && blank(input.value) && !(page.target && input.symbol == *page.target))
                parts.push_back(named(input) + " (" + input.symbol + ")");
    }
    std::string list;
    // The first part has no separator, the last gets the word and those between a comma: three
    // parts read "a, b and c", two read "a and b".
    for (std::size_t k = 0; k < parts.size(); ++k)
        list += (k == 0 ? "" : k + 1 == parts.size() ? (missing.empty() ? " and " : " or ") : ", ") + parts[k];
    if (!missing.empty()) return "Not computed: the question does not give " + list + ".";
    if (parts.empty()) return std::nullopt;
    return "Not computed: " + list + (parts.size() == 1 ? " is missing." : " are missing.");
}

void open_reading(DesktopApp& app, std::string_view model_id, std::string_view key) {
    // Without a reading there are no values to place, so the page opens and computes like any
    // other.
    if (!app.reading) {
        app.not_read.reset();
        open_capability(app, model_id, key, true);
        return;
    }
    // True for the reading's own choice, false for an alternative. What the reader says about
    // missing inputs holds just for the former.
    const bool same = app.reading->capability.model_id == model_id && app.reading->capability.key == key;
    open_capability(app, model_id, key, false);
    app.reading_capability = std::pair{std::string(model_id), std::string(key)};
    if (app.view.kind != View::Kind::capability || !app.view.page) return;
    OpenPage& open = *app.view.page;
    ReadingPlacement placement = place_reading(open.page, *app.reading, same, app.carried_inputs);
    if (placement.placed) {
        // The inputs no longer show the worked example, so the page counts as edited although
        // nobody typed.
        open.changed = true;
        app.focus_input = std::move(placement.focus);
    }
    // The reader did not complete this reading, or none of the question's
    // values fits this page: nothing is computed, and never the worked
    // example for a question that stated values.
    // Needed inputs that the page a command asked from gave are no longer missing.
    const bool needs_given =
        !app.reading->needs.empty() && placement.placed &&
        std::all_of(app.reading->needs.begin(), app.reading->needs.end(), [&](const std::string& need) {
            return std::any_of(open.page.inputs.begin(), open.page.inputs.end(),
                               [&](const PageInput& in) { return in.symbol == need && !blank(in.value); });
        });
    const bool incomplete = same && !carries_answer(*app.reading) && !needs_given;
    if (incomplete || (!placement.placed && app.reading->stated_values)) {
        if (!placement.placed) {
            // The example values are emptied so that they do not stand beside a message about the
            // question. The target's input is skipped, as in place_reading.
            for (PageInput& input : open.page.inputs)
                if (!(open.page.target && input.symbol == *open.page.target)) input.value.clear();
            open.changed = true;
        }
        // The answer is written here at once, without a job. Its message is the first that
        // applies: the reader's needs, the reader's own message, the page's blank inputs, or the
        // general sentence.
        ComputedAnswer answer;
        answer.outcome = "NEEDS_INPUT";
        if (incomplete && !app.reading->needs.empty()) {
            // The dereference relies on the needs not being empty, since that mode always returns
            // a message.
            answer.message = *missing_inputs_message(open.page, app.reading->needs);
            app.focus_input = app.reading->needs.front();
        } else if (incomplete && !app.reading->message.empty()) {
            answer.message = "Not computed: " + app.reading->message;
        } else {
            answer.message = missing_inputs_message(open.page).value_or(
                "Not computed: the question's values are no inputs of this capability.");
        }
        open.answer = std::move(answer);
        return;
    }
    // Reached when values were placed, or when the question stated none; in the latter case the
    // worked example is what gets computed.
    start_compute_job(app);
}

// The nearest example wins: the capability's own question, then the first of its model, and the
// fixed sentence when neither exists. A capability view without a page also ends at the fixed
// sentence.
std::string example_question(const DesktopApp& app) {
    std::optional<std::string> question;
    switch (app.view.kind) {
    case View::Kind::home: question = first_example_question(kControlModel); break;
    case View::Kind::model: question = first_example_question(app.view.model); break;
    case View::Kind::capability:
        if (app.view.page) {
            const OpenPage& page = *app.view.page;
            if (page.cap_data != nullptr && !page.cap_data->question.empty())
                question = page.cap_data->question;
            else
                question = first_example_question(page.page.model);
        }
        break;
    }
    return question ? *question : std::string(kFallbackQuestion);
}

void start_compute_job(DesktopApp& app) {
    if (app.view.kind != View::Kind::capability || !app.view.page) return;
    OpenPage& page = *app.view.page;
    // Counted up before the job copies it, so a result from an earlier job carries a lower number
    // than the current one.
    ++app.compute_generation;
    app.last_edit.reset();
    page.computing = true;
    ComputeJob job;
    job.sender = app.jobs_tx;
    job.repaint = repaint_of(app);
    job.key = page.page.key;
    // Inputs and target are copied, so edits made while the job runs do not reach it. The same
    // goes for the theme below.
    job.inputs = page.page.inputs;
    job.target = page.page.target;
    job.model = page.model;
    job.generation = app.compute_generation;
    job.dark = app.dark_theme;
    // A thread that cannot start drops its job without a message.
    (void)spawn_detached([job = std::move(job)]() mutable { compute_worker(std::move(job)); });
}

void start_ask_job(DesktopApp& app) {
    // An owned copy is needed, because app.question is cleared further down while the text still
    // goes into the history and the job.
    const std::string question(kz::trim_unicode_space(app.question));
    if (question.empty()) return;
    // Just an immediate repeat is left out: asking A, A, B, A stores A, B, A. Beyond the limit the
    // oldest entries go, so the 101st question removes the first.
    if (app.history.empty() || app.history.back() != question) {
        app.history.push_back(question);
        if (app.history.size() > kHistoryLimit)
            app.history.erase(app.history.begin(),
                              app.history.begin() + static_cast<std::ptrdiff_t>(app.history.size() - kHistoryLimit));
    }
    app.question.clear();
    app.history_cursor.reset();
    ++app.question_generation;
    app.reading_in_flight = true;
    AskJob job;
    job.sender = app.jobs_tx;
    job.repaint = repaint_of(app);
    job.question = question;
    job.generation = app.question_generation;
    (void)spawn_detached([job = std::move(job)]() mutable { ask_worker(std::move(job)); });
}

// Only an optional minus and plain digits before the ".0" are shortened: "3.0" becomes "3" and
// "-2.0" becomes "-2". "1.50", "1e5.0" and "-.0" come back unchanged.
std::string trim_point_zero(std::string_view text) {
    if (text.size() < 3 || !text.ends_with(".0")) return std::string(text);
    std::string_view whole = text.substr(0, text.size() - 2);
    if (whole.starts_with('-')) whole.remove_prefix(1);
    if (whole.empty()) return std::string(text);
    const bool digits = std::all_of(whole.begin(), whole.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digits ? std::string(text.substr(0, text.size() - 2)) : std::string(text);
}

// The reading's choice comes first, then the alternatives in their order, without the one whose
// model and key both match. The pointers lead into the reading and end with it.
std::vector<const SearchHit*> other_readings(const QuestionReading& reading, std::string_view model_id,
                                             std::string_view key) {
    std::vector<const SearchHit*> out;
    const auto keep = [&](const SearchHit& hit) {
        if (hit.model_id != model_id || hit.key != key) out.push_back(&hit);
    };
    keep(reading.capability);
    for (const SearchHit& hit : reading.alternatives) keep(hit);
    return out;
}

}  // namespace kestro
