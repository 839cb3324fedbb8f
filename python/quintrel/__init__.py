"""Quintrel from Python: probe searches and oligo thermodynamics as tables.

The functions take sequences held in memory or the files the programs read,
and return what the programs write, with the same numbers:

- ``search(probes, targets, ...)``: the rows of kef's sites table
  (``kef -SITESFILE``);
- ``coverage(probes, database, ...)``: kef's coverage table of a database
  by taxonomic group (``kef -DATABASE ... -COVERAGEFILE``);
- ``pcr(pairs, targets, ...)``: kef's in-silico PCR, the rows of its product
  table (``kef -PAIRS ... -AMPLICONFILE``);
- ``oligo(sequence, ...)``: the fields that ``oligo`` prints.

Tables come back as a pandas DataFrame when pandas can be imported, and
otherwise as a list of dicts, one per row, with the same keys as the
DataFrame's columns. Bad content raises ValueError and files that cannot be
read raise OSError, with the programs' messages; a wrong argument type raises
TypeError.
"""

import os
import tempfile
import warnings
from collections.abc import Mapping

from . import _quintrel

__all__ = ["search", "coverage", "pcr", "oligo", "SITE_COLUMNS", "TEMPERATURE_COLUMNS",
           "OLIGO_FIELDS"]

# The sites table's columns, in kef's order; a temperature in the conditions
# adds TEMPERATURE_COLUMNS at the end.
SITE_COLUMNS = ("target_file", "record", "probe_index", "probe_name", "probe", "strand",
                "start", "end", "mismatches", "site", "dG", "Tm")
TEMPERATURE_COLUMNS = ("gibbs_t", "bound")
# The fields oligo prints, in its order.
OLIGO_FIELDS = ("sequence", "length", "gc_fraction", "enthalpy", "entropy", "gibbs", "tm")

# The shipped energy files travel inside the package, and the calls name
# them, so that an install under any prefix uses its own.
_DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
_MISMATCH_FILES = {"nnfile": os.path.join(_DATA, "mismatch_nn.txt"),
                   "nninitfile": os.path.join(_DATA, "mismatch_init.txt")}
# oligo's files by model: the energy file and the initiation file.
_OLIGO_FILES = {"DOUBLET": {"energyfile": os.path.join(_DATA, "doublet_nn.txt")},
                "MISMATCH": {"energyfile": os.path.join(_DATA, "mismatch_nn.txt"),
                             "initfile": os.path.join(_DATA, "mismatch_init.txt")}}

_NOT_LOADED = object()
_pandas = _NOT_LOADED


def _pandas_module():
    """pandas when it imports, else None (looked up once)."""
    global _pandas
    if _pandas is _NOT_LOADED:
        try:
            import pandas
        except ImportError:
            pandas = None
        _pandas = pandas
    return _pandas


def _table(columns, names):
    """A DataFrame of the named columns, or a list of one dict per row."""
    pandas = _pandas_module()
    if pandas is not None:
        return pandas.DataFrame({name: columns[name] for name in names}, columns=list(names))
    ordered = [columns[name] for name in names]
    return [dict(zip(names, row)) for row in zip(*ordered)]


def _text(what, value):
    """A str argument with no NUL byte (which would cut a C path short)."""
    if not isinstance(value, str):
        raise TypeError(f"{what}: expected str, not {type(value).__name__}")
    if "\0" in value:
        raise ValueError(f"{what}: embedded null byte")
    return value


def _path(what, value):
    """A path as the file system's bytes (any name the interpreter can hold)."""
    if isinstance(value, os.PathLike):
        value = os.fspath(value)
    if isinstance(value, bytes):
        value = os.fsdecode(value)
    return os.fsencode(_text(what, value))


def _option_value(name, value):
    """A keyword argument's value as kef's or oligo's command line writes it."""
    if isinstance(value, bool):
        return b"yes" if value else b"no"
    if isinstance(value, int):
        return str(value).encode()
    if isinstance(value, float):
        return repr(value).encode()
    if isinstance(value, (str, bytes, os.PathLike)):
        return _path(name, value)
    raise TypeError(f"{name}: expected a number or text, not {type(value).__name__}")


def _options(given):
    """Keyword arguments as the programs' name/value tokens; None is left out."""
    tokens = []
    for name, value in given.items():
        if value is not None:
            tokens += [os.fsencode("-" + name.upper()), _option_value(name, value)]
    return tokens


