#!/usr/bin/env python3
"""`morlix lsp` as an editor starts it, on hostile input: a session of noise,
bad lengths and cut JSON still answers initialize and shutdown and exits 0;
an input that ends without exit gives 1; an editor that goes away (its end of
the pipe closed) ends the server with status 1, not a signal; include lines
and a project file that name a FIFO or a device are answered at once; a wrong
argument is a usage error, 2.

usage: check_binary.py MORLIX
"""

import json
import os
import pathlib
import subprocess
import sys
import tempfile


def frame(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def answers(output):
    found = []
    while output:
        header, _, rest = output.partition(b"\r\n\r\n")
        length = int(header.split(b":")[1])
        found.append(json.loads(rest[:length]))
        output = rest[length:]
    return found


def main():
    morlix = sys.argv[1]
    failures = []
    init = frame({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"capabilities": {}}})
    hostile = (b"Content-Length: x\r\n\r\nnoise" + b"\0\xff" * 1000 +
               b"Content-Length: 5\r\n\r\n{\"a\":" +
               frame({"jsonrpc": "2.0", "id": 2, "method": "no/such/method"}))
    end = frame({"jsonrpc": "2.0", "id": 3, "method": "shutdown"}) + frame({"jsonrpc": "2.0", "method": "exit"})

    run = subprocess.run([morlix, "lsp"], input=init + hostile + end, capture_output=True, timeout=60)
    got = answers(run.stdout)
    ids = [a.get("id") for a in got]
    if run.returncode != 0 or ids[0] != 1 or ids[-1] != 3 or 2 not in ids:
        failures.append("a hostile session: status %d, answers %s" % (run.returncode, ids))
    codes = [a["error"]["code"] for a in got if "error" in a]
    if -32700 not in codes or -32601 not in codes:
        failures.append("a hostile session: error codes %s" % codes)

    run = subprocess.run([morlix, "lsp"], input=init + hostile, capture_output=True, timeout=60)
    if run.returncode != 1:
        failures.append("an input ending without exit: status %d" % run.returncode)

    # The editor reads nothing and goes away: the server's writes fail.
    server = subprocess.Popen([morlix, "lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    server.stdout.close()
    try:
        server.stdin.write(init * 200)
        server.stdin.close()
    except BrokenPipeError:
        pass
    status = server.wait(timeout=60)
    if status != 1:
        failures.append("an editor gone away: status %d (a negative one is a signal)" % status)

    # Include directives and a project file naming a FIFO, /dev/zero and a
    # terminal-like stream: the server answers at once and does not grow.
    with tempfile.TemporaryDirectory() as folder:
        os.mkfifo(os.path.join(folder, "fifo"))
        with open(os.path.join(folder, "morlix.json"), "w") as project:
            project.write('{ "main": "fifo" }')
        text = "(adventure g 1)\n@fifo\n@/dev/zero\n@/dev/stdin\n@/proc/self/fd/1\n"
        uri = pathlib.Path(folder, "game.mlx").as_uri()
        opened = frame({"jsonrpc": "2.0", "method": "textDocument/didOpen",
                        "params": {"textDocument": {"uri": uri, "languageId": "mlx",
                                                    "version": 1, "text": text}}})
        symbols = frame({"jsonrpc": "2.0", "id": 4, "method": "textDocument/documentSymbol",
                         "params": {"textDocument": {"uri": uri}}})
        try:
            run = subprocess.run([morlix, "lsp"], input=init + opened + symbols + end,
                                 capture_output=True, timeout=30)
            got = answers(run.stdout)
            if run.returncode != 0 or 4 not in [a.get("id") for a in got]:
                failures.append("special files: status %d, answers %s"
                                % (run.returncode, [a.get("id") for a in got]))
        except subprocess.TimeoutExpired:
            failures.append("special files: the server hung")

    run = subprocess.run([morlix, "lsp", "--bogus"], capture_output=True, timeout=60)
    if run.returncode != 2 or b"--bogus" not in run.stderr:
        failures.append("a wrong argument: status %d, %r" % (run.returncode, run.stderr))

    for failure in failures:
        print("FAILED:", failure)
    if not failures:
        print("morlix lsp: hostile session, early end, lost editor, special files and wrong "
              "argument as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
