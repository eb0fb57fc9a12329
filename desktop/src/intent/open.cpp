// Opening a model or a capability by name, searching, choosing a search
// result or a reading by its ordinal, and the capability search the readers
// and the screen view share.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kestro/data.h"
#include "kestro/intent.h"
#include "kz/ask.h"
#include "kz/text.h"

namespace kestro {

using namespace intent_detail;

namespace {

constexpr std::string_view kControlModel = "control_systems";

constexpr std::array<std::string_view, 28> kOpeningPhrases = {
    "open up", "open", "go to", "take me to", "show me", "show", "bring up", "load", "launch", "navigate to",
    "switch to", "i want", "jump to", "start", "use", "pull up", "display", "i need",
    // "switch over to the Kalman-Bucy filter", "head over to the Nyquist
    // criterion": moves to a page.
    "switch over to", "go over to", "head to", "head over to", "bring me to",
    // "go with forward Euler", "pick zero-order hold", "try backward
    // Euler": a method chosen by the name of its page.
    "go with", "pick", "choose", "select", "try"};
constexpr std::array<std::string_view, 5> kLeadingNameWords = {"a", "an", "up", "my", "the"};
constexpr std::array<std::string_view, 14> kNameFillers = {"capability", "calculator", "page",   "one",    "model",
                                                           "tool",       "app",        "screen", "please", "section",
                                                           "topic",      "thing",      "stuff",  "instead"};
// Any of these in the clause makes open_named step back once the model names have been tried, so a
// request about a figure's size does not turn into a capability search.
constexpr std::array<std::string_view, 6> kOpenFigureWords = {"zoom",    "bigger",   "larger",
                                                              "smaller", "enlarged", "fullscreen"};

constexpr std::array<std::string_view, 18> kSearchPhrases = {"search for",
                                                             "search",
                                                             "look for",
                                                             "look up",
                                                             "lookup",
                                                             "find me",
                                                             "search the app for",
                                                             "is there",
                                                             "are there",
                                                             "where is",
                                                             "where are",
                                                             "show me capabilities for",
                                                             "show me capabilities about",
                                                             "find capabilities for",
                                                             "find capabilities about",
                                                             "capabilities for",
                                                             "capabilities about",
                                                             "find"};
// Dropped only from the front of the search text: "search for something about the root locus"
// loses "search for" as the phrase, then "something", "about" and "the", and searches for "root
// locus".
constexpr std::array<std::string_view, 17> kSearchLeadingWords = {
    "a",     "an",    "on",     "to",      "the",      "for",       "any",        "some",        "with",
    "about", "stuff", "things", "related", "anything", "something", "capability", "capabilities"};

// One of these words sends read_choose to the readings list even while search results are on
// screen.
constexpr std::array<std::string_view, 6> kReadingWords = {"reading",    "readings",    "closest",
                                                           "suggestion", "alternative", "interpretation"};
// These count only together with a verb from kChooseVerbs. A verb from kStrongChooseVerbs needs no
// such word.
constexpr std::array<std::string_view, 8> kResultWords = {"hit",    "one",     "match",  "entry",
                                                          "result", "results", "option", "capability"};
constexpr std::array<std::string_view, 10> kChooseVerbs = {"go",   "use",  "try",   "pick",   "open",
                                                           "take", "show", "click", "choose", "select"};
constexpr std::array<std::string_view, 3> kStrongChooseVerbs = {"pick", "choose", "select"};
// Used when the clause holds no ordinal, and then means entry 1. "alternative" is also a reading
// word, so "try the alternative" picks the first reading by itself.
constexpr std::array<std::string_view, 4> kNextWords = {"next", "other", "another", "alternative"};
// With no results on screen, these words turn the clause into a failure sentence instead of
// leaving it to the other readers.
constexpr std::array<std::string_view, 2> kSearchResultWords = {"result", "results"};

struct Ordinal {
    std::string_view word;
    std::uint64_t n;  // 0: the last entry
};
constexpr std::array<Ordinal, 23> kOrdinals = {
    {{"1st", 1},    {"first", 1}, {"top", 1},   {"2nd", 2},   {"second", 2}, {"3rd", 3},  {"third", 3},   {"4th", 4},
     {"fourth", 4}, {"5th", 5},   {"fifth", 5}, {"6th", 6},   {"sixth", 6},  {"7th", 7},  {"seventh", 7}, {"8th", 8},
     {"eighth", 8}, {"9th", 9},   {"ninth", 9}, {"10th", 10}, {"tenth", 10}, {"last", 0}, {"bottom", 0}}};
// Words for the form a method's work takes ("the Routh table", "the Routh
// array", "the Bode plot") name the method when the capability's name does
// not hold them.
constexpr std::array<std::string_view, 8> kFormWords = {"table", "array", "method",  "criterion",
                                                        "rule",  "plot",  "diagram", "chart"};
// Words users say for words of a capability's name: "the settling time by
// the rule of thumb" is the one "(rule and envelope)", "a transport delay"
// the "time delay" of the Pade approximation.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kNameParaphrases = {{
    {"rule of thumb", "rule"},
    {"rule-of-thumb", "rule"},
    {"thumb rule", "rule"},
    {"transport delay", "time delay"},
    {"matrix exponential", "state transition matrix"},
    // A method named by what it does to s: the bilinear transform is the
    // bilinear discretization; a stability test is also called a criterion.
    {"bilinear transformation", "bilinear"},
    {"bilinear transform", "bilinear"},
    {"jury criterion", "jury test"},
}};
// Joined to the number before them, so that "3" and "rd" are looked up in kOrdinals as "3rd".
constexpr std::array<std::string_view, 4> kOrdinalSuffixes = {"st", "nd", "rd", "th"};
// A whole number directly after one of these words is read as the ordinal: "option 4" gives 4.
constexpr std::array<std::string_view, 10> kNamingWords = {"#",      "no",     "hit",    "match",   "number",
                                                           "result", "option", "figure", "reading", "suggestion"};

// Lower case with "-" and "_" as blanks, for comparing model names.
std::string model_name_key(std::string_view text) {
    std::string out = kz::lower_text(text);
    std::replace(out.begin(), out.end(), '-', ' ');
    std::replace(out.begin(), out.end(), '_', ' ');
    return out;
}

// Folds only the letters A to Z, whatever the locale is. Other bytes must be equal as they stand.
bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string joined_raw(const std::vector<CommandWord>& words) { return phrase_text(words); }

// The list a reading is chosen from: the closest capabilities when the
// notice lists some, else the other readings.
ClauseOutcome choose_reading(WordSpan clause, const std::vector<std::string>& list) {
    const std::uint64_t count = list.size();
    if (count == 0) return ClauseOutcome::fail("no other reading is on screen (ask a question first)");
    const auto n = read_ordinal(clause, count);
    if (!n) {
        if (has_any(clause, kNextWords)) return ClauseOutcome::one(act::Reading{ItemRef::number(1)});
        return ClauseOutcome::fail("which reading: " + kz::join_text(list, "; "));
    }
    if (*n == 0 || *n > count)
        return ClauseOutcome::fail("there are " + std::to_string(count) + " other readings, not " + std::to_string(*n));
    return ClauseOutcome::one(act::Reading{ItemRef::number(*n)});
}

