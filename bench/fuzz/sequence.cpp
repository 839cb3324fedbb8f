// Fuzzes both readers of sequence files through their public entries (a file
// name): the target reader kef uses (gzip, several records, refused forms) and
// the single-sequence loader, then the composition and molecular weight that
// read what it loaded.
#include "FuzzFile.hpp"

#include "sequence/DnaSequence.hpp"
#include "sequence/SequenceFile.hpp"
#include "text/Errors.hpp"

using namespace quintrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static fuzz::ScratchFile input("sequence");
    const std::string &path = input.Put(data, size);
    try {
        const TSequenceFile file = ReadSequenceFile(path);
        std::size_t total = 0;
        for (const TSequenceRecord &record : file.Records)
            total += file.RecordBases(record).size();
        if (total != file.Bases.size())
            __builtin_trap(); // the records must tile the bases exactly
    } catch (const Error &) {
    }
    Tdnaclass dna;
    try {
        dna.LoadFromFile(path);
    } catch (const Error &) {
        return 0;
    }
    dna.GetComposition();
    (void)dna.GetMolecularWeight();
    const std::int32_t length = dna.GetDNALength();
    if (length > 0) {
        (void)dna.GetComplementarySection(length / 2 + 1, 12);
        (void)dna.BruteSearchOf("ACGN", 1, length);
    }
    return 0;
}
