// One DNA sequence in memory: name, source file, strand, molecule shape and a
// cached base composition, with single-base access, sections (wrapping around
// the origin of circular molecules), complements, an ambiguity-aware pattern
// search, the molecular weight of both strands, and single-record FASTA files.
//
// Positions are 1-based throughout. Bases are the upper-case letters A, C, G,
// T and the IUPAC nucleotide ambiguity codes; "_" is a gap; anything else is
// carried along but pairs with nothing.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace quintrel {

enum class TFileformat : std::uint8_t { ffFasta, ffGenbank, ffunknown };
enum class TOrigin : std::uint8_t { intdb, extdb, userdb, newdb };
enum class TWriteMethod : std::uint8_t { WRewrite, WAppend };
enum class TShapeMol : std::uint8_t { circular, linear };

namespace dnaclass {
// Orientation of the held sequence (distinct from the three-valued run strand
// of a hybridization run).
enum class TStrand : std::uint8_t { Direct, Complementary };
} // namespace dnaclass

// A set of characters, one bit per character code.
using TBases = std::bitset<256>;

// Weights of the two strands in kilodaltons.
struct TMolWeight {
    std::int32_t Direct = 0;
    std::int32_t Complementary = 0;
};

class Tdnaclass {
public:
    Tdnaclass();
    virtual ~Tdnaclass();

    // Replaces the sequence; strand becomes Direct, IndexDNA 1, the
    // composition cache is emptied. Name, FileName and MolWeight stay.
    // InputError for more than 2147483647 characters, the sequence unchanged.
    virtual void SetSequence(const std::string &Seq);

    // Fills the composition cache, unless it already holds counts.
    virtual void GetComposition();
    virtual std::int32_t GetDNALength() const;
    // The seven counts below read the composition cache, filling it on first use.
    virtual std::int32_t GetGCContent();
    virtual std::int32_t GetATContent();
    virtual std::int32_t GetOtherBases();
    virtual std::int32_t GetAContent();
    virtual std::int32_t GetTContent();
    virtual std::int32_t GetGContent();
    virtual std::int32_t GetCContent();

    // Reads a single-record FASTA file and appends its bases to the held
    // sequence (call Clear first for a fresh load). The first line, verbatim
    // without its line end, becomes the name; every further line is sequence:
    // line ends (LF or CR LF) are dropped, a..z folded to upper case, blanks and
    // tabs between bases kept, trailing white space dropped.
    // Throws IoError when the file cannot be opened or read, and InputError
    // (file, line) when a later line starts with ">" (a second record); the held
    // sequence is then left as it was before the call.
    virtual void LoadFromFile(const std::string &FileName);

    // The character at Position; '\0' outside 1..length.
    virtual char GiveBase(std::int32_t Position) const;
    // The concrete bases an IUPAC code stands for; {_} for "_"; empty for any
    // other character (lower case and U included).
    virtual TBases GetBases(char Base) const;
    // Replaces the character at Position when it is inside the sequence; the
    // composition cache is not refreshed.
    virtual void ChangeBase(char Base, std::int32_t Position);
    // A<->T, C<->G, R<->Y, K<->M, B<->V, D<->H; S, W, N, _ map to themselves;
    // anything else gives 'X'.
    virtual char GetBaseComplementary(char Base) const;

