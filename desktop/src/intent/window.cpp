// Window phrases that need no capability: help, quitting, going home, the
// navigation panel, the theme, About, the version, screenshots, copying the
// answer and closing what is open; and the window-control clauses: tabs,
// pauses, resizing and scrolling.
#include <algorithm>
#include <array>
#include <cmath>

#include "kestro/intent.h"

namespace kestro {

using namespace intent_detail;

namespace {

// Turns one clause of a spoken or typed command into an outcome: an act for the caller to carry
// out, a text to show, a failure text, or "not mine", which leaves the clause for another reader.
// Phrase tables are compared with the whole lowered clause, while word lists are looked up word by
// word, so a reader first decides whether the clause is its own and then works out the details.
// The ScreenView tells the readers what is open, enlarged or on screen. The second half reads
// recording, captions, zooms and highlights, tried in a fixed order by read_recording_step, and
// shares the region table with the screenshots.
constexpr std::array<std::string_view, 10> kHelpPhrases = {
    "help",           "commands",        "what can i do",     "show commands",      "list commands",
    "what can i say", "what can you do", "how do i use this", "how does this work", "what do you understand"};
constexpr std::array<std::string_view, 11> kQuitPhrases = {"quit",
                                                           "exit",
                                                           "quit kestro",
                                                           "quit the app",
                                                           "exit the app",
                                                           "close kestro",
                                                           "close the app",
                                                           "close the window",
                                                           "quit the program",
                                                           "exit the program",
                                                           "close the program"};
constexpr std::array<std::string_view, 4> kHomeWords = {"home", "main", "start", "beginning"};
// read_home wants each word of the clause in this list, so a word in kHomeWords must stand here
// too, or no clause with it could match.
constexpr std::array<std::string_view, 23> kHomeVocabulary = {
    "go",   "me",   "to",   "us",   "the",  "all",   "way",   "get",    "back",   "take",     "home",     "page",
    "main", "show", "open", "head", "jump", "start", "bring", "screen", "return", "navigate", "beginning"};
constexpr std::array<std::string_view, 8> kNavigationWords = {"nav",   "menu",   "pane",    "side",
                                                              "panel", "drawer", "sidebar", "navigation"};
// "change the menu theme" holds a navigation word but is about the theme, so read_navigation gives
// such a clause up.
constexpr std::array<std::string_view, 2> kNavigationExclusions = {"theme", "figure"};
constexpr std::array<std::string_view, 7> kShowWords = {"show",   "open",   "bring",  "reveal",
                                                        "expand", "unhide", "display"};
constexpr std::array<std::string_view, 6> kHideWords = {"hide", "close", "remove", "dismiss", "collapse", "minimize"};
constexpr std::array<std::string_view, 3> kToggleWords = {"flip", "toggle", "switch"};
constexpr std::array<std::string_view, 4> kDarkWords = {"dark", "night", "black", "darker"};
constexpr std::array<std::string_view, 6> kLightWords = {"day", "light", "white", "bright", "lighter", "brighter"};
constexpr std::array<std::string_view, 11> kThemeWords = {
    "mode", "theme", "modes", "color", "themes", "colors", "colour", "scheme", "colours", "background", "appearance"};
constexpr std::array<std::string_view, 12> kSwitchingVerbs = {
    "go", "use", "set", "put", "turn", "make", "flip", "switch", "change", "toggle", "enable", "activate"};
constexpr std::array<std::string_view, 5> kNegations = {"off", "exit", "leave", "disable", "deactivate"};
constexpr std::array<std::string_view, 2> kOtherThemeWords = {"opposite", "other"};
// "change the figure background" has a theme word and a verb but speaks of a plot; these words
// keep it from toggling the window's theme.
constexpr std::array<std::string_view, 2> kFigureExclusions = {"graph", "figure"};
constexpr std::array<std::string_view, 9> kAboutPhrases = {
    "about",          "about box",          "show about",         "open about",         "about the app",
    "about this app", "show the about box", "open the about box", "show about this app"};
constexpr std::array<std::string_view, 4> kVersionAskers = {"which", "what", "show", "tell"};
constexpr std::array<std::string_view, 5> kScreenshotWords = {"screenshots", "capture", "snapshot", "screenshot",
                                                              "screengrab"};
constexpr std::array<std::string_view, 5> kPictureWords = {"png", "shot", "photo", "image", "picture"};
constexpr std::array<std::string_view, 5> kPictureVerbs = {"get", "take", "save", "grab", "make"};
constexpr std::array<std::string_view, 4> kRegionStartWords = {"screenshot", "screengrab", "snapshot", "capture"};
// After a start word these show that the region does not follow directly: in "screenshot of the
// inputs" it begins after "of", and in "screenshot as a.png" there is none.
constexpr std::array<std::string_view, 5> kNotRegionStart = {"called", "named", "of", "as", "to"};
constexpr std::array<std::string_view, 4> kRegionEnds = {"called", "named", "as", "to"};
// A region phrase with one of these means the whole window, so "capture the whole screen" leaves
// the region unset.
constexpr std::array<std::string_view, 6> kWholeWindowWords = {"app", "all", "whole", "window", "screen", "everything"};

// Ties the words people say for a part of the window to that part's identifier. Both
// read_screenshot and region_named read these rows.
struct RegionRow {
    std::array<std::string_view, 5> stems;  // empty entries unused
    std::string_view region;
};
// The first row with a matching stem wins, so order matters when a phrase holds words of two rows.
// The identifiers are compared with the entries of ScreenView::regions and must be spelled the
// same way.
constexpr std::array<RegionRow, 8> kScreenshotRegions = {{
    {{"enlarged", "zoomed", "big"}, "enlarged"},
    {{"figures", "graphs", "plots", "charts", "diagrams"}, "figures"},
    {{"answer", "result", "results", "output", "outputs"}, "answer"},
    {{"inputs", "form", "values"}, "inputs"},
    {{"explanation", "meaning", "formula"}, "explanation"},
    {{"navigation", "sidebar", "menu"}, "navigation"},
    {{"search"}, "search_box"},
    {{"question", "banner"}, "reading"},
}};

// Whole clauses that close what lies on top. "close the figure" must stay here, because read_close
// rewrites the wordings found by closes_a_figure to exactly that text; "back" and "go back" get a
// further meaning there when nothing is open.
constexpr std::array<std::string_view, 28> kPopupPhrases = {"esc",
                                                            "done",
                                                            "back",
                                                            "close",
                                                            "escape",
                                                            "dismiss",
                                                            "go back",
                                                            "close it",
                                                            "close this",
                                                            "close that",
                                                            "dismiss it",
                                                            "never mind",
                                                            "normal size",
                                                            "close about",
                                                            "back to normal",
                                                            "shrink it back",
                                                            "make it normal",
                                                            "close the plot",
                                                            "exit fullscreen",
                                                            "close the popup",
                                                            "close the image",
                                                            "close the graph",
                                                            "close the figure",
                                                            "exit full screen",
                                                            "close the picture",
                                                            "leave full screen",
                                                            "close the about box",
                                                            "close the enlarged figure"};
constexpr std::array<std::string_view, 8> kBannerPhrases = {
    "hide the banner",   "close the banner",   "hide the reading",   "close the reading",
    "close the message", "close the question", "dismiss the banner", "dismiss the message"};

// A complete clause and the tab it opens. Wordings built from a verb of moving and a tab's name
// are not listed here but read by moved_to_tab.
struct TabPhrase {
    std::string_view phrase;
    TabName tab;
};
// read_tab borrows the first Explanation row for questions about the working, so at least one such
// row has to remain.
constexpr std::array<TabPhrase, 27> kTabPhrases = {{
    {"why", TabName::Explanation},
    {"explain", TabName::Explanation},
    {"explain it", TabName::Explanation},
    {"explain this", TabName::Explanation},
    {"explanation", TabName::Explanation},
    {"what this means", TabName::Explanation},
    {"explain the answer", TabName::Explanation},
    {"what does it mean", TabName::Explanation},
    {"what does this mean", TabName::Explanation},
    {"show the explanation", TabName::Explanation},
    {"show what this means", TabName::Explanation},
    {"show me the explanation", TabName::Explanation},
    {"what does the answer mean", TabName::Explanation},
    {"inputs", TabName::Inputs},
    {"the inputs", TabName::Inputs},
    {"inputs tab", TabName::Inputs},
    {"show inputs", TabName::Inputs},
    {"show the inputs", TabName::Inputs},
    {"show me the inputs", TabName::Inputs},
    {"figures", TabName::Figures},
    {"the figures", TabName::Figures},
    {"figures tab", TabName::Figures},
    {"show figures", TabName::Figures},
    {"show the plots", TabName::Figures},
    {"show the graphs", TabName::Figures},
    {"show the figures", TabName::Figures},
    {"show me the figures", TabName::Figures},
}};

constexpr std::array<std::string_view, 6> kRestorePhrases = {"put it back",          "put it back to normal",
                                                             "back to normal",       "shrink it back",
                                                             "make it normal again", "make it normal"};

constexpr std::array<std::string_view, 3> kPauseWords = {"pause", "wait", "hold"};
constexpr std::array<std::string_view, 2> kDonePhrases = {"until done", "until it is done"};
// Ten minutes in milliseconds; the limit itself is still allowed, so "wait 10 min" gives 600000
// and passes.
constexpr std::uint64_t kLongestWaitMs = 600000;

constexpr std::array<std::string_view, 3> kResizeWords = {"size", "resize", "window"};
constexpr std::array<std::string_view, 2> kSizeSeparators = {"x", "by"};

constexpr std::array<std::string_view, 3> kTopWords = {"top", "start", "beginning"};
constexpr std::array<std::string_view, 2> kBottomWords = {"bottom", "end"};
// A positive amount scrolls down and read_scroll negates it for "up", so "page up" gives -300.
constexpr float kScrollStep = 300.0f;
struct ScrollRow {
    std::string_view region;
    std::array<std::string_view, 4> words;  // empty entries unused
};
// Words are compared exactly, so "models" picks the home page's list and "model" the model page.
// The first matching row wins.
constexpr std::array<ScrollRow, 6> kScrollRegions = {{
    {"navigation", {"navigation", "sidebar", "menu", "list"}},
    {"inputs", {"inputs", "form"}},
    {"answer", {"answer", "result"}},
    {"explanation", {"explanation", "meaning"}},
    {"home", {"home", "models", "cards"}},
    {"model", {"model", "capabilities", "topics"}},
}};

// Compares the whole text, not a part of it. The array's size must equal the number of phrases
// written: a larger size leaves empty entries at the end, and those would match an empty text.
template <std::size_t N>
bool text_is_one_of(const std::array<std::string_view, N>& phrases, std::string_view text) {
    return std::find(phrases.begin(), phrases.end(), text) != phrases.end();
}

bool has_word(WordSpan words, std::string_view lower) {
    return std::any_of(words.begin(), words.end(), [&](const CommandWord& w) { return w.lower == lower; });
}

// Makes a region identifier readable in a message: "figure:2" becomes "figure 2" and "search_box"
// becomes "search box". It works on its own copy, so the identifier used for lookups stays as it
// was.
std::string with_blanks(std::string text) {
    std::replace(text.begin(), text.end(), '_', ' ');
    std::replace(text.begin(), text.end(), ':', ' ');
    return text;
}

bool ends_with_png(std::string_view lower) { return lower.size() > 3 && lower.ends_with(".png"); }

}  // namespace

// The help text is built from the view, so it can differ with what is on screen. The outcome
// carries a text and no act.
ClauseOutcome read_help(WordSpan clause, const ScreenView& view) {
    if (!text_is_one_of(kHelpPhrases, joined_lower(clause))) return ClauseOutcome::not_mine();
    return ClauseOutcome::result({}, command_help_text(view));
}

ClauseOutcome read_quit(WordSpan clause) {
    if (!text_is_one_of(kQuitPhrases, joined_lower(clause))) return ClauseOutcome::not_mine();
    return ClauseOutcome::one(act::Quit{});
}

// Needs one word that names the home page and no word outside the small vocabulary. "take me back
// to the main page" passes; "go to the main result" does not, because of "result".
ClauseOutcome read_home(WordSpan clause) {
    if (!has_any(clause, kHomeWords)) return ClauseOutcome::not_mine();
    if (!std::all_of(clause.begin(), clause.end(),
                     [](const CommandWord& w) { return is_one_of(kHomeVocabulary, w.lower); }))
        return ClauseOutcome::not_mine();
    // A bare "start" is too vague to mean the home page and is left to other readers.
    if (clause.size() == 1 && clause[0].lower == "start") return ClauseOutcome::not_mine();
    return ClauseOutcome::one(act::Home{});
}

// A navigation word alone is not enough: the clause must also say what to do with the panel, so a
// bare "menu" is not taken.
ClauseOutcome read_navigation(WordSpan clause) {
    if (!has_any(clause, kNavigationWords) || has_any(clause, kNavigationExclusions)) return ClauseOutcome::not_mine();
    const bool hide = has_any(clause, kHideWords);
    const bool show = has_any(clause, kShowWords);
    // Hide or show counts when just one of them is said. With both or neither, a toggle word
    // decides: "switch the sidebar" toggles.
    if (hide && !show) return ClauseOutcome::one(act::Nav{NavChange::Hide});
    if (!hide && show) return ClauseOutcome::one(act::Nav{NavChange::Show});
    if (has_any(clause, kToggleWords)) return ClauseOutcome::one(act::Nav{NavChange::Toggle});
    return ClauseOutcome::not_mine();
}

// Two cases: exactly one of dark and light is named and that theme is set, or neither is named and
// the clause asks for a change, which toggles.
ClauseOutcome read_theme(WordSpan clause) {
    const bool dark = has_any(clause, kDarkWords);
    const bool light = has_any(clause, kLightWords);
    const bool theme = has_any(clause, kThemeWords);
    const bool verb = has_any(clause, kSwitchingVerbs);
    if (dark != light) {
        // A colour word needs support from a theme word or a verb, unless the clause has at most
        // two words: "dark" and "night please" pass, a longer sentence that merely mentions light
        // does not.
        if (!(theme || verb || clause.size() < 3)) return ClauseOutcome::not_mine();
        // "set the damping to light", "make the spring to white": a thing
        // named before "to" that is none of the window's is set, not the
        // theme ("switch back to the light look", "set it to dark" are).
        static constexpr std::array<std::string_view, 11> kWindowThings = {
            "the", "a", "it", "back", "everything", "app", "window", "screen", "display", "ui", "all"};
        // With a theme word present the clause is surely about the window, so the words before
        // "to" are checked only without one. In "set the damping to light" the words between the
        // verb and "to" are "the" and "damping"; "damping" is no window thing, so the clause is
        // given up.
        if (!theme)
            for (std::size_t i = 1; i < clause.size(); ++i) {
                if (clause[i].lower != "to") continue;
                for (std::size_t j = 1; j < i; ++j)
                    if (!is_one_of(kWindowThings, clause[j].lower)) return ClauseOutcome::not_mine();
                // The first "to" settles it; the words after it are not tested.
                break;
            }
        bool to_dark = dark;
        // Leaving one theme means entering the other: "turn off dark mode" starts with to_dark
        // true and ends with the light theme.
        if (has_any(clause, kNegations)) to_dark = !to_dark;
        return ClauseOutcome::one(act::Theme{to_dark ? ThemeChange::Dark : ThemeChange::Light});
    }
    // From here on neither colour is named, which the toggle below relies on.
    if (dark && light) return ClauseOutcome::not_mine();
    if (theme && (verb || has_any(clause, kOtherThemeWords)) && !has_any(clause, kFigureExclusions)) {
        // "set the colour to red": a theme named after "to" that is none of
        // the window's two toggles nothing.
        for (std::size_t i = 0; i + 1 < clause.size(); ++i) {
            if (clause[i].lower != "to") continue;
            // Steps over articles but stops at the last word, so the index stays inside the
            // clause. "change to the other theme" arrives at "other", which is accepted, and goes
            // on to the toggle.
            std::size_t at = i + 1;
            while (at + 1 < clause.size() && (clause[at].lower == "the" || clause[at].lower == "a")) ++at;
            const std::string& named = clause[at].lower;
            // The word is quoted as the user wrote it, from raw, while the comparison uses the
            // lowered form.
            if (!is_one_of(kThemeWords, named) && !is_one_of(kOtherThemeWords, named))
                return ClauseOutcome::fail("\"" + clause[at].raw +
                                           "\" is no theme of the window: it has a light and a dark theme");
        }
        return ClauseOutcome::one(act::Theme{ThemeChange::Toggle});
    }
    return ClauseOutcome::not_mine();
}

ClauseOutcome read_about(WordSpan clause) {
    if (!text_is_one_of(kAboutPhrases, joined_lower(clause))) return ClauseOutcome::not_mine();
    return ClauseOutcome::one(act::About{});
}

// Takes "version" alone, or together with an asking word as in "what version is this". "version"
// among other words without an asker is left alone.
ClauseOutcome read_version(WordSpan clause, std::string_view version) {
    const bool asked = has_word(clause, "version") && has_any(clause, kVersionAskers);
    if (!asked && joined_lower(clause) != "version") return ClauseOutcome::not_mine();
    return ClauseOutcome::result({}, "This is KESTRO " + std::string(version) + ".");
}

// Works in three steps: find the file name, find the phrase that names a part of the window, and
// turn that phrase into a region identifier. With no such phrase the region stays unset and the
// picture is of the whole window.
ClauseOutcome read_screenshot(WordSpan clause, ScreenView& view) {
    // A screenshot word is enough by itself. Words such as "image" also occur in other requests,
    // so they need a verb of taking: "save a picture as plot.png" counts, "close the image" does
    // not.
    const bool request =
        has_any(clause, kScreenshotWords) || (has_any(clause, kPictureWords) && has_any(clause, kPictureVerbs));
    if (!request) return ClauseOutcome::not_mine();

    std::optional<std::string> file;
    for (const CommandWord& w : clause)
        if (ends_with_png(w.lower)) {
            // The raw word keeps the capitals of the file name; the lowered one serves for the
            // test.
            file = w.raw;
            break;
        }

    // The region phrase: after the first region start word (unless "of",
    // "as", ... follows it), or after the first "of".
    std::optional<std::size_t> start;
    // Looks no further than the first start word. "capture the answer" sets start to 1, while
    // "screenshot of the figures" sets nothing here because "of" follows.
    for (std::size_t i = 0; i < clause.size(); ++i) {
        if (!is_one_of(kRegionStartWords, clause[i].lower)) continue;
        if (i + 1 < clause.size() && !is_one_of(kNotRegionStart, clause[i + 1].lower)) start = i + 1;
        break;
    }
    // Runs after the loop above and overrides it, so an explicit "of" decides where the region
    // begins: in "screenshot of the figures" start becomes 2.
    for (std::size_t i = 0; i < clause.size(); ++i)
        if (clause[i].lower == "of") {
            start = i + 1;
            break;
        }
    std::optional<std::string> region;
    if (start && *start < clause.size()) {
        WordSpan phrase = clause.subspan(*start);
        // The region's words end at "called", "as", ... or at the file name
        // ("screenshot routh.png", "screenshot the figures fig.png").
        const auto end = std::find_if(phrase.begin(), phrase.end(), [](const CommandWord& w) {
            return is_one_of(kRegionEnds, w.lower) || ends_with_png(w.lower);
        });
        phrase = phrase.first(static_cast<std::size_t>(end - phrase.begin()));
        // The phrase is empty when a file name or "as" comes first, as in "screenshot routh.png";
        // that too means the whole window.
        if (!phrase.empty() && !has_any(phrase, kWholeWindowWords)) {
            // Figures are tried before the table, so that a phrase for one particular figure is
            // not taken for the figures as a group by its stem. The table is read when the lookup
            // gives neither a failure nor a number.
            const FigureFound figure = find_figure(phrase, view);
            if (const std::string* failure = figure.failure()) return ClauseOutcome::fail(*failure);
            if (const std::uint64_t* n = figure.number()) {
                // A figure that is enlarged at the moment has an identifier of its own; another is
                // named by its number, as in "figure:2".
                region = view.enlarged_figure == *n ? std::string("enlarged_figure") : "figure:" + std::to_string(*n);
            } else {
                for (const RegionRow& row : kScreenshotRegions) {
                    const bool named = std::any_of(row.stems.begin(), row.stems.end(), [&](std::string_view stem) {
                        return !stem.empty() && any_word_matches(phrase, stem);
                    });
                    if (named) {
                        region = std::string(row.region);
                        break;
                    }
                }
                if (!region)
                    return ClauseOutcome::fail("no part of the window is called \"" + phrase_text(phrase) +
                                               "\"; a picture can show the window, the answer, the inputs, the "
                                               "figures, one figure or the explanation");
            }
        }
    }
    // The region is checked against the screen only if the view lists regions and reports no
    // layout change. Otherwise the list can't settle the matter and the region is passed on
    // unchecked.
    if (region && !view.layout_changed && !view.regions.empty() &&
        std::find(view.regions.begin(), view.regions.end(), *region) == view.regions.end())
        return ClauseOutcome::fail("the " + with_blanks(*region) + " is not on screen now");
    // Without a file name one is made from the region, with ':' and '_' turned into '-' because a
    // colon is not allowed in Windows file names: "figure:2" gives "screenshot-figure-2.png".
    if (!file) {
        if (region) {
            std::string name = *region;
            std::replace(name.begin(), name.end(), ':', '-');
            std::replace(name.begin(), name.end(), '_', '-');
            file = "screenshot-" + name + ".png";
        } else {
            file = "screenshot.png";
        }
    }
    return ClauseOutcome::one(act::Screenshot{std::move(*file), std::move(region)});
}

// The word "copy" anywhere claims the clause, so outside a capability page the user gets the
// reason instead of the clause passing to another reader.
ClauseOutcome read_copy(WordSpan clause, std::string_view view_name) {
    if (!has_word(clause, "copy")) return ClauseOutcome::not_mine();
    if (view_name != "capability") return ClauseOutcome::fail("there is no answer to copy (open a capability first)");
    return ClauseOutcome::one(act::CopyAnswer{});
}

// Whether a clause says the user has had enough of an enlarged figure:
// "that's enough zoom", "enough zooming": "enough", a word of enlarging, and
// small words only.
bool enough_enlarging(WordSpan clause) {
    static constexpr std::array<std::string_view, 13> kEnoughWords = {"that's", "thats",     "that", "is",   "enough",
                                                                      "of",     "the",       "with", "zoom", "zooming",
                                                                      "zoomed", "enlarging", "now"};
    // The three conditions hold together: "that's enough" lacks a word of enlarging, and "enough
    // zoom on the answer" has words outside the list; both are refused.
    return has_word(clause, "enough") &&
           (has_word(clause, "zoom") || has_word(clause, "zooming") || has_word(clause, "zoomed") ||
            has_word(clause, "enlarging")) &&
           std::all_of(clause.begin(), clause.end(),
                       [](const CommandWord& w) { return is_one_of(kEnoughWords, w.lower); });
}

// "close that figure", "shut this plot", "dismiss the zoomed chart": a verb
// of closing, a word that points at it and a figure's noun, with at most one
// word of enlarging, say what "close the figure" says.
bool closes_a_figure(WordSpan clause) {
    static constexpr std::array<std::string_view, 3> kVerbs = {"close", "shut", "dismiss"};
    static constexpr std::array<std::string_view, 3> kPointers = {"the", "this", "that"};
    static constexpr std::array<std::string_view, 5> kEnlarged = {"enlarged", "zoomed", "zoomed-in", "big", "bigger"};
    static constexpr std::array<std::string_view, 6> kNouns = {"figure", "plot", "graph", "chart", "picture", "image"};
    // The size is tested first, which makes the fixed positions that follow safe to read.
    if (clause.size() < 3 || clause.size() > 4 || !is_one_of(kVerbs, clause[0].lower) ||
        !is_one_of(kPointers, clause[1].lower) || !is_one_of(kNouns, clause.back().lower))
        return false;
    // A fourth word is accepted only in the third place and only as a word of enlarging: "close
    // the zoomed plot" passes, "close the second plot" does not.
    return clause.size() == 3 || is_one_of(kEnlarged, clause[2].lower);
}

// "close this page", "leave the capability", "exit this page": a verb of
// closing or leaving, a word that points at it and a noun of the page.
bool closes_the_page(WordSpan clause) {
    static constexpr std::array<std::string_view, 4> kVerbs = {"close", "leave", "exit", "shut"};
    static constexpr std::array<std::string_view, 3> kPointers = {"the", "this", "that"};
    static constexpr std::array<std::string_view, 2> kNouns = {"page", "capability"};
    return clause.size() == 3 && is_one_of(kVerbs, clause[0].lower) && is_one_of(kPointers, clause[1].lower) &&
           is_one_of(kNouns, clause[2].lower);
}

// Tests the page first, then what lies on top, then putting a figure back, then the banner. The
// wordings overlap, so the order decides which message or act a clause gets.
ClauseOutcome read_close(WordSpan clause, const ScreenView& view) {
    // Closing a page goes back to where it was opened from, as "back" does
    // with nothing on top of it.
    if (closes_the_page(clause)) {
        // Going up from a capability opens its model's page. This needs model_id; a capability
        // view without one falls through to the failure below.
        if (view.view == "capability" && view.model_id)
            return ClauseOutcome::one(act::Open{*view.model_id, std::nullopt});
        if (view.view == "model") return ClauseOutcome::one(act::Home{});
        return ClauseOutcome::fail("nothing to close: this is the home page");
    }
    const std::string text = closes_a_figure(clause) ? std::string("close the figure") : joined_lower(clause);
    if (text_is_one_of(kPopupPhrases, text)) {
        // An enlarged figure or the About box comes before everything else the same words could
        // mean, so "back" closes it without leaving the page.
        if (view.enlarged_figure || view.about_open) return ClauseOutcome::one(act::Close{});
        // With nothing on top, "back" goes one level up: capability to model, model to home. On
        // the home page it answers with a text and is not a failure.
        if (text == "back" || text == "go back") {
            if (view.view == "model") return ClauseOutcome::one(act::Home{});
            if (view.view == "capability" && view.model_id)
                return ClauseOutcome::one(act::Open{*view.model_id, std::nullopt});
            return ClauseOutcome::result({}, "This is the home page already.");
        }
        // Reached by the closing words other than "back" and "go back", which have returned by
        // now. A plain "close" therefore closes the banner when no figure or About box is open.
        if (view.banner_shown) return ClauseOutcome::one(act::CloseReading{});
        return ClauseOutcome::fail("nothing to close: no figure is enlarged and the About box is not open");
    }
    // "put it back", "that's enough zoom": the enlarged figure goes back to
    // its place (closing nothing when none is); said again after this
    // command closed it, nothing more.
    if (text_is_one_of(kRestorePhrases, text) || enough_enlarging(clause)) {
        // An empty result counts as success, so repeating the request in the same plan neither
        // fails nor closes something else.
        if (view.closed_in_plan) return ClauseOutcome::result({});
        if (view.view != "capability") return ClauseOutcome::fail("nothing to put back: no capability is open");
        return ClauseOutcome::one(act::Close{});
    }
    if (text_is_one_of(kBannerPhrases, text)) {
        if (view.banner_shown) return ClauseOutcome::one(act::CloseReading{});
        return ClauseOutcome::fail("no question's banner is on screen");
    }
    return ClauseOutcome::not_mine();
}

// A tab named after a verb of moving ("switch back to the inputs", "go to
// the figures tab", "flip over to the figures", "open the explanation"): the
// tab, or none.
std::optional<TabName> moved_to_tab(WordSpan clause) {
    static constexpr std::array<std::string_view, 16> kMoveWords = {
        "go",   "switch", "back", "to",   "open", "return", "change", "flip",
        "over", "jump",   "hop",  "head", "skip", "across", "show",   "display"};
    // What one does on the tab may stand before it: "go back to editing
    // the inputs", "switch to looking at the figures".
    static constexpr std::array<std::string_view, 5> kActivities = {"editing", "viewing", "reading", "checking",
                                                                    "changing"};
    // start moves forward over the words before the tab's name and end moves back over "tab" or
    // "page"; exactly one word must remain between them. "go back to editing the inputs" gives
    // start 3 after the verbs, 4 after "editing", 5 after "the", and end 6, which leaves "inputs".
    std::size_t start = 0;
    // "take me to the explanation", "bring us back to the inputs".
    if (clause.size() > 2 && (clause[0].lower == "take" || clause[0].lower == "bring") &&
        (clause[1].lower == "me" || clause[1].lower == "us"))
        start = 2;
    while (start < clause.size() && is_one_of(kMoveWords, clause[start].lower)) ++start;
    // An activity is skipped only after a verb of moving and only if a word follows it, so the
    // tab's name itself can't be used up.
    if (start > 0 && start + 1 < clause.size()) {
        if (is_one_of(kActivities, clause[start].lower))
            ++start;
        else if (clause[start].lower == "looking" && clause[start + 1].lower == "at")
            start += 2;
    }
    std::size_t end = clause.size();
    // "explanation tab", "the plots tab": the word "tab" names the tab
    // without a verb of moving.
    const bool tab_said = end > start && clause[end - 1].lower == "tab";
    if (end > start && (tab_said || clause[end - 1].lower == "page")) --end;
    // At most an article and a name may be left. Longer remainders such as "go to the second
    // figures" name something other than a tab.
    if (start + 2 < end) return std::nullopt;
    if (start < end && clause[start].lower == "the") ++start;
    // Also catches the empty remainder, as in "go back" or "go to the", before clause[start] is
    // read.
    if (start + 1 != end) return std::nullopt;
    const std::string& w = clause[start].lower;
    // "figs": the clipped word names the figures tab alone too.
    if (w == "figs") return TabName::Figures;
    // Without a verb and without "tab" a single word is not enough here; the bare names that do
    // count, such as "inputs", are rows of kTabPhrases.
    if (start == 0 && !tab_said) return std::nullopt;
    if (w == "inputs") return TabName::Inputs;
    if (w == "figures" || w == "plots" || w == "graphs") return TabName::Figures;
    if (w == "explanation") return TabName::Explanation;
    return std::nullopt;
}

// Whether a clause asks to see how the answer was reached, in words of
// working out ("how was this computed", "read how this was worked out", "how
// did you get that") or of its nouns ("show me the working", "let me see the
// derivation"). Every word must be one of those words or their small words,
// so that "how was the phase margin computed" names a value and is not this.
bool asks_for_working(WordSpan clause) {
    static constexpr std::array<std::string_view, 11> kWorkingVerbs = {
        "worked", "computed", "calculated", "derived", "obtained", "found", "got", "get", "done", "reached", "arrived"};
    static constexpr std::array<std::string_view, 25> kHowWords = {
        "how", "was", "is",  "were", "this", "it", "that", "these", "those", "the", "answer", "result", "results",
        "out", "at",  "did", "you",  "we",   "i",  "read", "see",   "show",  "me",  "to",     "know"};
    static constexpr std::array<std::string_view, 6> kWorkingNouns = {"working",   "workings", "derivation",
                                                                      "reasoning", "steps",    "method"};
    // The first six entries are the verbs of seeing, and the test below takes them by position
    // with first(6). New small words belong after them, new verbs among them with that count
    // raised.
    static constexpr std::array<std::string_view, 12> kNounWords = {"show", "see", "read", "view", "display", "give",
                                                                    "let",  "me",  "the",  "your", "its",     "all"};
    // True when each word of the clause is in at least one of the lists given; the fold joins the
    // lookups with "or".
    const auto all_in = [&](auto&&... lists) {
        return std::all_of(clause.begin(), clause.end(),
                           [&](const CommandWord& w) { return (is_one_of(lists, w.lower) || ...); });
    };
    // The question form is settled here. "how did you get that" passes, and "how was the phase
    // margin computed" fails at "phase" without trying the noun form.
    if (has_word(clause, "how") && has_any(clause, kWorkingVerbs)) return all_in(kWorkingVerbs, kHowWords);
    // A noun alone, as in "the method", is not a request; a verb of seeing must be there too, as
    // "see" is in "let me see the derivation".
    if (has_any(clause, kWorkingNouns) && has_any(clause, std::span(kNounWords).first(6)))
        return all_in(kWorkingNouns, kNounWords);
    return false;
}

// Tries the exact phrases, then questions about the working, then verbs of moving. Whether a
// capability is open is asked only once the clause is known to name a tab, so unrelated clauses on
// other pages are passed on and not failed.
ClauseOutcome read_tab(WordSpan clause, const ScreenView& view) {
    const std::string text = joined_lower(clause);
    auto found =
        std::find_if(kTabPhrases.begin(), kTabPhrases.end(), [&](const TabPhrase& p) { return p.phrase == text; });
    // Only the tab of the found row is used, so it doesn't matter which Explanation phrase is
    // borrowed.
    if (found == kTabPhrases.end() && asks_for_working(clause))
        found = std::find_if(kTabPhrases.begin(), kTabPhrases.end(),
                             [](const TabPhrase& p) { return p.tab == TabName::Explanation; });
    if (found == kTabPhrases.end()) {
        const auto moved = moved_to_tab(clause);
        if (!moved) return ClauseOutcome::not_mine();
        if (view.view != "capability") return ClauseOutcome::fail("no capability is open (open one first)");
        std::optional<std::string> note;
        // Opening the explanation also returns its text as the outcome's note, when the view has
        // one.
        if (*moved == TabName::Explanation && view.explanation) note = *view.explanation;
        return ClauseOutcome::result({act::Tab{*moved}}, std::move(note));
    }
    if (view.view != "capability") return ClauseOutcome::fail("no capability is open (open one first)");
    std::optional<std::string> note;
    if (found->tab == TabName::Explanation && view.explanation) note = *view.explanation;
    return ClauseOutcome::result({act::Tab{found->tab}}, std::move(note));
}

// A verb alone or with "until done" waits until the work is idle; with a number it waits for that
// time. A verb followed by neither, such as "hold on", is not taken.
ClauseOutcome read_pause(WordSpan clause) {
    // The verb of waiting leads the clause ("wait 2 s", "now pause for
    // 500 ms"): a "hold" inside a name ("a zero-order hold") and the numbers
    // said around it are no wait.
    static constexpr std::array<std::string_view, 7> kLeads = {"please", "now", "then", "just", "and", "ok", "okay"};
    // Stops at the first word that is no lead-in. The size test after the loop must come before
    // the lookup, since a clause of lead-ins alone leaves verb at the end.
    std::size_t verb = 0;
    while (verb < clause.size() && std::find(kLeads.begin(), kLeads.end(), clause[verb].lower) != kLeads.end()) ++verb;
    if (verb == clause.size() ||
        std::find(kPauseWords.begin(), kPauseWords.end(), clause[verb].lower) == kPauseWords.end())
        return ClauseOutcome::not_mine();
    const bool done = std::any_of(kDonePhrases.begin(), kDonePhrases.end(),
                                  [&](std::string_view phrase) { return find_phrase(clause, phrase).has_value(); });
    if (clause.size() == verb + 1 || done) return ClauseOutcome::one(act::WaitIdle{});
    // The first number after the verb decides. Words that begin no number, such as "for", are
    // passed over.
    for (std::size_t pos = verb + 1; pos < clause.size(); ++pos) {
        const auto number = parse_number_words(clause, pos);
        if (!number) continue;
        double factor = 0.0;
        // "min" is looked for as the next word and before the unit is tested, since a number with
        // no unit would otherwise count as seconds: "wait 2 min" gives 120000 ms, "wait 2" gives
        // 2000.
        if (pos + 1 < clause.size() && clause[pos + 1].lower == "min") {
            factor = 60000.0;
        } else if (!number->unit || *number->unit == "s") {
            factor = 1000.0;
        } else if (*number->unit == "ms") {
            factor = 1.0;
        } else {
            return ClauseOutcome::not_mine();
        }
        const double ms = number->value * factor;
        // Written as a negated range so that a value that is not a number fails as well; this
        // keeps the cast to an unsigned integer defined.
        if (!(ms >= 0.0 && ms <= static_cast<double>(kLongestWaitMs)))
            return ClauseOutcome::fail("a wait is at most 10 minutes");
        return ClauseOutcome::one(act::Wait{static_cast<std::uint64_t>(std::round(ms))});
    }
    return ClauseOutcome::not_mine();
}

// Resize words also occur in other requests, so the clause is taken only with exactly two whole
// numbers and a separator: "resize to 1280 by 800" is rebuilt as "1280x800" for the size parser.
ClauseOutcome read_resize(WordSpan clause) {
    if (!has_any(clause, kResizeWords)) return ClauseOutcome::not_mine();
    std::vector<std::uint64_t> numbers;
    // Words with a leading plus and numbers above 32 bits are left out. The count then differs
    // from two and the clause is not taken, instead of a size being cut short.
    for (const CommandWord& w : clause)
        if (!w.lower.starts_with('+'))
            if (const auto n = read_whole(w.lower); n && *n <= 0xFFFFFFFFu) numbers.push_back(*n);
    if (numbers.size() != 2 || !has_any(clause, kSizeSeparators)) return ClauseOutcome::not_mine();
    const auto size = parse_window_size(std::to_string(numbers[0]) + "x" + std::to_string(numbers[1]));
    // Which sizes are allowed is decided by parse_window_size, and its message is passed on as it
    // is.
    if (!size.ok()) return ClauseOutcome::fail(size.error());
    return ClauseOutcome::one(act::Resize{size.value().width, size.value().height});
}

ClauseOutcome read_scroll(WordSpan clause, std::string_view view_name) {
    // "scroll" may stand anywhere, but "page down" and "page up" must open the clause, where
    // "page" reads as a verb.
    const bool trigger = has_word(clause, "scroll") ||
                         find_phrase(clause, "page down") == std::optional<std::size_t>(0) ||
                         find_phrase(clause, "page up") == std::optional<std::size_t>(0);
    if (!trigger) return ClauseOutcome::not_mine();
    ScrollAmount amount = ScrollAmount::points(kScrollStep);
    // The ends are tested before "up", so "scroll up to the top" goes to the top and not one step.
    if (has_any(clause, kTopWords)) {
        amount = ScrollAmount::top();
    } else if (has_any(clause, kBottomWords)) {
        amount = ScrollAmount::bottom();
    } else if (has_word(clause, "up")) {
        amount = ScrollAmount::points(-kScrollStep);
    }
    std::string region;
    for (const ScrollRow& row : kScrollRegions) {
        const bool named = std::any_of(row.words.begin(), row.words.end(),
                                       [&](std::string_view w) { return !w.empty() && has_word(clause, w); });
        if (named) {
            region = std::string(row.region);
            break;
        }
    }
    // With no region named, the page shown decides: the home and model pages scroll themselves,
    // and other views scroll the inputs.
    if (region.empty()) region = view_name == "home" ? "home" : view_name == "model" ? "model" : "inputs";
    return ClauseOutcome::one(act::Scroll{std::move(region), amount});
}

}  // namespace kestro

