// Cleaning a command before it is read: the words of courtesy and filler
// around it go, and a command that asks for something the program never does
// (send, install, delete, buy, ...) is refused with one fixed sentence.
#include <algorithm>
#include <array>

#include "kestro/intent.h"

namespace kestro {

namespace {

constexpr auto kLeadingPhrases = std::to_array<std::string_view>(
    {"please", "pls", "plz", "would you mind", "do you mind", "can you", "could you", "would you", "will you", "can i",
     "can we", "could we", "shall we", "i want to", "i'd like to", "i would like to", "id like to", "let's say",
     "lets say", "let's", "lets", "let me", "now", "then", "ok", "okay", "hey", "so", "and", "also", "just", "kindly",
     "go ahead and", "try to", "i need to", "you should", "next",
     // Spoken fillers: "um, set ...", "alright, ...".
     "um", "uh", "er", "erm", "hmm", "alright", "all right", "actually", "ah", "oh", "yeah", "basically", "like",
     "you know what",
     // A correction's lead: "I meant 5, not 4, for z", "sorry, zeta 0.5".
     "i meant to say", "i meant", "what i meant was", "sorry", "oops",
     // Words that order the steps: "finally, compute", "once that's done,
     // show the figures" ("first" is read apart: "first figure" is one).
     "finally", "lastly", "last of all", "once that's done", "once that is done", "once done", "when that's done",
     "when that is done", "when done", "i was hoping you could", "i'm hoping you could", "i am hoping you could",
     // Longer requests: "would you be so kind as to set ...", "could you
     // possibly ...", "would it be possible to ...", "I was wondering if you
     // could ...", "do me a favour and ...".
     "be so kind as to", "be so kind and", "possibly", "would it be possible to", "is it possible to",
     "i was wondering if you could", "i wonder if you could", "if you could", "do me a favour and", "do me a favor and",
     // A request to the program or a hedge before it: "I'd like you to set
     // ...", "would you be able to ..." (after "would you"), "I think Kp
     // should be 3", "maybe try ...".
     "i'd like you to", "i would like you to", "id like you to", "be able to", "are you able to", "i think", "maybe",
     "perhaps",
     // A condition of courtesy said first: "if it isn't too much trouble,
     // switch ...", "if you don't mind, set ...".
     "if it isn't too much trouble", "if it's not too much trouble", "if it is not too much trouble",
     "if it's no trouble", "if you don't mind", "if you do not mind", "if you dont mind", "when you get a chance",
     "when you have a moment", "if possible",
     // Thanks said before the request: "I'd appreciate it if you could set
     // ...", "it would be great if you could ...".
     "i'd appreciate it if you could", "i would appreciate it if you could", "i'd appreciate it if you",
     "i would appreciate it if you", "it would be great if you could", "it would be nice if you could",
     "it'd be great if you could"});

// A question asked indirectly: "I wonder what the phase margin comes out
// at", "do you happen to know what the H2 norm is", "I'd like to know the
// overshoot", "I'm curious about the phase margin". The lead goes; before a
// name rather than a question word it becomes "tell me".
constexpr auto kAskingLeads = std::to_array<std::string_view>(
    {"i wonder", "i'm wondering", "im wondering", "i am wondering", "i was wondering", "do you happen to know",
     "do you know", "i'm curious about", "i am curious about", "im curious about", "i'm curious", "im curious",
     "i am curious", "i'd like to know", "i would like to know", "id like to know", "i want to know", "any idea of",
     "any idea"});
constexpr std::array<std::string_view, 9> kQuestionWords = {"what", "what's", "how", "where",  "which",
                                                            "when", "why",    "if",  "whether"};

// A request to be told that leads "what", "whether" or "if": "tell me what
// the gain margin is", "let me know whether it is stable". Before a name
// ("tell me the gain") or another question word ("tell me where the poles
// end up") it stays: the readers read those with it.
constexpr auto kTellLeads = std::to_array<std::string_view>({"tell me", "let me know", "tell us"});
constexpr std::array<std::string_view, 3> kToldWords = {"what", "whether", "if"};

// A condition of courtesy that ends a command: "set R to 3 if you don't
// mind", "..., if you can". Taken off as a whole, never word by word, so an
// "if" that states a real condition elsewhere stays.
// "T = 0.05 this time", "zeta 0.3 for a change": words that only say the
// command holds for the next run go the same way. ("for now" stays: "set R1
// to 5 for now" reads "now" as a name after "for".)
// A hedge or a thank-you said after it goes too: "Kp = 3 I guess", "...
// that would be great".
constexpr std::array<std::string_view, 15> kTrailingPhrases = {
    "if you don't mind", "if you do not mind",  "if you dont mind",   "if you can",     "if you would",
    "if possible",       "when you can",        "this time",          "for a change",   "i guess",
    "i think",           "that would be great", "that would be nice", "would be great", "i suppose"};

// Who a lecturer or a demo speaks to, said before the command and cut from
// it by a comma or a colon: "right, everyone, open ...", "for the class:
// open ...".
constexpr std::array<std::string_view, 12> kAddresses = {
    "right",         "everyone",     "everybody",         "folks",         "class",           "all",
    "for the class", "for everyone", "for the recording", "for the video", "for the viewers", "guys"};

// Spoken fillers that lead a command only before a comma or a colon: "well
// you know, bump wn up to 20", "look, set K to 2". Without the mark they
// may be words of the command ("well damped"). "no, I meant 5 for z" leads
// a correction ("no derivative", without the mark, stays).
constexpr std::array<std::string_view, 9> kFillersBeforeAMark = {
    "well you know", "well", "you know", "i mean", "look", "listen", "no wait", "oh wait", "no"};

// The open page named without its name, before or after a command: "here,
// set the mass to 2 kg", "for this one, what is the peak gain in dB?",
// "what's the overshoot on the current page?". Every command is read on the
// page on screen, so the words add nothing; before a verb of stating
// ("here is ...") they stay.
constexpr auto kOpenPagePhrases = std::to_array<std::string_view>({"right here",
                                                                   "here",
                                                                   "on this page",
                                                                   "on this one",
                                                                   "for this one",
                                                                   "for this page",
                                                                   "in this page",
                                                                   "on the current page",
                                                                   "for the current page",
                                                                   "in the current page",
                                                                   "on the current one",
                                                                   "for the current one",
                                                                   "in the current setup",
                                                                   "in this setup",
                                                                   "with the current setup",
                                                                   "with this setup",
                                                                   "for the current setup",
                                                                   "for this setup",
                                                                   "for the page on screen",
                                                                   "on the page on screen",
                                                                   "for the one on screen",
                                                                   "on the open page",
                                                                   "for the open page",
                                                                   "with the current settings",
                                                                   "with these settings",
                                                                   "with the current values",
                                                                   "with these values"});
constexpr std::array<std::string_view, 9> kStatedAfterHere = {"is",  "are",   "was",  "were", "'s",
                                                              "has", "comes", "goes", "lies"};

// Hedges and fillers said before a question about the screen, or after it:
// "approximately what's the H2 norm?", "roughly, how long does it take to
// settle?", "what is the overshoot, more or less?", "quick question: what
// is Kp?". The value on screen is said as it is either way.
constexpr std::array<std::string_view, 13> kQuestionHedges = {
    "approximately", "approx",   "roughly",        "about",      "more or less",     "just",        "quickly",
    "give or take",  "ballpark", "quick question", "real quick", "out of curiosity", "just curious"};
// The words that begin a question after a hedge.
constexpr std::array<std::string_view, 13> kHedgedHeads = {"what",  "what's", "whats", "how",  "is",   "are", "where",
                                                           "which", "when",   "tell",  "give", "does", "do"};

// After a leading "next" these words make it part of a figure command.
constexpr std::array<std::string_view, 6> kNextKeepers = {"one", "plot", "graph", "chart", "figure", "result"};

// "t28 was 2500 ms actually": a spoken filler after the command as before it.
constexpr std::array<std::string_view, 11> kTrailing = {",",      "!",      "me",  "you", "for",     "thank",
                                                        "please", "thanks", "pls", "plz", "actually"};
// A trailing word after one of these stays ("show me", "for you").
constexpr std::array<std::string_view, 6> kTrailingKeepers = {"a", "for", "the", "show", "give", "tell"};

// Matched as whole words anywhere in the command. The length test in refuse_foreign_verb has to
// fit the shortest and the longest word here.
constexpr std::array<std::string_view, 26> kRefused = {
    "buy",     "pay",     "send",    "post",     "kill",     "hack",     "wipe",     "erase",    "email",
    "share",   "print",   "tweet",   "delete",   "upload",   "e-mail",   "reboot",   "format",   "remove",
    "install", "publish", "restart", "download", "purchase", "shutdown", "password", "uninstall"};

constexpr std::array<std::string_view, 14> kStepVerbs = {"set",    "make",   "change",   "open",   "compute",
                                                         "double", "halve",  "increase", "reduce", "use",
                                                         "put",    "switch", "go",       "show"};
constexpr std::array<std::string_view, 4> kPressing = {"hit", "press", "click", "push"};
constexpr std::array<std::string_view, 4> kButtons = {"compute", "calculate", "solve", "reset"};

// A hedge said before a number: "make zeta like 0.4", "set wn to about 4",
// "something like 0.3". The number is the value meant.
constexpr std::array<std::string_view, 9> kValueHedges = {
    "something like", "somewhere around", "roughly", "approximately", "approx", "about", "around", "like", "circa"};
// Words after which "like" is a wish ("I'd like 3 for zeta") and "about" or
// "around" part of a question or a suggestion ("how about 0.3").
constexpr std::array<std::string_view, 12> kHedgeKeepers = {"i",  "we",    "you",    "they", "i'd",  "we'd",
                                                            "id", "would", "should", "how",  "what", "like"};

template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& list, std::string_view word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// Counts the blanks plus one, so "go ahead and" is 3 words. It relies on the phrases having single
// blanks between their words.
std::size_t phrase_length(std::string_view phrase) {
    return static_cast<std::size_t>(std::count(phrase.begin(), phrase.end(), ' ')) + 1;
}

// A leading address and the comma after it, or an address whose last word
// ends with a colon; none without the mark, so "right" or "class" that begin
// a command stay.
bool strip_address(std::vector<CommandWord>& words) {
    const auto strip = [&](std::string_view phrase) {
        const std::size_t length = phrase_length(phrase);
        if (words.size() <= length) return false;
        std::string said;
        for (std::size_t i = 0; i < length; ++i) said += (i ? " " : "") + words[i].lower;
        const bool colon = said.size() == phrase.size() + 1 && said.back() == ':';
        if (colon) said.pop_back();
        if (said != phrase) return false;
        if (!colon && words[length].lower != "," && words[length].lower != ":") return false;
        words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(length + (colon ? 0 : 1)));
        return true;
    };
    return std::any_of(kAddresses.begin(), kAddresses.end(), strip) ||
           std::any_of(kFillersBeforeAMark.begin(), kFillersBeforeAMark.end(), strip);
}

// "whether the system is stable", "if it's stable", "whether the phase
// margin is above 30 degrees": a yes-or-no question asked indirectly is put
// as it is asked directly ("is the system stable"), its "is" or "are"
// moved to the front. Other words stay as they are.
void ask_yes_or_no_directly(std::vector<CommandWord>& words) {
    if (words.size() < 3 || (words[0].lower != "whether" && words[0].lower != "if")) return;
    if (words[1].lower == "it's" || words[1].lower == "that's") {
        const std::string subject = words[1].lower.substr(0, words[1].lower.size() - 2);
        words.erase(words.begin(), words.begin() + 2);
        words.insert(words.begin(), {CommandWord{"is", "is"}, CommandWord{subject, subject}});
        return;
    }
    for (std::size_t j = 2; j < words.size(); ++j) {
        if (words[j].lower != "is" && words[j].lower != "are") continue;
        const CommandWord verb = words[j];
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(j));
        words.front() = verb;
        return;
    }
}

