// The step executor driven frame by frame on the toolkit context of
// AppFixture: the folder its files go to, the script read from step texts,
// the job results applied as the frame update applies them, and its lines.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app_fixture.h"
#include "kestro/automation.h"

namespace kestro::test {

class RunnerFixture : public AppFixture {
protected:
    // The output folder is "{prefix}-{pid}" under the system's temporary
    // folder, made anew for each test.
    explicit RunnerFixture(std::string prefix, ToolkitSetup setup = {})
        : AppFixture(setup), prefix_(std::move(prefix)) {}

    void SetUp() override {
        AppFixture::SetUp();
        out_ = std::filesystem::temp_directory_path() / (prefix_ + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(out_);
        exit_status_cell().store(0);
    }
    void TearDown() override {
        std::filesystem::remove_all(out_);
        AppFixture::TearDown();
    }
    // Appends the steps of `texts` to `script`: a text that is JSON is read
    // as such, any other as a string (an English command).
    void read_steps(const std::vector<std::string>& texts, Script& script) {
        for (const std::string& text : texts) {
            kz::json::ParseResult json = kz::json::parse(text);
            auto read = parse_step(json.ok() ? json.value() : kz::json::Value::string(text));
            ASSERT_TRUE(read.ok()) << text << ": " << read.error();
            script.steps.push_back(read.value());
        }
    }
    // The job results that have come, applied as the frame update does first.
    void apply_arrived() {
        while (std::optional<JobResult> m = app_.jobs_rx.try_receive()) {
            ++received_;
            apply_job_result(app_, std::move(*m));
        }
    }
    bool finished() const { return std::holds_alternative<phase::Finished>(runner_->phase); }
    // Whether to draw another frame: until the run finishes, for at most a
    // minute of real time from the first call of the run. A count of frames
    // is no bound: on a loaded machine under the sanitizers one question's
    // computation spans thousands of frames.
    bool running() {
        const auto now = std::chrono::steady_clock::now();
        if (finished()) {
            deadline_.reset();
            return false;
        }
        if (!deadline_) deadline_ = now + std::chrono::minutes(1);
        return now < *deadline_;
    }

    std::filesystem::path out_;
    std::optional<ScriptRunner> runner_;
    std::vector<std::string> lines_;

private:
    std::string prefix_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
};

}  // namespace kestro::test
