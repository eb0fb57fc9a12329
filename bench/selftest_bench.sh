#!/usr/bin/env bash
# The self-test's wall time: five runs of build/bench/selftest_bench (the
# whole self-test, as `kestro --selftest` runs it), the median wall time and
# the split of the median run into solving, drawing figures, reading the
# example questions and typesetting. Usage: bench/selftest_bench.sh [build dir]
set -euo pipefail
build="${1:-build}"
program="$build/bench/selftest_bench"
if [ ! -x "$program" ]; then
  echo "selftest_bench: $program is missing; build the tree first" >&2
  exit 1
fi
runs=()
for i in 1 2 3 4 5; do
  start=$(date +%s%N)
  split=$("$program" | grep '^split ' || true)
  end=$(date +%s%N)
  runs+=("$(( (end - start) / 1000000 )) $split")
done
printf '%s\n' "${runs[@]}" | sort -n | awk '
  { line[NR] = $0 }
  END {
    m = line[3]
    split(m, f, " ")
    printf "selftest: median wall %d ms of 5 runs (", f[1]
    for (i = 1; i <= 5; ++i) { split(line[i], g, " "); printf "%s%d", (i > 1 ? " " : ""), g[1] }
    printf ")\nmedian run: "
    for (i = 3; i <= length(f); ++i) printf "%s%s", (i > 3 ? " " : ""), f[i]
    printf "\n"
  }'
