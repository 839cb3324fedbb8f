// One DNA sequence with its name, strand and shape: FASTA reading and writing,
// sections, composition.
#include "sequence/DnaSequence.hpp"

#include "sequence/Iupac.hpp"
#include "sequence/SequenceText.hpp"
#include "text/Errors.hpp"
#include "text/TextFile.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace quintrel {

namespace {

// Bit sets of the concrete bases, A, C, G, T = 1, 2, 4, 8, and of the gap,
// so that two codes are compatible exactly when their masks share a bit.
constexpr std::uint8_t kGap = 16;

// For each byte, ORs in the bit of every base that IupacBases lists for it, with bit index =
// position in "ACGT". Byte 0 and any character with no bases keep mask 0, so they are compatible
// with nothing. Example: a code standing for A or G gets 1 | 4 = 5.
constexpr std::array<std::uint8_t, 256> MakeBaseMasks() {
    std::array<std::uint8_t, 256> m{};
    constexpr std::string_view kBits = "ACGT";
    for (int c = 1; c < 256; ++c)
        for (char base : IupacBases(static_cast<char>(c)))
            m[c] |= static_cast<std::uint8_t>(1u << kBits.find(base));
    // Set after the loop so '_' carries only the gap bit and is compatible only with itself.
    m['_'] = kGap;
    return m;
}
constexpr std::array<std::uint8_t, 256> kBaseMask = MakeBaseMasks();

// The gap pairs with itself; a character that is no code becomes "X".
constexpr std::array<char, 256> MakeComplements() {
    std::array<char, 256> c{};
    for (int i = 0; i < 256; ++i) {
        const char complement = IupacComplement(static_cast<char>(i));
        // IupacComplement yields '\0' when a character has no complement.
        c[i] = complement != '\0' ? complement : 'X';
    }
    c['_'] = '_';
    return c;
}
constexpr std::array<char, 256> kComplement = MakeComplements();

inline char Complement(char b) {
    return kComplement[static_cast<unsigned char>(b)];
}

// Gives the reverse of head followed by tail: tail is reversed first, then head, with each base
// optionally complemented. Example: head "AC", tail "GT" gives "TGCA", or "ACGT" when
// complemented.
std::string Reversed(std::string_view head, std::string_view tail, bool complement) {
    std::string out(head.size() + tail.size(), '\0');
    auto dst = out.begin();
    auto copyBack = [&](std::string_view part) {
        for (auto it = part.rbegin(); it != part.rend(); ++it)
            *dst++ = complement ? Complement(*it) : *it;
    };
    copyBack(tail);
    copyBack(head);
    return out;
}

// Size of the file in bytes, or 0 if it cannot be read. This is only a first guess at the room the
// body needs.
std::size_t FileSizeHint(const std::string &fileName) {
    std::error_code ec;
    auto size = std::filesystem::file_size(fileName, ec);
    return ec ? 0 : static_cast<std::size_t>(size);
}

// Appends the body lines of a FASTA file to `seq`; the first line (the name)
// has already been read from `reader`.
void AppendBody(LineReader &reader, std::string &seq, std::size_t sizeHint) {
    std::size_t used = seq.size();
    // Pre-sizing to the file size lets most files append without any reallocation. Beyond that,
    // the buffer doubles, and the final resize cuts off unused room.
    seq.resize(used + sizeHint);
    std::string_view line;
    while (reader.Next(line)) {
        // A second '>' header ends the read with an error. LoadFromFile then restores the sequence
        // to its earlier length.
        if (!line.empty() && line.front() == '>')
            throw InputError(reader.FileName(), reader.LineNumber(),
                             "a second record starts here; a sequence file holds one record");
        if (used + line.size() > seq.size())
            seq.resize(std::max(seq.size() * 2, used + line.size()));
        // AppendLine writes the line's contents into the buffer and returns the end of what it
        // wrote; used is recomputed from that pointer.
        used = static_cast<std::size_t>(seqtext::AppendLine(line, seq.data() + used) - seq.data());
    }
    seq.resize(used);
}

} // namespace

Tdnaclass::Tdnaclass() = default;
Tdnaclass::~Tdnaclass() = default;

// All-zero counts are what GetComposition and CachedCount take to mean "not yet counted".
void Tdnaclass::ResetComposition() {
    FAContent = FTContent = FGContent = FCContent = 0;
    FGCContent = FATContent = FOtherBases = 0;
}

