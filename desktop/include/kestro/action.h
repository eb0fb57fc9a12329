// The one vocabulary that drives the window: every widget click, script step,
// control line and planned English command is an `Action`. An action is a
// plain value (it owns its texts and holds no handles), so it can be copied,
// compared and moved between the window thread's queues. Readers of the text
// and JSON forms enforce the ranges noted at each field; the type does not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "kz/json.h"
#include "kz/result.h"

namespace kestro {

// One item of a list on screen (a figure of the answer, a reading of the
// question): its number as written, counted from 1 and never 0, or words of
// its title.
struct ItemRef {
    struct Number {
        std::uint64_t n = 1;
        bool operator==(const Number&) const = default;
    };
    struct Words {
        std::string text;
        bool operator==(const Words&) const = default;
    };
    std::variant<Number, Words> value;

    static ItemRef number(std::uint64_t n) { return ItemRef{Number{n}}; }
    static ItemRef words(std::string text) { return ItemRef{Words{std::move(text)}}; }
    bool operator==(const ItemRef&) const = default;
};

enum class TabName { Inputs, Figures, Explanation };
enum class ThemeChange { Light, Dark, Toggle };
enum class NavChange { Hide, Show, Toggle };

// How far a scroll goes: by points (positive down, finite), or to one end.
struct ScrollAmount {
    struct Points {
        float p = 0.0f;
        bool operator==(const Points&) const = default;
    };
    struct Top {
        bool operator==(const Top&) const = default;
    };
    struct Bottom {
        bool operator==(const Bottom&) const = default;
    };
    std::variant<Points, Top, Bottom> value;

    static ScrollAmount points(float p) { return ScrollAmount{Points{p}}; }
    static ScrollAmount top() { return ScrollAmount{Top{}}; }
    static ScrollAmount bottom() { return ScrollAmount{Bottom{}}; }
    bool operator==(const ScrollAmount&) const = default;
};

// The variants of `Action`, in their fixed order.
namespace act {

#define KESTRO_ACTION_EQ(T) bool operator==(const T&) const = default

struct Home {
    KESTRO_ACTION_EQ(Home);
};
struct Search {
    std::string text;  // may be empty
    KESTRO_ACTION_EQ(Search);
};
struct Choose {
    std::uint64_t index = 1;  // counted from 1, at least 1
    KESTRO_ACTION_EQ(Choose);
};
struct Open {
    std::string model;  // the only part when the text form gives one
    std::optional<std::string> capability;
    KESTRO_ACTION_EQ(Open);
};
struct Ask {
    std::string question;  // not blank
    // Planned by an English command on an open capability page: the page of
    // the reading starts from that page's values for the inputs they share
    // and the question does not give.
    bool from_page = false;
    KESTRO_ACTION_EQ(Ask);
};
struct Set {
    std::string input;
    std::string value;                // may carry its unit ("120 ohm")
    std::optional<std::string> unit;  // given only by the JSON form
    KESTRO_ACTION_EQ(Set);
};
struct Find {
    std::string symbol;
    KESTRO_ACTION_EQ(Find);
};
struct Compute {
    KESTRO_ACTION_EQ(Compute);
};
struct Reset {
    KESTRO_ACTION_EQ(Reset);
};
struct Tab {
    TabName tab = TabName::Inputs;
    KESTRO_ACTION_EQ(Tab);
};
struct Figure {
    ItemRef which;
    KESTRO_ACTION_EQ(Figure);
};
struct Enlarge {
    ItemRef which;
    KESTRO_ACTION_EQ(Enlarge);
};
struct NextFigure {
    KESTRO_ACTION_EQ(NextFigure);
};
struct PreviousFigure {
    KESTRO_ACTION_EQ(PreviousFigure);
};
struct Reading {
    ItemRef which;
    KESTRO_ACTION_EQ(Reading);
};
struct CloseReading {
    KESTRO_ACTION_EQ(CloseReading);
};
struct Close {
    KESTRO_ACTION_EQ(Close);
};
struct About {
    KESTRO_ACTION_EQ(About);
};
struct Theme {
    ThemeChange change = ThemeChange::Toggle;
    KESTRO_ACTION_EQ(Theme);
};
struct Nav {
    NavChange change = NavChange::Toggle;
    KESTRO_ACTION_EQ(Nav);
};
struct Scroll {
    std::string region;  // one of the scrollable regions, lower case
    ScrollAmount amount;
    KESTRO_ACTION_EQ(Scroll);
};
struct Resize {
    float width = 1280.0f;  // 640 to 7680
    float height = 800.0f;  // 480 to 4320
    KESTRO_ACTION_EQ(Resize);
};
struct Wait {
    std::uint64_t ms = 0;  // 0 to 600000
    KESTRO_ACTION_EQ(Wait);
};
struct WaitIdle {
    KESTRO_ACTION_EQ(WaitIdle);
};
struct Screenshot {
    std::string file;
    std::optional<std::string> region;  // a region name or "x,y,w,h"
    KESTRO_ACTION_EQ(Screenshot);
};
struct CopyAnswer {
    KESTRO_ACTION_EQ(CopyAnswer);
};
struct State {
    std::optional<std::string> file;
    KESTRO_ACTION_EQ(State);
};
struct Quit {
    KESTRO_ACTION_EQ(Quit);
};
struct Do {
    std::string sentence;  // not blank
    bool run = true;       // false: plan and report only
    KESTRO_ACTION_EQ(Do);
};
struct RecordStart {
    std::string file;
    std::optional<std::uint32_t> fps;  // 1 to 120
    KESTRO_ACTION_EQ(RecordStart);
};
struct RecordStop {
    KESTRO_ACTION_EQ(RecordStop);
};
struct Caption {
    std::string text;              // may be empty
    std::optional<float> seconds;  // 0 to 600; absent: from the text
    KESTRO_ACTION_EQ(Caption);
};
struct Title {
    std::string title;                   // not blank
    std::string subtitle;                // empty: none
    std::optional<std::string> narrate;  // not blank when present
    std::optional<std::string> chapter;
    std::optional<float> seconds;  // 0 to 600
    KESTRO_ACTION_EQ(Title);
};
struct Narrate {
    std::string text;  // not blank
    std::optional<std::string> caption;
    bool block = false;
    KESTRO_ACTION_EQ(Narrate);
};
struct Chapter {
    std::string title;  // not blank
    KESTRO_ACTION_EQ(Chapter);
};
struct Zoom {
    std::optional<std::string> region;  // absent: zoom back out
    std::optional<float> seconds;       // 0 to 600
    KESTRO_ACTION_EQ(Zoom);
};
struct Highlight {
    std::string region;
    std::optional<float> seconds;  // 0 to 600
    KESTRO_ACTION_EQ(Highlight);
};

#undef KESTRO_ACTION_EQ

}  // namespace act

using ActionVariant =
    std::variant<act::Home, act::Search, act::Choose, act::Open, act::Ask, act::Set, act::Find, act::Compute,
                 act::Reset, act::Tab, act::Figure, act::Enlarge, act::NextFigure, act::PreviousFigure, act::Reading,
                 act::CloseReading, act::Close, act::About, act::Theme, act::Nav, act::Scroll, act::Resize, act::Wait,
                 act::WaitIdle, act::Screenshot, act::CopyAnswer, act::State, act::Quit, act::Do, act::RecordStart,
                 act::RecordStop, act::Caption, act::Title, act::Narrate, act::Chapter, act::Zoom, act::Highlight>;

inline constexpr std::size_t kActionVariants = std::variant_size_v<ActionVariant>;

struct Action {
    ActionVariant v;

