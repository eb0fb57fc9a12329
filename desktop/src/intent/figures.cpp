// What a command says about the open capability's figures: which figure it
// names (by number or by the words of a title), enlarging one, stepping to
// the next or previous one, showing one in the one-at-a-time figures tab and
// showing the figures tab.
#include <algorithm>
#include <array>

#include "kestro/intent.h"

namespace kestro {

using namespace intent_detail;

namespace {

constexpr std::array<std::string_view, 9> kFinderFigureWords = {"plot",    "graph",   "chart",   "image",  "figure",
                                                                "figures", "diagram", "picture", "drawing"};
constexpr std::array<std::string_view, 4> kNumberedFigureWords = {"plot", "graph", "chart", "figure"};
constexpr std::array<std::string_view, 8> kReaderFigureWords = {"one",   "plot",   "graph",   "chart",
                                                                "image", "figure", "picture", "diagram"};
constexpr std::array<std::string_view, 3> kNextWords = {"next", "forward", "following"};
constexpr std::array<std::string_view, 6> kPreviousWords = {"prev",    "back",     "before",
                                                            "earlier", "previous", "preceding"};
constexpr std::array<std::string_view, 4> kStepBlockingWords = {"reading", "result", "home", "page"};
constexpr std::array<std::string_view, 11> kEnlargeWords = {
    "big", "zoom", "large", "bigger", "larger", "expand", "closer", "enlarge", "magnify", "maximize", "fullscreen"};
constexpr std::array<std::string_view, 3> kEnlargePhrases = {"full screen", "blow up", "close up"};
constexpr std::array<std::string_view, 7> kViewVerbs = {"go", "see", "show", "open", "view", "look", "display"};
constexpr std::array<std::string_view, 3> kPluralFigureWords = {"plots", "graphs", "figures"};
constexpr std::array<std::string_view, 3> kNonFigureWords = {"font", "text", "window"};
constexpr std::array<std::string_view, 3> kPronouns = {"this", "that", "it"};

constexpr std::array<std::string_view, 48> kTitleStopWords = {
    "figure", "figures", "graph",  "plot",    "chart",    "diagram", "picture",  "image",   "drawing",    "show",
    "me",     "bigger",  "larger", "enlarge", "zoom",     "into",    "full",     "screen",  "fullscreen", "make",
    "view",   "open",    "see",    "blow",    "up",       "expand",  "maximize", "magnify", "take",       "screenshot",
    "big",    "large",   "please", "let",     "look",     "closer",  "close",    "at",      "the",        "a",
    "of",     "on",      "in",     "larger",  "enlarged", "display", "versus",   "vs"};

FigureFound checked(std::uint64_t n, std::size_t figures) {
    if (n >= 1 && n <= figures) return FigureFound{n};
    return FigureFound{"there are " + std::to_string(figures) + " figures, not " + std::to_string(n)};
}

bool has_enlarge(WordSpan clause) {
    if (has_any(clause, kEnlargeWords)) return true;
    return std::any_of(kEnlargePhrases.begin(), kEnlargePhrases.end(),
                       [&](std::string_view phrase) { return find_phrase(clause, phrase).has_value(); });
}

// The enlarged figure, else the one the tab shows alone, else the first.
std::uint64_t current_figure(const ScreenView& view) {
    if (view.enlarged_figure) return *view.enlarged_figure;
    if (view.one_at_a_time && view.current_figure) return *view.current_figure;
    return 1;
}

}  // namespace

FigureFound find_figure(WordSpan words, ScreenView& view) {
    if (has_any(words, kFinderFigureWords)) {
        refresh_screen_view(view);
        const std::size_t figures = view.figures.size();
        if (const auto n = read_ordinal(words, figures)) return checked(*n, figures);
        const auto numbered = std::find_if(
            words.begin(), words.end(), [](const CommandWord& w) { return is_one_of(kNumberedFigureWords, w.lower); });
        if (numbered + 1 < words.end())
            if (const auto n = read_whole((numbered + 1)->lower)) return checked(*n, figures);
    } else if (!view.figures.empty() || view.dirty) {
        refresh_screen_view(view);
    }

    std::vector<std::string> query;
    for (const CommandWord& w : words) {
        if (is_one_of(kTitleStopWords, w.lower) || is_input_stop_word(w.lower)) continue;
        std::string stem = word_stem(w.lower);
        if (!stem.empty()) query.push_back(std::move(stem));
    }
    if (query.empty()) return {};

    struct Candidate {
        std::uint64_t number;
        std::size_t weight;
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < view.figures.size(); ++i) {
        const auto title = text_stems(view.figures[i]);
        const bool fits = std::all_of(query.begin(), query.end(), [&](const std::string& stem) {
            return std::find(title.begin(), title.end(), stem) != title.end();
        });
        if (fits) candidates.push_back({i + 1, title.size()});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.weight < b.weight; });
    if (candidates.empty()) return {};
    if (candidates.size() == 1 || candidates[0].weight < candidates[1].weight) return FigureFound{candidates[0].number};
    std::string titles;
    for (const std::string& title : view.figures) titles += (titles.empty() ? "" : "; ") + title;
    return FigureFound{"more than one figure fits: " + titles};
}

