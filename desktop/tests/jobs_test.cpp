// The job threads: one result per job, fixed results after a panic, the
// channel and the detached threads they run on.
#include "kestro/jobs.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "kz/figkit.h"
#include "kz/panic.h"

namespace {

using namespace kestro;

// A panic hook that counts and prints nothing, for the length of a test.
class QuietPanics {
public:
    QuietPanics() {
        // The new hook captures this object by pointer, so the destructor must put the old one
        // back before the counter goes away. set_panic_hook hands over the hook it replaces, and
        // that value is kept for this.
        previous_ = kz::set_panic_hook([this](std::string_view) { ++count; });
    }
    ~QuietPanics() { kz::set_panic_hook(previous_); }
    std::atomic<int> count{0};

private:
    kz::PanicHook previous_;
};

// The three ways a job's work can stop: a panic, a standard exception and
// anything else thrown.
const std::function<void()> kFailures[] = {
    [] { kz::panic("defect in the work"); },
    [] { throw std::runtime_error("failed"); },
    [] { throw 42; },
};

struct Channel {
    JobChannel channel = make_job_channel();
    std::atomic<int> repaints{0};
    RepaintRequest repaint() {
        // The request holds a pointer to this Channel, so the Channel must stay in place for as
        // long as a job can still call it. The counter is atomic because a job may run on another
        // thread.
        return [this] { ++repaints; };
    }
    // Empties the channel and expects exactly one result in it. With none, the failure is recorded
    // and a default JobResult comes back, so front() is not called on an empty list.
    JobResult only() {
        auto all = channel.receiver.drain();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? JobResult{} : std::move(all.front());
    }
};

TEST(JobChannel, ManySendersOneReceiverNothingAfterItIsGone) {
    JobChannel c = make_job_channel();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([sender = c.sender, t] {
            // Each thread has its own copy of the sender and sends 25 results, so 4 threads make
            // the 100 expected below. Joining them first means that nothing is still on its way
            // when the channel is drained.
            for (int i = 0; i < 25; ++i) sender.send(FigureDrawn{nullptr, static_cast<std::uint64_t>(t), 0, 0});
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(c.receiver.drain().size(), 100u);
    EXPECT_FALSE(c.receiver.try_receive().has_value());
    // Two results from one thread must come out in the order they went in, 7 before 8.
    c.sender.send(FigureDrawn{nullptr, 7, 0, 0});
    c.sender.send(FigureDrawn{nullptr, 8, 0, 0});
    EXPECT_EQ(std::get<FigureDrawn>(*c.receiver.try_receive()).generation, 7u);
    EXPECT_EQ(std::get<FigureDrawn>(*c.receiver.try_receive()).generation, 8u);

    // The copy outlives the receiver, which is moved into the inner scope and destroyed at its
    // brace. The last send passes simply by returning without an exception.
    const JobSender kept = c.sender;
    { JobReceiver gone = std::move(c.receiver); }
    kept.send(FigureDrawn{});  // dropped without a word
}

TEST(AskWorker, SendsTheReadingThenAsksForARepaint) {
    Channel c;
    // The second argument stands in for the reader. It echoes the question, so the message shows
    // that the job's text reached it unchanged.
    ask_worker({c.channel.sender, c.repaint(), "what is it", 5}, [](std::string_view q) -> ReadingResult {
        return NotRead{"read " + std::string(q), {}};
    });
    const auto reading = std::get<ReadingJob>(c.only());
    EXPECT_EQ(reading.question, "what is it");
    EXPECT_EQ(reading.generation, 5u);
    EXPECT_EQ(std::get<NotRead>(reading.result).message, "read what is it");
    EXPECT_EQ(c.repaints, 1);
    // The real reader, for an empty question.
    ask_worker({c.channel.sender, nullptr, "", 6});
    // The job above has a null repaint request, so the worker has to deliver its result without
    // calling one.
    EXPECT_EQ(std::get<NotRead>(std::get<ReadingJob>(c.only()).result).message, kEmptyQuestionMessage);
}

TEST(AskWorker, AStoppedReadingGivesTheFixedNotice) {
    QuietPanics quiet;
    for (const auto& fail : kFailures) {
        // A fresh channel for each failure keeps the counts apart: one result and one repaint are
        // expected every time, also when the reader never returns.
        Channel c;
        ask_worker({c.channel.sender, c.repaint(), "q", 9}, [&](std::string_view) -> ReadingResult {
            fail();
            return NotRead{};
        });
        const auto reading = std::get<ReadingJob>(c.only());
        EXPECT_EQ(reading.generation, 9u);
        const auto& notice = std::get<NotRead>(reading.result);
        EXPECT_EQ(notice.message, "Reading this question stopped unexpectedly. Try other words.");
        EXPECT_TRUE(notice.closest.empty());
        EXPECT_EQ(c.repaints, 1);
    }
    // Of the three failures only the first goes through kz::panic. The two plain throws do not
    // reach the hook, so the count after the loop is 1 and not 3.
    EXPECT_EQ(quiet.count, 1);  // the hook saw the panic before the guard
}

// Ties a job to the test's channel and to the first native model, held by pointer. Inputs and
// target keep their defaults, which is enough for stubbed steps; the test of the real page fills
// them in.
ComputeJob compute_job(Channel& c, std::uint64_t generation, bool dark) {
    ComputeJob job;
    job.sender = c.channel.sender;
    job.repaint = c.repaint();
    job.key = "ctrl_dc_gain";
    job.model = &native_models()[0];
    job.generation = generation;
    job.dark = dark;
    return job;
}

RequestRun answered(bool solved) {
    RequestRun run;
    run.answer.outcome = solved ? "SOLVED" : "INVALID_INPUT";
    run.answer.solved = solved;
    // The figure stub compares its request with this same text, which shows that the worker passes
    // on the request of the run and does not build another.
    run.request = "{\"key\":\"ctrl_dc_gain\"}";
    return run;
}

TEST(ComputeWorker, DrawsTheFiguresOfASolvedAnswerOnly) {
    for (bool solved : {true, false}) {
        Channel c;
        int drawn = 0;
        // The worker takes its two steps as arguments: the first computes the answer, the second
        // draws its figures. The second may run only when the first reports solved, so drawn stays
        // 0 in the other round.
        compute_worker(
            compute_job(c, 3, true), [&](auto&&...) { return answered(solved); },
            [&](const kz::Model& (*)(), std::string_view request, bool dark, float scale) {
                ++drawn;
                EXPECT_EQ(request, "{\"key\":\"ctrl_dc_gain\"}");
                EXPECT_TRUE(dark);
                // compute_job sets no scale, so 2.0 is what the figure step gets when the caller
                // leaves it alone.
                EXPECT_EQ(scale, 2.0f);
                return std::vector<FigureEntry>(2);
            });
        const auto computed = std::get<ComputedJob>(c.only());
        EXPECT_EQ(computed.answer.solved, solved);
        EXPECT_EQ(computed.figures.size(), solved ? 2u : 0u);
        EXPECT_EQ(drawn, solved ? 1 : 0);
        EXPECT_EQ(computed.generation, 3u);
        EXPECT_TRUE(computed.dark);
        EXPECT_EQ(c.repaints, 1);
    }
}

TEST(ComputeWorker, AStoppedComputationGivesTheFixedAnswer) {
    QuietPanics quiet;
    for (bool in_figures : {false, true}) {
        for (const auto& fail : kFailures) {
            Channel c;
            compute_worker(
                compute_job(c, 4, false),
                [&](auto&&...) {
                    // Two places times three failures give six runs. With in_figures false the
                    // computation itself stops; with true it returns a solved answer and the
                    // drawing after it stops.
                    if (!in_figures) fail();
                    return answered(true);
                },
                [&](auto&&...) {
                    fail();
                    return std::vector<FigureEntry>(1);
                });
            const auto computed = std::get<ComputedJob>(c.only());
            // This holds for a stop in the figures too: the solved answer already computed is
            // replaced as a whole, so no value, method or explanation of it may remain.
            EXPECT_EQ(computed.answer.outcome, "INTERNAL_ERROR");
            EXPECT_EQ(computed.answer.message, "This computation stopped unexpectedly. Try other inputs.");
            EXPECT_FALSE(computed.answer.solved);
            EXPECT_TRUE(computed.answer.values.empty());
            EXPECT_TRUE(computed.answer.method.empty());
            EXPECT_TRUE(computed.answer.assumptions.empty());
            EXPECT_FALSE(computed.answer.explanation.has_value());
            EXPECT_EQ(computed.answer.ms, 0.0);
            EXPECT_TRUE(computed.figures.empty());
            EXPECT_EQ(computed.generation, 4u);
            EXPECT_EQ(c.repaints, 1);
        }
    }
}

TEST(ComputeWorker, RunsTheRealPage) {
    Channel c;
    ComputeJob job = compute_job(c, 1, false);
    const auto page = load_capability_page("ctrl_dc_gain");
    ASSERT_TRUE(page);
    // The page's own inputs and target go with the key that compute_job sets, so both must name
    // the same capability.
    job.inputs = page->inputs;
    job.target = page->target;
    compute_worker(std::move(job));
    const auto computed = std::get<ComputedJob>(c.only());
    EXPECT_EQ(computed.answer.outcome, "SOLVED") << computed.answer.message;
}

TEST(FigureWorker, SendsTheImageOrNothing) {
    QuietPanics quiet;
    const std::string good = kz::svg_root("kzm-job", "", "", 340, "<rect width=\"10\" height=\"10\"/>");
    struct Case {
        std::string svg;
        bool fail;
        // Four cases: a good drawing, a cut-off one, an empty one, and the good one again with a
        // draw step that panics. Only the first may give an image.
        bool image;
    } cases[] = {{good, false, true}, {"<svg", false, false}, {"", false, false}, {good, true, false}};
    for (const Case& k : cases) {
        Channel c;
        FigureJob job{c.channel.sender, c.repaint(), k.svg, 11, 2, 0.5f, 260, true, true};
        if (k.fail)
            figure_worker(std::move(job), [](auto&&...) -> std::optional<RasterImage> { kz::panic("draw"); });
        else
            figure_worker(std::move(job));
        const auto drawn = std::get<FigureDrawn>(c.only());
        // A result arrives even when there is no image, and it still carries generation, index and
        // width, so the receiver can tell which figure it belongs to.
        EXPECT_EQ(static_cast<bool>(drawn.image), k.image) << k.svg;
        if (drawn.image) {
            EXPECT_EQ(drawn.image->width, 260u);
        }
        EXPECT_EQ(drawn.generation, 11u);
        EXPECT_EQ(drawn.index, 2u);
        EXPECT_EQ(drawn.width, 260u);
        EXPECT_TRUE(drawn.enlarged);
        EXPECT_TRUE(drawn.dark);
        EXPECT_EQ(c.repaints, 1);
    }
}

TEST(JobThreads, RunDetachedWithTheirOwnStack) {
    std::promise<std::pair<std::size_t, int>> seen;
    auto future = seen.get_future();
    ASSERT_TRUE(spawn_detached([&seen] {
        pthread_attr_t attr;
        // These starting values fail both expectations below, so a failed attribute query cannot
        // pass for a good one.
        std::size_t stack = 0;
        int state = -1;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &stack);
            pthread_attr_getdetachstate(&attr, &state);
            pthread_attr_destroy(&attr);
        }
        seen.set_value({stack, state});
    }));
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto [stack, state] = future.get();
    // At least, not exactly: the system may give a thread a larger stack than was asked for.
    EXPECT_GE(stack, kJobStackBytes);
    EXPECT_EQ(state, PTHREAD_CREATE_DETACHED);
}

TEST(JobThreads, JobsOnThreadsEachSendOne) {
    Channel c;
    for (std::uint64_t g = 1; g <= 3; ++g) {
        AskJob job{c.channel.sender, c.repaint(), "energy", g};
        // The job is moved into the closure, and the closure is mutable so that the job can be
        // moved on into the worker.
        ASSERT_TRUE(spawn_detached([job = std::move(job)]() mutable { ask_worker(std::move(job)); }));
    }
    std::vector<JobResult> got;
    // Polls up to 3000 times with 10 ms between tries, about 30 seconds, and stops as soon as
    // three results are in.
    for (int i = 0; i < 3000 && got.size() < 3; ++i) {
        for (auto& r : c.channel.receiver.drain()) got.push_back(std::move(r));
        if (got.size() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(got.size(), 3u);
    std::uint64_t sum = 0;
    for (const auto& r : got) sum += std::get<ReadingJob>(r).generation;
    // The threads may finish in any order, so the sum 1 + 2 + 3 = 6 is compared and not the
    // sequence.
    EXPECT_EQ(sum, 6u);
    warmup_worker();
}

}  // namespace
