// The playground's Publish: the player page template (player.html, built
// from this folder) filled with one game exactly as `morlix publish` fills
// it (tools/morlix/published_page.cpp), so both give the same file for the
// same game, title and author. The test publish.same_page holds them to it.

// Text as a JSON string safe inside a <script> block: quotes and
// backslashes escaped, control characters and < > & as \u escapes, and
// U+2028 and U+2029, which older scripts take for line ends.
export function scriptJsonString(text) {
  let out = '"';
  for (const c of text) {
    const code = c.codePointAt(0);
    if (c === '"' || c === "\\") out += "\\" + c;
    else if (code < 0x20 || c === "<" || c === ">" || c === "&" || code === 0x2028 || code === 0x2029)
      out += "\\u" + code.toString(16).padStart(4, "0");
    else out += c;
  }
  return out + '"';
}

export function htmlText(text) {
  return text.replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
}

export function base64(bytes) {
  let s = "";
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s);
}

// The title as `morlix publish` finds it when no --title is given: the
// project's, else the main source's first comment line up to its first ':'
// or '.', else the game's name (the adventure name of the data file's header).
export function gameTitle({ projectTitle = "", source = "", data }) {
  if (projectTitle) return projectTitle;
  const first = source.split("\n").find((l) => l.startsWith(";"));
  if (first !== undefined) {
    const line = first.replace(/^;+/, "").replace(/^[ \t]+/, "");
    const cut = line.search(/[:.\r]/);
    const title = (cut < 0 ? line : line.slice(0, cut)).replace(/[ \t]+$/, "");
    if (title) return title;
  }
  // Header bytes are stored scrambled (docs/datafile.md): b = ~(s + 0x2A).
  const name = Array.from(data.subarray(10, 28), (s) => ~(s + 0x2a) & 0xff);
  const end = name.indexOf(0);
  return new TextDecoder().decode(new Uint8Array(end < 0 ? name : name.slice(0, end)));
}

// The page, or null when the template lacks its places for the game.
export function fillPlayerPage(page, { title, author = "", data }) {
  const at = page.indexOf("__MORLIX_TITLE__");
  const game = page.indexOf("__MORLIX_GAME__");
  if (at < 0 || game < at) return null;
  return (
    page.slice(0, at) +
    htmlText(title) +
    page.slice(at + "__MORLIX_TITLE__".length, game) +
    `{"title":${scriptJsonString(title)},"author":${scriptJsonString(author)},"data":"${base64(data)}"}` +
    page.slice(game + "__MORLIX_GAME__".length)
  );
}
