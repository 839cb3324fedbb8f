// sorvel's heatmap: per probe and target the fewest mismatches and the number
// of sites, taken from the results parser as it reads, and the SVG writer. The picture is sized
// from the table so that a large run (thousands of probes, hundreds of targets) stays a few
// megabytes: the cells of one colour are one path of short horizontal strokes, and the counts of
// one row are one text element with a position per character.
#include "results/HeatmapPlot.hpp"

#include "results/ResultsParser.hpp"
#include "results/SiteRecord.hpp"
#include "text/Errors.hpp"
#include "text/OutputWriter.hpp"
#include "text/TextFile.hpp"
#include "text/TextUtils.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string_view>

namespace quintrel {

// Every row flagged in MarkerRows is painted this colour in the grid and in the legend, whatever
// its mismatches.
const char *const kHeatmapMarkerColour = "#f4a582";

// The maximum starts at 0, so cells with a negative MinMis never raise it, and a map with no rows
// gives 0. Marker rows are skipped by the inner loop's condition, so their mismatches do not
// stretch the colour scale.
std::int32_t THeatmap::MaxMismatches() const {
    std::int32_t max = 0;
    const std::size_t columns = ColumnLabels.size();
    for (std::size_t r = 0; r < RowLabels.size(); ++r)
        for (std::size_t c = 0; c < columns && !MarkerRows[r]; ++c)
            max = std::max(max, At(r, c).MinMis);
    return max;
}

// Each label starts as its probe. A non-empty name at the same index replaces it, and names past
// the last probe are ignored.
std::vector<std::string> HeatmapRowLabels(const TProbes &Probes,
                                          const std::vector<std::string> &Names) {
    std::vector<std::string> labels(Probes);
    for (std::size_t p = 0; p < labels.size() && p < Names.size(); ++p)
        if (!Names[p].empty())
            labels[p] = Names[p];
    return labels;
}

// --- Reading ------------------------------------------------------------

namespace {

constexpr std::size_t kBoxHeaderLines = 13;
constexpr std::string_view kRuleLabel = "# Mismatches =";

} // namespace

// Only the detailed format records the rule. The scan reads at most kBoxHeaderLines lines and
// stops at the first one that is empty or does not start with '#'. It returns the trimmed text
// after the label.
std::string HeatmapMismatchRule(const std::string &KEFFileName) {
    if (!VerifyNewFormat(KEFFileName))
        return "not recorded in the detailed form of the results file";
    LineReader reader(KEFFileName);
    std::string_view line;
    for (std::size_t i = 0; i < kBoxHeaderLines && reader.Next(line); ++i) {
        if (line.empty() || line[0] != '#')
            break;
        if (line.starts_with(kRuleLabel))
            return std::string(TrimBlanks(line.substr(kRuleLabel.size())));
    }
    return "none (the run wrote no sites)";
}

// Only non-empty probes get a row, numbered in probe order. RowOfProbe maps each probe index to
// its row, or to kNoRow, so Take can find a cell from the parser's probe index.
THeatmap StartHeatmap(const std::string &KEFFileName, const TProbes &Probes,
                      const std::vector<std::string> &RowLabels, std::size_t Targets) {
    THeatmap map;
    map.ResultsName = std::filesystem::path(KEFFileName).filename().string();
    map.ColumnLabels.assign(Targets, std::string());
    map.RowOfProbe.assign(Probes.size(), THeatmap::kNoRow);
    for (std::size_t p = 0; p < Probes.size(); ++p) {
        if (Probes[p].empty())
            continue;
        map.RowOfProbe[p] = map.RowLabels.size();
        map.RowLabels.push_back(p < RowLabels.size() ? RowLabels[p] : Probes[p]);
        // Probes[p][0] is safe here because empty probes were skipped above.
        map.MarkerRows.push_back(Probes[p][0] == 'X' || Probes[p][0] == 'E');
    }
    // Cells are stored row-major: row r, target t lies at r * Targets + t, which is the index Take
    // writes.
    map.Cells.assign(map.RowLabels.size() * Targets, THeatmapCell{});
    return map;
}

// A probe or target outside the map is ignored rather than written.
void THeatmap::Take(std::size_t Target, std::int32_t Probe, const TSiteDesc &Desc) {
    // The parser has matched the probe against the list; an empty probe has no row.
    if (Probe < 0 || static_cast<std::size_t>(Probe) >= RowOfProbe.size() ||
        RowOfProbe[static_cast<std::size_t>(Probe)] == kNoRow || Target >= ColumnLabels.size())
        return;
    // As in the global table, a later line for the same cell replaces it.
    Cells[RowOfProbe[static_cast<std::size_t>(Probe)] * ColumnLabels.size() + Target] = {
        Desc.MinMis, Desc.Ocurr};
}

// --- Picture ------------------------------------------------------------

namespace {

// Pitch of a cell and the coloured part inside it; the rest is a white gap.
constexpr int kCellWidth = 22;
constexpr int kCellHeight = 16;
constexpr int kFillWidth = 20;
constexpr int kFillHeight = 14;
constexpr int kMargin = 10;
constexpr int kTitleBlock = 52; // two title lines
constexpr int kLabelGap = 6;    // between a label and the grid
// Monospace glyphs advance 0.6 em, and 11 * 0.6 gives kLabelChar.
constexpr int kLabelFont = 11;  // labels, monospace: 0.6 em a character
constexpr double kLabelChar = 6.6;
constexpr int kCountFont = 10; // counts in the cells
// With a fill 20 wide, Counts fits (20 - 2) / 6 = 3 digits in a cell.
constexpr int kCountDigit = 6; // advance of a digit at kCountFont
constexpr int kTitleFont = 14;
constexpr double kTitleChar = 8.8; // bold monospace at 14
constexpr int kLegendGap = 24;
constexpr int kLegendWidth = 170;
constexpr int kLegendPitch = 18;
constexpr std::int32_t kLegendMaxSteps = 16;
constexpr const char *kNoSiteColour = "#d9d9d9";

// Viridis, from dark (0 mismatches: the strongest binding) to light; even
// steps in lightness, and readable by the colour-blind and in grey.
constexpr std::array<std::array<int, 3>, 9> kScale = {{{68, 1, 84},
                                                       {71, 45, 123},
                                                       {59, 82, 139},
                                                       {44, 114, 142},
                                                       {33, 145, 140},
                                                       {40, 174, 128},
                                                       {94, 201, 98},
                                                       {173, 220, 48},
                                                       {253, 231, 37}}};

// MinMis is clamped to MaxMis before dividing: 2 of 4 gives 0.5, and 7 of 4 gives 1. A maximum of
// 0 puts every cell at the dark end.
double ScalePosition(std::int32_t MinMis, std::int32_t MaxMis) {
    return MaxMis > 0 ? static_cast<double>(std::min(MinMis, MaxMis)) / MaxMis : 0.0;
}

// 24 bytes hold any long in decimal with its sign.
void AppendInt(std::string &out, long value) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end.ptr);
}

