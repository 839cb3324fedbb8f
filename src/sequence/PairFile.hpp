// Primer-pair files of the in-silico PCR: one pair a line,
// name<TAB>forward<TAB>reverse, both primers written 5'->3' as they are
// ordered (the reverse one is not turned round by the user).
#pragma once

#include <string>
#include <vector>

namespace quintrel {

struct TPrimerPair {
    std::string Name;
    std::string Forward; // upper case, IUPAC codes kept
    std::string Reverse;
    long Line = 0; // where the pair was read, for messages
};

// Every pair of FileName, in file order. Blanks around a field are dropped;
// empty lines and lines whose first character is "#" are skipped; a CR
// before the line end counts as part of it. Letters of the primers may be of
// either case and any IUPAC code (A C G T R Y S W K M B D H V N; U reads as T).
// Throws IoError when the file cannot be read, and InputError naming the file
// and the line for a line without exactly three fields, an empty name or
// primer, a primer letter that is no base, or a name given twice; and naming
// the file alone when it holds no pair.
std::vector<TPrimerPair> ReadPairFile(const std::string &FileName);

} // namespace quintrel
