"""quintrel.search against kef -SITESFILE on the same inputs."""
import os
import subprocess
import sys
import threading

import pytest

import quintrel
from conftest import ENGINE_DATA, EXAMPLES, rows_of, run_program


def table_lines(table):
    """The rows as kef writes them into its sites table."""
    lines = []
    for row in rows_of(table):
        fields, figures = row[:10], [f"{x:.2f}" for x in row[10:13]] + [f"{x:.4f}" for x in row[13:]]
        lines.append("\t".join(map(str, fields + figures)))
    return lines


def kef_sites(tmp_path, probe_file, target_paths, options, cwd):
    listing = tmp_path / "targets.txt"
    listing.write_text("".join(f"{path}\n" for path in target_paths))
    sites = tmp_path / "sites.tsv"
    args = ["-TARGETLIST", listing, "-PROBEFILE", probe_file, "-RESULTSFILE",
            tmp_path / "run.kef", "-SITESFILE", sites]
    for name, value in options.items():
        args += ["-" + name.upper(), value]
    status, _, err = run_program("kef", args, cwd=cwd)
    assert status == 0, err
    header, *rows = sites.read_text().splitlines()
    extra = quintrel.TEMPERATURE_COLUMNS if "temperature" in options else ()
    assert header.split("\t") == list(quintrel.SITE_COLUMNS + extra)
    return rows


EXAMPLE_TARGETS = ["targets/lambda_phage.fa", "targets/fin_whale_mito.fa",
                   "targets/pax6_cdna.fa"]

# (probe file, targets, kef options): plain and named probes, one-record,
# multi-record and gzip targets, and the options that change which rows come.
CASES = [
    (EXAMPLES / "probes.txt", EXAMPLE_TARGETS, {}),
    (EXAMPLES / "probes.txt", EXAMPLE_TARGETS, {"mismatches": 1, "strand": "direct"}),
    (EXAMPLES / "probes.txt", EXAMPLE_TARGETS, {"mismatches": 3, "allowed": "onlydefined",
                                                "gcutoff": -12.5, "threads": 1}),
    (EXAMPLES / "probes.txt", EXAMPLE_TARGETS, {"storage": "stable", "strand": "complementary",
                                                "na": 0.05, "conc": 2.5e-7}),
    (ENGINE_DATA / "multi_probes.fa", [ENGINE_DATA / "multi_record.fa.gz",
                                       ENGINE_DATA / "lambda_slice.fa"], {"mismatches": 4}),
    (ENGINE_DATA / "multi_probes.fa", [ENGINE_DATA / "multi_record.fa",
                                       ENGINE_DATA / "multi_record.fa"], {"mismatches": 2}),
    (EXAMPLES / "probes.txt", EXAMPLE_TARGETS, {"na": 0.9, "formamide": 35, "temperature": 46}),
    (EXAMPLES / "probes.txt", EXAMPLE_TARGETS, {"na": 0.05, "mg": 0.003, "dntp": 0.0008,
                                                "saltcorrection": "owczarzy2008", "dmso": 5}),
]


@pytest.mark.filterwarnings("ignore:target . .* has no bases")
@pytest.mark.parametrize("probe_file,targets,options", CASES)
def test_rows_equal_kefs_sites_table(tmp_path, monkeypatch, table_form, probe_file, targets,
                                     options):
    expected = kef_sites(tmp_path, probe_file, targets, options, cwd=EXAMPLES)
    monkeypatch.chdir(EXAMPLES)
    table = quintrel.search(str(probe_file), [str(t) for t in targets], **options)
    assert table_lines(table) == expected
    assert len(expected) > 0


def fasta_records(path):
    """name -> sequence of a FASTA file (names up to the first blank)."""
    records, name = {}, None
    for line in path.read_text().splitlines():
        if line.startswith(">"):
            name = line[1:].split()[0]
            records[name] = ""
        elif line.strip():
            records[name] += line.strip()
    return records


