"""quintrel.oligo against the fields the oligo program prints."""
import pytest

import quintrel
from conftest import run_program

# (sequence, model, keyword arguments): every model, the conditions and the
# mismatch model's target, IUPAC letters and lower case.
CASES = [
    ("CGTTGAGCAG", "doublet", {"na": 1}),
    ("GACCTGAGTCAG", "mismatch", {"target": "CTGACTTAGGTC"}),
    ("GACCTGAGTCAG", "MISMATCH", {}),
    ("gcgcatgcgc", "doublet", {"conc": 2.5e-7}),
    ("ACGTTGCAAGGCTAGCTAGGACTAC", "empirical", {"na": 0.05}),
    ("ACGTACGTAGGCTTCA", "doublet", {"na": 0.05, "mg": 0.0015, "dntp": 0.0008,
                                    "saltcorrection": "owczarzy2008", "temperature": 55}),
    ("GCTGCCTCCCGTAGGAGT", "doublet", {"na": 0.9, "formamide": 35, "temperature": 46}),
    ("GCTGCCTCCCGTAGGAGT", "mismatch", {"target": "ACTCCTACGAGAGGCAGC", "dmso": 5,
                                       "temperature": 40.5}),
    ("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "doublet", {"na": 0.5, "conc": 1e-6}),
]


def program_fields(sequence, model, options):
    args = ["-SEQUENCE", sequence, "-MODEL", model]
    for name, value in options.items():
        args += ["-" + name.upper(), value]
    status, out, err = run_program("oligo", args)
    assert status == 0, err
    return out.splitlines()


def printed(fields):
    lines = []
    for name, value in fields.items():
        if isinstance(value, float):
            value = f"{value:.3f}" if name == "gc_fraction" else f"{value:.4f}"
        lines.append(f"{name}\t{value}")
    return lines


@pytest.mark.parametrize("sequence,model,options", CASES)
def test_fields_equal_the_programs(sequence, model, options):
    fields = quintrel.oligo(sequence, model, **options)
    assert tuple(fields)[:7] == quintrel.OLIGO_FIELDS
    assert isinstance(fields["length"], int)
    assert printed(fields) == program_fields(sequence, model, options)


@pytest.mark.parametrize("sequence,model,options,error", [
    ("ACGZ", "doublet", {}, ValueError),
    ("ACGT", "quantum", {}, ValueError),
    ("ACGTACGT", "doublet", {"na": -1}, ValueError),
    ("ACGTACGT", "doublet", {"target": "TGCATGCA"}, ValueError),
    ("ACGTACGT", "mismatch", {"target": "TGCA"}, ValueError),
    ("ACGTACGT", "singlet", {}, ValueError),
    ("ACGTACGT", "doublet", {"energyfile": "/nonexistent/doublet.txt"}, OSError),
    ("ACGTNACGTA", "doublet", {}, ValueError),
    ("ACGTACGT", "doublet", {"formamide": 101}, ValueError),
])
def test_bad_parameters_raise_the_programs_message(sequence, model, options, error):
    with pytest.raises(error) as raised:
        quintrel.oligo(sequence, model, **options)
    args = ["-SEQUENCE", sequence, "-MODEL", model]
    for name, value in options.items():
        args += ["-" + name.upper(), value]
    status, _, err = run_program("oligo", args)
    assert status in (1, 2)
    assert err.splitlines()[0] == f"oligo: {raised.value}"
