#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
root="$(pwd)"
jobs="$(nproc)"

scripts/install-deps.sh

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/zovrasii-ccache}"
# The build lists each test program's tests by running it; the GUI ones need a platform
# plugin that works without a display.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

# Main build: the layers, the tests and the benchmarks.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build -j "$jobs"

# Services the tests need that live outside the test processes.
cleanup() { [ -x scripts/firebird-server.sh ] && scripts/firebird-server.sh stop || true; }
trap cleanup EXIT
if [ -x scripts/firebird-server.sh ]; then
  # Once it started, the tests that connect by host:path fail (not skip) when they cannot reach it.
  if scripts/firebird-server.sh start; then
    export ZVO_FB_SERVER=started
  else
    echo "test.sh: the Firebird server did not start; the tests that need it say so"
  fi
fi

status=0
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs") || status=1

# Fuzz targets: built with clang and libFuzzer, each run for a few seconds.
if [ -n "$(ls tests/fuzz/fuzz_*.cpp 2>/dev/null)" ]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVO_FUZZ=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
  cmake --build build-fuzz -j "$jobs" --target fuzzers
  fuzz_seconds="${ZVO_FUZZ_SECONDS:-5}"
  passed=0; failed=0
  for src in tests/fuzz/fuzz_*.cpp; do
    name="$(basename "$src" .cpp)"
    corpus="tests/fuzz/corpus/${name#fuzz_}"
    work="$(mktemp -d)"
    [ -d "$corpus" ] && cp -r "$corpus/." "$work/" 2>/dev/null || true
    if (cd build-fuzz && ASAN_OPTIONS=detect_leaks=1 QT_QPA_PLATFORM=offscreen \
          "tests/fuzz/$name" -seed="${ZVO_FUZZ_SEED:-1}" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
          -print_final_stats=0 "$work" >"$work.log" 2>&1); then
      passed=$((passed + 1))
    else
      failed=$((failed + 1)); status=1
      echo "fuzz: $name failed"; tail -n 40 "$work.log"
    fi
    rm -rf "$work" "$work.log"
  done
  echo "fuzz: $passed passed, $failed failed"
fi

exit $status