def test_sequences_in_memory_give_the_rows_of_the_same_files(tmp_path, table_form):
    # The same probes and targets as files and as Python values.
    probes = fasta_records(EXAMPLES / "rrna_probes.fa")
    probes["EUB338"] = probes["EUB338"].lower()  # kept as given, as kef keeps it
    probe_file = tmp_path / "probes.fa"
    probe_file.write_text("".join(f">{n}\n{s}\n" for n, s in probes.items()))
    targets = {"lambda": fasta_records(ENGINE_DATA / "lambda_slice.fa").popitem()[1],
               "pax6 cDNA": fasta_records(ENGINE_DATA / "pax6_cdna.fa").popitem()[1].lower()}
    paths = []
    for i, (name, bases) in enumerate(targets.items()):
        paths.append(tmp_path / f"t{i}.fa")
        paths[-1].write_text(f">{name}\n{bases}\n")
    expected = kef_sites(tmp_path, probe_file, paths, {"mismatches": 5}, cwd=tmp_path)
    named = quintrel.search(probes, targets, mismatches=5)
    files = {str(p): name for p, name in zip(paths, targets)}
    assert table_lines(named) == [
        "\t".join([files[row.split("\t")[0]]] + row.split("\t")[1:]) for row in expected]
    listed = quintrel.search(list(probes.values()), targets, mismatches=5)
    assert [r[:3] + r[4:] for r in rows_of(listed)] == [r[:3] + r[4:] for r in rows_of(named)]
    assert {r[3] for r in rows_of(listed)} == {""}


def test_one_path_alone_is_one_target(table_form):
    target = ENGINE_DATA / "lambda_2k.fa"
    assert rows_of(quintrel.search(str(EXAMPLES / "probes.txt"), target)) == rows_of(
        quintrel.search(str(EXAMPLES / "probes.txt"), [target]))