// Whether the clause has a figure word of the reader. "one" names a figure
// only at the end of the clause or before an enlarge word ("the next one",
// "this one bigger"), not as a number of a name ("phase at one frequency").
bool has_reader_figure_word(WordSpan clause) {
    for (std::size_t i = 0; i < clause.size(); ++i) {
        if (!is_one_of(kReaderFigureWords, clause[i].lower)) continue;
        if (clause[i].lower != "one" || i + 1 == clause.size() || is_one_of(kEnlargeWords, clause[i + 1].lower))
            return true;
    }
    return false;
}

ClauseOutcome read_figure_command(WordSpan clause, ScreenView& view) {
    const bool figure_word = has_reader_figure_word(clause);
    const bool next = has_any(clause, kNextWords);
    const bool previous = has_any(clause, kPreviousWords);
    if (next != previous && (figure_word || clause.size() < 3) && !has_any(clause, kStepBlockingWords)) {
        refresh_screen_view(view);
        if (view.figures.empty()) return ClauseOutcome::fail("there is no figure on screen");
        if (next) return ClauseOutcome::one(act::NextFigure{});
        return ClauseOutcome::one(act::PreviousFigure{});
    }

    const bool enlarge = has_enlarge(clause);
    const bool plural = has_any(clause, kPluralFigureWords);
    const bool about_figure = enlarge || (has_any(clause, kViewVerbs) && (figure_word || plural)) ||
                              (figure_word && read_ordinal(clause, 99).has_value());
    if (!about_figure || has_any(clause, kNonFigureWords)) return ClauseOutcome::not_mine();

    const FigureFound found = find_figure(clause, view);
    if (const std::string* failure = found.failure()) return ClauseOutcome::fail(*failure);
    if (view.view != "capability") {
        if (figure_word || found.number())
            return ClauseOutcome::fail("there is no figure on screen (open a capability first)");
        return ClauseOutcome::not_mine();
    }
    if (view.figures.empty()) {
        if (figure_word || enlarge)
            return ClauseOutcome::fail("there is no figure on screen now (the answer has none)");
        return ClauseOutcome::not_mine();
    }

    std::uint64_t number = 0;
    if (found.number()) {
        number = *found.number();
    } else if (figure_word) {
        number = current_figure(view);
    } else if (enlarge && (clause.size() < 4 || has_any(clause, kPronouns))) {
        number = current_figure(view);
    } else if (plural) {
        return ClauseOutcome::one(act::Tab{TabName::Figures});
    } else {
        return ClauseOutcome::not_mine();
    }

    if (enlarge || !view.one_at_a_time) {
        view.enlarged_figure = number;
        return ClauseOutcome::one(act::Enlarge{ItemRef::number(number)});
    }
    return ClauseOutcome::one(act::Figure{ItemRef::number(number)});
}

}  // namespace kestro