// The number of words of `phrase` when they are said at words[at], else 0;
// compared part by part, without copying, since it runs on every pass.
// With `colon`, the last word may carry a colon typed against it ("quick
// question: what ...").
std::size_t said_at(WordSpan words, std::size_t at, std::string_view phrase, bool colon = false) {
    std::size_t count = 0;
    std::size_t start = 0;
    while (start <= phrase.size()) {
        const std::size_t end = std::min(phrase.find(' ', start), phrase.size());
        if (at + count >= words.size()) return 0;
        const std::string_view part = phrase.substr(start, end - start);
        const std::string& word = words[at + count].lower;
        const bool with_colon = colon && end == phrase.size() && word.size() == part.size() + 1 && word.back() == ':' &&
                                word.starts_with(part);
        if (word != part && !with_colon) return 0;
        ++count;
        start = end + 1;
    }
    return count;
}

// The length of the longest phrase of `list` said at words[at], or 0.
template <std::size_t N>
std::size_t phrase_at(const std::array<std::string_view, N>& list, WordSpan words, std::size_t at, bool colon = false) {
    std::size_t longest = 0;
    for (std::string_view phrase : list) longest = std::max(longest, said_at(words, at, phrase, colon));
    return longest;
}

// A leading name of the open page ("here,", "for this one") or a hedge
// before a question ("approximately what's ..."), with the comma after it;
// true when one went.
bool strip_open_page_or_hedge(std::vector<CommandWord>& words) {
    std::size_t length = phrase_at(kOpenPagePhrases, words, 0);
    if (length > 0 && (length >= words.size() || is_one_of(kStatedAfterHere, words[length].lower))) length = 0;
    if (length == 0) {
        length = phrase_at(kQuestionHedges, words, 0, true);
        if (length > 0 && length < words.size()) {
            const std::string& next = words[length].lower;
            const bool question =
                next == "," || next == ":" || words[length - 1].lower.ends_with(':') || is_one_of(kHedgedHeads, next);
            // "quickly compute", "quickly set K to 2": a filler before a verb.
            const bool step = words[0].lower == "quickly" && is_one_of(kStepVerbs, next);
            if (!question && !step) length = 0;
        } else {
            length = 0;
        }
    }
    if (length == 0 || length >= words.size()) return false;
    words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(length));
    return true;
}

