#!/usr/bin/env bash
# Installs what is missing, builds the program and opens the figure window.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target kzmv507 kzmv507-motor
exec build/bin/kzmv507
