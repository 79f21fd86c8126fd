// cassora-chunks: lists the chunks of a UEF image, to see what a conversion
// wrote (and, with -x, for scripts to read it).
#include <cstdio>
#include <cstring>
#include <string>

#include "sources/platform.h"
#include "tape/chunk_listing.h"
#include "uef/uef_image.h"

namespace {
constexpr int kExitWhole = 0;
constexpr int kExitUsage = 1;
constexpr int kExitDamaged = 2;

int usage()
{
    std::fputs(
        "usage: cassora-chunks [-x] <image.uef>\n"
        "Lists the chunks of a UEF image (gzip-compressed or plain), one a line.\n"
        "\t-x prints id, length and the data in hexadecimal, for scripts\n",
        stderr);
    return kExitUsage;
}
}  // namespace

int main(int argc, char** argv)
{
    use_binary_standard_streams();
    const bool hex = argc == 3 && std::strcmp(argv[1], "-x") == 0;
    if (argc != (hex ? 3 : 2) || argv[argc - 1][0] == '-')
        return usage();
    const char* path = argv[argc - 1];

    UefImage image;
    std::string problem;
    const bool whole = read_uef_image(path, image, problem);
    if (hex) {
        list_chunks_hex(image, stdout);
    } else if (whole || !image.chunks.empty()) {
        std::printf("%s: UEF %u.%u, %s, %zu chunks\n", path, image.major_version, image.minor_version,
                    image.compressed ? "gzip-compressed" : "not compressed", image.chunks.size());
        list_chunks(image, stdout);
    }
    if (!whole) {
        std::fprintf(stderr, "cassora-chunks: %s: %s\n", path, problem.c_str());
        return kExitDamaged;
    }
    return kExitWhole;
}
