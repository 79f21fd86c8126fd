// The map as a browser draws it: headless chromium takes a screenshot of the
// picture, and each block drawn there shows its state's colour where the SVG
// puts it. The PNG is read here with zlib: eight bits a channel, RGB or RGBA.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "map/map_drawing.h"
#include "synth/raw_writer.h"
#include "synth/render_tape.h"
#include "tests/map_drawn.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/tape_maker.h"
#include "tests/support/temp_dir.h"

namespace {

struct Picture {
    uint32_t width = 0, height = 0, channels = 0;
    std::vector<uint8_t> pixels;  // rows of width * channels bytes

    // "#rrggbb" at x, y.
    std::string colour(uint32_t x, uint32_t y) const
    {
        char text[8];
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * channels];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", p[0], p[1], p[2]);
        return text;
    }
};

uint32_t big_endian(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

uint8_t paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The picture in a PNG file of 8-bit RGB or RGBA, not interlaced; empty on anything else.
Picture read_png(const std::vector<uint8_t>& file)
{
    Picture picture;
    std::vector<uint8_t> compressed;
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = big_endian(&file[at]);
        const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        const uint8_t* data = &file[at + 8];
        if (type == "IHDR") {
            picture.width = big_endian(data);
            picture.height = big_endian(data + 4);
            if (data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[12] != 0)
                return {};
            picture.channels = data[9] == 6 ? 4 : 3;
        } else if (type == "IDAT") {
            compressed.insert(compressed.end(), data, data + length);
        }
        at += 12 + length;
    }
    const size_t stride = static_cast<size_t>(picture.width) * picture.channels;
    std::vector<uint8_t> raw((stride + 1) * picture.height);
    uLongf size = static_cast<uLongf>(raw.size());
    if (picture.width == 0 || uncompress(raw.data(), &size, compressed.data(), compressed.size()) != Z_OK ||
        size != raw.size())
        return {};
    picture.pixels.resize(stride * picture.height);
    const size_t bpp = picture.channels;
    for (size_t y = 0; y < picture.height; ++y) {
        const uint8_t filter = raw[y * (stride + 1)];
        const uint8_t* in = &raw[y * (stride + 1) + 1];
        uint8_t* out = &picture.pixels[y * stride];
        const uint8_t* up = y > 0 ? out - stride : nullptr;
        for (size_t i = 0; i < stride; ++i) {
            const int a = i >= bpp ? out[i - bpp] : 0;
            const int b = up ? up[i] : 0;
            const int c = up && i >= bpp ? up[i - bpp] : 0;
            const int predicted = filter == 1   ? a
                                  : filter == 2 ? b
                                  : filter == 3 ? (a + b) / 2
                                  : filter == 4 ? paeth(a, b, c)
                                                : 0;
            out[i] = static_cast<uint8_t>(in[i] + predicted);
        }
    }
    return picture;
}

// Chromium's screenshot of the SVG at path, at its own size.
Picture screenshot(const TempDir& dir, const std::string& svg_path, const std::string& svg)
{
    const std::string width = attribute(svg.substr(svg.find("<svg ")), "width");
    const std::string height = attribute(svg.substr(svg.find("<svg ")), "height");
    if (width.empty() || height.empty())
        return {};
    const std::string png = dir.path("shot.png");
    const std::string command =
        "chromium --headless --no-sandbox --disable-gpu --hide-scrollbars "
        "--force-device-scale-factor=1 --window-size=" +
        width + "," + height + " --screenshot=" + shell_quote(png) + " " + shell_quote("file://" + svg_path) +
        " >/dev/null 2>&1";
    EXPECT_EQ(run_shell(command), 0) << command;
    return read_png(read_file(png));
}

// Each block's colour at the middle of its first piece, by state.
void expect_blocks_drawn(const std::string& svg, const Picture& picture, const std::vector<std::string>& states)
{
    std::vector<std::string> seen;
    for (const DrawnBlock& b : drawn_blocks(svg)) {
        const auto x = static_cast<uint32_t>(b.x + b.width / 2);
        const auto y = static_cast<uint32_t>(b.y + b.height / 2);
        ASSERT_LT(x, picture.width);
        ASSERT_LT(y, picture.height);
        EXPECT_EQ(picture.colour(x, y), b.fill) << b.state << " block at " << x << "," << y;
        seen.push_back(b.state);
    }
    for (const std::string& state : states)
        EXPECT_NE(std::find(seen.begin(), seen.end(), state), seen.end()) << state;
}

TEST(MapPicture, TheBrowserDrawsEachStateInItsColour)
{
    // The example's map, and one of a recording with every state, merged from two.
    TempDir dir;
    const std::string example = std::string(CASSORA_SOURCE_DIR) + "/examples/tape-map.svg";
    const std::string example_svg = read_text(example);
    const Picture shot = screenshot(dir, example, example_svg);
    ASSERT_GT(shot.width, 0u) << "no screenshot of " << example;
    expect_blocks_drawn(example_svg, shot, {"written"});
    // The background, and the legend's swatch of each state.
    EXPECT_EQ(shot.colour(5, 5), "#ffffff");
    for (MapState state :
         {MapState::kWritten, MapState::kSkipped, MapState::kRepaired, MapState::kDamaged, MapState::kMissing}) {
        bool found = false;
        for (uint32_t x = 0; x < shot.width && !found; ++x)
            found = shot.colour(x, 44) == map_state_colour(state);
        EXPECT_TRUE(found) << map_state_colour(state);
    }
}

TEST(MapPicture, EveryStateOfARecordingIsDrawnWhereTheSvgPutsIt)
{
    // FAULT 00, 01 read again, NEXT 00 damaged then whole; LAST 00 and 02 with 01 left out.
    std::vector<uint8_t> data(300, 0x5a);
    const std::vector<synth::Block> files = synth::layout_tape(
        {{"FAULT", 0x1900, 0x1900, data}, {"NEXT", 0, 0, {1, 2, 3}}, {"LAST", 0, 0, std::vector<uint8_t>(600, 0xa5)}});
    std::vector<synth::Block> tape = {files[0], files[1], files[1], files[2], files[2], files[3], files[5]};
    tape[3].bytes.at(12) ^= 0x10;
    TempDir dir;
    const std::string raw = dir.write("tape.raw", TestTape{tape, small_tape().signal}.raw());
    const ProgramRun run = run_cassora({"-i", raw, "-o", dir.path("tape.uef"), "-m", dir.path("map.svg")});
    ASSERT_EQ(run.exit_code, 7) << run.err;
    const std::string svg = read_text(dir.path("map.svg"));
    const Picture shot = screenshot(dir, dir.path("map.svg"), svg);
    ASSERT_GT(shot.width, 0u);
    expect_blocks_drawn(svg, shot, {"written", "skipped", "damaged", "missing"});
}

}  // namespace
