#!/usr/bin/env bash
# Installs what is needed, builds, starts a throwaway PostgreSQL and runs the
# whole test suite on both engines; then a sanitizer build of the data layer
# and of the application's tests.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"
export BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
"$ROOT/scripts/build.sh"

PGDIR="$(mktemp -d /tmp/qz-pg.XXXXXX)"
trap '"$ROOT/scripts/pg-cluster.sh" stop "$PGDIR"' EXIT
eval "$("$ROOT/scripts/pg-cluster.sh" start "$PGDIR")"
export QZ_TEST_REQUIRE_PG=1
status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" || status=1

if [ "${QZ_SKIP_SANITIZE:-0}" != 1 ]; then
  # The data layer, the application's tests (tests/app/**) and the readers
  # of crafted files (label sanitize) once more under AddressSanitizer and
  # UBSan. Only those test programs are built in this tree.
  SAN_DIR="$BUILD_DIR-sanitize"
  # The application's tests read the template account sets and the
  # input-code dictionary of the program folder.
  targets=(--target qz_account_files --target qz_program_folder --target qz_ime_dct)
  shopt -s globstar
  for t in "$ROOT"/tests/platform/tst_*.cpp "$ROOT"/tests/framework/data/tst_*.cpp \
           "$ROOT"/tests/framework/print/tst_reportpagefile.cpp "$ROOT"/tests/app/**/tst_*.cpp; do
    [ -f "$t" ] || continue
    rel="${t#"$ROOT"/tests/}"; dir="$(dirname "$rel")"
    targets+=(--target "${dir//\//_}_$(basename "$t" .cpp)")
  done
  GEN=(); command -v ninja >/dev/null && GEN=(-G Ninja)
  [ -f "$SAN_DIR/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$SAN_DIR" "${GEN[@]}" -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE=ON -DQZ_BUILD_BENCH=OFF >/dev/null
  cmake --build "$SAN_DIR" -j "$(nproc)" "${targets[@]}"
  ASAN_OPTIONS=detect_leaks=0 ctest --test-dir "$SAN_DIR" --output-on-failure -j "$(nproc)" \
    -L '^(platform|framework_data|app_.*|sanitize)$' || status=1
fi
exit $status
