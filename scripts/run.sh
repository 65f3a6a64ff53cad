#!/usr/bin/env bash
# Sets everything up, builds the viewer (Release) and starts it, optionally with a file to open.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARLINE_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build/release" --target tessarline
exec "$root/build/release/bin/tessarline" "$@"
