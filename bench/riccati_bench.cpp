// Times the four Riccati procedures (ctrl_lqr, ctrl_dlqr, ctrl_kalman_bucy,
// ctrl_discrete_kalman_gain) end to end through kz::run_capability on
// distinct seeded problems of orders 2, 4 and 6, taken in turn so that no
// remembered result of an earlier request answers a later one, and prints the
// median microseconds per request. With --scipy the same problems also go to
// bench/riccati_peer.py (run by /usr/bin/python3), which times SciPy's
// solve_continuous_are / solve_discrete_are plus the gain, and the table
// shows both and their ratio. Run by hand; not a test.
//
//   riccati_bench [--scipy]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kz/engine.h"
#include "kz/json.h"
#include "kz/lib.h"

namespace {

using bench::Random;

using Rows = std::vector<std::vector<double>>;

// One problem: A, the input or output vector, the weight or covariance
// matrix and the scalar weight or variance.
struct Problem {
    Rows a;
    std::vector<double> v;
    Rows q;
    double r = 1.0;
};

// A dense problem with full-mantissa entries: A uniform in [-1, 1] (often
// unstable), the vector in [-1, 1], the matrix M M^T + I with M uniform in
// [-1, 1], the scalar in [0.5, 2].
Problem random_problem(Random& rng, int n) {
    Problem p;
    p.a.assign(n, std::vector<double>(n));
    Rows m(n, std::vector<double>(n));
    for (auto& row : p.a)
        for (double& x : row) x = rng.between(-1, 1);
    p.v.resize(n);
    for (double& x : p.v) x = rng.between(-1, 1);
    for (auto& row : m)
        for (double& x : row) x = rng.between(-1, 1);
    p.q.assign(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double s = i == j ? 1.0 : 0.0;
            for (int k = 0; k < n; ++k) s += m[i][k] * m[j][k];
            p.q[i][j] = s;
        }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j) p.q[i][j] = p.q[j][i];
    p.r = rng.between(0.5, 2);
    return p;
}

std::string number(double x) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", x);
    return buf;
}

std::string vector_json(const std::vector<double>& v) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + number(v[i]);
    return out + "]";
}

std::string matrix_json(const Rows& m) {
    std::string out = "[";
    for (std::size_t i = 0; i < m.size(); ++i) out += (i ? ", " : "") + vector_json(m[i]);
    return out + "]";
}

struct Procedure {
    const char* key;
    const char* vector_name;
    const char* matrix_name;
    const char* scalar_name;
};

const Procedure kProcedures[] = {
    {"ctrl_lqr", "B", "Q", "R"},
    {"ctrl_dlqr", "B", "Q", "R"},
    {"ctrl_kalman_bucy", "C", "W", "V"},
    {"ctrl_discrete_kalman_gain", "C", "Q", "R"},
};

std::vector<kz::GivenPair> request(const Procedure& proc, const Problem& p) {
    const std::string text = std::string("{\"A\": ") + matrix_json(p.a) + ", \"" + proc.vector_name +
                             "\": " + vector_json(p.v) + ", \"" + proc.matrix_name + "\": " + matrix_json(p.q) +
                             ", \"" + proc.scalar_name + "\": " + number(p.r) + "}";
    auto parsed = kz::json::parse(text);
    std::vector<kz::GivenPair> given;
    if (!parsed.ok()) return given;
    for (const auto& [name, value] : parsed.value().members()) given.emplace_back(name, kz::input_from_json(value));
    return given;
}

// The problems as the peer script reads them: key, n, then every number.
std::string peer_line(const char* key, const Problem& p) {
    std::string out = std::string(key) + " " + std::to_string(p.a.size());
    for (const auto& row : p.a)
        for (double x : row) out += " " + number(x);
    for (double x : p.v) out += " " + number(x);
    for (const auto& row : p.q)
        for (double x : row) out += " " + number(x);
    return out + " " + number(p.r);
}

// "key n" -> the peer's median microseconds; empty when the peer cannot run.
std::map<std::string, double> peer_times(const std::string& lines) {
    char path[] = "/tmp/kestro_riccati_bench_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    FILE* f = fdopen(fd, "w");
    std::fputs(lines.c_str(), f);
    std::fclose(f);
    std::map<std::string, double> out;
    const std::string command = std::string("/usr/bin/python3 ") + KESTRO_BENCH_DIR + "/riccati_peer.py " + path;
    if (FILE* py = popen(command.c_str(), "r")) {
        char key[64];
        int n = 0;
        double us = 0.0;
        while (std::fscanf(py, "%63s %d %lf", key, &n, &us) == 3) out[std::string(key) + " " + std::to_string(n)] = us;
        pclose(py);
    }
    std::remove(path);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const bool with_scipy = argc > 1 && std::strcmp(argv[1], "--scipy") == 0;
    const kz::Model& model = ctrl::control_model();
    constexpr int kProblems = 16;
    const int orders[] = {2, 4, 6};

    struct Row {
        std::string key;
        int n;
        double us;
        int solved;
    };
    std::vector<Row> rows;
    std::string peer_input;
    for (const Procedure& proc : kProcedures) {
        for (int n : orders) {
            Random rng{0x5eed0000ULL + static_cast<std::uint64_t>(n) * 977};
            std::vector<std::vector<kz::GivenPair>> requests;
            for (int i = 0; i < kProblems; ++i) {
                const Problem p = random_problem(rng, n);
                requests.push_back(request(proc, p));
                peer_input += peer_line(proc.key, p) + "\n";
            }
            int solved = 0;
            for (const auto& given : requests)
                solved += kz::run_capability(model, proc.key, given, std::nullopt).outcome == "SOLVED";
            // The problems in turn; batches of at least 50 ms, the median of seven.
            std::size_t next = 0;
            const double us = bench::median_batch_us(
                [&] {
                    kz::run_capability(model, proc.key, requests[next], std::nullopt);
                    next = (next + 1) % requests.size();
                },
                7, 50);
            rows.push_back({proc.key, n, us, solved});
        }
    }

    std::map<std::string, double> peer;
    if (with_scipy) peer = peer_times(peer_input);
    std::printf("%-28s %3s %8s %12s %12s %8s\n", "procedure", "n", "solved", "median us", with_scipy ? "scipy us" : "",
                with_scipy ? "ratio" : "");
    for (const Row& row : rows) {
        const auto it = peer.find(row.key + " " + std::to_string(row.n));
        char scipy_text[32] = "", ratio_text[32] = "";
        if (it != peer.end()) {
            std::snprintf(scipy_text, sizeof scipy_text, "%12.1f", it->second);
            std::snprintf(ratio_text, sizeof ratio_text, "%8.2f", row.us / it->second);
        } else if (with_scipy) {
            std::snprintf(scipy_text, sizeof scipy_text, "%12s", "-");
        }
        std::printf("%-28s %3d %5d/%-2d %12.1f %12s %8s\n", row.key.c_str(), row.n, row.solved, kProblems, row.us,
                    scipy_text, ratio_text);
    }
    return 0;
}
