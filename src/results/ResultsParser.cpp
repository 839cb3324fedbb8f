// The results-file parser: the state machine over both forms, the checks
// against the lists, and the report and table it feeds.
#include "results/ResultsParser.hpp"

#include "results/FieldNumbers.hpp"
#include "results/QuotedText.hpp"
#include "results/ChunkScan.hpp"
#include "results/ResultsChunks.hpp"
#include "results/SiteRecord.hpp"
#include "results/SummaryReport.hpp"
#include "text/TextFile.hpp"
#include "text/TextUtils.hpp"
#include "text/Threads.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace quintrel {

namespace {

const std::string kBoxFrame(kResultsBoxWidth, '#');
constexpr std::size_t kBoxHeaderLines = 13;
constexpr std::size_t kTitleWidth = 15;
// The header is read through a block of its own; the body is read in
// chunks (ResultsChunks). The file is read rather than mapped: a file cut
// short by another program while it is read must end in a message, not in
// SIGBUS.
constexpr std::size_t kHeaderBlock = std::size_t{64} << 10;

class ResultsParser {
public:
    ResultsParser(const TTableparameters &params, TGlobalTable &table, const TProbes &probes,
                  std::ostream &out, const TSiteObserver &observer)
        : params_(params), table_(table), probes_(probes), out_(out), observer_(observer),
          targets_(*params.DNAFileList), newFormat_(VerifyNewFormat(params.KEFFileName)),
          threads_(ThreadsFor(params.Threads)), reader_(params.KEFFileName, kHeaderBlock) {}

    void Run();

private:
    void SetupTable();
    void SetupCells();
    void ReadHeader();
    bool NextHeaderLine(std::string_view &line);
    void ReadBoxHeader();
    void ReadShortHeader();
    std::int64_t HeaderCount(std::string_view text, const char *what);
    void CheckHeaderProbes() const;
    void ReadBody();
    void CheckComplete() const;
    bool InSiteLines() const {
        return state_ == TParsestate::onpath || state_ == TParsestate::onsite;
    }
    void Replay(const TChunk &chunk);
    void TakeRun(const TChunk &chunk, const TBodyPiece &run, std::size_t cells);
    void ReplayLines(std::string_view text);
    void Consume(std::string_view line);
    void OnTitle(std::string_view line);
    void OnLength(std::string_view line);
    void OnPath(std::string_view line);
    void OnSiteLine(std::string_view line);
    void TakeSite(std::int32_t probeIndex, std::string_view probe);
    std::int32_t SiteNumber(std::size_t field, const char *what);
    void CheckProbe(std::int32_t probeIndex, std::string_view probe);
    void StoreCell(std::int32_t probeIndex, std::int32_t freq, const TSiteDesc &desc);
    void FillTableCells();
    void CloseTarget();
    void Report();
    [[noreturn]] void Fail(std::string reason) const {
        throw InputError(params_.KEFFileName, line_, std::move(reason));
    }
    [[noreturn]] void FailAt(long line, std::string reason) const {
        throw InputError(params_.KEFFileName, line, std::move(reason));
    }

    const TTableparameters &params_;
    TGlobalTable &table_;
    const TProbes &probes_;
    std::ostream &out_;
    const TSiteObserver &observer_;
    const TStringList &targets_;
    const bool newFormat_;
    const std::size_t threads_; // that read the body
    LineReader reader_;          // of the header
    std::uint64_t headerBytes_ = 0;
    long line_ = 0;           // 1-based number of the line being taken
    bool lastEnded_ = true;   // false: it ends the file without "\n"
    std::vector<std::string_view> fields_; // reused for every site line
    // The table's cells, [target - 1][probe]: a site line sets the cell of
    // its target next to the one before, and the table is written from them
    // as they are.
    TCountedCells cells_;
    TGlobalTable::TRow titles_; // row 0 of the table

