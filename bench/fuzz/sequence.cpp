// Fuzzes the sequence-file loader through its public entry (a file name), then
// the composition and molecular weight that read what it loaded.
#include "FuzzFile.hpp"

#include "sequence/DnaSequence.hpp"
#include "text/Errors.hpp"

using namespace quintrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static fuzz::ScratchFile input("sequence");
    Tdnaclass dna;
    try {
        dna.LoadFromFile(input.Put(data, size));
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
