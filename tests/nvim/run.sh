#!/usr/bin/env bash
# Neovim, headless, drives `morlix lsp` through its built-in client over a
# session on the tour game, tests/fixtures/tour.mlx (session.lua says what it checks).
#
#   tests/nvim/run.sh MORLIX [WORK_DIR]
#
# Exits 0 when every check passed, 77 (skipped) when nvim is not installed.
set -euo pipefail
morlix=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=${2:-$(mktemp -d)}
rm -rf "$work"
mkdir -p "$work"
if ! command -v nvim >/dev/null; then
  echo "nvim is not installed: skipped"
  exit 77
fi
export MORLIX="$morlix" MORLIX_EXAMPLE="$here/../../tests/fixtures/tour.mlx" MORLIX_WORK="$work"
# A session that hangs fails instead of blocking the run.
status=0
timeout 120 nvim --headless --clean -u NONE -i NONE -n \
  -c "luafile $here/session.lua" >"$work/nvim.log" 2>&1 || status=$?
cat "$work/nvim.log"
if ((status != 0)); then
  echo "the Neovim session failed (status $status)"
  [[ -f $work/server.log ]] && tail -20 "$work/server.log"
  exit 1
fi
grep -q "^session: ok" "$work/nvim.log"
