#!/usr/bin/env bash
# morlix new and morlix publish at the command line, as an author meets
# them: a new game built, tested and published at once; the page's title and
# author from morlix.json and the options; a data file published; and every
# refusal, with nothing written over:
#   tests/publish/cli.sh MORLIX WORK_DIR [PLAYER]
# PLAYER is "none" when the build has no player page: publish must say so.
set -euo pipefail
morlix=$(realpath "$1")
work=$2
player=${3:-yes}
rm -rf "$work" && mkdir -p "$work" && cd "$work"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# expect STATUS PATTERN COMMAND...: the command exits with STATUS and its
# standard error matches PATTERN.
expect() {
  local want=$1 pattern=$2 status=0
  shift 2
  "$@" >out.txt 2>err.txt || status=$?
  [[ $status == "$want" ]] || fail "$* exited $status, not $want: $(cat err.txt)"
  grep -Eq -- "$pattern" err.txt || fail "$*: no '$pattern' in: $(cat err.txt)"
}

# ---- morlix new ---------------------------------------------------------------
"$morlix" new games/bell >new.txt
grep -q "created games/bell/ with bell.mlx, bell.walk, morlix.json and README.md" new.txt
(cd games/bell && "$morlix" build -Werror bell.mlx >/dev/null && "$morlix" test bell.walk bell.dat >/dev/null)
grep -q '"main": "bell.mlx"' games/bell/morlix.json
grep -q 'morlix publish bell.mlx' games/bell/README.md
before=$(cat games/bell/bell.mlx | md5sum)
expect 1 "games/bell is not empty; nothing written" "$morlix" new games/bell
[[ $(md5sum <games/bell/bell.mlx) == "$before" ]] || fail "morlix new changed an existing game"
touch plain-file
expect 1 "plain-file is there already, not a folder" "$morlix" new plain-file
expect 2 "'Bad_Name' cannot name a game" "$morlix" new Bad_Name
expect 2 "'a-name-far-longer-than-eighteen' cannot name a game" "$morlix" new a-name-far-longer-than-eighteen
expect 2 "no folder named" "$morlix" new
mkdir empty && "$morlix" new empty >/dev/null && [[ -f empty/empty.walk ]] || fail "an empty folder is not taken"

if [[ $player == none ]]; then
  expect 1 "built without Emscripten" "$morlix" publish games/bell/bell.mlx
  [[ ! -e games/bell/bell.html ]] || fail "a page was written without a player"
  echo "ok (no player page in this build)"
  exit 0
fi

# ---- morlix publish -------------------------------------------------------------
(cd games/bell && "$morlix" publish bell.mlx >../../publish.txt)
grep -q 'wrote bell.html (.* bytes, "bell")' publish.txt || fail "$(cat publish.txt)"
grep -q '<title>bell</title>' games/bell/bell.html
# The title and author of morlix.json, with characters the page must escape.
printf '{"main": "bell.mlx", "title": "Bells & <Whistles>", "author": "A. N. \\"Author\\" </script>"}\n' \
  >games/bell/morlix.json
"$morlix" publish games/bell/bell.mlx >/dev/null
grep -q '<title>Bells &amp; &lt;Whistles&gt;</title>' games/bell/bell.html
grep -q '"title":"Bells \\u0026 \\u003cWhistles\\u003e","author":"A. N. \\"Author\\" \\u003c/script\\u003e"' games/bell/bell.html
# Options win over morlix.json; a data file publishes as it is, titled by
# its source's neighbour project file.
"$morlix" publish --title "The Bell" --author "Me" -o page.html games/bell/bell.dat >/dev/null
grep -q '<title>The Bell</title>' page.html
grep -q '"author":"Me"' page.html
# Without a project file the title is the source's first comment line (the
# browser test's lighthouse), or else the game's name.
printf '(adventure hut 1)\n@lib/morlix.mlx\n(room hut (property name "Hut" description "A hut."))\n' >hut.mlx
"$morlix" publish hut.mlx >/dev/null
grep -q '<title>hut</title>' hut.html

# Refusals: nothing written, nothing written over.
cp games/bell/bell.mlx keep.mlx
expect 1 "would overwrite .*keep.mlx, which it is made from" "$morlix" publish -o keep.mlx keep.mlx
cmp -s keep.mlx games/bell/bell.mlx || fail "publish wrote over its source"
printf '(adventure broken 1)\n(room r (property name "R"\n' >broken.mlx
expect 1 "broken.mlx did not compile; no page written" "$morlix" publish broken.mlx
[[ ! -e broken.html ]] || fail "a page was written for a source with errors"
printf 'not a data file' >junk.dat
expect 1 "junk.dat" "$morlix" publish junk.dat
[[ ! -e junk.html ]] || fail "a page was written for a file that is no game"
expect 2 "no game named" "$morlix" publish
expect 2 "-o needs a value" "$morlix" publish keep.mlx -o
expect 2 "unknown option '--colour'" "$morlix" publish --colour keep.mlx
expect 2 "must be UTF-8" "$morlix" publish --title $'\xff' keep.mlx
# An unwritable folder: the old page stays whole, and no temporary is left.
mkdir locked && cp page.html locked/ && chmod 555 locked
if [[ $EUID != 0 ]]; then
  expect 1 "cannot write locked/page.html" "$morlix" publish -o locked/page.html keep.mlx
  cmp -s page.html locked/page.html || fail "a failed publish harmed the old page"
fi
[[ $(ls -A locked) == page.html ]] || fail "a temporary file was left: $(ls -A locked)"
chmod 755 locked
echo ok