def _probe_input(probes):
    result = _quintrel.ProbeInput()
    if isinstance(probes, (str, bytes, os.PathLike)):
        path = _path("probes", probes)
        if not path:
            raise ValueError("probes: an empty path")
        result.file = path
    elif isinstance(probes, Mapping):
        items = list(probes.items())
        result.names = [_text("probe name", name) for name, _ in items]
        result.sequences = [_probe_text(seq) for _, seq in items]
    else:
        try:
            listed = list(probes)
        except TypeError:
            raise TypeError("probes: expected a list of sequences, a mapping of names to "
                            f"sequences or a path, not {type(probes).__name__}") from None
        result.sequences = [_probe_text(seq) for seq in listed]
    return result


def _probe_text(sequence):
    sequence = _text("probe", sequence)
    if "\n" in sequence or "\r" in sequence:
        raise ValueError(f"probe {sequence!r}: holds a line break")
    return sequence


def _target_input(targets):
    result = _quintrel.TargetInput()
    if isinstance(targets, Mapping):
        result.in_memory = True
        result.sequences = [(_text("target name", name), _text(f"target {name!r}", seq))
                            for name, seq in targets.items()]
        return result
    if isinstance(targets, (str, bytes, os.PathLike)):
        paths = [_path("targets", targets)]
    else:
        try:
            listed = list(targets)
        except TypeError:
            raise TypeError("targets: expected a list of paths, a path or a mapping of names "
                            f"to sequences, not {type(targets).__name__}") from None
        paths = [_path("target path", path) for path in listed]
    if not all(paths):
        raise ValueError("targets: an empty path")
    result.paths = paths
    return result


def search(probes, targets, *, mismatches=2, strand="both", gcutoff=0.0, threads=None,
           na=0.115, conc=0.001, **options):
    """Search every probe in every target as kef does; the rows of its sites table.

    probes: a list of sequences (like a plain probe file; ``probe_name`` is
        empty), a mapping of names to sequences (like a FASTA probe file), or
        the path of a probe file in either form.
    targets: a path or a list of paths of sequence files (like kef's target
        list: FASTA, maybe gzip, one target per file whatever its records),
        or a mapping of names to sequences held in memory (one target each;
        ``target_file`` and ``record`` are the name, ``record`` up to its
        first blank).
    mismatches, strand ("direct", "complementary", "both"), gcutoff
        (kcal/mol, a site needs a free energy below it), threads (default:
        every core this process may use), na and conc (mol/L, for Tm), and
        any other parameter of kef by its name in any case, such as
        ``allowed="onlydefined"``, ``storage="stable"``, ``nnfile=...``,
        ``sitesfile="sites.tsv"`` (written as kef writes it) or the
        conditions kef takes; values are checked as kef checks them.

    Returns the table with the columns of SITE_COLUMNS: target_file, record,
    probe_index (0-based), probe_name, probe, strand ("+" when the probe's
    own sequence lies on the forward strand), start and end (1-based,
    inclusive, on the record's forward strand), mismatches, site, dG
    (kcal/mol) and Tm (degrees Celsius), in kef's row order; with a
    ``temperature`` (degrees Celsius) also gibbs_t (kcal/mol) and bound (the
    fraction of probe bound there). Figures are as the table prints them:
    two decimals, four for bound. The search
    runs without the interpreter's lock, on kef's threads. kef's warnings
    (probes it cannot search) are issued as RuntimeWarning.
    """
    probe_input = _probe_input(probes)
    target_input = _target_input(targets)
    given = dict(mismatches=mismatches, strand=strand, gcutoff=gcutoff, threads=threads, na=na,
                 conc=conc, **options)
    for name, path in _MISMATCH_FILES.items():
        if not any(key.lower() == name for key in options):
            given[name] = path
    columns, notes = _quintrel.search(probe_input, target_input, _options(given))
    for note in notes:
        warnings.warn(note, RuntimeWarning, stacklevel=2)
    return _table(columns, tuple(columns))


# Columns of the programs' tables that hold text, whatever their values look like.
_TEXT_COLUMNS = {"target_file", "record", "probe_name", "probe", "strand", "site", "group",
                 "pair", "forward", "reverse"}


def _column(name, values):
    """A column of a table file: whole numbers, else numbers, else text."""
    if name in _TEXT_COLUMNS:
        return values
    for kind in (int, float):
        try:
            return [kind(v) for v in values]
        except ValueError:
            pass
    return values


def _read_table(path):
    """The columns of a tab-separated table with one header line, as a program wrote it."""
    with open(path, encoding="utf-8", errors="surrogateescape", newline="\n") as f:
        header, *lines = f.read().splitlines()
    names = header.split("\t")
    cells = [line.split("\t") for line in lines]
    return {n: _column(n, [row[i] for row in cells]) for i, n in enumerate(names)}, names