namespace kestro {

namespace {

constexpr std::array<std::string_view, 6> kVideoEndings = {".mp4", ".mkv", ".webm", ".mov", ".avi", ".m4v"};
constexpr std::array<std::string_view, 4> kRecordWords = {"record", "recording", "recorder", "video"};
constexpr std::array<std::string_view, 4> kStartWords = {"start", "begin", "starting", "beginning"};
constexpr std::array<std::string_view, 5> kStopWords = {"stop", "end", "finish", "halt", "stopping"};
constexpr std::array<std::string_view, 4> kZoomWords = {"zoom", "zooming", "magnify", "closeup"};
constexpr std::array<std::string_view, 5> kHighlightWords = {"highlight", "highlighting", "emphasise", "emphasize",
                                                             "spotlight"};
// Words of figures: a zoom on a figure enlarges it, which the figure
// commands read.
constexpr std::array<std::string_view, 12> kFigureNouns = {"figure", "figures", "plot",  "plots", "graph",   "graphs",
                                                           "chart",  "charts",  "curve", "one",   "diagram", "picture"};

// The name must be longer than its ending, so a bare ".mp4" is not taken for a file.
bool names_video_file(std::string_view lower) {
    return std::any_of(kVideoEndings.begin(), kVideoEndings.end(),
                       [&](std::string_view end) { return lower.size() > end.size() && lower.ends_with(end); });
}

// "for three seconds", "for 2 s", "for 800 ms" at the end of the clause: its
// seconds and where it begins; none without it, a failure text for a time
// out of range.
struct SaidTime {
    // Index of "for", or the clause's size when no time is said, so callers can cut the clause
    // here in both cases.
    std::size_t begins = 0;
    std::optional<float> seconds;
    // Kept as a text and not returned as an outcome, so that a caller can first make sure the
    // clause is its own before it reports the time.
    std::optional<std::string> failure;
};
// The first "for" with a number behind it decides. In "zoom in on the answer for three seconds"
// begins is 5 and seconds is 3, so the zoom reader sees "in on the answer".
SaidTime time_at_end(WordSpan clause) {
    SaidTime said{clause.size(), std::nullopt, std::nullopt};
    static constexpr std::array<std::string_view, 4> kMinutes = {"min", "mins", "minute", "minutes"};
    for (std::size_t i = 0; i + 1 < clause.size(); ++i) {
        if (clause[i].lower != "for") continue;
        const auto number = parse_number_words(clause, i + 1);
        if (!number) continue;
        // The index just past the number's words. Comparing it with the clause's size makes sure
        // that the time ends the clause.
        const std::size_t after = i + 1 + number->words;
        double seconds = 0.0;
        if (number->unit && *number->unit == "s" && after == clause.size()) {
            seconds = number->value;
        } else if (number->unit && *number->unit == "ms" && after == clause.size()) {
            // Minutes arrive as a word after a number without a unit, so one word must be left:
            // "for 2 min" gives 120 seconds.
            seconds = number->value / 1000.0;
        } else if (!number->unit && after + 1 == clause.size() && is_one_of(kMinutes, clause[after].lower)) {
            seconds = number->value * 60.0;
        } else {
            // "for 3 beats": a time in no unit of time is no time to guess.
            said.begins = i;
            said.failure = "say how long in seconds, for example \"for 2 seconds\"";
            return said;
        }
        said.begins = i;
        // The negated form also refuses a value that is not a number. Both 0 and 600 are allowed.
        if (!(seconds >= 0.0 && seconds <= 600.0)) {
            said.failure = "a caption, zoom or highlight lasts 0 to 600 seconds";
            return said;
        }
        said.seconds = static_cast<float>(seconds);
        return said;
    }
    return said;
}

// The region a phrase names, as the screenshot regions read it, or a figure.
std::optional<std::string> region_named(WordSpan phrase, ScreenView& view, std::string& failure) {
    // Gives three answers: a region; none with failure left empty, when nothing is named; or none
    // with failure filled in, when a figure is named but can't be resolved. Callers must pass an
    // empty failure to tell the last two apart.
    for (const RegionRow& row : kScreenshotRegions) {
        // These rows are passed over so that words such as "plots" or "enlarged" lead to the
        // figure lookup below, which gives a particular figure.
        if (row.region == "figures" || row.region == "enlarged") continue;
        const bool named = std::any_of(row.stems.begin(), row.stems.end(), [&](std::string_view stem) {
            return !stem.empty() && any_word_matches(phrase, stem);
        });
        if (named) return std::string(row.region);
    }
    // The lookup is asked only when a figure's noun is there, so its failure texts can't arise for
    // phrases about something else.
    if (!has_any(phrase, kFigureNouns)) return std::nullopt;
    const FigureFound figure = find_figure(phrase, view);
    if (const std::string* f = figure.failure()) {
        failure = *f;
        return std::nullopt;
    }
    if (const std::uint64_t* n = figure.number())
        return view.enlarged_figure == *n ? std::string("enlarged_figure") : "figure:" + std::to_string(*n);
    return std::nullopt;
}

// Here "not mine" stands for "no objection". Callers test only is_failure() and must not return
// the other value as their own outcome.
ClauseOutcome region_not_on_screen(const std::string& region, const ScreenView& view) {
    if (!view.layout_changed && !view.regions.empty() &&
        std::find(view.regions.begin(), view.regions.end(), region) == view.regions.end())
        return ClauseOutcome::fail("the " + with_blanks(region) + " is not on screen now");
    return ClauseOutcome::not_mine();
}

// "start recording to intro.mp4 at 30 frames a second", "record to demo.mp4",
// "stop recording".
ClauseOutcome read_record(WordSpan clause) {
    if (!has_any(clause, kRecordWords)) return ClauseOutcome::not_mine();
    // Stopping is read before starting. Only small words may surround it, so "stop the recording
    // now" stops and "stop recording to demo.mp4" is not taken.
    if (has_any(clause, kStopWords)) {
        static constexpr std::array<std::string_view, 9> kSmall = {"the", "now", "recording", "record", "video",
                                                                   "it",  "ok",  "okay",      "here"};
        for (const CommandWord& w : clause)
            if (!is_one_of(kStopWords, w.lower) && !is_one_of(kSmall, w.lower)) return ClauseOutcome::not_mine();
        return ClauseOutcome::one(act::RecordStop{});
    }
    // Reading the first word is safe here: an empty clause has no record word and has returned
    // already. "record" must lead, while a starting word may stand anywhere.
    const bool starts = has_any(clause, kStartWords) || clause[0].lower == "record";
    if (!starts) return ClauseOutcome::not_mine();
    std::optional<std::string> file;
    std::optional<std::uint32_t> fps;
    for (std::size_t i = 0; i < clause.size(); ++i) {
        // File names are tested before numbers, so a name with digits in it is not offered to the
        // number reader.
        if (names_video_file(clause[i].lower)) {
            if (file) return ClauseOutcome::fail("say one video file to record to");
            file = clause[i].raw;
            continue;
        }
        const auto number = parse_number_words(clause, i);
        if (!number) continue;
        const std::size_t after = i + number->words;
        const bool rate = after < clause.size() && (clause[after].lower == "fps" || clause[after].lower == "frames" ||
                                                    clause[after].lower == "frame");
        // A number that is not a frame rate means the clause asks for something this reader
        // doesn't know, so it is given up and the number is not silently dropped.
        if (!rate) return ClauseOutcome::not_mine();
        const double value = number->value;
        // Whole rates from 1 to 120 pass, so 29.97 is refused and the conversion to an integer
        // loses nothing.
        if (!(value >= 1.0 && value <= 120.0) || value != std::floor(value))
            return ClauseOutcome::fail("a recording takes 1 to 120 frames a second, in whole frames");
        fps = static_cast<std::uint32_t>(value);
        // "30 frames a second", "30 frames per second".
        static constexpr std::array<std::string_view, 7> kRateWords = {"frames", "frame",  "a",  "per",
                                                                       "each",   "second", "fps"};
        // Skips the rest of the rate, so that "second" in "30 frames a second" is not tried as a
        // number. The loop's own ++i then moves to the word after it.
        i = after;
        while (i + 1 < clause.size() && is_one_of(kRateWords, clause[i + 1].lower)) ++i;
    }
    if (!file)
        return ClauseOutcome::fail("say the video file to record to, for example \"start recording to demo.mp4\"");
    // fps stays unset when no rate was said, and the choice is left to whoever carries out the
    // act.
    return ClauseOutcome::one(act::RecordStart{std::move(*file), fps});
}

// "caption this 'Step 1' for two seconds", "caption \"Now we compute\"".
ClauseOutcome read_caption(WordSpan clause) {
    static constexpr std::array<std::string_view, 3> kCaptionWords = {"caption", "subtitle", "captions"};
    static constexpr std::array<std::string_view, 8> kLead = {"this", "it", "that", "with", "saying", "as", ":", "the"};
    std::size_t at = 0;
    // Lets "add a caption" and "show a subtitle" through by stepping over leading verbs and
    // articles; the caption word must come right after them.
    static constexpr std::array<std::string_view, 4> kVerbs = {"add", "show", "put", "display"};
    while (at < clause.size() && (is_one_of(kVerbs, clause[at].lower) || is_a_or_an(clause[at].lower))) ++at;
    if (at >= clause.size() || !is_one_of(kCaptionWords, clause[at].lower)) return ClauseOutcome::not_mine();
    const SaidTime time = time_at_end(clause);
    if (time.failure) return ClauseOutcome::fail(*time.failure);
    // The length can't go below zero: none of the words up to the caption word is "for", so a time
    // begins at at + 1 or later.
    WordSpan text = clause.subspan(at + 1, time.begins - at - 1);
    // A text in double quotes is the caption as written.
    const auto quote = std::find_if(text.begin(), text.end(), [](const CommandWord& w) { return w.lower == "\""; });
    if (quote != text.end()) {
        // The closing quote must be the last word before the time. A missing quote or text after
        // it leaves the clause untaken.
        const auto close = std::find_if(quote + 1, text.end(), [](const CommandWord& w) { return w.lower == "\""; });
        if (close == text.end() || close + 1 != text.end()) return ClauseOutcome::not_mine();
        text = WordSpan(quote + 1, close);
    } else {
        while (!text.empty() && is_one_of(kLead, text.front().lower)) text = text.subspan(1);
    }
    // Also reached by a pair of quotes with nothing between them, and by lead words alone such as
    // "caption this".
    if (text.empty()) return ClauseOutcome::fail("say the caption's text, for example \"caption 'Step 1'\"");
    std::string said;
    // Joins the words as written with one blank between each. Without quotes the lead words are
    // gone, so "caption this Step 1" shows "Step 1", and a text that should begin with "the" needs
    // double quotes.
    for (const CommandWord& w : text) said += (said.empty() ? "" : " ") + w.raw;
    return ClauseOutcome::one(act::Caption{std::move(said), time.seconds});
}

// "zoom in on the answer for three seconds", "zoom into the inputs", "zoom
// back out"; a zoom on a figure is left to the figure commands.
ClauseOutcome read_zoom(WordSpan clause, ScreenView& view) {
    if (clause.empty() || !is_one_of(kZoomWords, clause[0].lower)) return ClauseOutcome::not_mine();
    const SaidTime time = time_at_end(clause);
    // Words between the verb and the time. The first word is a zoom word and not "for", so begins
    // is at least 1 and the length can't wrap around.
    const WordSpan rest = clause.subspan(1, time.begins - 1);
    static constexpr std::array<std::string_view, 4> kOutWords = {"out", "back", "all", "the"};
    if (has_word(rest, "out") &&
        std::all_of(rest.begin(), rest.end(), [](const CommandWord& w) { return is_one_of(kOutWords, w.lower); })) {
        // With a figure enlarged, "zoom out" is about that figure, so the clause is left for
        // another reader. Otherwise a zoom without a region means zooming back out.
        if (view.enlarged_figure) return ClauseOutcome::not_mine();
        if (time.failure) return ClauseOutcome::fail(*time.failure);
        return ClauseOutcome::one(act::Zoom{std::nullopt, time.seconds});
    }
    // This must come before the region lookup. It keeps region_named from reaching its figure
    // part, which is why the failure text needs no check afterwards.
    if (has_any(rest, kFigureNouns)) return ClauseOutcome::not_mine();
    std::string failure;
    const auto region = region_named(rest, view, failure);
    if (!region) return ClauseOutcome::not_mine();
    // A bad time is reported only now, when the region has shown that the clause is a zoom of this
    // kind.
    if (time.failure) return ClauseOutcome::fail(*time.failure);
    if (ClauseOutcome missing = region_not_on_screen(*region, view); missing.is_failure()) return missing;
    return ClauseOutcome::one(act::Zoom{*region, time.seconds});
}

// "highlight the inputs", "highlight the second figure for 2 seconds".
ClauseOutcome read_highlight(WordSpan clause, ScreenView& view) {
    // A leading highlight word claims the clause for good: from here on each way out is an act or
    // a failure.
    if (clause.empty() || !is_one_of(kHighlightWords, clause[0].lower)) return ClauseOutcome::not_mine();
    const SaidTime time = time_at_end(clause);
    const WordSpan rest = clause.subspan(1, time.begins - 1);
    std::string failure;
    const auto region = region_named(rest, view, failure);
    // Tested before the missing region, because region_named returns none in both cases and the
    // figure's own message says more.
    if (!failure.empty()) return ClauseOutcome::fail(failure);
    if (!region)
        return ClauseOutcome::fail("no part of the window is called \"" + phrase_text(rest) +
                                   "\"; a highlight can show the answer, the inputs, a figure or the explanation");
    if (time.failure) return ClauseOutcome::fail(*time.failure);
    if (ClauseOutcome missing = region_not_on_screen(*region, view); missing.is_failure()) return missing;
    return ClauseOutcome::one(act::Highlight{*region, time.seconds});
}

}  // namespace

// The entry to the recording commands. The first reader that doesn't answer "not mine" decides,
// also when it fails, so a failed caption is not tried as a zoom. The last reader's answer is
// returned as it is, "not mine" included.
ClauseOutcome read_recording_step(WordSpan clause, ScreenView& view) {
    if (clause.empty()) return ClauseOutcome::not_mine();
    if (ClauseOutcome record = read_record(clause); !record.is_not_mine()) return record;
    if (ClauseOutcome caption = read_caption(clause); !caption.is_not_mine()) return caption;
    if (ClauseOutcome zoom = read_zoom(clause, view); !zoom.is_not_mine()) return zoom;
    return read_highlight(clause, view);
}

}  // namespace kestro
