#!/usr/bin/env bash
# Installs what the project needs, builds it, and shows the given Markdown file rendered in a
# preview window.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j "$(nproc)" --target tolva-md-preview tolva_resources
exec "$here/build/bin/tolva-md-preview" --window "$@"
