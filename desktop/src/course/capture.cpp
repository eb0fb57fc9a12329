// The course process's view of a lesson child's output: its lines, cut off
// at the first line that is not UTF-8, and what is kept from its report
// lines.
#include "kestro/course.h"
#include "kz/text.h"

namespace kestro {

using kz::json::Value;

namespace {

std::string text_of(const Value* v) { return v != nullptr && v->is_string() ? v->as_string() : std::string(); }

}  // namespace

void capture_line(LessonCapture& capture, std::string_view line) {
    const auto parsed = kz::json::parse(line);
    if (!parsed.ok()) return;
    const Value& v = parsed.value();
    if (const Value* recording = v.find("recording"); recording != nullptr && recording->find("frames") != nullptr)
        capture.recording = *recording;
    if (const Value* ok = v.find("ok"); !capture.failure && ok != nullptr && ok->is_bool() && !ok->as_bool()) {
        const Value* step = v.find("step");
        capture.failure = "step " + kz::json::write(step != nullptr ? *step : Value::null()) + ": " +
                          text_of(v.find("action")) + " (" + text_of(v.find("error")) + ")";
    }
}

std::optional<std::string> LineSplitter::take(std::string line) {
    if (dropping_) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!kz::well_formed_utf8(line)) {
        dropping_ = true;
        return std::nullopt;
    }
    return line;
}

std::vector<std::string> LineSplitter::feed(std::string_view bytes) {
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        const std::size_t nl = bytes.find('\n');
        if (nl == std::string_view::npos) {
            if (!dropping_) pending_.append(bytes);
            break;
        }
        if (!dropping_) pending_.append(bytes.substr(0, nl));
        bytes.remove_prefix(nl + 1);
        if (auto line = take(std::move(pending_))) lines.push_back(std::move(*line));
        pending_.clear();
    }
    return lines;
}

std::optional<std::string> LineSplitter::finish() {
    if (pending_.empty()) return std::nullopt;
    std::string rest = std::move(pending_);
    pending_.clear();
    // A "\r" is dropped only before a line feed.
    if (dropping_ || !kz::well_formed_utf8(rest)) return std::nullopt;
    return rest;
}

}  // namespace kestro
