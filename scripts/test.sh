#!/usr/bin/env bash
# Installs what is needed, builds one tree under AddressSanitizer and
# UndefinedBehaviorSanitizer (no optimisation, no debug information),
# starts a throwaway PostgreSQL and runs the whole suite in it on both
# engines: every test program, and every benchmark once as a smoke run.
# QZ_TEST_SANITIZE=0 builds the same tree without the sanitizers.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-test}"
JOBS="$(nproc)"
# A clone in another folder still finds what an earlier build compiled.
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1

GEN=()
command -v ninja >/dev/null && GEN=(-G Ninja)
SANITIZE=ON
[ "${QZ_TEST_SANITIZE:-1}" = 0 ] && SANITIZE=OFF
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  # Clang compiles the instrumented code in about half the time GCC takes.
  if command -v clang++ >/dev/null; then export CC=clang CXX=clang++; fi
  cmake -S "$ROOT" -B "$BUILD_DIR" "${GEN[@]}" -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g0" -DQZ_SANITIZE=$SANITIZE >/dev/null
fi
cmake --build "$BUILD_DIR" -j "$JOBS"

PGDIR="$(mktemp -d /tmp/qz-pg.XXXXXX)"
trap '"$ROOT/scripts/pg-cluster.sh" stop "$PGDIR"' EXIT
eval "$("$ROOT/scripts/pg-cluster.sh" start "$PGDIR")"
export QZ_TEST_REQUIRE_PG=1
# A 16 MB quarantine of freed memory (256 MB by default) and ten frames per
# allocation's stack halve the test programs' CPU time: ASan otherwise keeps
# touching fresh pages for freed blocks and unwinds 30 frames per malloc.
# A use after free is still found while the block is in the quarantine.
ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=16:malloc_context_size=10 \
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS"
