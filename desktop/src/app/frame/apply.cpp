// Applying one action to the window: the single place where widget clicks,
// script steps, control lines and planned commands change the application
// state. Every refusal is one message and leaves the state as it was (a Set
// that names a unit for an input without one keeps the value it stored).
#include <string>
#include <utility>
#include <vector>

#include "kestro/app/frame.h"
#include "kestro/app/shell.h"
#include "kestro/app/state.h"
#include "kestro/app/theme.h"
#include "kestro/automation.h"
#include "kestro/search.h"
#include "kz/text.h"

namespace kestro {

namespace {

// The dispatcher offers an action to the figures tab first and then matches it against the
// alternatives of its variant; a small function per kind, or a branch of the dispatcher, carries
// it out on the shared DesktopApp. What can fail, such as a missing page, an unknown name or an
// index out of range, is looked up before the state is written. The answer is a success, with or
// without a JSON object of facts, or a refusal text. Opening pages and starting jobs is left to
// the page flow, whose jobs run on other threads, so an action can be done before its answer
// exists.
const char* const kNeedsPage = "no capability is open (open one first)";

// Success without facts is an empty optional, not an empty JSON object, so a caller can tell that
// there is nothing to report.
ActionResult done() { return std::optional<kz::json::Value>{}; }

ActionResult fact(std::string key, kz::json::Value value) {
    kz::json::Value facts = kz::json::Value::object();
    facts.set(std::move(key), std::move(value));
    return std::optional<kz::json::Value>(std::move(facts));
}

// The type of the returned value picks the side of ActionResult: a string is a refusal, an
// optional JSON value a success.
ActionResult refused(std::string message) { return message; }

// A default-constructed frame_time counts as not set, and then the real clock is read. Otherwise
// an edit carries the time of its frame.
Clock::time_point present(const DesktopApp& app) {
    return app.frame_time == Clock::time_point{} ? Clock::now() : app.frame_time;
}

// The stamp in last_edit stands for an edit that no compute job has picked up yet:
// start_compute_job and open_capability both clear it.
void mark_edited(DesktopApp& app, OpenPage& page) {
    page.changed = true;
    app.last_edit = present(app);
}

ActionResult search(DesktopApp& app, const act::Search& a) {
    app.search_text = a.text;
    // The old cursor pointed into the previous result list, so it goes back to the first row with
    // the new text.
    app.search_cursor = 0;
    // The count stops at kSearchResultLimit, so a result equal to the limit can mean that more
    // capabilities match.
    const std::size_t count = lookup_search_results(app.search_text, kSearchResultLimit).size();
    return fact("results", kz::json::Value::integer(static_cast<std::int64_t>(count)));
}

// The hits are looked up again from the stored text with the same limit as in search, so the
// numbers a caller counted there apply here. Numbers start at 1: with 3 hits, 3 opens hits[2],
// while 0 and 4 are refused.
ActionResult choose(DesktopApp& app, const act::Choose& a) {
    const std::vector<SearchHit> hits = lookup_search_results(app.search_text, kSearchResultLimit);
    if (a.index == 0 || a.index - 1 >= hits.size()) {
        if (hits.empty()) return refused("there are no search results (search first)");
        return refused("there are " + std::to_string(hits.size()) + " search results, not " + std::to_string(a.index));
    }
    const SearchHit& hit = hits[static_cast<std::size_t>(a.index - 1)];
    app.search_cursor = static_cast<std::size_t>(a.index - 1);
    reopen_capability(app, hit.model_id, hit.key);
    return done();
}

ActionResult open(DesktopApp& app, const act::Open& a) {
    const auto model = resolve_model(a.model);
    if (!model.ok()) return refused(model.error());
    // From here on the id of the resolved entry is used, not the text the action gave.
    const std::string model_id(model.value()->id);
    // A model without a capability has no page of its own here: the view goes back to its default,
    // as for Home, and the tree is asked to reveal the model, with an empty key in place of a
    // capability.
    if (!a.capability) {
        app.view = View{};
        app.nav_reveal = std::pair{model_id, std::string()};
        app.not_read.reset();
        return done();
    }
    // The capability is resolved before the view is touched, so an unknown one leaves the open
    // page standing.
    const auto key = resolve_capability(model_id, *a.capability);
    if (!key.ok()) return refused(key.error());
    reopen_capability(app, model_id, key.value().text);
    return done();
}

ActionResult ask(DesktopApp& app, const act::Ask& a) {
    // start_ask_job returns silently for a question of blanks, so the refusal has to be given
    // here.
    if (kz::trim_unicode_space(a.question).empty()) return refused("give a question");
    app.question = a.question;
    // Emptied for each question: inputs carried along for an earlier one would otherwise fill gaps
    // in this one's page. With from_page the inputs are copied, because the page they come from
    // may be replaced before the reading arrives.
    app.carried_inputs.clear();
    if (a.from_page)
        if (const OpenPage* page = open_page(app)) app.carried_inputs = page->page.inputs;
    start_ask_job(app);
    return done();
}

// The value is stored and the edit stamped, but no job is started here. The symbol of the input
// that took the value is kept in set_input, read through the index that set_page_input returned.
ActionResult set(DesktopApp& app, const act::Set& a) {
    OpenPage* page = open_page(app);
    if (page == nullptr) return refused(kNeedsPage);
    const auto index = set_page_input(page->page, a);
    if (!index.ok()) return refused(index.error());
    page->set_input = page->page.inputs[index.value()].symbol;
    mark_edited(app, *page);
    return done();
}

ActionResult find(DesktopApp& app, const act::Find& a) {
    OpenPage* page = open_page(app);
    if (page == nullptr) return refused(kNeedsPage);
    // The index serves only to tell success from failure; the page itself is handed over for
    // writing, and a success counts as an edit just as in set.
    const auto index = find_page_symbol(page->page, a.symbol);
    if (!index.ok()) return refused(index.error());
    mark_edited(app, *page);
    return done();
}

// Two numbers are kept in step: tab counts the inputs, figures and explanation as 0, 1 and 2,
// while side_tab knows just the figures (0) and the explanation (1). Choosing the inputs leaves
// side_tab as it was, so the last of the two stays selected there.
ActionResult tab(DesktopApp& app, const act::Tab& a) {
    OpenPage* page = open_page(app);
    if (page == nullptr) return refused(kNeedsPage);
    switch (a.tab) {
    case TabName::Inputs: page->tab = 0; break;
    case TabName::Figures:
        page->tab = 1;
        page->side_tab = 0;
        break;
    case TabName::Explanation:
        page->tab = 2;
        page->side_tab = 1;
        break;
    }
    return done();
}

// Order and length match the hits, so an index that match_item finds among the titles is valid for
// the hits too.
std::vector<std::string> titles_of(const std::vector<const SearchHit*>& hits) {
    std::vector<std::string> titles;
    titles.reserve(hits.size());
    for (const SearchHit* hit : hits) titles.push_back(hit->title);
    return titles;
}

// The choice comes from one of two lists. If the last question could not be read, its closest
// capabilities are offered and take precedence; otherwise it is the other readings of the question
// whose page is on screen.
ActionResult reading(DesktopApp& app, const act::Reading& a) {
    if (app.not_read) {
        std::vector<std::string> titles;
        for (const SearchHit& hit : app.not_read->closest) titles.push_back(hit.title);
        const auto index = match_item(a.which, titles);
        if (!index.ok()) return refused("closest capabilities: " + index.error());
        const SearchHit hit = app.not_read->closest[index.value()];
        // open_capability leaves not_read alone, unlike reopen_capability, so the list stays and
        // another of the closest capabilities can be picked afterwards.
        open_capability(app, hit.model_id, hit.key, true);
        return done();
    }
    const QuestionReading* shown = reading_on_screen(app);
    const OpenPage* page = open_page(app);
    if (shown == nullptr || page == nullptr) return refused("no question's reading is on screen");
    // The page on screen is left out of the list, so a title or number in the action refers to the
    // remaining readings.
    const std::vector<const SearchHit*> others = other_readings(*shown, page->page.model, page->key);
    const auto index = match_item(a.which, titles_of(others));
    if (!index.ok()) return refused("other readings: " + index.error());
    // Copied before the page it points into may be replaced.
    const SearchHit hit = *others[index.value()];
    // This keeps the question's reading and places its values on the other page, where a plain
    // open would compute the worked example.
    open_reading(app, hit.model_id, hit.key);
    return done();
}

ActionResult close_reading(DesktopApp& app) {
    if (app.not_read) {
        app.not_read.reset();
    } else if (reading_on_screen(app) != nullptr) {
        // Dropping the link between page and question is enough to hide the banner, since
        // reading_on_screen needs it. The reading itself and the values on the page stay.
        app.reading_capability.reset();
    } else {
        return refused("no question's banner is on screen");
    }
    return done();
}

// One layer goes per action, the enlarged figure before the About box: with both open, a second
// Close is needed for the box.
ActionResult close(DesktopApp& app) {
    if (app.enlarged) {
        app.enlarged.reset();
    } else if (app.about_open) {
        app.about_open = false;
    } else {
        return refused("nothing to close (no enlarged figure, no About box)");
    }
    return done();
}

ActionResult theme(DesktopApp& app, const act::Theme& a) {
    switch (a.change) {
    case ThemeChange::Light: app.dark_theme = false; break;
    case ThemeChange::Dark: app.dark_theme = true; break;
    case ThemeChange::Toggle: app.dark_theme = !app.dark_theme; break;
    }
    // Without a toolkit context, as in a run with no window, just the flag changes.
    if (ImGui::GetCurrentContext() != nullptr) apply_theme(app.dark_theme);
    // Done after the theme is applied, so that a window with locked input stays still whatever
    // apply_theme sets.
    if (app.input_locked) freeze_animations(app);
    return done();
}

ActionResult nav(DesktopApp& app, const act::Nav& a) {
    // Toggle reverses what is shown now, not the last override, which may not have been set yet.
    const bool shown = navigation_shown(app);
    switch (a.change) {
    case NavChange::Hide: app.nav_override = NavSetting::hidden; break;
    case NavChange::Show: app.nav_override = NavSetting::shown; break;
    case NavChange::Toggle: app.nav_override = shown ? NavSetting::hidden : NavSetting::shown; break;
    }
    return done();
}

// The request is stored, not carried out: the region picks it up when it is next drawn. A second
// scroll before then replaces the first. The region must be among those of the last window state,
// or the request would wait for something that is not there.
ActionResult scroll(DesktopApp& app, const act::Scroll& a) {
    if (!app.last_window_state.scroll_offsets.contains(a.region))
        return refused("the " + a.region + " region is not on screen");
    ScrollRequest request;
    request.area = a.region;
    if (const auto* points = std::get_if<ScrollAmount::Points>(&a.amount.value)) {
        request.kind = 0;
        request.amount = points->p;
    } else {
        // Kind 0 carries a distance in points, 1 means the top, and 2 stands for the remaining
        // alternative; the last two need no amount.
        request.kind = std::holds_alternative<ScrollAmount::Top>(a.amount.value) ? 1 : 2;
    }
    app.scroll_request = std::move(request);
    return done();
}

ActionResult copy_answer(DesktopApp& app) {
    const OpenPage* page = open_page(app);
    if (page == nullptr) return refused("no capability is open");
    // The emptiness test guards front() below, and an answer that merely says what is missing is
    // refused here as well.
    if (!page->answer || !page->answer->solved || page->answer->values.empty())
        return refused("there is no answer to copy");
    // Every digit of the first value, as the answer tab's copy button says.
    const AnswerRow& first = page->answer->values.front();
    std::string text = first.digits;
    if (!first.unit.empty()) text += " " + first.unit;
    // Without a shell there is no clipboard, but the text is still reported as a fact. Digits "24"
    // with unit "J" give "24 J", and digits without a unit stand alone.
    if (app.shell != nullptr) app.shell->set_clipboard(text);
    return fact("copied", kz::json::Value::string(std::move(text)));
}

// The figure actions when the figures tab has not taken them: the page and
// its figures must be there.
ActionResult figure_needs(DesktopApp& app) {
    const OpenPage* page = open_page(app);
    if (page == nullptr) return refused("no capability is open");
    if (page->figures.empty()) return refused("there is no figure on screen");
    return done();
}

}  // namespace

// The page counts as the question's when open_reading opened it, which sets reading_capability,
// and the current reading names it as its choice or an alternative. The same capability opened
// from the search shows no banner, since open_capability clears the link. The pointer leads into
// app.reading and holds as long as that reading does.
const QuestionReading* reading_on_screen(const DesktopApp& app) {
    if (app.view.kind != View::Kind::capability || !app.view.page || !app.reading || !app.reading_capability)
        return nullptr;
    const OpenPage& page = *app.view.page;
    const std::string_view model = page.page.model;
    if (app.reading_capability->first != model || app.reading_capability->second != page.key) return nullptr;
    const QuestionReading& reading = *app.reading;
    const auto is_page = [&](const SearchHit& hit) { return hit.model_id == model && hit.key == page.key; };
    if (is_page(reading.capability)) return &reading;
    for (const SearchHit& hit : reading.alternatives)
        if (is_page(hit)) return &reading;
    return nullptr;
}

// The flag also stops the spinner from asking for repaints; the text cursor's blinking is the
// toolkit's own and is switched off separately.
void freeze_animations(DesktopApp& app) {
    app.animations_frozen = true;
    if (ImGui::GetCurrentContext() != nullptr) ImGui::GetIO().ConfigInputTextCursorBlink = false;
}

ActionResult apply_action(DesktopApp& app, const Action& action) {
    // An engaged result ends the dispatch even when it is a refusal; an empty one means that the
    // figures tab did not take the action.
    if (std::optional<ActionResult> figures = apply_figure_action(app, action)) return std::move(*figures);
    const ActionVariant& v = action.v;
    if (const auto* a = std::get_if<act::Search>(&v)) return search(app, *a);
    if (const auto* a = std::get_if<act::Choose>(&v)) return choose(app, *a);
    if (const auto* a = std::get_if<act::Open>(&v)) return open(app, *a);
    if (const auto* a = std::get_if<act::Ask>(&v)) return ask(app, *a);
    if (const auto* a = std::get_if<act::Set>(&v)) return set(app, *a);
    if (const auto* a = std::get_if<act::Find>(&v)) return find(app, *a);
    if (const auto* a = std::get_if<act::Tab>(&v)) return tab(app, *a);
    if (const auto* a = std::get_if<act::Reading>(&v)) return reading(app, *a);
    if (const auto* a = std::get_if<act::Theme>(&v)) return theme(app, *a);
    if (const auto* a = std::get_if<act::Nav>(&v)) return nav(app, *a);
    if (const auto* a = std::get_if<act::Scroll>(&v)) return scroll(app, *a);
    if (action.is<act::Home>()) {
        app.view = View{};
        app.not_read.reset();
        return done();
    }
    if (action.is<act::Compute>() || action.is<act::Reset>()) {
        OpenPage* page = open_page(app);
        if (page == nullptr) return refused(kNeedsPage);
        // The reset has to come first, because start_compute_job copies the inputs and the target
        // at the moment of the call.
        if (action.is<act::Reset>()) {
            page->page.reset();
            page->changed = false;
        }
        start_compute_job(app);
        return done();
    }
    if (action.is<act::Figure>() || action.is<act::Enlarge>() || action.is<act::NextFigure>() ||
        action.is<act::PreviousFigure>())
        return figure_needs(app);
    if (action.is<act::CloseReading>()) return close_reading(app);
    if (action.is<act::Close>()) return close(app);
    if (action.is<act::About>()) {
        app.about_open = true;
        return done();
    }
    if (const auto* a = std::get_if<act::Resize>(&v)) {
        // Without a shell there is no window to size, and the action still succeeds.
        if (app.shell != nullptr) app.shell->set_inner_size(a->width, a->height);
        return done();
    }
    if (action.is<act::CopyAnswer>()) return copy_answer(app);
    // Wait, WaitIdle, Screenshot, State, Quit, Do, the recording's and the
    // narration's steps: the step executor carries them out.
    return done();
}

}  // namespace kestro