    Action() : v(act::Home{}) {}
    template <class T>
    requires std::is_constructible_v<ActionVariant, T&&> &&(!std::is_same_v<std::decay_t<T>, Action>)Action(T&& variant)
        : v(std::forward<T>(variant)) {}

    // The variant's number in the fixed order (Home 0 ... Highlight 36).
    std::size_t index() const { return v.index(); }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(v);
    }
    template <class T>
    const T* get_if() const {
        return std::get_if<T>(&v);
    }
    template <class T>
    T* get_if() {
        return std::get_if<T>(&v);
    }
    bool operator==(const Action&) const = default;
};

// A script's recording request (also filled from the command line).
struct RecordSettings {
    std::string file;
    std::uint32_t fps = 30;  // 1 to 120
    float hold = 1.2f;       // seconds, clamped to 0 to 600
    bool pointer = true;
    bool frames = false;
    bool operator==(const RecordSettings&) const = default;
};

// How a run's narration is spoken. The start-up fills it from the script's
// "narration" value and the environment; a loaded script holds the defaults.
struct NarrationSettings {
    std::string voice_name;
    std::vector<std::pair<std::string, std::string>> pronunciations;  // (written, spoken), sorted
    std::optional<std::vector<std::string>> command;                  // program first; "{wav}" marks the output file
    std::optional<std::string> problem;                               // why narration stays silent
    std::optional<std::string> cache;                                 // folder of the speech cache
    std::optional<float> loudness = -16.0f;                           // LUFS; absent: no normalisation
    float pad = 0.45f;                                                // seconds after each narration
    bool operator==(const NarrationSettings&) const = default;
};

// One step of a script: an action, an optional hold in seconds of video
// (0 to 600) and whether the executor waits for the window to become idle.
struct Step {
    Action action;
    std::optional<float> hold;
    bool wait = true;
    bool operator==(const Step&) const = default;
};

// A window size (width, height), 32-bit floats.
struct WindowSize {
    float width = 0.0f;
    float height = 0.0f;
    bool operator==(const WindowSize&) const = default;
};

