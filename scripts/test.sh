#!/usr/bin/env bash
# Installs what the project needs, builds it twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer under clang, with the fuzz targets) and runs every test in both
# builds under a virtual display; then runs each fuzz target for a short fixed time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# Every C++ file in the tree is formatted by the root .clang-format; an unformatted file fails.
git ls-files -z '*.cpp' '*.hpp' '*.h' | xargs -0 clang-format --dry-run -Werror

jobs=$(nproc)
fuzz_seconds=${TOLVA_FUZZ_SECONDS:-20}

# WebKit's sandbox cannot start for root; only the test runner turns it off.
if [ "$(id -u)" -eq 0 ]; then
  export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1
fi

# Tests without windows run at full width. Window tests share one display and start web
# processes of their own, so they run three at a time; on a loaded machine a web process can
# fail to start or a window can miss a deadline, so a failed window test is tried up to twice more.
gui_jobs=$(( jobs < 3 ? jobs : 3 ))
run_suite() {
  dbus-run-session -- xvfb-run -a -s "-screen 0 1400x1000x24" \
    ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 600 -LE gui
  dbus-run-session -- xvfb-run -a -s "-screen 0 1400x1000x24" \
    ctest --test-dir "$1" --output-on-failure -j "$gui_jobs" --timeout 600 -L gui \
    --repeat until-pass:3
}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
run_suite build

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="-O1" \
  -DTOLVA_SANITIZE=ON -DTOLVA_FUZZ=ON -DTOLVA_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build-asan

# Each target starts from the seeds kept in tests/Fuzz/corpus/<target>/ and from what its earlier
# runs in this build found: it runs on a working copy in the build folder, so the tree is never
# written and the copy grows from run to run.
if compgen -G "build-asan/fuzz/*" >/dev/null; then
  for target in build-asan/fuzz/*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus="build-asan/fuzz-corpus/$name"
    mkdir -p "$corpus"
    if [ -d "tests/Fuzz/corpus/$name" ]; then
      cp -n "tests/Fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null || true
    fi
    echo "fuzz: $name for ${fuzz_seconds}s from $(find "$corpus" -type f | wc -l) inputs"
    "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=4096 -timeout=10 "$corpus" 2>&1 | tail -n 3
  done
fi
