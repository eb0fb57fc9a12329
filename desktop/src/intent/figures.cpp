// What a command says about the open capability's figures: which figure it
// names (by number or by the words of a title), enlarging one, stepping to
// the next or previous one, showing one in the one-at-a-time figures tab and
// showing the figures tab.
#include <algorithm>
#include <array>
#include <cmath>

#include "kestro/intent.h"
#include "kz/text.h"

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
constexpr std::array<std::string_view, 12> kEnlargeWords = {"big",     "zoom",     "large",    "bigger",
                                                            "larger",  "expand",   "closer",   "enlarge",
                                                            "magnify", "maximize", "maximise", "fullscreen"};
constexpr std::array<std::string_view, 5> kEnlargePhrases = {"full screen", "full size", "full-size", "blow up",
                                                             "close up"};
constexpr std::array<std::string_view, 7> kViewVerbs = {"go", "see", "show", "open", "view", "look", "display"};
// Phrases of showing a thing with other verbs ("bring up the damping ratio
// figure", "pull up the second chart", "put the plot on screen").
constexpr std::array<std::string_view, 6> kViewPhrases = {"bring up", "pull up",   "put up",
                                                          "give me",  "on screen", "let me have"};
constexpr std::array<std::string_view, 3> kPluralFigureWords = {"plots", "graphs", "figures"};
constexpr std::array<std::string_view, 3> kNonFigureWords = {"font", "text", "window"};
constexpr std::array<std::string_view, 3> kPronouns = {"this", "that", "it"};
// The kinds of plot a user names a figure by without a figure word ("show the
// root locus", "display the Nyquist"), said after a verb of looking.
constexpr std::array<std::string_view, 11> kPlotKinds = {"bode",          "nyquist",       "nichols",
                                                         "root locus",    "step response", "impulse response",
                                                         "ramp response", "pole zero map", "frequency response",
                                                         "time response", "pole map"};
constexpr std::array<std::string_view, 4> kLookingVerbs = {"show", "display", "view", "see"};
constexpr std::array<std::string_view, 4> kLookingFillers = {"me", "the", "a", "at"};

// A figure's title names the output and the input that varies along it ("Output
// at time t as time in seconds varies"): "against", "over" and "as a function
// of" lead to the varying input's words. "put" and "bring" place the figure
// ("put the figure full screen") and name none.
constexpr std::array<std::string_view, 60> kTitleStopWords = {
    "figure", "figures",  "graph",  "plot",    "chart",    "diagram", "picture",  "image",   "drawing",    "show",
    "me",     "bigger",   "larger", "enlarge", "zoom",     "into",    "full",     "screen",  "fullscreen", "make",
    "view",   "open",     "see",    "blow",    "up",       "expand",  "maximize", "magnify", "take",       "screenshot",
    "big",    "large",    "please", "let",     "look",     "closer",  "close",    "at",      "the",        "a",
    "of",     "on",       "in",     "larger",  "enlarged", "display", "versus",   "vs",      "against",    "over",
    "as",     "function", "varies", "vary",    "size",     "number",  "put",      "bring",   "pull",       "give"};

// Verbs that draw ("plot the output against time", "draw the poles",
// "sketch the overshoot"): said first on a capability page, they ask for a
// figure of the page, never for another page.
constexpr std::array<std::string_view, 4> kDrawingVerbs = {"plot", "draw", "graph", "sketch"};
// Words that relate a figure's axes ("the output against time", "the gain
// over frequency", "how the output varies with t", "how Kp depends on the
// dead time"; "for each" choice): said after a verb of showing, they
// describe a figure, not a value or a page.
constexpr std::array<std::string_view, 10> kAxisWords = {"against", "versus", "vs",      "vs.",     "over",
                                                         "varies",  "vary",   "varying", "depends", "depend"};
// The names of the plane the roots of a page are drawn in, and of the
// picture of them ("in the complex plane", "on the s-plane", "the
// pole-zero map"), with hyphens read as blanks.
constexpr std::array<std::string_view, 7> kPlanePhrases = {"complex plane",  "pole map",          "pole zero map",
                                                           "pole zero plot", "pole zero diagram", "pole zero chart",
                                                           "pole plot"};

