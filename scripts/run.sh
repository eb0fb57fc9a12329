#!/usr/bin/env bash
# Sets up, builds and runs the kestro program; arguments are passed on.
# Only the program is built (scripts/test.sh builds the tests and benchmarks).
# With no display and no arguments there is no window to open, so it runs the
# self-test instead, which solves, draws, reads and typesets every capability,
# and then says how to see the window without a display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh" kestro
kestro="$root/build/desktop/kestro"
if [ "$#" -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display, so running the self-test (kestro --selftest)" >&2
  status=0
  "$kestro" --selftest || status=$?
  echo "run: to see the window without a display, take a screenshot of it: xvfb-run -a $kestro --screenshot window.png (or $kestro --screenshot window.png --headless)" >&2
  exit "$status"
fi
exec "$kestro" "$@"
