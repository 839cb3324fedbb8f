// Entry of the results parser: runs the sequence and turns its end into the
// exit status (0 table written, 1 data or file error, 2 command-line error).
#include "cli/SorvelRun.hpp"
#include "results/ResultsParser.hpp"
#include "text/Errors.hpp"
#include "text/OutputWriter.hpp"

#include <cstdio>
#include <exception>
#include <iostream>
#include <new>

namespace {
constexpr int kExitDone = 0;
constexpr int kExitDataError = 1;
constexpr int kExitCommandLine = 2;

// Flushes standard output first so the lines written so far precede the error line, then gives the
// data-error status.
int ReportError(const char *what) {
    std::cout.flush();
    std::cerr << "sorvel: " << what << '\n';
    return kExitDataError;
}
} // namespace

int main(int argc, char *argv[]) {
    quintrel::PrepareProcessForOutput();
    std::ios::sync_with_stdio(false);
    int status = kExitDone;
    try {
        quintrel::TRunEnd end = quintrel::RunSorvel(argc, argv, std::cout);
        // Any end of RunSorvel other than Finished is treated as a command-line end, status 2.
        status = end == quintrel::TRunEnd::Finished ? kExitDone : kExitCommandLine;
    } catch (const quintrel::ParseStop &stop) {
        // A ParseStop carries lines of its own, which are printed to standard output before its
        // message; the status is 1.
        for (const std::string &line : stop.Lines())
            std::cout << line << '\n';
        status = ReportError(stop.what());
    } catch (const quintrel::UsageError &e) {
        // A usage fault is reported in the same form as the others, but its status is 2 rather
        // than the 1 that ReportError returns.
        ReportError(e.what());
        status = kExitCommandLine;
    } catch (const quintrel::Error &e) {
        status = ReportError(e.what());
    } catch (const std::bad_alloc &) {
        status = ReportError("out of memory");
    } catch (const std::exception &e) {
        status = ReportError(e.what());
    }
    // A write failure on standard output overrides any status with 1, since the table or messages
    // may be incomplete.
    std::cout.flush();
    if (!std::cout) {
        std::fputs("sorvel: cannot write to standard output\n", stderr);
        return kExitDataError;
    }
    return status;
}
