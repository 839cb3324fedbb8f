// One-pass reader of a KEF results file: checks it against the target list
// and the probe list, fills the global table and prints the summary report.
#pragma once

#include "hybrid/RunTypes.hpp"
#include "results/GlobalTable.hpp"
#include "results/SiteRecord.hpp"
#include "results/TableParameters.hpp"
#include "text/Errors.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace quintrel {

// The parser stopped on a results file that does not fit the run: unknown
// form, a path or a probe that differs from its list. Lines() are the exact
// lines for the user's console; the InputError part locates the cause.
class ParseStop : public InputError {
public:
    ParseStop(std::string file, long line, std::string reason, std::vector<std::string> lines);
    const std::vector<std::string> &Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

// Kind of the last body line consumed. `endstate` is never entered.
enum class TParsestate : std::uint8_t {
    onstart,
    ontitle,
    onpath,
    onsite,
    onlength,
    endstate,
    onfailure
};

// True when the first line of the file is exactly 63 "#": the compressed
// form with its box header. Throws IoError.
bool VerifyNewFormat(const std::string &FileName);

// Reads the file `KEFFileName` of `TableParameters` in one pass. Rebuilds
// `GlobalTable` (probes + 2 rows of targets + 2 cells), prints one
// "<path> ... OK" line per target and then the summary report on `Out`.
// Throws ParseStop for the stops above, InputError for malformed content
// (file, line and cause), IoError for a file that cannot be read.
// `Observer`, when set, is told of every site line taken, in file order: the
// target's 0-based place in the list, the probe index and the line's summary.
using TSiteObserver =
    std::function<void(std::size_t Target, std::int32_t Probe, const TSiteDesc &Desc)>;
void ParseResults(const TTableparameters &TableParameters, TGlobalTable &GlobalTable,
                  const TProbes &Probes, std::ostream &Out, const TSiteObserver &Observer = {});

} // namespace quintrel