def test_the_threads_give_the_same_rows_and_calls_run_side_by_side():
    probes = str(EXAMPLES / "probes.txt")
    targets = [str(EXAMPLES / t) for t in EXAMPLE_TARGETS]
    alone = rows_of(quintrel.search(probes, targets, mismatches=3, threads=1))
    results = [None] * 4

    def run(i):
        results[i] = rows_of(quintrel.search(probes, targets, mismatches=3, threads=1 + i % 2))

    workers = [threading.Thread(target=run, args=(i,)) for i in range(4)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    assert results == [alone] * 4


def test_probes_kef_cannot_search_are_warned_about():
    with pytest.warns(RuntimeWarning, match="probe 1 is empty and is not searched"):
        table = quintrel.search(["GATTACAGATTACA", "", "XGATTACA"], {"t": "GATTACAGATTACA"},
                                mismatches=0)
    assert rows_of(table)[0][2:5] == [0, "", "GATTACAGATTACA"]
    assert len(rows_of(table)) == 1


def test_kefs_options_beyond_the_table_are_taken(tmp_path):
    sites = tmp_path / "sites.tsv"
    table = quintrel.search(["GATTACAGATTACA"], {"t": "CCGATTACAGATTACAGG"}, mismatches=0,
                            sitesfile=sites)
    assert sites.read_text().splitlines()[1:] == table_lines(table)


def kef_message(tmp_path, probe_file, targets):
    listing = tmp_path / "list.txt"
    listing.write_text("".join(f"{t}\n" for t in targets))
    status, _, err = run_program("kef", ["-TARGETLIST", listing, "-PROBEFILE", probe_file,
                                         "-RESULTSFILE", tmp_path / "r.kef"])
    assert status == 1
    return err.strip().removeprefix("kef: ")


def test_bad_files_raise_kefs_messages(tmp_path):
    nameless = tmp_path / "nameless.fa"
    nameless.write_text(">A\nACGTACGTAC\n>B\n\n")
    binary = tmp_path / "target.bz2"
    binary.write_bytes(b"BZh91AY&SY" + bytes(20))
    good = str(ENGINE_DATA / "lambda_2k.fa")
    missing = str(tmp_path / "missing.fa")
    for probes, targets, error in [(nameless, [good], ValueError),
                                   (EXAMPLES / "probes.txt", [good, missing], OSError),
                                   (EXAMPLES / "probes.txt", [binary], ValueError),
                                   (tmp_path / "none.txt", [good], OSError)]:
        with pytest.raises(error) as raised:
            quintrel.search(str(probes), [str(t) for t in targets])
        assert str(raised.value) == kef_message(tmp_path, probes, targets)


@pytest.mark.parametrize("call,error,message", [
    (dict(mismatches=-1), ValueError,
     'bad value "-1" for -MISMATCHES: expected a whole number of 0 or more'),
    (dict(strand="up"), ValueError, 'bad value "up" for -STRAND'),
    (dict(threads=0), ValueError, 'bad value "0" for -THREADS'),
    (dict(na=float("nan")), ValueError, 'bad value "nan" for -NA'),
    (dict(colour="red"), ValueError, "unknown parameter -COLOUR"),
    (dict(probefile="p.txt"), ValueError, "-PROBEFILE is not taken here"),
    (dict(mismatches=[2]), TypeError, "mismatches: expected a number or text"),
    (dict(probes=["ACGT!"]), ValueError, 'probe 0: "!" at position 5 is not a base letter'),
    (dict(probes={"a b": "ACGT"}), ValueError, 'the name "a b" is empty or holds a blank'),
    (dict(probes={"a": ""}), ValueError, 'probe 0 ("a") has no sequence'),
    (dict(probes=["AC\nGT"]), ValueError, "holds a line break"),
    (dict(probes=7), TypeError, "probes: expected a list of sequences"),
    (dict(targets={"t": "ACGT-ACGT"}), ValueError,
     'target "t": "-" at position 5 is not a base letter'),
    (dict(targets={"": "ACGT"}), ValueError, 'target name "" is empty'),
    (dict(targets=["a.fa\0b"]), ValueError, "embedded null byte"),
    (dict(targets=[3]), TypeError, "target path: expected str"),
])
def test_bad_arguments_raise(call, error, message):
    arguments = dict(probes=["ACGTACGTAC"], targets={"t": "ACGTACGTACGT"})
    arguments.update(call)
    with pytest.raises(error, match=None) as raised:
        quintrel.search(arguments.pop("probes"), arguments.pop("targets"), **arguments)
    assert message in str(raised.value)


def test_names_that_are_not_utf8_come_back_as_the_file_system_gives_them(tmp_path):
    # A Latin-1 header in a file whose name is not UTF-8 either.
    path = os.path.join(os.fsencode(tmp_path), b"g\xe9nome.fa")
    with open(path, "wb") as f:
        f.write(b">souche_\xe9t\xe9 x\nCCGATTACAGATTACAGG\n")
    table = rows_of(quintrel.search(["GATTACAGATTACA"], [path], mismatches=0))
    assert table[0][:2] == [os.fsdecode(path), os.fsdecode(b"souche_\xe9t\xe9")]
    with pytest.raises(OSError, match=r"missing_\\xe9"):
        quintrel.search(["GATTACAGATTACA"], [b"missing_\xe9.fa"])


# The search reads its target from a FIFO that the main thread fills: the
# main thread can only write once the search has let go of the interpreter's
# lock, so a search that kept it would wait for ever.
FIFO_SEARCH = """
import os, sys, threading, quintrel
fifo = sys.argv[1]
os.mkfifo(fifo)
rows = []
worker = threading.Thread(target=lambda: rows.append(
    quintrel.search(["GATTACAGATTACA"], [fifo], mismatches=0, threads=2)))
worker.start()
with open(fifo, "w") as f:
    f.write(">t\\nCCGATTACAGATTACAGG\\n")
worker.join()
print(len(rows[0]))
"""


def test_other_threads_run_while_a_search_runs(tmp_path):
    try:
        done = subprocess.run([sys.executable, "-c", FIFO_SEARCH, str(tmp_path / "target.fa")],
                              capture_output=True, text=True, timeout=300)
    except subprocess.TimeoutExpired:
        pytest.fail("the search kept the interpreter's lock: the thread that feeds it never ran")
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "1"
