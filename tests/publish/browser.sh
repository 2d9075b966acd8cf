#!/usr/bin/env bash
# The published page in headless Chromium (player/test/player.test.mjs):
#   tests/publish/browser.sh MORLIX SOURCE_ROOT WORK_DIR
# Installs the test's npm packages from player/package-lock.json first.
# Exits 77 (skipped) when Chromium, node or npm is not installed.
set -euo pipefail
morlix=$(realpath "$1")
root=$(realpath "$2")
work=$3
for program in "${CHROMIUM:-chromium}" node npm; do
  if ! command -v "$program" >/dev/null; then
    echo "$program is not installed: skipped"
    exit 77
  fi
done
(cd "$root/player" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
MORLIX=$morlix MORLIX_ROOT=$root MORLIX_WORK=$work node --test --test-reporter=tap "$root/player/test/player.test.mjs"
