// oligo: enthalpy, entropy, free energy and melting temperature of one
// oligonucleotide under one thermodynamic model.
#include "cli/OligoParam.hpp"
#include "cli/OligoRun.hpp"
#include "text/Errors.hpp"
#include "text/OutputWriter.hpp"

#include <iostream>
#include <string>
#include <vector>

using namespace quintrel;

int main(int argc, char **argv) {
    quintrel::PrepareProcessForOutput();
    // Run without parameters, oligo prints its help and exits with 0, or with 1 if the help could
    // not be written.
    if (argc < 2) {
        ShowOligoHelp(std::cout);
        return std::cout.flush() ? 0 : 1;
    }
    try {
        // Everything after the program name is passed as strings. A usage fault exits with 2 and a
        // hint to run without parameters; any other Error exits with 1.
        RunOligo(ReadOligoParameters(std::vector<std::string>(argv + 1, argv + argc)), std::cout);
        std::cout.flush();
        return std::cout ? 0 : 1;
    } catch (const UsageError &e) {
        std::cerr << "oligo: " << e.what() << "\n(run oligo without parameters for help)\n";
        return 2;
    } catch (const Error &e) {
        std::cerr << "oligo: " << e.what() << '\n';
        return 1;
    }
}
