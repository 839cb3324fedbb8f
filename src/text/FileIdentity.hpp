// Whether an output of a run would land on one of its inputs or on another
// of its outputs. Renaming a finished output over its input would lose the
// input with status 0, so runs check their paths before anything is read in
// full or written.
#pragma once

#include <string>
#include <vector>

namespace quintrel {

// A path with what it is to the run ("probe file"), for messages.
struct TRunFile {
    std::string Role;
    std::string Path;
};

// Whether two paths name one file: the same device and inode when both exist
// (so links, hard or symbolic, are seen through), otherwise the same place
// once the folders and links on the way are resolved.
bool SameFile(const std::string &A, const std::string &B);

// IoError naming the output and the file it would replace when an output
// names an input or an output named before it. Empty paths are skipped, and
// so is an output that exists and is not a regular file (a FIFO or device is
// written directly and replaces nothing).
void RefuseOutputsOverInputs(const std::vector<TRunFile> &Outputs,
                             const std::vector<TRunFile> &Inputs);

} // namespace quintrel