    // LenSection characters from Position. A section that runs past the end is
    // empty on a linear molecule; on a circular one it continues from position
    // 1 (at most once round: the tail, then up to the whole sequence again).
    // Position below 1 or above the length gives an empty section on a linear
    // molecule; on a circular one it is taken modulo the length, so that a
    // section may also start before the origin. Sets IndexDNA := Position.
    // Costs in proportion to the section.
    virtual std::string GetSection(std::int32_t Position, std::int32_t LenSection);
    // The reverse complement of GetSection(Position, LenSection).
    virtual std::string GetComplementarySection(std::int32_t Position, std::int32_t LenSection);
    // GetSection(Position, LenSection) read backwards.
    virtual std::string GetInvSection(std::int32_t Position, std::int32_t LenSection);
    // Same result as GetComplementarySection.
    virtual std::string GetInvComplementarySection(std::int32_t Position, std::int32_t LenSection);
    // Turns the held sequence into its reverse complement and flips Strand.
    // Name and composition cache stay.
    virtual void GenerateComplementary();
    // Empties the sequence and the composition cache; FileName := "none",
    // FileFormat := ffunknown. Name, Strand, IndexDNA and ShapeMol stay.
    virtual void Clear();
    // Appends one character; the composition cache is not refreshed.
    // InputError when the sequence already holds 2147483647 characters.
    virtual void AddBase(char Base);
    // Position of the same base counted on the reverse complement, or 0 when
    // Position is outside the sequence.
    virtual std::int32_t GetComplementaryIndex(std::int32_t Position);
    // First position >= BeginDNA where Pattern matches, ambiguity codes matching
    // in both directions (N matches any base, R matches A, G or R). -1 when
    // BeginDNA > EndDNA, BeginDNA < 1 or EndDNA > length; 0 when nothing
    // matches. EndDNA only bounds the validity test: the scan runs to the end.
    virtual std::int32_t BruteSearchOf(const std::string &Pattern, std::int32_t BeginDNA,
                                       std::int32_t EndDNA);

    // Writes the object as a FASTA record: ">" + name (the object keeps the ">"
    // it may have gained), lines of 80 bases, then an empty line. Throws IoError.
    void SaveToFile(const std::string &FileName, TWriteMethod WriteMethod);
    // Residue masses minus one water per phosphodiester bond, rounded to whole
    // kilodaltons (ties to even). Not stored in MolWeight.
    TMolWeight GetMolecularWeight() const;

    const std::string &FileName() const { return FFileName; }
    void SetFileName(const std::string &v) { FFileName = v; }
    TFileformat FileFormat() const { return FFileFormat; }
    void SetFileFormat(TFileformat v) { FFileFormat = v; }
    TOrigin Origin() const { return FOrigin; }
    void SetOrigin(TOrigin v) { FOrigin = v; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool v) { FChecked = v; }
    std::int32_t IndexDNA() const { return FIndexDNA; }
    void SetIndexDNA(std::int32_t v) { FIndexDNA = v; }
    const std::string &Sequence() const { return FSequence; }
    const std::string &Name() const { return FName; }
    void SetName(const std::string &v) { FName = v; }
    dnaclass::TStrand Strand() const { return FStrand; }
    void SetStrand(dnaclass::TStrand v) { FStrand = v; }
    TShapeMol ShapeMol() const { return FShapeMol; }
    void SetShapeMol(TShapeMol v) { FShapeMol = v; }
    TMolWeight MolWeight() const { return FMolWeight; }
    void SetMolWeight(TMolWeight v) { FMolWeight = v; }

protected:
    void ResetComposition();
    // `Count`, one of the composition fields, after filling the cache when it is empty.
    std::int32_t CachedCount(const std::int32_t &Count);
    // The section as the two pieces it is made of (the second one is the part
    // that wraps round the origin); both empty when there is no section.
    void LocateSection(std::int32_t Position, std::int32_t LenSection, std::string_view &Head,
                       std::string_view &Tail) const;

    std::string FFileName = "none";
    TFileformat FFileFormat = TFileformat::ffunknown;
    TOrigin FOrigin = TOrigin::intdb;
    bool FChecked = false;
    std::int32_t FIndexDNA = 1;
    std::string FSequence;
    std::string FName;
    std::int32_t FLength = 0;
    dnaclass::TStrand FStrand = dnaclass::TStrand::Direct;
    std::int32_t FAContent = 0;
    std::int32_t FTContent = 0;
    std::int32_t FGContent = 0;
    std::int32_t FCContent = 0;
    std::int32_t FGCContent = 0;
    std::int32_t FATContent = 0;
    std::int32_t FOtherBases = 0;
    TMolWeight FMolWeight;
    TShapeMol FShapeMol = TShapeMol::linear;
};

} // namespace quintrel
