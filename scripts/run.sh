#!/usr/bin/env bash
# Sets up, builds and runs the kestro program; arguments are passed on.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh"
exec "$root/build/desktop/kestro" "$@"