// Replaces the sequence and resets the strand to Direct, the index to 1 and the composition cache.
void Tdnaclass::SetSequence(const std::string &Seq) {
    // Lengths and positions are 32-bit: a longer sequence would count negative.
    if (Seq.size() > static_cast<std::size_t>(INT32_MAX))
        throw InputError(FFileName, 0, "more than 2147483647 bases in one sequence");
    FSequence = Seq;
    FLength = static_cast<std::int32_t>(FSequence.size());
    FStrand = dnaclass::TStrand::Direct;
    FIndexDNA = 1;
    ResetComposition();
}

std::int32_t Tdnaclass::GetDNALength() const {
    // Returns the string's actual size unless FLength is 0.
    return FLength == 0 ? 0 : static_cast<std::int32_t>(FSequence.size());
}

void Tdnaclass::GetComposition() {
    // The counts are kept until ResetComposition clears them. A sequence with no bases leaves them
    // all 0 and is recounted on each call.
    if (FATContent != 0 || FGCContent != 0 || FOtherBases != 0)
        return;
    // A byte-wise tally over the first FLength characters. Lower-case letters and IUPAC codes all
    // end up in FOtherBases.
    std::int32_t counts[256] = {};
    for (std::int32_t i = 0; i < FLength; ++i)
        ++counts[static_cast<unsigned char>(FSequence[static_cast<std::size_t>(i)])];
    FAContent = counts['A'];
    FCContent = counts['C'];
    FGContent = counts['G'];
    FTContent = counts['T'];
    FOtherBases = FLength - FAContent - FCContent - FGContent - FTContent;
    FATContent = FAContent + FTContent;
    FGCContent = FGContent + FCContent;
}

// Count is a reference to the member itself, so it is read after GetComposition has filled it. A
// copy taken before the call would return the stale 0.
std::int32_t Tdnaclass::CachedCount(const std::int32_t &Count) {
    if (FGCContent == 0 && FATContent == 0)
        GetComposition();
    return Count;
}

std::int32_t Tdnaclass::GetGCContent() {
    return CachedCount(FGCContent);
}
std::int32_t Tdnaclass::GetATContent() {
    return CachedCount(FATContent);
}
std::int32_t Tdnaclass::GetOtherBases() {
    return CachedCount(FOtherBases);
}
std::int32_t Tdnaclass::GetAContent() {
    return CachedCount(FAContent);
}
std::int32_t Tdnaclass::GetTContent() {
    return CachedCount(FTContent);
}
std::int32_t Tdnaclass::GetGContent() {
    return CachedCount(FGContent);
}
std::int32_t Tdnaclass::GetCContent() {
    return CachedCount(FCContent);
}

char Tdnaclass::GiveBase(std::int32_t Position) const {
    if (Position < 1 || Position > FLength)
        return '\0';
    return FSequence[static_cast<std::size_t>(Position - 1)];
}

// The characters among A, C, G, T and '_' whose bit the mask carries. 'A' gives {A}, '_' gives
// {_}, and a character with no code gives the empty set.
TBases Tdnaclass::GetBases(char Base) const {
    TBases set;
    std::uint8_t mask = kBaseMask[static_cast<unsigned char>(Base)];
    const char names[] = {'A', 'C', 'G', 'T', '_'};
    for (int bit = 0; bit < 5; ++bit)
        if (mask & (1u << bit))
            set.set(static_cast<unsigned char>(names[bit]));
    return set;
}

// Positions are 1-based; a position outside 1..length is silently ignored.
void Tdnaclass::ChangeBase(char Base, std::int32_t Position) {
    if (Position >= 1 && Position <= GetDNALength())
        FSequence[static_cast<std::size_t>(Position - 1)] = Base;
}

char Tdnaclass::GetBaseComplementary(char Base) const {
    return Complement(Base);
}