// A name of the open page or a hedge said last ("what is the overshoot on
// this page?", "set zeta to 0.4 here", "what's the H2 norm, roughly?"),
// before a final question mark, which stays; true when one went.
bool strip_trailing_page_or_hedge(std::vector<CommandWord>& words) {
    const std::size_t end = !words.empty() && words.back().lower == "?" ? words.size() - 1 : words.size();
    static constexpr std::array<std::string_view, 6> kTrailingHedges = {"approximately", "approx",       "roughly",
                                                                        "more or less",  "give or take", "ballpark"};
    for (std::size_t from = end >= 5 ? end - 5 : 0; from + 1 < end; ++from) {
        const std::size_t length = std::max(phrase_at(kOpenPagePhrases, WordSpan(words).first(end), from),
                                            phrase_at(kTrailingHedges, WordSpan(words).first(end), from));
        if (length == 0 || from + length != end) continue;
        std::size_t begin = from;
        if (begin > 1 && words[begin - 1].lower == ",") --begin;
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(begin),
                    words.begin() + static_cast<std::ptrdiff_t>(end));
        return true;
    }
    return false;
}

// A hedge between the question's head and what it asks: "what's roughly
// the H2 norm?", "what is approximately the overshoot". It goes.
void strip_inner_question_hedges(std::vector<CommandWord>& words) {
    static constexpr std::array<std::string_view, 5> kBefore = {"what's", "whats", "is", "are", "was"};
    static constexpr std::array<std::string_view, 4> kAfter = {"the", "its", "this", "that"};
    for (std::size_t i = 1; i + 1 < words.size(); ++i) {
        if (!is_one_of(kBefore, words[i - 1].lower)) continue;
        const std::size_t length = phrase_at(kQuestionHedges, words, i);
        if (length == 0 || i + length >= words.size() || !is_one_of(kAfter, words[i + length].lower)) continue;
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(i),
                    words.begin() + static_cast<std::ptrdiff_t>(i + length));
    }
}

