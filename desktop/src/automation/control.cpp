// Control input: the reader of the thread "control-input" (started by the
// window, kestro/app/runner.h) reads standard input line by line and hands
// every line to the window thread over the control channel; the
// executor reads a line into a step.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "kestro/automation.h"
#include "kz/text.h"

namespace kestro {

ControlChannel make_control_channel() {
    auto queue = std::make_shared<detail::ControlQueue>();
    return ControlChannel{ControlSender(queue), ControlReceiver(queue)};
}

ControlSender& ControlSender::operator=(ControlSender&& other) noexcept {
    if (this != &other) {
        ControlSender dropped(std::move(*this));
        queue_ = std::move(other.queue_);
    }
    return *this;
}

ControlSender::~ControlSender() {
    if (!queue_) return;
    std::lock_guard lock(queue_->mutex);
    queue_->sending = false;
}

bool ControlSender::send(ControlMessage message) const {
    if (!queue_) return false;
    std::lock_guard lock(queue_->mutex);
    if (!queue_->receiving) return false;
    queue_->messages.push_back(std::move(message));
    return true;
}

ControlReceiver& ControlReceiver::operator=(ControlReceiver&& other) noexcept {
    if (this != &other) {
        ControlReceiver dropped(std::move(*this));
        queue_ = std::move(other.queue_);
    }
    return *this;
}

ControlReceiver::~ControlReceiver() {
    if (!queue_) return;
    std::lock_guard lock(queue_->mutex);
    queue_->receiving = false;
    queue_->messages.clear();
}

ControlReceiver::Received ControlReceiver::try_receive() {
    Received out;
    if (!queue_) {
        out.sender_gone = true;
        return out;
    }
    std::lock_guard lock(queue_->mutex);
    if (!queue_->messages.empty()) {
        out.message = std::move(queue_->messages.front());
        queue_->messages.pop_front();
    } else {
        out.sender_gone = !queue_->sending;
    }
    return out;
}

namespace {

// The first characters of a line that is too long, for its report: at most
// 60 bytes, cut where a character begins.
std::string line_start(std::string_view line) {
    std::size_t cut = std::min<std::size_t>(line.size(), 60);
    while (cut > 0 && cut < line.size() && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    return std::string(line.substr(0, cut));
}

}  // namespace

void control_input_reader(ControlSender sender, const std::function<void()>& repaint, int fd, std::size_t limit) {
    const auto ask_repaint = [&] {
        if (repaint) repaint();
    };
    // A message: true to go on reading, false when input ends at it
    // (invalid UTF-8) or the window has gone.
    bool window_gone = false;
    const auto send = [&](ControlMessage message) {
        if (!sender.send(std::move(message))) {
            window_gone = true;
            return false;
        }
        ask_repaint();
        return true;
    };
    const auto line_out = [&](std::string line) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!kz::well_formed_utf8(line)) return false;
        return send(ControlMessage{std::move(line)});
    };
    // A line past the limit: its start, when it is UTF-8, is the report.
    const auto too_long = [&](std::string start) {
        if (!kz::well_formed_utf8(start)) return false;
        return send(ControlMessage{std::move(start), true});
    };
    // Standard input stays this thread's for as long as it reads.
    if (fd == 0) flockfile(stdin);
    std::string pending;              // the unfinished line
    std::optional<std::string> over;  // the start of a line past the limit, while its rest is passed over
    char buffer[4096];
    bool going = true;
    while (going) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0 && over)
                (void)too_long(std::move(*over));
            else if (n == 0 && !pending.empty())
                (void)line_out(std::move(pending));
            break;
        }
        std::string_view chunk(buffer, static_cast<std::size_t>(n));
        // Only the new bytes are searched for line feeds.
        while (going && !chunk.empty()) {
            const std::size_t nl = chunk.find('\n');
            const std::string_view part = chunk.substr(0, nl);
            if (!over && pending.size() + part.size() > limit) {
                pending.append(part.substr(0, std::min(part.size(), std::size_t{64})));
                over = line_start(pending);
                pending.clear();
            } else if (!over) {
                pending.append(part);
            }
            if (nl == std::string_view::npos) break;
            chunk.remove_prefix(nl + 1);
            if (over) {
                going = too_long(std::move(*over));
                over.reset();
            } else {
                going = line_out(std::move(pending));
                pending.clear();
            }
        }
    }
    if (fd == 0) funlockfile(stdin);
    if (window_gone) return;
    (void)sender.send(ControlMessage{});
    ask_repaint();
}

std::string control_line_too_long() {
    return "the line is longer than " + std::to_string(kControlLineLimit >> 20) + " MiB";
}

std::optional<kz::Result<Step, std::string>> control_line_step(std::string_view line) {
    const std::string_view trimmed = kz::trim_unicode_space(line);
    if (trimmed.empty()) return std::nullopt;
    if (trimmed.front() == '{' || trimmed.front() == '"') {
        kz::json::ParseResult parsed = kz::json::parse(trimmed);
        if (!parsed.ok()) return kz::Result<Step, std::string>("not valid JSON: " + parsed.error().text());
        return parse_step(parsed.value());
    }
    kz::Result<Action, std::string> action = parse_text_action(trimmed);
    if (!action.ok()) return kz::Result<Step, std::string>(action.error());
    return kz::Result<Step, std::string>(Step{std::move(action).value(), std::nullopt, true});
}

}  // namespace kestro