// Gives views into FSequence, so they are valid only while FSequence is unchanged. A linear
// molecule with an out-of-range position gets empty views, as does a section that runs past its
// end. On a circular molecule the position is folded into range, and an overlong section continues
// from base 1 in Tail. Example: length 10, position 8, length 5 gives Head = bases 8-10 and Tail =
// bases 1-2.
void Tdnaclass::LocateSection(std::int32_t Position, std::int32_t LenSection,
                              std::string_view &Head, std::string_view &Tail) const {
    Head = Tail = {};
    // 64-bit so that pos + LenSection cannot overflow.
    const std::int64_t len = FLength;
    if (LenSection <= 0 || len <= 0)
        return;
    const bool circular = FShapeMol == TShapeMol::circular;
    std::int64_t pos = Position;
    if (pos < 1 || pos > len) {
        if (!circular)
            return;
        // Example with length 10: position 0 becomes 10, and position 13 becomes 3.
        pos = ((pos - 1) % len + len) % len + 1;
    }
    const std::string_view seq(FSequence.data(), static_cast<std::size_t>(len));
    if (pos <= len - LenSection + 1) {
        Head = seq.substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(LenSection));
    } else if (circular) {
        Head = seq.substr(static_cast<std::size_t>(pos - 1));
        // Capped at the molecule length, so a section longer than the molecule gets the remainder
        // plus at most one full copy.
        std::int64_t wrap = std::min<std::int64_t>(pos + LenSection - len - 1, len);
        Tail = seq.substr(0, static_cast<std::size_t>(wrap));
    }
}

std::string Tdnaclass::GetSection(std::int32_t Position, std::int32_t LenSection) {
    // The requested position is recorded even when the section comes back empty.
    FIndexDNA = Position;
    std::string_view head, tail;
    LocateSection(Position, LenSection, head, tail);
    std::string out;
    out.reserve(head.size() + tail.size());
    out.append(head).append(tail);
    return out;
}

std::string Tdnaclass::GetComplementarySection(std::int32_t Position, std::int32_t LenSection) {
    FIndexDNA = Position;
    std::string_view head, tail;
    LocateSection(Position, LenSection, head, tail);
    return Reversed(head, tail, true);
}

std::string Tdnaclass::GetInvSection(std::int32_t Position, std::int32_t LenSection) {
    FIndexDNA = Position;
    std::string_view head, tail;
    LocateSection(Position, LenSection, head, tail);
    return Reversed(head, tail, false);
}

// Gives the same result as GetComplementarySection.
std::string Tdnaclass::GetInvComplementarySection(std::int32_t Position, std::int32_t LenSection) {
    return GetComplementarySection(Position, LenSection);
}

// Gives the reverse complement in place and flips the strand flag. Characters without a complement
// become 'X', so applying this twice does not bring them back.
void Tdnaclass::GenerateComplementary() {
    std::reverse(FSequence.begin(), FSequence.end());
    for (char &b : FSequence)
        b = Complement(b);
    FStrand = FStrand == dnaclass::TStrand::Direct ? dnaclass::TStrand::Complementary
                                                   : dnaclass::TStrand::Direct;
}

// FName, FStrand and FIndexDNA keep their values.
void Tdnaclass::Clear() {
    FSequence.clear();
    FLength = 0;
    ResetComposition();
    FFileName = "none";
    FFileFormat = TFileformat::ffunknown;
}

void Tdnaclass::AddBase(char Base) {
    if (FSequence.size() >= static_cast<std::size_t>(INT32_MAX))
        throw InputError(FFileName, 0, "more than 2147483647 bases in one sequence");
    FSequence.push_back(Base);
    ++FLength;
}

// Mirror position on the other strand. Example: length 10, position 3 gives 8; out-of-range
// positions give 0.
std::int32_t Tdnaclass::GetComplementaryIndex(std::int32_t Position) {
    std::int32_t len = GetDNALength();
    if (Position < 1 || Position > len)
        return 0;
    return len - Position + 1;
}

// Returns -1 for an invalid range, 0 when nothing matches, otherwise the 1-based start of the
// first match at or after BeginDNA. Characters match when their masks share a bit, so an ambiguity
// code matches any base it covers. An empty pattern matches at BeginDNA.
std::int32_t Tdnaclass::BruteSearchOf(const std::string &Pattern, std::int32_t BeginDNA,
                                      std::int32_t EndDNA) {
    const std::int64_t len = GetDNALength();
    if (BeginDNA > EndDNA || BeginDNA <= 0 || EndDNA > len)
        return -1;
    const std::int64_t m = static_cast<std::int64_t>(Pattern.size());
    auto mask = [](char c) { return kBaseMask[static_cast<unsigned char>(c)]; };
    // Naive scan: restart one position further on the first incompatible pair.
    for (std::int64_t i = BeginDNA; i + m - 1 <= len; ++i) {
        std::int64_t k = 0;
        while (k < m && (mask(FSequence[static_cast<std::size_t>(i - 1 + k)]) &
                         mask(Pattern[static_cast<std::size_t>(k)])) != 0)
            ++k;
        if (k == m)
            return static_cast<std::int32_t>(i);
    }
    return 0;
}