ClauseOutcome open_named(WordSpan clause, std::size_t skip, const std::vector<std::string>& later_symbols,
                         SearchFunction search, bool more_clauses, bool respell = true, bool one_holder = false);

// The lower-case words of a text cut at every ASCII character that is
// neither letter nor digit (bytes past ASCII stay in their word).
std::vector<std::string> plain_words(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || std::isalnum(u)) {
            word += static_cast<char>(std::tolower(u));
        } else if (!word.empty()) {
            out.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

// The words of every capability's name and the form words, sorted, once.
const std::vector<std::string>& name_vocabulary() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> out(kFormWords.begin(), kFormWords.end());
        if (const IndexModel* index = index_model(kControlModel))
            for (const IndexTopic& topic : index->topics)
                for (const IndexCap& cap : topic.caps)
                    for (std::string& w : plain_words(cap.title)) out.push_back(std::move(w));
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }();
    return words;
}

// A name that matched no capability, read again with its slips respelt
// ("the routh tabel", "the bod plot"): every way of respelling its words to
// close words of the names is tried; the capability they open when all the
// ways that open one open the same, the search when they reach several,
// none when no word has a close spelling or nothing opens.
std::optional<ClauseOutcome> open_respelt(WordSpan name, const std::string& query,
                                          const std::vector<std::string>& later_symbols, SearchFunction search,
                                          bool more_clauses) {
    std::vector<std::vector<std::string>> choices;
    bool respelt = false;
    for (const CommandWord& w : name) {
        std::vector<std::string> close = close_name_spellings(w.lower);
        respelt = respelt || !close.empty();
        if (close.empty()) close.push_back(w.lower);
        choices.push_back(std::move(close));
    }
    if (!respelt) return std::nullopt;
    static constexpr std::size_t kMostRespellings = 16;
    std::size_t ways = 1;
    for (const auto& c : choices) ways = std::min(ways * c.size(), kMostRespellings + 1);
    if (ways > kMostRespellings) return std::nullopt;
    std::vector<std::string> keys;
    std::vector<std::string> names;
    std::vector<ClauseOutcome> fruitful;  // the respellings that search or refuse as several
    bool several = false;
    for (std::size_t way = 0; way < ways; ++way) {
        Clause said = {CommandWord{"open", "open"}};
        std::size_t rest = way;
        for (const auto& c : choices) {
            said.push_back(CommandWord{c[rest % c.size()], c[rest % c.size()]});
            rest /= c.size();
        }
        ClauseOutcome outcome = open_named(said, 1, later_symbols, search, more_clauses, false);
        if (outcome.is_failure() && outcome.failure.starts_with("Nothing was done")) {
            fruitful.push_back(std::move(outcome));
            std::vector<CommandWord> shown(said.begin() + 1, said.end());
            names.push_back(phrase_text(shown));
            several = true;
            continue;
        }
        if (!outcome.is_result() || outcome.actions.size() != 1) continue;
        if (const act::Open* opened = outcome.actions[0].get_if<act::Open>(); opened && opened->capability) {
            if (std::find(keys.begin(), keys.end(), *opened->capability) == keys.end()) {
                keys.push_back(*opened->capability);
                std::vector<CommandWord> shown(said.begin() + 1, said.end());
                names.push_back(phrase_text(shown));
            }
        } else if (outcome.actions[0].get_if<act::Search>()) {
            several = true;
            std::vector<CommandWord> shown(said.begin() + 1, said.end());
            names.push_back(phrase_text(shown));
            fruitful.push_back(std::move(outcome));
        }
    }
    if (keys.size() == 1 && !several) return ClauseOutcome::one(act::Open{std::string(kControlModel), keys.front()});
    if (names.empty()) return std::nullopt;
    // One respelling that names several capabilities ("kalmn filter"): its
    // own search, or its refusal when more clauses follow.
    if (keys.empty() && fruitful.size() == 1) return std::move(fruitful.front());
    std::string list;
    for (std::size_t i = 0; i < names.size() && i < 4; ++i) list += (i ? "; " : "") + names[i];
    if (more_clauses)
        return ClauseOutcome::fail("Nothing was done: \"" + query + "\" is close to more than one name: " + list +
                                   ". Say which one to open, spelt out.");
    return ClauseOutcome::result({act::Search{query}}, "\"" + query + "\" is close to more than one name: " + list +
                                                           ". The search shows what it finds; say \"choose 1\" (or "
                                                           "another number).");
}

}  // namespace

namespace {

// Whether `word` is a shortening of `known`: its first and last letters kept
// with consonants of it between ("eqn" of equation, "std" of standard), or
// its beginning ("resp" of response), up to one slip from five letters on
// ("aprox" of approximation), and at least two letters shorter. A word with
// vowels inside is a word of its own, no shortening by its ends ("same" is
// not "sample"), and a slip in a short beginning makes another word.
bool shortens(const std::string& word, const std::string& known, kz::EditRows& rows) {
    if (known.size() < word.size() + 2 || known.size() < 4 || word.front() != known.front()) return false;
    const bool vowel_inside = word.find_first_of("aeiouy", 1) != std::string::npos;
    if (word.back() == known.back() && !vowel_inside) {
        std::size_t at = 0;
        for (char c : known)
            if (at < word.size() && c == word[at]) ++at;
        if (at == word.size()) return true;
    }
    if (word.size() < 4) return false;
    if (word.size() == 4) return known.starts_with(word);
    for (std::size_t cut = word.size() - 1; cut <= word.size() + 1; ++cut)
        if (kz::bounded_edit_distance(std::string_view(word), std::string_view(known).substr(0, cut), 1, true, rows) <=
            1)
            return true;
    return false;
}

}  // namespace

