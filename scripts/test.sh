#!/usr/bin/env bash
# Sets up (installing missing packages), builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-test"
"$here/scripts/setup.sh" "$build" -DVARN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" "$@"
