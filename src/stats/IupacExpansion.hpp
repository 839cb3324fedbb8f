// Expansion of a short DNA sequence written with IUPAC nucleotide ambiguity
// codes (a degenerate probe) into every concrete A/C/G/T sequence it stands
// for, and the count of those sequences.
//
// Codes and their bases, in generation order: A, C, G, T themselves; R = AG,
// Y = CT, M = AC, K = GT, S = CG, W = AT, B = CGT, D = AGT, H = ACT, V = ACG,
// N = ACGT. Upper case only; any other character stands for no base.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quintrel {

// Most sequences one expansion may produce.
constexpr std::int32_t MAXCOMBIN = 65536;
// Stored sequences are cut to this many characters.
constexpr std::size_t kMaxStoredLength = 20;
// Most ambiguous positions one expansion may hold.
constexpr std::size_t kMaxAmbiguous = 20;

// Expanded sequences in generation order, index 0 first; never more than
// MAXCOMBIN entries, each at most 20 characters.
using TArraySequences = std::vector<std::string>;
// Ambiguity codes found, left to right, index 0 first.
using TArrayBasesAmbg = std::array<char, kMaxAmbiguous>;
// Their 1-based positions in the sequence.
using TArrayPositions = std::array<std::uint8_t, kMaxAmbiguous>;
// The concrete bases of one code (at most 4).
using TArrayBases = std::string;

// Product over positions 1 .. LenSeq (at most the length of Sequen) of the
// number of bases of each character; 0 when any of them stands for no base.
// A product beyond the 32-bit range gives INT32_MAX.
std::int32_t CalculateNoCombinations(const std::string &Sequen, std::int32_t LenSeq);

// Fills Sequences with every expansion of the whole of Sequen (LenSeq is not
// consulted), each cut to its first 20 characters and stored once, the
// leftmost ambiguous position changing slowest; NoCombin := their number. A
// sequence without ambiguous positions yields itself.
// Throws UsageError, with Sequences empty and NoCombin 0, when Sequen holds a
// character that stands for no base, more than 20 ambiguous positions, or
// would give more than MAXCOMBIN sequences.
void MakeSequences(const std::string &Sequen, std::uint8_t LenSeq, TArraySequences &Sequences,
                   std::int32_t &NoCombin);

// Lists, left to right over positions 1 .. LenSeq (at most the length of
// Sequence), every character other than A, C, G, T with its position. The
// arrays keep the first 20; NoAmbgBases counts all of them (at most 255).
void DetectPositions(const std::string &Sequence, std::uint8_t LenSeq, TArrayBasesAmbg &Variable,
                     TArrayPositions &Position, std::uint8_t &NoAmbgBases);

// Base := the bases of AmbgBase; empty for a character that stands for none.
void CasesOfAmbgBases(char AmbgBase, TArrayBases &Base);

// One level of the expansion: writes each base of ambiguous position Level
// (0-based into Variable/Position, of NoAmbgBases) into Work in turn and goes
// on with the next level; past the last level stores Work, cut to 20
// characters, unless it equals the entry stored last. Stores nothing once
// Sequences holds MAXCOMBIN entries; returns false when it had to stop there.
bool CombineBases(std::string &Work, const TArrayBasesAmbg &Variable,
                  const TArrayPositions &Position, std::uint8_t NoAmbgBases, std::uint8_t Level,
                  TArraySequences &Sequences);

} // namespace quintrel
