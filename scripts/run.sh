#!/usr/bin/env bash
# Installs what is needed, builds and starts Account on the embedded engine.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"
export BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
"$ROOT/scripts/build.sh"
exec "$BUILD_DIR/bin/Account" "$@"
