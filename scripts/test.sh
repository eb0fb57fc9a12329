#!/usr/bin/env bash
# Sets up, builds and runs every test: what CI runs (.ci/run).
#
#   scripts/test.sh          every build and check below, as CI runs them
#   scripts/test.sh --quick  the include check and the GCC build with its tests,
#                            for a quick check
#
# First the include check: scripts/check_layers.py fails on an include that
# points up the README's module map. Each build has its own directory, so they
# never disturb each other and a second run only rebuilds what changed:
#   build/        GCC, RelWithDebInfo, warnings as errors: every test
#   build-asan/   GCC, Debug with AddressSanitizer and UndefinedBehaviorSanitizer,
#                 the layers as shared libraries (static, its test programs
#                 would fill 25 GB): every test
#   build-clang/  clang, RelWithDebInfo, warnings as errors, with the libFuzzer
#                 targets: every test and the replay of the fuzz seed corpus
#   generated     the model index, descriptor and documented questions regenerated
#                 into a temporary folder and compared with data/
#                 (scripts/check_generated.sh, with the GCC build's generator)
#   format        clang-format 14 --dry-run --Werror over every tracked .cpp and .h
# Every stage runs even when an earlier one failed; the summary at the end
# lists each stage with its time, and the exit status is 1 if any failed.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

quick=0
case "${1:-}" in
  "") ;;
  --quick) quick=1 ;;
  *)
    echo "usage: scripts/test.sh [--quick]" >&2
    exit 2
    ;;
esac

bash "$root/scripts/setup.sh" || exit 1
# CMAKE_BUILD_PARALLEL_LEVEL, when set, says how many jobs each build runs
# (cmake reads it itself), and also how many tests run at once unless
# CTEST_PARALLEL_LEVEL says otherwise; without either, one per core.
build_jobs=()
[ -n "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ] || build_jobs=(-j"$(nproc)")
test_jobs=()
[ -n "${CTEST_PARALLEL_LEVEL:-}" ] || test_jobs=(-j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}")

# An undefined-behaviour finding stops the process (the sanitizer build is also
# compiled not to recover); leaks and memory errors fail the test that has them.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export ASAN_OPTIONS="detect_leaks=1"

# The tests of the window need an X server: one shared Xvfb for every test
# process (a server per test races under ctest -j), started before the first
# build's tests and stopped when the script exits. Xvfb picks a free display
# number and writes it to the descriptor given with -displayfd. Mesa's
# software drivers (llvmpipe for OpenGL, lavapipe for Vulkan) draw without a
# GPU. Both leak by design, so the sanitizer build does not count leaks in
# the tests that open windows.
# -noreset: by default the server resets whenever its last client leaves, and
# a window that connects during the reset fails to open its display.
start_shared_display() {
  local fifo display
  fifo="$(mktemp -u)"
  mkfifo "$fifo" || return 1
  Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill "$xvfb_pid" 2>/dev/null' EXIT
  if ! read -r -t 20 display <"$fifo"; then
    rm -f "$fifo"
    echo "test: Xvfb did not start" >&2
    return 1
  fi
  rm -f "$fifo"
  export DISPLAY=":$display"
  unset WAYLAND_DISPLAY
  echo "test: Xvfb on $DISPLAY"
}

summary=()
failures=()
failed=0

# stage <name> <command...>: runs one stage, timed, and records its outcome.
stage() {
  local name="$1"
  shift
  local start=$SECONDS
  echo "== $name"
  if "$@"; then
    summary+=("$(printf '%-12s ok      %4ds' "$name" $((SECONDS - start)))")
  else
    summary+=("$(printf '%-12s FAILED  %4ds' "$name" $((SECONDS - start)))")
    failed=1
  fi
}

# build_and_test <dir> <compiler> <cmake arguments...>: configures, builds and
# runs every test of one build directory. The compiler is chosen when the
# directory is first configured (changing it later would reset the cache).
# A failure is also noted for the summary (which step failed, and the failed
# tests by name), so that the end of a long log says what went wrong.
build_and_test() {
  local name="$1" dir="$root/$1" compiler="$2"
  shift 2
  local args=("$@")
  [ -f "$dir/CMakeCache.txt" ] || args+=("-DCMAKE_CXX_COMPILER=$compiler")
  if ! cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" >/dev/null; then
    failures+=("$name: the configuration failed")
    return 1
  fi
  if ! cmake --build "$dir" "${build_jobs[@]}"; then
    failures+=("$name: the build failed")
    return 1
  fi
  if ! ctest --test-dir "$dir" --no-tests=error --output-on-failure "${test_jobs[@]}"; then
    local list="$dir/Testing/Temporary/LastTestsFailed.log" test
    if [ -s "$list" ]; then
      while IFS= read -r test; do failures+=("$name: failed ${test#*:}"); done <"$list"
    else
      failures+=("$name: ctest failed")
    fi
    return 1
  fi
}

# Every tracked C++ file formatted as .clang-format says, by clang-format 14
# (other versions format some constructs differently).
format_check() {
  local tool
  tool="$(command -v clang-format-14 || command -v clang-format)" || {
    echo "format: clang-format 14 is not installed" >&2
    return 1
  }
  if ! "$tool" --version | grep -q "version 14\."; then
    echo "format: $tool is not clang-format 14" >&2
    return 1
  fi
  git -C "$root" ls-files -z -- '*.cpp' '*.h' | (cd "$root" && xargs -0 "$tool" --dry-run --Werror)
}

# The include check's own tests on small trees, then the check of this tree.
layers_check() {
  if ! /usr/bin/python3 "$root/scripts/check_layers_test.py"; then
    failures+=("layers: the include check's own tests failed")
    return 1
  fi
  if ! /usr/bin/python3 "$root/scripts/check_layers.py" "$root"; then
    failures+=("layers: an include points up the README's module map")
    return 1
  fi
}

# The generated files of data/ against what their generators write now, with
# the GCC build's documented-questions generator.
generated_check() {
  if ! bash "$root/scripts/check_generated.sh" "$root/build"; then
    failures+=("generated: a file of data/ differs from what its generator writes")
    return 1
  fi
}

# On CI (CI=true, a fresh clone) a build directory is removed once no later
# stage needs it: the three builds together take some 12 GB, one at a time
# about half of that, and a full disk fails the run for no fault of the code.
# Elsewhere they stay, so that the next run only rebuilds what changed.
drop_build() {
  [ "${CI:-}" = "true" ] || return 0
  echo "test: removing $1 (CI)"
  rm -rf "${root:?}/$1"
}

start_shared_display || exit 1
stage layers layers_check
stage gcc build_and_test build g++
if [ "$quick" -eq 0 ]; then
  stage generated generated_check
  drop_build build
  stage asan build_and_test build-asan g++ -DCMAKE_BUILD_TYPE=Debug -DKESTRO_SANITIZE=ON -DKESTRO_SHARED_LAYERS=ON
  drop_build build-asan
  stage clang build_and_test build-clang clang++ -DKESTRO_FUZZ=ON
  drop_build build-clang
  stage format format_check
fi

echo "== summary"
printf '%s\n' "${summary[@]}"
if [ "${#failures[@]}" -gt 0 ]; then
  printf '%s\n' "${failures[@]}"
fi
exit "$failed"
