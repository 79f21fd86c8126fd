/*
 * Turns a RunMap into SVG text by appending to one Canvas. svg_body picks one Scale for every
 * recording from the longest one, then lays each recording out as a row of time lines kLinePitch
 * pixels apart. It draws the title and legend, then for each row the signal, axis, names and
 * blocks, in that order, so later shapes paint over earlier ones. each_piece is the one place a
 * stretch of tenths is split across lines, and both the carrier and the blocks use it. map_svg and
 * map_html wrap the same body, so the two forms show the same drawing.
 */
#include "map/map_drawing.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "map/map_text.h"
#include "tape/tape_report.h"

namespace {
constexpr int kMargin = 20;
// At 120 seconds a line, 10 tenths a second and one pixel a tenth, a line is 1200 pixels wide and
// the picture 1240.
constexpr int kLineWidth = kSecondsPerLine * kTenthsPerSecond * kPixelsPerTenth;
constexpr int kWidth = kLineWidth + 2 * kMargin;
constexpr int kCharWidth = 7;  // a generous guess at the width of a character, to keep names apart

// The bands of a time line, from its top.
constexpr int kNameRows[] = {10, 21};  // baselines of the file names, in two rows that take turns
constexpr int kBlocksTop = 25;
constexpr int kBlocksHeight = 20;
constexpr int kMissingTop = 47;
constexpr int kMissingHeight = 6;
constexpr int kCarrierTop = 55;  // a strip of its own: a noisy input's peak would hide it
constexpr int kCarrierHeight = 4;
constexpr int kSignalTop = 60;
constexpr int kSignalHeight = 15;
constexpr int kAxis = 75;
constexpr int kTickLength = 3;
constexpr int kTimeBaseline = 87;
constexpr int kLinePitch = 95;
constexpr int kPeakFull = 128;  // the peak of a full-scale sample

constexpr int kTitleBaseline = 26;
constexpr int kLegendTop = 38;
constexpr int kSwatch = 12;
constexpr int kFirstRow = 80;   // the first recording's heading
constexpr int kRowHeading = 8;  // from a heading's baseline to its first line
constexpr int kRowGap = 22;     // from a row's last line to the next heading

constexpr char kBackground[] = "#ffffff";
constexpr char kText[] = "#212529";
constexpr char kAxisColour[] = "#868e96";
constexpr char kCarrierColour[] = "#ffe8a3";
constexpr char kLevelColour[] = "#495057";

// The legend's order, listing every one of the kMapStates states once.
constexpr MapState kStates[kMapStates] = {MapState::kWritten, MapState::kSkipped, MapState::kRepaired,
                                          MapState::kDamaged, MapState::kMissing};

std::string num(int64_t n)
{
    return std::to_string(n);
}

// kWritten's word is empty, so its class name is given here; every other state uses its own word.
const char* state_class(MapState state)
{
    return state == MapState::kWritten ? "written" : map_state_word(state);
}

// The default case covers kMissing.
const char* legend_word(MapState state)
{
    switch (state) {
    case MapState::kWritten:
        return "written";
    case MapState::kSkipped:
        return "read again, skipped";
    case MapState::kRepaired:
        return "repaired";
    case MapState::kDamaged:
        return "damaged";
    default:
        return "missing (where it must lie)";
    }
}

// "m:ss" for a whole number of seconds.
std::string minutes(int64_t seconds)
{
    // Pads the seconds to two digits: 65 gives "1:05" and 135 gives "2:15".
    const std::string ss = num(seconds % 60);
    return num(seconds / 60) + ":" + (ss.size() < 2 ? "0" : "") + ss;
}

// "2.1 s" for tenths.
std::string duration(int64_t tenths)
{
    // 21 tenths gives "2.1 s".
    return num(tenths / 10) + "." + num(tenths % 10) + " s";
}

// How many pixels a tenth takes: a run short enough for one line is drawn
// larger, so that a short recording fills the line; with its time marks.
struct Scale {
    int pixels;         // per tenth of a second
    int tick_seconds;   // between time marks
    int label_seconds;  // between the times written under them
};
// Tried from the largest; svg_body takes the first whose pixels times the longest length fits in
// 1200. A 10 s run (100 tenths) takes 10 pixels a tenth, since 100 × 10 = 1000. The last entry is
// used for anything longer than 600 tenths.
constexpr Scale kScales[] = {{10, 1, 5}, {5, 2, 10}, {2, 5, 15}, {kPixelsPerTenth, 10, 30}};

// Append-only SVG text: text() escapes its words, while rect() writes only numbers and the
// caller's fill and adds no line break.
struct Canvas {
    std::string out;