std::vector<std::string> close_name_spellings(std::string_view word) {
    const std::vector<std::string>& vocabulary = name_vocabulary();
    const std::string lower = kz::lower_text(word);
    if (lower.size() < 3 || is_input_stop_word(lower) ||
        std::binary_search(vocabulary.begin(), vocabulary.end(), lower))
        return {};
    if (!std::all_of(lower.begin(), lower.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return {};
    const std::size_t reach = lower.size() >= 8 ? 2 : 1;
    std::vector<std::string> out;
    std::size_t best = reach + 1;
    kz::EditRows rows;
    for (const std::string& known : vocabulary) {
        if (known.size() < 3 || is_input_stop_word(known)) continue;
        const std::size_t gap = known.size() > lower.size() ? known.size() - lower.size() : lower.size() - known.size();
        if (gap > reach) continue;
        const std::size_t d = kz::bounded_edit_distance(lower, known, reach, true, rows);
        if (d > reach || d > best) continue;
        if (d < best) out.clear();
        best = d;
        out.push_back(known);
    }
    if (!out.empty()) return out;
    for (const std::string& known : vocabulary)
        if (!is_input_stop_word(known) && shortens(lower, known, rows)) out.push_back(known);
    return out;
}

// Whether the capability's page has an input for every symbol.
bool page_has_symbols(std::string_view key, const std::vector<std::string>& symbols) {
    // A page that does not load counts as lacking the symbols. An empty symbol list would match
    // every page that loads, so open_named asks only when later clauses name some.
    const auto page = load_capability_page(key);
    if (!page) return false;
    return std::all_of(symbols.begin(), symbols.end(), [&](const std::string& symbol) {
        return std::any_of(page->inputs.begin(), page->inputs.end(),
                           [&](const PageInput& in) { return ascii_equal_ignoring_case(in.symbol, symbol); });
    });
}

std::vector<CommandWord> written_out_short_names(WordSpan words) {
    // Short forms too short or too far from their word for the respelling
    // to find ("pt", "zn", "tbl"), each of a word that the names hold.
    // The run-together short names and letters engineers type for a page
    // ("ss2tf", "dlyap", "rlocus", "FVT", "log dec"); "ctrb" and "obsv" name
    // a property that a matrix and a Gramian both test.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 29> kShortNames = {{
        {"pt", "point"},
        {"zn", "ziegler-nichols"},
        {"std", "standard"},
        {"tbl", "table"},
        {"mtr", "motor"},
        {"freq", "frequency"},
        {"resp", "response"},
        {"tf", "transfer function"},
        {"tfs", "transfer functions"},
        {"ss", "state space"},
        {"ss2tf", "state space to transfer function"},
        {"tf2ss", "transfer function to state space"},
        {"foptd", "first order plus dead time"},
        {"msd", "mass spring damper"},
        {"kf", "kalman filter"},
        {"eig", "eigenvalues"},
        {"eigs", "eigenvalues"},
        {"ivt", "initial value theorem"},
        {"fvt", "final value theorem"},
        {"lyap", "lyapunov"},
        {"dlyap", "discrete lyapunov"},
        {"rlocus", "root locus"},
        {"dec", "decrement"},
        {"pzmap", "poles zeros"},
        {"expm", "state transition"},
        {"ctrb", "controllability"},
        {"obsv", "observability"},
        {"bw", "bandwidth"},
        {"eigenvals", "eigenvalues"},
    }};
    // "2nd order", "1st-order": the word split the ordinal's digit from its
    // ending; the names spell it out.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kOrdinalNames = {{
        {"1", "first"},
        {"2", "second"},
        {"3", "third"},
    }};
    std::vector<CommandWord> out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const CommandWord& w = words[i];
        if (i + 1 < words.size()) {
            const std::string& ending = words[i + 1].lower;
            const auto ordinal = std::find_if(kOrdinalNames.begin(), kOrdinalNames.end(),
                                              [&](const auto& pair) { return pair.first == w.lower; });
            const bool fits = ordinal != kOrdinalNames.end() && ending == (w.lower == "1"   ? "st"
                                                                           : w.lower == "2" ? "nd"
                                                                                            : "rd");
            if (fits) {
                out.push_back(CommandWord{std::string(ordinal->second), std::string(ordinal->second)});
                ++i;
                continue;
            }
        }
        // "c2d" with the hold its page's key names ("c2d zoh") stays as typed.
        const bool hold_after = i + 1 < words.size() && (words[i + 1].lower == "zoh" || words[i + 1].lower == "foh");
        if (w.lower == "c2d" && !hold_after) {
            out.push_back(CommandWord{"discretization", "discretization"});
            continue;
        }
        const auto short_name = std::find_if(kShortNames.begin(), kShortNames.end(),
                                             [&](const auto& pair) { return pair.first == w.lower; });
        if (short_name == kShortNames.end()) {
            out.push_back(w);
            continue;
        }
        for (CommandWord& long_word : command_words(short_name->second)) out.push_back(std::move(long_word));
    }
    return out;
}

// Runs the library's capability search on the control model, turns the JSON hits into rows and
// takes the titles and topics from the index where it lists the key. A blank query returns no rows
// before the model is touched.
std::vector<SearchRow> search_rows(std::string_view query, std::size_t limit) {
    const std::string_view trimmed = kz::trim_unicode_space(query);
    if (trimmed.empty()) return {};
    ctrl::ensure_control_model();
    const auto parsed = kz::json::parse(kz::search_capabilities(ctrl::control_model(), trimmed, limit));
    std::vector<SearchRow> rows;
    // A reply that does not parse, or is not an array, gives no rows, so callers see the same as
    // for a search without hits.
    if (!parsed.ok() || !parsed.value().is_array()) return rows;
    const IndexModel* index = index_model(kControlModel);
    for (const kz::json::Value& hit : parsed.value().items()) {
        const kz::json::Value* key = hit.find("key");
        // A hit without a text key is skipped, because the key is what an open action and the
        // index lookup work with.
        if (!key || !key->is_string()) continue;
        SearchRow row;
        row.key = key->as_string();
        const kz::json::Value* score = hit.find("score");
        if (score && score->is_number()) {
            // Only a finite score is stored. The sort below compares scores, and a NaN among them
            // would leave it without a consistent order.
            const auto value = read_decimal(score->number_text());
            if (value && std::isfinite(*value)) row.score = static_cast<float>(*value);
        }
        const kz::json::Value* name = hit.find("name");
        const kz::json::Value* topic = hit.find("topic");
        row.name = name && name->is_string() ? name->as_string() : std::string();
        row.topic = topic && topic->is_string() ? topic->as_string() : std::string();
        // The key stands in for a missing name, so the messages that list names have something to
        // show for the row.
        if (row.name.empty()) row.name = row.key;
        bool listed = false;
        // The index title and topic replace those of the hit. The flag keeps the first listing
        // when a key stands under more than one topic.
        if (index)
            for (const IndexTopic& t : index->topics)
                for (const IndexCap& cap : t.caps)
                    if (!listed && cap.key == row.key) {
                        row.name = cap.title;
                        row.topic = t.name;
                        listed = true;
                    }
        row.model_name = index ? index->display : std::string(kControlModel);
        row.model_id = std::string(kControlModel);
        rows.push_back(std::move(row));
    }
    // Best score first, then model id, then key. Equal scores thus come out in the same order on
    // each search, which matters because users pick results by their position.
    std::stable_sort(rows.begin(), rows.end(), [](const SearchRow& a, const SearchRow& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.model_id != b.model_id) return a.model_id < b.model_id;
        return a.key < b.key;
    });
    // Cut after sorting, so that rows beyond the limit are the weakest ones even if the library
    // returns more than it was asked for.
    if (rows.size() > limit) rows.resize(limit);
    return rows;
}

