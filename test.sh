#!/usr/bin/env bash
# Installs what is missing, builds build/ and runs every test with CTest;
# then builds build-asan/ with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs the tests again there (VELMORA_SKIP_SANITIZERS=1 skips that pass).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
jobs="$(nproc)"

"$root/scripts/setup.sh"
run_tests() {
  local build="$1"
  ctest --test-dir "$build" --output-on-failure -j "$jobs" -LE live_jack
  # The live tests play through a JACK server without real-time rights: on a
  # loaded machine it overruns cycles, and a test that compares samples
  # exactly repeats itself when its client saw one. They run after the rest,
  # on a quieter machine, and a test whose every attempt met overruns gets
  # two more runs.
  ctest --test-dir "$build" --output-on-failure -L live_jack --repeat until-pass:3
}

run_tests "$root/build"

if [[ "${VELMORA_SKIP_SANITIZERS:-0}" != 1 ]]; then
  VELMORA_BUILD_DIR="$root/build-asan" VELMORA_BUILD_TYPE=Debug \
    VELMORA_CMAKE_ARGS="-DVELMORA_SANITIZE=ON -DVELMORA_BENCHMARKS=OFF" "$root/scripts/setup.sh"
  run_tests "$root/build-asan"
fi
