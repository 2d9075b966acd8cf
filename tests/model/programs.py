"""The fuzzer's program generator (fuzz/program_generator.cpp) as the tests
in Python reach it: through morlix_generate_programs, built beside the
tests, so that one generator serves the fuzzer, the comparison with the
model and the comparison of `morlix build` with morlixc."""

import json
import subprocess


def generated(generator, first, count, clean=False):
    """The generator's programs for seeds first..first+count-1: each a map of
    file names to contents."""
    out = subprocess.run([generator, str(first), str(count)] + (["--clean"] if clean else []),
                         check=True, capture_output=True, text=True).stdout
    return [{name: text.encode("latin-1") for name, text in json.loads(line).items()}
            for line in out.splitlines()]