// Decodes one UTF-8 character at `text[i]`; 0 for a malformed one.
std::size_t Utf8Length(std::string_view text, std::size_t i, char32_t &code) {
    // i must be below text.size(), because the lead byte is read without a check.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // The lead byte fixes the length. Continuation bytes (0x80 to 0xBF), the overlong leads 0xC0
    // and 0xC1, and leads from 0xF5 up are rejected.
    std::size_t length = lead < 0x80                   ? 1
                         : lead >= 0xC2 && lead < 0xE0 ? 2
                         : lead >= 0xE0 && lead < 0xF0 ? 3
                         : lead >= 0xF0 && lead < 0xF5 ? 4
                                                       : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    // The mask keeps the payload bits of the lead byte: 0x1F for 2 bytes, 0x0F for 3 and 0x07 for
    // 4.
    code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, which fall below the least code of their length, are rejected, as are codes
    // beyond U+10FFFF and UTF-16 surrogates.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// `text` as XML character data; returns the number of characters shown.
std::size_t AppendEscaped(std::string &out, std::string_view text) {
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size(); ++shown) {
        char32_t code = 0;
        const std::size_t length = Utf8Length(text, i, code);
        // Control characters below U+0020 (tab and newline too) and U+FFFE and U+FFFF cannot
        // appear in XML text, so each becomes U+FFFD. A malformed sequence is skipped one byte at
        // a time, so each bad byte shows as one replacement.
        const bool allowed = length > 0 && code >= 0x20 && code != 0xFFFE && code != 0xFFFF;
        if (!allowed) {
            out += "\xEF\xBF\xBD"; // U+FFFD
            i += length > 0 ? length : 1;
            continue;
        }
        switch (code) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return shown;
}

// Characters are counted exactly as AppendEscaped draws them, so widths match the picture: "a<b"
// counts 3, not the 6 bytes of its escaped form.
std::size_t Characters(std::string_view text) {
    std::string scratch;
    return AppendEscaped(scratch, text);
}

std::size_t WidestLabel(const std::vector<std::string> &labels) {
    std::size_t widest = 0;
    for (const std::string &label : labels)
        widest = std::max(widest, Characters(label));
    return widest;
}

// The width is rounded up so text never overruns its room: 10 characters at 6.6 give 66.
int TextWidth(std::size_t characters, double perCharacter) {
    return static_cast<int>(std::ceil(static_cast<double>(characters) * perCharacter));
}

std::string FontSize(int size) {
    return " font-size=\"" + std::to_string(size) + '"';
}

std::string TitleLine(const THeatmap &Map) {
    return "Fewest mismatches per probe and target: " + Map.ResultsName;
}

std::string RuleLine(const THeatmap &Map) {
    return "Mismatch rule: " + Map.MismatchRule;
}

// The mismatch values the legend shows: all of them up to a few, else an
// even ladder from 0 to the maximum.
std::vector<std::int32_t> LegendValues(std::int32_t maxMis) {
    std::vector<std::int32_t> values;
    const std::int32_t steps = std::min(maxMis, kLegendMaxSteps - 1);
    for (std::int32_t k = 0; k <= steps; ++k) {
        const std::int32_t value =
            steps == 0
                ? 0
                : static_cast<std::int32_t>(std::lround(static_cast<double>(k) * maxMis / steps));
        if (values.empty() || values.back() != value)
            values.push_back(value);
    }
    return values;
}

// For maxMis = 3 there are 4 values, giving (4 + 2) * 18 + 5 * 18 = 198.
int LegendHeight(std::int32_t maxMis) {
    // Heading, the values, no site, marker, a gap and three lines of note.
    return (static_cast<int>(LegendValues(maxMis).size()) + 2) * kLegendPitch + 5 * kLegendPitch;
}

} // namespace

