// The reader's checks of the wording, once the values are placed: the asked
// output, a telling word of the question this capability does not mention,
// words that tell it from capabilities of the same inputs, and the asked
// phrase with its fit and the asked words this capability lacks.
#include <algorithm>
#include <cmath>

#include "reading.h"

namespace kz::reading_detail {

namespace {

constexpr std::array<std::string_view, 30> kOperationWords = {
    "divided", "divide",     "ratio",    "times",       "plus",       "minus",    "multiplied", "multiply",
    "product", "squared",    "square",   "root",        "twice",      "double",   "triple",     "half",
    "adding",  "add",        "subtract", "subtracting", "difference", "quotient", "reciprocal", "inverse",
    "percent", "percentage", "fraction", "proportion",  "total",      "combined",
};

// What asking for the target by its own symbol adds to the fit.
constexpr float kSymbolFit = 1.0f;

// "second-order", "2nd", "first": the order of a system, written in words
// or digits.
bool order_word(std::string_view w) {
    for (std::string_view order : {"first", "second", "third", "1st", "2nd", "3rd"})
        if (w.starts_with(order)) return true;
    return false;
}

bool is_operation_word(std::string_view w) {
    static const WordTable table(kOperationWords);
    return table.contains(w);
}

// A word for the sum or the product of two blocks that a result's meaning
// writes ("numerator of G1 + G2" is of a sum, "numerator of G1 G2" of a
// product): asking for "the sum" or "the product" asks that result. A block
// is a capital letter with its number ("G1").
bool block_symbol(std::string_view piece) {
    return piece.size() >= 2 && piece[0] >= 'A' && piece[0] <= 'Z' &&
           std::all_of(piece.begin() + 1, piece.end(), [](char c) { return (c >= '0' && c <= '9'); });
}

// "The combined transfer function", "their combination": a word for
// joining blocks that says neither how is the sum or the product, whichever
// the results write.
bool combination_written(const ProcedureSpec& procedure, std::string_view w) {
    static const WordTable sums(std::array<std::string_view, 4>{"sum", "summed", "plus", "adding"});
    static const WordTable products(std::array<std::string_view, 4>{"product", "multiplied", "times", "cascaded"});
    static const WordTable joined(std::array<std::string_view, 3>{"combined", "combination", "combining"});
    const bool either = joined.contains(w);
    const bool sum = either || sums.contains(w);
    const bool product = either || products.contains(w);
    if (!sum && !product) return false;
    for (const OutputSpec& output : procedure.outputs) {
        const std::vector<std::string_view> pieces = split_text(output.meaning, ' ');
        for (std::size_t k = 0; k + 1 < pieces.size(); ++k) {
            if (!block_symbol(pieces[k])) continue;
            if (product && block_symbol(pieces[k + 1])) return true;
            if (sum && k + 2 < pieces.size() && pieces[k + 1] == "+" && block_symbol(pieces[k + 2])) return true;
        }
    }
    return false;
}

// The end of the asked noun in the head of the asked phrase: the words
// from a clause that says what the asked quantity must do ("the gain
// placing the closed-loop poles", "K such that", "the gain that moves")
// name no quantity asked.
std::size_t asked_noun_end(const std::vector<std::string>& head) {
    static constexpr std::array<std::string_view, 28> kClauseWords = {
        "such",     "that",      "which",     "so",        "to",       "for",      "with",
        "when",     "where",     "under",     "moves",     "move",     "puts",     "put",
        "place",    "assigns",   "placing",   "giving",    "putting",  "moving",   "making",
        "yielding", "producing", "assigning", "achieving", "ensuring", "bringing", "shifting"};
    static const WordTable clause_words(kClauseWords);
    for (std::size_t k = 0; k < head.size(); ++k) {
        const std::string& p = head[k];
        if (is_phrase_verb(p) || is_phrase_verb(normalize_word(p)) || clause_words.contains(p)) return k;
    }
    return head.size();
}

void add_words(WordSet& set, const std::vector<std::string>& words) { set.insert(words.begin(), words.end()); }

// Words engineers add to any question about a loop or a response ("the
// closed-loop system", "with unity feedback", "the dominant poles"): they
// raise no doubt about a capability that does not hold them, and a
// capability that holds them still ranks higher by them.
bool ordinary_word(std::string_view w) {
    static constexpr std::array<std::string_view, 15> kWords = {
        "closed", "open",  "loop",    "unity",   "feedback", "continuous", "discretize", "discretise",
        "steady", "state", "maximum", "percent", "dominant", "plant",      "system"};
    static const WordTable table(kWords);
    return table.contains(w);
}

// A noun for the thing a verdict is said of: "the system", "the pair
// (A, B)", "the closed loop".
bool verdict_subject_noun(std::string_view w) {
    static constexpr std::array<std::string_view, 8> kWords = {"system", "plant",   "loop",        "pair",
                                                               "model",  "process", "realization", "realisation"};
    return std::find(kWords.begin(), kWords.end(), w) != kWords.end();
}

// The asked words are "controller gain" and no other label word.
bool asked_controller_gain(const std::vector<std::string>& words) {
    std::vector<std::string> labels;
    for (const std::string& w : words)
        if (is_label_word(normalize_word(w))) labels.push_back(normalize_word(w));
    return labels.size() == 2 && labels[0] == "controller" && labels[1] == "gain";
}

// A word of the setting in which the data were got: the experiment, the
// instrument, the thing tested or the place ("a hammer test on the mast,
// read off the scope", "the chart recorder", "the trend on the test
// rig", "the commissioning log"). It says how the values were measured,
// not what is asked, and tells no capability apart; a capability that
// holds the word ("the Jury test") still counts it as its own.
bool setting_word(std::string_view w) {
    static constexpr std::array<std::string_view, 19> kWords = {
        "test",  "tests", "scope", "oscilloscope", "trend", "trends",  "mast", "rig",           "recorder", "logger",
        "chart", "bench", "lab",   "stand",        "trace", "testbed", "log",  "commissioning", "notes"};
    static const WordTable table(kWords);
    return table.contains(w);
}

// A moving part of a machine whose noun names the signal after it ("the
// joint angle", "the shaft speed", "the pendulum angle"): the signal says
// what is measured, no result or method asked.
bool machine_part_word(std::string_view w) {
    static constexpr std::array<std::string_view, 16> kWords = {
        "joint", "shaft",    "arm",    "wheel",  "rotor",   "piston",   "spindle", "drum",
        "boom",  "pendulum", "gimbal", "rudder", "aileron", "elevator", "turret",  "crane"};
    static const WordTable table(kWords);
    return table.contains(w);
}

// A word without the ending of its verb or noun form ("prewarped",
// "prewarping" and "prewarp" are "prewarp"), at least four letters kept.
std::string_view word_stem(std::string_view w) {
    for (std::string_view ending : {"ing", "ed", "es", "e", "s"})
        if (w.size() >= ending.size() + 4 && w.ends_with(ending)) return w.substr(0, w.size() - ending.size());
    return w;
}

// A result that is an intercept ("real-axis intercept") is asked by where
// something crosses, intersects or meets that axis ("where do the
// asymptotes cross the real axis?"): those verbs are words of its meaning.
void add_intercept_verbs(WordSet& known, std::string_view meaning) {
    if (lower_case(meaning).find("intercept") == std::string::npos) return;
    for (std::string_view verb : {"cross", "crossing", "intersect", "intersection", "meet", "meeting"})
        known.insert(std::string(verb));
}

// A word of the set is another form of the word.
bool has_word_form(const WordSet& words, std::string_view w) {
    const std::string_view stem = word_stem(w);
    if (stem.size() < 5) return false;
    return std::any_of(words.begin(), words.end(), [&](const std::string& k) { return word_stem(k) == stem; });
}

// A word token written in capitals and digits only, at least 2 characters;
// an acronym also holds a letter.
bool capital_token(const Token& t, bool needs_letter) {
    if (t.kind != TokenKind::word) return false;
    // Plain ASCII, as most words are, is read byte by byte: its capitals
    // are A to Z.
    if (std::all_of(t.text.begin(), t.text.end(), [](char c) { return (c & 0x80) == 0; })) {
        if (t.text.size() < 2) return false;
        bool letter = false;
        for (char c : t.text) {
            if (c >= 'A' && c <= 'Z')
                letter = true;
            else if (c < '0' || c > '9')
                return false;
        }
        return letter || !needs_letter;
    }
    const std::u32string chars = decode_text(t.text);
    if (chars.size() < 2) return false;
    bool letter = false;
    for (char32_t c : chars) {
        if (is_uppercase(c)) {
            letter = letter || is_alphabetic(c);
        } else if (!is_ascii_digit(c)) {
            return false;
        }
    }
    return letter || !needs_letter;
}

// The question writes a signal at infinite time, "y(inf)", "y(∞)" or
// "e(infinity)": the limit the final value theorem gives, which says its
// words "final" and "theorem".
bool writes_value_at_infinity(std::span<const Token> tokens) {
    for (std::size_t k = 0; k + 3 < tokens.size(); ++k)
        if (tokens[k].kind == TokenKind::word && char_count(tokens[k].lower) == 1 && tokens[k + 1].text == "(" &&
            (tokens[k + 2].lower == "inf" || tokens[k + 2].lower == "infinity" || tokens[k + 2].text == "∞") &&
            tokens[k + 3].text == ")")
            return true;
    return false;
}

// The question writes the transform of its output, "Y(s) = 8(s + 1)/(s(s^2 +
// 5s + 4))": the final value of that signal is the limit the final value
// theorem takes, so asking it says the theorem. A ratio "Y(s)/U(s) = ..." is
// a transfer function, no transform of a signal.
bool writes_output_transform(std::span<const Token> tokens) {
    for (std::size_t k = 0; k + 4 < tokens.size(); ++k)
        if (tokens[k].lower == "y" && tokens[k + 1].text == "(" && tokens[k + 2].lower == "s" &&
            tokens[k + 3].text == ")" && tokens[k + 4].text == "=")
            return true;
    return false;
}

}  // namespace

namespace {

// A named formula the question turns away from ("not the 4/(ζωn)
// estimate", "instead of the 1.8/wn rule", "the 4/(ζωn) rule is too
// rough") is a result of a capability whose texts write that formula's
// number over "/" ("Ts = 4/(zeta wn)"); an estimate said in words ("not the
// rule of thumb"), of one whose name or a result says it is a rule's
// ("settling time by the rule of thumb"). The range of the first such one
// that `p` gives.
std::optional<std::pair<std::size_t, std::size_t>> estimate_turned_away(std::span<const Token> T,
                                                                        const ProcedureSpec& p) {
    for (const std::pair<std::size_t, std::size_t>& formula : named_formulas(T)) {
        if (!estimate_set_aside(T, formula)) continue;
        const bool in_words = T[formula.first].kind != TokenKind::number;
        const auto writes = [&](std::string_view text) {
            if (in_words) {
                const auto held_words = text_phrase_words(text);
                const std::vector<std::string>& words = *held_words;
                return std::find(words.begin(), words.end(), "rule") != words.end();
            }
            const auto held_tokens = text_tokens(text);
            const std::vector<Token>& tokens = *held_tokens;
            for (std::size_t q = 0; q + 1 < tokens.size(); ++q)
                if (tokens[q].kind == TokenKind::number && tokens[q].value == T[formula.first].value &&
                    tokens[q + 1].text == "/")
                    return true;
            return false;
        };
        bool own = writes(p.name) || (!in_words && writes(p.method));
        for (const OutputSpec& out : p.outputs) own = own || writes(out.meaning);
        if (own) return formula;
    }
    return std::nullopt;
}

}  // namespace

// ---- The asked output, and the words that single it out ----

// The head word of a result's meaning said in the question ("gain" of
// "proportional gain"). A time said without the result's qualifier is the
// plant's ("dead time", "time constant"), not the controller's integral or
// derivative time: that one is said as "integral time", "reset time",
// "derivative time" or "rate time".
bool CapabilityReader::said_with_qualifier(const std::vector<std::string>& head, const std::string& last) const {
    if (last != "time" || head.size() < 2) return std::find(pieces().begin(), pieces().end(), last) != pieces().end();
    WordSet qualifiers;
    for (const std::string& w : head) qualifiers.insert(normalize_word(w));
    if (qualifiers.contains(std::string_view("integral"))) qualifiers.insert("reset");
    if (qualifiers.contains(std::string_view("derivative"))) qualifiers.insert("rate");
    qualifiers.erase(last);
    for (std::size_t k = 1; k < pieces().size(); ++k)
        if (pieces()[k] == last && qualifiers.contains(std::string_view(pieces()[k - 1]))) return true;
    return false;
}

// "the zero or the pole?", "Ti or Td?": another output named after an
// "or" of the asked words, beside the target.
std::optional<std::string> CapabilityReader::other_asked_choice() const {
    const auto [from, to] = asked_range(T_);
    for (std::size_t k = from; k + 1 < to && k + 1 < T_.size(); ++k) {
        if (T_[k].lower != "or") continue;
        std::size_t w = k + 1;
        while (w < to && w < T_.size() && (T_[w].lower == "the" || T_[w].lower == "a" || T_[w].lower == "an")) ++w;
        if (w >= T_.size() || T_[w].kind != TokenKind::word) continue;
        const std::string word = normalize_word(T_[w].lower);
        for (const OutputSpec& out : proc_.outputs) {
            if (out.symbol == *reading_.target) continue;
            std::size_t cursor = 0;
            const bool named = names_symbol(word, out.symbol) ||
                               (is_label_word(word) && output_for_word(std::span(&out, 1), word, cursor));
            if (named) return out.symbol;
        }
    }
    return std::nullopt;
}

// A yes-or-no question that names none of this capability's results
// ("zeta = 0.4 and wn = 5: is the response underdamped?") is not answered
// by a headline that is a number: the headline's symbol, unless it is a
// verdict. "Can you ..." and "could we ..." are requests, not questions
// answered by yes or no.
std::optional<std::string> CapabilityReader::number_for_yes_or_no() const {
    if (yes_no_words(T_).empty()) return std::nullopt;
    static constexpr std::array<std::string_view, 4> kAsked = {"you", "we", "i", "someone"};
    for (std::size_t k = 0; k + 1 < T_.size(); ++k)
        if ((T_[k].lower == "can" || T_[k].lower == "could") && among(T_[k + 1].lower, kAsked)) return std::nullopt;
    const std::string headline = headline_output(proc_);
    for (const OutputSpec& out : proc_.outputs)
        if (out.symbol == headline && (out.kind == "boolean" || out.kind == "text")) return std::nullopt;
    return headline;
}

namespace {

// The half planes a question names: "right half plane", "RHP", "positive
// real part" the right one; "left half plane", "LHP", "negative real part"
// the left one.
struct HalfPlanes {
    bool right = false;
    bool left = false;
};

HalfPlanes worked_out_half_planes(std::span<const Token> tokens) {
    HalfPlanes said;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const std::string_view w = tokens[k].lower;
        const bool plane =
            (k + 1 < tokens.size() && half_of_plane(tokens, k + 1)) ||
            (k + 2 < tokens.size() && tokens[k + 1].lower == "real" && normalize_word(tokens[k + 2].lower) == "part");
        if (w == "rhp" || w == "right-half-plane" || ((w == "right" || w == "positive") && plane)) said.right = true;
        if (w == "lhp" || w == "left-half-plane" || ((w == "left" || w == "negative") && plane)) said.left = true;
    }
    return said;
}

// The question's alone: worked out once per question when these are its
// tokens.
HalfPlanes half_planes_said(std::span<const Token> tokens) {
    ask_detail::QuestionFacts* facts = ask_detail::question_facts(tokens);
    if (!facts) return worked_out_half_planes(tokens);
    if (!facts->half_planes) {
        const HalfPlanes said = worked_out_half_planes(tokens);
        facts->half_planes = std::pair(said.right, said.left);
    }
    return HalfPlanes{facts->half_planes->first, facts->half_planes->second};
}

bool counts_in_right_half_plane(const OutputSpec& out) {
    return out.kind == "integer" && (out.meaning.find("right half plane") != std::string::npos ||
                                     out.meaning.find("right half-plane") != std::string::npos);
}

}  // namespace

