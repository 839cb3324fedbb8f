// The run drivers are built for speed (one pooled word index per word size,
// probes grouped by word size, one vote table for both strands, a mismatch
// pre-check before scoring). Here a plain, slow transcription of the
// algorithm they must agree with writes the whole results file, and the two
// files must be equal byte for byte: same sites, same candidate order within
// a line, same choice among equal energies, same positions on both strands.
#include "BruteForceOracle.hpp"
#include "EngineTestFiles.hpp"
#include "engine/RunDriver.hpp"
#include "engine/SeedSearch.hpp"
#include "hybrid/OligoWindows.hpp"
#include "stats/WordHash.hpp"
#include "thermo/EnergyFilePaths.hpp"
#include "thermo/OligoMismatch.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <list>
#include <map>
#include <random>
#include <sstream>
#include <vector>

namespace quintrel {
namespace {

// A candidate start found by voting. Direct is true when the votes came through the probe's words
// read on the forward strand.
struct Site {
    std::int32_t Position;
    bool Direct;
};
// A site that passed verification, with the complement text it was scored against and its free
// energy.
struct HybSite {
    std::int32_t Position;
    bool Direct;
    std::string Sequence;
    double G;
};

// Word size from probe length L and mismatches m. For example, L 20 and m 2 give 20 / 3 = 6. L 40
// and m 1 give 20, capped to 9. With m 0, L 7 gives 7. A result of 0 (L 0, or m at least L) means
// the probe is not searched.
std::int32_t WordSize(std::int32_t L, std::int32_t m) {
    std::int32_t w = 0;
    if (L > 0 && m > 0 && m < L)
        w = L / (m + 1);
    else if (m == 0 && L > 0)
        w = L <= 9 ? L : 9;
    return w > 9 ? 9 : w;
}

// The number of votes a start needs. For example, L 20, w 6 and m 2 give p = 18 < 20, so the
// cutoff is 20 - 18 + 1 = 3. When p reaches L, a single vote is enough. Out-of-range inputs give
// 0.
std::int32_t HitCutoff(std::int32_t L, std::int32_t w, std::int32_t m) {
    if (!(L > 0 && w <= L && m < L))
        return 0;
    const std::int32_t p = w * (m + 1);
    return p < L ? L - p + 1 : 1;
}

// Any letter other than upper-case A, C, G or T, lower case included, repeats the complement
// written just before it. At the very start, it gives N.
std::string ReverseComplement(const std::string &seq) {
    std::string out;
    char last = 'N';
    for (auto it = seq.rbegin(); it != seq.rend(); ++it) {
        const std::size_t k = std::string_view("ACGT").find(*it);
        if (k != std::string_view::npos)
            last = "TGCA"[k];
        out += last;
    }
    return out;
}

bool BadBases(const std::string &word) {
    return word.find_first_not_of("ACGT") != std::string::npos;
}

using enginetest::Stands;

// The plain words a probe word stands for, the first letter changing slowest.
std::vector<std::string> PlainWords(const std::string &word) {
    std::vector<std::string> words{""};
    for (char c : word) {
        std::vector<std::string> next;
        for (const std::string &w : words)
            for (char base : Stands(c))
                next.push_back(w + base);
        words = std::move(next);
    }
    return words;
}

// The plain probe a probe is scored as at a site: each code takes the base
// that pairs with the site letter facing it, or else its first base, and
// then, 5' first, each code that pairs with nothing the base of the lowest
// free energy (the earlier base on a tie).
std::string Scored(TOligoMismatch &oligo, const std::string &probe, const std::string &site) {
    // Probe letter i faces site letter size-1-i. Letters with no bases in Stands are left
    // unchanged. A code with a single base simply takes it. Only codes with several bases and no
    // pairing base are then refined by energy.
    std::string out = probe;
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < probe.size(); ++i) {
        const std::string bases(Stands(probe[i]));
        if (bases.empty())
            continue;
        const std::size_t facing = probe.size() - 1 - i;
        const char s = facing < site.size() ? site[facing] : '\0';
        const char partner = s == 'A' ? 'T' : s == 'C' ? 'G' : s == 'G' ? 'C' : s == 'T' ? 'A' : 0;
        if (partner != 0 && bases.find(partner) != std::string::npos) {
            out[i] = partner;
            continue;
        }
        out[i] = bases[0];
        if (bases.size() > 1)
            open.push_back(i);
    }
    auto gibbs = [&] {
        oligo.SetOligonucleotide(out);
        oligo.SetComplement(site);
        oligo.SetCheckEnds(true);
        oligo.CheckPairingProperties();
        return oligo.GetGibbs();
    };
    // best starts from the energy with every open code at its first base. Each code in turn tries
    // all its bases, and only a strictly lower energy replaces the choice. That choice is fixed
    // before the next code is tried, so ties keep the earlier base.
    double best = open.empty() ? 0.0 : gibbs();
    for (std::size_t i : open) {
        char chosen = out[i];
        for (char base : Stands(probe[i])) {
            out[i] = base;
            if (const double g = gibbs(); g < best)
                best = g, chosen = base;
        }
        out[i] = chosen;
    }
    return out;
}

// Word code -> chain, newest first.
using Lookup = std::map<std::int32_t, std::list<std::int32_t>>;

// Start positions are 1-based and visited from last to first with push_front, so each chain lists
// positions in increasing order. Words with letters other than ACGT are skipped only when the
// record reports other bases.
Lookup MakeLookup(TDNAoligoMismatch &dna, std::int32_t w) {
    Lookup table;
    const bool other = dna.GetOtherBases() > 0;
    for (std::int32_t i = dna.GetDNALength() - w + 1; i >= 1; --i) {
        const std::string word = dna.GetSection(i, w);
        if (other && BadBases(word))
            continue;
        table[PerfectHash(word)].push_front(i);
    }
    return table;
}

// Pushed makes a start join the candidate list once, at the vote that first reaches the cutoff.
struct Vote {
    std::int32_t Frequency = 0;
    bool Pushed = false;
};

// Candidates are appended in the order they reach the cutoff, with direct and complementary votes
// interleaved word by word. This order is the candidate order the results file keeps. Separate
// vote maps keep the same start on the two strands apart.
std::vector<Site> Candidates(const std::string &probe, std::int32_t w, const Lookup &table,
                             std::int32_t dnaLen, std::int32_t cutoff, bool direct,
                             bool complementary) {
    std::vector<Site> sites;
    std::map<std::int32_t, Vote> votesD, votesC;
    const auto L = static_cast<std::int32_t>(probe.size());
    auto vote = [&](std::map<std::int32_t, Vote> &votes, std::int32_t start, bool d) {
        // A start must leave room for L bases. For example, with dnaLen 100 and L 20, only starts
        // 1 to 81 are counted.
        if (start <= 0 || start > dnaLen - L + 1)
            return;
        Vote &v = votes[start];
        ++v.Frequency;
        if (v.Frequency >= cutoff && !v.Pushed) {
            sites.push_back({start, d});
            v.Pushed = true;
        }
    };
    for (std::int32_t i = 1; i <= L - w + 1; ++i) {
        for (const std::string &wordD :
             PlainWords(probe.substr(static_cast<std::size_t>(i - 1), w))) {
            if (direct)
                if (auto chain = table.find(PerfectHash(wordD)); chain != table.end())
                    for (std::int32_t pos : chain->second)
                        vote(votesD, pos - i + 1, true);
            if (complementary)
                if (auto chain = table.find(PerfectHash(ReverseComplement(wordD)));
                    chain != table.end())
                    for (std::int32_t pos : chain->second)
                        vote(votesC, dnaLen - pos - w - i + 3, false);
        }
    }
    return sites;
}

// A complementary site at reverse start s is read forward from dnaLen - s - len + 2. For example,
// with dnaLen 100 and len 20, reverse start 1 reads forward bases 81 to 100.
std::vector<HybSite> Verify(TDNAoligoMismatch &dna, const std::vector<Site> &sites,
                            const std::string &probe, const TKEFparameters &p) {
    std::vector<HybSite> out;
    const auto len = static_cast<std::int32_t>(probe.size());
    TOligoMismatch &oligo = dna.OligoMismatch();
    bool haveBest = false;
    HybSite best{};
    for (const Site &s : sites) {
        const std::string site =
            s.Direct ? dna.GetComplementarySection(s.Position, len)
                     : dna.GetSection(dna.GetDNALength() - s.Position - len + 2, len);
        oligo.SetOligonucleotide(Scored(oligo, probe, site));
        oligo.SetComplement(site);
        // The mismatch count is taken against the scored complement. Sites over the limit are
        // dropped before any energy is computed, unless all sites are allowed.
        const std::int32_t noMis = Compare(probe, oligo.GetComplement());
        if (!(noMis <= p.Mismatches || p.Allowed == TAllowed::allsites))
            continue;
        oligo.SetCheckEnds(true);
        oligo.CheckPairingProperties();
        const double g = oligo.GetGibbs();
        // An energy equal to the cutoff is rejected, because the comparison is strict.
        if (!(g < p.GCutoff))
            continue;
        HybSite h{s.Position, s.Direct, oligo.GetComplement(), g};
        // rsAllSites keeps every passing site in candidate order. Otherwise only a strictly lower
        // energy replaces the best, so the first of equal energies is kept, and it is written
        // after the loop.
        if (p.ResultStorage == TResultStorage::rsAllSites)
            out.push_back(h);
        else if (!haveBest || g < best.G) {
            best = h;
            haveBest = true;
        }
    }
    if (haveBest)
        out.push_back(best);
    return out;
}

std::string Line(const std::string &probe, std::int32_t index, const std::vector<HybSite> &sites,
                 const TKEFparameters &p, bool draft, std::int32_t lenInitial) {
    std::string groups;
    int n = 0;
    for (const HybSite &h : sites) {
        const std::int32_t m = Compare(probe, h.Sequence);
        // The allowed rule is applied again here. Under allsites, Verify kept sites with any
        // number of mismatches, and TAllowed::none includes nothing.
        const bool include = p.Allowed == TAllowed::allsites ||
                             (p.Allowed == TAllowed::minorequal && m <= p.Mismatches) ||
                             (p.Allowed == TAllowed::onlydefined && m == p.Mismatches);
        if (!include)
            continue;
        ++n;
        std::string pos;
        if (draft)
            pos = h.Position > lenInitial ? std::to_string(h.Position - (lenInitial + 1)) + "c"
                                          : std::to_string(h.Position) + "d";
        else
            pos = std::to_string(h.Position) + (h.Direct ? "d" : "c");
        char buf[512];
        if (p.ResultsFormat == TResultsFormat::rfCompressed)
            std::snprintf(buf, sizeof buf, "%s\\%s\\%5.2f\\", pos.c_str(), h.Sequence.c_str(), h.G);
        else
            std::snprintf(buf, sizeof buf, "%d\\%s\\%s\\%s\\%5.2f\\", index, probe.c_str(),
                          pos.c_str(), h.Sequence.c_str(), h.G);
        groups += buf;
    }
    // A probe with no included site writes no line at all.
    if (n == 0)
        return {};
    // Compressed lines write count, index and probe once before the groups. Detailed groups each
    // carry the index and probe themselves, so the line has only the count in front.
    if (p.ResultsFormat == TResultsFormat::rfCompressed)
        return std::to_string(n) + "\\" + std::to_string(index) + "\\" + probe + "\\" + groups +
               "\n";
    return std::to_string(n) + "\\" + groups + "\n";
}

// Any strand value other than direct or complementary is printed as "both". TAllowed::none adds no
// Mismatches line.
std::string Header(const TKEFparameters &p) {
    const std::string count = std::to_string(p.DNAFileList.size());
    if (p.ResultsFormat == TResultsFormat::rfDetailed)
        return count + "\n" + std::to_string(p.ProbesCount) + "\n" + p.ProbeFile + "\n";
    const std::string frame(63, '#');
    char cutoff[64];
    std::snprintf(cutoff, sizeof cutoff, "%.3f", p.GCutoff);
    const std::string m = std::to_string(p.Mismatches);
    std::string h = frame + "\n" +
                    "# Quintrel suite 1.0 2016                                     #\n"
                    "# KEF version 3.5a  (KEF 3.5a)                                #\n"
                    "# Probe hybridization sites and free energies                 #\n" +
                    frame + "\n# Number of sequences = " + count +
                    "\n# Number of probes = " + std::to_string(p.ProbesCount) +
                    "\n# Probe file = " + p.ProbeFile + "\n# Number of mismatches = " + m +
                    "\n# Free energy cutoff (kcal/mol) = " + cutoff + "\n# Strand = " +
                    (p.Strand == TStrand::tsDirect          ? "direct"
                     : p.Strand == TStrand::tsComplementary ? "complementary"
                                                            : "both") +
                    "\n";
    if (p.Allowed == TAllowed::onlydefined)
        h += "# Mismatches = only results with " + m + " mismatches\n";
    else if (p.Allowed == TAllowed::minorequal)
        h += "# Mismatches = only results with " + m + " mismatches or less\n";
    else if (p.Allowed == TAllowed::allsites)
        h += "# Mismatches = can be results with more than " + m +
             " if hit and word rules are true\n";
    return h + "# Displayed sites per probe = " +
           (p.ResultStorage == TResultStorage::rsAllSites ? " All" : " Only the most stable") +
           "\n";
}

// For each target file, the output is its name, its length (except in draft), its file name, then
// one line per probe with sites. The word lookup is rebuilt only when a probe's word size is
// nonzero and differs from the last one built, so runs of probes with the same word size share one
// table.
std::string ReferenceResults(const TProbes &probes, const TKEFparameters &p, bool draft) {
    TDNAoligoMismatch dna(p.NNFile, p.NNInitFile);
    std::string out = Header(p);
    for (const std::string &path : p.DNAFileList) {
        dna.Clear();
        dna.LoadFromFile(path);
        const std::int32_t lenInitial = dna.GetDNALength();
        // In draft, the record itself carries the other strand: both strands are joined with an X,
        // and complementary only is replaced by the complement. Positions are then counted on that
        // new record.
        if (draft && p.Strand == TStrand::tsboth)
            dna.SetSequence(dna.Sequence() + "X" + dna.GetComplementarySection(1, lenInitial));
        else if (draft && p.Strand == TStrand::tsComplementary)
            dna.SetSequence(dna.GetComplementarySection(1, lenInitial));
        out += dna.Name() + "\n";
        if (!draft)
            out += std::to_string(dna.GetDNALength()) + "\n";
        out += dna.FileName() + "\n";
        std::int32_t prevWordSize = 0;
        Lookup table;
        for (std::size_t i = 0; i < probes.size(); ++i) {
            const std::string &probe = probes[i];
            const auto index = static_cast<std::int32_t>(i);
            const auto L = static_cast<std::int32_t>(probe.size());
            const std::int32_t w = WordSize(L, p.Mismatches);
            if (w != prevWordSize && w > 0) {
                prevWordSize = w;
                table = MakeLookup(dna, w);
            }
            // Sentinels are written before the w == 0 check, so a probe starting with X or E gets
            // its line even when it is not searched.
            if (!probe.empty() && (probe[0] == 'X' || probe[0] == 'E')) {
                out += "1\\" + std::to_string(index) + "\\" + probe + "\\-1\\" + probe + "\\" +
                       (probe[0] == 'X' ? "-150" : "0") + "\\\n";
                continue;
            }
            if (w == 0)
                continue; // not searched, with a warning
            // In draft only the direct search runs, because the complement is already part of the
            // record.
            const bool direct = draft || p.Strand != TStrand::tsComplementary;
            const bool complementary = !draft && p.Strand != TStrand::tsDirect;
            const std::vector<Site> sites =
                Candidates(probe, w, table, dna.GetDNALength(), HitCutoff(L, w, p.Mismatches),
                           direct, complementary);
            out += Line(probe, index, Verify(dna, sites, probe, p), p, draft, lenInitial);
        }
    }
    return out;
}

// A random target with runs of N, a lower-case stretch, and a segment
// repeated on both strands so that probes drawn from it meet equal energies.
std::string RandomTarget(std::mt19937 &rng, int length) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::string seq;
    for (int i = 0; i < length; ++i)
        seq += "ACGT"[pick(0, 3)];
    const std::string repeat = seq.substr(100, 80);
    for (int k = 0; k < 3; ++k) {
        seq.replace(static_cast<std::size_t>(pick(300, length - 100)), repeat.size(), repeat);
        const std::string rc = ReverseComplement(repeat);
        seq.replace(static_cast<std::size_t>(pick(300, length - 100)), rc.size(), rc);
    }
    for (int k = 0; k < 4; ++k)
        seq.replace(static_cast<std::size_t>(pick(0, length - 20)), 1 + pick(0, 12),
                    std::string(static_cast<std::size_t>(1 + pick(0, 12)), 'N'));
    const auto low = static_cast<std::size_t>(pick(0, static_cast<int>(seq.size()) - 40));
    for (std::size_t i = low; i < low + 30; ++i)
        seq[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(seq[i])));
    return seq;
}

