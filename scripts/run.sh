#!/usr/bin/env bash
# Installs what the project needs, builds the editor and opens the given Markdown files in it
# (with none, the windows of the last session, or one untitled window).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j "$(nproc)" --target tolva-md tolva_resources
exec "$here/build/bin/tolva-md" "$@"
