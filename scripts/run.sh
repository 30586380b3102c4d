#!/usr/bin/env bash
# Sets up (installing missing Debian packages), builds the two programs (not
# the tests) into build/, and starts the main program. The program keeps its
# own files (PATHS, vrnhscrv.ini, the kit option files) in the folder it is
# started from: the current folder.
# Usage: scripts/run.sh [program arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" "$here/build" -DVARN_TESTS=OFF
exec "$here/build/bin/varmain" "$@"
