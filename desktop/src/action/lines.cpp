// The one-line text form of actions: reading a line into an action with the
// usage message of its verb, and writing an action as its line.
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "kestro/action.h"
#include "kestro/action/text.h"
#include "kz/text.h"

namespace kestro {

using action_text::ascii_lower;
using action_text::record_file_refusal;
using action_text::trim;
using action_text::trim_start;

namespace {

using Read = kz::Result<Action, std::string>;

// Translates between a one-line command and an Action, in both directions. For reading,
// parse_text_action splits off the verb, lower-cases it and hands it with the rest of the line to
// read_verb, which picks a reader for that verb. A reader gives back either a finished action or a
// message for the user, and such messages pass up unchanged. For writing, action_to_text chooses
// the wording by the type the action holds. Both directions lean on the quoting rule of
// split_first_word, and no state is kept between calls.
std::string unknown_action(std::string_view line) {
    return "unknown action \"" + std::string(line) + "\" (docs/DESKTOP_AUTOMATION.md lists them)";
}

// The rest of a line as the verb readers see it: trimmed, with an
// ASCII-lower-cased copy for keyword comparisons.
struct Rest {
    // Keeps the letter case as typed, since file names, questions and titles are taken from here;
    // the lower-cased copy is only for comparing keywords and for echoing them in messages.
    std::string text;
    std::string lower;
};

// Joins a value parser to an action type: a failed parse hands its message on untouched and `make`
// is not called, while a good value is moved into `make`, whose result must be something an Action
// can be built from.
template <class T, class F>
Read map_result(kz::Result<T, std::string> r, F make) {
    if (!r.ok()) return std::move(r).error();
    return Action(make(std::move(r).value()));
}

// `which` is 0 for a figure, 1 for enlarging, and any other number for a reading. "figure 2" gives
// the number 2, "figure step response" gives words, and "figure 0" fails with the message of
// parse_item_ref.
Read read_item_action(std::string_view rest, std::size_t which) {
    auto ref = parse_item_ref(rest);
    if (!ref.ok()) return std::move(ref).error();
    ItemRef item = std::move(ref).value();
    if (which == 0) return Action(act::Figure{std::move(item)});
    if (which == 1) return Action(act::Enlarge{std::move(item)});
    return Action(act::Reading{std::move(item)});
}

// Splits at the first white space, so "set m = 3 kg" gives the input "m" and the value "3 kg". In
// "set m=3" the first word is "m=3" and nothing is left for the value, which gives the usage
// message. An input name with spaces can be quoted.
Read read_set(std::string_view rest) {
    auto [input, after] = split_first_word(rest);
    std::string_view value = trim(after);
    // Drops one equals sign at most and trims again, so a line that ends at the sign leaves an
    // empty value for the next test to refuse.
    if (!value.empty() && value.front() == '=') value = trim(value.substr(1));
    if (input.empty() || value.empty()) return std::string("set <input> <value> [unit]");
    // The unit stays inside the value text; this reader never fills the separate unit.
    return Action(act::Set{std::move(input), std::string(value), std::nullopt});
}

// Only the first slash divides the text: "a/b/c" opens model "a" with capability "b/c". White
// space around either part is dropped.
Read read_open(std::string_view rest) {
    auto required = required_text(rest, "a model, or model/capability");
    if (!required.ok()) return std::move(required).error();
    // This view points into the string held by `required`, which therefore has to stay alive and
    // unmoved until both parts are copied out.
    const std::string_view t = required.value().text;
    const std::size_t slash = t.find('/');
    if (slash == std::string_view::npos) return Action(act::Open{std::string(t), std::nullopt});
    std::string model(trim(t.substr(0, slash)));
    std::string capability(trim(t.substr(slash + 1)));
    // A line that ends in a slash, such as "open m/", counts as naming the model alone, so the
    // capability is left unset instead of being an empty string.
    std::optional<std::string> cap;
    if (!capability.empty()) cap = std::move(capability);
    return Action(act::Open{std::move(model), std::move(cap)});
}

Read read_record(std::string_view rest) {
    auto [first, after] = split_first_word(rest);
    const std::string word = ascii_lower(first);
    if (word == "start") {
        auto [file, remainder] = split_first_word(after);
        // Catches a start with nothing after it. A pair of empty quotes also gives an empty name,
        // but there the remaining text is not empty, so that case goes on to record_file_refusal.
        if (file.empty() && trim(after).empty()) return std::string("record start <file.mp4> [fps]");
        // The file is checked before the frame rate, so when both are bad the user hears about the
        // file first.
        if (auto refused = record_file_refusal(file)) return *refused;
        act::RecordStart start{std::move(file), std::nullopt};
        const std::string_view fps_text = trim(remainder);
        if (!fps_text.empty()) {
            auto fps = parse_fps(fps_text);
            if (!fps.ok()) return std::move(fps).error();
            start.fps = fps.value();
        }
        return Action(std::move(start));
    }
    if (word == "stop" || word == "end") return Action(act::RecordStop{});
    return std::string("record start <file.mp4> [fps], or record stop");
}

// The time is taken off before the text is divided, so "title Poles | second order 3s" gives the
// title "Poles", the line under it "second order" and 3 seconds. Only the first bar divides; later
// ones stay in the second part.
Read read_title(std::string_view rest) {
    auto d = parse_duration(rest);
    if (!d.ok()) return std::move(d).error();
    const std::string_view text = d.value().text;
    const std::size_t bar = text.find('|');
    // Without a bar, `bar` is npos and this substr takes the whole text, so one expression serves
    // both forms.
    std::string title(trim(text.substr(0, bar)));
    std::string subtitle = bar == std::string_view::npos ? std::string() : std::string(trim(text.substr(bar + 1)));
    if (title.empty()) return std::string("title <text> [| <line under it>] [seconds, e.g. 3s]");
    act::Title t;
    // The chapter gets its copy first, because the next line moves the string away and would leave
    // nothing dependable to copy.
    t.chapter = title;
    t.title = std::move(title);
    t.subtitle = std::move(subtitle);
    t.seconds = d.value().seconds;
    return Action(std::move(t));
}

// Zoom and highlight: a region (its white space removed) and a time.
Read read_region_duration(std::string_view rest, bool zoom) {
    // The time has to come off while the white space is still there: once "figure 2 3s" is
    // squeezed to "figure23s", the region and the time can no longer be told apart.
    auto d = parse_duration(rest);
    if (!d.ok()) return std::move(d).error();
    const std::string& text = d.value().text;
    if (text.empty()) {
        return std::string(zoom ? "zoom <region> [seconds], or zoom out [seconds]" : "highlight <region> [seconds]");
    }
    const std::optional<float> seconds = d.value().seconds;
    if (zoom) {
        const std::string lower = ascii_lower(text);
        // These three words stand for the whole window and are stored as a missing region. They
        // are compared after the time is gone, so "zoom out 2s" matches too. For highlight they
        // have no special meaning and are kept as a region.
        if (lower == "out" || lower == "reset" || lower == "window") return Action(act::Zoom{std::nullopt, seconds});
        return Action(act::Zoom{kz::remove_white_space(text), seconds});
    }
    return Action(act::Highlight{kz::remove_white_space(text), seconds});
}

// Tests the verb against each known word in turn; it must arrive in lower case, as
// parse_text_action gives it. `line` is used only to quote the whole command in the unknown-action
// message. Verbs that take no argument, such as home or compute, ignore whatever follows them.
Read read_verb(std::string_view line, const std::string& verb, const Rest& rest) {
    const std::string& r = rest.text;
    const std::string& lower = rest.lower;
    if (verb == "home") return Action(act::Home{});
    if (verb == "search") return Action(act::Search{r});
    if (verb == "choose") {
        // Accepts a whole number from 1 and nothing else. Whether a result with that number exists
        // is not known here.
        const std::optional<std::uint64_t> n = action_text::read_whole(r);
        if (!n || *n == 0) return std::string("choose <n>: the number of a search result, from 1");
        return Action(act::Choose{*n});
    }
    if (verb == "open") return read_open(r);
    if (verb == "ask")
        return map_result(required_text(r, "a question"), [](TextValue t) { return act::Ask{std::move(t.text)}; });
    if (verb == "set") return read_set(r);
    if (verb == "find")
        return map_result(required_text(r, "the symbol to find"),
                          [](TextValue t) { return act::Find{std::move(t.text)}; });
    if (verb == "compute") return Action(act::Compute{});
    if (verb == "reset") return Action(act::Reset{});
    if (verb == "tab") return map_result(parse_tab_name(r), [](TabName t) { return act::Tab{t}; });
    if (verb == "figure") return read_item_action(r, 0);
    if (verb == "enlarge") return read_item_action(r, 1);
    if (verb == "reading") return read_item_action(r, 2);
    // The word "figure" may be left out. Any other word makes the whole line unknown, so "next
    // page" is not taken for "next figure".
    if (verb == "next") {
        if (lower.empty() || lower == "figure") return Action(act::NextFigure{});
        return unknown_action(line);
    }
    if (verb == "prev" || verb == "previous") {
        if (lower.empty() || lower == "figure") return Action(act::PreviousFigure{});
        return unknown_action(line);
    }
    if (verb == "close") {
        // A bare "close" and "close reading" are different actions, so the empty rest is tested
        // first. The message below shows the lower-cased word, not the one typed.
        if (lower.empty()) return Action(act::Close{});
        if (lower == "banner" || lower == "reading" || lower == "question") return Action(act::CloseReading{});
        return "close \"" + lower + "\": use close, or close reading";
    }
    if (verb == "about") return Action(act::About{});
    if (verb == "theme") return map_result(parse_theme_change(r), [](ThemeChange c) { return act::Theme{c}; });
    if (verb == "nav" || verb == "navigation") {
        return map_result(parse_nav_change(r), [](NavChange c) { return act::Nav{c}; });
    }
    if (verb == "toggle") {
        if (lower == "nav" || lower == "navigation") return Action(act::Nav{NavChange::Toggle});
        if (lower == "theme") return Action(act::Theme{ThemeChange::Toggle});
        return "toggle \"" + lower + "\": use toggle nav or toggle theme";
    }
    if (verb == "scroll") {
        // The first word names the region and the remainder is the amount; if both are wrong, the
        // region's message is the one returned.
        auto [word, after] = split_first_word(r);
        auto region = parse_scroll_region(word);
        if (!region.ok()) return std::move(region).error();
        auto amount = parse_scroll_amount(after);
        if (!amount.ok()) return std::move(amount).error();
        return Action(act::Scroll{std::move(region).value().text, amount.value()});
    }
    if (verb == "resize") {
        return map_result(parse_window_size(r), [](WindowSize s) { return act::Resize{s.width, s.height}; });
    }
    if (verb == "wait") {
        // A bare "wait" means waiting for idle, so this test has to stand before parse_wait, which
        // receives every other text.
        if (lower.empty() || lower == "idle") return Action(act::WaitIdle{});
        return map_result(parse_wait(r), [](std::uint64_t ms) { return act::Wait{ms}; });
    }
    if (verb == "screenshot") {
        auto [file, after] = split_first_word(r);
        if (file.empty()) return std::string("screenshot <file.png> [region]");
        // Everything after the file name is the region, spaces included; when nothing follows, the
        // region is left unset.
        const std::string_view region = trim(after);
        std::optional<std::string> reg;
        if (!region.empty()) reg = std::string(region);
        return Action(act::Screenshot{std::move(file), std::move(reg)});
    }
    if (verb == "copy") {
        if (lower.empty() || lower == "answer") return Action(act::CopyAnswer{});
        return unknown_action(line);
    }
    if (verb == "state") {
        std::optional<std::string> file;
        if (!r.empty()) file = r;
        return Action(act::State{std::move(file)});
    }
    if (verb == "quit" || verb == "exit") return Action(act::Quit{});
    if (verb == "do" || verb == "intent" || verb == "plan") {
        // "do" and "intent" ask for the sentence to be run, while "plan" builds the same action
        // with the flag off.
        const bool run = verb != "plan";
        return map_result(required_text(r, "a sentence"), [run](TextValue t) {
            return act::Do{std::move(t.text), run};
        });
    }
    if (verb == "record") return read_record(r);
    if (verb == "caption") {
        // An empty text is not refused at this point, unlike in read_title and
        // read_region_duration, which test for it after parse_duration.
        return map_result(parse_duration(r), [](Duration d) { return act::Caption{std::move(d.text), d.seconds}; });
    }
    if (verb == "title") return read_title(r);
    if (verb == "narrate" || verb == "say") {
        return map_result(required_text(r, "the text to narrate"), [](TextValue t) {
            return act::Narrate{std::move(t.text), std::nullopt, false};
        });
    }
    if (verb == "chapter") {
        return map_result(required_text(r, "the chapter's title"),
                          [](TextValue t) { return act::Chapter{std::move(t.text)}; });
    }
    if (verb == "zoom") return read_region_duration(r, true);
    if (verb == "highlight") return read_region_duration(r, false);
    return unknown_action(line);
}

// Expects one of the two kinds, number or words; std::get throws if the item holds neither.
std::string item_text(const ItemRef& item) {
    if (const auto* n = std::get_if<ItemRef::Number>(&item.value)) return std::to_string(n->n);
    return std::get<ItemRef::Words>(item.value).text;
}

// The leading space is part of the result, so callers append it without a test: an unset time adds
// nothing, not even a space.
std::string seconds_suffix(const std::optional<float>& seconds) {
    return seconds ? " " + float_text(*seconds) + "s" : std::string();
}

// Without the quotes, split_first_word would end a file name at its first space and the remainder
// would be read as the frame rate.
std::string quote_if_spaced(const std::string& text) {
    return action_text::has_space(text) ? "\"" + text + "\"" : text;
}

}  // namespace

// Returns copies, so the parts outlive the text passed in. A quoted start counts as one word
// without its quotes: "a b" c gives a b and c. Blank text gives two empty strings, and the second
// part never starts with white space.
std::pair<std::string, std::string> split_first_word(std::string_view text) {
    const std::string_view t = trim_start(text);
    if (t.empty()) return {};
    if (t.front() == '"') {
        // The search starts at 1 to pass over the opening quote. If no closing quote is found, the
        // code falls through and the quote is kept as an ordinary character of the word.
        const std::size_t close = t.find('"', 1);
        if (close != std::string_view::npos) {
            return {std::string(t.substr(1, close - 1)), std::string(trim_start(t.substr(close + 1)))};
        }
    }
    // The result pairs the position of the white space with its length in bytes; both are needed
    // to step over it, as a white-space character may take more than one byte.
    const auto space = action_text::first_space(t);
    if (!space) return {std::string(t), std::string()};
    return {std::string(t.substr(0, space->first)), std::string(trim_start(t.substr(space->first + space->second)))};
}

// Letter case and outer white space do not matter for the verb: " Figure 2 " gives the verb
// "figure" and the rest "2". A blank line is refused as an empty action, and so is one that starts
// with empty quotes.
kz::Result<Action, std::string> parse_text_action(std::string_view line) {
    const std::string_view trimmed = trim(line);
    auto [word, after] = split_first_word(trimmed);
    const std::string verb = ascii_lower(word);
    if (verb.empty()) return std::string("empty action");
    Rest rest;
    rest.text = std::string(trim(after));
    rest.lower = ascii_lower(rest.text);
    return read_verb(trimmed, verb, rest);
}

// The type tests are made at compile time, one branch for each alternative. The last branch
// asserts that only Highlight is left, so a new alternative without its own branch stops the
// build.
std::string action_to_text(const Action& action) {
    return std::visit(
        [](const auto& a) -> std::string {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, act::Home>) {
                return "home";
            } else if constexpr (std::is_same_v<T, act::Search>) {
                std::string line = "search " + a.text;
                // `kept` is a view into `line`, so its end can be turned into a length for the
                // resize below. An empty search text makes "search " with 7 bytes, which is cut to
                // the 6 of "search".
                const std::string_view kept = kz::trim_unicode_space(line);
                // Only the end is trimmed; "search" itself starts the line.
                line.resize(static_cast<std::size_t>(kept.data() - line.data()) + kept.size());
                return line;
            } else if constexpr (std::is_same_v<T, act::Choose>) {
                return "choose " + std::to_string(a.index);
            } else if constexpr (std::is_same_v<T, act::Open>) {
                return a.capability ? "open " + a.model + "/" + *a.capability : "open " + a.model;
            } else if constexpr (std::is_same_v<T, act::Ask>) {
                return "ask " + a.question;
            } else if constexpr (std::is_same_v<T, act::Set>) {
                // A separate unit is written after the value, as in "set m 3 kg". Reading that
                // line back puts "3 kg" into the value and leaves the unit unset, so the two
                // actions differ though their lines agree.
                return "set " + a.input + " " + a.value + (a.unit ? " " + *a.unit : std::string());
            } else if constexpr (std::is_same_v<T, act::Find>) {
                return "find " + a.symbol;
            } else if constexpr (std::is_same_v<T, act::Compute>) {
                return "compute";
            } else if constexpr (std::is_same_v<T, act::Reset>) {
                return "reset";
            } else if constexpr (std::is_same_v<T, act::Tab>) {
                switch (a.tab) {
                case TabName::Inputs: return "tab inputs";
                case TabName::Figures: return "tab figures";
                case TabName::Explanation: return "tab explanation";
                }
                // Reached only by a value outside the named tabs, so that the function still
                // returns a line; the theme and navigation branches end the same way.
                return "tab inputs";
            } else if constexpr (std::is_same_v<T, act::Figure>) {
                return "figure " + item_text(a.which);
            } else if constexpr (std::is_same_v<T, act::Enlarge>) {
                return "enlarge " + item_text(a.which);
            } else if constexpr (std::is_same_v<T, act::NextFigure>) {
                return "next figure";
            } else if constexpr (std::is_same_v<T, act::PreviousFigure>) {
                return "previous figure";
            } else if constexpr (std::is_same_v<T, act::Reading>) {
                return "reading " + item_text(a.which);
            } else if constexpr (std::is_same_v<T, act::CloseReading>) {
                return "close reading";
            } else if constexpr (std::is_same_v<T, act::Close>) {
                return "close";
            } else if constexpr (std::is_same_v<T, act::About>) {
                return "about";
            } else if constexpr (std::is_same_v<T, act::Theme>) {
                switch (a.change) {
                case ThemeChange::Light: return "theme light";
                case ThemeChange::Dark: return "theme dark";
                case ThemeChange::Toggle: return "theme toggle";
                }
                return "theme toggle";
            } else if constexpr (std::is_same_v<T, act::Nav>) {
                switch (a.change) {
                case NavChange::Hide: return "nav hide";
                case NavChange::Show: return "nav show";
                case NavChange::Toggle: return "nav toggle";
                }
                return "nav toggle";
            } else if constexpr (std::is_same_v<T, act::Scroll>) {
                // Only a distance in points carries a number. Of the other kinds, top is tested by
                // name and whatever remains is written as bottom.
                if (const auto* p = std::get_if<ScrollAmount::Points>(&a.amount.value)) {
                    return "scroll " + a.region + " " + float_text(p->p);
                }
                if (std::holds_alternative<ScrollAmount::Top>(a.amount.value)) return "scroll " + a.region + " top";
                return "scroll " + a.region + " bottom";
            } else if constexpr (std::is_same_v<T, act::Resize>) {
                return "resize " + float_text(a.width) + "x" + float_text(a.height);
            } else if constexpr (std::is_same_v<T, act::Wait>) {
                return "wait " + std::to_string(a.ms);
            } else if constexpr (std::is_same_v<T, act::WaitIdle>) {
                return "wait idle";
            } else if constexpr (std::is_same_v<T, act::Screenshot>) {
                return a.region ? "screenshot " + a.file + " " + *a.region : "screenshot " + a.file;
            } else if constexpr (std::is_same_v<T, act::CopyAnswer>) {
                return "copy answer";
            } else if constexpr (std::is_same_v<T, act::State>) {
                return a.file ? "state " + *a.file : std::string("state");
            } else if constexpr (std::is_same_v<T, act::Quit>) {
                return "quit";
            } else if constexpr (std::is_same_v<T, act::Do>) {
                return (a.run ? "do " : "plan ") + a.sentence;
            } else if constexpr (std::is_same_v<T, act::RecordStart>) {
                // Only the name may need quotes here, because the frame rate that can follow is a
                // plain number.
                std::string line = "record start " + quote_if_spaced(a.file);
                if (a.fps) line += " " + std::to_string(*a.fps);
                return line;
            } else if constexpr (std::is_same_v<T, act::RecordStop>) {
                return "record stop";
            } else if constexpr (std::is_same_v<T, act::Caption>) {
                return "caption \"" + a.text + "\"" + seconds_suffix(a.seconds);
            } else if constexpr (std::is_same_v<T, act::Title>) {
                // The title's chapter is not part of the line; read_title fills it again from the
                // title.
                if (a.subtitle.empty()) return "title \"" + a.title + "\"" + seconds_suffix(a.seconds);
                // Both parts share one pair of quotes and are parted by the bar that read_title
                // looks for, with the time kept outside.
                return "title \"" + a.title + " | " + a.subtitle + "\"" + seconds_suffix(a.seconds);
            } else if constexpr (std::is_same_v<T, act::Narrate>) {
                return "narrate " + a.text;
            } else if constexpr (std::is_same_v<T, act::Chapter>) {
                return "chapter " + a.title;
            } else if constexpr (std::is_same_v<T, act::Zoom>) {
                // A missing region is written as "out", the word read_region_duration turns back
                // into a missing region.
                return a.region ? "zoom " + *a.region + seconds_suffix(a.seconds)
                                : "zoom out" + seconds_suffix(a.seconds);
            } else {
                static_assert(std::is_same_v<T, act::Highlight>);
                return "highlight " + a.region + seconds_suffix(a.seconds);
            }
        },
        action.v);
}

// Gives one line for each action in the same order, so a position in the result is also the
// position in the plan; an empty plan gives an empty list.
std::vector<std::string> plan_texts(const std::vector<Action>& actions) {
    std::vector<std::string> lines;
    lines.reserve(actions.size());
    for (const Action& a : actions) lines.push_back(action_to_text(a));
    return lines;
}

}  // namespace kestro
