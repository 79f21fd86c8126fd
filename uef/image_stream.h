#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// An image file's bytes, inflated when it is a gzip stream, read as far as
// they go: a stream cut short or damaged still gives every byte that
// inflates before the fault, so that what it holds can be shown.

struct ImageStream {
    std::vector<uint8_t> bytes;  // the image's bytes, inflated when compressed
    bool compressed = false;     // a gzip stream rather than plain bytes
    bool whole = false;          // read to its end: for a gzip stream, its trailer checked
    std::string problem;         // when not whole: what stopped the reading, and where
};

// Reads in to its end: gzip-compressed when it begins with gzip's magic bytes
// (members one after another; bytes after a member that begin no other are
// ignored, as gzip readers do), plain otherwise.
ImageStream read_image_stream(FILE* in);
