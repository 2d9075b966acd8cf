#!/usr/bin/env python3
"""morlixrun at a terminal, played as a player meets it: tmux runs it in a
pane of a known size, send-keys types, capture-pane reads the screen.

Covers line editing and history, wrapping to the width (and to a new width
after a resize), Ctrl-C stopping a runaway loop and throwing a typed line
away, a run-time error ending only the turn, saving and restoring through
files (a damaged or missing one refused and the game going on), a yes-or-no
question, undo after the game ended, the transcript, and end of input.

usage: check_terminal.py MORLIXC MORLIXRUN SOURCE_DIR WORK_DIR
Exits 77 (skipped) when tmux is not installed.
"""

import os
import pathlib
import shutil
import subprocess
import sys
import time

WIDTH = 50
LOOK = ("You are in a long, low room whose walls are lined with shelves of old brass "
        "instruments, dusty ledgers and jars of buttons sorted by colour.")


class Pane:
    def __init__(self, socket, work, command):
        self.tmux = ["tmux", "-L", socket, "-f", "/dev/null"]
        # Where tmux keeps the server's socket, removed again by close().
        self.socket = (pathlib.Path(os.environ.get("TMUX_TMPDIR") or "/tmp") /
                       f"tmux-{os.getuid()}" / socket)
        self.work = work
        # tmux itself needs a terminal type even when detached.
        env = dict(os.environ, TERM=os.environ.get("TERM") or "xterm")
        subprocess.run(self.tmux + ["new-session", "-d", "-s", "play", "-x", str(WIDTH), "-y", "60",
                                    "-c", str(work), command], check=True, env=env)
        subprocess.run(self.tmux + ["set-option", "-t", "play", "remain-on-exit", "on"],
                       check=True)

    def keys(self, *keys):
        subprocess.run(self.tmux + ["send-keys", "-t", "play"] + list(keys), check=True)

    def type(self, text):
        subprocess.run(self.tmux + ["send-keys", "-t", "play", "-l", text], check=True)

    def screen(self):
        run = subprocess.run(self.tmux + ["capture-pane", "-p", "-J", "-S", "-", "-t", "play"],
                             capture_output=True, text=True, check=True)
        return run.stdout

    def lines(self):
        run = subprocess.run(self.tmux + ["capture-pane", "-p", "-S", "-", "-t", "play"],
                             capture_output=True, text=True, check=True)
        return run.stdout.split("\n")

    def wait_for(self, text, count=1, timeout=10):
        """Waits until `text` shows `count` times; returns the screen."""
        end = time.time() + timeout
        while True:
            screen = self.screen()
            if screen.count(text) >= count:
                return screen
            if time.time() > end:
                raise AssertionError(f"waited for {text!r} (x{count}); the screen:\n{screen}")
            time.sleep(0.05)

    def resize(self, width):
        subprocess.run(self.tmux + ["resize-window", "-t", "play", "-x", str(width)], check=True)

    def close(self):
        subprocess.run(self.tmux + ["kill-server"], stderr=subprocess.DEVNULL)
        self.socket.unlink(missing_ok=True)


def check(failures, name, condition, detail=""):
    if not condition:
        failures.append(f"{name}{': ' + detail if detail else ''}")


def wrapped_well(lines, width):
    """The LOOK text's lines, None unless each fits `width` and no word is split."""
    start = next((i for i, l in enumerate(lines) if l.startswith("You are in")), None)
    if start is None:
        return None
    text_lines = []
    for line in lines[start:]:
        text_lines.append(line.rstrip())
        if line.rstrip().endswith("colour."):
            break
    if " ".join(text_lines) != LOOK or any(len(l) > width for l in text_lines):
        return None
    return text_lines


