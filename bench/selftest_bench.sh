#!/usr/bin/env bash
# The self-test's wall time on its own threads beside the same self-test on
# one thread (the peer), measured in the same run: five runs each way, taken
# in turn; the median wall times and their ratio, and for each median run the
# processor cores it used (its processor time over its wall time) and its
# split into solving, drawing figures, reading the example questions and
# typesetting. Usage: bench/selftest_bench.sh [build dir]
set -euo pipefail
build="${1:-build}"
program="$build/bench/selftest_bench"
if [ ! -x "$program" ]; then
  echo "selftest_bench: $program is missing; build the tree first" >&2
  exit 1
fi
own=()
one=()
run() {
  local start end split
  start=$(date +%s%N)
  split=$("$program" "$@" | grep '^split ' || true)
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $split"
}
for i in 1 2 3 4 5; do
  own+=("$(run)")
  one+=("$(run 1)")
done
# The median line of five "ms split..." lines.
median_line() { printf '%s\n' "$@" | sort -n | sed -n 3p; }
walls() { printf '%s\n' "$@" | sort -n | awk '{ printf "%s%d", (NR > 1 ? " " : ""), $1 }'; }
field() { tr ' ' '\n' <<<"$1" | sed -n "s/^$2=//p"; }
report() {
  local label="$1" line="$2"
  shift 2
  printf '%s: median wall %d ms of 5 runs (%s), threads %s, cores used %s\n' "$label" "${line%% *}" \
    "$(walls "$@")" "$(field "$line" threads)" "$(field "$line" cores_used)"
  printf '  median run: %s\n' "${line#* split }"
}
own_line=$(median_line "${own[@]}")
one_line=$(median_line "${one[@]}")
report "selftest" "$own_line" "${own[@]}"
report "selftest, one thread (peer)" "$one_line" "${one[@]}"
awk -v a="${own_line%% *}" -v b="${one_line%% *}" \
  'BEGIN { printf "own threads / one thread: %.2f\n", (b > 0 ? a / b : 0) }'