// Whether the clause names the complex plane or a picture drawn in it. The
// s- or z-plane is a place only after "in" or "on" ("in the s-plane"): "an
// s-plane pole" is a pole, said of another page.
bool names_the_complex_plane(WordSpan clause) {
    std::string text = " ";
    for (const CommandWord& w : clause) text += w.lower + " ";
    std::replace(text.begin(), text.end(), '-', ' ');
    for (std::string_view place : {"s plane", "z plane"}) {
        for (std::size_t at = text.find(" " + std::string(place) + " "); at != std::string::npos;
             at = text.find(" " + std::string(place) + " ", at + 1)) {
            const std::string before = text.substr(0, at + 1);
            if (before.ends_with(" in the ") || before.ends_with(" on the ") || before.ends_with(" in ") ||
                before.ends_with(" on "))
                return true;
        }
    }
    return std::any_of(kPlanePhrases.begin(), kPlanePhrases.end(), [&](std::string_view phrase) {
        return text.find(" " + std::string(phrase) + " ") != std::string::npos;
    });
}

// Whether a clause starts with a verb of showing: "show", "display",
// "bring up", "let me see".
bool starts_with_showing(WordSpan clause) {
    if (clause.empty()) return false;
    if (is_one_of(kViewVerbs, clause[0].lower) && clause[0].lower != "go" && clause[0].lower != "open") return true;
    return std::any_of(kViewPhrases.begin(), kViewPhrases.end(),
                       [&](std::string_view p) { return find_phrase(clause, p) == std::size_t{0}; }) ||
           find_phrase(clause, "let me see") == std::size_t{0};
}

FigureFound checked(std::uint64_t n, std::size_t figures) {
    if (n >= 1 && n <= figures) return FigureFound{n};
    return FigureFound{"there are " + std::to_string(figures) + " figures, not " + std::to_string(n)};
}

bool has_enlarge(WordSpan clause) {
    if (has_any(clause, kEnlargeWords)) return true;
    // "blow the Nyquist diagram up": the particle after the object.
    if (clause.size() > 2 && clause[0].lower == "blow" && clause.back().lower == "up") return true;
    return std::any_of(kEnlargePhrases.begin(), kEnlargePhrases.end(),
                       [&](std::string_view phrase) { return find_phrase(clause, phrase).has_value(); });
}

// Whether the clause asks for a figure enlarged by more than a word of size
// ("enlarge", "zoom", "blow up"), which "make tau bigger" does not.
bool says_enlarge_beyond_size(WordSpan clause) {
    static constexpr std::array<std::string_view, 4> kSizeWords = {"big", "large", "bigger", "larger"};
    for (const CommandWord& w : clause)
        if (is_one_of(kEnlargeWords, w.lower) && !is_one_of(kSizeWords, w.lower)) return true;
    if (clause.size() > 2 && clause[0].lower == "blow" && clause.back().lower == "up") return true;
    return std::any_of(kEnlargePhrases.begin(), kEnlargePhrases.end(),
                       [&](std::string_view phrase) { return find_phrase(clause, phrase).has_value(); });
}

// The enlarged figure, else the one an earlier clause showed, else the one
// the tab shows alone, else the first.
std::uint64_t current_figure(const ScreenView& view) {
    if (view.enlarged_figure) return *view.enlarged_figure;
    if (view.picked_figure) return *view.picked_figure;
    if (view.one_at_a_time && view.current_figure) return *view.current_figure;
    return 1;
}