// Scans from left to right and returns the first ordinal it can read. The entry count serves only
// to resolve "last" and "bottom": with 5 entries "the last one" gives 5, but "result 9" still
// gives 9, so callers have to check the range.
std::optional<std::uint64_t> read_ordinal(WordSpan words, std::uint64_t entries) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string w = words[i].lower;
        // The word split parts "3rd" into "3" and "rd": join them again.
        if (i + 1 < words.size() && read_whole(w) && !w.starts_with('+') &&
            is_one_of(kOrdinalSuffixes, words[i + 1].lower))
            w += words[i + 1].lower;
        for (const Ordinal& o : kOrdinals) {
            if (w != o.word) continue;
            if (o.n != 0) return o.n;
            // In an empty list "last" names nothing. Returning the count would hand the caller a 0
            // as if the user had said it.
            if (entries == 0) return std::nullopt;
            return entries;
        }
        if (is_one_of(kNamingWords, w) && i + 1 < words.size()) {
            // Hash signs in front of the number are dropped, so "result #3" reads as 3 when the
            // sign is still attached to the digit.
            std::string_view next = words[i + 1].lower;
            while (!next.empty() && next.front() == '#') next.remove_prefix(1);
            if (const auto n = read_whole(next)) return n;
        }
        // The sign and number written as one word, "#3", need no naming word before them.
        if (w.size() > 1 && w.front() == '#')
            if (const auto n = read_whole(std::string_view(w).substr(1))) return n;
    }
    return std::nullopt;
}

ClauseOutcome read_open(WordSpan clause, const std::vector<std::string>& later_symbols, SearchFunction search,
                        bool more_clauses) {
    const auto skip = longest_leading_phrase(clause, kOpeningPhrases);
    if (!skip) return ClauseOutcome::not_mine();
    ClauseOutcome opened = open_named(clause, *skip, later_symbols, search, more_clauses);
    // A verb of choosing opens only a page it names, or shows the pages a
    // name without a value fits: "go with a damping ratio of 0.6" is a
    // setting, left to the readers of settings.
    static constexpr std::array<std::string_view, 4> kChoosing = {"pick", "choose", "select", "try"};
    if (is_one_of(kChoosing, clause[0].lower) || (clause[0].lower == "go" && clause[1].lower == "with")) {
        const Action* only = opened.is_result() && opened.actions.size() == 1 ? &opened.actions[0] : nullptr;
        const act::Open* page = only ? only->get_if<act::Open>() : nullptr;
        const bool named = page && page->capability;
        const bool searched = only && only->get_if<act::Search>() &&
                              std::none_of(clause.begin(), clause.end(),
                                           [](const CommandWord& w) { return parse_number_words(WordSpan(&w, 1), 0); });
        if (!named && !searched) return ClauseOutcome::not_mine();
    }
    return opened;
}

ClauseOutcome read_open_holding(WordSpan clause, const std::vector<std::string>& symbols, bool more_clauses) {
    const auto skip = longest_leading_phrase(clause, kOpeningPhrases);
    if (!skip || symbols.empty()) return ClauseOutcome::not_mine();
    return open_named(clause, *skip, symbols, search_rows, more_clauses, false, true);
}

// Takes "find ..." as an opening only when it leads to exactly one capability. Failures, a whole
// model or a list of several matches are thrown away and the clause is left to the other readers,
// which is also why more_clauses can be passed as false.
ClauseOutcome read_find_open(WordSpan clause, const std::vector<std::string>& later_symbols, SearchFunction search) {
    if (clause.size() < 2 || clause[0].lower != "find") return ClauseOutcome::not_mine();
    ClauseOutcome found = open_named(clause, 1, later_symbols, search, false);
    const bool one_capability = found.is_result() && found.actions.size() == 1 &&
                                found.actions[0].get_if<act::Open>() &&
                                found.actions[0].get_if<act::Open>()->capability;
    return one_capability ? found : ClauseOutcome::not_mine();
}

namespace {

// Words said for words of a capability's name or purpose: a step response
// read for tuning is the process reaction curve, a canonical form is a
// state-space model, and a plant is what a purpose calls the transfer
// function or G(s) it works on.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kPurposeParaphrases = {{
    {"step response", "reaction curve"},
    {"state space", "canonical form"},
    {"plant", "transfer function"},
    {"plant", "g(s)"},
}};
// Words of a description that tell nothing of what a capability does: the
// verbs of getting a result ("finds", "computes", "gives") fit every page,
// as stems.
constexpr std::array<std::string_view, 18> kDescriptionFillers = {"that", "which", "for",  "to",     "from",   "lets",
                                                                  "let",  "me",    "you",  "can",    "does",   "do",
                                                                  "i",    "find",  "give", "comput", "calcul", "get"};

// Whether a stem of a description is one of the capability's words: the
// same stem, or the same first four letters where one of them is longer
// ("placing" and "placement", "place" and "placement"; "plant" is no
// "plane"). Words that begin as many English words do ("con", "com",
// "dis", "int" ...) need five letters alike: "controllable" is no
// "continuous", "compute" no "compensator".
bool describes(const std::vector<std::string>& words, const std::string& stem) {
    static constexpr std::array<std::string_view, 12> kCommonStarts = {"con", "com", "pro", "pre", "dis", "int",
                                                                       "tra", "res", "per", "dec", "des", "det"};
    return std::any_of(words.begin(), words.end(), [&](const std::string& w) {
        if (w == stem) return true;
        if (w.size() < 4 || stem.size() < 4 || std::max(w.size(), stem.size()) < 6) return false;
        std::size_t alike = 0;
        while (alike < w.size() && alike < stem.size() && w[alike] == stem[alike]) ++alike;
        if (alike < 4) return false;
        return alike >= 5 || std::none_of(kCommonStarts.begin(), kCommonStarts.end(),
                                          [&](std::string_view start) { return w.starts_with(start); });
    });
}

// The stems of each capability's title and purpose, with the paraphrases
// its purpose holds, read once: the embedded index does not change while
// the program runs.
struct DescribedCapability {
    std::string key;
    std::string title;
    std::vector<std::string> own;
    std::vector<std::string> title_stems;
};

const std::vector<DescribedCapability>& described_capabilities() {
    static const std::vector<DescribedCapability> all = [] {
        std::vector<DescribedCapability> out;
        const IndexModel* index = index_model(kControlModel);
        if (!index) return out;
        for (const IndexTopic& topic : index->topics)
            for (const IndexCap& cap : topic.caps) {
                const CapData* data = cap_data(std::string(kControlModel), cap.key);
                std::string text = cap.title + " " + (data ? data->purpose : std::string());
                const std::string lower = kz::lower_text(text);
                std::string title = cap.title;
                for (const auto& [paraphrase, meant] : kPurposeParaphrases) {
                    if (lower.find(meant) != std::string::npos) text += " " + std::string(paraphrase);
                    if (kz::lower_text(cap.title).find(meant) != std::string::npos)
                        title += " " + std::string(paraphrase);
                }
                out.push_back({cap.key, cap.title, text_stems(text), text_stems(title)});
            }
        return out;
    }();
    return all;
}

// The two sides of a way from one thing to another a text says: the stems
// before "to" ("into", "onto") and those after it, or after "from" and
// before it ("damping ratio from percent overshoot"), or between "from" and
// "to" and after "to"; for a capability's name, after "of" and before it
// when it says neither; none when the text says no way.
struct Way {
    std::vector<std::string> from;
    std::vector<std::string> to;
};