// "How many closed-loop poles lie in the right half plane" ("... have a
// positive real part") asks the count of roots there whichever noun it
// counts them by: the one whole-number result of this capability whose
// meaning counts roots in the right half plane. A capability with two such
// counts is not told apart by these words.
std::optional<std::string> CapabilityReader::right_half_plane_count() const {
    bool counted = false;
    for (std::size_t k = 0; k + 1 < T_.size(); ++k) {
        if (T_[k].lower != "how" || T_[k + 1].lower != "many") continue;
        for (std::size_t m = k + 2; m < T_.size() && m < k + 6 && T_[m].kind == TokenKind::word; ++m) {
            const std::string n = normalize_word(T_[m].lower);
            if (n == "pole" || n == "root" || n == "eigenvalue") counted = true;
        }
    }
    const HalfPlanes said = half_planes_said(T_);
    if (!counted || !said.right || said.left) return std::nullopt;
    std::optional<std::string> found;
    for (const OutputSpec& out : proc_.outputs) {
        if (!counts_in_right_half_plane(out)) continue;
        if (found) return std::nullopt;
        found = out.symbol;
    }
    return found;
}

namespace {

// A capability's name cut at its first "of": the words of the result before
// it and of the thing after it ("Peak time" / "a second-order step
// response"), content pieces normalised; a name with no "of" is all result.
struct NameParts {
    bool has_of = false;
    std::vector<std::string> result, thing;
};

std::shared_ptr<const NameParts> name_parts(std::string_view name) {
    return cached_of_text<NameParts>(name, [](std::string_view text) {
        NameParts parts;
        std::vector<std::string>* into = &parts.result;
        for (const Token& t : tokenize_question(text)) {
            if (t.lower == "of" && !parts.has_of) {
                parts.has_of = true;
                into = &parts.thing;
                continue;
            }
            if (t.kind != TokenKind::word) continue;
            for (const std::string& p : hyphen_pieces(t.lower))
                if (!p.empty() && !is_stop_word(p)) into->push_back(normalize_word(p));
        }
        return parts;
    });
}

}  // namespace

// The question asks a sum, difference, product or quotient of this
// capability's symbols with a result among them ("Kp + Kd = ?", "what is
// Kp/Ki?"), or checks a formula of a result ("Kd = Kp + Td?"): no one
// result answers it. The capability's own equation written out ("solve
// A^T P A - P + Q = 0") and a term that the question does not end on
// ("C(s) = Kp + Ki/s", "Ti/Td = 4") are no such question.
std::optional<std::string> CapabilityReader::asked_symbol_combination() const {
    const auto symbol_at = [&](std::size_t k) -> const std::string* {
        if (k >= T_.size() || T_[k].kind != TokenKind::word) return nullptr;
        for (const auto& [b, e] : own_equation_spans_)
            if (k >= b && k < e) return nullptr;
        for (const OutputSpec& o : proc_.outputs)
            if (T_[k].text == o.symbol) return &o.symbol;
        for (const InputSpec& in : proc_.inputs)
            if (T_[k].text == in.symbol) return &in.symbol;
        return nullptr;
    };
    const auto output = [&](const std::string* s) {
        return s && std::any_of(proc_.outputs.begin(), proc_.outputs.end(),
                                [&](const OutputSpec& o) { return &o.symbol == s; });
    };
    const auto operation = [&](std::size_t k) {
        const std::string& t = T_[k].text;
        return T_[k].kind == TokenKind::symbol && (t == "+" || t == "-" || t == "*" || t == "/" || t == "\u00d7");
    };
    const auto asks_at = [&](std::size_t k) {
        return k >= T_.size() || T_[k].text == "?" ||
               (T_[k].text == "=" && (k + 1 >= T_.size() || T_[k + 1].text == "?"));
    };
    for (std::size_t k = 1; k + 1 < T_.size(); ++k) {
        if (!operation(k)) continue;
        const std::string* a = symbol_at(k - 1);
        const std::string* b = symbol_at(k + 1);
        // Only a term the question ends on is asked: "C(s) = Kp + Ki/s" and
        // "Ti/Td = 4" give values.
        if (!a || !b || !asks_at(k + 2)) continue;
        if (output(a) || output(b)) return *a + T_[k].text + *b;
        // "Kd = Kp + Td?": a formula of a result put as a question to
        // check; "Ki = Kp/Ti = ?" writes the formula out and asks its value.
        const bool checked = k + 2 >= T_.size() || T_[k + 2].text == "?";
        if (k >= 3 && T_[k - 2].text == "=" && output(symbol_at(k - 3)) && checked)
            return *symbol_at(k - 3) + " = " + *a + T_[k].text + *b;
    }
    return std::nullopt;
}

// "(a) Write the Riccati equation. (b) Compute the gain L. (c) Give the
// estimator poles.": a question in lettered parts asks its results in the
// order of the parts, and the first part that asks one of this capability's
// results leads. Nothing for a question of fewer than two parts.
std::optional<std::string> CapabilityReader::first_part_output() const {
    // The part's result, when a word of the part names it by its meaning's
    // head or its symbol ("max real part", "the gain L"): a result the part
    // only comes near ("peak time" of a resonant peak) leads nothing.
    const auto named_in = [&](std::span<const Token> part,
                              std::optional<std::string> symbol) -> std::optional<std::string> {
        if (!symbol) return std::nullopt;
        for (const Token& t : part) {
            if (t.kind != TokenKind::word) continue;
            const std::string w = normalize_word(t.lower);
            if (names_symbol(w, *symbol)) return symbol;
            std::size_t cursor = 0;
            while (const auto at = output_for_word(proc_.outputs, w, cursor))
                if (proc_.outputs[*at].symbol == *symbol) return symbol;
        }
        return std::nullopt;
    };
    // The parts' letters follow each other; the first may be a later one
    // than "a" when the parts before it asked nothing and were left out.
    const std::vector<PartMark> starts = part_marks(T_, PartMarkPlace::anywhere);
    if (starts.size() < 2) return std::nullopt;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t from = starts[i].at + starts[i].length;
        const std::size_t to = i + 1 < starts.size() ? starts[i + 1].at : T_.size();
        if (from >= to) continue;
        const std::span<const Token> part = std::span<const Token>(T_).subspan(from, to - from);
        // Only a part that asks by a request word asks a result: "Sketch the
        // locus", "Write the equation" ask none.
        const std::size_t begin = request_span(part).first;
        if (!request_word_at(part, begin)) continue;
        if (auto asked = named_in(part, find_asked_output(proc_, part))) return asked;
    }
    return std::nullopt;
}

void CapabilityReader::asked_output() {
    if (const auto combination = asked_symbol_combination()) {
        doubt("the question asks " + *combination + ", which is no single result of this capability");
        return;
    }
    reading_.target = find_asked_output(proc_, T_);
    // "the angle at which the locus leaves the pole at -2+3j" gives the
    // pole and asks the angle: the words of the given root are left out.
    if (reading_.target && !named_root_words_.empty() && (*reading_.target == "pole" || *reading_.target == "zero")) {
        std::vector<Token> masked(T_.begin(), T_.end());
        for (std::size_t k : named_root_words_) masked[k].kind = TokenKind::symbol;
        reading_.target = find_asked_output(proc_, masked);
    }
    if (level_reached_) reading_.target.reset();
    // "When does the response enter the 2 % band for good?": a question of
    // when asks a time, which a count or an index the words of the band
    // also name is not; the capability's one time answers.
    if (const OutputSpec* out = target_output(); out && out->kind != "time" && asks_when()) {
        const OutputSpec* time = nullptr;
        std::size_t times = 0;
        for (const OutputSpec& o : proc_.outputs)
            if (o.kind == "time" && times++ == 0) time = &o;
        if (times == 1)
            reading_.target = time->symbol;
        else
            reading_.target.reset();
    }
    // "PID gains", "the PI gains": the gains of a tuning rule, plural and
    // with no other word of a gain ("ultimate", "critical"), are the
    // controller's, which its proportional gain leads.
    if (reading_.target && *reading_.target != "Kp" && tunes_controller() &&
        std::any_of(proc_.outputs.begin(), proc_.outputs.end(), [](const OutputSpec& o) { return o.symbol == "Kp"; })) {
        const auto [from, to] = asked_range(T_);
        bool gains = false, other_gain = false;
        for (std::size_t k = from; k < to && k < T_.size(); ++k) {
            gains = gains || T_[k].lower == "gains";
            other_gain = other_gain || T_[k].lower == "ultimate" || T_[k].lower == "critical" ||
                         T_[k].lower == "integral" || T_[k].lower == "derivative" || T_[k].lower == "process";
        }
        if (gains && !other_gain) reading_.target = "Kp";
    }
    // "output at t = 1 s and the steady-state value": a value at a stated
    // time leads, never the final value.
    if (const OutputSpec* out = target_output(); out && lower_case(out->meaning).starts_with("final value"))
        if (auto at_time = output_at_stated_time()) reading_.target = std::move(at_time);
    // "solve A^T P A - P + Q = 0" asks for the P of its own equation.
    if (!reading_.target) reading_.target = equation_target_;
    if (!reading_.target) reading_.target = right_half_plane_count();
    target_unsure_ = true;
    const bool guessed = !reading_.target;
    if (!reading_.target) reading_.target = part_of_named();
    if (!reading_.target) reading_.target = closing_unit_output();
    if (!reading_.target) reading_.target = lag_amount_output();
    if (!reading_.target) reading_.target = output_at_stated_time();
    // A result found from the question's other words does not answer a
    // Greek symbol it asks that this capability has no part in.
    if (guessed)
        if (const auto symbol = greek_symbol_of_other()) {
            doubt("the question asks for " + *symbol + ", which this capability neither takes nor gives");
            return;
        }
    if (!reading_.target) {
        // The primary result answers a question that names no result;
        // one that names other results of this capability and asks none
        // of them is not answered by the primary one.
        std::vector<std::string> named;
        bool primary = false;
        for (const OutputSpec& out : proc_.outputs) {
            const auto own = text_phrase(out.meaning);
            const std::vector<std::string>& head = own->head;
            const std::string last = head.empty() ? std::string() : normalize_word(head.back());
            const bool said = (char_count(out.symbol) >= 2 &&
                               [&] {
                                   const SymbolNames symbol(out.symbol);
                                   return std::any_of(pieces().begin(), pieces().end(),
                                                      [&](const std::string& w) { return symbol.named_by(w); });
                               }()) ||
                              (!last.empty() && is_label_word(last) && said_with_qualifier(head, last));
            if (!said) continue;
            if (out.symbol == proc_.primary) primary = true;
            named.push_back(out.symbol);
        }
        // "How long ..." asks a time: a capability whose result it does
        // not name cannot answer it with its headline ("how long does
        // 4/(s+2) take to respond?" is no DC gain). So does "how fast",
        // "how quickly" or "how soon" of a capability whose headline is no
        // time ("how quickly does it respond?" is no DC gain; "how fast
        // does it settle" is its settling time).
        const bool primary_time = std::any_of(proc_.outputs.begin(), proc_.outputs.end(), [&](const OutputSpec& o) {
            return o.symbol == proc_.primary && o.kind == "time";
        });
        const bool how_long =
            std::adjacent_find(T_.begin(), T_.end(), [&](const Token& a, const Token& b) {
                return a.lower == "how" &&
                       (b.lower == "long" || (!primary_time && b.lower != "far" && is_how_adverb(b.lower)));
            }) != T_.end();
        // An asked word that only another result's meaning holds ("the
        // phase shift" of a lag whose headline is its gain) is not answered
        // by the headline.
        if (!how_long)
            if (const auto other = word_of_other_result()) {
                doubt("the question asks about '" + *other + "', a word of another result than " + proc_.primary);
                return;
            }
        if (!named.empty() && !primary) {
            std::string list;
            for (const std::string& n : named) list += (list.empty() ? "" : ", ") + n;
            doubt("the question names " + list + " but asks for none of them");
        } else if (how_long) {
            doubt("the question asks how long something takes, and names no time this capability gives");
        } else if (const auto headline = number_for_yes_or_no()) {
            doubt("the question asks yes or no, which " + *headline + " does not answer");
        } else if (const auto extreme = extreme_word_of_other()) {
            doubt("the question asks the '" + *extreme + "' of something, which " + proc_.primary + " is not");
        } else {
            soft_doubt("the question does not name a result this capability gives");
        }
        return;
    }
    if (const auto other = other_asked_choice()) {
        doubt("the question asks for " + *reading_.target + " or " + *other + " and chooses neither");
        return;
    }
    const OutputSpec* out = target_output();
    if (!out) return;
    // A count of the roots in the left half plane is no count of those in
    // the right one ("how many roots have a negative real part").
    if (counts_in_right_half_plane(*out)) {
        const HalfPlanes said = half_planes_said(T_);
        if (said.left && !said.right) {
            doubt("the question counts roots in the left half plane, and " + out->symbol +
                  " counts those in the right half plane");
            return;
        }
        // "roots of s^3 + 3s^2 + 3s + 1" asks the roots themselves: with no
        // count ("how many", "number") and no right half plane said, the
        // count of those there answers nothing asked.
        const bool counted = std::any_of(T_.begin(), T_.end(), [](const Token& t) {
            return t.lower == "many" || t.lower == "number" || t.lower.starts_with("count");
        });
        const bool roots =
            std::any_of(T_.begin(), T_.end(), [](const Token& t) { return t.lower == "roots" || t.lower == "root"; });
        if (roots && !said.right && !counted) {
            doubt("the question asks for roots, and " + out->symbol + " only counts those in the right half plane");
            return;
        }
    }
    // "Complementary" names the other member of a pair ("the
    // complementary sensitivity" T = 1 - S, "the complementary root locus"
    // of negative gains): a capability whose name does not say it gives
    // the member named without it.
    if (lower_case(proc_.name).find("complementary") == std::string::npos &&
        std::any_of(T_.begin(), T_.end(), [](const Token& t) { return t.lower == "complementary"; })) {
        doubt("the question asks a complementary quantity, which this capability does not give");
        return;
    }
    if (const auto other = unit_asked_otherwise(*out)) {
        doubt("the question asks " + out->symbol + " in " + other->first + ", but it comes in " + other->second);
        return;
    }
    const auto own_phrase = text_phrase(out->meaning);
    const std::vector<std::string>& phrase = own_phrase->head;
    target_unsure_ = false;
    WordSet target_words = word_set(words_of(out->meaning));
    // The pieces view the lowered symbol, which must outlive the loop.
    const std::string symbol = lower_case(out->symbol);
    for (std::string_view piece : split_text(symbol, '_')) target_words.insert(normalize_word(piece));
    const bool named = std::any_of(asked_terms().begin(), asked_terms().end(), [&](const std::string& w) {
        return target_words.contains(std::string_view(w)) || names_symbol(w, out->symbol);
    });
    // The primary result no asked word names answers for the capability's
    // whole result ("discretize ...", "Jury test for ..."): the card leads
    // with the verdict a test asks, else with the headline of the whole.
    if (!named && *reading_.target == proc_.primary) {
        // A capability named "<result> of <thing>" asked by the thing alone,
        // where the thing is the result another capability is named by
        // ("second order step response zeta 0.4 wn 5": "Peak time of a
        // second-order step response" beside "Step response of a standard
        // second-order system"), is not asked its result: the other one is.
        const std::shared_ptr<const NameParts> parts = name_parts(proc_.name);
        if (parts->has_of && !parts->result.empty()) {
            const std::vector<std::string>& result = parts->result;
            const std::vector<std::string>& thing = parts->thing;
            const auto said = [&](const std::string& w) { return heard(w); };
            const auto in_thing = [&](const std::string& w) {
                return std::find(thing.begin(), thing.end(), w) != thing.end();
            };
            const bool result_unsaid = !result.empty() && std::none_of(result.begin(), result.end(), said);
            const bool thing_is_other_result =
                result_unsaid && std::any_of(model_.procedures.begin(), model_.procedures.end(), [&](const auto& q) {
                    if (q.key == proc_.key) return false;
                    const std::vector<std::string>& head = name_parts(q.name)->result;
                    return !head.empty() && std::all_of(head.begin(), head.end(), said) &&
                           std::all_of(head.begin(), head.end(), in_thing);
                });
            if (thing_is_other_result) {
                doubt("the question names what " + proc_.primary + " is of, not " + proc_.primary);
                return;
            }
        }
        const std::optional<std::string> verdict = asked_test_verdict(proc_, asked_terms());
        reading_.target = verdict ? *verdict : headline_output(proc_);
        // A tuning rule asked whole ("Ziegler-Nichols PID gains for ...",
        // "ZN tuning ... for a PI controller") is asked the controller's
        // settings: its proportional gain leads, not a figure of the plant
        // (the ultimate gain) the rule goes through. So is a design that
        // names the controller it gives ("PI for the plant 1/(4s+1) with
        // zeta = 0.8 ..."), whose gains its proportional one leads, unless
        // another gain is written by its symbol before Kp is ("..., Ki"
        // asks Ki; "choose Kp, Ki" leads with Kp).
        const auto first_written = std::find_if(T_.begin(), T_.end(), [&](const Token& t) {
            if (t.kind != TokenKind::word) return false;
            const std::string w = normalize_word(t.lower);
            return names_symbol(w, "Kp") || names_symbol(w, *reading_.target);
        });
        const bool controller_named =
            std::any_of(T_.begin(), T_.end(),
                        [](const Token& t) {
                            return t.kind == TokenKind::word &&
                                   (t.lower == "pi" || t.lower == "pid" || t.lower == "pd");
                        }) &&
            (first_written == T_.end() || names_symbol(normalize_word(first_written->lower), "Kp"));
        if (!verdict && (tunes_controller() || controller_named) && *reading_.target != "Kp" &&
            std::any_of(proc_.outputs.begin(), proc_.outputs.end(),
                        [](const OutputSpec& o) { return o.symbol == "Kp"; }))
            reading_.target = "Kp";
        return;
    }
    if (phrase.size() < 2) return;
    // The result that the capability's name stands for (no asked word
    // names it) has no qualifier the question should say.
    if (!named) return;
    // The output asked by its own symbol ("what is a?" of b/(z - a)) is
    // named whole: its meaning's qualifiers need not be said. A symbol that
    // is also a word of its meaning ("pole") is asked as a word.
    const WordSet meaning_words = word_set(words_of(out->meaning));
    if (std::any_of(asked_terms().begin(), asked_terms().end(), [&](const std::string& w) {
            return names_symbol(w, out->symbol) && !meaning_words.contains(std::string_view(w));
        }))
        return;
    // A class asked by one of the values its meaning lists after a colon
    // ("is it overdamped?" of "damping class: underdamped, critically damped
    // or overdamped") is named whole.
    if (out->kind == "text")
        if (const std::size_t colon = out->meaning.find(':'); colon != std::string::npos) {
            const auto listed_words = text_words(out->meaning.substr(colon + 1));
            const WordSet listed(listed_words->begin(), listed_words->end());
            if (std::any_of(T_.begin(), T_.end(), [&](const Token& t) {
                    return t.kind == TokenKind::word && listed.contains(std::string_view(normalize_word(t.lower)));
                }))
                return;
        }
    // "damped natural frequency" asked as "natural frequency"; a word no
    // other capability uses tells nothing apart.
    const float unique = std::log(static_cast<float>(index_.entries.size()) + 1.0f);
    // The end of a range said in other words ("minimum K" of the lower end,
    // "maximum real part" of the largest one).
    const auto said_range_end = [&](std::string_view piece) {
        const std::optional<std::string_view> end = range_end_of(piece);
        return std::any_of(asked_terms().begin(), asked_terms().end(), [&](const std::string& w) {
            const std::optional<std::string_view> asked = range_end_of(w);
            return asked && (*asked == piece || asked == end);
        });
    };
    // The capability named by an acronym of its name ("LQR state-feedback
    // gain" of "Continuous-time LQR gain") names its headline result whole:
    // the abbreviation says the qualifier ("optimal") of that result.
    if (*reading_.target == proc_.primary) {
        const std::vector<std::string>& name = words_of(proc_.name);
        for (const Token& t : T_)
            if (capital_token(t, true) && char_count(t.text) >= 3 &&
                std::find(name.begin(), name.end(), normalize_word(t.lower)) != name.end())
                return;
    }
    // "the controller gain" of a tuning rule (a capability that takes the
    // controller type) is its proportional gain: the gain of the
    // controller, told from the process gain the rule takes. Only the two
    // words asked alone: "critical controller gain" asks another gain.
    const auto controller_gain = [&](std::string_view piece) {
        return piece == "proportional" && tunes_controller() && asked_controller_gain(asked_terms());
    };
    // "The crossover frequency" said without its kind is the gain crossover
    // (the phase crossover is always called by its kind).
    const auto bare_crossover = [&](std::string_view piece, std::string_view word) {
        const std::vector<std::string>& asked = asked_terms();
        return piece == "gain" && (word == "gain-crossover" || word == "gain") &&
               std::find(asked.begin(), asked.end(), "crossover") != asked.end() &&
               std::find(asked.begin(), asked.end(), "phase") == asked.end();
    };
    // A point's location asked whole leads with its real part (the
    // location's first coordinate): "real" need not be said.
    const auto location_part = [&](std::string_view piece) {
        return piece == "real" && (heard("location") || heard("position")) &&
               location_output(proc_, T_) == std::optional<std::string>(out->symbol);
    };
    for (std::size_t k = 0; k + 1 < phrase.size(); ++k)
        for (const std::string& piece : hyphen_pieces(phrase[k]))
            if (is_label_word(piece) && !ordinary_word(piece) && !heard(piece) && !said_range_end(piece) &&
                !controller_gain(piece) && !bare_crossover(piece, phrase[k]) && !location_part(piece) &&
                !(index_.idf.contains(std::string_view(piece)) && index_.idf.at(piece) >= unique)) {
                // The asked word is the whole the capability's name opens
                // with ("range of K for stability" of "Range of gain for
                // stability"), which this output is one end of: the
                // capability's headline result answers.
                const std::vector<std::string>& name = words_of(proc_.name);
                const bool whole =
                    !name.empty() && *reading_.target != proc_.primary &&
                    target_words.contains(std::string_view(name.front())) &&
                    std::any_of(proc_.outputs.begin(), proc_.outputs.end(),
                                [&](const OutputSpec& o) { return o.symbol == proc_.primary; }) &&
                    std::find(asked_terms().begin(), asked_terms().end(), name.front()) != asked_terms().end();
                if (whole) {
                    reading_.target = headline_output(proc_);
                    return;
                }
                // A time asked by "how long" whose sentence says the
                // qualifier of another time ("how long before the reading of
                // 1/(4s+1) settles": the settling time, where the bare word
                // fell to the rise time) asks that other time: this one is no
                // answer. Only the sentence that asks counts: a word of the
                // given values' context asks nothing.
                // Plain names: a lambda may not capture a structured binding.
                const std::pair<std::size_t, std::size_t> asking = request_span(T_);
                const std::size_t ask_from = asking.first;
                const std::size_t ask_to = asking.second;
                const auto asked_here = [&](const std::string& p) {
                    const std::string wanted = normalize_word(p);
                    for (std::size_t k = ask_from; k < ask_to && k < T_.size(); ++k)
                        if (T_[k].kind == TokenKind::word && normalize_word(remove_char(T_[k].lower, '\'')) == wanted)
                            return true;
                    return false;
                };
                bool asks_how_long = false;
                for (std::size_t k = ask_from; k + 1 < ask_to && k + 1 < T_.size(); ++k)
                    asks_how_long = asks_how_long || (T_[k].lower == "how" && T_[k + 1].lower == "long");
                const auto theirs = [&]() -> std::optional<std::string> {
                    if (!asks_how_long) return std::nullopt;
                    for (const OutputSpec& other : proc_.outputs) {
                        if (&other == out) continue;
                        const auto other_phrase = text_phrase(other.meaning);
                        const std::vector<std::string>& head = other_phrase->head;
                        if (head.size() < 2 || head.back() != phrase.back() || head.back() != "time") continue;
                        for (std::size_t q = 0; q + 1 < head.size(); ++q)
                            for (const std::string& p : hyphen_pieces(head[q]))
                                if (is_label_word(p) && !ordinary_word(p) &&
                                    !target_words.contains(std::string_view(p)) && heard(p) && asked_here(p))
                                    return p;
                    }
                    return std::nullopt;
                }();
                if (theirs) {
                    doubt("the result is the '" + piece + "' one, and the question says '" + *theirs +
                          "' of another result");
                    target_unsure_ = true;
                    return;
                }
                soft_doubt("the result is the '" + piece + "' one, which the question does not say");
                target_unsure_ = true;
                return;
            }
}

