// sorvel -PLOTFILE end to end: the report and the table stay as without it,
// the heatmap is well-formed, and rendered by rsvg-convert its cells have the
// colours of the scale; a plot that cannot be written leaves no file.
#include "cli/CliRun.hpp"
#include "results/HeatmapPlot.hpp"
#include "results/ListReaders.hpp"
#include "results/ResultsParser.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef QUINTREL_TEST_HAVE_ZLIB
#include <zlib.h>
#endif

namespace quintrel {
namespace {

namespace fs = std::filesystem;
using testing::CliResult;
using testing::ReadText;

// Input files every run starts from; each PlotRun copies all of them into its own directory.
const fs::path kFixtures = fs::path(QUINTREL_TEST_DIR) / "cli" / "fixtures";
// Expected report and table outputs, compared byte for byte.
const fs::path kGolden = fs::path(QUINTREL_TEST_DIR) / "cli" / "golden";

// A scratch directory holding copies of the fixtures. Sorvel runs inside it, so relative names
// such as table.csv and map.svg are created there.
class PlotRun {
public:
    explicit PlotRun(const std::string &tag) : dir_(tag) {
        for (const auto &entry : fs::directory_iterator(kFixtures))
            fs::copy_file(entry.path(), dir_.Path() / entry.path().filename());
    }
    CliResult Run(const std::string &args) {
        return testing::RunProgram("sorvel", args, dir_.Path());
    }
    fs::path File(const std::string &name) const { return dir_.Path() / name; }

private:
    testing::ScratchDir dir_;
};

// Four pairs, so a test can add -SITESGLOBAL and still stay within five pairs before -PLOTFILE.
const std::string kArgs = "-KEFDATAFILE kef-compressed.txt -PROBEFILE probes.txt "
                          "-TARGETLIST targets.txt -GLOBALFILE table.csv";

// The shell runs the command with its output discarded, and only a zero exit status counts as
// available.
bool ToolAvailable(const char *command) {
    return std::system((std::string(command) + " >/dev/null 2>&1").c_str()) == 0;
}

struct Image {
    std::uint32_t width = 0, height = 0;
    // Always 4 bytes a pixel: DecodePng pads RGB images with an opaque alpha byte.
    std::vector<std::uint8_t> rgba; // row by row, 4 bytes a pixel