// The stems of the words that could name a figure by its title: the words
// left when figure words, verbs of showing, pronouns and small words are
// dropped, cut at hyphens as titles are.
std::vector<std::string> title_query(WordSpan words) {
    std::vector<std::string> query;
    for (const CommandWord& w : words) {
        std::string stem = word_stem(w.lower);
        if (is_one_of(kTitleStopWords, w.lower) || is_one_of(kTitleStopWords, stem) || is_one_of(kPronouns, w.lower) ||
            is_input_stop_word(w.lower))
            continue;
        // "draw the poles", "sketch how the overshoot varies": the verb of
        // drawing and the "how" after it name no figure.
        if (is_one_of(kDrawingVerbs, w.lower) || w.lower == "how" || w.lower == "depends" || w.lower == "depend")
            continue;
        // "step-response" holds the words of "Step response".
        for (std::string& piece : text_stems(w.lower)) query.push_back(std::move(piece));
    }
    return query;
}

// Whether the clause is a verb of looking with a plot kind for its whole
// object ("show the root locus", "display the Bode plot"): a figure asked
// for, though the words may name a capability too ("show the step response of
// a transfer function" has more than the kind, and "open" opens).
bool names_plot_kind(WordSpan clause) {
    std::size_t at = 0;
    if (clause.size() > 1 && clause[0].lower == "look" && clause[1].lower == "at")
        at = 2;
    else if (!clause.empty() && is_one_of(kLookingVerbs, clause[0].lower))
        at = 1;
    else
        return false;
    while (at < clause.size() && is_one_of(kLookingFillers, clause[at].lower)) ++at;
    std::size_t end = clause.size();
    if (end > at && is_one_of(kReaderFigureWords, clause[end - 1].lower)) --end;
    std::string object;
    for (std::size_t i = at; i < end; ++i) object += (object.empty() ? "" : " ") + clause[i].lower;
    std::replace(object.begin(), object.end(), '-', ' ');
    return is_one_of(kPlotKinds, object);
}

// The figure in the complex plane that a clause naming the plane asks for:
// the one such figure of the page, or among several the one whose title
// holds the words of the clause that such titles hold ("the closed-loop
// poles"); the other words ("where", "sit") only say what is looked at.
// Refused with the titles when no figure is drawn in the plane.
FigureFound figure_in_the_plane(WordSpan words, const ScreenView& view) {
    std::vector<std::uint64_t> planes;
    std::vector<std::vector<std::string>> stems;
    for (std::size_t i = 0; i < view.figures.size(); ++i) {
        std::vector<std::string> title = text_stems(view.figures[i]);
        if (std::find(title.begin(), title.end(), word_stem("complex")) == title.end() ||
            std::find(title.begin(), title.end(), "plane") == title.end())
            continue;
        planes.push_back(i + 1);
        stems.push_back(std::move(title));
    }
    if (planes.empty())
        return FigureFound{"no figure is drawn in the complex plane; the figures are: " +
                           kz::join_text(view.figures, "; ")};
    if (planes.size() == 1) return FigureFound{planes.front()};
    std::vector<std::string> said;
    for (const std::string& stem : title_query(words))
        if (std::any_of(stems.begin(), stems.end(),
                        [&](const auto& title) { return std::find(title.begin(), title.end(), stem) != title.end(); }))
            said.push_back(stem);
    std::vector<std::uint64_t> fitting;
    for (std::size_t k = 0; k < planes.size(); ++k)
        if (std::all_of(said.begin(), said.end(), [&](const std::string& stem) {
                return std::find(stems[k].begin(), stems[k].end(), stem) != stems[k].end();
            }))
            fitting.push_back(planes[k]);
    if (fitting.size() == 1) return FigureFound{fitting.front()};
    std::vector<std::string> titles;
    for (const std::uint64_t n : planes) titles.push_back(view.figures[n - 1]);
    return FigureFound{"more than one figure fits: " + kz::join_text(titles, "; ")};
}

// Whether the clause is a noun phrase naming a figure by words of its title:
// a determiner first ("the step plot", "that overshoot chart") or the figure
// word last ("damping ratio graph"), every word a word a title could hold or
// a small word, with no number and no verb of any reader first.
bool names_a_figure_alone(WordSpan clause) {
    static constexpr std::array<std::string_view, 3> kDeterminers = {"the", "that", "this"};
    if (clause.size() < 2) return false;
    const bool determiner = is_one_of(kDeterminers, clause[0].lower);
    const bool figure_last = is_one_of(kNumberedFigureWords, clause.back().lower) || clause.back().lower == "diagram" ||
                             clause.back().lower == "picture";
    if (!determiner && !figure_last) return false;
    for (const CommandWord& w : clause) {
        if (is_plain_number(w.lower) || number_word_value(w.lower) || read_ordinal(WordSpan(&w, 1), 99)) return false;
        if (w.lower == "?" || w.lower == "=") return false;
    }
    return !title_query(clause).empty();
}