// A negative MinMis means no site and gets the grey. Otherwise the position is spread over the 8
// gaps between the 9 scale colours, and the two neighbours are blended linearly. For 1 of 4, at =
// 2 and part = 0, so the third colour is used as it is. At the top, at = 8 and low is clamped to 7
// with part = 1, which keeps low + 1 in range.
std::string HeatmapColour(std::int32_t MinMis, std::int32_t MaxMis) {
    if (MinMis < 0)
        return kNoSiteColour;
    const double at = ScalePosition(MinMis, MaxMis) * (kScale.size() - 1);
    const std::size_t low = std::min(static_cast<std::size_t>(at), kScale.size() - 2);
    const double part = at - static_cast<double>(low);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string colour = "#";
    for (std::size_t c = 0; c < 3; ++c) {
        const int value = static_cast<int>(
            std::lround(kScale[low][c] + part * (kScale[low + 1][c] - kScale[low][c])));
        // Each channel blends two values between 0 and 255, so two hex digits always suffice.
        colour += kHex[value >> 4];
        colour += kHex[value & 15];
    }
    return colour;
}

// Column labels are drawn rotated, so their width sets the height above the grid. For example, row
// labels of 20 characters give GridLeft = 10 + 132 + 6 = 148. The picture is as wide as the grid
// plus the legend, or the title if wider, and as tall as the grid or the legend, whichever ends
// lower.
THeatmapLayout LayoutHeatmap(const THeatmap &Map) {
    THeatmapLayout layout;
    layout.CellWidth = kCellWidth;
    layout.CellHeight = kCellHeight;
    layout.GridLeft = kMargin + TextWidth(WidestLabel(Map.RowLabels), kLabelChar) + kLabelGap;
    layout.GridTop = kTitleBlock + TextWidth(WidestLabel(Map.ColumnLabels), kLabelChar) + kLabelGap;
    const int gridRight = layout.GridLeft + static_cast<int>(Map.ColumnLabels.size()) * kCellWidth;
    const int gridBottom = layout.GridTop + static_cast<int>(Map.RowLabels.size()) * kCellHeight;
    const int titleWidth =
        TextWidth(std::max(Characters(TitleLine(Map)), Characters(RuleLine(Map))), kTitleChar);
    layout.Width = std::max(gridRight + kLegendGap + kLegendWidth, kMargin + titleWidth) + kMargin;
    layout.Height =
        std::max(gridBottom, layout.GridTop + LegendHeight(Map.MaxMismatches())) + kMargin;
    return layout;
}

