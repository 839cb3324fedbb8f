// The records of a target as a search takes them, one after the other: from
// a file read whole, or from a database still being read on a thread of its
// own (TRecordStream), whose records are taken as soon as they are complete.
#pragma once

#include "sequence/SequenceFile.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string_view>

namespace quintrel {

class TTargetRecords {
public:
    explicit TTargetRecords(const TSequenceFile &File)
        : FFile(&File), FComplete(File.Records.size()), FFinished(true) {}
    // Records of a stream, once Attach has named it; Progress is to be its
    // progress call.
    TTargetRecords() = default;
    void Attach(const TRecordStream &Stream) { FStream = &Stream; }
    void Progress(std::size_t Complete, bool Finished) {
        {
            std::lock_guard lock(FMutex);
            FComplete = Complete;
            FFinished = Finished;
        }
        FChanged.notify_all();
    }

    // Whether there is a record `Index`: waits until it is complete or the
    // reading has ended.
    bool Has(std::size_t Index) {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [&] { return FComplete > Index || FFinished; });
        return Index < FComplete;
    }
    // Whether all are known from the start (a file read whole), and how many.
    bool Whole() const { return FFile != nullptr; }
    std::size_t WholeCount() const { return FFile != nullptr ? FFile->Records.size() : 0; }

    // A record Has has told of, and its bases.
    const TSequenceRecord &Record(std::size_t Index) const {
        return FFile != nullptr ? FFile->Records[Index] : FStream->Record(Index);
    }
    std::string_view Bases(const TSequenceRecord &Record) const {
        return FFile != nullptr ? FFile->RecordBases(Record) : FStream->Bases(Record);
    }
    // The part of a stream's text up to the end of record `Index`: what a
    // progress line tells of a database.
    double Through(std::size_t Index) const {
        if (FStream == nullptr || FStream->TextSize() == 0)
            return 0.0;
        const TSequenceRecord &record = FStream->Record(Index);
        return std::min(1.0, static_cast<double>(record.Start + record.Length) /
                                 static_cast<double>(FStream->TextSize()));
    }

private:
    const TSequenceFile *FFile = nullptr;
    const TRecordStream *FStream = nullptr;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::size_t FComplete = 0;
    bool FFinished = false;
};

} // namespace quintrel