// "How much does 1/(2s+1) lag a 0.5 rad/s sine?", "how far does the
// reading lag behind?": the amount a response lags by is its phase, the one
// result in degrees whose meaning says the phase.
std::optional<std::string> CapabilityReader::lag_amount_output() const {
    bool asked = false;
    for (std::size_t k = 0; k + 3 < T_.size() && !asked; ++k) {
        if (T_[k].lower != "how" || (T_[k + 1].lower != "much" && T_[k + 1].lower != "far")) continue;
        const std::string_view aux = T_[k + 2].lower;
        if (aux != "does" && aux != "do" && aux != "will" && aux != "would") continue;
        for (std::size_t j = k + 3; j < T_.size() && !is_sentence_end(T_[j]); ++j)
            if (T_[j].lower == "lag" || T_[j].lower == "lags") asked = true;
    }
    if (!asked) return std::nullopt;
    const OutputSpec* found = nullptr;
    for (const OutputSpec& out : proc_.outputs)
        if (lower_case(out.symbol).ends_with("_deg") && lower_case(out.meaning).find("phase") != std::string::npos) {
            if (found) return std::nullopt;
            found = &out;
        }
    if (!found) return std::nullopt;
    return found->symbol;
}

// "K = 5, tau = 0.1 s, output at t = 0.2 s": the output written at a
// stated time, among the values, is what is asked: the one result whose
// meaning is the output at time t, with t placed. Other words of the
// question ("steady-state value and time constant") never make it the final
// value instead. "Step response at t = 0.5 s" names the capability, no
// result.
std::optional<std::string> CapabilityReader::output_at_stated_time() const {
    if (!placed_.contains(std::string_view("t"))) return std::nullopt;
    bool written = false;
    for (std::size_t k = 0; k + 4 < T_.size() && !written; ++k)
        written = T_[k].lower == "output" && T_[k + 1].lower == "at" && T_[k + 2].lower == "t" &&
                  T_[k + 3].text == "=" && T_[k + 4].kind == TokenKind::number;
    if (!written) return std::nullopt;
    const OutputSpec* found = nullptr;
    for (const OutputSpec& out : proc_.outputs)
        if (lower_case(out.meaning) == "output at time t") {
            if (found) return std::nullopt;
            found = &out;
        }
    if (!found) return std::nullopt;
    return found->symbol;
}

// The question asks when: a sentence opening with "when", or "how long",
// "how soon", "at what time", "after what time" in it.
bool CapabilityReader::asks_when() const {
    for (std::size_t k = 0; k < T_.size(); ++k) {
        const std::string_view w = T_[k].lower;
        const std::string_view next = k + 1 < T_.size() ? std::string_view(T_[k + 1].lower) : std::string_view();
        if (w == "when" && (k == 0 || is_sentence_end(T_[k - 1]) || T_[k - 1].text == ":")) return true;
        if (w == "how" && (next == "long" || next == "soon")) return true;
        if (w == "what" && next == "time" && k > 0 && (T_[k - 1].lower == "at" || T_[k - 1].lower == "after"))
            return true;
    }
    return false;
}

// "The peak of the step response", "how high is the peak": the peak asked
// with no word of a time is its value, which the peak time does not answer.
void CapabilityReader::peak_not_its_time() {
    const OutputSpec* out = target_output();
    if (!out || lower_case(out->meaning) != "peak time") return;
    static constexpr std::array<std::string_view, 20> kTimeWords = {
        "time", "times",  "when", "long", "soon",  "quickly", "fast",  "instant", "moment", "tp",
        "t_p",  "second", "sec",  "ms",   "reach", "reaches", "takes", "take",    "after",  "until"};
    bool peak = false;
    for (const Token& t : T_) {
        const std::string w = normalize_word(t.lower);
        if (among(w, kTimeWords) || among(t.lower, kTimeWords)) return;
        peak = peak || t.lower == "peak" || t.lower == "peaks";
    }
    if (peak) doubt("the question asks the peak, not the time it comes at");
}

// A question that asks an amount ("how much", "how far") naming no result,
// and closes with the unit it wants the amount in ("how much does
// 1/(0.5s+1) attenuate a 2 rad/s sine, in dB?", "how far from instability is
// L(s) in degrees?"), asks the one result written in that unit. "What is it
// in degrees?" asks of a thing named before, not an amount.
std::optional<std::string> CapabilityReader::closing_unit_output() const {
    std::size_t last = T_.size();
    while (last > 0 && is_sentence_end(T_[last - 1])) --last;
    if (last < 2 || T_[last - 2].lower != "in") return std::nullopt;
    std::size_t begin = last - 2;
    while (begin > 0 && !is_sentence_end(T_[begin - 1])) --begin;
    bool amount = false, pronoun = false;
    for (std::size_t k = begin; k < last; ++k) {
        amount = amount || (T_[k].lower == "how" && k + 1 < last &&
                            (T_[k + 1].lower == "much" || T_[k + 1].lower == "far" || T_[k + 1].lower == "close" ||
                             T_[k + 1].lower == "many"));
        pronoun = pronoun || T_[k].lower == "it" || T_[k].lower == "this" || T_[k].lower == "that" ||
                  T_[k].lower == "they" || T_[k].lower == "them";
    }
    if (!amount && pronoun) return std::nullopt;
    const std::string_view unit = T_[last - 1].lower;
    const std::string_view suffix = unit == "db" || unit == "decibels"                  ? "_db"
                                    : unit == "deg" || unit == "degrees" || unit == "°" ? "_deg"
                                                                                        : "";
    if (suffix.empty()) return std::nullopt;
    const OutputSpec* found = nullptr;
    for (const OutputSpec& out : proc_.outputs)
        if (lower_case(out.symbol).ends_with(suffix)) {
            if (found) return std::nullopt;
            found = &out;
        }
    if (!found) return std::nullopt;
    return found->symbol;
}

// Results named by the same last word of their meanings ("real part of z"
// and "imaginary part of z" by "part", the prior and posterior variances by
// "variance"), and one of them by a word of the question that the others'
// meanings lack ("real part", "prior variance"): that one is asked. Two
// results each with a word of their own said, or none, stay unchosen.
std::optional<std::string> CapabilityReader::part_of_named() {
    std::vector<const OutputSpec*> named;
    for (const OutputSpec& out : proc_.outputs) {
        const auto own = text_phrase(out.meaning);
        const std::vector<std::string>& head = own->head;
        const std::string last = head.empty() ? std::string() : normalize_word(head.back());
        if (!last.empty() && is_label_word(last) && said_with_qualifier(head, last)) named.push_back(&out);
    }
    if (named.size() < 2) return std::nullopt;
    const OutputSpec* chosen = nullptr;
    std::size_t count = 0;
    for (const OutputSpec* out : named) {
        const std::vector<std::string>& mine = words_of(out->meaning);
        const bool own_word = std::any_of(pieces().begin(), pieces().end(), [&](const std::string& w) {
            if (!is_label_word(w) || is_stop_word(w) || std::find(mine.begin(), mine.end(), w) == mine.end())
                return false;
            return std::none_of(named.begin(), named.end(), [&](const OutputSpec* other) {
                const std::vector<std::string>& theirs = words_of(other->meaning);
                return other != out && std::find(theirs.begin(), theirs.end(), w) != theirs.end();
            });
        });
        if (own_word && count++ == 0) chosen = out;
    }
    if (count != 1) return std::nullopt;
    return chosen->symbol;
}

// An asked word of an extreme ("the largest value the step response
// reaches", "maximum of the step response") that neither the primary
// result's meaning nor the capability's name holds: a headline that is a
// final or a DC value is no largest one.
std::optional<std::string> CapabilityReader::extreme_word_of_other() {
    static constexpr std::array<std::string_view, 13> kExtremes = {
        "largest",  "maximum", "max", "highest", "biggest", "greatest", "peak",
        "smallest", "minimum", "min", "lowest",  "maximal", "minimal"};
    WordSet own;
    for (const OutputSpec& out : proc_.outputs)
        if (out.symbol == proc_.primary)
            for (const std::string& w : words_of(out.meaning)) own.insert(w);
    // Only a headline that is a level the response ends at (a DC gain, a
    // final or steady value) is told from an extreme this way.
    if (!own.contains(std::string_view("dc")) && !own.contains(std::string_view("final")) &&
        !own.contains(std::string_view("steady")))
        return std::nullopt;
    for (const std::string& w : words_of(proc_.name)) own.insert(w);
    // A headline that is an extreme itself (a peak sensitivity asked as
    // "the maximum of the sensitivity") answers any word of one.
    const auto extreme = [&](std::string_view w) { return among(w, kExtremes); };
    if (std::any_of(own.begin(), own.end(), [&](const std::string& w) { return extreme(w); })) return std::nullopt;
    for (const std::string& w : asked_terms())
        if (extreme(w)) return w;
    return std::nullopt;
}

