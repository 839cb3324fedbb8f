// The product table's rows: free energies and Tm written as "%.2f" writes
// them, whatever the value.
#include "engine/AmpliconTables.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

namespace quintrel {
namespace {

std::string Printf(double value) {
    char text[400];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

TEST(AmpliconTablesTest, RowsWriteEnergiesAndTmAsPrintfDoes) {
    // Halves exact in binary and not, the edges of the short way, signs and
    // zeros, and values no table should hold.
    std::vector<double> values = {0.0,     -0.0,    0.005,    -0.005,   0.125,  -0.125,  2.675,
                                  1.005,   -21.765, 99.995,   0.994999, 1e6,    -1e6,    999999.995,
                                  1.5e300, -4e-320, std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    std::mt19937_64 rng(5);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(std::uniform_real_distribution<double>(-60.0, 100.0)(rng));
        values.push_back(std::round(values.back() * 1000.0) / 1000.0); // halves of cents
    }
    for (std::size_t i = 0; i + 3 < values.size(); i += 2) {
        TProduct product;
        product.Start = 7;
        product.End = 300;
        product.Left.G = values[i];
        product.Right.G = values[i + 1];
        product.Left.Tm = values[i + 2];
        product.Right.Tm = values[i + 3];
        const std::string line = AmpliconTableLine("t.fa", "rec", "pair", product);
        // The Tm columns turn -0.0 into 0.0.
        const std::string expected = "t.fa\trec\tpair\t7\t300\t294\t0\t0\t" + Printf(values[i]) +
                                     "\t" + Printf(values[i + 1]) + "\t" +
                                     Printf(values[i + 2] + 0.0) + "\t" +
                                     Printf(values[i + 3] + 0.0);
        ASSERT_EQ(line, expected) << values[i] << " " << values[i + 1] << " " << values[i + 2]
                                  << " " << values[i + 3];
    }
}

} // namespace
} // namespace quintrel
