// Figures that a doc quotes from the build (sizes in bytes), held to every
// later build within a tolerance instead of exactly: each change to the
// compiler or a page moves them a little, and a doc rewritten for each of
// those says no more than one rewritten for the changes that matter. Used by
// web/sizes.mjs (docs/playground.md) and tests/publish/page_size.mjs
// (docs/publish.md).
//
// A doc's figures sit in a block between two markers that the script alone
// writes (--write), headed by the commit whose build they were measured on.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";

// A figure may move by 2 %, or by FLOOR bytes where that is more (a small
// file's few bytes are noise).
export const TOLERANCE = 0.02;
export const FLOOR = 256;

export const n = (x) => x.toLocaleString("en");
export const allowed = (figure) => Math.max(Math.round(figure * TOLERANCE), FLOOR);

// The block's first lines: where the figures come from and what the test allows.
export function heading(measured, test, part = "part") {
  return [
    `Measured on the build of ${measured}.`,
    `\`${test}\` fails when a figure of a later build is more than ${TOLERANCE * 100} % (at least ${FLOOR} bytes)`,
    `away from this table's, or a ${part} is added or gone.`,
  ].join("\n");
}

// What the heading says it was measured on, or null.
export const measuredIn = (inside) => inside.match(/^Measured on the build of (.*)\.$/m)?.[1] ?? null;

// The text between BEGIN and END in the file at path, and the file with
// another text there.
export function markedBlock(path, begin, end) {
  const text = readFileSync(path, "utf8");
  const a = text.indexOf(begin);
  const b = text.indexOf(end);
  if (a < 0 || b < a) throw new Error(`${path} has no ${begin} ... ${end} block`);
  return {
    inside: text.slice(a + begin.length, b).trim(),
    write: (body) => writeFileSync(path, text.slice(0, a + begin.length) + "\n" + body + "\n" + text.slice(b)),
  };
}

const git = (root, ...args) =>
  execFileSync("git", ["-C", root, ...args], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] }).trim();

// The commit the worktree at root stands on, as a heading names it: with a
// note when files other than the docs in `writing` are changed but not
// committed (the build holds them, no commit does).
export function currentCommit(root, writing) {
  const commit = git(root, "rev-parse", "--short=7", "HEAD");
  const date = git(root, "show", "-s", "--format=%cd", "--date=format:%-d %B %Y", "HEAD");
  const pending = git(root, "status", "--porcelain", "--untracked-files=no")
    .split("\n")
    .filter((line) => line && !writing.some((doc) => line.endsWith(doc)));
  if (!pending.length) return `commit \`${commit}\` (${date})`;
  console.error("the worktree has changes not committed: commit them, build and write again to name their commit");
  return `commit \`${commit}\` (${date}) with changes not committed then`;
}

// Why a heading's commit cannot be right, or null: it names none, or one
// that this repository does not hold (a source tree without .git is not judged).
export function commitProblem(root, measured) {
  const commit = measured.match(/`([0-9a-f]{7,40})`/)?.[1];
  try {
    git(root, "rev-parse", "--git-dir");
  } catch {
    return null;
  }
  if (!commit) return "it names no commit";
  try {
    git(root, "cat-file", "-e", `${commit}^{commit}`);
    return null;
  } catch {
    return `it names \`${commit}\`, which is no commit of this repository`;
  }
}

// The figures of `now` that are off those of `documented` (both: name ->
// bytes), each as a line, parts added or gone included.
export function figuresOff(documented, now) {
  const off = [];
  for (const name of Object.keys(documented)) if (!(name in now)) off.push(`${name}: in the doc, not built`);
  for (const name of Object.keys(now)) if (!(name in documented)) off.push(`${name}: built, not in the doc`);
  for (const [name, bytes] of Object.entries(now)) {
    const was = documented[name];
    if (was === undefined || Math.abs(bytes - was) <= allowed(was)) continue;
    const change = (((bytes - was) / was) * 100).toFixed(1);
    off.push(`${name}: ${n(was)} in the doc, ${n(bytes)} built (${change >= 0 ? "+" : ""}${change} %, ${n(allowed(was))} allowed)`);
  }
  return off;
}