    // The alpha byte is ignored. For a 10-pixel-wide image, (x=2, y=1) starts at byte (1*10+2)*4 =
    // 48. The "#rrggbb" text is 7 characters plus NUL, which fits in 8.
    std::string Colour(int x, int y) const {
        const std::size_t at =
            (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", rgba[at], rgba[at + 1], rgba[at + 2]);
        return text;
    }
};

#ifdef QUINTREL_TEST_HAVE_ZLIB
// Reads four bytes, most significant first. The cast to uint8_t stops a negative char from
// sign-extending into the upper bits.
std::uint32_t BigEndian(const std::string &bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Just enough PNG for what rsvg-convert writes: 8-bit RGB or RGBA, not
// interlaced. Pixels come out as RGBA.
Image DecodePng(const std::string &png) {
    // The 8-byte PNG signature; chunks start right after it.
    if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        throw std::runtime_error("not a PNG");
    Image image;
    std::string idat;
    std::size_t channels = 4;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence the step of
    // 12 + length. The CRC is not checked, and the loop stops when fewer than 8 header bytes
    // remain.
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::uint32_t length = BigEndian(png, at);
        const std::string type = png.substr(at + 4, 4);
        if (type == "IHDR") {
            image.width = BigEndian(png, at + 8);
            image.height = BigEndian(png, at + 12);
            // IHDR data begins at at+8: width and height fill its first 8 bytes, then bit depth is
            // at at+16, colour type at at+17 (6 RGBA, 2 RGB) and interlace at at+20.
            channels = png[at + 17] == 6 ? 4 : 3;
            if (png[at + 16] != 8 || (png[at + 17] != 6 && png[at + 17] != 2) || png[at + 20] != 0)
                throw std::runtime_error("not 8-bit RGB(A) without interlace");
        } else if (type == "IDAT") {
            // One zlib stream may be split over several IDAT chunks, so their data is joined
            // before inflating.
            idat += png.substr(at + 8, length);
        }
        at += 12 + length;
    }
    const std::size_t stride = image.width * channels;
    // Each decompressed row starts with one filter-type byte, hence stride + 1 bytes a row.
    std::vector<std::uint8_t> raw((stride + 1) * image.height);
    uLongf size = raw.size();
    if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef *>(idat.data()), idat.size()) !=
        Z_OK)
        throw std::runtime_error("bad image data");
    std::vector<std::uint8_t> pixels(stride * image.height);
    for (std::size_t y = 0; y < image.height; ++y) {
        // The filter byte chooses how each byte is predicted from neighbours that are already
        // decoded.
        const std::uint8_t filter = raw[y * (stride + 1)];
        const std::uint8_t *in = &raw[y * (stride + 1) + 1];
        std::uint8_t *out = &pixels[y * stride];
        // The row above is taken from the decoded output. On the first row there is none, so b and
        // c read as 0.
        const std::uint8_t *up = y > 0 ? out - stride : nullptr;
        for (std::size_t x = 0; x < stride; ++x) {
            const std::size_t n = channels;
            // a is the same channel one pixel to the left (channels bytes back), b the byte above,
            // and c the byte above-left; each is 0 past an edge.
            const int a = x >= n ? out[x - n] : 0, b = up ? up[x] : 0,
                      c = up && x >= n ? up[x - n] : 0;
            int predicted = 0;
            switch (filter) {
            case 1:
                predicted = a;
                break;
            case 2:
                predicted = b;
                break;
            case 3:
                predicted = (a + b) / 2;
                break;
            case 4: {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                          pc = std::abs(p - c);
                // Paeth predictor: picks whichever of a, b, c is closest to a + b - c, with ties
                // going to a, then b. Filter 0 and any unknown type add nothing.
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            default:
                break;
            }
            // The sum wraps modulo 256 through the cast, as PNG's byte arithmetic requires.
            out[x] = static_cast<std::uint8_t>(in[x] + predicted);
        }
    }
    // Filled with 255, so an RGB image ends up with opaque alpha in the byte the copy below does
    // not touch.
    image.rgba.resize(std::size_t{4} * image.width * image.height, 255);
    for (std::size_t i = 0; i < std::size_t{image.width} * image.height; ++i)
        for (std::size_t k = 0; k < channels; ++k)
            image.rgba[i * 4 + k] = pixels[i * channels + k];
    return image;
}
#endif

TEST(SorvelPlot, LeavesReportAndTableAsWithoutIt) {
    PlotRun run("plot-same-output");
    const CliResult result = run.Run(kArgs + " -PLOTFILE map.svg");
    ASSERT_EQ(result.status, 0) << result.err;
    std::string expected = ReadText(kGolden / "match.out");
    const std::string echo = "-GLOBALFILE table.csv ... OK\n";
    // The only expected difference is one echo line placed right after the GLOBALFILE echo. The
    // rest of the report must match the golden output unchanged.
    expected.insert(expected.find(echo) + echo.size(), "-PLOTFILE map.svg ... OK\n");
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(ReadText(run.File("table.csv")), ReadText(kGolden / "table-match.csv"));
    EXPECT_TRUE(fs::exists(run.File("map.svg")));
}

// -PLOTFILE is read beside the five pairs the command line otherwise allows.
TEST(SorvelPlot, IsReadAsASixthPair) {
    PlotRun run("plot-sixth-pair");
    // With -SITESGLOBAL, the four pairs of kArgs become five, so a lower-case -plotfile is a sixth
    // pair. The sites golden table shows that -SITESGLOBAL still took effect.
    const CliResult result = run.Run(kArgs + " -SITESGLOBAL sites -plotfile map.svg");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("-plotfile map.svg ... OK\n"), std::string::npos);
    EXPECT_EQ(ReadText(run.File("table.csv")), ReadText(kGolden / "table-sites.csv"));
    EXPECT_TRUE(fs::exists(run.File("map.svg")));
}

TEST(SorvelPlot, RendersCellsInTheColoursOfTheScale) {
    // Without the external tools or zlib, the test is skipped rather than failed.
    if (!ToolAvailable("rsvg-convert --version") || !ToolAvailable("xmllint --version"))
        GTEST_SKIP() << "rsvg-convert (librsvg2-bin) or xmllint (libxml2-utils) missing";
#ifndef QUINTREL_TEST_HAVE_ZLIB
    GTEST_SKIP() << "zlib is needed to read the rendered PNG";
#else
    PlotRun run("plot-pixels");
    ASSERT_EQ(run.Run(kArgs + " -PLOTFILE map.svg").status, 0);
    const fs::path svg = run.File("map.svg"), png = run.File("map.png");
    // xmllint --noout exits 0 only when the SVG is well-formed XML.
    EXPECT_EQ(std::system(("xmllint --noout '" + svg.string() + "'").c_str()), 0);
    // The PNG is rendered at the SVG's own size; the width and height checks below depend on that.
    ASSERT_EQ(
        std::system(("rsvg-convert -o '" + png.string() + "' '" + svg.string() + "'").c_str()), 0);
    const Image image = DecodePng(ReadText(png));

    const TProbes probes = {"ACGTACGTAC", "GGGGCCCCAA", "", "XTTTTTTTTT", "EACGT"};
    // The map sorvel drew, made again the way sorvel makes it, for the geometry.
    TTableparameters params;
    params.KEFFileName = run.File("kef-compressed.txt").string();
    params.DNAListFileName = run.File("targets.txt").string();
    // Fills DNAFileList, whose size sets the number of map columns.
    ReadDNAList(params);
    THeatmap map = StartHeatmap(params.KEFFileName, probes, probes, params.DNAFileList->size());
    TGlobalTable table;
    std::ostringstream report;
    // Each site the parser finds is passed to map.Take, the same route the geometry is built from.
    ParseResults(params, table, probes, report,
                 [&map](std::size_t target, std::int32_t probe, const TSiteDesc &desc) {
                     map.Take(target, probe, desc);
                 });
    map.ColumnLabels = {">one_long_targe", ">two", ">three"};
    map.MismatchRule = HeatmapMismatchRule(params.KEFFileName);
    // Gives the picture size and each cell's centre. The rendered image must be exactly this size,
    // or the pixel lookups would miss the cells.
    const THeatmapLayout layout = LayoutHeatmap(map);
    EXPECT_EQ(image.width, static_cast<std::uint32_t>(layout.Width));
    EXPECT_EQ(image.height, static_cast<std::uint32_t>(layout.Height));
    struct Pixel {
        std::size_t row, column;
        const char *colour;
    } pixels[] = {
        {0, 0, "#440154"}, // perfect site
        {1, 0, "#fde725"}, // two mismatches, the run's maximum
        {0, 1, "#d9d9d9"}, // no site
        {2, 0, kHeatmapMarkerColour},
    };
    for (const Pixel &p : pixels) {
        // Left of the centred count, inside the cell's fill.
        const int x = layout.CentreX(p.column) - layout.CellWidth / 3;
        const int y = layout.CentreY(p.row);
        EXPECT_EQ(image.Colour(x, y), p.colour) << p.row << ',' << p.column;
    }
#endif
}

TEST(SorvelPlot, UnwritablePlotLeavesNoFileAndFailsTheRun) {
    PlotRun run("plot-unwritable");
    // The missing subdirectory makes the plot impossible to write.
    const CliResult result = run.Run(kArgs + " -PLOTFILE missing/map.svg");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("missing/map.svg"), std::string::npos) << result.err;
    // Sorvel must not create the directory, and the run must stop before printing its final
    // "Finished! ... " line.
    EXPECT_FALSE(fs::exists(run.File("missing")));
    EXPECT_EQ(result.out.find("Finished! ... "), std::string::npos);
}