// The drawings a figure is named by ("the heat map", "the bar chart"): a
// map shades cells over a grid (the matrices, a value over two inputs), bars
// stand side by side (one for each choice).
enum class Drawing { none, map, bars };

constexpr std::array<std::string_view, 11> kDrawingWords = {"heat",  "map", "maps", "heatmap", "heatmaps", "colour",
                                                            "color", "bar", "bars", "chart",   "charts"};

Drawing drawing_named(WordSpan clause) {
    std::string text = " ";
    for (const CommandWord& w : clause) text += w.lower + " ";
    std::replace(text.begin(), text.end(), '-', ' ');
    for (std::string_view map : {" heat map ", " heat maps ", " heatmap ", " heatmaps ", " colour map ", " color map "})
        if (text.find(map) != std::string::npos) return Drawing::map;
    for (std::string_view bars : {" bar chart ", " bar charts ", " bar graph ", " bar plot ", " bars "})
        if (text.find(bars) != std::string::npos) return Drawing::bars;
    return Drawing::none;
}

// Whether a figure's title is of a drawing: a map is titled as the matrices
// ("...: the matrices", "The computed solution P (2 x 2)") or a value over
// its inputs ("Peak time over natural frequency and damping"); bars as a
// value for each choice or the values side by side.
bool drawn_as(const std::string& title, Drawing drawing) {
    const std::string lower = kz::lower_text(title);
    if (drawing == Drawing::bars)
        return lower.find(" for each choice of ") != std::string::npos || lower.ends_with(" side by side");
    if (lower.ends_with(": the matrices") || lower.find(" over ") != std::string::npos) return true;
    // "(2 x 2)" at the end: the size of a matrix drawn cell by cell.
    const std::size_t open = lower.rfind(" (");
    if (open == std::string::npos || !lower.ends_with(")")) return false;
    const std::string size = lower.substr(open + 2, lower.size() - open - 3);
    const std::size_t x = size.find(" x ");
    const auto digits = [](std::string_view t) {
        return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return x != std::string::npos && digits(std::string_view(size).substr(0, x)) &&
           digits(std::string_view(size).substr(x + 3));
}

}  // namespace

bool has_reader_figure_word(WordSpan clause);

bool asks_a_drawn_figure(WordSpan clause, const ScreenView& view) {
    if (view.view != "capability" || clause.size() < 2 || has_any(clause, kNonFigureWords)) return false;
    if (is_one_of(kDrawingVerbs, clause[0].lower)) return true;
    return starts_with_showing(clause) && (has_any(clause, kAxisWords) || names_the_complex_plane(clause) ||
                                           find_phrase(clause, "for each").has_value());
}

// Whether a word and the one after it stand together in a figure's title
// ("the first column chart" of "The computed first column of the Routh
// array"): an ordinal so said is a word of the title, not the figure's place.
bool ordinal_of_a_title(WordSpan words, const std::vector<std::string>& titles) {
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (!read_ordinal(words.subspan(i, 1), 99) || is_one_of(kReaderFigureWords, words[i + 1].lower)) continue;
        const std::string pair = " " + words[i].lower + " " + words[i + 1].lower + " ";
        for (const std::string& title : titles)
            if ((" " + kz::lower_text(title) + " ").find(pair) != std::string::npos) return true;
    }
    return false;
}

