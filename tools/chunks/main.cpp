// cassora-chunks: lists the chunks of UEF images, to see what a conversion
// wrote (and, with -x, for scripts to read it).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <zlib.h>

#include "driver/command_line.h"
#include "platform/system.h"
#include "tape/chunk_listing.h"
#include "uef/uef_image.h"

namespace {
// Of several images, the highest code of any is the exit code: the higher, the worse.
constexpr int kExitWhole = 0;
constexpr int kExitUsage = 1;
constexpr int kExitDamaged = 2;
constexpr int kExitBadBlock = 3;

constexpr const char* kStandardInput = "-";
constexpr const char* kHexOption = "-x";

constexpr const char kUsage[] =
    "usage: cassora-chunks [-x] <image.uef>...\n"
    "Lists the chunks of UEF images (gzip-compressed or plain), one a line; - reads standard input.\n"
    "\t-x prints id, length and the data in hexadecimal, for scripts\n"
    "\t--help shows this, --version the version\n";

// A wrong command line: what is wrong, when there is more to say than the usage, then the usage.
int usage(const std::string& problem = "")
{
    if (!problem.empty())
        std::fprintf(stderr, "cassora-chunks: %s\n", problem.c_str());
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

bool is_option(const char* word)
{
    return word[0] == '-' && std::strcmp(word, kStandardInput) != 0;
}

// Lists one image; its exit code. named: each image's lines follow its name, as of several.
int list_image(const char* name, bool hex, bool named)
{
    const bool from_input = std::strcmp(name, kStandardInput) == 0;
    const char* shown = from_input ? "(standard input)" : name;
    UefImage image;
    std::string problem;
    const bool whole = from_input ? read_uef_image(stdin, image, problem) : read_uef_image(name, image, problem);
    if (hex) {
        if (named)
            std::printf("%s:\n", shown);
        list_chunks_hex(image, stdout);
    } else if (whole || !image.chunks.empty()) {
        std::printf("%s: UEF %u.%u, %s, %zu chunks\n", shown, image.major_version, image.minor_version,
                    image.compressed ? "gzip-compressed" : "not compressed", image.chunks.size());
        list_chunks(image, stdout);
    }
    // What is wrong comes after the listing, on a terminal too.
    std::fflush(stdout);
    int code = kExitWhole;
    for (const std::string& block : blocks_failing_checks(image)) {
        std::fprintf(stderr, "cassora-chunks: %s: %s fails the block checks\n", shown, block.c_str());
        code = kExitBadBlock;
    }
    if (!whole) {
        std::fprintf(stderr, "cassora-chunks: %s: %s\n", shown, problem.c_str());
        code = std::max(code, kExitDamaged);
    }
    return code;
}
}  // namespace

int main(int argc, char** argv)
{
    use_binary_standard_streams();
    // Asked for anywhere on the line, as the program's own are.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return kExitWhole;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("cassora-chunks of %s, built with zlib %s\n", kVersionText, zlibVersion());
            return kExitWhole;
        }
    }
    const bool hex = argc > 1 && std::strcmp(argv[1], kHexOption) == 0;
    const int first = hex ? 2 : 1;
    for (int i = first; i < argc; ++i) {
        if (std::strcmp(argv[i], kHexOption) == 0)
            return usage("-x comes before the images");
        if (is_option(argv[i]))
            return usage(std::string("unknown option ") + argv[i] + " (an image whose name begins with - is named ./" +
                         argv[i] + ")");
    }
    if (first >= argc)
        return usage();

    int code = kExitWhole;
    for (int i = first; i < argc; ++i)
        code = std::max(code, list_image(argv[i], hex, argc - first > 1));
    return code;
}
