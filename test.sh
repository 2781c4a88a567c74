#!/usr/bin/env bash
# Installs what is missing, builds build/ and runs every test with CTest;
# then builds build-asan/ with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs the tests again there (VELMORA_SKIP_SANITIZERS=1 skips that pass).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
jobs="$(nproc)"

"$root/scripts/setup.sh"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

if [[ "${VELMORA_SKIP_SANITIZERS:-0}" != 1 ]]; then
  VELMORA_BUILD_DIR="$root/build-asan" VELMORA_BUILD_TYPE=Debug \
    VELMORA_CMAKE_ARGS="-DVELMORA_SANITIZE=ON -DVELMORA_BENCHMARKS=OFF" "$root/scripts/setup.sh"
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"
fi
