#!/usr/bin/env bash
# Sets up (installing missing packages: the build's and the tools the tests
# and fuzz targets use), checks that every C++ file is formatted as
# .clang-format says, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test, builds and runs every test
# again in a Release build (build-release/), then builds the fuzz targets
# with clang and runs each over its seed corpus.
# VARN_RELEASE=0 leaves the Release build out (about a third of the time).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

# Tools the tests run (ogr2ogr, pdftotext, wmf2svg with its fonts, the sqlite3
# shell, strace to stop a writer at a rename, python3's
# csv module), a display server for looking at windows, clang with its
# runtime for the fuzz targets, and clang-format for the format check.
export VARN_PACKAGES="${VARN_PACKAGES:-} gdal-bin poppler-utils libwmf-bin gsfonts python3 sqlite3 strace xvfb xauth
                      clang libclang-rt-14-dev clang-format"

"$here/scripts/setup.sh" --install-only

# Every C++ file of the tree (build folders left out) as .clang-format lays it
# out; checked before anything is built.
find "$here" \( -name 'build*' -o -name '.*' \) -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 \
  | xargs -0 clang-format --dry-run -Werror \
  || { echo "Unformatted C++ files (above): run clang-format -i on them"; exit 1; }

# Line tables (-g1) are all the sanitizers' reports need; full debug
# information makes this build a quarter slower.
build="$here/build-test"
"$here/scripts/setup.sh" "$build" -DVARN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1

(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" "$@")

if [ "${VARN_RELEASE:-1}" = 1 ]; then
  release="$here/build-release"
  "$here/scripts/setup.sh" "$release" -DCMAKE_BUILD_TYPE=Release
  (cd "$release" && ctest --output-on-failure --parallel "$(nproc)" "$@")
fi

# The fuzz targets in a build of their own (only the runtime and the targets
# are built), each run once over every input of its corpus: a regression run
# of seconds. A crash or a broken check fails the script.
fuzz="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARN_FUZZ=ON -DVARN_TESTS=OFF >/dev/null
cmake --build "$fuzz" --parallel "$(nproc)" --target fuzzers
for corpus in "$here"/fuzz/corpus/*/; do
  name=$(basename "$corpus")
  echo "fuzz_$name: $(find "$corpus" -type f | wc -l) inputs"
  LSAN_OPTIONS="suppressions=$here/fuzz/lsan.supp" "$fuzz/bin/fuzz_$name" -artifact_prefix="$fuzz/" "$corpus"* 2>"$fuzz/fuzz_$name.log" \
    || { cat "$fuzz/fuzz_$name.log"; echo "fuzz_$name failed"; exit 1; }
done