def main():
    morlixc, morlixrun, source, work = sys.argv[1:5]
    if not shutil.which("tmux"):
        print("tmux not found: skipped")
        return 77
    work = pathlib.Path(work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    shutil.copy(pathlib.Path(source) / "tests" / "morlixrun" / "terminal.mlx", work)
    subprocess.run([morlixc, "terminal", "terminal"], cwd=work, check=True,
                   stdout=subprocess.DEVNULL)
    (work / "damaged.sav").write_bytes(b"MORLIX? not a saved game at all")
    # A saved game of another build of the same game: one string changed.
    other = (work / "terminal.mlx").read_text().replace("Type look.", "Type look!")
    (work / "other.mlx").write_text(other)
    subprocess.run([morlixc, "other", "other"], cwd=work, check=True, stdout=subprocess.DEVNULL)
    subprocess.run([morlixrun, "--script", "/dev/stdin", "other.dat"], cwd=work, check=True,
                   input=b"save\nother.sav\n", stdout=subprocess.DEVNULL)

    failures = []
    # A budget far above what the loop below runs in a second: Ctrl-C stops it.
    command = (f"{morlixrun} --budget 1000000000000 --transcript played.txt terminal.dat; "
               "echo EXIT=$?; sleep 30")
    pane = Pane(f"morlixrun-test-{os.getpid()}", work, command)
    try:
        pane.wait_for("Type look.")
        pane.wait_for("> ")

        # Wrapping to the pane's width, then to a narrower one after a resize.
        pane.type("look")
        pane.keys("Enter")
        pane.wait_for("colour.")
        lines = wrapped_well(pane.lines(), WIDTH)
        check(failures, f"the description wraps at {WIDTH} columns", lines and len(lines) > 1,
              "\n".join(pane.lines()))
        pane.resize(30)
        time.sleep(0.3)
        pane.type("l")
        pane.keys("Enter")
        pane.wait_for("colour.", 2)
        tail = pane.lines()
        last = max(i for i, l in enumerate(tail) if l.startswith("You are in"))
        check(failures, "after a resize the text wraps at 30 columns",
              wrapped_well(tail[last:], 30) is not None, "\n".join(tail[last:]))
        pane.resize(WIDTH)
        time.sleep(0.3)

        # Line editing and history: a typo mended at the start of the line,
        # then the same command again from the history.
        pane.type("xcount")
        pane.keys("Home", "DC", "Enter")
        pane.wait_for("Count: 1")
        pane.keys("Up", "Enter")
        pane.wait_for("Count: 2")

        # Ctrl-C at the prompt drops the typed line; the game goes on.
        pane.type("half a comm")
        pane.keys("C-c")
        pane.wait_for("[Ctrl-D ends the game.]")
        pane.type("count")
        pane.keys("Enter")
        screen = pane.wait_for("Count: 3")
        check(failures, "a line dropped by Ctrl-C is not played", '"half"' not in screen)

        # Ctrl-C stops a runaway loop: a message, and the next command works.
        pane.type("spin")
        pane.keys("Enter")
        time.sleep(0.5)
        pane.keys("C-c")
        screen = pane.wait_for("interrupted]")
        check(failures, "the interruption names where the game was", "action" in screen)
        pane.type("count")
        pane.keys("Enter")
        pane.wait_for("Count: 4")

        # A run-time error ends the turn and names its place.
        pane.type("divide")
        pane.keys("Enter")
        pane.wait_for("division by zero]")
        pane.type("count")
        pane.keys("Enter")
        pane.wait_for("Count: 5")

        # Save to a file the player names, change the game, restore it.
        pane.type("save")
        pane.keys("Enter")
        pane.wait_for("Save to file: ")
        pane.type("first.sav")
        pane.keys("Enter")
        pane.wait_for("Saved.")
        check(failures, "the saved game is a file", (work / "first.sav").is_file())
        pane.type("count")
        pane.keys("Enter")
        pane.wait_for("Count: 6")
        pane.type("restore")
        pane.keys("Enter")
        pane.wait_for("Restore from file: ")
        pane.type("first.sav")
        pane.keys("Enter")
        pane.wait_for("Restored.")
        pane.type("count")
        pane.keys("Enter")
        screen = pane.wait_for("Count: 6", 2)

        # Another build's, a damaged and a missing file are refused; the
        # game goes on.
        for n, name in enumerate(("other.sav", "damaged.sav", "missing.sav")):
            pane.type("restore")
            pane.keys("Enter")
            pane.wait_for("Restore from file: ", 2 + n)
            pane.type(name)
            pane.keys("Enter")
            screen = pane.wait_for(f"[Can't restore {name}:")
        check(failures, "refused restores leave the game as it was",
              screen.count("Not restored.") == 3)
        pane.type("count")
        pane.keys("Enter")
        pane.wait_for("Count: 7")

        # Undo several moves deep, then restart and take the restart back.
        pane.type("count")
        pane.keys("Enter")
        pane.wait_for("Count: 8")
        for _ in range(2):
            pane.type("undo")
            pane.keys("Enter")
        pane.wait_for("[Undone: count]", 2)
        pane.type("count")
        pane.keys("Enter")
        pane.wait_for("Count: 7", 2)
        pane.type("restart")
        pane.keys("Enter")
        pane.wait_for("Type look.", 2)
        pane.type("count")
        pane.keys("Enter")
        pane.wait_for("Count: 1", 2)
        pane.type("undo")
        pane.keys("Enter")
        pane.type("undo")
        pane.keys("Enter")
        pane.wait_for("[Undone: restart]")
        pane.type("count")
        pane.keys("Enter")
        pane.wait_for("Count: 8", 2)

        # A yes-or-no question on the game's own line; no plays on, yes ends.
        pane.type("quit")
        pane.keys("Enter")
        pane.wait_for("Really quit? (yes or no) ")
        pane.type("n")
        pane.keys("Enter")
        pane.wait_for("Then play on.")
        pane.type("quit")
        pane.keys("Enter")
        pane.wait_for("Really quit? (yes or no) ", 2)
        pane.type("yes")
        pane.keys("Enter")
        pane.wait_for("[The game has ended.")
        # Undo takes the ending back; then end of input ends the game cleanly.
        pane.type("undo")
        pane.keys("Enter")
        pane.wait_for("[Undone: quit]")
        pane.type("count")
        pane.keys("Enter")
        pane.wait_for("Count: 9")
        pane.keys("C-d")
        screen = pane.wait_for("EXIT=")
        check(failures, "end of input exits with status 0", "EXIT=0" in screen, screen)
        if os.environ.get("SHOW"): print(screen)

        transcript = (work / "played.txt").read_text()
        for expected in ("Terminal test. Type look.", "> count\nCount: 1",
                         "Save to file: first.sav\nSaved.", "interrupted]",
                         "[The game has ended.", "> undo\n[Undone: quit]"):
            check(failures, f"the transcript holds {expected!r}", expected in transcript,
                  transcript)
    except AssertionError as e:
        failures.append(str(e))
    finally:
        pane.close()

    for failure in failures:
        print("FAIL", failure)
    print("terminal session checked" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
