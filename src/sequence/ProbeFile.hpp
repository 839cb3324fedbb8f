// Probe files as users have them: a plain list (one probe per line, every
// line a probe, as the results file has always carried them) or FASTA with a
// name per probe. kef and sorvel read probes only through here, so that both
// sides of a run agree on every probe.
#pragma once

#include <string>
#include <vector>

namespace quintrel {

struct TProbeFile {
    std::vector<std::string> Sequences; // probe order, index 0 first
    std::vector<std::string> Names;     // one per probe; empty strings in a plain list
    bool Named = false;                 // the file was FASTA
};

// A file whose first non-empty line starts with ">" is FASTA: each record is
// a header line (the name is the text after ">" up to the first blank or tab)
// and one or more sequence lines, joined with their blanks and tabs at either
// end dropped; empty lines between records are skipped; letter case is kept.
// Any other file is a plain list: every line is a probe as read, empty lines
// included (a CR before the line end counts as part of it).
// Every letter of a probe is a base or an IUPAC code (R Y S W K M B D H V N),
// in upper or lower case; a marker probe (first letter an upper-case "X" or
// "E", reported and not searched) may also hold "X" after its first letter.
// Throws IoError when the file cannot be read, and InputError naming the file
// and the line for a FASTA record without a name or without a sequence, a
// name given twice, or any other character in a probe (a blank, a digit, a
// CR that is not part of a line end, ...).
TProbeFile ReadProbeFile(const std::string &FileName);

} // namespace quintrel
