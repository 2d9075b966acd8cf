#!/usr/bin/env bash
# Runs editor.lua in headless Neovim: tests/library/editor.sh MORLIX WORK_DIR
# Exits 77 (skipped) when nvim is not installed.
set -euo pipefail
morlix=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$2
rm -rf "$work" && mkdir -p "$work"
if ! command -v nvim >/dev/null; then
  echo "nvim is not installed: skipped"
  exit 77
fi
export MORLIX="$morlix" MORLIX_GAME="$here/../../examples/manor.mlx" MORLIX_WORK="$work" \
  MORLIX_EDITORS="$here/../../editors"
timeout 60 nvim --headless --clean -u NONE -i NONE -n -c "luafile $here/editor.lua" 2>&1
