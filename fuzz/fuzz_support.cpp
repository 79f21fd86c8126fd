#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <list>
#include <string>
#include <unistd.h>

namespace {
// A list: the paths handed out must stay where they are as more are added.
std::list<std::string>& scratch_files()
{
    static std::list<std::string> files;
    return files;
}

void remove_scratch_files()
{
    for (const std::string& f : scratch_files())
        unlink(f.c_str());
}
}  // namespace

const char* scratch_path(const char* tag)
{
    if (scratch_files().empty())
        std::atexit(remove_scratch_files);
    // The pid keeps parallel fuzzing jobs off each other's files.
    const char* dir = std::getenv("TMPDIR");
    scratch_files().push_back(std::string(dir && *dir ? dir : "/tmp") + "/cassora-fuzz-" + std::to_string(getpid()) +
                              "-" + tag);
    return scratch_files().back().c_str();
}

bool write_file(const char* path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

bool file_exists(const char* path)
{
    return access(path, F_OK) == 0;
}

FILE* null_output()
{
    static FILE* out = std::fopen("/dev/null", "w");
    return out;
}

void check_failed(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::fflush(stderr);
    __builtin_trap();
}
