#!/usr/bin/env bash
# Installs what is missing, checks the formatting of our sources, builds the project twice
# (plain, and with the address and undefined-behaviour sanitizers) and runs every test of both
# builds with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

echo "== formatting"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

jobs=$(nproc)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKZMV_SANITIZE=ON -DKZMV_BUILD_BENCHMARKS=OFF
cmake --build build-sanitize -j "$jobs"

status=0
echo "== tests, plain build"
ctest --test-dir build --output-on-failure -j "$jobs" || status=1
echo "== tests, sanitizer build"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs" || status=1
exit $status
