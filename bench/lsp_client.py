#!/usr/bin/env python3
"""The language server's latency as an editor sees it: `morlix lsp` as a
process, driven over its pipes, from the moment a change is written to the
moment its diagnostics have been read back.

usage: lsp_client.py MORLIX SOURCE.mlx [CHANGES] [PAUSE_MS]

It opens SOURCE (the generated largest game, bench/generate.py) and types one
character into a comment at its end and deletes it again, CHANGES times,
waiting for each change's diagnostics and then PAUSE_MS (20: a fast typist's
50 keys a second) before it sends the next, so every change is compiled and
the server has its pause to collect the names, as between keystrokes. Prints the median, p95 and
max in milliseconds, and the server's CPU time per change.
"""

import json
import os
import pathlib
import resource
import select
import subprocess
import sys
import time


def frame(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


class Server:
    def __init__(self, command):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.buffer = b""

    def send(self, message):
        self.process.stdin.write(frame(message))
        self.process.stdin.flush()

    def receive(self):
        while True:
            header, found, rest = self.buffer.partition(b"\r\n\r\n")
            if found:
                length = int(header.split(b":")[1])
                if len(rest) >= length:
                    self.buffer = rest[length:]
                    return json.loads(rest[:length])
            select.select([self.process.stdout], [], [], 30)
            chunk = os.read(self.process.stdout.fileno(), 1 << 20)
            if not chunk:
                raise SystemExit("the server ended")
            self.buffer += chunk

    def until(self, accept):
        while True:
            message = self.receive()
            if accept(message):
                return message


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(p * (len(ordered) - 1) + 0.5))]


def main():
    morlix, source = sys.argv[1], pathlib.Path(sys.argv[2]).resolve()
    changes = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    pause = float(sys.argv[4]) / 1000 if len(sys.argv) > 4 else 0.02
    text = source.read_text(encoding="utf-8")
    uri = source.as_uri()
    lines = text.count("\n")
    server = Server([morlix, "lsp"])
    server.send({"jsonrpc": "2.0", "id": 1, "method": "initialize",
                 "params": {"processId": None, "capabilities": {}, "rootUri": None}})
    server.until(lambda m: m.get("id") == 1)
    server.send({"jsonrpc": "2.0", "method": "initialized", "params": {}})
    server.send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
                 "params": {"textDocument": {"uri": uri, "languageId": "mlx", "version": 1,
                                             "text": text + "; "}}})

    def published(version):
        return lambda m: (m.get("method") == "textDocument/publishDiagnostics"
                          and m["params"]["uri"] == uri and m["params"].get("version") == version)

    server.until(published(1))
    times = []
    for i in range(changes):
        typing = i % 2 == 0
        change = {"range": {"start": {"line": lines, "character": 2},
                            "end": {"line": lines, "character": 2 if typing else 3}},
                  "text": "x" if typing else ""}
        start = time.perf_counter()
        server.send({"jsonrpc": "2.0", "method": "textDocument/didChange",
                     "params": {"textDocument": {"uri": uri, "version": i + 2},
                                "contentChanges": [change]}})
        server.until(published(i + 2))
        times.append((time.perf_counter() - start) * 1000)
        time.sleep(pause)
    server.send({"jsonrpc": "2.0", "id": 2, "method": "shutdown"})
    server.until(lambda m: m.get("id") == 2)
    server.send({"jsonrpc": "2.0", "method": "exit"})
    server.process.wait(timeout=30)
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (used.ru_utime + used.ru_stime) * 1000 / changes
    print("from a client, change to diagnostics over %d changes: median %.2f ms, p95 %.2f ms, "
          "max %.2f ms; the server's CPU time %.2f ms per change (names included)"
          % (changes, percentile(times, 0.5), percentile(times, 0.95), max(times), cpu))


if __name__ == "__main__":
    main()