    TParsestate state_ = TParsestate::onstart;
    // What the header counts, and on which lines; -1 before it is read.
    std::int64_t headerTargets_ = -1, headerProbes_ = -1;
    long targetsLine_ = 0, probesLine_ = 0;
    std::string title_;
    std::int32_t noSeqs_ = 0;
    std::int32_t dnaLen_ = 0;
    std::int32_t noSites_ = 0;
    std::int64_t totalFreq_ = 0;
    TSiteDesc siteDesc_, allSitesDesc_, generalDesc_;
    std::int64_t aveLen_ = 0, aveProbes_ = 0, aveHits_ = 0;
    TStringList parseLines_;
};

void ResultsParser::Run() {
    SetupTable();
    ReadHeader();
    ReadBody();
    CheckComplete();
    FillTableCells();
    // A body without any target block has no target to close.
    if (state_ != TParsestate::onstart)
        CloseTarget();
    Report();
}

void ResultsParser::SetupTable() {
    titles_.assign(targets_.size() + 2, std::string());
}

// The cells are laid out once the body's first chunk is in, and with it
// the helpers at work: a table of many probes takes a while to clear.
void ResultsParser::SetupCells() {
    const std::size_t probes = probes_.size(), targets = targets_.size();
    cells_.Probes = probes;
    cells_.Targets = targets;
    cells_.Values.assign(probes * targets, 0);
    cells_.Filled.assign((probes * targets + 63) / 64, 0);
}

// The header's counts of targets and probes are what the run was made
// with: a file whose count of probes differs from the probe file is
// refused at once; the count of targets is held against the blocks read
// at the end (CheckComplete).
void ResultsParser::ReadHeader() {
    if (newFormat_)
        ReadBoxHeader();
    else
        ReadShortHeader();
    CheckHeaderProbes();
}

void ResultsParser::ReadBoxHeader() {
    // The box header has 13 lines, 12 when the run reported no mismatch
    // rule: it ends at the first line that does not begin with "#".
    constexpr std::string_view sequences = "# Number of sequences = ";
    constexpr std::string_view probes = "# Number of probes = ";
    std::string_view line;
    std::size_t skipped = 0;
    while (skipped < kBoxHeaderLines && NextHeaderLine(line)) {
        if (line.empty() || line[0] != '#') {
            Consume(line);
            break;
        }
        ++skipped;
        if (line.starts_with(sequences) && headerTargets_ < 0) {
            headerTargets_ = HeaderCount(line.substr(sequences.size()), "number of sequences");
            targetsLine_ = line_;
        } else if (line.starts_with(probes) && headerProbes_ < 0) {
            headerProbes_ = HeaderCount(line.substr(probes.size()), "number of probes");
            probesLine_ = line_;
        }
    }
    if (headerTargets_ < 0 || headerProbes_ < 0)
        Fail(std::string("the header has no line of the ") +
             (headerTargets_ < 0 ? "number of sequences" : "number of probes"));
}

// Three lines of values alone: targets, probes, probe file. A file that is
// not a results file at all mostly fails here, and is told so.
void ResultsParser::ReadShortHeader() {
    std::string_view line;
    if (!NextHeaderLine(line))
        Fail("the file is empty: it has no results header");
    const auto count = [this](std::string_view text, const char *what) {
        std::int32_t n = 0;
        if (!ParseDecimalInt(text, n) || n < 0)
            throw ParseStop(params_.KEFFileName, line_,
                            std::string("header line ") + std::to_string(line_) +
                                " " + QuotedText(text) + " is not a number of " + what,
                            {"File format is unknown. Are you using a valid KEF results file?"});
        return std::int64_t{n};
    };
    headerTargets_ = count(line, "sequences");
    targetsLine_ = 1;
    if (!NextHeaderLine(line))
        Fail("the file ends inside its header");
    headerProbes_ = count(line, "probes");
    probesLine_ = 2;
    if (!NextHeaderLine(line))
        Fail("the file ends inside its header");
}

std::int64_t ResultsParser::HeaderCount(std::string_view text, const char *what) {
    std::int32_t n = 0;
    if (!ParseDecimalInt(text, n) || n < 0)
        Fail(std::string("the ") + what + " " + QuotedText(text) +
             " of the header is not a non-negative decimal integer");
    return n;
}

void ResultsParser::CheckHeaderProbes() const {
    if (headerProbes_ != static_cast<std::int64_t>(probes_.size()))
        FailAt(probesLine_, "the header counts " + std::to_string(headerProbes_) +
                                " probes, the probe file " + params_.ProbeFile + " has " +
                                std::to_string(probes_.size()));
}

// A file cut short, or one written for other lists, must not pass for a
// whole run: every block the header counts and the target list names is
// there, and the last one is complete.
void ResultsParser::CheckComplete() const {
    if (state_ == TParsestate::ontitle || state_ == TParsestate::onlength)
        Fail("the file ends inside target block " + std::to_string(noSeqs_) + ", before its " +
             (state_ == TParsestate::ontitle ? "length line" : "path line"));
    const auto blocks = [](std::int64_t n) {
        return std::to_string(n) + (n == 1 ? " target block" : " target blocks");
    };
    if (noSeqs_ != headerTargets_)
        FailAt(targetsLine_, "the header counts " + std::to_string(headerTargets_) +
                                 " targets, the file holds " + blocks(noSeqs_));
    if (static_cast<std::size_t>(noSeqs_) != targets_.size())
        FailAt(targetsLine_, "the file holds " + blocks(noSeqs_) + ", the target list " +
                                 params_.DNAListFileName + " has " +
                                 std::to_string(targets_.size()) + " entries");
}

// The header's lines, counted in bytes too: the body is read from there on
// through another handle.
bool ResultsParser::NextHeaderLine(std::string_view &line) {
    if (!reader_.Next(line))
        return false;
    line_ = reader_.LineNumber();
    lastEnded_ = reader_.LastEnded();
    headerBytes_ += line.size() + (lastEnded_ ? 1 : 0);
    return true;
}

void ResultsParser::ReadBody() {
    const TScanRules rules{&probes_, newFormat_, params_.SitesGlobal, bool(observer_)};
    ResultsChunks chunks(params_.KEFFileName, headerBytes_, threads_,
                         [&rules](TChunk &chunk) { ScanChunk(chunk, rules); });
    const TChunk *chunk = chunks.Next();
    SetupCells();
    for (; chunk != nullptr; chunk = chunks.Next())
        Replay(*chunk);
}

// A chunk's pieces in order: lines the scan left, one by one, and runs of
// site lines condensed, as far as the state machine is in a target's site
// lines where the run begins (a run is all site lines, so it stays there).
void ResultsParser::Replay(const TChunk &chunk) {
    std::size_t cells = 0;
    for (const TBodyPiece &piece : chunk.Pieces) {
        if (piece.Other) {
            ++line_;
            lastEnded_ = piece.Ended;
            Consume(piece.Text);
        } else if (piece.Sites == 0) {
            line_ += piece.Lines;
        } else if (InSiteLines()) {
            TakeRun(chunk, piece, cells);
        } else {
            ReplayLines(piece.Text);
        }
        cells = piece.CellsEnd;
    }
}

// What TakeSite does for every line of the run, for all of them at once.
void ResultsParser::TakeRun(const TChunk &chunk, const TBodyPiece &run, std::size_t cells) {
    if (state_ == TParsestate::onpath)
        allSitesDesc_ = run.Desc;
    else
        GetMinMax(run.Desc, allSitesDesc_);
    if (aveProbes_ == 0)
        generalDesc_ = run.Desc;
    else
        GetMinMax(run.Desc, generalDesc_);
    noSites_ += run.Sites;
    aveProbes_ += run.Sites;
    totalFreq_ += run.Freq;
    aveHits_ += run.Freq;
    const std::size_t target = static_cast<std::size_t>(noSeqs_ - 1);
    const std::size_t base = target * probes_.size();
    for (std::size_t i = cells; i < run.CellsEnd; ++i) {
        const TChunkSite site = chunk.Cells[i];
        const std::size_t cell = base + static_cast<std::size_t>(site.Probe);
        cells_.Values[cell] = site.Value;
        cells_.Filled[cell / 64] |= std::uint64_t{1} << (cell % 64);
    }
    // The observer is told of each line in file order, as it would be line by line.
    if (observer_)
        for (std::size_t i = cells; i < run.CellsEnd; ++i)
            observer_(target, chunk.Cells[i].Probe, chunk.Descs[i]);
    line_ += run.Lines;
    state_ = TParsestate::onsite;
}

// A run taken for site lines where the state machine stands elsewhere: each
// of its lines taken the general way.
void ResultsParser::ReplayLines(std::string_view text) {
    lastEnded_ = true;
    while (!text.empty()) {
        const std::string_view line = text.substr(0, text.find('\n'));
        ++line_;
        Consume(line);
        text.remove_prefix(std::min(text.size(), line.size() + 1));
    }
}

void ResultsParser::Consume(std::string_view line) {
    if (line.empty())
        return;
    const bool title = line[0] == '>';
    switch (state_) {
    case TParsestate::onstart:
        if (!title)
            throw ParseStop(params_.KEFFileName, line_,
                            "first line after the header is not a target title (\">\")",
                            {"File format is unknown. Are you using a valid KEF results file?"});
        OnTitle(line);
        break;
    case TParsestate::ontitle:
        if (!title)
            OnLength(line);
        break;
    case TParsestate::onlength:
        if (!title)
            OnPath(line);
        break;
    case TParsestate::onpath:
    case TParsestate::onsite:
        if (title) {
            CloseTarget();
            OnTitle(line);
        } else {
            OnSiteLine(line);
        }
        break;
    default:
        break;
    }
}

void ResultsParser::OnTitle(std::string_view line) {
    if (static_cast<std::size_t>(noSeqs_) >= targets_.size())
        Fail("target block " + std::to_string(noSeqs_ + 1) + " found, but the target list has " +
             std::to_string(targets_.size()) + " entries");
    title_.assign(line.substr(0, kTitleWidth));
    ++noSeqs_;
    noSites_ = 0;
    totalFreq_ = 0;
    dnaLen_ = 0;
    titles_[static_cast<std::size_t>(noSeqs_)] = title_;
    state_ = TParsestate::ontitle;
}

void ResultsParser::OnLength(std::string_view line) {
    std::int32_t length = 0;
    if (!ParseDecimalInt(TrimBlanks(line), length) || length < 0)
        Fail("length " + QuotedText(line) + " of target " + std::to_string(noSeqs_) +
             " is not a non-negative decimal integer");
    dnaLen_ = length;
    aveLen_ += dnaLen_;
    state_ = TParsestate::onlength;
}

void ResultsParser::OnPath(std::string_view line) {
    const std::string &expected = targets_[static_cast<std::size_t>(noSeqs_ - 1)];
    if (line != expected)
        throw ParseStop(params_.KEFFileName, line_,
                        "path " + QuotedText(line) + " differs from entry " +
                            std::to_string(noSeqs_) + " of the target list " + QuotedText(expected),
                        {"Warning: Some sequences do not coincide with the KEF results",
                         "Please, verify data."});
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
    out_.write(" ... OK\n", 8);
    state_ = TParsestate::onpath;
}

std::int32_t ResultsParser::SiteNumber(std::size_t field, const char *what) {
    if (fields_.size() <= field)
        Fail(std::string("site line has no ") + what);
    std::int32_t value = 0;
    if (!ParseDecimalInt(fields_[field], value))
        Fail(std::string(what) + " " + QuotedText(fields_[field]) + " is not a decimal integer");
    return value;
}

void ResultsParser::OnSiteLine(std::string_view line) {
    // Every site line is written with "\" after its last field and a line
    // end: a last line with neither was cut, and may still read as a line.
    if (!lastEnded_ && line.back() != '\\')
        Fail("the site line is cut short: it ends without \"\\\" or a line end");
    std::int32_t probeIndex = 0;
    std::string_view probe;
    if (!ParseSiteLine(line, newFormat_, siteDesc_, probeIndex, probe)) {
        // Any other shape is split first: its fields are trimmed, empty ones
        // dropped, numbers read in every form, and a fault is named.
        SplitFields(line, '\\', fields_);
        // ParseSite checks the count and the fields the count needs, so the
        // probe index is there to read afterwards.
        try {
            siteDesc_ = ParseSite(std::span<const std::string_view>(fields_), newFormat_);
        } catch (const InputError &e) {
            Fail(e.Reason());
        }
        probeIndex = SiteNumber(1, "probe index");
        probe = fields_[2];
    }
    TakeSite(probeIndex, probe);
}

void ResultsParser::TakeSite(std::int32_t probeIndex, std::string_view probe) {
    const bool firstOfTarget = state_ == TParsestate::onpath;
    ++noSites_;
    ++aveProbes_;
    const std::int32_t freq = siteDesc_.Ocurr;
    totalFreq_ += freq;
    aveHits_ += freq;
    if (firstOfTarget)
        allSitesDesc_ = siteDesc_;
    else
        GetMinMax(siteDesc_, allSitesDesc_);
    if (aveProbes_ == 1)
        generalDesc_ = siteDesc_;
    else
        GetMinMax(siteDesc_, generalDesc_);
    CheckProbe(probeIndex, probe);
    StoreCell(probeIndex, freq, siteDesc_);
    if (observer_)
        observer_(static_cast<std::size_t>(noSeqs_ - 1), probeIndex, siteDesc_);
    state_ = TParsestate::onsite;
}

void ResultsParser::CheckProbe(std::int32_t probeIndex, std::string_view probe) {
    const std::int64_t probes = static_cast<std::int64_t>(probes_.size());
    // Built only on the way out: this check runs for every site line.
    const auto outside = [&] {
        return "probe index " + std::to_string(probeIndex) + " is outside the probe list of " +
               std::to_string(probes) + " probes";
    };
    // Indexes -1 and `probes` meet the empty label of a spare row of the
    // table and so fail like any other probe that differs; anything further
    // out has no row at all.
    if (probeIndex < -1 || probeIndex > probes)
        Fail(outside());
    const bool listed = probeIndex >= 0 && probeIndex < probes;
    if (listed && probes_[static_cast<std::size_t>(probeIndex)] == probe)
        return;
    std::string reason = !listed ? outside()
                                 : "probe " + QuotedText(probe) + " differs from probe " +
                                       std::to_string(probeIndex) + " of the probe list " +
                                       QuotedText(probes_[static_cast<std::size_t>(probeIndex)]);
    throw ParseStop(params_.KEFFileName, line_, std::move(reason),
                    {"Error: Probes do not coincide with KEF results", "Please, verify data"});
}

void ResultsParser::StoreCell(std::int32_t probeIndex, std::int32_t freq, const TSiteDesc &desc) {
    std::int32_t value = 1;
    if (params_.SitesGlobal == TGlobalInfo::totalsites)
        value = freq;
    else if (params_.SitesGlobal == TGlobalInfo::totalbases)
        value = desc.AcumMatches;
    const std::size_t cell = static_cast<std::size_t>(noSeqs_ - 1) * probes_.size() +
                             static_cast<std::size_t>(probeIndex);
    cells_.Values[cell] = value;
    cells_.Filled[cell / 64] |= std::uint64_t{1} << (cell % 64);
}

void ResultsParser::FillTableCells() {
    table_.SetCounted(std::move(titles_), probes_, std::move(cells_));
}

void ResultsParser::CloseTarget() {
    if (noSites_ == 0) {
        siteDesc_ = TSiteDesc{};
        allSitesDesc_ = TSiteDesc{};
    }
    parseLines_.push_back(FormatSummaryLine(title_, dnaLen_, noSites_, allSitesDesc_,
                                            static_cast<std::int32_t>(totalFreq_)));
}

void ResultsParser::Report() {
    MakeReport(out_, params_, generalDesc_, noSeqs_, RoundedAverage(aveLen_, noSeqs_),
               RoundedAverage(aveProbes_, noSeqs_), RoundedAverage(aveHits_, noSeqs_), parseLines_);
}

} // namespace

ParseStop::ParseStop(std::string file, long line, std::string reason,
                     std::vector<std::string> lines)
    : InputError(std::move(file), line, std::move(reason)), lines_(std::move(lines)) {}

bool VerifyNewFormat(const std::string &FileName) {
    LineReader reader(FileName, 4096);
    std::string_view first;
    return reader.Next(first) && first == kBoxFrame;
}

void ParseResults(const TTableparameters &TableParameters, TGlobalTable &GlobalTable,
                  const TProbes &Probes, std::ostream &Out, const TSiteObserver &Observer) {
    ResultsParser parser(TableParameters, GlobalTable, Probes, Out, Observer);
    parser.Run();
}

} // namespace quintrel