// An asked symbol written as a Greek letter or its name ("zeta", "ζ",
// "tau", "wn", "ωn") that other capabilities give as a result and this one
// neither takes nor gives: a closed loop asked for its zeta is not answered
// by its transfer function.
std::optional<std::string> CapabilityReader::greek_symbol_of_other() {
    static constexpr std::array<std::string_view, 12> kNames = {"zeta", "tau",    "sigma", "alpha", "beta", "theta",
                                                                "phi",  "lambda", "delta", "rho",   "mu",   "w"};
    // Its own symbols answer the letter with any subscript ("tau" of tau_cl).
    const auto own = [&](const std::string& key) {
        return std::any_of(proc_.outputs.begin(), proc_.outputs.end(),
                           [&](const OutputSpec& o) { return symbol_key(o.symbol).starts_with(key); }) ||
               std::any_of(proc_.inputs.begin(), proc_.inputs.end(),
                           [&](const InputSpec& in) { return symbol_key(in.symbol).starts_with(key); });
    };
    for (const std::string& w : asked_terms()) {
        const std::string key = symbol_key(w);
        // "w" alone is omega only with a subscript letter ("wn", "wd");
        // the other names stand alone or with a subscript ("tau_cl").
        const bool greek = std::any_of(kNames.begin(), kNames.end(), [&](std::string_view name) {
            return name == "w" ? (key.size() == 2 && key[0] == 'w' && key[1] >= 'a' && key[1] <= 'z' &&
                                  (w.starts_with("w") || w.starts_with("ω")))
                               : key.starts_with(name) && key.size() <= name.size() + 2;
        });
        if (!greek || own(key) || !index_.output_symbols.contains(std::string_view(normalize_word(key)))) continue;
        return w;
    }
    // The names these symbols are said by: "natural frequency" is wn and
    // "damping ratio" zeta.
    const std::vector<std::string>& terms = asked_terms();
    const auto said = [&](std::string_view a, std::string_view b) {
        for (std::size_t k = 0; k + 1 < terms.size(); ++k)
            if (terms[k] == a && terms[k + 1] == b) return true;
        return false;
    };
    if (said("natural", "frequency") && !own("wn")) return std::string("the natural frequency");
    if (said("damping", "ratio") && !own("zeta")) return std::string("the damping ratio");
    return std::nullopt;
}

// The first asked word that the meaning of a result other than the primary
// one holds, and neither the primary result's meaning nor its symbol does.
std::optional<std::string> CapabilityReader::word_of_other_result() {
    const OutputSpec* primary = nullptr;
    for (const OutputSpec& out : proc_.outputs)
        if (out.symbol == proc_.primary) primary = &out;
    if (!primary) return std::nullopt;
    // A choice among words ("overdamped, underdamped or critically
    // damped?") is read by the rules of choices.
    const auto [start, end] = request_span(T_);
    for (std::size_t k = start; k < end; ++k)
        if (T_[k].lower == "or") return std::nullopt;
    // The capability's name names it, not one of its results ("Routh table
    // of ...").
    WordSet own = word_set(words_of(primary->meaning));
    for (const std::string& w : words_of(proc_.name)) own.insert(w);
    for (const std::string& w : *text_words(replace_char(proc_.key, '_', ' '))) own.insert(w);
    for (const std::string& w : asked_terms()) {
        if (char_count(w) < 3 || is_stop_word(w) || own.contains(std::string_view(w)) ||
            names_symbol(w, primary->symbol))
            continue;
        for (const OutputSpec& out : proc_.outputs) {
            if (&out == primary) continue;
            const std::vector<std::string>& theirs = words_of(out.meaning);
            if (std::find(theirs.begin(), theirs.end(), w) != theirs.end()) return w;
        }
    }
    return std::nullopt;
}

// The asked words of the question, normalised, with their hyphen
// pieces; for a yes-or-no question its words.
const std::vector<std::string>& CapabilityReader::asked_terms() {
    if (asked_terms_) return *asked_terms_;
    // The question's alone: worked out once per question when these are its
    // tokens.
    ask_detail::QuestionFacts* facts = ask_detail::question_facts(T_);
    if (facts && facts->asked_terms) return *facts->asked_terms;
    std::vector<std::string> terms;
    std::vector<std::string> words = asked_words(T_);
    if (words.empty()) words = yes_no_words(T_);
    for (const std::string& w : words) {
        terms.push_back(normalize_word(w));
        if (w.find('-') != std::string::npos && !process_model_word(w))
            for (const std::string& piece : hyphen_pieces(w)) terms.push_back(piece);
    }
    if (facts) return *(facts->asked_terms = std::move(terms));
    asked_terms_ = std::move(terms);
    return *asked_terms_;
}

const OutputSpec* CapabilityReader::target_output() const {
    if (!reading_.target) return nullptr;
    for (const OutputSpec& out : proc_.outputs)
        if (out.symbol == *reading_.target) return &out;
    return nullptr;
}

// ---- A telling word of the question this capability does not mention ----

// A word that is an option of one of this procedure's choice inputs.
bool CapabilityReader::own_option(std::string_view w) const {
    for (const InputSpec& in : proc_.inputs)
        for (const std::string& option : in.choices)
            if (normalize_word(lower_case(option)) == w) return true;
    return false;
}

// A word that names one of this procedure's own inputs or outputs.
bool CapabilityReader::own_symbol(std::string_view w) const {
    // The word names one of the symbols as names_symbol tells, looked up in
    // the procedure's table of their keys: a word that is a key or its
    // normalised form, or one holding a Greek letter whose key is a key.
    if (w.empty()) return false;
    const ProcedureWords& table = words();
    if (table.symbol_names.contains(w)) return true;
    // A subscript after "_" ("T_p") and a Greek letter name the symbol
    // whose key the word's key is.
    if (w.find('_') == std::string_view::npos &&
        std::none_of(w.begin(), w.end(), [](char c) { return (c & 0x80) != 0; }))
        return false;
    return table.symbol_keys.contains(std::string_view(symbol_key(w)));
}

// A slash that writes no arithmetic: one between two words ("breakaway /
// break-in"), in the unit of a value ("c = 3 Ns/m") or beside a symbol of
// this capability, a form of its result ("b in b/(z - a)", "the zero
// (1/T)"). "x / y" of two symbols the capability lacks stays arithmetic.
bool CapabilityReader::slash_of_words(std::size_t k) const {
    if (T_[k].text != "/" || k == 0 || k + 1 >= T_.size()) return false;
    const Token& before = T_[k - 1];
    const Token& after = T_[k + 1];
    // The form is the asked result's when the result is named just before
    // it ("the zero (1/T)", "b in b/(z - a)"), maybe with a few words that
    // say what the form is ("b in the ZOH equivalent b/(z - a)"); "b of
    // b/(z - a)" read as asking a stays in doubt.
    const auto own = [&](const Token& t) { return t.kind == TokenKind::word && own_symbol(t.lower); };
    if ((own(before) || own(after)) && reading_.target) {
        std::size_t start = k - 1;
        while (start > 0 && !T_[start].space_before && T_[start - 1].text != "(") --start;
        std::size_t j = start;
        for (std::size_t skipped = 0; j > 0 && skipped < 6 && T_[j - 1].kind == TokenKind::word &&
                                      T_[j - 1].lower != "in" && T_[j - 1].lower != "of" && !own(T_[j - 1]);
             ++skipped)
            --j;
        const std::size_t words_start = j;
        while (j > 0 && (T_[j - 1].text == "(" || T_[j - 1].lower == "in" || T_[j - 1].lower == "of")) --j;
        if (j > 0 && j < words_start && T_[j - 1].kind == TokenKind::word &&
            names_symbol(normalize_word(T_[j - 1].lower), *reading_.target))
            return true;
    }
    if (reading_.written_system && output_over_input(k)) return true;
    if (before.kind != TokenKind::word || after.kind != TokenKind::word) return false;
    if (k >= 2 && T_[k - 2].kind == TokenKind::number) return true;
    // "dx/dt", "dy/dt": a derivative in the equation the question states.
    if (after.lower == "dt" && before.lower.size() >= 2 && before.lower[0] == 'd') return true;
    // The unit of a value a few tokens before: "-4 + 6j rad/s", "0.05 N·m/A".
    for (std::size_t j = k - 1; j-- > 0 && k - j <= 5;) {
        if (T_[j].kind != TokenKind::number) continue;
        // The imaginary unit may stand apart from its number ("6 j rad/s").
        const std::size_t at = j + 1 < k && (T_[j + 1].lower == "j" || T_[j + 1].lower == "i") ? j + 1 : j;
        const std::optional<UnitAfter> unit = read_unit_after(T_, at);
        if (unit && at + unit->count > k) return true;
        break;
    }
    return is_label_word(normalize_word(before.lower)) && is_label_word(normalize_word(after.lower));
}

// An operator on the right of an equation the question states in this
// capability's symbols ("dx/dt = a x + b u" of a capability that takes a
// and b): the model given, no arithmetic asked. Only symbols of one or two
// letters, numbers and operators stand between it and the "=" of its
// clause. An equation in symbols the capability lacks ("x1' = x1 + u" of a
// capability that takes matrices) is not read, and its operators stay.
bool CapabilityReader::stated_equation(std::size_t k) const {
    bool own = false;
    for (std::size_t j = k; j-- > 0;) {
        const Token& t = T_[j];
        if (t.text == "=") return own;
        own = own || (t.kind == TokenKind::word && own_symbol(t.lower));
        // A sample index written against its signal ("e[k-1]") is part of
        // the formula: "Δu[k] = q0 e[k] + q1 e[k-1] + q2 e[k-2]".
        const bool formula = t.kind == TokenKind::number || (t.kind == TokenKind::word && char_count(t.text) <= 2) ||
                             is_symbol(t, "+-*/^()[]'") || (t.kind == TokenKind::list && !t.space_before);
        if (!formula) return false;
    }
    return false;
}

// An operator on the right of "X = ..." where X names the asked result
// ("W_o = ∫ e^{Aᵀt}·Cᵀ·C·e^{At} dt?", "K = 1/|G(s0)| at s0 = ..."): the
// question writes out the definition of the result it asks, and its
// operators ask no other arithmetic. Only formula text (numbers, operators,
// brackets and symbols of a few letters) stands between the "=" and the
// operator, and X opens its clause: "Kp + X = ..." defines no X.
bool CapabilityReader::definition_of_target(std::size_t k) const {
    if (!reading_.target) return false;
    const auto formula = [&](const Token& t) {
        if (t.kind == TokenKind::number || t.kind == TokenKind::list) return true;
        // "At" of "e^{At}" is a symbol, no preposition.
        if (t.kind == TokenKind::word)
            return char_count(t.text) <= 4 && (!is_stop_word(normalize_word(t.lower)) || t.text != t.lower);
        return t.kind == TokenKind::symbol && !is_symbol(t, ",;:?!.") && !is_sentence_end(t);
    };
    for (std::size_t j = k; j-- > 0;) {
        const Token& t = T_[j];
        if (t.text == "=") {
            if (j == 0 || T_[j - 1].kind != TokenKind::word) return false;
            const std::string x = normalize_word(T_[j - 1].lower);
            if (!names_symbol(x, *reading_.target) && symbol_key(x) != symbol_key(*reading_.target)) return false;
            return j == 1 || !formula(T_[j - 2]) || is_symbol(T_[j - 2], "([");
        }
        if (!formula(t)) return false;
    }
    return false;
}

// "the sensor gives y = x1 + x3, so C = [1 0 1]": an output equation in the
// states, with coefficients of one, that the output row C placed writes
// again. Its operators state the model, no arithmetic asked; an equation
// that disagrees with C keeps them.
bool CapabilityReader::output_row_restated(std::size_t k) const {
    const auto state_index = [&](const Token& t) -> std::size_t {
        if (t.kind != TokenKind::word || t.lower.size() < 2 || t.lower[0] != 'x') return 0;
        std::size_t at = t.lower[1] == '_' ? 2 : 1;
        if (at >= t.lower.size() || t.lower.size() - at > 2) return 0;
        std::size_t n = 0;
        for (; at < t.lower.size(); ++at) {
            if (t.lower[at] < '0' || t.lower[at] > '9') return 0;
            n = n * 10 + static_cast<std::size_t>(t.lower[at] - '0');
        }
        return n;
    };
    const auto term_token = [&](const Token& t) { return state_index(t) > 0 || is_symbol(t, "+-"); };
    std::size_t eq = k;
    while (eq > 0 && term_token(T_[eq - 1])) --eq;
    if (eq < 2 || T_[eq - 1].text != "=" || T_[eq - 2].lower != "y") return false;
    std::vector<double> row;
    double sign = 1.0;
    for (std::size_t j = eq; j < T_.size() && term_token(T_[j]); ++j) {
        if (is_symbol(T_[j], "+-")) {
            sign = T_[j].text == "-" ? -1.0 : 1.0;
            continue;
        }
        const std::size_t i = state_index(T_[j]);
        if (row.size() < i) row.resize(i, 0.0);
        if (row[i - 1] != 0.0) return false;
        row[i - 1] = sign;
        sign = 1.0;
    }
    const auto placed =
        std::find_if(reading_.placed.begin(), reading_.placed.end(), [](const auto& p) { return p.first == "C"; });
    if (placed == reading_.placed.end() || row.empty()) return false;
    json::Value c = input_value_json(placed->second);
    if (c.is_array() && c.items().size() == 1 && c.items()[0].is_array()) c = c.items()[0];
    if (!c.is_array() || c.items().size() < row.size()) return false;
    row.resize(c.items().size(), 0.0);
    for (std::size_t i = 0; i < row.size(); ++i)
        if (!c.items()[i].is_number() || std::stod(c.items()[i].number_text()) != row[i]) return false;
    return true;
}

// "denominator of G1·G2", "numerator of G₁ + G₂": an operator between two
// blocks (a capital letter with its number) combines them as a result's
// meaning writes it (a product "G1 G2", a sum "G1 + G2"): it names what the
// result is of. The other combination ("G1 + G2" of a cascade) stays a
// word this capability does not mention.
bool CapabilityReader::blocks_combined_as_written(std::size_t k) const {
    if (k == 0 || k + 1 >= T_.size()) return false;
    if (!block_symbol(T_[k - 1].text) || !block_symbol(T_[k + 1].text)) return false;
    if (T_[k].text == "*") return combination_written(proc_, "product");
    if (T_[k].text == "+") return combination_written(proc_, "plus");
    return false;
}

// An operator joining two words without spaces ("predict+update",
// "breakaway/break-in"): one name of a step or a thing, no arithmetic. Two
// symbols ("Kp/Ki", "Kp+Ki") stay arithmetic.
bool CapabilityReader::words_joined(std::size_t k) const {
    if (k == 0 || k + 1 >= T_.size() || T_[k].space_before || T_[k + 1].space_before) return false;
    const auto word = [&](const Token& t) {
        if (t.kind != TokenKind::word || char_count(t.text) < 4 || own_symbol(t.lower)) return false;
        const std::string w = normalize_word(t.lower);
        return is_label_word(w) && !is_stop_word(w);
    };
    return word(T_[k - 1]) && word(T_[k + 1]);
}

// A form written without spaces around an operator, as the meaning of the
// asked result writes it ("the modulus margin 1/Ms" of "modulus margin
// 1/Ms"), names that result; it asks no operation.
bool CapabilityReader::form_of_meaning(std::size_t k) const {
    // Punctuation and brackets around the form are none of it ("1/Ms?",
    // "(1/Ms)").
    const auto part = [&](std::size_t j) { return !is_symbol(T_[j], "?,.;:!()"); };
    std::size_t start = k;
    while (start > 0 && !T_[start].space_before && part(start - 1)) --start;
    std::size_t end = k + 1;
    while (end < T_.size() && !T_[end].space_before && part(end)) ++end;
    if (start == k || end == k + 1) return false;
    // The form holds a value's symbol; a unit ("in rad/s") is none.
    bool symbol = false;
    for (std::size_t j = start; j < end; ++j)
        symbol = symbol || (T_[j].kind == TokenKind::word && own_symbol(T_[j].lower));
    if (!symbol) return false;
    std::string form;
    for (std::size_t j = start; j < end; ++j) form += T_[j].lower;
    const auto holds = [&](const std::string& meaning) {
        const std::string lower = lower_case(meaning);
        for (std::size_t at = lower.find(form); at != std::string::npos; at = lower.find(form, at + 1)) {
            const std::size_t after = at + form.size();
            const bool starts = at == 0 || lower[at - 1] == ' ' || lower[at - 1] == '(';
            const bool ends =
                after == lower.size() || lower[after] == ' ' || lower[after] == ')' || lower[after] == ',';
            if (starts && ends) return true;
        }
        return false;
    };
    // Only the asked result's meaning: a form of another value beside an
    // asked result ("where's the zero (1/T)" read as asking alpha) stays in
    // doubt.
    const OutputSpec* out = target_output();
    return out && holds(out->meaning);
}