// FASTA text with 60 letters per line.
std::string Fasta(const std::string &name, const std::string &seq) {
    std::string out = ">" + name + "\n";
    for (std::size_t i = 0; i < seq.size(); i += 60)
        out += seq.substr(i, 60) + "\n";
    return out;
}

// Probes of mixed lengths in random order: windows of either strand with
// substitutions, some with N, other IUPAC codes or lower-case letters,
// sentinels, random ones.
TProbes RandomProbes(std::mt19937 &rng, const std::string &target, int count) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    TProbes probes;
    for (int k = 0; k < count; ++k) {
        const int len = pick(6, 40);
        // About 150 in 401 draws take the window from the repeated stretch at 100 to 179, with
        // starts at most 180 - len, so those probes meet several equal-energy sites.
        std::string probe =
            target.substr(static_cast<std::size_t>(pick(0, 400) < 150 ? pick(100, 180 - len)
                                                                      : pick(0, 2400 - len)),
                          static_cast<std::size_t>(len));
        // Upper-casing happens before the optional reverse complement. Otherwise, lower-case
        // target letters would become repeated complements.
        for (char &c : probe)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (pick(0, 1) == 1)
            probe = ReverseComplement(probe);
        for (int s = pick(0, 3); s > 0; --s)
            probe[static_cast<std::size_t>(pick(0, len - 1))] = "ACGT"[pick(0, 3)];
        // Each of kinds 0 to 3 comes one time in 20: an N, a lower-case g, an X or E sentinel, or
        // one to four other codes. The other 16 kinds leave the probe as drawn.
        const int kind = pick(0, 19);
        if (kind == 0)
            probe[static_cast<std::size_t>(pick(0, len - 1))] = 'N';
        else if (kind == 1)
            probe[static_cast<std::size_t>(pick(0, len - 1))] = 'g';
        else if (kind == 2)
            probe[0] = pick(0, 1) == 0 ? 'X' : 'E';
        else if (kind == 3)
            for (int c = pick(1, 4); c > 0; --c)
                probe[static_cast<std::size_t>(pick(0, len - 1))] = "RYSWKMBDHVNrn"[pick(0, 12)];
        probes.push_back(probe);
    }
    return probes;
}

