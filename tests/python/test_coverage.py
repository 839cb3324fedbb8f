"""quintrel.coverage against kef -DATABASE -COVERAGEFILE on the same inputs."""
import pytest

import quintrel
from conftest import EXAMPLES, rows_of, run_program

# Some records of the fixture have no lineage on purpose.
pytestmark = pytest.mark.filterwarnings("ignore:.* records have no lineage")


def sequence_of(path):
    return "".join(line.strip() for line in path.read_text().splitlines()[1:])


@pytest.fixture(scope="module")
def database(tmp_path_factory):
    """Pieces of the example targets as records, lineages in most headers."""
    folder = tmp_path_factory.mktemp("database")
    sources = [("lambda_phage.fa", "Viruses; Caudovirales; Siphoviridae"),
               ("fin_whale_mito.fa", "Eukaryota; Chordata; Mammalia; Cetacea"),
               ("pax6_cdna.fa", "Eukaryota; Chordata; Mammalia; Primates")]
    lines, ids = [], []
    for name, lineage in sources:
        bases = sequence_of(EXAMPLES / "targets" / name)
        for k, start in enumerate(range(0, len(bases), 1500)):
            ids.append(f"{name.split('_')[0]}{k}")
            header = f">{ids[-1]} {lineage}" if k % 5 else f">{ids[-1]}"
            lines += [header, bases[start:start + 1500]]
    path = folder / "db.fa"
    path.write_text("\n".join(lines) + "\n")
    return path, ids


def kef_table(tmp_path, probes, database, options):
    out = tmp_path / "coverage.tsv"
    args = ["-DATABASE", database, "-PROBEFILE", probes, "-COVERAGEFILE", out]
    for name, value in options.items():
        args += ["-" + name.upper(), value]
    status, _, err = run_program("kef", args)
    assert status == 0, err
    header, *rows = out.read_text().splitlines()
    return header.split("\t"), [row.split("\t") for row in rows]


def same_rows(table, expected):
    """Each module cell equals the file's cell read as a number or as text."""
    for got, want in zip(rows_of(table), expected, strict=True):
        for value, text in zip(got, want, strict=True):
            assert value == (type(value)(text) if text else text), (got, want)


@pytest.mark.parametrize("options", [{}, {"mismatches": 1, "threads": 1},
                                     {"mismatches": 3, "strand": "direct", "gcutoff": -15}])
def test_table_equals_kefs_coverage_file(tmp_path, table_form, database, options):
    path, _ = database
    probes = EXAMPLES / "probes.txt"
    names, expected = kef_table(tmp_path, probes, path, options)
    table = quintrel.coverage(str(probes), path, **options)
    columns = list(table.columns) if table_form == "pandas" else list(table[0])
    assert columns == names
    same_rows(table, expected)


def test_taxonomy_as_a_mapping_equals_kefs_map_file(tmp_path, database):
    path, ids = database
    lineages = {record: ["Life", "Group" + record[0].upper(), record[:-1]] for record in ids}
    taxonomy = tmp_path / "taxonomy.tsv"
    taxonomy.write_text("".join(f"{r}\t{'; '.join(l)}\n" for r, l in lineages.items()))
    probes = {"p" + str(i): seq for i, seq in
              enumerate((EXAMPLES / "probes.txt").read_text().split()[:6])}
    fasta = tmp_path / "probes.fa"
    fasta.write_text("".join(f">{n}\n{s}\n" for n, s in probes.items()))
    _, expected = kef_table(tmp_path, fasta, path, {"taxonomy": taxonomy})
    same_rows(quintrel.coverage(probes, path, taxonomy=lineages), expected)
    same_rows(quintrel.coverage(probes, str(path), taxonomy=str(taxonomy)), expected)


def test_bad_database_input_raises_kefs_message(tmp_path, database):
    path, _ = database
    not_fasta = tmp_path / "plain.txt"
    not_fasta.write_text("ACGT\n")
    for database_path, taxonomy, error in [(tmp_path / "none.fa", None, OSError),
                                           (not_fasta, None, ValueError),
                                           (path, tmp_path / "none.tsv", OSError)]:
        with pytest.raises(error) as raised:
            quintrel.coverage(["ACGTACGTAC"], database_path, taxonomy=taxonomy)
        args = ["-DATABASE", database_path, "-PROBEFILE", EXAMPLES / "probes.txt",
                "-COVERAGEFILE", tmp_path / "c.tsv"]
        if taxonomy:
            args += ["-TAXONOMY", taxonomy]
        status, _, err = run_program("kef", args)
        assert status == 1
        assert err.strip() == f"kef: {raised.value}"
    with pytest.raises(ValueError, match="holds a tab"):
        quintrel.coverage(["ACGTACGTAC"], path, taxonomy={"a\tb": "Life"})