def _taxonomy_file(taxonomy, folder):
    """A taxonomy given as a mapping of record ids to lineages, written as kef reads it."""
    path = os.path.join(folder, "taxonomy.tsv")
    with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
        for record, lineage in taxonomy.items():
            if not isinstance(lineage, str):
                lineage = "; ".join(_text("lineage field", field) for field in lineage)
            for text in (_text("record id", record), lineage):
                if any(c in text for c in "\t\r\n"):
                    raise ValueError(f"taxonomy: {text!r} holds a tab or a line break")
            f.write(f"{record}\t{lineage}\n")
    return path


def coverage(probes, database, *, taxonomy=None, mismatches=2, strand="both", gcutoff=0.0,
             threads=None, na=0.115, conc=0.001, **options):
    """The coverage of a probe set over a database, as kef -COVERAGEFILE writes it.

    probes: as for search().
    database: the path of a FASTA file (plain or gzip) whose every record is
        a target.
    taxonomy: the lineages of the records: a path of kef's taxonomy map (one
        "id<TAB>lineage" line per record), or a mapping of record ids to
        lineages (text such as "Bacteria; Proteobacteria", or a list of
        fields); default: the lineages the headers carry.
    The other parameters are kef's, as for search() (``ingroup=...`` with
    ``missedfile=...``, ``sitesfile=...`` write those files too).

    Returns the table with kef's columns: probe_index, probe_name, probe,
    rank, group, records, hit_0 .. hit_m (records whose best site has that
    many mismatches), covered and coverage, one row per probe and group.
    The search runs without the interpreter's lock, on kef's threads.
    """
    probe_input = _probe_input(probes)
    database = _path("database", database)
    given = dict(mismatches=mismatches, strand=strand, gcutoff=gcutoff, threads=threads, na=na,
                 conc=conc, **options)
    for name, path in _MISMATCH_FILES.items():
        if not any(key.lower() == name for key in options):
            given[name] = path
    with tempfile.TemporaryDirectory(prefix="quintrel-") as folder:
        table = next((v for k, v in options.items() if k.lower() == "coveragefile"), None)
        if table is None:
            table = given["coveragefile"] = os.path.join(folder, "coverage.tsv")
        if isinstance(taxonomy, Mapping):
            taxonomy = _taxonomy_file(taxonomy, folder)
        given["taxonomy"] = taxonomy
        tokens = [b"-DATABASE", database] + _options(given)
        for note in _quintrel.database(probe_input, tokens):
            warnings.warn(note, RuntimeWarning, stacklevel=2)
        columns, names = _read_table(os.fsdecode(_path("coveragefile", table)))
    return _table(columns, names)


def _pairs_file(pairs, folder):
    """Primer pairs given in memory, written as kef's pairs file: one pair a line."""
    items = list(pairs.items()) if isinstance(pairs, Mapping) else [
        (p[0], tuple(p[1:])) if isinstance(p, (tuple, list)) and len(p) == 3 else (None, p)
        for p in pairs]
    path = os.path.join(folder, "pairs")
    with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
        for name, primers in items:
            if not isinstance(primers, (tuple, list)) or len(primers) != 2:
                raise TypeError("pairs: expected (name, forward, reverse) items or a mapping "
                                "of names to (forward, reverse)")
            fields = [_text("pair name", name)] + [_text("primer", p) for p in primers]
            if any(c in field for field in fields for c in "\t\r\n"):
                raise ValueError(f"pair {fields[0]!r}: a tab or a line break in {fields!r}")
            f.write("\t".join(fields) + "\n")
    return path


def _target_files(targets, folder):
    """A target list for kef: the paths given, or files of the sequences held in
    memory; and the name to report for each file written."""
    target_input = _target_input(targets)
    names = {}
    if target_input.in_memory:
        paths = []
        for i, (name, bases) in enumerate(targets.items()):
            if not name or "\n" in name or "\r" in name:
                raise ValueError(f"target name {name!r} is empty or holds a line break")
            # Letters only, as search() holds sequences in memory to them.
            wrong = next((k for k, c in enumerate(bases) if not (c.isascii() and c.isalpha())),
                         None)
            if wrong is not None:
                raise ValueError(f'target "{name}": "{bases[wrong]}" at position {wrong + 1} '
                                 "is not a base letter")
            path = os.path.join(folder, f"target{i}.fa")
            with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
                f.write(f">{name}\n{bases}\n")
            paths.append(os.fsencode(path))
            names[path] = name
    else:
        paths = [_path("target path", t) for t in
                 ([targets] if isinstance(targets, (str, bytes, os.PathLike)) else targets)]
    if any(b"\n" in p or b"\r" in p for p in paths):
        raise ValueError("targets: a path holds a line break")
    listing = os.path.join(folder, "targets.txt")
    with open(listing, "wb") as f:
        f.writelines(p + b"\n" for p in paths)
    return listing, names


