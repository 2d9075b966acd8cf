#!/usr/bin/env bash
# Packages the VS Code extension (morlix-language.vsix, here) from the
# locked npm packages, and fails on any warning of vsce: a missing licence or
# README, unbundled files. The project has no public repository address yet,
# so the manifest names none rather than an invented one, and vsce is told so;
# once there is one, put it in package.json and drop --allow-missing-repository.
set -euo pipefail
cd "$(dirname "$0")"
npm ci --no-audit --no-fund --loglevel=error
log=$(mktemp)
trap 'rm -f "$log"' EXIT
npx --no-install vsce package --allow-missing-repository --out morlix-language.vsix 2>&1 | tee "$log"
if grep -qi "warning" "$log"; then
  echo "package.sh: vsce warned (above)"
  exit 1
fi
test -s morlix-language.vsix
