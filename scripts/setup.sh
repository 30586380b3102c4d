#!/usr/bin/env bash
# Installs the Debian packages the build needs (when missing) and builds the project.
# Usage: scripts/setup.sh [build-dir] [extra cmake args...]
#        scripts/setup.sh --install-only   (installs what is missing, builds nothing)
# VARN_PACKAGES (space-separated) names more packages to install first, for
# scripts that need tools beside the build (scripts/test.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
install_only=0
[ "${1:-}" = --install-only ] && { install_only=1; shift; }
build=${1:-"$here/build"}
shift || true

# The compiler, CMake, Qt and SQLite; the fonts the report pages are drawn in
# ("Arial" is drawn with Liberation Sans).
packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libsqlite3-dev libgl-dev
          fonts-dejavu-core fonts-liberation)
# The benchmarks time sqlite3 and ogr2ogr as their references.
case " $* " in *" -DVARN_BENCH=ON "*) packages+=(sqlite3 gdal-bin) ;; esac
read -r -d "" -a extra <<<"${VARN_PACKAGES:-}" || true
packages+=("${extra[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "$install_only" = 1 ] && exit 0

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" --parallel "$(nproc)"