// A loaded script: its steps in file order (comments removed) and the
// optional settings the start-up reads and overrides.
struct Script {
    std::vector<Step> steps;
    std::optional<WindowSize> size;
    std::optional<std::string> theme;          // ASCII-lower-cased
    std::optional<std::string> renderer;       // as written
    std::optional<float> scale;                // 0.5 to 4
    std::optional<kz::json::Value> narration;  // the "narration" value as written
    NarrationSettings narration_settings;
    std::optional<RecordSettings> record;
};

// The readers of the value words inside actions. Each trims its text
// (Unicode white space), compares words ASCII-lower-cased, and gives the
// value or the message that says what to write instead.

// The text a reader gives back (a separate type, as the reader's message is
// a text too).
struct TextValue {
    std::string text;
    bool operator==(const TextValue&) const = default;
};

// A text with an optional trailing time, as the caption, title, zoom and
// highlight lines give it.
struct Duration {
    std::string text;
    std::optional<float> seconds;
    bool operator==(const Duration&) const = default;
};

// "Hello world 2s" gives "Hello world" and 2 seconds; a quoted text ("\"a b\"
// 2s") keeps its blanks; a single word is never taken as the time.
kz::Result<Duration, std::string> parse_duration(std::string_view text);
// One time word, "3s" or "1500ms" (0 to 600 seconds); a bare number is none.
std::optional<float> parse_seconds(std::string_view text);
// Frames a second, 1 to 120, with optional trailing "fps" words.
kz::Result<std::uint32_t, std::string> parse_fps(std::string_view text);
// A window size "WIDTHxHEIGHT" ("x" or "X", blanks allowed around either
// side), each side a 32-bit float; the window is 640x480 to 7680x4320.
kz::Result<WindowSize, std::string> parse_window_size(std::string_view text);
// Milliseconds to wait: "500", "500ms" or "2s", at most 10 minutes.
kz::Result<std::uint64_t, std::string> parse_wait(std::string_view text);
kz::Result<TabName, std::string> parse_tab_name(std::string_view text);
// An empty text toggles.
kz::Result<ThemeChange, std::string> parse_theme_change(std::string_view text);
// An empty text toggles.
kz::Result<NavChange, std::string> parse_nav_change(std::string_view text);
// One of the six scrollable regions, lower case.
kz::Result<TextValue, std::string> parse_scroll_region(std::string_view text);
kz::Result<ScrollAmount, std::string> parse_scroll_amount(std::string_view text);
// The trimmed text, or "give {what}" when it is empty.
kz::Result<TextValue, std::string> required_text(std::string_view text, std::string_view what);

// A 32-bit float in its shortest fixed-point text that reads back (1600,
// 1.5, -300); "inf" and "nan" for the values that are no number.
std::string float_text(float value);

// ---- References to items on screen -------------------------------------------

// An item reference from a text: a whole number (one leading "+" allowed,
// leading zeros too) of at least 1, or else words of a title.
kz::Result<ItemRef, std::string> parse_item_ref(std::string_view text);
// An item reference from a step object: "index", else "number", a whole JSON
// number of at least 1; else the first text of "title", "name" or "text".
kz::Result<ItemRef, std::string> item_ref_from_json(const kz::json::Value& object);

// ---- Text lines ----------------------------------------------------------------

// The first word of a text and the rest, the rest trimmed at its start. A
// word that begins with a double quote runs to the next double quote (it may
// hold blanks); any other word runs to the first white space.
std::pair<std::string, std::string> split_first_word(std::string_view text);
// One action line ("open control_systems/ctrl_dc_gain", "set K 2", "wait
// 2s"), or the message for the person who wrote it.
kz::Result<Action, std::string> parse_text_action(std::string_view line);
// The line of an action; reading it back gives an equal action except for
// what a line cannot carry (a Set's unit, a Title's narration or own chapter,
// a Narrate's caption and block, regions with blanks, texts with quotes, a
// first word with blanks).
std::string action_to_text(const Action& action);
// The line of each action, in order.
std::vector<std::string> plan_texts(const std::vector<Action>& actions);

// ---- Script steps and script files -------------------------------------------------

// The text of the first key that the object holds as a string (its text), a
// number (its JSON text, as written) or a truth value ("true", "false").
std::optional<std::string> first_text(const kz::json::Value& object, std::initializer_list<std::string_view> keys);
// One step: a JSON string in the line form, or an object {"action": ...}
// with the keys of that action, "wait" and "hold".
kz::Result<Step, std::string> parse_step(const kz::json::Value& step);
// A script's text: a JSON list of steps, or an object with "steps" and the
// settings "size", "theme", "renderer", "narration", "record" and "scale".
// Strings that begin with "#" are comments. A bad step refuses the whole
// script with "step {n}: {message}".
kz::Result<Script, std::string> load_script(std::string_view text);

}  // namespace kestro