// The leading step of one pass: removes at most one leading phrase.
void strip_leading_phrase(std::vector<CommandWord>& words) {
    if (strip_address(words)) return;
    if (strip_open_page_or_hedge(words)) return;
    for (std::string_view phrase : kAskingLeads) {
        const std::size_t length = phrase_length(phrase);
        if (!said_at(words, 0, phrase) || words.size() <= length) continue;
        words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(length));
        // "at what frequency ...": a preposition before the question word
        // begins the question too.
        static constexpr std::array<std::string_view, 5> kFronted = {"at", "in", "for", "with", "by"};
        const bool fronted =
            words.size() > 1 && is_one_of(kFronted, words[0].lower) && is_one_of(kQuestionWords, words[1].lower);
        if (!is_one_of(kQuestionWords, words.front().lower) && !fronted)
            words.insert(words.begin(), {CommandWord{"tell", "tell"}, CommandWord{"me", "me"}});
        ask_yes_or_no_directly(words);
        return;
    }
    for (std::string_view phrase : kTellLeads) {
        const std::size_t length = phrase_length(phrase);
        if (!said_at(words, 0, phrase) || words.size() <= length || !is_one_of(kToldWords, words[length].lower))
            continue;
        words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(length));
        ask_yes_or_no_directly(words);
        return;
    }
    // "first, set ...", "first set T to 1, then compute": "first" before a
    // comma or a verb orders the steps; "first figure" keeps it.
    if (words.size() > 1 && words[0].lower == "first" &&
        (words[1].lower == "," || is_one_of(kStepVerbs, words[1].lower))) {
        words.erase(words.begin());
        return;
    }
    // "hit compute", "press the compute button": the button is the command.
    if (words.size() > 1 && is_one_of(kPressing, words[0].lower)) {
        std::size_t next = 1;
        if (words[next].lower == "on" && next + 1 < words.size()) ++next;
        if (words[next].lower == "the" && next + 1 < words.size()) ++next;
        if (is_one_of(kButtons, words[next].lower)) {
            words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(next));
            if (words.size() == 2 && words[1].lower == "button") words.pop_back();
            return;
        }
    }
    for (std::string_view phrase : kLeadingPhrases) {
        if (!said_at(words, 0, phrase)) continue;
        if (phrase == "next") {
            if (words.size() == 1) return;
            if (words[1].lower == ",") {
                words.erase(words.begin(), words.begin() + 2);
                return;
            }
            if (is_one_of(kNextKeepers, words[1].lower)) return;
        }
        words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(phrase_length(phrase)));
        return;
    }
}

