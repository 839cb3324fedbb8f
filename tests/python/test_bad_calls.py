"""10,000 random calls with bad arguments: each raises TypeError, ValueError
or OSError, and none brings the interpreter down."""
import random

import pytest

import quintrel

PROBE = "GATTACAGATTACA"
TARGET = "CCGATTACAGATTACAGG"
# Targets take any letter, as the file reader does; probes only bases and
# IUPAC codes.
NOT_LETTERS = "!-*.0159 _=Å\t"
NOT_BASES = NOT_LETTERS + "ZzJjOoUu"


def bad_sequence(rng, letters="ACGTacgtRYN", wrong=NOT_BASES):
    """A sequence with at least one character that is no base letter."""
    text = [rng.choice(letters) for _ in range(rng.randint(0, 30))]
    text.insert(rng.randint(0, len(text)), rng.choice(wrong))
    return "".join(text)


def directory(tmp):
    return str(tmp)


def search_mutations(rng, tmp):
    """One bad ingredient of a search call: (argument, value)."""
    missing = str(tmp / f"missing{rng.randint(0, 99)}.fa")
    return rng.choice([
        ("probes", rng.choice([None, 5, 2.5, object(), [1], [None], [[PROBE]], {5: PROBE},
                               {"a": 5}, {"a": None}])),
        ("probes", rng.choice([["AC\nGT"], [PROBE, "\r"], {"": PROBE}, {"a b": PROBE},
                               {"a": ""}, missing, directory(tmp), "x\0y", ""])),
        ("probes", [PROBE, bad_sequence(rng).upper().lstrip("XE") or "!"]),
        ("probes", {"p": bad_sequence(rng).upper().lstrip("XE") or "!"}),
        ("targets", rng.choice([None, 5, 2.5, [None], [1.5], [[missing]], {"t": 5}, {5: TARGET},
                                {"t": None}, {"t": b"ACGT"}])),
        ("targets", rng.choice([[missing], [TARGET], [""], "", "x\0y", {"": TARGET},
                                {"t\n": TARGET}, [directory(tmp)], missing])),
        ("targets", {"t": bad_sequence(rng, wrong=NOT_LETTERS)}),
        ("mismatches", rng.choice([-1, -100, 1.5, "two", [], True, 10 ** 20, {}, float("nan")])),
        ("strand", rng.choice(["up", 3, "", [], "both strands", "directx"])),
        ("gcutoff", rng.choice(["x", float("nan"), float("inf"), -float("inf"), [], "1,5"])),
        ("threads", rng.choice([0, -2, 1.5, "many", 10 ** 12, set()])),
        ("na", rng.choice([0, -0.1, 0.0, float("nan"), "salt", -1])),
        ("conc", rng.choice([0, -1e-6, float("inf"), "", [0.1]])),
        ("allowed", rng.choice(["maybe", 1, ""])),
        ("storage", rng.choice(["some", 0])),
        ("format", rng.choice(["zipped", 2])),
        (rng.choice(["colour", "probefile", "targetlist", "merge", "draft", "x"]), "1"),
        (rng.choice(["nnfile", "nninitfile"]), rng.choice([missing, directory(tmp)])),
    ])


def oligo_mutations(rng, tmp):
    missing = str(tmp / "missing.txt")
    return rng.choice([
        ("sequence", rng.choice([None, 5, b"ACGT", "", "x\0y", ["ACGT"]])),
        ("sequence", bad_sequence(rng)),
        ("sequence", "A" * rng.randint(255, 400)),
        ("model", rng.choice(["quantum", "", 3, "doublets"])),
        ("na", rng.choice([0, -1, float("nan"), "salt", []])),
        ("conc", rng.choice([0, -1e-9, float("inf"), "x"])),
        ("target", rng.choice([bad_sequence(rng), "ACG", 5])),
        ("energyfile", rng.choice([missing, directory(tmp)])),
        ("initfile", missing),
        ("bogus", 1),
    ])