// A bar of a symbol written between bars ("|z|"), the modulus of it that
// the asked result's meaning writes as "abs(z)" or "|z|": it names that
// result and asks no operation.
bool CapabilityReader::modulus_of_target(std::size_t k) const {
    if (T_[k].text != "|") return false;
    std::size_t open = k;
    if (!bars_around_word(T_, open)) {
        if (k < 2 || !bars_around_word(T_, k - 2)) return false;
        open = k - 2;
    }
    const OutputSpec* out = target_output();
    return out && meaning_writes_modulus(out->meaning, T_[open + 1].lower);
}

// The operator is inside the unit the result is asked in, which is the
// unit the result comes in ("the bandwidth in rad/s"); another unit ("in
// deg/s") keeps its doubt, as no value is converted for it.
bool CapabilityReader::asked_unit(std::size_t k) const {
    const OutputSpec* out = target_output();
    if (!out) return false;
    for (std::size_t j = k; j-- > 0 && k - j <= 7;) {
        // "in rad/s", and "how many rad/s per volt", which counts in it.
        const bool how_many = T_[j].lower == "many" && j > 0 && T_[j - 1].lower == "how";
        if (T_[j].lower != "in" && !how_many) continue;
        // A count's unit is read on through its words ("per volt").
        std::optional<UnitAfter> unit = how_many ? stated_unit_after(T_, j) : read_unit_after(T_, j);
        // "how many rad/s do I get per volt": the count's unit goes on
        // after the words of its verb.
        if (how_many && unit && k <= j + unit->count) {
            std::size_t per = j + unit->count + 1;
            while (per < T_.size() && per < j + unit->count + 5 && T_[per].kind == TokenKind::word &&
                   T_[per].lower != "per" && !read_written_unit(T_[per].text))
                ++per;
            if (per + 1 < T_.size() && T_[per].lower == "per" && per > j + unit->count + 1)
                if (const auto whole = read_written_unit(unit->text + " per " + T_[per + 1].text))
                    unit = UnitAfter{whole->text, whole->unit, unit->count};
        }
        if (!unit || j + unit->count < k) return false;
        const std::optional<InputUnit> own = output_unit(*out);
        return own && own->unit == unit->unit;
    }
    return false;
}

// The "/" of a unit written in brackets, as a table heading or a form's
// label writes it ("at what frequency (rad/s)", "speed per volt (rad/s per
// V)"): the brackets hold units alone, with "per" between them, so the
// slash divides units and asks no division.
bool CapabilityReader::bracketed_unit(std::size_t k) const {
    std::size_t open = k;
    for (std::size_t j = k; j-- > 0 && k - j <= 4;) {
        if (is_symbol(T_[j], ")")) return false;
        if (is_symbol(T_[j], "(")) {
            open = j;
            break;
        }
    }
    if (open == k) return false;
    std::size_t last = open;  // the last token read as a unit
    for (bool first = true;; first = false) {
        std::size_t from = last;
        if (!first) {
            if (last + 1 >= T_.size() || T_[last + 1].lower != "per") break;
            from = last + 1;
        }
        const std::optional<UnitAfter> unit = read_unit_after(T_, from);
        if (!unit) return false;
        last = from + unit->count;
    }
    return last > open && k <= last && last + 1 < T_.size() && is_symbol(T_[last + 1], ")");
}

// The unit a result comes in, read from its kind and meaning as an input's
// would be.
std::optional<InputUnit> CapabilityReader::output_unit(const OutputSpec& out) const {
    InputSpec as_value;
    as_value.symbol = out.symbol;
    as_value.kind = out.kind;
    as_value.meaning = out.meaning;
    return input_unit(as_value, model_.kinds);
}

// The unit the asked part of the question wants the result in ("the
// bandwidth in Hz", "in ms"), as written, with the unit the result comes
// in, when the two differ: no value is converted for the asked one, and the
// number in the result's own unit is no answer in the other. Nothing when
// the result has no unit of its own (a ratio, a level in dB is named by its
// own result) or the units agree ("in rad/sec", "in degrees" of a phase in
// degrees). A unit that goes on ("in rad/s per V") is a compound this
// check does not weigh.
std::optional<std::pair<std::string, std::string>> CapabilityReader::unit_asked_otherwise(const OutputSpec& out) const {
    const std::optional<InputUnit> own = output_unit(out);
    if (!own) {
        // A ratio with no unit ("DC gain G(0)") asked "in dB" is asked in
        // decibels, which it is not given in.
        if (out.meaning.find("dB") != std::string::npos) return std::nullopt;
        for (std::size_t j = 0; j + 1 < T_.size(); ++j)
            if (T_[j].lower == "in" && (T_[j + 1].lower == "db" || T_[j + 1].lower.starts_with("decibel")))
                return std::pair(T_[j + 1].text, std::string("no unit (a plain ratio)"));
        return std::nullopt;
    }
    const auto [from, to] = asked_range(T_);
    for (std::size_t j = from; j < to && j < T_.size(); ++j) {
        if (T_[j].lower != "in") continue;
        const std::optional<UnitAfter> unit = read_unit_after(T_, j);
        if (!unit) continue;
        const std::size_t after = j + 1 + unit->count;
        if (after < T_.size() && (T_[after].lower == "per" || is_symbol(T_[after], "/"))) continue;
        if (own->unit != unit->unit) return std::pair(unit->text, own->text);
    }
    return std::nullopt;
}

// An acronym that says what the question is about and no capability of
// the model: one no capability holds ("an MCU"), or one that qualifies a
// noun no capability holds ("a DC motor"). It is no telling word unless
// it is asked.
bool CapabilityReader::context_acronym(std::size_t k) const {
    const std::string w = normalize_word(T_[k].lower);
    const auto [from, to] = asked_range(T_);
    if (k >= from && k < to) return false;
    if (!index_.idf.contains(std::string_view(w))) return true;
    if (k + 1 >= T_.size() || T_[k + 1].kind != TokenKind::word || T_[k + 1].space_before == false) return false;
    const std::string next = normalize_word(T_[k + 1].lower);
    return is_label_word(next) && !ordinary_word(next) && !index_.idf.contains(std::string_view(next));
}

// An acronym that names the kind of thing the question is about ("a DC
// motor whose plant is 3/(0.5s+1)", "a PI-type compensator (s+2)/s") and
// gives none of the inputs of the capabilities whose key holds it: no
// value is written by the name of one of their inputs this capability
// lacks. It is no telling word unless it is asked.
bool CapabilityReader::acronym_of_context(std::size_t k, std::string_view w) const {
    const auto [from, to] = asked_range(T_);
    if (k >= from && k < to) return false;
    // It qualifies a noun ("DC motor", "PI-type"); "LQR:" alone names a topic.
    const bool qualifies = T_[k].text.find('-') != std::string::npos ||
                           (k + 1 < T_.size() && T_[k + 1].kind == TokenKind::word && T_[k + 1].space_before);
    if (!qualifies) return false;
    for (const ProcedureSpec& other : model_.procedures) {
        if (other.key == proc_.key) continue;
        const auto key_words = text_words(replace_char(other.key, '_', ' '));
        if (std::find(key_words->begin(), key_words->end(), w) == key_words->end()) continue;
        for (std::size_t q = 0; q + 1 < T_.size(); ++q) {
            if (T_[q].kind != TokenKind::word || (T_[q + 1].text != "=" && T_[q + 1].text != ":")) continue;
            const std::string name = normalize_word(T_[q].lower);
            if (own_symbol(name)) continue;
            if (std::any_of(other.inputs.begin(), other.inputs.end(),
                            [&](const InputSpec& in) { return names_symbol(name, in.symbol); }))
                return false;
        }
    }
    return true;
}

