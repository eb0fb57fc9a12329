#!/usr/bin/env bash
# Rewrites the documented questions ("forms") of data/control_pack.json from
# the example questions of the control procedures and their runs. Run it
# after a procedure starts answering or its questions change; the forms test
# (ctrl_forms_test) fails while the pack and the generator differ.
#   bash scripts/gen_forms.sh [build directory, default build/]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
if [[ ! -f $build/build.ninja ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target ctrl_gen_forms
"$build/control-systems/forms/ctrl_gen_forms" "$root/data/control_pack.json"