def pcr(pairs, targets=None, *, database=None, mismatches=2, gcutoff=0.0, threads=None,
        na=0.115, conc=0.001, **options):
    """kef's in-silico PCR: every primer pair against every target; its products.

    pairs: the path of kef's pairs file (name<TAB>forward<TAB>reverse, both
        primers 5'->3'), a list of (name, forward, reverse), or a mapping of
        names to (forward, reverse).
    targets: as for search() (paths, or a mapping of names to sequences);
        or ``database=path`` instead, every record of that FASTA file a
        target (with ``coveragefile=...`` for kef's coverage by pair).
    The other parameters are kef's (``threeprime``, ``minlength``,
    ``maxlength``, ``amplicon fasta`` as ``ampliconfasta=...``, the
    conditions, ...), checked as kef checks them.

    Returns the product table with kef's columns: target_file, record, pair,
    start, end, length, forward_mismatches, reverse_mismatches, forward_dG,
    reverse_dG, forward_Tm, reverse_Tm. In-memory targets are named by their
    key. Messages about a pair given in memory name it "pairs" with the
    pair's place as the line.
    """
    if (targets is None) == (database is None):
        raise TypeError("pcr: give either targets or database")
    given = dict(mismatches=mismatches, gcutoff=gcutoff, threads=threads, na=na, conc=conc,
                 **options)
    for name, path in _MISMATCH_FILES.items():
        if not any(key.lower() == name for key in options):
            given[name] = path
    with tempfile.TemporaryDirectory(prefix="quintrel-") as folder:
        if isinstance(pairs, (str, bytes, os.PathLike)):
            tokens = [b"-PAIRS", _path("pairs", pairs)]
        else:
            tokens = [b"-PAIRS", os.fsencode(_pairs_file(pairs, folder))]
        names = {}
        if database is not None:
            tokens += [b"-DATABASE", _path("database", database)]
        else:
            listing, names = _target_files(targets, folder)
            tokens += [b"-TARGETLIST", os.fsencode(listing)]
        table = next((v for k, v in options.items() if k.lower() == "ampliconfile"), None)
        if table is None:
            table = given["ampliconfile"] = os.path.join(folder, "products.tsv")
        try:
            notes = _quintrel.pairs(tokens + _options(given))
        except ValueError as error:
            raise ValueError(str(error).replace(folder + os.sep, "")) from None
        for note in notes:
            warnings.warn(note, RuntimeWarning, stacklevel=2)
        columns, header = _read_table(os.fsdecode(_path("ampliconfile", table)))
    if names:
        columns["target_file"] = [names.get(t, t) for t in columns["target_file"]]
    return _table(columns, header)


def oligo(sequence, model="doublet", *, na=0.115, conc=0.001, target=None, energyfile=None,
          initfile=None, **conditions):
    """One oligo under one model: the fields ``oligo`` prints, as a dict.

    sequence: the oligo 5'->3' (bases and IUPAC letters, any case).
    model: "empirical", "singlet", "doublet" (default) or "mismatch".
    na, conc: sodium and strand concentration, mol/L.
    target: mismatch model only, the target strand 5'->3' (default: the
        perfect reverse complement).
    energyfile, initfile: energy files instead of the shipped ones
        (energyfile is required for "singlet").
    Any other parameter of oligo by its name in any case, such as the
    conditions (``mg=0.0015``, ``dntp=0.0008``, ``saltcorrection=
    "owczarzy2008"``, ``formamide=10``, ``dmso=5``, ``temperature=55``).

    Returns {"sequence": str, "length": int, "gc_fraction": float,
    "enthalpy": kcal/mol, "entropy": cal/(K mol), "gibbs": kcal/mol,
    "tm": degrees Celsius}, each number as oligo prints it (3 decimals for
    gc_fraction, 4 for the others); with a temperature also "gibbs_t" and
    "bound", as oligo prints them.
    """
    given = dict(sequence=_text("sequence", sequence), model=model, na=na, conc=conc,
                 target=target, energyfile=energyfile, initfile=initfile, **conditions)
    shipped = _OLIGO_FILES.get(model.upper() if isinstance(model, str) else "DOUBLET", {})
    for name, path in shipped.items():
        if given[name] is None:
            given[name] = path
    fields = {}
    for name, text in _quintrel.oligo(_options(given)):
        fields[name] = _field_value(name, text)
    return fields


def _field_value(name, text):
    """A printed field as Python holds it: the sequence as text, counts as
    int, figures as float."""
    if name == "sequence":
        return text
    try:
        return int(text) if name == "length" else float(text)
    except ValueError:
        return text