// Capital letters written together in a formula, each a symbol of this
// capability ("A - BK", "A-LC", "(A - BK)"): a product of its own matrices,
// no word. A letter that is no symbol of the capability ("A - BF") keeps
// the word foreign.
bool CapabilityReader::product_of_own_symbols(std::size_t k) const {
    const Token& t = T_[k];
    // Two capitals or more, each an ASCII one: read byte by byte.
    if (t.kind != TokenKind::word || t.text.size() < 2 ||
        !std::all_of(t.text.begin(), t.text.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        return false;
    for (char c : t.text)
        if (!own_symbol(std::string(1, static_cast<char>(c - 'A' + 'a')))) return false;
    const auto operator_token = [&](std::size_t j) {
        return T_[j].kind == TokenKind::symbol &&
               std::string_view("-+=*()").find(T_[j].text) != std::string_view::npos && T_[j].text.size() == 1;
    };
    return (k > 0 && operator_token(k - 1)) || (k + 1 < T_.size() && operator_token(k + 1));
}

// "imaginary" at k names the axis a locus or a plot crosses ("where does
// the locus cross the imaginary axis", "the imaginary-axis crossing"): the
// boundary of stability, which a capability that finds points on the real
// axis does not answer.
namespace {
bool crossed_axis(std::span<const Token> tokens, std::size_t k) {
    const auto crossing = [](std::string_view w) {
        return w.starts_with("cross") || w.starts_with("intersect") || w == "meet" || w == "meets" || w == "hit" ||
               w == "hits" || w.starts_with("reach") || w == "touch" || w == "touches" || w == "enter" || w == "enters";
    };
    std::size_t axis = k;
    if (!tokens[k].lower.ends_with("-axis")) {
        axis = k + 1;
        if (axis < tokens.size() && is_symbol(tokens[axis], "-")) ++axis;
        if (axis >= tokens.size() || tokens[axis].lower != "axis") return false;
    }
    if (axis + 1 < tokens.size() && crossing(tokens[axis + 1].lower)) return true;
    for (std::size_t j = k; j-- > 0 && k - j <= 3;)
        if (crossing(tokens[j].lower)) return true;
    return false;
}
}  // namespace

void CapabilityReader::foreign_words() {
    const auto at = index_.positions.find(std::string_view(proc_.key));
    if (at == index_.positions.end()) return;
    const std::optional<std::size_t> entry = at->second;
    // A word the entry holds in another form ("percentage" of
    // "percent") or an option of an input ("PI") is no foreign word.
    auto lacks = [&](std::string_view w) {
        if (entry_has_word(index_.entries, *entry, w) || own_option(w)) return false;
        if (combination_written(proc_, w)) return false;
        // A word that names an input by another of its names ("delay" of
        // a dead time, "initial" of the estimate a filter step starts from).
        for (const WordSet& input : words().input_words)
            if (input.contains(w)) return false;
        // A PI or PD controller is a PID one with a gain at zero.
        if ((w == "pi" || w == "pd") && entry_has_word(index_.entries, *entry, "pid")) return false;
        // Tuning a controller designs it ("design a P controller by
        // Ziegler-Nichols").
        if (w == normalize_word("design") && entry_has_word(index_.entries, *entry, normalize_word("tuning")))
            return false;
        // The eigenvalues of a state matrix are its poles, and placing
        // poles designs a gain whose poles are those of the observer's
        // error.
        if (w == "eigenvalue" && entry_has_word(index_.entries, *entry, "pole")) return false;
        if (w == "design" && entry_has_word(index_.entries, *entry, "placement")) return false;
        if (w == "error" && entry_has_word(index_.entries, *entry, "observer")) return false;
        // "tf" is the short name of a transfer function.
        if (w == "tf" && entry_has_word(index_.entries, *entry, "transfer") &&
            entry_has_word(index_.entries, *entry, "function"))
            return false;
        // A verb the entry holds in another form ("add" of "phase added").
        for (std::string_view ending : {"ed", "d", "s", "ing"})
            if (char_count(w) >= 3 && entry_has_word(index_.entries, *entry, std::string(w) + std::string(ending)))
                return false;
        if (char_count(w) < 5) return true;
        // The word without its ending opens a word of the entry: "discrete"
        // of "discretization", "sampled" of "sampling".
        const std::string_view stem = word_stem(w);
        for (const IndexField& f : index_.entries[*entry].fields)
            for (const std::string& u : f.words) {
                const std::string_view shorter = u.size() < w.size() ? std::string_view(u) : w;
                const std::string_view longer = u.size() < w.size() ? w : std::string_view(u);
                if (char_count(shorter) >= 5 && longer.starts_with(shorter)) return false;
                if (char_count(stem) >= 5 && std::string_view(u).starts_with(stem)) return false;
            }
        return true;
    };
    // A tuning rule or a discretization called by a name no capability
    // here uses ("Tyreus-Luyben PI", "matched pole-zero", "the position
    // form with trapezoidal integration") asks another method, however
    // well its values fit this one's inputs.
    static constexpr std::array<std::string_view, 11> kMethodRoots = {"tyreus",  "luyben",   "pessen", "chien",
                                                                      "hrones",  "reswick",  "amigo",  "trapezoid",
                                                                      "matched", "position", "impulse"};
    if (std::any_of(T_.begin(), T_.end(), [](const Token& t) {
            return t.kind == TokenKind::word &&
                   std::any_of(kMethodRoots.begin(), kMethodRoots.end(),
                               [&](std::string_view r) { return t.lower.find(r) != std::string::npos; });
        })) {
        std::vector<std::string> pieces;
        for (const Token& t : T_)
            if (t.kind == TokenKind::word)
                for (std::string_view piece : split_text(t.lower, '-')) pieces.push_back(normalize_word(piece));
        static constexpr std::array<std::string_view, 7> kRuleNames = {"tyreus", "luyben",  "pessen", "chien",
                                                                       "hrones", "reswick", "amigo"};
        const bool bilinear =
            entry_has_word(index_.entries, *entry, "tustin") || entry_has_word(index_.entries, *entry, "bilinear");
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            const std::string& w = pieces[k];
            const std::string_view next = k + 1 < pieces.size() ? std::string_view(pieces[k + 1]) : std::string_view();
            const bool method = among(w, kRuleNames) || (w == "trapezoidal" && !bilinear) ||
                                (w == "matched" && (next.starts_with("pole") || next == "zero")) ||
                                (w == "position" && (next == "form" || next == "algorithm")) ||
                                (w == "impulse" && next.starts_with("invarian"));
            // "position" is read whole: its stem opens words such as "positive".
            const bool own = w == "position" ? entry_has_word(index_.entries, *entry, "position") : !lacks(w);
            if (method && !own) {
                doubt("the question names a method by '" + w + "', which this capability does not use");
                return;
            }
        }
    }
    std::optional<std::string> found;
    for (std::size_t k = 0; k < T_.size(); ++k) {
        const Token& t = T_[k];
        if (used_[k] || !capital_token(t, true) || context_acronym(k) || product_of_own_symbols(k)) continue;
        std::string w = normalize_word(t.lower);
        if (index_.idf.contains(std::string_view(w)) && lacks(w) && !acronym_of_context(k, w)) {
            found = std::move(w);
            break;
        }
    }
    if (!found) {
        const auto [start, end] = request_span(T_);
        for (std::size_t k = start; k < end && !found; ++k) {
            const Token& t = T_[k];
            // Values, their units and expressions are read already.
            if (used_[k]) continue;
            if (is_symbol(t, "/+*|")) {
                if (!slash_of_words(k) && !form_of_meaning(k) && !modulus_of_target(k) && !asked_unit(k) &&
                    !bracketed_unit(k) && !stated_equation(k) && !words_joined(k) && !definition_of_target(k) &&
                    !output_row_restated(k) && !blocks_combined_as_written(k) && lacks(t.text))
                    found = t.text;
                continue;
            }
            if (t.kind != TokenKind::word || product_of_own_symbols(k)) continue;
            // "FOPDT" names the model a capability that takes a dead time
            // and a time constant tunes or steps: its words are the
            // capability's own.
            if (process_model_word(t.lower) && takes_delayed_lag()) continue;
            // A "reaction curve" is the step test such a model is read from.
            if (t.lower == "reaction" && k + 1 < T_.size() && normalize_word(T_[k + 1].lower) == "curve" &&
                takes_delayed_lag())
                continue;
            const bool capitals = capital_token(t, false) && !context_acronym(k);
            const std::vector<std::string_view> written = split_text(t.text, '-');
            std::size_t at = 0;
            for (std::string_view piece : split_text(t.lower, '-')) {
                // Compared as a view: its comparisons with the words below check the
                // length first.
                const std::string piece_word = normalize_word(remove_char(piece, '\''));
                const std::string_view w = piece_word;
                // "DC" of "a DC motor", "PI" of "a PI-type compensator":
                // an acronym, maybe said as context.
                const bool acronym_piece =
                    at < written.size() &&
                    std::all_of(written[at].begin(), written[at].end(), [](char c) { return c >= 'A' && c <= 'Z'; }) &&
                    written[at].size() >= 2;
                ++at;
                if (is_stop_word(w) || char_count(w) < 2 || own_symbol(w) || ordinary_word(w)) continue;
                if (w == "half" && half_of_plane(T_, k)) continue;
                // "a double integrator": a count of the noun after it.
                if ((w == "double" || w == "triple") && counted_noun_at(T_, k + 1)) continue;
                // "the roots are -2 ± 3j", "roots of s^2 + 2s + 5": the
                // roots of the polynomial or pair this reading placed,
                // never the arithmetic root; the plural names no root
                // locus either.
                if (w == "root" && remove_char(piece, '\'') == "roots" && !placed_.empty()) continue;
                // "the standard second-order system" describes the system
                // every second-order capability takes, no standard form.
                if (w == "standard" && k + 1 < T_.size() && order_word(T_[k + 1].lower)) continue;
                // "the point where the asymptotes cross" says a place.
                if (place_before_clause(T_, k)) continue;
                // A step or bump test is the experiment that records a
                // step response, no stability test; the other words of the
                // setting say how the data were got.
                if (setting_word(w)) continue;
                if (k > 0 && T_[k - 1].kind == TokenKind::word && machine_part_word(normalize_word(T_[k - 1].lower)))
                    continue;
                // "bring the state to zero", "the error decays to zero": a
                // level the signal reaches, no zero of a transfer function.
                if (w == "zero" && k > 0 && (T_[k - 1].lower == "to" || T_[k - 1].lower == "towards")) continue;
                // The poles and zeros that write the transfer function this
                // capability takes ("zeros at -1, poles at 0 and -2, gain
                // 10", "no zeros") give its values, not a result asked.
                if ((w == "pole" || w == "zero") && roots_formed_ &&
                    ((k > 0 && T_[k - 1].lower == "no") ||
                     std::any_of(root_groups().begin(), root_groups().end(),
                                 [&](const RootGroup& g) { return g.begin <= k && k < g.end; })))
                    continue;
                // "a first-order lag" is a first-order system, not a
                // lag compensator.
                // "a transport lag" is a dead time, no compensator either.
                // "the lag 4/(0.25s + 1)" names the system written after it.
                if (w == "lag" &&
                    ((k > 0 && (T_[k - 1].lower.ends_with("order") || T_[k - 1].lower.starts_with("transport"))) ||
                     (k + 1 < T_.size() && (T_[k + 1].kind == TokenKind::number || T_[k + 1].text == "("))))
                    continue;
                // "two lags in series", "three first-order lags in cascade":
                // lags counted or chained make up the plant, no compensator.
                if (w == "lag" && t.lower == "lags" &&
                    ((k > 0 && (T_[k - 1].lower == "two" || T_[k - 1].lower == "three" || T_[k - 1].lower == "both" ||
                                T_[k - 1].lower == "identical")) ||
                     (k + 2 < T_.size() && T_[k + 1].lower == "in" &&
                      (T_[k + 2].lower == "series" || T_[k + 2].lower == "cascade"))))
                    continue;
                if ((t.lower == "series" || t.lower == "cascade") && k >= 2 && T_[k - 1].lower == "in" &&
                    T_[k - 2].lower == "lags")
                    continue;
                // "the first overshoot was 12 mm": an overshoot is a peak
                // measured from the final value, which a capability that
                // takes peaks reads.
                if (w == "overshoot" && takes_peaks()) continue;
                // "what temperature rise do we see at t = 6 min", "how much
                // has it risen": the change of the output, which a step
                // response gives; "rise time" stays a time.
                if ((t.lower == "rise" || t.lower == "risen" || t.lower == "rose") && gives_response_at_time() &&
                    !(k + 1 < T_.size() && T_[k + 1].lower.starts_with("time")))
                    continue;
                // "the peak overshoot", "Mp": the overshoot is measured at
                // the peak, so a capability of the overshoot reads it.
                if (w == "peak" && k + 1 < T_.size() && T_[k + 1].lower.starts_with("overshoot") && !lacks("overshoot"))
                    continue;
                // "how much phase does it add?": an arithmetic verb after its
                // subject says what the system does, not an operation asked.
                // So does one after that subject and a modal ("how much
                // lead it can add", "what they would add").
                const auto subject_at = [&](std::size_t j) { return T_[j].lower == "it" || T_[j].lower == "they"; };
                const auto modal_at = [&](std::size_t j) {
                    return T_[j].lower == "can" || T_[j].lower == "could" || T_[j].lower == "will" ||
                           T_[j].lower == "would";
                };
                if ((w == "add" || w == "subtract" || w == "multiply" || w == "divide" || w == "double") && k > 0 &&
                    (subject_at(k - 1) || (k > 1 && modal_at(k - 1) && subject_at(k - 2))))
                    continue;
                // "the coefficient that multiplies e[k-1]", "which coefficient
                // multiplies e[k-2]": the verb of the asked result's own noun
                // says what the result multiplies, no operation asked.
                if (w == "multiply" && k > 0) {
                    std::size_t noun = k - 1;
                    if (noun > 0 && (T_[noun].lower == "that" || T_[noun].lower == "which")) --noun;
                    const OutputSpec* out = target_output();
                    // "what multiplies e[k-1]?": the verb's object is what the
                    // asked result's meaning says it is the coefficient of.
                    if (out && k + 2 < T_.size() && T_[k + 2].kind == TokenKind::list && !T_[k + 2].space_before &&
                        out->meaning.ends_with(" " + T_[k + 1].text + T_[k + 2].text))
                        continue;
                    if (out && T_[noun].kind == TokenKind::word) {
                        const std::vector<std::string>& meaning = words_of(out->meaning);
                        if (std::find(meaning.begin(), meaning.end(), normalize_word(T_[noun].lower)) != meaning.end())
                            continue;
                    }
                }
                // The phase a network adds is its phase lead ("the most phase
                // (s+2)/(s+18) can add"): a capability of a lead reads it.
                if (w == "add" && !lacks("lead") &&
                    std::any_of(T_.begin(), T_.end(), [](const Token& p) { return p.lower == "phase"; }))
                    continue;
                // "the 28.3 % point", "the point -1", "what does that
                // overshoot point to": a place on a curve or in the plane
                // written with its number, or the verb, no test point.
                if (w == "point" &&
                    ((k > 0 && (T_[k - 1].kind == TokenKind::number || T_[k - 1].text == "%")) ||
                     (k + 1 < T_.size() && (T_[k + 1].kind == TokenKind::number || T_[k + 1].text == "-" ||
                                            T_[k + 1].text == "−" || T_[k + 1].lower == "to"))))
                    continue;
                // Where the root locus crosses the imaginary axis is the
                // j-omega crossing of the loop gain: "root" and "locus" name
                // the method of a capability whose name says that crossing.
                if ((w == "root" || w == "locus") && lower_case(proc_.name).find("crossing") != std::string::npos &&
                    std::any_of(T_.begin(), T_.end(), [](const Token& p) {
                        return p.lower == "imaginary" || p.lower == "j-omega" || p.lower == "jw-axis";
                    }))
                    continue;
                // A rare word tells only when it is a word of another
                // capability's key ("system", "unit", "criterion" are
                // none).
                // Crossing into the right half plane is the same boundary.
                const bool into_right_half =
                    w == "right" && k + 2 < T_.size() && T_[k + 1].lower == "half" &&
                    T_[k + 2].lower.starts_with("plane") && k >= 2 &&
                    (T_[k - 1].lower == "into" || T_[k - 1].lower == "the") &&
                    std::any_of(T_.begin(), T_.begin() + static_cast<std::ptrdiff_t>(k), [](const Token& p) {
                        return p.lower.starts_with("cross") || p.lower.starts_with("enter");
                    });
                const bool telling = capitals || is_operation_word(w) ||
                                     (rare(w) && index_.key_words.contains(std::string_view(w))) ||
                                     (w == "imaginary" && crossed_axis(T_, k)) || into_right_half;
                if (telling && lacks(w) && !(acronym_piece && acronym_of_context(k, w))) {
                    found = piece_word;
                    break;
                }
            }
        }
    }
    if (found) {
        doubt("the question asks about '" + *found + "', which this capability does not mention");
        return;
    }
    // "what weight does e[k] get?": the error at a sample, asked, is no word
    // of a capability whose values and results write no such error.
    {
        const auto [start, end] = request_span(T_);
        for (std::size_t k = start; k + 1 < end && k + 1 < T_.size(); ++k) {
            const Token& list = T_[k + 1];
            if (T_[k].lower != "e" || list.kind != TokenKind::list || list.space_before || list.text.size() < 3 ||
                (list.text[1] != 'k' && list.text[1] != 'n'))
                continue;
            const auto writes_error = [](const std::string& meaning) {
                return meaning.find("e[") != std::string::npos;
            };
            if (std::any_of(proc_.outputs.begin(), proc_.outputs.end(),
                            [&](const OutputSpec& o) { return writes_error(o.meaning); }) ||
                std::any_of(proc_.inputs.begin(), proc_.inputs.end(),
                            [&](const InputSpec& in) { return writes_error(in.meaning); }))
                break;
            doubt("the question asks about e" + list.text + ", which this capability does not mention");
            return;
        }
    }
    // Two blocks combined otherwise than the results' meanings combine
    // them ("numerator of G1*G2" of a sum of blocks) ask another
    // combination, however the operator was read.
    for (std::size_t k = 1; k + 1 < T_.size(); ++k) {
        if (!is_symbol(T_[k], "*+") || !block_symbol(T_[k - 1].text) || !block_symbol(T_[k + 1].text)) continue;
        const bool sum = combination_written(proc_, "plus"), product = combination_written(proc_, "product");
        if (sum == product) return;
        if ((T_[k].text == "*" && !product) || (T_[k].text == "+" && !sum)) {
            doubt("the question asks about '" + T_[k].text + "', which this capability does not mention");
            return;
        }
    }
}

// The capability tunes a controller of a type it takes: an input named
// "controller" with choices (P, PI, PID).
bool CapabilityReader::tunes_controller() const {
    return std::any_of(proc_.inputs.begin(), proc_.inputs.end(),
                       [](const InputSpec& in) { return in.symbol == "controller" && !in.choices.empty(); });
}

// The capability takes the peaks of a response: an input whose meaning
// says "peak".
bool CapabilityReader::takes_peaks() {
    return std::any_of(proc_.inputs.begin(), proc_.inputs.end(), [&](const InputSpec& in) {
        const std::vector<std::string>& words = words_of(in.meaning);
        return std::find(words.begin(), words.end(), "peak") != words.end();
    });
}

// A result that is the output at a time the question gives ("output at
// time t" of a step response at t).
bool CapabilityReader::gives_response_at_time() {
    const bool at_time =
        std::any_of(proc_.inputs.begin(), proc_.inputs.end(), [](const InputSpec& in) { return in.symbol == "t"; });
    return at_time && std::any_of(proc_.outputs.begin(), proc_.outputs.end(), [&](const OutputSpec& o) {
               const std::vector<std::string>& words = words_of(o.meaning);
               return std::find(words.begin(), words.end(), "output") != words.end();
           });
}

// "If the gain is doubled", "if we halve the time constant": the question
// asks about another system than the one its values give, which no input
// of a capability takes; the values read would answer the unchanged one. A
// verb scales only what a determiner brings in after it ("double the gain");
// "a double integrator" and "a double pole" count roots or name a plant.
void CapabilityReader::scaled_values() {
    static const WordTable verbs(std::array<std::string_view, 8>{"double", "halve", "triple", "quadruple", "doubling",
                                                                 "halving", "tripling", "quadrupling"});
    static const WordTable determiners(std::array<std::string_view, 5>{"the", "its", "our", "this", "their"});
    for (std::size_t k = 0; k < T_.size(); ++k) {
        const Token& t = T_[k];
        if (t.kind != TokenKind::word) continue;
        const bool scales = is_scaling_participle(t.lower) ||
                            (verbs.contains(t.lower) && k + 1 < T_.size() && determiners.contains(T_[k + 1].lower));
        if (scales) {
            doubt("the question changes a value it states ('" + t.lower + "'), which is not read");
            return;
        }
    }
}

// The capability takes a first-order lag with a dead time: an input that
// is a dead time or delay and one that is a time constant.
bool CapabilityReader::takes_delayed_lag() {
    bool delay = false, lag = false;
    for (const InputSpec& in : proc_.inputs) {
        const WordSet& w = words_of_input(in);
        delay = delay || w.contains(std::string_view("delay")) || w.contains(std::string_view("dead"));
        lag = lag || (w.contains(std::string_view("time")) && w.contains(std::string_view("constant")));
    }
    return delay && lag;
}

// ---- Words that tell this capability from those of the same inputs ----

// The model's procedure of a key: where the index puts it when the model
// is the one the index was built from, else the first of that key.
const ProcedureSpec* CapabilityReader::procedure_of(std::string_view key) const {
    if (auto at = index_.positions.find(key); at != index_.positions.end()) {
        const std::size_t relations = model_.relations.size();
        if (at->second >= relations && at->second - relations < model_.procedures.size()) {
            const ProcedureSpec& p = model_.procedures[at->second - relations];
            if (p.key == key) return &p;
        }
    }
    return find_procedure(model_.procedures, key);
}

// The question says a word of this capability's key that the other's
// key lacks ("DLQR" of ctrl_dlqr against ctrl_lqr).
bool CapabilityReader::key_said(const ProcedureSpec& other, const WordSet& other_name, const WordSet& plain) const {
    const auto theirs_words = text_words(replace_char(other.key, '_', ' '));
    const std::vector<std::string>& theirs = *theirs_words;
    for (const std::string& w : *text_words(replace_char(proc_.key, '_', ' ')))
        if (w != "ctrl" && char_count(w) >= 3 && rare(w) &&
            std::find(theirs.begin(), theirs.end(), w) == theirs.end() && !other_name.contains(std::string_view(w)) &&
            plain.contains(std::string_view(w)))
            return true;
    return false;
}

// The question asks this reading's result by its own symbol ("M_r in
// dB"), a symbol none of the other's results has: that tells the two apart
// as a word of the name does.
bool CapabilityReader::asks_own_symbol(const ProcedureSpec& other) const {
    if (!reading_.target) return false;
    for (const std::string& word : asked_words(T_)) {
        const std::string w = normalize_word(word);
        const bool own = std::any_of(proc_.outputs.begin(), proc_.outputs.end(), [&](const OutputSpec& o) {
            return char_count(o.symbol) >= 2 && names_symbol(w, o.symbol);
        });
        if (!own) continue;
        if (!names_an_output_symbol(other, w)) return true;
    }
    return false;
}

void CapabilityReader::same_inputs() {
    const std::vector<std::string_view> keys = same_signature_keys(index_, proc_.inputs);
    if (keys.size() < 2) return;
    // The question's alone: worked out once per question when these are its
    // tokens.
    const auto work_out_words = [&] {
        std::pair<WordSet, WordSet> words;
        for (const Token& t : T_) {
            if (t.kind != TokenKind::word) continue;
            std::string w = remove_char(t.lower, '\'');
            if (w.find('-') == std::string::npos)
                words.first.insert(normalize_word(w));
            else
                words.second.insert(std::move(w));
        }
        return words;
    };
    std::pair<WordSet, WordSet> own_words_said;
    ask_detail::QuestionFacts* facts = ask_detail::question_facts(T_);
    if (facts && !facts->plain_and_hyphenated) facts->plain_and_hyphenated = work_out_words();
    if (!facts) own_words_said = work_out_words();
    const std::pair<WordSet, WordSet>& words_said = facts ? *facts->plain_and_hyphenated : own_words_said;
    const WordSet& plain = words_said.first;
    const WordSet& hyphenated = words_said.second;
    const auto own_labels = text_labels(proc_.name);
    const std::vector<LabelCandidate>& own = *own_labels;
    // Whether the question sets aside any named estimate, found once.
    const std::vector<std::pair<std::size_t, std::size_t>> named = named_formulas(T_);
    const bool sets_aside =
        std::any_of(named.begin(), named.end(), [&](const auto& f) { return estimate_set_aside(T_, f).has_value(); });
    std::size_t looked = 0;
    for (const std::string_view key : keys) {
        if (key == proc_.key) continue;
        if (looked++ == 64) break;
        const ProcedureSpec* other = procedure_of(key);
        if (!other) continue;
        // A matrix equation of this capability's form ("A^T P A - P + Q = 0")
        // tells it from one that does not write it.
        if (!forms_written_.empty() && !writes_form(*other)) continue;
        // The index holds the label words of every name it was built
        // from; a name it does not know has its words taken here.
        const auto at = index_.positions.find(std::string_view(key));
        WordSet computed;
        const WordSet* theirs = &computed;
        if (at != index_.positions.end() && at->second < index_.name_labels.size() &&
            index_.entries[at->second].name == other->name) {
            theirs = &index_.name_labels[at->second];
        } else {
            for (const LabelCandidate& c : *text_labels(other->name)) computed.insert(c.word);
        }
        std::vector<const LabelCandidate*> telling;
        for (const LabelCandidate& c : own)
            if (!theirs->contains(std::string_view(c.word))) telling.push_back(&c);
        if (telling.empty()) continue;
        sort_label_candidates(telling);
        // Continuous time is what a question means unless it says
        // discrete ("LQR gain for A = ..." is the continuous one) or
        // writes a polynomial in z.
        const bool discrete =
            heard("discrete") || std::any_of(values_.expressions.begin(), values_.expressions.end(),
                                             [](const WrittenExpression& e) { return e.value.variable == "z"; });
        const bool at_infinity = writes_value_at_infinity(T_) || (heard("final") && writes_output_transform(T_));
        // A loop's characteristic equation written with its gain ("1 +
        // K G(s) = 0", "s^3 + 3s^2 + 2s + K") says the closed loop.
        const bool written_loop = std::any_of(values_.expressions.begin(), values_.expressions.end(),
                                              [](const WrittenExpression& e) { return e.loop; });
        const auto said_term = [&](const LabelCandidate* c) {
            const std::string_view word = c->word;
            if (word == "continuous" && !discrete) return true;
            if (word == "closed" && written_loop) return true;
            if ((word == "theorem" || word == "final") && at_infinity) return true;
            if (word == "discrete" && discrete) return true;
            if (!c->whole) return heard(c->word);
            if (plain.contains(std::string_view(c->word)) || hyphenated.contains(std::string_view(*c->whole)))
                return true;
            // "zero-order" says the "zero" of "zero-order-hold": a
            // hyphenated word whose pieces run in the whole word.
            const std::vector<std::string> whole = hyphen_pieces(*c->whole);
            for (const std::string& h : hyphenated) {
                const std::vector<std::string> pieces = hyphen_pieces(h);
                if (std::find(pieces.begin(), pieces.end(), c->word) == pieces.end()) continue;
                if (std::search(whole.begin(), whole.end(), pieces.begin(), pieces.end()) != whole.end()) return true;
            }
            return false;
        };
        // Setting aside the other's estimate ("not the rule of thumb") says
        // this one.
        const bool said = std::any_of(telling.begin(), telling.end(), said_term) || key_said(*other, *theirs, plain) ||
                          asks_own_symbol(*other) || (sets_aside && estimate_turned_away(T_, *other));
        // When the question says the words of neither, the reading
        // whose result it names in full is the one meant ("settling
        // time" is the rule's, not the "exact settling time").
        bool theirs_said = false;
        if (!said) {
            const auto other_labels = text_labels(other->name);
            const std::vector<LabelCandidate>& other_terms = *other_labels;
            // The question says the other's whole name ("the lead
            // compensator" of "Lead compensator" against "Lead
            // compensator gain").
            theirs_said = !other_terms.empty() && std::all_of(other_terms.begin(), other_terms.end(),
                                                              [&](const LabelCandidate& c) { return said_term(&c); });
            WordSet own_words;
            for (const LabelCandidate& c : own) own_words.insert(c.word);
            // A word of this capability's results says nothing of the
            // other ("damped frequency" is a result of both). A topic both
            // share names both ("departure and arrival angles"): a word
            // only it holds is still the other's.
            const auto topic_words = text_words(proc_.topic);
            const auto only_shared_topic = [&](const std::string& w) {
                return other->topic == proc_.topic && !name_and_output_words().contains(std::string_view(w)) &&
                       std::find(topic_words->begin(), topic_words->end(), w) != topic_words->end();
            };
            for (const LabelCandidate& c : other_terms)
                if (!own_words.contains(std::string_view(c.word)) && said_term(&c) &&
                    (!result_words().contains(std::string_view(c.word)) || only_shared_topic(c.word)))
                    theirs_said = true;
        }
        // A name that opens with a word the other lacks, where the
        // other opens with a word of this one, names a variant of the
        // other ("Exact settling time" of "Settling time").
        const auto other_labels = text_labels(other->name);
        const std::vector<LabelCandidate>& other_terms = *other_labels;
        const bool variant =
            !said && own.size() > 2 && !other_terms.empty() && !theirs->contains(std::string_view(own.front().word)) &&
            std::equal(other_terms.begin(), other_terms.begin() + std::min<std::size_t>(2, other_terms.size()),
                       own.begin() + 1,
                       [](const LabelCandidate& a, const LabelCandidate& b) { return a.word == b.word; });
        // A discrete capability whose twin is continuous is no reading
        // of a question that says nothing of discrete time.
        const bool discrete_twin =
            !discrete &&
            std::any_of(telling.begin(), telling.end(), [](const LabelCandidate* c) { return c->word == "discrete"; });
        if (!said && (theirs_said || target_unsure_ || variant || discrete_twin)) {
            doubt("the question does not say '" + telling[0]->word + "', which tells this capability from " +
                  other->name);
            return;
        }
    }
}

// ---- The asked phrase, the fit, and asked words this capability lacks ----

// The asked words name one plane ("the real part of the z-plane pole") and
// the input lies in the other, as its meaning says ("real part of the
// s-plane pole") or else its symbol's letter ("s_im"): the words shared with
// the input describe the result mapped into that plane, not the input.
bool CapabilityReader::other_plane_asked(const AskedPhrase& phrase, const InputSpec& in) const {
    const std::string meaning = lower_case(in.meaning);
    const bool meaning_s = meaning.find("s-plane") != std::string::npos;
    const bool meaning_z = meaning.find("z-plane") != std::string::npos;
    char own = meaning_s == meaning_z ? 0 : (meaning_s ? 's' : 'z');
    if (!meaning_s && !meaning_z && in.symbol.size() > 2 && in.symbol[1] == '_' &&
        (in.symbol[0] == 's' || in.symbol[0] == 'z'))
        own = in.symbol[0];
    if (!own) return false;
    const std::string other = own == 's' ? "z-plane" : "s-plane";
    const auto is_other = [&](const std::string& w) { return lower_case(w) == other; };
    return std::any_of(phrase.head.begin(), phrase.head.end(), is_other) ||
           std::any_of(phrase.complement.begin(), phrase.complement.end(), is_other);
}

// A token of an expression, a complex number, a dead time or a matrix
// the question writes.
bool CapabilityReader::within_written_value(std::size_t k) const {
    const auto in = [k](const auto& values) {
        return std::any_of(values.begin(), values.end(), [k](const auto& v) { return k >= v.begin && k < v.end; });
    };
    return in(values_.expressions) || in(values_.complexes) || in(values_.delays) || in(values_.matrices);
}

// The asked noun names an input this reading lacks and gives no result of
// that name: "find K that puts the closed-loop poles at -1 ± j", "what state
// feedback gain places the poles at -2 and -3" ask for the gain that the
// closed-loop poles under u = -K x take, so that capability is no reading of
// them. The noun is the head's words before the clause that says what it
// must do ("placing", "such that", "moves"); its last word, past "matrix" or
// "vector", is the input's symbol or the last word of the input's meaning
// ("state-feedback gain", "proportional gain").
void CapabilityReader::asked_missing_input(const AskedPhrase& phrase) {
    if (reading_.asked_input) return;
    std::vector<std::string> noun;
    for (std::size_t k = 0; k < asked_noun_end(phrase.head); ++k) noun.push_back(normalize_word(phrase.head[k]));
    while (!noun.empty() && (noun.back() == "matrix" || noun.back() == "vector" || noun.back() == "row"))
        noun.pop_back();
    if (noun.empty()) return;
    const std::string& asked = noun.back();
    const auto last_word = [](const std::string& text) {
        const auto words = text_words(text.substr(0, text.find('(')));
        return words->empty() ? std::string() : words->back();
    };
    for (const OutputSpec& out : proc_.outputs) {
        if (names_symbol(asked, out.symbol)) return;
        const std::vector<std::string>& words = words_of(out.meaning);
        if (std::find(words.begin(), words.end(), asked) != words.end()) return;
    }
    for (const InputSpec& in : proc_.inputs) {
        if (!in.required || placed_.contains(std::string_view(in.symbol)) || !in.choices.empty()) continue;
        if (names_symbol(asked, in.symbol) || (char_count(asked) >= 3 && last_word(in.meaning) == asked)) {
            doubt_asked_input(in.symbol);
            return;
        }
    }
}

// The token ranges of the words that name a stated value a connector
// brings in ("for a damping ratio of 0.5", "with a gain of 2"), which name
// a given quantity, not the asked one. They are the question's alone (its
// tokens and values): worked out once per question when these are its
// tokens.
std::vector<std::pair<std::size_t, std::size_t>> CapabilityReader::worked_out_value_names() const {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (std::size_t k = 0; k < T_.size(); ++k) {
        if (T_[k].kind != TokenKind::number || within_written_value(k)) continue;
        std::size_t j = k;
        while (j > 0 && (T_[j - 1].text == "=" || T_[j - 1].lower == "of" || T_[j - 1].lower == "is")) --j;
        const std::size_t last = j;
        while (j > 0 && last - j < 3) {
            const Token& w = T_[j - 1];
            if (w.kind != TokenKind::word || is_connector_word(w.lower) || is_stop_word(w.lower) ||
                is_phrase_verb(w.lower) || request_word_at(T_, j - 1))
                break;
            --j;
        }
        // Only a quantity that a connector brings in ("for a damping
        // ratio of 0.5", "with a gain of 2"); "the mean of 1, 2" asks.
        std::size_t before = j;
        while (before > 0 &&
               (T_[before - 1].lower == "a" || T_[before - 1].lower == "an" || T_[before - 1].lower == "the"))
            --before;
        if (j == last || before == 0 || !is_connector_word(T_[before - 1].lower)) continue;
        ranges.emplace_back(j, last);
    }
    return ranges;
}

const std::vector<std::pair<std::size_t, std::size_t>>& CapabilityReader::value_name_ranges() {
    ask_detail::QuestionFacts* facts = ask_detail::question_facts(T_);
    if (!facts) {
        own_value_names_ = worked_out_value_names();
        return own_value_names_;
    }
    if (!facts->value_names || facts->value_names_for != &values_) {
        facts->value_names = worked_out_value_names();
        facts->value_names_for = &values_;
    }
    return *facts->value_names;
}

// "What is a good sampling period?", "a suitable time constant?": a word
// of judgement before words of an input asks how to choose that input,
// which this capability takes and does not choose, even when the question
// gives it. Words a result's meaning holds too ask that result.
void CapabilityReader::asked_choice_of_input(std::size_t from, std::size_t end) {
    if (reading_.asked_input) return;
    static constexpr std::string_view kJudging[] = {"good",     "suitable", "appropriate", "reasonable", "sensible",
                                                    "adequate", "proper",   "recommended", "acceptable"};
    end = std::min(end, T_.size());
    for (std::size_t k = from; k < end; ++k) {
        if (std::find(std::begin(kJudging), std::end(kJudging), T_[k].lower) == std::end(kJudging)) continue;
        std::vector<std::string> noun;
        for (std::size_t j = k + 1; j < end && j <= k + 3 && T_[j].kind == TokenKind::word; ++j)
            noun.push_back(normalize_word(T_[j].lower));
        if (noun.empty()) continue;
        const auto held = [&](const std::vector<std::string>& words) {
            return std::count_if(noun.begin(), noun.end(), [&](const std::string& w) {
                return char_count(w) >= 4 && std::find(words.begin(), words.end(), w) != words.end();
            });
        };
        const bool result = std::any_of(proc_.outputs.begin(), proc_.outputs.end(), [&](const OutputSpec& o) {
            return held(words_of(o.meaning)) || std::any_of(noun.begin(), noun.end(), [&](const std::string& w) {
                       return names_symbol(w, o.symbol);
                   });
        });
        if (result) return;
        // The input whose symbol, or most of whose meaning's words, the
        // judged words say ("sampling time" is the sampling period's).
        const InputSpec* chosen = nullptr;
        std::ptrdiff_t most = 0;
        for (const InputSpec& in : proc_.inputs) {
            const bool symbol = std::any_of(noun.begin(), noun.end(), [&](const std::string& w) {
                return char_count(w) >= 3 && names_symbol(w, in.symbol);
            });
            // A tie goes to the input whose meaning holds the first judged
            // word ("sampling" of "sampling time").
            const std::vector<std::string>& words = words_of(in.meaning);
            const bool first = std::find(words.begin(), words.end(), noun.front()) != words.end();
            const std::ptrdiff_t count = symbol ? 1000 : 10 * held(words) + (first ? 1 : 0);
            if (count > most) {
                most = count;
                chosen = &in;
            }
        }
        if (chosen) {
            doubt_asked_input(chosen->symbol);
            return;
        }
    }
}

void CapabilityReader::asked_phrase_fit() {
    const auto [from, end] = asked_range(T_);
    // The values and expressions read are no asked words ("of G(s)" qualifies
    // nothing).
    std::vector<Token> masked(T_.begin(), T_.end());
    for (std::size_t k = 0; k < masked.size(); ++k)
        if (used_[k] && masked[k].kind == TokenKind::word) masked[k].kind = TokenKind::symbol;
    for (std::size_t k : root_words_) masked[k].kind = TokenKind::symbol;
    // Nor are the words that name a value read ("overshoot for a damping
    // ratio of 0.5" asks the overshoot): a given quantity, not the asked one.
    for (const auto& [first, last] : value_name_ranges())
        for (std::size_t w = first; w < last; ++w) masked[w].kind = TokenKind::symbol;
    // Nor is the unit the asked result comes in, after "in" ("what is T in
    // seconds?"): it says how to write the result, not which one.
    if (const OutputSpec* out = target_output())
        if (const std::optional<InputUnit> own = output_unit(*out))
            for (std::size_t j = from; j < end && j + 1 < T_.size(); ++j) {
                if (T_[j].lower != "in") continue;
                const std::optional<UnitAfter> unit = stated_unit_after(T_, j);
                if (!unit || own->unit != unit->unit) continue;
                for (std::size_t q = j + 1; q <= j + unit->count && q < masked.size(); ++q)
                    masked[q].kind = TokenKind::symbol;
            }
    AskedPhrase phrase;
    if (!asked_words(T_).empty()) {
        phrase = asked_phrase(masked, from, end);
    } else if (const OutputSpec* out = target_output()) {
        // A yes-or-no question asks with the word that names its result.
        const auto own_phrase = text_phrase(out->meaning);
        const AskedPhrase& own = *own_phrase;
        const std::string last = own.head.empty() ? std::string() : normalize_word(own.head.back());
        const std::vector<std::string> words = yes_no_words(T_);
        for (auto w = words.rbegin(); w != words.rend() && phrase.head.empty(); ++w)
            if (names_symbol(*w, out->symbol) || *w == last) phrase.head.push_back(*w);
    }
    // A combination of quantities asked ("the sum of the closed-loop poles",
    // "twice the settling time") is none of this capability's results, and
    // showing one of the combined quantities would answer another question;
    // unless a result's meaning writes that combination of two blocks ("the
    // sum of G1 and G2") or opens with it.
    if (const std::optional<std::string> combined = asked_combination(phrase)) {
        const bool gives = combination_written(proc_, *combined) ||
                           std::any_of(proc_.outputs.begin(), proc_.outputs.end(), [&](const OutputSpec& o) {
                               const auto own = text_phrase(o.meaning);
                               return !own->head.empty() && own->head.front() == *combined;
                           });
        if (!gives)
            doubt("the question asks the " + *combined + " of quantities, which no result of this capability is");
    }
    // "Ts^2", "wn^2": the asked quantity raised to a power, whose words end
    // right before the "^", is none of the values either. The variable of a
    // polynomial read ("s^2 + 2s") names no asked quantity.
    if (!phrase.head.empty())
        for (std::size_t k = from; k + 2 < end && k + 2 < T_.size(); ++k)
            if (!used_[k] && T_[k].kind == TokenKind::word && T_[k + 1].text == "^" &&
                T_[k + 2].kind == TokenKind::number && remove_char(T_[k].lower, '\'') == phrase.head.back()) {
                doubt("the question asks a power of the asked quantity");
                break;
            }
    // Without a target the question already names no result: the
    // missing or unknown asked words say no more.
    if (phrase.head.empty() && reading_.target) soft_doubt("the question does not say which quantity it asks for");

    WordSet asked;
    for (const std::string& w : phrase.head) add_label_word(asked, w);
    // "the time constant in seconds": the unit the answer is wanted in
    // names no input ("time constant in seconds" of tau).
    for (const std::string& w : phrase.complement)
        if (!read_written_unit(w)) add_label_word(asked, w);

    const OutputSpec* out = target_output();
    if (reading_.target) {
        WordSet target_words;
        if (out) {
            target_words = word_set(words_of(out->meaning));
            target_words.insert(normalize_word(lower_case(out->symbol)));
        }
        const std::size_t c = count_common_words(asked, target_words);
        reading_.fit = static_cast<float>(c);
        if (*reading_.target == proc_.primary) reading_.fit += 1.5f;
        // The output asked by its very symbol ("is it stable", "find Tp").
        if (out && std::any_of(phrase.head.begin(), phrase.head.end(),
                               [&](const std::string& w) { return names_symbol(normalize_word(w), out->symbol); }))
            reading_.fit += kSymbolFit;
        // Asked words that name an input better than the result and the
        // capability itself ask for that input.
        // What a name says after "from" are its inputs ("Percent
        // overshoot from the damping ratio").
        const std::string& name = proc_.name;
        const std::size_t cut = lower_case(name).find(" from ");
        const std::size_t named =
            std::max(c, cut == std::string::npos ? count_common_words(asked, name_words())
                                                 : count_common_words(asked, word_set(words_of(name.substr(0, cut)))));
        for (const InputSpec& in : proc_.inputs)
            if (count_common_words(asked, words_of_input(in)) > named && !other_plane_asked(phrase, in)) {
                doubt_asked_input(in.symbol);
                break;
            }
    } else {
        // No result named, and the asked words name an input by its very
        // symbol ("..., what is tau?"): the question asks for a value this
        // capability takes, not one it gives. A choice ("P controller")
        // names the kind of result, not a value asked; a symbol of one or
        // two letters is the stray symbol checked below.
        for (const InputSpec& in : proc_.inputs)
            if (in.choices.empty() && std::any_of(phrase.head.begin(), phrase.head.end(), [&](const std::string& w) {
                    const std::string word = normalize_word(w);
                    return char_count(word) >= 3 && names_symbol(word, in.symbol);
                })) {
                doubt_asked_input(in.symbol);
                break;
            }
    }
    asked_missing_input(phrase);
    asked_choice_of_input(from, end);

    WordSet known = word_set(words_of(proc_.name));
    add_words(known, words_of(replace_char(proc_.key, '_', ' ')));
    for (const InputSpec& in : proc_.inputs)
        for (const std::string& option : in.choices) known.insert(normalize_word(lower_case(option)));
    add_words(known, words_of(proc_.topic));
    for (const std::string& k : proc_.keywords) add_words(known, words_of(k));
    if (out) {
        add_words(known, words_of(out->meaning));
        add_intercept_verbs(known, out->meaning);
        const std::string symbol = lower_case(out->symbol);
        for (std::string_view piece : split_text(symbol, '_')) {
            known.insert(normalize_word(piece));
            if (const std::string_view full = symbol_full_word(piece); !full.empty()) known.insert(std::string(full));
        }
        known.insert(normalize_word(symbol));
        // A result named "gain" is written K, as a Kalman filter's gain or
        // the gain of a root locus point is.
        if (symbol == "gain" || symbol == "gains") known.insert("k");
    }
    // "What values of K ...": the letter whose range the results' ends
    // bound (K_min, K_max) is a symbol of this capability.
    for (const OutputSpec& o : proc_.outputs) {
        const std::string symbol = lower_case(o.symbol);
        if (symbol.ends_with("_min") || symbol.ends_with("_max"))
            known.insert(normalize_word(symbol.substr(0, symbol.size() - 4)));
    }
    // The words of a clause after the asked noun say what it must do, not
    // which quantity is asked ("the gain placing the closed-loop poles").
    const std::size_t noun_end = asked_noun_end(phrase.head);
    for (std::size_t h = 0; h < noun_end; ++h) {
        const std::string& p = phrase.head[h];
        // The words after an auxiliary are the clause's subject and verb,
        // no part of the asked noun ("how much does it overshoot", "what
        // value does y(t) approach").
        if (p == "does" || p == "do" || p == "did" || p == "will" || p == "would") break;
        const std::string w = normalize_word(p);
        if (is_stop_word(w) || is_list_noun(w) || framing_word(w)) continue;
        // "whether the system is observable", "is the pair controllable": a
        // verdict is said of the thing the question gives, whose noun names
        // no quantity asked.
        if (out && out->kind == "boolean" && verdict_subject_noun(w)) continue;
        // An output's symbol ("Tp", "M_r") or a word of the capability
        // ("DC gain") is no stray symbol.
        if (names_an_output_symbol(proc_, w)) continue;
        // A word written with an underscore ("M_p", "t_s") is a symbol, of
        // whatever length: one that names no result of this capability asks
        // another's.
        if (char_count(w) < 3 || (w.find('_') != std::string::npos && !known.contains(std::string_view(w)))) {
            if (known.contains(std::string_view(w))) continue;
            doubt("the asked quantity is written as the symbol '" + w + "'");
            reading_.asked_symbol = w;
            break;
        }
        if (known.contains(std::string_view(w)) || has_word_form(known, w)) continue;
        // "the peak overshoot": the overshoot is measured at the peak.
        if (w == "peak" && h + 1 < phrase.head.size() && normalize_word(phrase.head[h + 1]).starts_with("overshoot") &&
            known.contains(std::string_view("overshoot")))
            continue;
        // "How far does it overshoot": "far" says how the clause after it is
        // asked, no quantity of its own.
        if (w == "far" && h == 0 && std::adjacent_find(T_.begin(), T_.end(), [](const Token& a, const Token& b) {
                                        return a.lower == "how" && b.lower == "far";
                                    }) != T_.end())
            continue;
        // "what loop gain is needed at s = -2 + 2j", "the largest loop gain
        // for stability": the loop's gain is the gain K a locus or a
        // stability range gives.
        if (w == "loop" && h + 1 < noun_end && normalize_word(phrase.head[h + 1]) == "gain" && out &&
            (out->symbol == "K" || out->symbol.starts_with("K_")))
            continue;
        // The poles or the stability of a transfer function closed with
        // unity feedback are those of the closed loop, whose characteristic
        // polynomial the reading took: "closed-loop" says that loop.
        if (reading_.unity_loop && (w == "closed-loop" || w == "closed" ||
                                    (w == "loop" && h > 0 && normalize_word(phrase.head[h - 1]) == "closed")))
            continue;
        // "Dominant" says which poles a second-order description is of, no
        // result of its own: "where should the dominant poles go".
        if (w == "dominant") continue;
        // The reset time is the integral time in the words of the process
        // trade.
        if (w == "reset" && known.contains(std::string_view("integral"))) continue;
        // The tracking error is the error between the reference and the
        // output ("the steady-state tracking error").
        if (w == "tracking" && h + 1 < phrase.head.size() && normalize_word(phrase.head[h + 1]) == "error" &&
            known.contains(std::string_view("error")))
            continue;
        // The location of a point is its coordinates, which results here are.
        if ((w == "location" || w == "position") && out && location_output(proc_, T_) == out->symbol) continue;
        // "controller gain" names the proportional gain a tuning rule gives.
        if (w == "controller" && out && lower_case(out->meaning) == "proportional gain" && tunes_controller() &&
            asked_controller_gain(phrase.head))
            continue;
        // The end of a range said in other words: "minimum", "upper limit",
        // "lower bound" of an output that is the range's lower or upper end.
        if (known.contains(std::string_view("end"))) {
            const bool end_word = range_end_of(w) && known.contains(*range_end_of(w));
            const bool end_noun = (w == "limit" || w == "bound") &&
                                  std::any_of(phrase.head.begin(), phrase.head.end(), [&](const std::string& q) {
                                      return range_end_of(normalize_word(q)).has_value();
                                  });
            if (end_word || end_noun) continue;
        }
        // A hyphenated word may be new as a whole and known by most of
        // its pieces ("discrete-time").
        bool foreign = p.find('-') == std::string::npos;
        if (!foreign) {
            std::size_t unknown = 0, pieces = 0;
            for (const std::string& piece : hyphen_pieces(p)) {
                if (!is_label_word(piece)) continue;
                ++pieces;
                unknown += !known.contains(std::string_view(piece));
            }
            foreign = unknown > 0 && 2 * unknown >= pieces;
        }
        if (foreign) {
            if (reading_.target) soft_doubt("the asked '" + w + "' is not a word of this capability");
            break;
        }
    }

    // Most asked words unknown here ("boiling point of water"): the
    // question asks about something else.
    std::size_t known_asked = 0, unknown_asked = 0;
    for (const std::vector<std::string>* list : {&phrase.head, &phrase.complement})
        for (const std::string& p : *list) {
            const std::string w = normalize_word(p);
            if (!is_label_word(w)) continue;
            (known.contains(std::string_view(w)) || result_words().contains(std::string_view(w)) ? known_asked
                                                                                                 : unknown_asked)++;
        }
    foreign_asked_ = unknown_asked > known_asked;

    if (phrase.complement.empty()) return;
    const WordSet& results = result_words();
    // "The error in degrees" of a target moving at 0.5 deg/s: a result of no
    // unit of its own comes in the unit the question's values are written
    // in, or that unit over time.
    const auto in_unit_of_values = [&](const std::string& piece) {
        const OutputSpec* asked = target_output();
        const std::optional<WrittenUnit> unit = read_written_unit(piece);
        if (!asked || asked->kind != "number" || !unit || zero_dimension(unit->unit.dim) ||
            unit->unit.dim.exps[kDimTime] != Exponent{})
            return false;
        for (std::size_t p = 0; p < T_.size(); ++p) {
            if (T_[p].kind != TokenKind::number) continue;
            const std::optional<UnitAfter> stated = stated_unit_after(T_, p);
            if (!stated) continue;
            Dimension d = stated->unit.dim;
            d.exps[kDimTime] = Exponent{};
            if (d == unit->unit.dim) return true;
        }
        return false;
    };
    // A complement with a word of this capability qualifies what it
    // gives ("of a mass-spring system").
    for (const std::string& q : phrase.complement)
        for (const std::string& piece : hyphen_pieces(q))
            if (is_label_word(piece) && results.contains(std::string_view(piece))) return;
    // A controller type the asked words name ("Ziegler-Nichols PID for a
    // plant with ...") is what is asked, as a named result is.
    const bool kind_named = std::any_of(phrase.head.begin(), phrase.head.end(),
                                        [&](const std::string& w) { return own_option(normalize_word(w)); });
    for (const std::string& q : phrase.complement)
        for (const std::string& piece : hyphen_pieces(q)) {
            // An ordinary word ("of a system") qualifies a result the
            // question names; without one it may ask for another.
            if (is_stop_word(piece) || is_list_noun(piece) ||
                ((reading_.target || kind_named) && ordinary_word(piece)) ||
                results.contains(std::string_view(piece)) || combination_written(proc_, piece) ||
                in_unit_of_values(piece))
                continue;
            soft_doubt("the question asks about a result of '" + piece + "', which this capability does not name");
            return;
        }
}

// ---- An estimate the question sets aside: "not the 4/(ζωn) estimate" ----

// A formula or estimate the question sets aside is no result of the
// capability that gives it.
void CapabilityReader::set_aside_formulas() {
    const auto formula = estimate_turned_away(T_, proc_);
    if (!formula) return;
    const auto [begin, end] = *formula;
    std::string named;
    if (T_[begin].kind == TokenKind::number)
        named = T_[begin].text + "/... " + T_[end - 1].lower;
    else
        for (std::size_t q = begin; q < end; ++q) named += (q > begin ? " " : "") + T_[q].lower;
    doubt(std::string(kSetAsideDoubt) + named + ", which this capability gives");
}

// A capability that takes Y(s), the transform of the response itself (the
// initial and final value theorems), read from a question that writes a
// system and asks about its step or ramp response: the written function is
// G(s), and Y(s) is G(s)/s or G(s)/s^2, so placing G(s) as Y(s) answers
// another question ("the final value of the step response of 3/(s+1)" is 3,
// not the 0 of 3/(s+1) itself). A function written as Y(s) is the response's
// own transform; numbers given as lists are taken as the inputs say.
void CapabilityReader::response_transform() {
    const bool takes_response = std::any_of(proc_.inputs.begin(), proc_.inputs.end(), [&](const InputSpec& in) {
        return placed_.contains(in.symbol) && lower_case(in.meaning).find("of y(s)") != std::string::npos;
    });
    if (!takes_response || values_.expressions.empty()) return;
    if (std::any_of(values_.expressions.begin(), values_.expressions.end(),
                    [](const WrittenExpression& e) { return lower_case(e.name) == "y"; }))
        return;
    const auto said = [&](std::string_view w) {
        return std::find(pieces().begin(), pieces().end(), w) != pieces().end();
    };
    if (said("step") || said("ramp"))
        doubt(
            "this capability takes Y(s), the transform of the response, and the question writes the system whose "
            "response it asks about (a unit step response is Y(s) = G(s)/s)");
}

}  // namespace kz::reading_detail

