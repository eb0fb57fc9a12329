// Reading a typed question for the window.
#include <algorithm>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kestro/search.h"
#include "kz/ask.h"
#include "kz/text.h"

namespace kestro {

namespace {

constexpr std::string_view kModelId = "control_systems";
// Caps the alternatives of a reading and the closest hits of a refusal, and is the limit given to
// the fallback search.
constexpr std::size_t kAlternatives = 6;
// A capability that is not among this many results scores 0 in reading_score.
constexpr std::size_t kScoreSearchLimit = 20;

// Compares characters directly, so neither the locale nor a negative char matters, as they would
// with std::isdigit.
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Copies the text, so the result may outlive the record. A value that is not an object gives an
// empty string, which lets read_question_with pass whatever the reader returned.
std::string text_member(const kz::json::Value& object, std::string_view key) {
    const kz::json::Value* v = object.is_object() ? object.find(key) : nullptr;
    return v && v->is_string() ? v->as_string() : std::string();
}

bool is_plain(const kz::json::Value& v) { return v.is_null() || v.is_bool() || v.is_number() || v.is_string(); }

// The string form of input_text_from_json.
std::pair<std::string, std::string> split_number_and_unit(std::string_view text) {
    // "5 ohm" becomes {"5", "ohm"}, while "5ohm" and "ohm" come back whole with an empty unit.
    const std::string_view s = kz::trim_unicode_space(text);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t run_start = i;
    bool digit = false;
    for (; i < s.size() && (is_ascii_digit(s[i]) || s[i] == '.'); ++i)
        if (is_ascii_digit(s[i])) digit = true;
    // The exponent belongs to the number only when digits follow it. In "2e3 m" the index moves
    // from 1 to 3, leaving " m" as the rest. In "5e V" it stays at 1, the rest starts with "e",
    // and the text is returned whole.
    if (i > run_start && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        const std::size_t digits_start = j;
        while (j < s.size() && is_ascii_digit(s[j])) ++j;
        if (j > digits_start) {
            i = j;
            digit = true;
        }
    }
    const std::string_view rest = s.substr(i);
    // Trimming moves the start of the view only if white space came first, so comparing the two
    // start pointers below tells whether the unit was parted from the number.
    const std::string_view unit = kz::trim_unicode_space(rest);
    // The unit must be parted from the number by white space.
    const bool parted = !unit.empty() && unit.data() != rest.data();
    if (digit && parted) return {std::string(s.substr(0, i)), std::string(unit)};
    return {std::string(s), ""};
}

// The hits of the record's alternatives whose capability is a string.
std::vector<SearchHit> alternative_hits(const kz::json::Value& record) {
    std::vector<SearchHit> hits;
    const kz::json::Value* list = record.find("alternatives");
    if (!list || !list->is_array()) return hits;
    for (const kz::json::Value& entry : list->items()) {
        if (!entry.is_object()) continue;
        const kz::json::Value* key = entry.find("capability");
        if (!key || !key->is_string()) continue;
        // Alternatives have no score of their own here, so they carry 0 and stay in the record's
        // order.
        hits.push_back(make_search_hit(kModelId, key->as_string(), text_member(entry, "name"), "", 0.0f));
    }
    return hits;
}

// Runs a search of its own for the question and takes the score of the first result with this key.
// It goes past the memo and the counter of lookup_search_results, and returns 0 when the results
// cannot be parsed or do not hold the key.
float reading_score(std::string_view question, std::string_view key) {
    ctrl::ensure_control_model();
    const kz::json::ParseResult results =
        kz::json::parse(kz::search_capabilities(ctrl::control_model(), question, kScoreSearchLimit));
    if (!results.ok() || !results.value().is_array()) return 0.0f;
    for (const kz::json::Value& r : results.value().items()) {
        if (!r.is_object()) continue;
        const kz::json::Value* k = r.find("key");
        if (!k || !k->is_string() || k->as_string() != key) continue;
        return search_score(r.find("score"));
    }
    return 0.0f;
}

// Builds the reading from a record whose capability is already known to be a string. Members that
// are missing or of another type are left out and do not make the reading fail.
QuestionReading reading_of_record(std::string_view question, const kz::json::Value& record,
                                  const std::string& capability) {
    QuestionReading reading;
    const float score = reading_score(question, capability);
    reading.capability = make_search_hit(kModelId, capability, text_member(record, "name"), "", score);

    const kz::json::Value* request = record.find("request");
    const kz::json::Value* inputs = nullptr;
    if (request && request->is_object()) {
        const kz::json::Value* in = request->find("inputs");
        if (in && in->is_object()) inputs = in;
    }
    // The request's inputs come first and the record's own are a fallback. An empty inputs object
    // in the request still counts as found, so the fallback is then not used.
    if (!inputs) {
        const kz::json::Value* in = record.find("inputs");
        if (in && in->is_object()) inputs = in;
    }
    if (inputs)
        for (const auto& member : inputs->members()) {
            // A string such as "120 ohm" is split here into value "120" and unit "ohm".
            auto [value, unit] = input_text_from_json(member.second);
            reading.inputs.push_back({member.first, std::move(value), std::move(unit)});
        }

    for (SearchHit& hit : alternative_hits(record)) {
        const auto same = [&](const SearchHit& h) { return h.model_id == hit.model_id && h.key == hit.key; };
        // Repeats are dropped before the cap is checked, so they do not use up places. With main
        // capability a and alternatives a, b, b, c, the list becomes b, c.
        if (same(reading.capability) || std::any_of(reading.alternatives.begin(), reading.alternatives.end(), same))
            continue;
        if (reading.alternatives.size() == kAlternatives) break;
        reading.alternatives.push_back(std::move(hit));
    }

    reading.outcome = text_member(record, "outcome");
    reading.message = text_member(record, "message");
    if (const kz::json::Value* needs = record.find("needs"); needs && needs->is_array())
        for (const kz::json::Value& n : needs->items())
            if (n.is_string()) reading.needs.push_back(n.as_string());
    if (const kz::json::Value* unused = record.find("unused"); unused && unused->is_array())
        for (const kz::json::Value& u : unused->items())
            if (u.is_string()) reading.unused.push_back(u.as_string());
    // Two targets are kept apart: the one inside the request goes to target, and the one at the
    // top of the record goes to asked.
    if (request && request->is_object())
        if (const kz::json::Value* target = request->find("target"); target && target->is_string())
            reading.target = target->as_string();
    if (const kz::json::Value* asked = record.find("target"); asked && asked->is_string())
        reading.asked = asked->as_string();
    const kz::json::Value* answer = record.find("answer");
    // An ambiguous record counts as having no answer even if it carries one, and so does a null
    // answer.
    reading.has_answer = reading.outcome != "AMBIGUOUS" && answer && !answer->is_null();
    const std::vector<kz::Token> tokens = kz::tokenize_question(question);
    reading.stated_values = std::any_of(tokens.begin(), tokens.end(), [](const kz::Token& t) {
        return t.kind == kz::TokenKind::number || t.kind == kz::TokenKind::list;
    });
    return reading;
}

}  // namespace

// Gives the text and unit to show for an input. Only a string can yield a unit. A number keeps its
// written text, so 1.50 stays "1.50".
std::pair<std::string, std::string> input_text_from_json(const kz::json::Value& value) {
    switch (value.type()) {
    case kz::json::Type::Null: return {"", ""};
    case kz::json::Type::Bool: return {value.as_bool() ? "true" : "false", ""};
    case kz::json::Type::Number: return {value.number_text(), ""};
    case kz::json::Type::String: return split_number_and_unit(value.as_string());
    case kz::json::Type::Array:
        // A flat array such as [1, 2, 3] reads "1, 2, 3", with strings unquoted, and an empty one
        // gives an empty text. An array that holds an array or object is written as JSON instead.
        if (std::all_of(value.items().begin(), value.items().end(), is_plain)) {
            std::string text;
            for (const kz::json::Value& item : value.items()) {
                if (!text.empty()) text += ", ";
                text += item.is_string() ? item.as_string() : kz::json::write(item);
            }
            return {text, ""};
        }
        return {kz::json::write(value), ""};
    case kz::json::Type::Object: break;
    }
    return {kz::json::write(value), ""};
}

// Ends in one of three ways: a reading when the record names a capability, a bare message when the
// reader refused the input, or a notice with the closest hits. The ask function receives the
// trimmed question and is not called for a blank one.
ReadingResult read_question_with(std::string_view question, const AskFunction& ask) {
    const std::string_view trimmed = kz::trim_unicode_space(question);
    if (trimmed.empty()) return NotRead{std::string(kEmptyQuestionMessage), {}};
    // Must come before the call to ask, since read_question's function uses the control model.
    ctrl::ensure_control_model();
    const kz::json::Value record = ask(trimmed);
    const kz::json::Value* capability = record.is_object() ? record.find("capability") : nullptr;
    if (capability && capability->is_string()) return reading_of_record(trimmed, record, capability->as_string());

    // A question the reader refuses as such (too long to read) is told so,
    // and nothing is offered in its place.
    if (text_member(record, "outcome") == "INVALID_INPUT" && !text_member(record, "message").empty())
        return NotRead{text_member(record, "message"), {}};
    NotRead notice;
    if (record.is_object()) {
        notice.out_of_scope = text_member(record, "outcome") == "OUT_OF_SCOPE";
        notice.closest = alternative_hits(record);
        // Only an ambiguous record passes its own message on; other records get the standard
        // notice further down.
        if (text_member(record, "outcome") == "AMBIGUOUS") notice.message = text_member(record, "message");
    }
    // The search runs only when the record offers no usable alternative. The record's list may be
    // longer than the cap, hence the resize after it.
    if (notice.closest.empty()) notice.closest = lookup_search_results(trimmed, kAlternatives);
    if (notice.closest.size() > kAlternatives) notice.closest.resize(kAlternatives);
    if (notice.message.empty()) notice.message = std::string(kNotReadMessage);
    return notice;
}

ReadingResult read_question(std::string_view question) {
    return read_question_with(question,
                              [](std::string_view trimmed) { return kz::ask(ctrl::control_model(), trimmed); });
}

}  // namespace kestro