FigureFound find_figure(WordSpan words, ScreenView& view) {
    if (has_any(words, kFinderFigureWords) || has_reader_figure_word(words)) {
        refresh_screen_view(view);
        const std::size_t figures = view.figures.size();
        if (!ordinal_of_a_title(words, view.figures))
            if (const auto n = read_ordinal(words, figures)) return checked(*n, figures);
        const auto numbered = std::find_if(
            words.begin(), words.end(), [](const CommandWord& w) { return is_one_of(kNumberedFigureWords, w.lower); });
        // "plot number three", "figure no. 2", "graph #2": the word for a
        // number between the figure word and the number.
        auto after = numbered + 1;
        if (after < words.end() && (after->lower == "number" || after->lower == "no." || after->lower == "#") &&
            after + 1 < words.end())
            ++after;
        if (after < words.end()) {
            if (const auto n = read_whole(after->lower)) return checked(*n, figures);
            // "figure two": a whole number in words.
            const auto at = static_cast<std::size_t>(after - words.begin());
            if (const auto said = parse_number_words(words, at);
                said && !said->unit && said->value >= 1 && said->value < 1000 && said->value == std::floor(said->value))
                return checked(static_cast<std::uint64_t>(said->value), figures);
        }
    } else if (!view.figures.empty() || view.dirty) {
        refresh_screen_view(view);
    }

    // "show where the poles sit in the complex plane": the figure drawn in
    // the plane, when the page has one; else the titles are read as below.
    if (names_the_complex_plane(words) &&
        std::any_of(view.figures.begin(), view.figures.end(), [](const std::string& title) {
            const std::vector<std::string> stems = text_stems(title);
            return std::find(stems.begin(), stems.end(), word_stem("complex")) != stems.end() &&
                   std::find(stems.begin(), stems.end(), "plane") != stems.end();
        }))
        return figure_in_the_plane(words, view);

    const std::vector<std::string> query = title_query(words);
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
    // "show K as r varies", "plot the gain against c": a symbol of the page
    // stands for the name its meaning gives it ("input weight"), as the
    // titles say it. Each word is met by itself or by that name.
    std::vector<std::string> asked = query;
    if (candidates.empty()) {
        std::vector<std::vector<std::vector<std::string>>> said;
        bool symbol = false;
        for (const CommandWord& w : words) {
            std::vector<std::string> own = title_query(WordSpan(&w, 1));
            if (own.empty()) continue;
            std::vector<std::vector<std::string>> ways = {std::move(own)};
            const auto named = [&](const std::string& sym, const std::string& meaning) {
                if (kz::char_count(sym) == 1 ? w.raw != sym : w.lower != kz::lower_text(sym)) return;
                std::vector<std::string> name;
                for (std::string& stem : text_stems(meaning_head(meaning)))
                    if (!is_input_stop_word(stem)) name.push_back(std::move(stem));
                if (name.empty()) return;
                asked.insert(asked.end(), name.begin(), name.end());
                ways.push_back(std::move(name));
                symbol = true;
            };
            for (const ScreenInput& in : view.inputs) named(in.symbol, in.meaning);
            for (const ScreenValue& value : view.answer_values) named(value.symbol, value.meaning);
            said.push_back(std::move(ways));
        }
        if (symbol)
            for (std::size_t i = 0; i < view.figures.size(); ++i) {
                const auto title = text_stems(view.figures[i]);
                const auto holds = [&](const std::vector<std::string>& stems) {
                    return std::all_of(stems.begin(), stems.end(), [&](const std::string& stem) {
                        return std::find(title.begin(), title.end(), stem) != title.end();
                    });
                };
                if (std::all_of(said.begin(), said.end(),
                                [&](const auto& ways) { return std::any_of(ways.begin(), ways.end(), holds); }))
                    candidates.push_back({i + 1, title.size()});
            }
    }
    if (candidates.empty()) return {};
    // "plot the poles", "draw the eigenvalues": points are drawn in the
    // complex plane, so of the titles that hold the words the one figure
    // drawn there is meant, not a list of the values computed.
    if (candidates.size() > 1) {
        static constexpr std::array<std::string_view, 4> kPoints = {"pole", "zero", "root", "eigenv"};
        const bool points =
            std::any_of(query.begin(), query.end(), [](const std::string& stem) { return is_one_of(kPoints, stem); });
        std::vector<std::uint64_t> planes;
        for (const Candidate& c : candidates) {
            const std::vector<std::string> title = text_stems(view.figures[c.number - 1]);
            if (std::find(title.begin(), title.end(), word_stem("complex")) != title.end() &&
                std::find(title.begin(), title.end(), "plane") != title.end())
                planes.push_back(c.number);
        }
        if (points && planes.size() == 1) return FigureFound{planes.front()};
    }
    // "the plot against time": among titles that all hold the words, the one
    // whose varying input ("... as time in seconds varies") holds most of them.
    if (candidates.size() > 1) {
        std::size_t best = 0, best_count = 0, ties = 0;
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            const std::string& title = view.figures[candidates[k].number - 1];
            const std::size_t as = title.rfind(" as ");
            if (as == std::string::npos) continue;
            const auto part = text_stems(title.substr(as + 4));
            const auto count = std::count_if(asked.begin(), asked.end(), [&](const std::string& stem) {
                return std::find(part.begin(), part.end(), stem) != part.end();
            });
            if (static_cast<std::size_t>(count) > best_count) {
                best = k;
                best_count = static_cast<std::size_t>(count);
                ties = 0;
            } else if (static_cast<std::size_t>(count) == best_count && count > 0) {
                ++ties;
            }
        }
        if (best_count > 0 && ties == 0) return FigureFound{candidates[best].number};
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.weight < b.weight; });
    if (candidates.size() == 1 || candidates[0].weight < candidates[1].weight) return FigureFound{candidates[0].number};
    return FigureFound{"more than one figure fits: " + kz::join_text(view.figures, "; ")};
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
    // On a capability page a phrase of showing with a figure word asks for
    // a figure, not for the page of a capability the words also name.
    const bool view_phrase =
        has_any(clause, kViewVerbs) ||
        (view.view == "capability" && std::any_of(kViewPhrases.begin(), kViewPhrases.end(), [&](std::string_view p) {
             return find_phrase(clause, p).has_value();
         }));
    // "show the heat map", "the bar chart of Kp bigger": the figure drawn
    // so, narrowed by the other words of its title when the page has more.
    if (const Drawing drawing = drawing_named(clause); drawing != Drawing::none && view.view == "capability") {
        refresh_screen_view(view);
        // A symbol of the page stands for its meaning's name ("the heat map
        // of P" is that of the Riccati solution).
        std::vector<std::string> query;
        for (const CommandWord& w : clause) {
            if (is_one_of(kDrawingWords, w.lower)) continue;
            std::vector<std::string> own = title_query(WordSpan(&w, 1));
            if (own.empty()) continue;
            const auto meaning_of = [&](const std::string& sym, const std::string& meaning) {
                if (kz::char_count(sym) == 1 ? w.raw != sym : w.lower != kz::lower_text(sym)) return false;
                std::vector<std::string> name;
                for (std::string& stem : text_stems(meaning_head(meaning)))
                    if (!is_input_stop_word(stem)) name.push_back(std::move(stem));
                if (name.empty()) return false;
                own = std::move(name);
                return true;
            };
            bool symbol = false;
            for (const ScreenValue& value : view.answer_values)
                if (!symbol) symbol = meaning_of(value.symbol, value.meaning);
            for (const ScreenInput& in : view.inputs)
                if (!symbol) symbol = meaning_of(in.symbol, in.meaning);
            query.insert(query.end(), own.begin(), own.end());
        }
        std::vector<std::uint64_t> fits;
        for (std::size_t i = 0; i < view.figures.size(); ++i) {
            if (!drawn_as(view.figures[i], drawing)) continue;
            const std::vector<std::string> title = text_stems(view.figures[i]);
            if (std::all_of(query.begin(), query.end(), [&](const std::string& stem) {
                    return std::find(title.begin(), title.end(), stem) != title.end();
                }))
                fits.push_back(i + 1);
        }
        const std::string named = drawing == Drawing::map ? "a heat map" : "a bar chart";
        if (fits.empty())
            return ClauseOutcome::fail("no figure here is " + named +
                                       " of those words; the figures are: " + kz::join_text(view.figures, "; "));
        if (fits.size() > 1) {
            std::vector<std::string> titles;
            for (const std::uint64_t n : fits) titles.push_back(view.figures[n - 1]);
            return ClauseOutcome::fail("more than one figure fits: " + kz::join_text(titles, "; "));
        }
        const ItemRef which = ItemRef::number(fits.front());
        if (enlarge || view.enlarged_figure) {
            view.enlarged_figure = fits.front();
            return ClauseOutcome::one(act::Enlarge{which});
        }
        return ClauseOutcome::one(act::Figure{which});
    }
    const bool drawn = asks_a_drawn_figure(clause, view);
    const bool about_figure = enlarge || (view_phrase && (figure_word || plural)) ||
                              (figure_word && read_ordinal(clause, 99).has_value()) || names_plot_kind(clause) || drawn;
    if (!about_figure && figure_word && !plural && view.view == "capability" && names_a_figure_alone(clause)) {
        // "the step plot", "that damping ratio graph": a figure named by the
        // words of its title, with no verb, is shown when one title holds
        // them; words that fit no title are left to the other readers.
        ScreenView trial = view;
        const FigureFound found = find_figure(clause, trial);
        if (!found.number()) return ClauseOutcome::not_mine();
        view = std::move(trial);
        const ItemRef which = ItemRef::number(*found.number());
        if (view.enlarged_figure) {
            view.enlarged_figure = *found.number();
            return ClauseOutcome::one(act::Enlarge{which});
        }
        return ClauseOutcome::one(act::Figure{which});
    }
    if (!about_figure || has_any(clause, kNonFigureWords)) return ClauseOutcome::not_mine();

    const FigureFound found = find_figure(clause, view);
    if (const std::string* failure = found.failure()) return ClauseOutcome::fail(*failure);
    if (view.view != "capability") {
        // "open the Bode plot" off a capability page names the capability
        // whose name begins with the words before the plot word.
        if (!enlarge) {
            const ClauseOutcome opened = read_open(clause, {});
            if (opened.is_result() && opened.actions.size() == 1)
                if (const act::Open* open = opened.actions[0].get_if<act::Open>(); open && open->capability)
                    return ClauseOutcome::not_mine();
        }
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
    const bool titled = !title_query(clause).empty();
    if (found.number()) {
        number = *found.number();
    } else if (titled && !(plural && !enlarge)) {
        // "make tau a tad bigger": a size word alone, with no word of a
        // figure or a plot kind and no title holding the words, is no
        // figure command; another reader, or the refusal, says what it is.
        if (!figure_word && !names_plot_kind(clause) && !says_enlarge_beyond_size(clause) && !drawn)
            return ClauseOutcome::not_mine();
        // Words that no title holds name no figure on screen: refused with
        // the titles, never taken for the figure shown.
        std::string said;
        for (const CommandWord& w : clause)
            if (!title_query(WordSpan(&w, 1)).empty()) said += (said.empty() ? "" : " ") + w.raw;
        return ClauseOutcome::fail("no figure is titled \"" + said +
                                   "\"; the figures are: " + kz::join_text(view.figures, "; "));
    } else if (figure_word) {
        number = current_figure(view);
    } else if (enlarge && (clause.size() < 4 || has_any(clause, kPronouns))) {
        number = current_figure(view);
    } else if (plural) {
        return ClauseOutcome::one(act::Tab{TabName::Figures});
    } else {
        return ClauseOutcome::not_mine();
    }

    const ItemRef which = ItemRef::number(number);
    // Showing a figure picks it; enlarging is asked for in words, or goes on
    // while a figure is enlarged ("show the figure" there shows it enlarged).
    if (enlarge || view.enlarged_figure) {
        view.enlarged_figure = number;
        return ClauseOutcome::one(act::Enlarge{which});
    }
    return ClauseOutcome::one(act::Figure{which});
}

}  // namespace kestro
