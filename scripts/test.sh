#!/usr/bin/env bash
# Sets everything up, builds the project (Release) with its tests and runs the whole suite headless.
# TESSARLINE_SANITIZE=address|thread builds and tests with sanitizers in a separate build folder.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" "$root/scripts/packages-test.txt"
sanitize=${TESSARLINE_SANITIZE:-}
build="$root/build/test${sanitize:+-$sanitize}"
# The Release configuration that run.sh and packagers build, with its tests and benchmarks, so that
# a warning only its optimiser raises stops here too; sanitizer builds keep their debug information
# for their reports.
type=Release
[ -z "$sanitize" ] || type=RelWithDebInfo
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
    -DTESSARLINE_BUILD_TESTS=ON -DTESSARLINE_SANITIZE="$sanitize" >/dev/null
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