std::optional<Way> way_of(std::string_view text, bool name) {
    const std::vector<std::string> stems = text_stems(text);
    std::optional<std::size_t> to;
    std::optional<std::size_t> from;
    std::optional<std::size_t> of;
    for (std::size_t i = 0; i < stems.size(); ++i) {
        const std::string& s = stems[i];
        if (!to && (s == "to" || s == "into" || s == "onto")) to = i;
        if (!from && s == "from") from = i;
        if (!of && s == "of") of = i;
    }
    // A name "the transfer function of a state-space model" goes from what
    // follows "of" to what comes before it.
    if (name && !to && !from && of) from = of;
    const auto range = [&](std::size_t begin, std::size_t end) {
        return std::vector<std::string>(stems.begin() + static_cast<std::ptrdiff_t>(begin),
                                        stems.begin() + static_cast<std::ptrdiff_t>(end));
    };
    std::optional<Way> way;
    if (from && to && *from < *to)
        way = Way{range(*from + 1, *to), range(*to + 1, stems.size())};
    else if (to)
        way = Way{range(0, *to), range(*to + 1, stems.size())};
    else if (from)
        way = Way{range(*from + 1, stems.size()), range(0, *from)};
    if (!way) return std::nullopt;
    // A discrete thing is one in z, a continuous one in s: "a discrete pole
    // to the s-plane" goes from z to s.
    for (std::vector<std::string>* side : {&way->from, &way->to}) {
        const auto holds = [&](std::string_view stem) {
            return std::find(side->begin(), side->end(), stem) != side->end();
        };
        if (holds(word_stem("discrete")) && !holds("z")) side->push_back("z");
        if (holds(word_stem("continuous")) && !holds("s")) side->push_back("s");
    }
    return way;
}

// The things a capability's name goes between the other way from what was
// said: a thing said where the way starts that is where the name's way ends,
// and one said where it ends that is where the name's starts ("a z-plane
// pole back to the s-plane" against "an s-plane pole to the z-plane" gives z
// and s). Such a name is the reverse of the page asked for and never opens
// for it. Empty when the name does not go the other way.
std::vector<std::string> crossed_ends(std::string_view said, std::string_view name) {
    const auto asked = way_of(said, false);
    const auto named = way_of(name.substr(0, std::min(name.find(" ("), name.size())), true);
    if (!asked || !named) return {};
    const auto holds = [](const std::vector<std::string>& side, const std::string& stem) {
        return std::find(side.begin(), side.end(), stem) != side.end();
    };
    const auto crossed = [&](const std::vector<std::string>& said_side, const std::vector<std::string>& said_other,
                             const std::vector<std::string>& name_side,
                             const std::vector<std::string>& name_other) -> std::optional<std::string> {
        for (const std::string& stem : said_side)
            if (!is_input_stop_word(stem) && !holds(said_other, stem) && holds(name_other, stem) &&
                !holds(name_side, stem))
                return stem;
        return std::nullopt;
    };
    const auto start = crossed(asked->from, asked->to, named->from, named->to);
    const auto end = crossed(asked->to, asked->from, named->to, named->from);
    if (!start || !end) return {};
    return {*start, *end};
}

bool goes_the_other_way(std::string_view said, std::string_view name) { return !crossed_ends(said, name).empty(); }

// "the page for placing poles", "the one that counts encirclements", "the
// pole placement page that uses Ackermann's formula": a page described by
// what it does, after a word of a page and "that", "which", "for" or "to",
// with the words of its name before. The capability whose name and purpose
// hold the most of these words (two at least), and among those the most in
// its name, opens; several alike show the search. None when the clause
// describes no page so.
// The capability a description opens: the one whose name and purpose hold
// the most of its stems (two at least), and among those the most in its name;
// several alike show the search, or fail with `more_clauses`. The stems of
// `before` and `said` count alike; `said` (or `quoted`) is what the messages
// quote. A page whose name goes the other way never opens; where one does,
// only a page whose name holds both its ends may; with `loose_ends` (a
// loose description, whose common words would shut out the page it means),
// only where that page fits the description as well as any other.
// None when it describes no capability.
std::optional<ClauseOutcome> open_by_description(const std::string& before, const std::string& said, bool more_clauses,
                                                 std::string_view quoted = {}, bool loose_ends = false);

std::optional<ClauseOutcome> open_described(WordSpan named, bool more_clauses) {
    static constexpr std::array<std::string_view, 4> kRelative = {"that", "which", "for", "to"};
    // "(to) where I can find the points where ...", "somewhere we could
    // tune ...": a place named by what one does there.
    static constexpr std::array<std::string_view, 3> kDoers = {"i", "you", "we"};
    static constexpr std::array<std::string_view, 2> kCan = {"can", "could"};
    for (std::size_t k = 0; k + 3 < named.size() && k < 3; ++k)
        if ((named[k].lower == "where" || named[k].lower == "somewhere") && is_one_of(kDoers, named[k + 1].lower) &&
            is_one_of(kCan, named[k + 2].lower)) {
            std::string said;
            for (const CommandWord& w : named.subspan(k + 3))
                if (w.lower != "?" && w.lower != ".") said += (said.empty() ? "" : " ") + w.lower;
            return open_by_description("", said, more_clauses);
        }
    std::size_t at = 0;
    while (at + 1 < named.size() &&
           !(is_one_of(kNameFillers, named[at].lower) && is_one_of(kRelative, named[at + 1].lower)))
        ++at;
    if (at + 1 >= named.size()) return std::nullopt;
    std::string said;
    for (const CommandWord& w : named.subspan(at + 2))
        if (w.lower != "?" && w.lower != ".") said += (said.empty() ? "" : " ") + w.lower;
    std::string before;
    for (const CommandWord& w : named.first(at)) before += (before.empty() ? "" : " ") + w.lower;
    return open_by_description(before, said, more_clauses);
}

