#!/usr/bin/env bash
# Packages the VS Code extension (morlix-language.vsix, here) from the
# locked npm packages, and fails on any warning of vsce: a missing licence,
# repository or README, unbundled files.
set -euo pipefail
cd "$(dirname "$0")"
npm ci --no-audit --no-fund --loglevel=error
log=$(mktemp)
trap 'rm -f "$log"' EXIT
npx --no-install vsce package --out morlix-language.vsix 2>&1 | tee "$log"
if grep -qi "warning" "$log"; then
  echo "package.sh: vsce warned (above)"
  exit 1
fi
test -s morlix-language.vsix
