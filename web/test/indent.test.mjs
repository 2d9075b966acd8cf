// The editor's indentation (web/src/indent.js) against Vim's with the
// editors' indent file: every example, the tour game and a few corners,
// flattened (leading blanks removed) and reindented from the top by both,
// must come out the same line for line. (Not the library: Vim takes 18 s
// over its 565 lines.) Skipped when vim is not installed.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { reindent } from "../src/indent.js";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const hasVim = spawnSync("vim", ["--version"]).status === 0;

const sources = (dir) => readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
  e.isDirectory() ? sources(join(dir, e.name)) : e.name.endsWith(".mlx") ? [join(dir, e.name)] : []);

// Nesting the files above have little of: strings with parentheses and
// escapes, a comment in a form, a body form, a list as a form's head.
const CORNERS = `(object thing
(property description "You see (nothing)." weight 1))
(thing lamp
(noun lamp lantern)
(method (light &aux old)
; (not a form)
(setq old (getp self lit))
(while old
(print "It is \\"already\\" lit.")
(setq old nil))
(if old
(print "It is already lit.")
(progn (setp self lit t)
(print "Lit.")))))
(define north 1
south 2)
(define (f x)
((g) x
y)
(cond ((= x 1)
(print "one"))
(t
(print "many"))))
`;

test("Enter and reindenting give Vim's indentation", { skip: !hasVim && "vim is not installed" }, () => {
  const work = mkdtempSync(join(tmpdir(), "morlix-indent-"));
  try {
    const cases = [...sources(join(root, "examples")), join(root, "tests/fixtures/tour.mlx")]
      .map((path) => [path.slice(root.length + 1), readFileSync(path, "utf8")]);
    cases.push(["corner cases", CORNERS]);
    for (const [name, text] of cases) {
      const flat = text.split("\n").map((l) => l.replace(/^[ \t]+/, "")).join("\n");
      const input = join(work, "flat.mlx");
      const output = join(work, "vim.mlx");
      writeFileSync(input, flat);
      execFileSync("vim", ["-Nu", "NONE", "-i", "NONE", "-es",
        "-c", `set runtimepath^=${join(root, "editors/vim")}`, "-c", "filetype plugin indent on", "-c", "syntax on",
        "-c", `edit ${input}`, "-c", "normal gg=G", "-c", `write! ${output}`, "-c", "qa!"], { timeout: 60000 });
      const vim = readFileSync(output, "utf8").replace(/\n$/, "").split("\n");
      const ours = reindent(flat).replace(/\n$/, "").split("\n");
      for (let i = 0; i < Math.max(vim.length, ours.length); i++) assert.equal(ours[i], vim[i], `${name} line ${i + 1}`);
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});
