#!/usr/bin/env bash
# The packages as a user installs them: the .deb unpacked into a scratch
# root with dpkg-deb -x (no root, no dpkg database), then a new game built,
# tested and published with the programs found there; the installed morlix
# must take its library and its player page from beside itself, not from
# the tree it was built in. The .tar.gz must hold the same files.
#   tests/package/deb.sh PACKAGES_DIR WORK_DIR
# (cmake --workflow --preset packages makes PACKAGES_DIR, build/packages.)
set -euo pipefail
packages=$(realpath "$1")
work=$2
rm -rf "$work" && mkdir -p "$work" && work=$(realpath "$work")
shopt -s nullglob
debs=("$packages"/morlix_*.deb)
tgzs=("$packages"/morlix-*.tar.gz)
((${#debs[@]} == 1 && ${#tgzs[@]} == 1)) || {
  echo "FAIL: expected one .deb and one .tar.gz in $packages" >&2
  exit 1
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

root=$work/root
dpkg-deb -x "${debs[0]}" "$root"
for file in bin/morlix bin/morlixc bin/morlixdump bin/morlixrun share/morlix/lib/morlix.mlx \
  share/morlix/player/player.html share/morlix/editors/morlix-language.vsix \
  share/man/man1/morlix.1 share/man/man1/morlixc.1 share/man/man1/morlixdump.1 \
  share/man/man1/morlixrun.1 share/vim/vimfiles/syntax/mlx.vim share/vim/vimfiles/ftdetect/mlx.vim; do
  [[ -s $root/usr/$file ]] || fail "the .deb lacks usr/$file"
done
# The .deb depends on the shared libraries its programs load: libc always;
# libedit only where a program loads it (the release build links its archive
# in, docs/performance.md).
depends=$(dpkg-deb -f "${debs[0]}" Depends)
grep -q libc6 <<<"$depends" || fail "the .deb does not depend on libc6: $depends"
if readelf -d "$root"/usr/bin/* | grep -q 'NEEDED.*libedit'; then
  grep -q libedit2 <<<"$depends" || fail "a program loads libedit, and the .deb does not depend on libedit2"
fi

# The same files in the .tar.gz, under its one top folder.
diff <(dpkg-deb -c "${debs[0]}" | awk '{print $6}' | grep -v '/$' | sed 's|^\./usr/||' | sort) \
  <(tar -tzf "${tgzs[0]}" | grep -v '/$' | sed 's|^[^/]*/||' | sort) ||
  fail "the .deb and the .tar.gz hold different files"

# Marks on the installed library and player page, which a build tree's
# files do not have: what comes out must carry them.
printf '\n; installed\n' >>"$root/usr/share/morlix/lib/morlix.mlx"
printf '<!-- installed player page -->\n' >>"$root/usr/share/morlix/player/player.html"
morlix=$root/usr/bin/morlix
cd "$work"
"$morlix" new bell >/dev/null
cd bell
"$morlix" build -Werror bell.mlx >/dev/null
grep -q "\"$root/usr/share/morlix/lib/morlix.mlx\"" bell.sym || fail "the library did not come from the package"
"$morlix" test bell.walk bell.dat >/dev/null
"$root/usr/bin/morlixrun" --test bell.walk bell.dat >/dev/null
"$morlix" publish --author "A. Writer" bell.mlx >/dev/null
grep -q '<!-- installed player page -->' bell.html || fail "the player page did not come from the package"
grep -q '<title>bell</title>' bell.html
grep -q 'createMorlixPlayer' bell.html
# morlixc's banner is its own, whatever the package's version.
banner=$("$root/usr/bin/morlixc" 2>&1 || true)
[[ $banner == "morlixc version 1.2"* ]] || fail "morlixc printed: $banner"
"$root/usr/bin/morlixdump" --check bell.dat >/dev/null
echo "ok: ${debs[0]##*/} and ${tgzs[0]##*/}"
