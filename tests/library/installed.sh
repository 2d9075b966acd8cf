#!/bin/sh
# Installs the build into a fresh prefix and builds a one-room game there
# with the installed morlix: the library must come from PREFIX/share/morlix.
set -eu
cmake_command=$1 build=$2 work=$3
rm -rf "$work" && mkdir -p "$work/game"
"$cmake_command" --install "$build" --prefix "$work/prefix" >/dev/null
printf '(adventure hut 1)\n@lib/morlix.mlx\n(room hut (property name "Hut" description "A hut."))\n' \
  >"$work/game/hut.mlx"
cd "$work/game"
"$work/prefix/bin/morlix" build -Werror hut.mlx
grep -q "\"$work/prefix/share/morlix/lib/morlix.mlx\"" hut.sym
printf 'look\n' | "$work/prefix/bin/morlixrun" --script /dev/stdin hut.dat | grep -q "^A hut\.$"