// Removes one trailing phrase of courtesy; true when it did.
bool strip_trailing_phrase(std::vector<CommandWord>& words) {
    for (std::string_view phrase : kTrailingPhrases) {
        const std::size_t length = phrase_length(phrase);
        if (words.size() < length) continue;
        const std::size_t from = words.size() - length;
        if (!said_at(words, from, phrase)) continue;
        words.resize(from);
        return true;
    }
    return false;
}

// The words without the hedges said right before a number, where a word
// comes before the hedge.
std::vector<CommandWord> without_value_hedges(std::vector<CommandWord> words) {
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (is_one_of(kHedgeKeepers, words[i - 1].lower)) continue;
        for (std::string_view hedge : kValueHedges) {
            const std::size_t length = phrase_length(hedge);
            if (!said_at(words, i, hedge) || !parse_number_words(words, i + length)) continue;
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(i),
                        words.begin() + static_cast<std::ptrdiff_t>(i + length));
            break;
        }
    }
    return words;
}

// Context said before a request. A reason or a time ("since ...",
// "because ...", "as the mass ...", "given that ...", "now that ...",
// "before my meeting", "after talking to ...") and a purpose ("for the
// report", "for my slides") lead it; so does a statement ("our board is
// quicker", "my supervisor thinks ...") with a verb of stating, when "so" or
// a request follows it.
constexpr std::array<std::string_view, 9> kReasonLeads = {"since",  "because",     "as",    "given", "seeing",
                                                          "before", "considering", "after", "now"};
constexpr std::array<std::string_view, 17> kSubjects = {"the",   "our",  "my",   "your",  "his",   "her",
                                                        "their", "this", "that", "these", "those", "we",
                                                        "i",     "it",   "they", "there", "you"};
constexpr std::array<std::string_view, 10> kPurposeHeads = {"my",    "our", "your", "his", "her",
                                                            "their", "the", "this", "a",   "an"};
constexpr std::array<std::string_view, 34> kStating = {
    "is",     "are",     "was",    "were",    "seems", "seem",  "looks",   "look",  "feels",
    "feel",   "think",   "thinks", "thought", "says",  "said",  "changed", "got",   "has",
    "have",   "had",     "became", "turned",  "runs",  "ran",   "came",    "isn't", "aren't",
    "wasn't", "doesn't", "don't",  "needs",   "wants", "moved", "matters"};
// Words that make the context say more than a reason: an amount ("the gain
// doubled"), an order of its own ("before computing"), or, after "for", a
// figure or a result it may be meant to pick ("for the second figure").
constexpr std::array<std::string_view, 20> kAmountWords = {
    "double", "doubled", "halve", "halved",  "half",  "triple",    "tripled", "twice",   "times",   "factor",
    "fold",   "percent", "%",     "quarter", "third", "quadruple", "tenth",   "tenfold", "twofold", "quadrupled"};
