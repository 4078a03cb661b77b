#!/usr/bin/env bash
# Installs what is needed, builds the program folder and starts Account on
# the embedded engine. Only what the program folder needs is built (the
# program, the query library Control, the account-set files, Ime.DCT and the
# settings files), optimised and without debug information, into its own
# tree ${BUILD_DIR:-build}; the tests and benchmarks are built by
# scripts/test.sh and scripts/build.sh. QZ_RUN_BUILD_TYPE=RelWithDebInfo (or
# Debug) builds the program with debug information.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
BUILD_TYPE="${QZ_RUN_BUILD_TYPE:-Release}"
# A clone in another folder still finds what an earlier build compiled.
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1

configure=(-DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG")
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  GEN=()
  command -v ninja >/dev/null && GEN=(-G Ninja)
  # Clang compiles this code faster than GCC; the compiler cache (ccache)
  # is taken up by the project's own CMakeLists where it is installed.
  if command -v clang++ >/dev/null; then export CC=clang CXX=clang++; fi
  cmake -S "$ROOT" -B "$BUILD_DIR" "${GEN[@]}" "${configure[@]}" >/dev/null
elif ! grep -qx "CMAKE_BUILD_TYPE:STRING=$BUILD_TYPE" "$BUILD_DIR/CMakeCache.txt"; then
  # A tree made by an older version of this script: the same tree and
  # program folder, now optimised.
  cmake -S "$ROOT" -B "$BUILD_DIR" "${configure[@]}" >/dev/null
fi
# Account brings Control and the account-set files along.
cmake --build "$BUILD_DIR" -j "$(nproc)" --target Account qz_program_folder qz_ime_dct
exec "$BUILD_DIR/bin/Account" "$@"
