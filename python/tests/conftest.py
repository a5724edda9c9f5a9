"""Shared fixtures of the Python tests: where the sources and the built programs are.

CTest sets ORVANTE_SOURCE_DIR, ORVANTE_CLI (the built command-line program) and PYTHONPATH (the
folder of the built module); the defaults serve a run of pytest from the source tree after
`make build`.
"""
import os
import pathlib
import subprocess

import pytest

SOURCE_DIR = pathlib.Path(os.environ.get("ORVANTE_SOURCE_DIR",
                                         pathlib.Path(__file__).resolve().parents[2]))
CLI = pathlib.Path(os.environ.get("ORVANTE_CLI", SOURCE_DIR / "build" / "orvante"))
EXAMPLE_CATCHMENT = SOURCE_DIR / "examples" / "stress" / "catchment.txt"
EXAMPLE_RAINFALL = SOURCE_DIR / "examples" / "stress" / "rainfall.txt"


@pytest.fixture(scope="session")
def example_cli_run(tmp_path_factory):
    """The bundled example run by `orvante run`: (output directory, standard output)."""
    out = tmp_path_factory.mktemp("cli") / "out"
    done = subprocess.run([str(CLI), "run", str(EXAMPLE_CATCHMENT), str(EXAMPLE_RAINFALL),
                           "-o", str(out)], capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    return out, done.stdout


def printed_balance(stdout):
    """The water balance lines that `orvante run` prints, as {term: mm}."""
    balance = {}
    for line in stdout.splitlines():
        words = line.split()
        if len(words) >= 2 and line.startswith("  "):
            try:
                balance[" ".join(words[:-1]).rstrip(" %")] = float(words[-1])
            except ValueError:
                pass
    return balance