    void rect(int64_t x, int64_t y, int64_t width, int64_t height, const char* fill = nullptr)
    {
        out += "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(width) + "\" height=\"" + num(height) +
               "\"" + (fill ? std::string(" fill=\"") + fill + "\"" : "") + "/>";
    }
    void text(int64_t x, int64_t y, const std::string& words, const char* extra = "")
    {
        out += "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\"" + extra + ">" + xml_escaped(words) + "</text>\n";
    }
};

// Where a recording's lines begin, and how many it has.
struct RowLayout {
    int64_t top;
    int64_t lines;
    int64_t tenths;  // its length
    Scale scale;
    // 1200 pixels divided by the scale gives 120, 240, 600 or 1200 tenths a line.
    int64_t line_tenths() const { return kLineWidth / scale.pixels; }
};

// The longer of the tenths with a peak and the last block's end, so a block past the sampled
// signal still gets room. It is at least 1, so every row has a line.
int64_t length_in_tenths(const RecordingMap& recording)
{
    auto tenths = static_cast<int64_t>(recording.signal.peaks().size());
    for (const MapBlock& b : recording.blocks)
        tenths = std::max(tenths, whole_tenths(b.end_seconds));
    return std::max<int64_t>(tenths, 1);
}

int64_t line_top(const RowLayout& row, int64_t line)
{
    return row.top + line * kLinePitch;
}

// Calls draw(line, x, width) for each piece of the stretch from tenth begin to end, line by line.
template <typename Draw>
void each_piece(const RowLayout& row, int64_t begin, int64_t end, Draw draw)
{
    const int64_t span = row.line_tenths();
    // A block that begins and ends in the same tenth is still drawn one tenth wide.
    end = std::max(end, begin + 1);
    for (int64_t line = begin / span; line * span < end; ++line) {
        const int64_t from = std::max(begin, line * span);
        const int64_t to = std::min(end, (line + 1) * span);
        draw(line, kMargin + (from - line * span) * row.scale.pixels, (to - from) * row.scale.pixels);
    }
}

std::string tooltip(const MapBlock& b)
{
    const std::string word = map_state_word(b.state);
    // A written block's word is empty, so it is shown as ": written".
    std::string text = map_block_title(b) + (word.empty() ? ": written" : " " + word);
    // A missing block has no position or bytes of its own: only where it must lie, given by
    // read_by.
    if (b.state == MapState::kMissing)
        return text + ": " + b.read_by;
    // Measured in rounded tenths, the same as the drawn width, so the tooltip and the bar agree.
    const int64_t tenths = whole_tenths(b.end_seconds) - whole_tenths(b.seconds);
    text += "\n" + recording_position(b.seconds) + " to " + recording_position(b.end_seconds) + " (" +
            duration(tenths) + "), " + num(static_cast<int64_t>(b.bytes)) + " bytes";
    if (!b.read_by.empty())
        text += "\n" + b.read_by;
    return text;
}

void draw_axis(Canvas& c, const RowLayout& row)
{
    const Scale& scale = row.scale;
    const int64_t span = row.line_tenths();
    for (int64_t line = 0; line < row.lines; ++line) {
        const int64_t top = line_top(row, line);
        // Every line spans the full width except the last, which stops at the recording's length.
        const int64_t tenths = std::min<int64_t>(span, row.tenths - line * span);
        c.rect(kMargin, top + kAxis, tenths * scale.pixels, 1, kAxisColour);
        for (int64_t s = 0; s * kTenthsPerSecond <= tenths; s += scale.tick_seconds) {
            const int64_t x = kMargin + s * kTenthsPerSecond * scale.pixels;
            const bool labelled = s % scale.label_seconds == 0;
            c.rect(x, top + kAxis, 1, kTickLength + (labelled ? 2 : 0), kAxisColour);
            if (labelled)
                c.text(x, top + kTimeBaseline, minutes(line * span / kTenthsPerSecond + s),
                       s == 0 ? "" : " text-anchor=\"middle\"");
        }
    }
}

void draw_signal(Canvas& c, const RowLayout& row, const SignalTrack& signal)
{
    const std::vector<bool>& carrier = signal.carrier();
    c.out += "<g class=\"carrier\" fill=\"" + std::string(kCarrierColour) + "\">\n";
    // Each run of consecutive carrier tenths becomes one rect per line it crosses.
    for (size_t t = 0; t < carrier.size();) {
        if (!carrier[t]) {
            ++t;
            continue;
        }
        size_t end = t;
        while (end < carrier.size() && carrier[end])
            ++end;
        each_piece(row, static_cast<int64_t>(t), static_cast<int64_t>(end),
                   [&](int64_t line, int64_t x, int64_t width) {
                       c.rect(x, line_top(row, line) + kCarrierTop, width, kCarrierHeight);
                   });
        c.out += "\n";
        t = end;
    }
    c.out += "</g>\n";
    // The peak of each tenth as a filled outline, a line at a time.
    const std::vector<uint8_t>& peaks = signal.peaks();
    const int64_t span = row.line_tenths();
    // One filled path per line, rising to each peak's height and stepping right.
    for (int64_t line = 0; line * span < static_cast<int64_t>(peaks.size()); ++line) {
        const int64_t base = line_top(row, line) + kSignalTop + kSignalHeight;
        std::string path = "M" + num(kMargin) + " " + num(base);
        const auto end = std::min<int64_t>(static_cast<int64_t>(peaks.size()), (line + 1) * span);
        for (int64_t t = line * span; t < end;) {
            const uint8_t peak = peaks[static_cast<size_t>(t)];
            int64_t run = 1;
            // Equal neighbouring peaks merge into one horizontal step, which keeps the path short.
            while (t + run < end && peaks[static_cast<size_t>(t + run)] == peak)
                ++run;
            // Scales 0..128 to 0..15 pixels, rounded: a peak of 64 gives (960 + 64) / 128 = 8, and
            // a peak of 128 gives 15.
            path += "V" + num(base - (peak * kSignalHeight + kPeakFull / 2) / kPeakFull) + "h" +
                    num(run * row.scale.pixels);
            t += run;
        }
        // The path drops back to the baseline and closes, so the outline is filled down to the
        // axis.
        c.out += "<path class=\"level\" fill=\"" + std::string(kLevelColour) + "\" d=\"" + path + "V" + num(base) +
                 "Z\"/>\n";
    }
}

void draw_blocks(Canvas& c, const RowLayout& row, const RecordingMap& recording)
{
    for (const MapBlock& b : recording.blocks) {
        // One group per block, so the pieces on several lines share its fill and one tooltip.
        c.out += "<g class=\"block " + std::string(state_class(b.state)) + "\" fill=\"" + map_state_colour(b.state) +
                 "\"><title>" + xml_escaped(tooltip(b)) + "</title>";
        // Missing blocks go in the thinner strip below the blocks.
        const int64_t top = b.state == MapState::kMissing ? kMissingTop : kBlocksTop;
        const int64_t height = b.state == MapState::kMissing ? kMissingHeight : kBlocksHeight;
        each_piece(row, whole_tenths(b.seconds), whole_tenths(b.end_seconds),
                   [&](int64_t line, int64_t x, int64_t width) {
                       c.rect(x, line_top(row, line) + top, width, height);
                   });
        c.out += "</g>\n";
    }
}

// Each file's name over its blocks: over the first of each run of blocks of one name.
void draw_names(Canvas& c, const RowLayout& row, const RecordingMap& recording)
{
    std::string previous;
    int64_t row_end[2] = {INT64_MIN, INT64_MIN};
    int64_t current_line = -1;
    for (const MapBlock& b : recording.blocks) {
        // Missing blocks are skipped without changing previous, so they never break a file's run.
        if (b.state == MapState::kMissing)
            continue;
        // An unnamed block keeps the previous name, so the same name after unnamed blocks is not
        // written again.
        if (b.name.empty() || b.name == previous) {
            previous = b.name.empty() ? previous : b.name;
            continue;
        }
        previous = b.name;
        const int64_t tenth = whole_tenths(b.seconds);
        const int64_t line = tenth / row.line_tenths();
        // x starts over on a new line, so the two rows' ends from the line before no longer apply.
        if (line != current_line) {
            row_end[0] = row_end[1] = INT64_MIN;
            current_line = line;
        }
        const int64_t x = kMargin + (tenth - line * row.line_tenths()) * row.scale.pixels;
        const std::string shown = map_shown_name(b.name);
        // Takes the upper row if its last name ends by x, else the lower row if that one is clear,
        // else the upper row anyway. For "GAME" at x 20, row 0 ends at 20 + 28 + 7 = 55: a name at
        // 60 goes on row 0, one at 40 on row 1.
        const int r = x >= row_end[0] ? 0 : x >= row_end[1] ? 1 : 0;
        row_end[r] = x + static_cast<int64_t>(shown.size()) * kCharWidth + kCharWidth;
        c.text(x, line_top(row, line) + kNameRows[r], shown);
    }
}

void draw_legend(Canvas& c)
{
    int64_t x = kMargin;
    const auto item = [&](const char* colour, const char* word) {
        c.rect(x, kLegendTop, kSwatch, kSwatch, colour);
        c.text(x + kSwatch + 4, kLegendTop + kSwatch - 2, word);
        // Moves past the swatch, a 4-pixel gap, the estimated width of the word and 14 more before
        // the next item.
        x += kSwatch + 4 + static_cast<int64_t>(std::string(word).size()) * kCharWidth + 14;
    };
    c.out += "<g class=\"legend\">\n";
    for (MapState state : kStates)
        item(map_state_colour(state), legend_word(state));
    item(kCarrierColour, "carrier tone");
    item(kLevelColour, "input peak");
    c.out += "</g>\n";
}

std::string title_of(const RunMap& map)
{
    std::string names;
    for (size_t i = 0; i < map.recordings.size(); ++i)
        names += (i == 0 ? "" : ", ") + map_shown_name(last_path_part(map.recordings[i].name));
    // Only each path's last part is used, so the title does not depend on the folders.
    return "Map of " + names + " into " + map_shown_name(last_path_part(map.image)) + ": " + map.outcome;
}

std::string svg_body(const RunMap& map)
{
    int64_t longest = 1;
    for (const RecordingMap& recording : map.recordings)
        longest = std::max(longest, length_in_tenths(recording));
    // Falls back to the last scale when even the smallest does not fit.
    Scale scale = kScales[std::size(kScales) - 1];
    for (const Scale& s : kScales) {
        if (longest * s.pixels <= kLineWidth) {
            scale = s;
            break;
        }
    }
    std::vector<RowLayout> rows;
    int64_t y = kFirstRow;
    for (const RecordingMap& recording : map.recordings) {
        // One scale for all recordings, so a second means the same width in every row.
        RowLayout row{y + kRowHeading, 0, length_in_tenths(recording), scale};
        // Rounded up: 1300 tenths at 1200 a line take 2 lines.
        row.lines = (row.tenths + row.line_tenths() - 1) / row.line_tenths();
        rows.push_back(row);
        // The next recording's heading goes after this row's lines and the gap, and the last y
        // becomes the picture's height.
        y += kRowHeading + row.lines * kLinePitch + kRowGap;
    }
    const int64_t height = y;
    Canvas c;
    c.out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(kWidth) + "\" height=\"" + num(height) +
            "\" viewBox=\"0 0 " + num(kWidth) + " " + num(height) +
            "\" font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"11\" fill=\"" + kText + "\">\n";
    c.out += "<title>" + xml_escaped(title_of(map)) + "</title>\n";
    c.rect(0, 0, kWidth, height, kBackground);
    c.out += "\n";
    c.text(kMargin, kTitleBaseline, title_of(map), " font-size=\"15\" font-weight=\"bold\"");
    draw_legend(c);
    for (size_t i = 0; i < map.recordings.size(); ++i) {
        const RecordingMap& recording = map.recordings[i];
        const RowLayout& row = rows[i];
        c.out += "<g class=\"recording\">\n";
        // The numbering appears only when the run has more than one recording.
        std::string heading = map.recordings.size() > 1 ? "Recording " + num(static_cast<int64_t>(i + 1)) + " of " +
                                                              num(static_cast<int64_t>(map.recordings.size())) + ": "
                                                        : "";
        heading += map_shown_name(last_path_part(recording.name)) + " (" +
                   recording_position(recording.signal.seconds()) + ")";
        c.text(kMargin, row.top - kRowHeading, heading, " font-weight=\"bold\"");
        // Signal before blocks and names, so that they are painted over it.
        draw_signal(c, row, recording.signal);
        draw_axis(c, row);
        draw_names(c, row, recording);
        draw_blocks(c, row, recording);
        c.out += "</g>\n";
    }
    c.out += "</svg>\n";
    return c.out;
}
}  // namespace

const char* map_state_colour(MapState state)
{
    switch (state) {
    case MapState::kWritten:
        return "#2f9e44";
    case MapState::kSkipped:
        return "#74a9cf";
    case MapState::kRepaired:
        return "#f08c00";
    case MapState::kDamaged:
        return "#e03131";
    default:
        // The default case covers kMissing.
        return "#ae3ec9";
    }
}

std::string map_svg(const RunMap& map)
{
    // Only the standalone file gets the XML declaration; the HTML page embeds the bare body.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + svg_body(map);
}

std::string map_html(const RunMap& map)
{
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           xml_escaped(title_of(map)) + "</title>\n</head>\n<body style=\"margin:0;background:" + kBackground +
           "\">\n" + svg_body(map) + "</body>\n</html>\n";
}
