"""What the module's tests share: the programs they compare with, and both
forms of table (DataFrame and list of records)."""
import os
import pathlib
import subprocess

import pytest

import quintrel

SOURCE = pathlib.Path(__file__).resolve().parents[2]
BIN = pathlib.Path(os.environ.get("QUINTREL_BIN_DIR", SOURCE / "build" / "bin")).resolve()
EXAMPLES = SOURCE / "examples"
ENGINE_DATA = SOURCE / "tests" / "engine" / "data"


def run_program(name, args, cwd=None):
    """The program's run: (exit status, standard output, standard error)."""
    done = subprocess.run([str(BIN / name), *map(str, args)], cwd=cwd, capture_output=True,
                          text=True)
    return done.returncode, done.stdout, done.stderr


@pytest.fixture(params=["pandas", "records"])
def table_form(request, monkeypatch):
    """Runs a test once with pandas and once as if it did not import."""
    if request.param == "pandas":
        pytest.importorskip("pandas")
        monkeypatch.setattr(quintrel, "_pandas", quintrel._NOT_LOADED)
    else:
        monkeypatch.setattr(quintrel, "_pandas", None)
    return request.param


def rows_of(table):
    """The rows of either form of table, as lists in column order."""
    if isinstance(table, list):
        return [list(row.values()) for row in table]
    return table.astype(object).values.tolist()