std::optional<ClauseOutcome> open_by_description(const std::string& before, const std::string& said, bool more_clauses,
                                                 std::string_view quoted, bool loose_ends) {
    if (quoted.empty()) quoted = said;
    std::vector<std::string> words;
    for (const std::string& stem : text_stems(before + " " + said))
        if (!is_input_stop_word(stem) && !is_one_of(kDescriptionFillers, stem) && has_letter_or_digit(stem))
            words.push_back(stem);
    if (words.size() < 2) return std::nullopt;
    const std::vector<DescribedCapability>& capabilities = described_capabilities();
    if (capabilities.empty()) return std::nullopt;
    struct Held {
        std::size_t count = 0;
        std::size_t in_title = 0;
        std::size_t words = 0;
        std::string key;
        std::string title;
    };
    // A description whose way a capability's name goes the other way asks
    // for a page between the same two things: only a capability whose name
    // holds both, and does not go the other way, may open for it.
    const std::string described = before + " " + said;
    const auto count_of = [&](const DescribedCapability& cap) {
        return static_cast<std::size_t>(std::count_if(
            words.begin(), words.end(), [&](const std::string& w) { return describes(cap.title_stems, w); }));
    };
    std::vector<std::string> ends;
    std::string reverse;
    std::size_t reverse_count = 0;
    for (const DescribedCapability& cap : capabilities)
        if (auto crossed = crossed_ends(described, cap.title); !crossed.empty()) {
            ends.insert(ends.end(), crossed.begin(), crossed.end());
            reverse = cap.title;
            reverse_count = std::max(reverse_count, count_of(cap));
        }
    // A loose description keeps its ends only when the name of a page going
    // the other way holds as many of its words as any other name: a reverse
    // that shares a common word or two with it ("gain", "PID") is no rival
    // of the page it means.
    if (loose_ends && !ends.empty()) {
        std::size_t best_other = 0;
        for (const DescribedCapability& cap : capabilities)
            if (!goes_the_other_way(described, cap.title)) best_other = std::max(best_other, count_of(cap));
        if (reverse_count <= best_other) ends.clear();
    }
    std::vector<Held> held;
    for (const DescribedCapability& cap : capabilities) {
        if (goes_the_other_way(described, cap.title)) continue;
        if (!std::all_of(ends.begin(), ends.end(), [&](const std::string& end) {
                return std::find(cap.own.begin(), cap.own.end(), end) != cap.own.end();
            }))
            continue;
        Held h{0, 0, 0, cap.key, cap.title};
        for (const std::string& w : words) {
            // A single letter ("s" of "s-plane") counts only in a name: the
            // G(s) of many a purpose says nothing of the page.
            const bool letter = kz::char_count(w) == 1;
            if (describes(letter ? cap.title_stems : cap.own, w)) {
                ++h.count;
                if (!letter) ++h.words;
            }
            if (describes(cap.title_stems, w)) ++h.in_title;
        }
        held.push_back(std::move(h));
    }
    std::stable_sort(held.begin(), held.end(), [](const Held& a, const Held& b) {
        const std::size_t a_weight = a.count + a.in_title;
        const std::size_t b_weight = b.count + b.in_title;
        return a_weight != b_weight ? a_weight > b_weight : a.count > b.count;
    });
    if (!ends.empty() && (held.empty() || held.front().count < 2))
        return ClauseOutcome::fail("no capability does \"" + std::string(quoted) + "\": " + reverse +
                                   " goes the other way");
    // Letters alone ("a plant in s ... in z") say no job.
    if (held.empty() || held.front().count < 2 || held.front().words == 0) return std::nullopt;
    std::vector<const Held*> best;
    for (const Held& h : held)
        if (h.count == held.front().count && h.in_title == held.front().in_title) best.push_back(&h);
    if (best.size() == 1) return ClauseOutcome::one(act::Open{std::string(kControlModel), best.front()->key});
    std::string names;
    for (std::size_t i = 0; i < best.size() && i < 4; ++i) names += (i ? "; " : "") + best[i]->title;
    if (more_clauses)
        return ClauseOutcome::fail("Nothing was done: \"" + std::string(quoted) +
                                   "\" describes more than one capability: " + names +
                                   ". Say which one to open, with more of its name.");
    return ClauseOutcome::result({act::Search{said}}, "Several capabilities do \"" + said + "\": " + names +
                                                          ". The search shows them; say \"choose 1\" (or another "
                                                          "number).");
}