namespace {

// The sections are appended in the order Document calls them, so later ones are painted over
// earlier ones, and the counts lie on top of the cell colours.
class SvgWriter {
public:
    explicit SvgWriter(const THeatmap &map) : map_(map), layout_(LayoutHeatmap(map)) {}
    std::string Document();

private:
    void Header();
    void Cells();
    void Counts();
    void Labels();
    void Legend();
    void Text(int x, int y, std::string_view text, std::string_view attributes = {});
    bool DarkCell(std::int32_t minMis) const {
        return minMis >= 0 && ScalePosition(minMis, max_) < 0.6;
    }

    const THeatmap &map_;
    THeatmapLayout layout_;
    // This initializer reads map_, which is declared above and so is already set.
    std::int32_t max_ = map_.MaxMismatches();
    std::string out_;
};

// out_ is moved out at the end, and HeatmapSvg uses each writer for a single call.
std::string SvgWriter::Document() {
    // About 25 bytes a cell at most; reserving avoids regrowing a large string.
    out_.reserve(4096 + map_.Cells.size() * 25);
    Header();
    Cells();
    Counts();
    Labels();
    Legend();
    out_ += "</svg>\n";
    return std::move(out_);
}

// `attributes` is appended raw, so it must begin with a space, as FontSize's text does.
void SvgWriter::Text(int x, int y, std::string_view text, std::string_view attributes) {
    out_ += "<text x=\"";
    AppendInt(out_, x);
    out_ += "\" y=\"";
    AppendInt(out_, y);
    out_ += '"';
    out_ += attributes;
    out_ += '>';
    AppendEscaped(out_, text);
    out_ += "</text>\n";
}

// The size and viewBox are equal, so one user unit is one pixel. A white rectangle under
// everything gives the picture an opaque background.
void SvgWriter::Header() {
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
    AppendInt(out_, layout_.Width);
    out_ += "\" height=\"";
    AppendInt(out_, layout_.Height);
    out_ += "\" viewBox=\"0 0 ";
    AppendInt(out_, layout_.Width);
    out_ += ' ';
    AppendInt(out_, layout_.Height);
    out_ += "\" font-family=\"monospace\">\n<title>";
    AppendEscaped(out_, TitleLine(map_));
    out_ += "</title>\n<rect width=\"";
    AppendInt(out_, layout_.Width);
    out_ += "\" height=\"";
    AppendInt(out_, layout_.Height);
    out_ += "\" fill=\"#ffffff\"/>\n";
    Text(kMargin, 24, TitleLine(map_), FontSize(kTitleFont) + " font-weight=\"bold\"");
    Text(kMargin, 42, RuleLine(map_), FontSize(kLabelFont));
}

// One path per colour; each cell is a horizontal stroke as thick as the cell,
// written relative to the end of the previous one.
void SvgWriter::Cells() {
    const std::size_t columns = map_.ColumnLabels.size();
    struct Pen {
        std::string d;
        int x = 0, y = 0;
    };
    // One pen per mismatch value, then no site, then marker rows.
    std::vector<Pen> pens(static_cast<std::size_t>(max_) + 3);
    const std::size_t noSite = pens.size() - 2, marker = pens.size() - 1;
    for (std::size_t r = 0; r < map_.RowLabels.size(); ++r) {
        const int y = layout_.GridTop + static_cast<int>(r) * kCellHeight + kCellHeight / 2;
        for (std::size_t c = 0; c < columns; ++c) {
            const std::int32_t minMis = map_.At(r, c).MinMis;
            // No site is tested first, so a marker row's cell without a site is grey, not the
            // marker colour.
            Pen &pen = pens[minMis < 0           ? noSite
                            : map_.MarkerRows[r] ? marker
                                                 : static_cast<std::size_t>(minMis)];
            // The cell's x is offset by (22 - 20) / 2 = 1, and y is the row's centre, so a stroke
            // 14 wide leaves white gaps of 2 between cells.
            const int x =
                layout_.GridLeft + static_cast<int>(c) * kCellWidth + (kCellWidth - kFillWidth) / 2;
            // Only a pen's first stroke is absolute. Cells at x 149 and 171 on one row give "M149
            // y h20m2 0h20", since the previous stroke ended at 169.
            const bool first = pen.d.empty();
            pen.d += first ? 'M' : 'm';
            AppendInt(pen.d, first ? x : x - pen.x);
            pen.d += ' ';
            AppendInt(pen.d, first ? y : y - pen.y);
            pen.d += 'h';
            AppendInt(pen.d, kFillWidth);
            pen.x = x + kFillWidth;
            pen.y = y;
        }
    }
    out_ += "<g fill=\"none\" stroke-width=\"";
    AppendInt(out_, kFillHeight);
    out_ += "\">\n";
    for (std::size_t k = 0; k < pens.size(); ++k) {
        if (pens[k].d.empty())
            continue;
        out_ += "<path stroke=\"";
        out_ += k == marker   ? std::string(kHeatmapMarkerColour)
                : k == noSite ? HeatmapColour(-1, max_)
                              : HeatmapColour(static_cast<std::int32_t>(k), max_);
        out_ += "\" d=\"";
        out_ += pens[k].d;
        out_ += "\"/>\n";
    }
    out_ += "</g>\n";
}

// The site counts of a row: one text element per text colour, one centred
// span per cell.
void SvgWriter::Counts() {
    // Counts longer than kMaxDigits are left out rather than spilling over the cell.
    constexpr std::size_t kMaxDigits = (kFillWidth - 2) / kCountDigit;
    out_ += "<g" + FontSize(kCountFont) + " text-anchor=\"middle\">\n";
    std::string spans[2];
    char buffer[16];
    for (std::size_t r = 0; r < map_.RowLabels.size(); ++r) {
        spans[0].clear();
        spans[1].clear();
        for (std::size_t c = 0; c < map_.ColumnLabels.size(); ++c) {
            const THeatmapCell &cell = map_.At(r, c);
            if (cell.MinMis < 0)
                continue;
            const std::to_chars_result end =
                std::to_chars(buffer, buffer + sizeof buffer, cell.Sites);
            if (static_cast<std::size_t>(end.ptr - buffer) > kMaxDigits)
                continue;
            // Spans over dark cells go to the white text element (index 0). Marker rows and light
            // cells take the default fill.
            std::string &span = spans[!map_.MarkerRows[r] && DarkCell(cell.MinMis) ? 0 : 1];
            span += "<tspan x=\"";
            AppendInt(span, layout_.CentreX(c));
            span += "\">";
            span.append(buffer, end.ptr);
            span += "</tspan>";
        }
        // A baseline 12 below the row's top puts 10-unit digits inside a row 16 high.
        const int y = layout_.GridTop + static_cast<int>(r) * kCellHeight + 12;
        for (int k = 0; k < 2; ++k) {
            if (spans[k].empty())
                continue;
            // The text element has no x; each tspan sets its own x and is centred there by the
            // group's text-anchor.
            out_ += k == 0 ? "<text fill=\"#ffffff\" y=\"" : "<text y=\"";
            AppendInt(out_, y);
            out_ += "\">" + spans[k] + "</text>\n";
        }
    }
    out_ += "</g>\n";
}

void SvgWriter::Labels() {
    out_ += "<g" + FontSize(kLabelFont) + " text-anchor=\"end\">\n";
    for (std::size_t r = 0; r < map_.RowLabels.size(); ++r)
        Text(layout_.GridLeft - kLabelGap, layout_.CentreY(r) + 4, map_.RowLabels[r]);
    out_ += "</g>\n<g" + FontSize(kLabelFont) + ">\n";
    // Turned a quarter counter-clockwise, reading upwards from just above the
    // grid; the baseline sits right of the column centre so the glyphs centre on it.
    for (std::size_t c = 0; c < map_.ColumnLabels.size(); ++c) {
        out_ += "<text transform=\"translate(";
        AppendInt(out_, layout_.CentreX(c) + 4);
        out_ += ' ';
        AppendInt(out_, layout_.GridTop - kLabelGap);
        out_ += ") rotate(-90)\">";
        AppendEscaped(out_, map_.ColumnLabels[c]);
        out_ += "</text>\n";
    }
    out_ += "</g>\n";
}

void SvgWriter::Legend() {
    // The legend starts kLegendGap right of the grid's last column, level with the grid's top.
    const int x =
        layout_.GridLeft + static_cast<int>(map_.ColumnLabels.size()) * kCellWidth + kLegendGap;
    int y = layout_.GridTop;
    out_ += "<g" + FontSize(kLabelFont) + ">\n";
    Text(x, y + 11, "Fewest mismatches");
    y += kLegendPitch;
    const auto swatch = [&](const std::string &colour, const std::string &label) {
        out_ += "<rect x=\"";
        AppendInt(out_, x);
        out_ += "\" y=\"";
        AppendInt(out_, y);
        // The swatches are as large as a cell's coloured fill (20 by 14), so they match the grid.
        out_ += "\" width=\"20\" height=\"14\" fill=\"" + colour + "\"/>\n";
        Text(x + 28, y + 11, label);
        y += kLegendPitch;
    };
    for (std::int32_t value : LegendValues(max_))
        swatch(HeatmapColour(value, max_), std::to_string(value));
    swatch(HeatmapColour(-1, max_), "no site");
    swatch(kHeatmapMarkerColour, "marker probe");
    // Half a pitch separates the swatches from the note below them.
    y += kLegendPitch / 2;
    Text(x, y + 11, "Number in a cell:");
    Text(x, y + 11 + kLegendPitch, "sites of the probe");
    Text(x, y + 11 + 2 * kLegendPitch, "in the target");
    out_ += "</g>\n";
}

} // namespace

std::string HeatmapSvg(const THeatmap &Map) {
    return SvgWriter(Map).Document();
}

void SaveHeatmapPlot(const std::string &FileName, const THeatmap &Map) {
    // The whole SVG is built in memory before the file is opened, written and committed.
    const std::string svg = HeatmapSvg(Map);
    OutputWriter file(FileName);
    file.Write(svg);
    file.Commit();
}

} // namespace quintrel