struct Setting {
    std::int32_t Mismatches;
    double GCutoff;
    TStrand Strand;
    TAllowed Allowed;
    TResultStorage Storage;
    TResultsFormat Format;
    bool Draft;
};

// Each setting runs the engine, draft or not, into the same results file. The file must equal the
// reference text byte for byte, and the backslash count across all settings shows that sites were
// really written.
TEST(RunKefReferenceTest, WholeFileEqualsThePlainAlgorithm) {
    using S = TStrand;
    using A = TAllowed;
    constexpr auto all = TResultStorage::rsAllSites;
    constexpr auto stable = TResultStorage::rsMoreStableSite;
    constexpr auto comp = TResultsFormat::rfCompressed;
    constexpr auto det = TResultsFormat::rfDetailed;
    const Setting settings[] = {
        {2, 0.0, S::tsboth, A::minorequal, all, comp, false},
        {1, -10.0, S::tsboth, A::minorequal, stable, comp, false},
        {3, 5.0, S::tsboth, A::allsites, all, det, false},
        {2, 5.0, S::tsboth, A::onlydefined, stable, comp, false},
        {0, 0.0, S::tsDirect, A::minorequal, all, det, false},
        {2, 0.0, S::tsComplementary, A::allsites, stable, comp, false},
        {3, 0.0, S::tsComplementary, A::minorequal, all, comp, false},
        {2, 0.0, S::tsboth, A::minorequal, all, comp, true},
        {1, 5.0, S::tsboth, A::allsites, stable, det, true},
        {2, 0.0, S::tsComplementary, A::minorequal, all, comp, true},
        {3, 0.0, S::tsDirect, A::onlydefined, all, comp, true},
    };
    enginetest::ScratchDir dir;
    std::mt19937 rng(4099);
    const std::string t1 = RandomTarget(rng, 2500), t2 = RandomTarget(rng, 3100);
    TKEFparameters p;
    p.DNAFileList = {dir.Write("t1.fa", Fasta("first target", t1)),
                     dir.Write("t2.fa", Fasta("second", t2))};
    p.NNFile = FindDataFile(MismatchEnergyFile);
    p.NNInitFile = FindDataFile(MismatchInitFile);
    p.ResultsFile = dir.File("results.kef");
    int sitesSeen = 0;
    for (const Setting &s : settings) {
        const TProbes probes = RandomProbes(rng, t1, 60);
        // This name only appears in the header text both sides write, since the probes are passed
        // in directly.
        p.ProbeFile = "probes.txt";
        p.ProbesCount = static_cast<std::int32_t>(probes.size());
        p.Mismatches = s.Mismatches;
        p.GCutoff = s.GCutoff;
        p.Strand = s.Strand;
        p.Allowed = s.Allowed;
        p.ResultStorage = s.Storage;
        p.ResultsFormat = s.Format;
        std::ostringstream progress;
        (s.Draft ? RunKefDraft : RunKef)(probes, p, progress);
        const std::string expected = ReferenceResults(probes, p, s.Draft);
        EXPECT_EQ(enginetest::Slurp(p.ResultsFile), expected)
            << "m " << s.Mismatches << ", strand " << int(s.Strand) << ", allowed "
            << int(s.Allowed) << ", storage " << int(s.Storage) << ", draft " << s.Draft;
        // Each backslash ends one field, so the total grows with the number of sites and lines
        // written.
        for (char c : expected)
            sitesSeen += c == '\\';
    }
    EXPECT_GT(sitesSeen, 2000); // the settings do produce many sites
}

} // namespace
} // namespace quintrel
