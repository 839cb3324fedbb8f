"""quintrel.pcr against kef -PAIRS -AMPLICONFILE on the same inputs."""
import pytest

import quintrel
from conftest import ENGINE_DATA, rows_of, run_program

# The fixture holds a record without bases on purpose.
pytestmark = pytest.mark.filterwarnings("ignore:.* has no bases and is skipped")

PAIRS = ENGINE_DATA / "pcr_pairs.tsv"
TARGETS = ENGINE_DATA / "pcr_targets.fa"


def kef_products(tmp_path, pairs, options, targets=None, database=None):
    out = tmp_path / "products.tsv"
    args = ["-PAIRS", pairs, "-AMPLICONFILE", out]
    if database:
        args += ["-DATABASE", database]
    else:
        listing = tmp_path / "targets.txt"
        listing.write_text("".join(f"{t}\n" for t in targets))
        args += ["-TARGETLIST", listing]
    for name, value in options.items():
        args += ["-" + name.upper(), value]
    status, _, err = run_program("kef", args)
    assert status == 0, err
    header, *rows = out.read_text().splitlines()
    return header.split("\t"), [row.split("\t") for row in rows]


def same_rows(table, expected, names=None):
    """Each cell equals the file's cell read as a number or as text."""
    got_rows = rows_of(table)
    assert len(got_rows) == len(expected) > 0
    for got, want in zip(got_rows, expected):
        if names:
            want = [names.get(want[0], want[0])] + want[1:]
        assert got == [type(v)(t) if t else t for v, t in zip(got, want)]


@pytest.mark.parametrize("options", [{}, {"mismatches": 1, "threeprime": 3, "threads": 1},
                                     {"minlength": 100, "maxlength": 600, "na": 0.05,
                                      "mg": 0.002, "saltcorrection": "owczarzy2008"}])
def test_products_equal_kefs_table(tmp_path, table_form, options):
    header, expected = kef_products(tmp_path, PAIRS, options, targets=[TARGETS])
    table = quintrel.pcr(str(PAIRS), [TARGETS], **options)
    assert (list(table.columns) if table_form == "pandas" else list(table[0])) == header
    same_rows(table, expected)
    database = quintrel.pcr(str(PAIRS), database=TARGETS, **options)
    _, from_database = kef_products(tmp_path, PAIRS, options, database=TARGETS)
    same_rows(database, from_database)


def test_pairs_and_targets_in_memory(tmp_path):
    pairs = [line.split("\t") for line in PAIRS.read_text().splitlines()
             if line and not line.startswith("#")]
    records, name = {}, None
    for line in TARGETS.read_text().splitlines():
        if line.startswith(">"):
            name = line[1:].split()[0]
            records[name] = ""
        else:
            records[name] += line.strip()
    paths = []
    for i, (record, bases) in enumerate(records.items()):
        paths.append(tmp_path / f"{record}.fa")
        paths[-1].write_text(f">{record}\n{bases}\n")
    _, expected = kef_products(tmp_path, PAIRS, {}, targets=paths)
    names = {str(p): r for p, r in zip(paths, records)}
    same_rows(quintrel.pcr(pairs, records), expected, names)
    same_rows(quintrel.pcr({n: (f, r) for n, f, r in pairs}, records), expected, names)


def test_bad_pairs_raise(tmp_path):
    with pytest.raises(ValueError, match=r"^pairs:2: .*primer"):
        quintrel.pcr([("a", "ACGTACGTACGT", "ACGTACGTACGT"), ("b", "ACGT!ACGT", "ACGTACGT")],
                     {"t": "ACGT" * 30})
    with pytest.raises(ValueError, match="a tab or a line break"):
        quintrel.pcr([("a\tb", "ACGTACGTACGT", "ACGTACGTACGT")], {"t": "ACGT" * 30})
    with pytest.raises(TypeError, match="either targets or database"):
        quintrel.pcr(str(PAIRS))
    with pytest.raises(OSError):
        quintrel.pcr(str(tmp_path / "none.tsv"), [TARGETS])
    with pytest.raises(ValueError, match="-MINLENGTH 500 is above -MAXLENGTH 100"):
        quintrel.pcr(str(PAIRS), [TARGETS], minlength=500, maxlength=100)