def coverage_mutations(rng, tmp):
    missing = str(tmp / "missing.fa")
    return rng.choice([
        ("database", rng.choice([None, 5, [missing], missing, "", "x\0y", directory(tmp)])),
        ("taxonomy", rng.choice([5, [1], missing, {"a": 5}, {"a\tb": "Life"}, {3: "Life"},
                                 {"a": ["Life", None]}, directory(tmp)])),
        ("mismatches", rng.choice([-1, "x", 2.5])),
        ("ingroup", rng.choice([[], {}])),
        ("missedfile", str(tmp / "missed.txt")),  # without an in-group
        ("coveragefile", directory(tmp)),
    ])


def database_file(tmp):
    path = tmp / "db.fa"
    if not path.exists():
        path.write_text(">r1 Bacteria; Firmicutes\nCCGATTACAGATTACAGG\n")
    return str(path)


def pcr_mutations(rng, tmp):
    missing = str(tmp / "missing.tsv")
    return rng.choice([
        ("pairs", rng.choice([None, 5, missing, [("a", "ACGT")], [("a", 5, "ACGT")],
                              {"a": "ACGT"}, [("a\tb", "ACGTACGT", "ACGTACGT")],
                              [("a", "ACGT!", "ACGTACGT")], [("", "ACGTAC", "ACGTAC")]])),
        ("targets", rng.choice([None, 5, [missing], {"t": 5}, {"t": "AC-GT"}])),
        ("minlength", rng.choice([-1, "x", 10 ** 20])),
        ("threeprime", rng.choice([-2, 1.5])),
        ("strand", "both"),  # not taken with pairs
    ])


def bad_call(rng, tmp):
    if rng.random() < 0.1:
        arguments = {"pairs": [("p", PROBE, "CCTGTAATCTGTAATCGG")], "targets": {"t": TARGET * 5}}
        for _ in range(rng.randint(1, 2)):
            name, value = pcr_mutations(rng, tmp)
            arguments[name] = value
        pairs, targets = arguments.pop("pairs"), arguments.pop("targets")
        return lambda: quintrel.pcr(pairs, targets, **arguments), arguments
    if rng.random() < 0.15:
        arguments = {"probes": [PROBE], "database": database_file(tmp), "mismatches": 1}
        for _ in range(rng.randint(1, 2)):
            name, value = coverage_mutations(rng, tmp)
            arguments[name] = value
        probes, database = arguments.pop("probes"), arguments.pop("database")
        return lambda: quintrel.coverage(probes, database, **arguments), arguments
    if rng.random() < 0.6:
        arguments = {"probes": [PROBE], "targets": {"t": TARGET}, "mismatches": 1, "threads": 2}
        for _ in range(rng.randint(1, 3)):
            name, value = search_mutations(rng, tmp)
            arguments[name] = value
        probes, targets = arguments.pop("probes"), arguments.pop("targets")
        return lambda: quintrel.search(probes, targets, **arguments), arguments
    arguments = {"sequence": "GATTACAGATTACA", "model": "mismatch"}
    for _ in range(rng.randint(1, 3)):
        name, value = oligo_mutations(rng, tmp)
        arguments[name] = value
    sequence, model = arguments.pop("sequence"), arguments.pop("model")
    if model == "mismatch" and "initfile" not in arguments and rng.random() < 0.2:
        model = "doublet"  # the target and initiation file apply to the mismatch model only
        arguments.setdefault("initfile", str(tmp / "any.txt"))
    return lambda: quintrel.oligo(sequence, model, **arguments), arguments


@pytest.mark.filterwarnings("ignore::RuntimeWarning")
def test_ten_thousand_bad_calls_raise(tmp_path):
    rng = random.Random(20261213)
    outcomes = {}
    for i in range(10_000):
        call, arguments = bad_call(rng, tmp_path)
        with pytest.raises((TypeError, ValueError, OSError)) as raised:
            call()
        assert str(raised.value), (i, arguments)
        outcomes[raised.type.__name__] = outcomes.get(raised.type.__name__, 0) + 1
    # Every kind of refusal was met; UnicodeEncodeError counts as a ValueError.
    assert {"TypeError", "ValueError", "OSError"} <= set(outcomes) | {
        "ValueError" for name in outcomes if name.endswith("Error")}
    # The module still works after them.
    assert len(quintrel.search([PROBE], {"t": TARGET}, mismatches=0, threads=2)) == 1