ClauseOutcome open_named(WordSpan clause, std::size_t skip, const std::vector<std::string>& later_symbols,
                         SearchFunction search, bool more_clauses, bool respell, bool one_holder) {
    if (auto described = open_described(clause.subspan(skip), more_clauses)) return std::move(*described);
    std::vector<CommandWord> name;
    for (const CommandWord& w : clause.subspan(skip))
        if (w.lower != "?") name.push_back(w);
    std::size_t lead = 0;
    while (lead < name.size() && is_one_of(kLeadingNameWords, name[lead].lower)) ++lead;
    name.erase(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(lead));
    std::erase_if(name, [](const CommandWord& w) { return is_one_of(kNameFillers, w.lower); });
    if (name.empty()) return ClauseOutcome::not_mine();
    name = written_out_short_names(name);

    std::string query = joined_raw(name);
    for (const auto& [said, meant] : kNameParaphrases) {
        std::string lower;
        for (const CommandWord& w : name) lower += (lower.empty() ? "" : " ") + w.lower;
        const std::size_t at = (" " + lower + " ").find(" " + std::string(said) + " ");
        if (at == std::string::npos) continue;
        query = lower.replace(at, said.size(), meant);
        name = command_words(query);
    }
    const std::string query_key = model_name_key(query);
    for (const IndexModel& model : load_index())
        if (query_key == model_name_key(model.display) || query_key == model_name_key(model.id))
            return ClauseOutcome::one(act::Open{model.id, std::nullopt});

    if (has_any(clause, kOpenFigureWords)) return ClauseOutcome::not_mine();

    std::vector<std::string> stems;
    for (const CommandWord& w : name) {
        std::size_t start = 0;
        while (start <= w.lower.size()) {
            const std::size_t end = std::min(w.lower.find('-', start), w.lower.size());
            // "Smith's method": a name's possessive is the name's own word.
            std::string_view piece = std::string_view(w.lower).substr(start, end - start);
            if (piece.size() > 3 && piece.ends_with("'s")) piece.remove_suffix(2);
            std::string stem = word_stem(piece);
            if (!stem.empty()) stems.push_back(std::move(stem));
            start = end + 1;
        }
    }

    std::vector<SearchRow> kept;
    for (SearchRow& row : search(query, 12)) {
        const auto row_stems = text_stems(row.name + " " + row.key + " " + row.topic + " " + row.model_name);
        const auto holds = [&](const std::string& s) {
            return std::find(row_stems.begin(), row_stems.end(), s) != row_stems.end();
        };
        const std::size_t matched = static_cast<std::size_t>(std::count_if(stems.begin(), stems.end(), holds));
        // Form words and small words ("by the") that the name does not hold
        // are not counted against it.
        const std::size_t forms =
            static_cast<std::size_t>(std::count_if(stems.begin(), stems.end(), [&](const auto& s) {
                return !holds(s) && (is_one_of(kFormWords, s) || is_input_stop_word(s));
            }));
        const std::size_t counted = stems.size() - forms;
        if (counted > 0 && matched * 3 >= counted * 2) kept.push_back(std::move(row));
    }
    if (kept.empty() && respell)
        if (auto respelt = open_respelt(name, query, later_symbols, search, more_clauses)) return std::move(*respelt);
    if (kept.empty()) return ClauseOutcome::fail("no capability matches \"" + query + "\" (try search)");

    std::vector<const SearchRow*> candidates;
    if (!later_symbols.empty())
        for (const SearchRow& row : kept)
            if (row.model_id == kControlModel && page_has_symbols(row.key, later_symbols)) candidates.push_back(&row);
    // Asked for the one page that holds the symbols: none or several is no
    // answer, and the caller keeps what it had.
    if (one_holder) {
        std::erase_if(candidates, [&](const SearchRow* row) { return goes_the_other_way(query, row->name); });
        if (candidates.size() != 1) return ClauseOutcome::not_mine();
        return ClauseOutcome::one(act::Open{candidates[0]->model_id, candidates[0]->key});
    }
    if (candidates.empty())
        for (const SearchRow& row : kept) candidates.push_back(&row);
    // The reverse of the page named ("parallel to standard" for "standard to
    // parallel") is never a candidate.
    std::erase_if(candidates, [&](const SearchRow* row) { return goes_the_other_way(query, row->name); });
    if (candidates.empty()) return ClauseOutcome::fail("no capability matches \"" + query + "\" (try search)");

    // A name said as the capability is named wins over its reverse or its
    // siblings ("the damping ratio from percent overshoot", not "percent
    // overshoot from the damping ratio"): the same words in the same order,
    // small words aside.
    const auto ordered = [](std::string_view text, bool said_words) {
        std::vector<std::string> out;
        for (std::string& stem : text_stems(text))
            if (stem != "the" && !(said_words && (stem == "a" || stem == "an"))) out.push_back(std::move(stem));
        return out;
    };
    const std::vector<std::string> said = ordered(query, true);
    const auto exact = std::find_if(candidates.begin(), candidates.end(),
                                    [&](const SearchRow* row) { return ordered(row->name, false) == said; });
    if (exact != candidates.end() && candidates.size() > 1)
        return ClauseOutcome::one(act::Open{(*exact)->model_id, (*exact)->key});
    // "the Routh table": the one capability whose name begins with the words
    // said before the form word.
    std::vector<std::string> named;
    for (const std::string& stem : said)
        if (!is_one_of(kFormWords, stem)) named.push_back(stem);
    if (!named.empty() && named.size() < said.size() && candidates.size() > 1) {
        std::vector<const SearchRow*> leading;
        for (const SearchRow* row : candidates) {
            const std::vector<std::string> name_stems = ordered(row->name, false);
            if (name_stems.size() >= named.size() && std::equal(named.begin(), named.end(), name_stems.begin()))
                leading.push_back(row);
        }
        if (leading.size() == 1) return ClauseOutcome::one(act::Open{leading[0]->model_id, leading[0]->key});
    }

    // "the step response of a second-order system": a name said in the
    // order of one capability's name with some of its words left out ("a
    // standard") opens it when no other name holds those words in that
    // order ("the frequency response of a ... second-order system" lacks the
    // step). Names that all hold them ("the lead compensator") stay alike.
    if (candidates.size() > 1) {
        std::vector<std::string> spoken;
        for (const std::string& stem : said)
            if (!is_one_of(kFormWords, stem) && !is_input_stop_word(stem)) spoken.push_back(stem);
        std::vector<const SearchRow*> in_order;
        for (const SearchRow* row : candidates) {
            std::size_t found = 0;
            for (const std::string& stem : ordered(row->name, false))
                if (found < spoken.size() && stem == spoken[found]) ++found;
            if (!spoken.empty() && found == spoken.size()) in_order.push_back(row);
        }
        if (in_order.size() == 1) return ClauseOutcome::one(act::Open{in_order[0]->model_id, in_order[0]->key});
        // "open routh": the one name that holds the words outside its
        // parentheses (the Routh-Hurwitz test, not the gain range "(Routh,
        // j-omega crossing)"), as the word alone opens it.
        // Only where every other name holds them inside its parentheses.
        const auto holds_spoken = [&](std::string_view name) {
            const std::vector<std::string> stems = ordered(name, false);
            return !spoken.empty() && std::all_of(spoken.begin(), spoken.end(), [&](const std::string& w) {
                return std::find(stems.begin(), stems.end(), w) != stems.end();
            });
        };
        std::vector<const SearchRow*> outside;
        bool all_hold = true;
        for (const SearchRow* row : candidates) {
            std::string plain;
            int depth = 0;
            for (char ch : row->name) {
                if (ch == '(') ++depth;
                if (depth == 0) plain += ch;
                if (ch == ')' && depth > 0) --depth;
            }
            if (holds_spoken(plain)) outside.push_back(row);
            all_hold = all_hold && holds_spoken(row->name);
        }
        if (outside.size() == 1 && all_hold)
            return ClauseOutcome::one(act::Open{outside[0]->model_id, outside[0]->key});
    }

    const bool narrowed = !later_symbols.empty() && candidates.size() < kept.size();
    const float first = candidates[0]->score * 0.8f;
    if (candidates.size() == 1 || first > candidates[1]->score || narrowed)
        return ClauseOutcome::one(act::Open{candidates[0]->model_id, candidates[0]->key});

    std::string names;
    for (std::size_t i = 0; i < candidates.size() && i < 4; ++i) names += (i ? "; " : "") + candidates[i]->name;
    // Later clauses would act on a page that does not open: nothing is done.
    if (more_clauses)
        return ClauseOutcome::fail("Nothing was done: in \"" + phrase_text(clause) + "\", \"" + query +
                                   "\" fits more than one capability: " + names +
                                   ". Say which one to open, with more of its name.");
    return ClauseOutcome::result({act::Search{query}}, "Several capabilities match \"" + query + "\": " + names +
                                                           ". The search shows them; say \"choose 1\" (or another "
                                                           "number).");
}

}  // namespace

ClauseOutcome read_job_open(WordSpan clause, bool more_clauses) {
    // Verbs of the work a page does, and the words of a wish before them.
    static constexpr std::array<std::string_view, 13> kJobVerbs = {
        "turn",  "convert",    "transform",  "map",    "check",   "test",   "tune",
        "place", "discretise", "discretize", "design", "realise", "realize"};
    static constexpr std::array<std::string_view, 9> kWishes = {"i want to",       "i need to", "i'd like to",
                                                                "i would like to", "help me",   "let me",
                                                                "i wanna",         "want to",   "need to"};
    const std::size_t wish = longest_leading_phrase(clause, kWishes).value_or(0);
    if (wish >= clause.size() || !is_one_of(kJobVerbs, clause[wish].lower)) return ClauseOutcome::not_mine();
    // The job read as a description of a page: "the page that turns a
    // transfer function into state space".
    Clause described = {CommandWord{"page", "page"}, CommandWord{"that", "that"}};
    for (CommandWord& w : written_out_short_names(clause.subspan(wish))) described.push_back(std::move(w));
    // A job of two words ("check stability", "discretise my plant") says
    // too little to pick a page by: the verb and two words more at least.
    std::size_t said = 0;
    for (const CommandWord& w : WordSpan(described).subspan(2))
        for (const std::string& stem : text_stems(w.lower))
            if (!is_input_stop_word(stem) && !is_one_of(kDescriptionFillers, stem)) ++said;
    if (said < 3) return ClauseOutcome::not_mine();
    auto opened = open_described(described, more_clauses);
    if (!opened) return ClauseOutcome::not_mine();
    return std::move(*opened);
}

