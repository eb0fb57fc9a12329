// The window's job threads: reading a question, computing a capability page
// and drawing a figure at a new size each run on a detached thread of their
// own (64 MiB of stack, no name), send exactly one JobResult on the job
// channel and then ask the window to repaint. A panic in a job's work is
// caught and replaced by a fixed result; the panic hook has run first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kestro/compute.h"
#include "kestro/data.h"
#include "kestro/figures.h"
#include "kestro/search.h"

namespace kestro {

// ---- Job results -------------------------------------------------------------------

struct ComputedJob {
    ComputedAnswer answer;
    std::vector<FigureEntry> figures;  // empty unless the answer is solved
    std::uint64_t generation = 0;
    bool dark = false;
};

struct FigureDrawn {
    std::shared_ptr<const RasterImage> image;  // nothing when drawing failed
    std::uint64_t generation = 0;
    std::uint64_t index = 0;
    std::uint32_t width = 0;
    bool enlarged = false;
    bool dark = false;
};

struct ReadingJob {
    std::string question;
    ReadingResult result;
    std::uint64_t generation = 0;
};

// The one message type on the job channel.
using JobResult = std::variant<ComputedJob, FigureDrawn, ReadingJob>;

// ---- The job channel -----------------------------------------------------------------

namespace detail {
struct JobQueue {
    std::mutex mutex;
    std::deque<JobResult> messages;
    bool receiving = true;
};
}  // namespace detail

// A sending end: copies send into the same queue. Sending never blocks; a
// message sent after the receiving end is gone is dropped.
class JobSender {
public:
    JobSender() = default;  // connected to nothing: sends are dropped
    void send(JobResult message) const;

private:
    friend struct JobChannel make_job_channel();
    explicit JobSender(std::shared_ptr<detail::JobQueue> queue) : queue_(std::move(queue)) {}
    std::shared_ptr<detail::JobQueue> queue_;
};

// The receiving end, kept by the window; dropping it makes later sends vanish.
class JobReceiver {
public:
    JobReceiver() = default;  // connected to nothing: receives nothing
    JobReceiver(JobReceiver&&) = default;
    JobReceiver& operator=(JobReceiver&&) = default;
    ~JobReceiver();
    // The oldest message not yet taken, or nothing.
    std::optional<JobResult> try_receive();
    // Every message waiting, oldest first.
    std::vector<JobResult> drain();

private:
    friend struct JobChannel make_job_channel();
    explicit JobReceiver(std::shared_ptr<detail::JobQueue> queue) : queue_(std::move(queue)) {}
    std::shared_ptr<detail::JobQueue> queue_;
};

struct JobChannel {
    JobSender sender;
    JobReceiver receiver;
};
JobChannel make_job_channel();

// Asks the window to repaint its current viewport; the window supplies it.
using RepaintRequest = std::function<void()>;

// ---- Jobs ----------------------------------------------------------------------------

struct AskJob {
    JobSender sender;
    RepaintRequest repaint;
    std::string question;  // trimmed
    std::uint64_t generation = 0;
};

struct ComputeJob {
    JobSender sender;
    RepaintRequest repaint;
    std::string key;
    std::vector<PageInput> inputs;
    std::optional<std::string> target;
    const NativeModel* model = nullptr;
    std::uint64_t generation = 0;
    bool dark = false;
};

struct FigureJob {
    JobSender sender;
    RepaintRequest repaint;
    std::string svg;
    std::uint64_t generation = 0;
    std::uint64_t index = 0;
    float scale = 1.0f;
    std::uint32_t width = 0;
    bool dark = false;
    bool enlarged = false;
    // The window's pixels per point, for the size of the figure's text; 0
    // draws the text at the figure's own sizes.
    float pixels_per_point = 0;
};

// The work of the jobs, replaceable for tests.
using ReadWork = std::function<ReadingResult(std::string_view)>;
using RunWork = std::function<RequestRun(const NativeModel&, std::string_view, const std::vector<PageInput>&,
                                         const std::optional<std::string>&)>;
using FiguresWork = std::function<std::vector<FigureEntry>(const kz::Model& (*)(), std::string_view, bool, float)>;
using DrawWork = std::function<std::optional<RasterImage>(std::string_view, bool, float, FigureText)>;

inline constexpr std::string_view kReadingStoppedMessage =
    "Reading this question stopped unexpectedly. Try other words.";
inline constexpr std::string_view kComputationStoppedMessage =
    "This computation stopped unexpectedly. Try other inputs.";

// The thread bodies: each consumes its job, sends one result, asks for a
// repaint and returns.
void ask_worker(AskJob job, const ReadWork& read = read_question);
void compute_worker(ComputeJob job, const RunWork& run = run_request, const FiguresWork& figures = build_figures);
void figure_worker(FigureJob job, const DrawWork& draw = rasterize_figure);
// Builds the control model and the question reader's word index, so that the
// first question or search does not wait for them. Sends nothing.
void warmup_worker();

// Runs the body on a new detached thread with a 64 MiB stack. False, and the
// body is dropped unrun, when the thread cannot be started.
inline constexpr std::size_t kJobStackBytes = 64u << 20;
bool spawn_detached(std::function<void()> body);
// The threads of spawn_detached whose body has not yet returned. A figure job
// of a page already closed still runs to its end: a caller that must not
// outlive the jobs (a test, before its process exits) waits for zero.
std::size_t running_detached_jobs();

// Runs the work; a panic or any other exception thrown by it gives the
// fallback instead.
template <class T, class Work>
T run_guarded(Work&& work, T fallback) {
    try {
        return work();
    } catch (...) {
        return fallback;
    }
}

}  // namespace kestro