// Sums residue masses for this strand and for its partner, where A pairs with T and G with C. It
// subtracts len - 1 waters and rounds to whole kDa. Example: "ACGT" gives 1.30789 - 0.05406 =
// 1.25383, which rounds to 1 on both strands. Other characters add no mass but still count toward
// the waters.
TMolWeight Tdnaclass::GetMolecularWeight() const {
    // Nucleotide residue masses (kDa) on this strand and on its partner.
    double direct = 0.0, partner = 0.0;
    const std::int32_t len = GetDNALength();
    for (std::int32_t i = 0; i < len; ++i) {
        switch (FSequence[static_cast<std::size_t>(i)]) {
        case 'A':
            direct += 0.33123;
            partner += 0.32222;
            break;
        case 'C':
            direct += 0.30721;
            partner += 0.34723;
            break;
        case 'G':
            direct += 0.34723;
            partner += 0.30721;
            break;
        case 'T':
            direct += 0.32222;
            partner += 0.33123;
            break;
        default:
            break;
        }
    }
    // One water (0.01802 kDa) leaves with every phosphodiester bond.
    const double water = (static_cast<double>(len) - 1.0) * 0.01802;
    TMolWeight w;
    w.Direct = static_cast<std::int32_t>(std::nearbyint(direct - water));
    w.Complementary = static_cast<std::int32_t>(std::nearbyint(partner - water));
    return w;
}

// Appends the body to whatever FSequence already holds. The first line becomes FName as it stands,
// including any '>', which SaveToFile then does not double.
void Tdnaclass::LoadFromFile(const std::string &FileName) {
    FFileName = FileName;
    FFileFormat = TFileformat::ffFasta;
    ResetComposition();
    const std::size_t before = FSequence.size();
    try {
        LineReader reader(FileName);
        std::string_view line;
        if (reader.Next(line)) {
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            FName.assign(line);
        } else {
            FName.clear();
        }
        AppendBody(reader, FSequence, FileSizeHint(FileName));
        if (FSequence.size() > static_cast<std::size_t>(INT32_MAX))
            throw InputError(FileName, 0, "more than 2147483647 bases in one sequence");
    } catch (...) {
        FSequence.resize(before);
        throw;
    }
    // White space after the last base is not part of the sequence.
    std::size_t end = FSequence.size();
    // The trim stops at the old end, so only the freshly appended part loses trailing blanks.
    while (end > before && (FSequence[end - 1] == ' ' || FSequence[end - 1] == '\t'))
        --end;
    FSequence.resize(end);
    FStrand = dnaclass::TStrand::Direct;
    FLength = static_cast<std::int32_t>(FSequence.size());
    FIndexDNA = 1;
}

// Writes the name line, adding '>' to FName itself if it lacks one, then the bases in 80-character
// lines. A full line gets its own "\n", and the closing "\n\n" ends the last partial line.
// Example: 100 bases give lines of 80 and 20 followed by one empty line.
void Tdnaclass::SaveToFile(const std::string &FileName, TWriteMethod WriteMethod) {
    constexpr std::size_t kLineWidth = 80;
    FFileName = FileName;
    FFileFormat = TFileformat::ffFasta;
    OutputFile out(FileName, WriteMethod == TWriteMethod::WAppend ? OutputFile::Mode::Append
                                                                  : OutputFile::Mode::Truncate);
    if (FName.empty() || FName.front() != '>')
        FName = ">" + FName;
    out.WriteLine(FName);
    const std::string_view seq(FSequence.data(), static_cast<std::size_t>(GetDNALength()));
    for (std::size_t at = 0; at < seq.size(); at += kLineWidth) {
        std::string_view piece = seq.substr(at, kLineWidth);
        out.Write(piece);
        if (piece.size() == kLineWidth)
            out.Write("\n");
    }
    out.Write("\n\n");
    out.Close();
}

} // namespace quintrel