ClauseOutcome read_search(WordSpan clause) {
    const auto skip = longest_leading_phrase(clause, kSearchPhrases);
    if (!skip) return ClauseOutcome::not_mine();
    // A plain "find ..." is left to the other readers.
    if (clause[0].lower == "find" && *skip == 1) return ClauseOutcome::not_mine();
    std::vector<CommandWord> rest;
    for (const CommandWord& w : clause.subspan(*skip))
        if (w.lower != "?") rest.push_back(w);
    std::size_t lead = 0;
    while (lead < rest.size() && is_one_of(kSearchLeadingWords, rest[lead].lower)) ++lead;
    // When nothing but leading words follows the phrase, the search text is left without words,
    // and search_rows answers a blank text with no rows.
    return ClauseOutcome::one(act::Search{phrase_text(WordSpan(rest).subspan(lead))});
}

// "I want to build the speed transfer function of a DC motor from its
// inertia and resistance", "I measured a step response with some overshoot
// and need a second order model fitted to it", "need the discrete version of
// my plant": a sentence that says the job in mind, as what the user has or
// wants, describes the capability to open by its words. What one has and
// then wants ("I have A and want B") goes from A to B, so that a page going
// the other way never opens for it. Two pages that fit alike are refused,
// naming them. None for a sentence that says no job so, or holds a number
// or a question mark, whose values or question the other readers take.
std::optional<ClauseOutcome> read_job(WordSpan words) {
    static constexpr std::array<std::string_view, 5> kPersons = {"i", "we", "i've", "we've", "i'd"};
    static constexpr std::array<std::string_view, 11> kWanting = {
        "want", "wanted", "need", "needed", "like", "would", "have", "got", "measured", "recorded", "know"};
    static constexpr std::array<std::string_view, 5> kHaving = {"have", "got", "measured", "recorded", "know"};
    static constexpr std::array<std::string_view, 4> kWishing = {"want", "need", "like", "would"};
    // "want to know whether": the words of asking say nothing of the page.
    static constexpr std::array<std::string_view, 21> kJobFillers = {
        "i",    "we", "i've", "we've",  "i'd", "want",   "need", "like", "would", "my",     "our",
        "some", "it", "its",  "please", "pls", "thanks", "so",   "now",  "know",  "whether"};
    if (words.size() < 3) return std::nullopt;
    for (const CommandWord& w : words)
        if (w.lower == "?" || w.lower == "=" || w.lower == "then" ||
            std::any_of(w.lower.begin(), w.lower.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
    std::size_t at = is_one_of(kPersons, words[0].lower) ? 1 : 0;
    if (at == 0 && words[0].lower != "need" && words[0].lower != "want") return std::nullopt;
    if (at == 1 && !is_one_of(kWanting, words[1].lower)) return std::nullopt;
    const bool having = at == 1 && is_one_of(kHaving, words[1].lower);
    // The wish after what one has: "... and need ...", "..., and I want ...".
    std::size_t wish = words.size();
    if (having)
        for (std::size_t i = 2; i + 1 < words.size(); ++i) {
            if (words[i].lower != "and") continue;
            std::size_t j = i + 1;
            if (j < words.size() && is_one_of(kPersons, words[j].lower)) ++j;
            if (j < words.size() && is_one_of(kWishing, words[j].lower)) {
                wish = i;
                break;
            }
        }
    const auto text = [&](std::size_t begin, std::size_t end) {
        std::string out;
        for (std::size_t i = begin; i < end; ++i) {
            const std::string& w = words[i].lower;
            if (w == "," || w == "." || w == ";" || w == "!" || is_one_of(kJobFillers, w)) continue;
            out += (out.empty() ? "" : " ") + w;
        }
        return out;
    };
    std::string said;
    // "... fitted to it": a word that only led to a dropped pronoun says nothing.
    const auto without_dangling = [](std::string text) {
        static constexpr std::array<std::string_view, 5> kDangling = {"to", "for", "with", "of", "on"};
        for (std::size_t cut = text.rfind(' '); cut != std::string::npos && is_one_of(kDangling, text.substr(cut + 1));
             cut = text.rfind(' '))
            text.resize(cut);
        return text;
    };
    if (wish < words.size()) {
        const std::string had = without_dangling(text(at + 1, wish));
        const std::string wanted = without_dangling(text(wish + 1, words.size()));
        if (had.empty() || wanted.empty()) return std::nullopt;
        said = wanted + " from " + had;
    } else {
        said = without_dangling(text(at + 1, words.size()));
    }
    if (said.empty()) return std::nullopt;
    return open_by_description("", said, true, phrase_text(words), true);
}

// "the damping ratio from the decay between two peaks", "a discrete model
// of my plant with a zero-order hold": a task said as a noun phrase, an
// article and what is wanted, describes the capability that does it as a
// job in mind does. None for a sentence that does not begin with an
// article, holds a number, a mark of a value or a question, or says fewer
// than three words of a task.
std::optional<ClauseOutcome> read_described_task(WordSpan words) {
    static constexpr std::array<std::string_view, 3> kArticles = {"the", "a", "an"};
    if (words.size() < 4 || !is_one_of(kArticles, words[0].lower)) return std::nullopt;
    std::string said;
    std::size_t content = 0;
    for (const CommandWord& w : words) {
        if (w.lower == "?" || w.lower == "=" || w.lower == "then" ||
            std::any_of(w.lower.begin(), w.lower.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        if (w.lower == "," || w.lower == "." || w.lower == "!" || w.lower == "please" || w.lower == "pls") continue;
        for (const std::string& stem : text_stems(w.lower))
            if (!is_input_stop_word(stem) && !is_one_of(kDescriptionFillers, stem) && has_letter_or_digit(stem))
                ++content;
        said += (said.empty() ? "" : " ") + w.lower;
    }
    if (content < 3) return std::nullopt;
    return open_by_description("", said, true, phrase_text(words), true);
}

// Decides first which list the clause means, then which entry. Reading words go to the notice's
// list, and other clauses need a strong verb, or a verb together with a result word, to reach the
// search results.
ClauseOutcome read_choose(WordSpan clause, const ScreenView& view) {
    const bool reading = has_any(clause, kReadingWords);
    const bool result = has_any(clause, kResultWords);
    const bool verb = has_any(clause, kChooseVerbs);
    const bool strong = has_any(clause, kStrongChooseVerbs);
    const std::vector<std::string>& banner = view.closest.empty() ? view.other_readings : view.closest;
    if (reading) return choose_reading(clause, banner);
    if (!((verb && result) || strong)) return ClauseOutcome::not_mine();

    const std::uint64_t results = view.search_results.size();
    if (results == 0) {
        // Without search results, "pick the second one" can still mean the closest capabilities
        // that the notice lists. The other readings are not offered here, since no reading word
        // was said.
        if (!view.closest.empty()) return choose_reading(clause, view.closest);
        if (has_any(clause, kSearchResultWords))
            return ClauseOutcome::fail("there are no search results (search first)");
        return ClauseOutcome::not_mine();
    }
    const auto n = read_ordinal(clause, results);
    // A choosing verb without an ordinal may belong to another kind of command, so it is passed on
    // and not reported as a failure.
    if (!n) return ClauseOutcome::not_mine();
    if (*n == 0 || *n > results)
        return ClauseOutcome::fail("there are " + std::to_string(results) + " search results, not " +
                                   std::to_string(*n));
    return ClauseOutcome::one(act::Choose{*n});
}

}  // namespace kestro
