// The mismatch count of a probe against a site, shared by the engine, which
// decides which candidate sites to keep, and the results reader, which
// recounts the mismatches of every site line it reads.
#pragma once

#include <cstdint>
#include <string_view>

namespace quintrel {

// Mismatches of probe `Seq1` against site `Seq2` (the partner strand written
// 5'->3'): the i-th probe base faces the i-th character from the end of the
// first |Seq1| characters of `Seq2`. Only A-T, T-A, G-C, C-G (upper case)
// pair; an "X" anywhere in either string makes every position a mismatch.
// Probe positions that face no character (a site shorter than the probe)
// count as mismatches.
std::int32_t Compare(std::string_view Seq1, std::string_view Seq2);

} // namespace quintrel
