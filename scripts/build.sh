#!/usr/bin/env bash
# Configures and builds KESTRO into build/ (installing what the build needs).
#
#   scripts/build.sh [target...]   the targets named (default: everything)
#
# CMAKE_BUILD_PARALLEL_LEVEL, when set, says how many jobs the build runs;
# otherwise it runs one per core.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
jobs=()
[ -n "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ] || jobs=(-j"$(nproc)")
targets=()
[ "$#" -eq 0 ] || targets=(--target "$@")
cmake --build "$root/build" "${jobs[@]}" "${targets[@]}"
