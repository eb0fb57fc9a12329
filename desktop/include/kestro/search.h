// The window's capability lists and question readings: search hits with the
// titles and topics of the embedded index, the memoised lookup that every
// list of the window uses, and the reading of a typed question into the
// capability it chose with the values it stated, or into a notice with the
// closest capabilities.
//
// Everything here may run on any thread at once: the control model and the
// question reader's word index are built once per process, and the search
// memo is behind a mutex held only while its entry is compared, copied or
// replaced.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kz/json.h"

namespace kestro {

// ---- Search hits -----------------------------------------------------------------

// One capability as the window lists it.
struct SearchHit {
    std::string key;
    std::string title;
    std::string topic;
    std::string model_name;
    std::string model_id;
    float score = 0.0f;
    bool operator==(const SearchHit&) const = default;
};

// A hit with the index's title and topic when the index lists the key under
// the model (else the name, or the key when the name is empty, and the
// topic given) and the index model's display name (else the model id).
SearchHit make_search_hit(std::string_view model_id, std::string_view key, std::string_view name,
                          std::string_view topic, float score);

// The hits of a capability search's JSON text as made by make_search_hit for
// "control_systems": results without a string "key" are left out; a score that
// is not a finite number counts as 0. In the result's order.
std::vector<SearchHit> hits_of_search_results(std::string_view results_text);

// A search result's "score" as a 32-bit float: 0 when it is missing, not a
// number, or not finite.
float search_score(const kz::json::Value* score);

// Sorts by score, highest first; equal scores by model id, then by key
// (bytes, ascending); stable.
void sort_search_hits(std::vector<SearchHit>& hits);

// The capabilities that match a query, best first, at most `limit`: the
// control model's capability search for the trimmed query, as hits, sorted.
// An empty or white-space query gives none. The last query and limit are
// remembered with their hits: asking again costs one copy.
std::vector<SearchHit> lookup_search_results(std::string_view query, std::size_t limit);
// The most results the search box lists (and a Choose can pick from).
inline constexpr std::size_t kSearchResultLimit = 60;

// How many searches lookup_search_results has run in this process (the memo's
// misses), for tests.
std::size_t search_lookups_run();

// ---- Question reading -------------------------------------------------------------

// A stated value as the capability page's input fields hold it.
struct ReadingInput {
    std::string name;
    std::string value_text;
    std::string unit_text;
    bool operator==(const ReadingInput&) const = default;
};

struct QuestionReading {
    SearchHit capability;
    std::vector<ReadingInput> inputs;
    std::vector<SearchHit> alternatives;  // at most six, never the capability itself, no repeats
    std::string outcome;
    std::string message;
    std::vector<std::string> needs;
    // Values the question stated that the answered result does not take
    // ("ω_n = 5" beside a percent overshoot from zeta).
    std::vector<std::string> unused;
    std::optional<std::string> target;
    // The result the question asks for, of a procedure or a formula (the
    // record's "target"): "poles" for "poles of G(s) = ...".
    std::optional<std::string> asked;
    bool has_answer = false;
    // The question wrote values (numbers, lists, expressions): its page never
    // falls back to computing its worked example.
    bool stated_values = false;
};

// No capability read the question: a sentence for the user and the closest
// capabilities (at most six).
struct NotRead {
    std::string message;
    std::vector<SearchHit> closest;
    // The reader found the question outside the model: no page opens.
    bool out_of_scope = false;
};

using ReadingResult = std::variant<QuestionReading, NotRead>;

inline constexpr std::string_view kEmptyQuestionMessage = "Type a question, e.g. one of the worked examples.";
inline constexpr std::string_view kNotReadMessage =
    "No model reads this question. Try other words, use a worked example's wording, or search on the left.";

// Reads a typed question with the control model's question reader. Never
// fails. A question of white space only is not read at all.
ReadingResult read_question(std::string_view question);

// The same with the question reader given: `ask` takes the trimmed question
// and returns its answer record. The capability search is the model's own.
using AskFunction = std::function<kz::json::Value(std::string_view)>;
ReadingResult read_question_with(std::string_view question, const AskFunction& ask);

// The value text and unit text of one JSON input value: a number as written,
// a list of plain values joined with ", ", other lists and objects as JSON,
// and a string split into a leading number and its unit when a white space
// parts them ("3 kg" -> "3", "kg").
std::pair<std::string, std::string> input_text_from_json(const kz::json::Value& value);

}  // namespace kestro
