// Control input: the thread "control-input" reads standard input line by line
// and hands every line to the window thread over the control channel; the
// executor reads a line into a step.
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

#include "kestro/app.h"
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

void control_input_reader(ControlSender sender, const std::function<void()>& repaint, int fd) {
    const auto ask_repaint = [&] {
        if (repaint) repaint();
    };
    // A line: true to go on reading, false when input ends at it (invalid
    // UTF-8) or the window has gone.
    bool window_gone = false;
    const auto line_out = [&](std::string line) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!kz::well_formed_utf8(line)) return false;
        if (!sender.send(ControlMessage{std::move(line)})) {
            window_gone = true;
            return false;
        }
        ask_repaint();
        return true;
    };
    // Standard input stays this thread's for as long as it reads.
    if (fd == 0) flockfile(stdin);
    std::string pending;
    char buffer[4096];
    bool going = true;
    while (going) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0 && !pending.empty()) (void)line_out(std::move(pending));
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (std::size_t nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n', start)) {
            if (!line_out(pending.substr(start, nl - start))) {
                going = false;
                break;
            }
            start = nl + 1;
        }
        pending.erase(0, start);
    }
    if (fd == 0) funlockfile(stdin);
    if (window_gone) return;
    (void)sender.send(ControlMessage{});
    ask_repaint();
}

bool start_control_input(ControlSender sender, std::function<void()> repaint) {
    try {
        std::thread thread([sender = std::move(sender), repaint = std::move(repaint)]() mutable {
            set_thread_name("control-input");
            pthread_setname_np(pthread_self(), "control-input");
            control_input_reader(std::move(sender), repaint, 0);
        });
        thread.detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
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
