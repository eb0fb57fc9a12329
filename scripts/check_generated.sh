#!/usr/bin/env bash
# Regenerates the model index, the control descriptor and the control pack's
# documented questions into a temporary folder and fails on any difference
# with the committed files in data/, naming the file and the command that
# rewrites it.
#   bash scripts/check_generated.sh [build directory, default build/]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
if [[ ! -f $build/build.ninja ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target ctrl_gen_forms >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

/usr/bin/python3 "$root/scripts/gen_descriptor.py" "$tmp"
cp "$root/data/control_pack.json" "$tmp/control_pack.json"
"$build/control-systems/forms/ctrl_gen_forms" "$tmp/control_pack.json" 2>/dev/null

status=0
for f in model_index.json:gen_descriptor control_descriptor.json:gen_descriptor control_pack.json:gen_forms; do
  file=${f%%:*}
  case ${f##*:} in
    gen_descriptor) fix="/usr/bin/python3 scripts/gen_descriptor.py" ;;
    gen_forms) fix="bash scripts/gen_forms.sh" ;;
  esac
  if ! diff -u --label "data/$file" --label "generated $file" "$root/data/$file" "$tmp/$file" | head -n 60; then
    echo "generated: data/$file differs from what its generator writes; run $fix" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "generated: data/model_index.json, data/control_descriptor.json and data/control_pack.json are current"
exit "$status"
