// Differential fuzzing of the results merge (kef -MERGE): a file it accepts
// as the one part of a run must come out as it went in (but for the spelling
// of its count of targets), merging that again must change nothing, and the
// file taken twice must give one header and its body twice, with the count
// of targets doubled. Anything else aborts.
#include "FuzzFile.hpp"

#include "results/ResultsMerge.hpp"
#include "text/Errors.hpp"
#include "text/TextFile.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace quintrel;

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

std::vector<std::string> Lines(const std::string &file) {
    return ReadAllLines(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static fuzz::ScratchFile part("merge-part");
    static fuzz::ScratchFile output("merge-output");
    static fuzz::ScratchFile again("merge-again");
    TMergeShard shard;
    shard.ResultsFile = part.Put(data, size);
    TMergeOutputs outputs;
    outputs.ResultsFile = output.Path();
    TMergeSummary once;
    try {
        once = MergeResults({shard}, outputs);
    } catch (const Error &) {
        return 0; // refused: what this harness checks is what is accepted
    }
    const std::vector<std::string> in = Lines(part.Path());
    const std::vector<std::string> out = Lines(output.Path());
    Require(in.size() == out.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < in.size(); ++i)
        differing += in[i] != out[i] ? 1 : 0;
    Require(differing <= 1); // only the count line may be spelt anew

    // The merged file is a part like any other, and merges to itself.
    TMergeShard merged;
    merged.ResultsFile = output.Path();
    TMergeOutputs againOutputs;
    againOutputs.ResultsFile = again.Path();
    Require(MergeResults({merged}, againOutputs).Targets == once.Targets);
    Require(ReadWholeFile(again.Path()) == ReadWholeFile(output.Path()));

    // Twice: one header (3, 12 or 13 lines), then the body twice.
    Require(MergeResults({merged, merged}, againOutputs).Targets == 2 * once.Targets);
    const std::vector<std::string> twice = Lines(again.Path());
    Require(twice.size() <= 2 * out.size());
    const std::size_t header = 2 * out.size() - twice.size();
    Require(header == 3 || header == 12 || header == 13);
    for (std::size_t i = header; i < out.size(); ++i)
        Require(twice[i] == out[i] && twice[i + out.size() - header] == out[i]);
    return 0;
}
