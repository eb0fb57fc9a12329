/*
 * Runs slow work on detached threads and brings the results back through a queue guarded by a
 * mutex. A worker function takes a job, does the work inside run_guarded, then sends one message
 * and asks for a repaint; the receiving side polls the queue and never blocks waiting for a
 * message. Jobs carry a generation that is copied into the result, on failure too. A shared
 * counter tracks the detached threads from just before their creation until their body is
 * destroyed.
 */
#include "kestro/jobs.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kz/ask.h"

namespace kestro {

void JobSender::send(JobResult message) const {
    if (!queue_) return;
    std::lock_guard lock(queue_->mutex);
    // Once the receiver is gone the message is dropped, so a late job does not fill a queue nobody
    // reads.
    if (queue_->receiving) queue_->messages.push_back(std::move(message));
}

JobReceiver::~JobReceiver() {
    if (!queue_) return;
    // Declared before the lock and so destroyed after it: leftover results are freed with the
    // mutex already released.
    std::deque<JobResult> dropped;
    std::lock_guard lock(queue_->mutex);
    queue_->receiving = false;
    dropped.swap(queue_->messages);
}

// Takes the oldest message without waiting; an empty queue and a missing one both give nullopt.
std::optional<JobResult> JobReceiver::try_receive() {
    if (!queue_) return std::nullopt;
    std::lock_guard lock(queue_->mutex);
    if (queue_->messages.empty()) return std::nullopt;
    JobResult message = std::move(queue_->messages.front());
    queue_->messages.pop_front();
    return message;
}

std::vector<JobResult> JobReceiver::drain() {
    std::deque<JobResult> taken;
    if (!queue_) return {};
    {
        // The lock covers only the swap, so senders are not held up while the results move into
        // the vector in sending order.
        std::lock_guard lock(queue_->mutex);
        taken.swap(queue_->messages);
    }
    return {std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end())};
}

JobChannel make_job_channel() {
    auto queue = std::make_shared<detail::JobQueue>();
    return {JobSender(queue), JobReceiver(queue)};
}

namespace {

void finish(const JobSender& sender, const RepaintRequest& repaint, JobResult message) {
    // Send before repaint, so that the frame the repaint brings can already find the message.
    sender.send(std::move(message));
    if (repaint) repaint();
}

ComputedAnswer stopped_computation() {
    ComputedAnswer answer;
    answer.outcome = "INTERNAL_ERROR";
    answer.message = std::string(kComputationStoppedMessage);
    return answer;
}

std::atomic<std::size_t>& running_jobs() {
    static std::atomic<std::size_t> count{0};
    return count;
}

void* thread_main(void* arg) {
    // Counted down last, when the body and what it holds are gone (see
    // running_detached_jobs).
    struct Running {
        ~Running() { running_jobs().fetch_sub(1); }
    } running;
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
    // A stack of its own for signal handlers: a job whose stack overflows
    // still gets its crash report written.
    struct SignalStack {
        std::vector<char> memory = std::vector<char>(std::size_t{64} << 10);
        SignalStack() {
            stack_t stack{};
            stack.ss_sp = memory.data();
            stack.ss_size = memory.size();
            ::sigaltstack(&stack, nullptr);
        }
        // Runs before the memory member is freed, so the thread never keeps a signal stack that
        // points at released bytes.
        ~SignalStack() {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            ::sigaltstack(&off, nullptr);
        }
        SignalStack(const SignalStack&) = delete;
        SignalStack& operator=(const SignalStack&) = delete;
    } signal_stack;
    (*body)();
    return nullptr;
}

}  // namespace

void ask_worker(AskJob job, const ReadWork& read) {
    ReadingResult result = run_guarded<ReadingResult>([&] { return read(job.question); },
                                                      NotRead{std::string(kReadingStoppedMessage), {}});
    // The question is moved only here, after read is done with its reference to it.
    finish(job.sender, job.repaint, ReadingJob{std::move(job.question), std::move(result), job.generation});
}

void compute_worker(ComputeJob job, const RunWork& run, const FiguresWork& figures) {
    ComputedJob computed = run_guarded<ComputedJob>(
        [&] {
            ComputedJob out;
            // Without a model neither run nor figures is called, and the result equals the
            // fallback given to run_guarded.
            if (!job.model) return ComputedJob{stopped_computation(), {}, job.generation, job.dark};
            RequestRun request = run(*job.model, job.key, job.inputs, job.target);
            // The same thread draws the figures: the engine takes the run from
            // the thread's run cache.
            if (request.answer.solved) out.figures = figures(job.model->model, request.request, job.dark, 2.0f);
            out.answer = std::move(request.answer);
            out.generation = job.generation;
            out.dark = job.dark;
            return out;
        },
        ComputedJob{stopped_computation(), {}, job.generation, job.dark});
    finish(job.sender, job.repaint, std::move(computed));
}

void figure_worker(FigureJob job, const DrawWork& draw) {
    std::optional<RasterImage> image = run_guarded<std::optional<RasterImage>>(
        [&] { return draw(job.svg, job.dark, job.scale, window_figure_text(job.pixels_per_point)); }, std::nullopt);
    FigureDrawn drawn;
    // With no image the message still goes out, with its generation and index but no picture.
    if (image) drawn.image = std::make_shared<const RasterImage>(std::move(*image));
    drawn.generation = job.generation;
    drawn.index = job.index;
    drawn.width = job.width;
    drawn.enlarged = job.enlarged;
    drawn.dark = job.dark;
    finish(job.sender, job.repaint, std::move(drawn));
}

void warmup_worker() {
    ctrl::ensure_control_model();
    (void)kz::search_capabilities(ctrl::control_model(), "energy", 1);
}

bool spawn_detached(std::function<void()> body) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    bool ok = pthread_attr_setstacksize(&attr, kJobStackBytes) == 0 &&
              pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0;
    // The thread owns this copy once it starts; if it does not start, it is deleted below.
    auto* heap = new std::function<void()>(std::move(body));
    pthread_t thread;
    // Counted before creation because a short job may end before pthread_create returns: counting
    // afterwards would let its decrement take the unsigned count from 0 to its largest value.
    if (ok) running_jobs().fetch_add(1);
    const bool started = ok && pthread_create(&thread, &attr, thread_main, heap) == 0;
    if (ok && !started) running_jobs().fetch_sub(1);
    pthread_attr_destroy(&attr);
    if (!started) delete heap;
    return started;
}

// A snapshot that may be outdated on return; a job still counts while its body is being destroyed.
std::size_t running_detached_jobs() { return running_jobs().load(); }

}  // namespace kestro