constexpr std::array<std::string_view, 26> kOwnOrders = {
    "compute",  "computing", "calculate", "calculating", "recompute", "set",     "setting",  "open",    "opening",
    "show",     "showing",   "plot",      "plotting",    "run",       "running", "solve",    "solving", "change",
    "changing", "switch",    "switching", "reset",       "make",      "making",  "increase", "reduce"};
constexpr std::array<std::string_view, 14> kPickedWords = {"figure",   "plot",   "chart",  "graph", "diagram",
                                                           "picture",  "first",  "second", "last",  "next",
                                                           "previous", "result", "answer", "page"};
// The first words of a request after a statement: "so", courtesy, a verb.
constexpr std::array<std::string_view, 24> kRequestHeads = {
    "so",       "please", "could",  "would", "can",     "will",      "kindly", "pls",
    "set",      "make",   "change", "open",  "compute", "calculate", "double", "halve",
    "increase", "reduce", "use",    "put",   "switch",  "show",      "plot",   "recompute"};

// Where the request begins after a context that leads the words, or none.
std::optional<std::size_t> request_after_context(WordSpan words, const ScreenView& view) {
    const std::size_t n = words.size();
    if (n < 4) return std::nullopt;
    const std::string& first = words[0].lower;
    const std::string& second = words[1].lower;
    bool reason = is_one_of(kReasonLeads, first);
    if (first == "as" && !is_one_of(kSubjects, second)) reason = false;
    if (first == "now" && second != "that") reason = false;
    const bool purpose = first == "for" && is_one_of(kPurposeHeads, second);
    const bool statement = !reason && !purpose && is_one_of(kSubjects, first);
    if (!reason && !purpose && !statement) return std::nullopt;
    std::optional<std::size_t> end;
    std::size_t begin = 0;
    for (std::size_t i = 1; i < n && !end; ++i) {
        const std::string& w = words[i].lower;
        if (w == "?") return std::nullopt;
        if (w == "," || w == ":" || (statement && w == "so")) {
            end = i;
            begin = w == "so" ? i : i + 1;
        } else if (w.size() > 1 && w.back() == ':') {
            end = i + 1;  // "for the report: what is ..."
            begin = i + 1;
        } else if (purpose && i >= 3 && (w == "i" || w == "we")) {
            // "for the report I need the phase margin": the purpose ends
            // where its speaker begins the request.
            end = i;
            begin = i;
        }
    }
    if (!end || *end < 2 || begin >= n) return std::nullopt;
    const WordSpan lead = words.first(*end);
    // "before computing", "before you compute it": the time of the request
    // is before the page's own order, which the request does not ask for.
    if (first == "before") {
        static constexpr std::array<std::string_view, 10> kWorkingOut = {
            "compute", "computing", "calculate", "calculating", "recompute",
            "run",     "running",   "solve",     "solving",     "recomputing"};
        std::size_t at = 1;
        if (at < lead.size() && (lead[at].lower == "you" || lead[at].lower == "we" || lead[at].lower == "i")) ++at;
        if (at < lead.size() && is_one_of(kWorkingOut, lead[at].lower)) {
            ++at;
            if (at < lead.size() && (lead[at].lower == "it" || lead[at].lower == "anything")) ++at;
            if (at == lead.size()) return begin;
        }
    }
    // "since tau is 3 now, what is y?", "because the controller is PI now,
    // ...": a reason that states a value or an option is a statement of the
    // page's value, read as one; only its reason word goes.
    const auto stated = [&]() -> std::optional<std::size_t> {
        if (!reason || first == "before" || first == "after") return std::nullopt;
        const std::size_t words_of_lead = (second == "that" || first == "now") ? 2 : 1;
        static constexpr std::array<std::string_view, 6> kIs = {"is", "are", "was", "were", "equals", "became"};
        for (std::size_t i = words_of_lead + 1; i < lead.size(); ++i)
            if (is_one_of(kIs, lead[i].lower)) return words_of_lead;
        return std::nullopt;
    };
    // "since we dropped the derivative, ...": a controller's term said taken
    // out or put in is read as the change it states.
    static constexpr std::array<std::string_view, 8> kTermChanged = {"dropped", "removed",  "disabled", "eliminated",
                                                                     "added",   "included", "enabled",  "introduced"};
    if (reason && first != "before" && first != "after" &&
        std::any_of(lead.begin(), lead.end(),
                    [](const CommandWord& w) { return w.lower == "integral" || w.lower == "derivative"; }) &&
        std::any_of(lead.begin(), lead.end(), [](const CommandWord& w) { return is_one_of(kTermChanged, w.lower); }))
        return (second == "that" || first == "now") ? 2 : 1;
    for (std::size_t i = 0; i < lead.size(); ++i) {
        const CommandWord& w = lead[i];
        if (parse_number_words(lead, i) || is_one_of(kAmountWords, w.lower) || is_one_of(kOwnOrders, w.lower) ||
            w.raw.find_first_of("=[](){}/") != std::string::npos)
            return parse_number_words(lead, i) ? stated() : std::nullopt;
        if (purpose && is_one_of(kPickedWords, w.lower)) return std::nullopt;
    }
    for (const ScreenInput& input : view.inputs)
        if ((input.type == "choice" || input.type == "boolean") && choice_value_of_input(input, lead)) return stated();
    if (statement) {
        if (std::none_of(lead.begin() + 1, lead.end(),
                         [](const CommandWord& w) { return is_one_of(kStating, w.lower); }))
            return std::nullopt;
        if (!is_one_of(kRequestHeads, words[begin].lower)) return std::nullopt;
    }
    return begin;
}

}  // namespace

