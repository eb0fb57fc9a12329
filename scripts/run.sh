#!/usr/bin/env bash
# Sets up, builds and runs the kestro program; arguments are passed on.
# With no display and no arguments there is no window to open, so it runs the
# self-test instead, which solves, draws, reads and typesets every capability.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh"
if [ "$#" -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display, so running the self-test (kestro --selftest)" >&2
  exec "$root/build/desktop/kestro" --selftest
fi
exec "$root/build/desktop/kestro" "$@"