namespace kz::reading_detail {

// ---- Continuous and discrete time ----

// A question in discrete time ("x(k+1) = ...", "x[k+1]", "sampled",
// "discrete", a polynomial in z) is no reading of a capability whose name
// says continuous time ("Continuous Lyapunov equation", the Kalman-Bucy
// filter), and one in continuous time ("x' = ...", "dx/dt", "continuous")
// none of a capability whose name says discrete time. A question or a name
// that says both (a discretization) tells nothing.
void CapabilityReader::time_domain() {
    bool said_discrete = written_time_ == WrittenTime::discrete ||
                         std::any_of(values_.expressions.begin(), values_.expressions.end(),
                                     [](const WrittenExpression& e) { return e.value.variable == "z"; });
    bool said_continuous = written_time_ == WrittenTime::continuous;
    bool stability_asked = false;
    for (const std::string_view w : pieces()) {
        if (w == "discrete" || w == "discrete-time" || w == "sampled" || w == "digital") said_discrete = true;
        if (w == "continuous" || w == "continuous-time") said_continuous = true;
        if (w == "stable" || w == "unstable" || w == "stability") stability_asked = true;
    }
    if (said_discrete == said_continuous) return;
    // A result of continuous time alone: the gain G(0) at s = 0, or
    // stability as a negative real part. In discrete time the DC gain is
    // G(1), C (I - A)^-1 B + D of a state model, and stability is inside the
    // unit circle: such a capability answers another question.
    if (said_discrete) {
        if (std::any_of(proc_.outputs.begin(), proc_.outputs.end(),
                        [](const OutputSpec& o) { return lower_case(o.meaning).find("g(0)") != std::string::npos; })) {
            doubt("the question is in discrete time, and this capability's DC gain is G(0) of continuous time");
            return;
        }
        const bool continuous_verdict =
            std::any_of(proc_.outputs.begin(), proc_.outputs.end(), [](const OutputSpec& o) {
                const std::string meaning = lower_case(o.meaning);
                return meaning.find("negative real part") != std::string::npos ||
                       meaning.find("left half plane") != std::string::npos;
            });
        if (stability_asked && continuous_verdict) {
            doubt("the question is in discrete time, and this capability tells stability in continuous time");
            return;
        }
    }
    bool name_discrete = false, name_continuous = false;
    const auto name_tokens = text_tokens(proc_.name);
    for (const std::string& w : token_words(*name_tokens)) {
        const std::string piece = normalize_word(w);
        if (piece == "discrete" || piece == "discrete-time" || piece == "deadbeat") name_discrete = true;
        if (piece == "continuous" || piece == "continuous-time" || piece == "kalman-bucy" || piece == "bucy")
            name_continuous = true;
    }
    if (name_discrete == name_continuous) return;
    if (said_discrete && name_continuous)
        doubt("the question is in discrete time, and this capability in continuous time");
    else if (said_continuous && name_discrete)
        doubt("the question is in continuous time, and this capability in discrete time");
}

}  // namespace kz::reading_detail