std::vector<CommandWord> without_context_lead(std::vector<CommandWord> words, const ScreenView& view) {
    // Most commands hold no word that may lead a context before a mark that
    // may end it; those are left at once.
    const auto mark = std::find_if(words.begin(), words.end(), [](const CommandWord& w) {
        return w.lower == "," || w.lower == ":" || w.lower == "so" || w.lower == "i" || w.lower == "we" ||
               (w.lower.size() > 1 && w.lower.back() == ':');
    });
    if (mark == words.end() || std::none_of(words.begin(), mark, [](const CommandWord& w) {
            return is_one_of(kReasonLeads, w.lower) || is_one_of(kSubjects, w.lower) || w.lower == "for";
        }))
        return words;
    // The context may follow courtesy ("ok, since ..."), which goes with it.
    for (int pass = 0; pass < 3; ++pass) {
        std::optional<std::size_t> begin = request_after_context(words, view);
        if (!begin) {
            std::vector<CommandWord> plain = strip_politeness(words);
            if (plain.size() == words.size()) return words;
            begin = request_after_context(plain, view);
            if (!begin) return words;
            words = std::move(plain);
        }
        words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(*begin));
    }
    return words;
}

namespace {

using intent_detail::has_letter_or_digit;
using intent_detail::is_input_stop_word;
using intent_detail::text_stems;

bool holds_stem(const std::vector<std::string>& stems, std::string_view stem) {
    return std::find(stems.begin(), stems.end(), stem) != stems.end();
}

// Whether the words name the open page's own method: each word but the small
// ones and the words of a method is a word of the page's title and of none
// of its inputs' and outputs' meanings or symbols, and one at least is.
bool names_page_method(WordSpan lead, const ScreenView& view) {
    static constexpr std::array<std::string_view, 9> kMethodWords = {
        "method", "rule", "rules", "formula", "approach", "transform", "technique", "mapping", "way"};
    if (view.view != "capability" || lead.empty()) return false;
    const std::vector<std::string> title = text_stems(view.capability_name);
    std::vector<std::string> page;
    for (const ScreenInput& input : view.inputs) {
        for (std::string& stem : text_stems(input.meaning)) page.push_back(std::move(stem));
        for (std::string& stem : text_stems(input.symbol)) page.push_back(std::move(stem));
    }
    for (const ScreenValue& value : view.answer_values) {
        for (std::string& stem : text_stems(value.meaning)) page.push_back(std::move(stem));
        for (std::string& stem : text_stems(value.symbol)) page.push_back(std::move(stem));
    }
    bool named = false;
    for (const CommandWord& w : lead) {
        if (is_input_stop_word(w.lower) || is_one_of(kMethodWords, w.lower)) continue;
        if (!has_letter_or_digit(w.lower) || parse_number_words(lead, static_cast<std::size_t>(&w - lead.data())))
            return false;
        // "Smith's": the name without its possessive.
        const std::string_view word = w.lower.ends_with("'s") ? std::string_view(w.lower).substr(0, w.lower.size() - 2)
                                                              : std::string_view(w.lower);
        for (const std::string& stem : text_stems(word)) {
            if (!holds_stem(title, stem) || holds_stem(page, stem)) return false;
            named = true;
        }
    }
    return named;
}

}  // namespace

