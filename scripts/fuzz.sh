#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang in their own build
# folder and runs each for the given time. A target starts from its seed
# corpus (tests/fuzz/corpus/<target>/, only read) and keeps the inputs it
# finds in a scratch corpus (<build>/corpus/<target>/, kept between runs);
# crashes, hangs and out-of-memory inputs are written to
# <build>/findings/<target>/. Not run by CI.
#
#   scripts/fuzz.sh [seconds per target, default 60] [target ...]
#
# Targets: json smf project_load wav_reader audio_decode (all by default).
# VELMORA_FUZZ_BUILD_DIR sets the build folder (default build-fuzz/);
# VELMORA_FUZZ_ARGS adds libFuzzer flags (for example "-fork=4
# -ignore_crashes=1" to go on after a crash). Exits 1 when any target found
# something.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
shift || true
targets=("$@")
((${#targets[@]})) || targets=(json smf project_load wav_reader audio_decode)
build_dir="${VELMORA_FUZZ_BUILD_DIR:-$root/build-fuzz}"

# clang 14, Debian 12's default, cannot compile the C++20 ranges of its
# libstdc++ 12 that the sampler uses; clang 15 or newer can (on Debian 12:
# apt-get install clang-16 libclang-rt-16-dev). VELMORA_FUZZ_CXX overrides.
cxx="${VELMORA_FUZZ_CXX:-}"
for candidate in clang++-19 clang++-18 clang++-17 clang++-16 clang++-15; do
  [[ -n "$cxx" ]] && break
  cxx="$(command -v "$candidate" || true)"
done
if [[ -z "$cxx" ]]; then
  echo "No clang 15 or newer found; install clang-16 and libclang-rt-16-dev, or set VELMORA_FUZZ_CXX." >&2
  exit 2
fi

# Debug information keeps the reports' stack traces readable.
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$cxx" -DVELMORA_FUZZ=ON -DVELMORA_BENCHMARKS=OFF >/dev/null
fuzzers=()
for target in "${targets[@]}"; do fuzzers+=("velmora_${target}_fuzz"); done
cmake --build "$build_dir" --target "${fuzzers[@]}"

# Every input is written to a scratch file; memory is faster than a disk.
if [[ -z "${TMPDIR:-}" && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi
export LSAN_OPTIONS="suppressions=$root/tests/fuzz/lsan_suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
if [[ -z "${ASAN_SYMBOLIZER_PATH:-}" ]] && command -v llvm-symbolizer >/dev/null; then
  export ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer)"
fi

failed=()
for target in "${targets[@]}"; do
  scratch="$build_dir/corpus/$target"
  findings="$build_dir/findings/$target"
  mkdir -p "$scratch" "$findings"
  echo "== $target: ${seconds}s"
  # Inputs slower than 10 s or heavier than 2 GB count as findings: no real
  # file of a few kilobytes takes that long or that much to load.
  if ! "$build_dir/tests/fuzz/velmora_${target}_fuzz" "$scratch" "$root/tests/fuzz/corpus/$target" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/" ${VELMORA_FUZZ_ARGS:-}; then
    failed+=("$target")
  fi
done

if ((${#failed[@]})); then
  echo "Findings in: ${failed[*]} (see $build_dir/findings/)"
  exit 1
fi
echo "No findings."