// A FASTA probe file names the rows; kef made the results from the same file.
TEST(SorvelPlot, RowsCarryTheNamesOfAFastaProbeFile) {
    testing::ScratchDir dir("plot-named-rows");
    const auto write = [&](const std::string &name, const std::string &text) {
        std::FILE *f = std::fopen((dir.Path() / name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    };
    // Both probe sequences occur in this target, so kef finds a site for each. The second probe is
    // split over two FASTA lines and is read joined.
    write("target.fa",
          ">t1 a target\nGGGGAAGTTGATGCAGATCAATTAGGGGCCCCTTTTACCCATACCATACCCCCTCAAAA\n");
    write("targets.txt", "target.fa\n");
    write("probes.fa",
          ">first_probe\nAAGTTGATGCAGATCAATTA\n>second_probe\nTACCCATACC\nATACCCCCTC\n");
    // kef writes r.kef from the same probe file, so the result rows line up with the FASTA records
    // sorvel names.
    ASSERT_EQ(testing::RunProgram("kef",
                                  "-TARGETLIST targets.txt -PROBEFILE probes.fa -RESULTSFILE r.kef",
                                  dir.Path())
                  .status,
              0);
    const CliResult result = testing::RunProgram(
        "sorvel",
        "-KEFDATAFILE r.kef -PROBEFILE probes.fa -TARGETLIST targets.txt -GLOBALFILE t.csv "
        "-PLOTFILE map.svg",
        dir.Path());
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const std::string svg = ReadText(dir.Path() / "map.svg");
    // SVG text nodes sit between > and <, so these checks find the record names as labels and
    // confirm that no sequence is used as a label.
    EXPECT_NE(svg.find(">first_probe<"), std::string::npos);
    EXPECT_NE(svg.find(">second_probe<"), std::string::npos);
    EXPECT_EQ(svg.find(">AAGTTGATGCAGATCAATTA<"), std::string::npos);
    // The table keeps the sequences.
    EXPECT_NE(ReadText(dir.Path() / "t.csv").find("TACCCATACCATACCCCCTC,1,"), std::string::npos);
}

} // namespace
} // namespace quintrel