std::vector<CommandWord> without_page_method(std::vector<CommandWord> words, const ScreenView& view) {
    if (view.view != "capability" || words.size() < 2) return words;
    static constexpr std::array<std::string_view, 3> kLeads = {"using", "with", "by"};
    static constexpr std::array<std::string_view, 4> kEnds = {"with", "using", ",", ":"};
    // A question names what it asks, not a method ("and the response with
    // k = 3?").
    if (std::any_of(words.begin(), words.end(), [](const CommandWord& w) { return w.lower == "?"; })) return words;
    const std::size_t from = is_one_of(kLeads, words[0].lower) ? 1 : 0;
    // The name begins the words, or follows "using", "with", "by" and an
    // article at most.
    std::size_t name = from;
    if (name < words.size() && (words[name].lower == "the" || is_a_or_an(words[name].lower))) ++name;
    if (name >= words.size() || is_input_stop_word(words[name].lower)) return words;
    // "Tustin with T = 0.1", "using Tustin, set T to 0.2".
    for (std::size_t end = from + 1; end + 1 < words.size(); ++end) {
        if (!is_one_of(kEnds, words[end].lower)) continue;
        if (!names_page_method(WordSpan(words).subspan(from, end - from), view)) break;
        words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(end + 1));
        return words;
    }
    // "set T to 0.2 using Tustin": the method said last.
    for (std::size_t at = words.size() - 1; at > 0; --at) {
        if (!is_one_of(kLeads, words[at].lower)) continue;
        std::size_t stop = words.size();
        while (stop > at + 1 && (words[stop - 1].lower == "?" || words[stop - 1].lower == "!")) --stop;
        if (stop > at + 1 && names_page_method(WordSpan(words).subspan(at + 1, stop - at - 1), view))
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(at),
                        words.begin() + static_cast<std::ptrdiff_t>(stop));
        break;
    }
    return words;
}

ClauseOutcome ClauseOutcome::fail(std::string sentence) {
    ClauseOutcome out;
    out.kind = Kind::Failure;
    out.failure = std::move(sentence);
    return out;
}

ClauseOutcome ClauseOutcome::result(std::vector<Action> actions, std::optional<std::string> say) {
    ClauseOutcome out;
    out.kind = Kind::Result;
    out.actions = std::move(actions);
    out.say = std::move(say);
    return out;
}

ClauseOutcome ClauseOutcome::one(Action action) {
    std::vector<Action> actions;
    actions.push_back(std::move(action));
    return result(std::move(actions));
}

std::vector<CommandWord> strip_politeness(std::vector<CommandWord> words) {
    words = without_value_hedges(std::move(words));
    strip_inner_question_hedges(words);
    for (;;) {
        const std::size_t at_start = words.size();
        strip_leading_phrase(words);
        if (!words.empty()) {
            while (!words.empty() && words.front().lower == ",") words.erase(words.begin());
            if (words.size() > 2 && words[words.size() - 2].lower == "for" && words.back().lower == "me") {
                words.resize(words.size() - 2);
                continue;
            }
            if (strip_trailing_phrase(words)) continue;
            if (strip_trailing_page_or_hedge(words)) continue;
            while (words.size() >= 2) {
                const std::string& last = words.back().lower;
                if (!is_one_of(kTrailing, last)) break;
                if (is_one_of(kTrailingKeepers, words[words.size() - 2].lower)) break;
                if (last == "me" && words.size() == 2) break;
                words.pop_back();
            }
        }
        if (words.size() == at_start) return words;
    }
}

ClauseOutcome refuse_foreign_verb(WordSpan words, const ScreenView& view) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const CommandWord& w = words[i];
        if (w.lower.size() < 3 || w.lower.size() > 9) continue;
        // "remove the integral action" takes a controller's term out, which
        // the choice reader reads; it removes nothing from the computer.
        if (w.lower == "remove") {
            const std::size_t term = i + 1 < words.size() && words[i + 1].lower == "the" ? i + 2 : i + 1;
            if (term < words.size() && (words[term].lower == "integral" || words[term].lower == "derivative")) continue;
        }
        if (is_one_of(kRefused, w.lower))
            return ClauseOutcome::fail("\"" + w.raw +
                                       "\" is not something this app does: it computes and shows, offline, and "
                                       "changes nothing on the computer. " +
                                       command_help_text(view));
    }
    return ClauseOutcome::not_mine();
}

}  // namespace kestro
