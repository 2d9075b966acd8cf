#!/usr/bin/env python3
"""`morlix build` against `morlixc` over the fuzzer's generated programs: for
every source morlixc compiles without an error, morlix build succeeds and
writes the same data file, byte for byte; for every source with an error (or
a fatal one), morlix build fails and writes nothing.

usage: same_as_morlixc.py MORLIXC MORLIX COUNT GENERATOR

GENERATOR is morlix_generate_programs (tests/model/programs.py).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "model"))
from programs import generated  # noqa: E402


def main():
    morlixc, morlix, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    failures, clean, faulty = [], 0, 0
    for seed, files in enumerate(generated(sys.argv[4], 0, count)):
        argv = ["game"]
        if any(os.sep in name for name in files):
            continue
        tmp = tempfile.mkdtemp(prefix="morlix_same_")
        try:
            for name, data in files.items():
                with open(os.path.join(tmp, name), "wb") as f:
                    f.write(data)
            ref = subprocess.run([morlixc, argv[0], "ref"], cwd=tmp, capture_output=True,
                                 timeout=20)
            errors = re.search(rb"\[ errors: +(\d+) \]\n$", ref.stdout)
            ok = ref.returncode == 0 and errors is not None and int(errors.group(1)) == 0
            got = subprocess.run([morlix, "build", "--no-symbols", "-o", "got.dat",
                                  argv[0] + ".mlx"], cwd=tmp, capture_output=True, timeout=20)
            wrote = os.path.exists(os.path.join(tmp, "got.dat"))
            if ok:
                clean += 1
                if got.returncode != 0 or not wrote:
                    failures.append(f"seed {seed}: morlixc compiled it, morlix build failed:\n"
                                    + got.stderr.decode(errors="replace"))
                else:
                    with open(os.path.join(tmp, "ref.dat"), "rb") as a, \
                         open(os.path.join(tmp, "got.dat"), "rb") as b:
                        if a.read() != b.read():
                            failures.append(f"seed {seed}: the data files differ")
            else:
                faulty += 1
                if got.returncode != 1 or wrote:
                    failures.append(f"seed {seed}: morlixc found errors, morlix build exit "
                                    f"{got.returncode}{' and wrote a data file' if wrote else ''}")
                elif b"error:" not in got.stderr:
                    failures.append(f"seed {seed}: morlix build failed without an error line")
        finally:
            shutil.rmtree(tmp, ignore_errors=True)
    for failure in failures[:20]:
        print("FAIL", failure)
    print(f"{clean} clean and {faulty} faulty programs; {len(failures)} failures")
    return 1 if failures or clean == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
