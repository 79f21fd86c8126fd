/*
 * Gives the tests shared plumbing: a temporary folder, a capture of a FILE stream, file and gzip
 * readers, a UEF chunk parser, and a way to run the built program and collect what it printed.
 * run_cassora quotes the program and each argument, sends standard output and error to files in a
 * fresh TempDir, waits for the child, and reads the files back. The Windows build starts the
 * process itself with inherited handles, the POSIX build goes through the shell with redirections,
 * and shell_quote follows the quoting rules of whichever side is built.
 */
#include "tests/test_support.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include "decoder/block_capture.h"
#include "decoder/frames.h"
#include "driver/command_line.h"
#include "sources/sound_source.h"
#include "sources/stop_signal.h"
#include "tape/converter.h"

namespace fs = std::filesystem;

TempDir::TempDir()
{
    std::random_device rd;
    for (;;) {
        fs::path p = fs::temp_directory_path() / ("cassora-test-" + std::to_string(rd()));
        // A name already taken returns false and the loop draws another; any other failure throws
        // out of the constructor.
        if (fs::create_directory(p)) {
            dir_ = p.string();
            return;
        }
    }
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error-code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(dir_, ec);
}

std::string TempDir::path(const std::string& name) const
{
    return (fs::path(dir_) / name).string();
}

std::string TempDir::write(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    const std::string p = path(name);
    // The path is returned whether or not the file could be opened and written.
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p;
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const
{
    return write(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// tmpfile gives an anonymous file that is removed when it is closed; stream() hands it to the code
// under test.
CapturedOutput::CapturedOutput() : file_(std::tmpfile()) {}

CapturedOutput::~CapturedOutput()
{
    if (file_)
        std::fclose(file_);
}

std::string CapturedOutput::text() const
{
    // Flushing first makes buffered writes reach the file, so ftell counts them all.
    std::fflush(file_);
    // After writing, the stream stands at its end, so its position is the number of bytes written
    // so far.
    const long end = std::ftell(file_);
    std::string result(static_cast<size_t>(end), '\0');
    std::rewind(file_);
    const size_t got = std::fread(result.data(), 1, result.size(), file_);
    result.resize(got);
    // Seeking back to the end lets later writes follow what was just read instead of overwriting
    // it from the start.
    std::fseek(file_, 0, SEEK_END);
    return result;
}

std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector, the same as an empty file.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

std::vector<uint8_t> gunzip_file(const std::string& path)
{
    std::vector<uint8_t> result;
    // zlib's gzopen also reads a file without a gzip header, passing its bytes through unchanged.
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in)
        return result;
    uint8_t buffer[65536];
    int got;
    // Reads in 64 KiB pieces until gzread returns 0 at the end or a negative count on error; bytes
    // read before an error are kept.
    while ((got = gzread(in, buffer, sizeof buffer)) > 0)
        result.insert(result.end(), buffer, buffer + got);
    gzclose(in);
    return result;
}

bool gzip_stream_whole(const std::string& path)
{
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in)
        return false;
    // gzdirect is true when the file has no gzip header and is being read as plain bytes.
    if (gzdirect(in)) {  // not compressed at all
        gzclose(in);
        return false;
    }
    uint8_t buffer[65536];
    int got;
    // The data is read only to reach the end, where zlib checks the trailer's checksum and length.
    while ((got = gzread(in, buffer, sizeof buffer)) > 0) {
    }
    // gzclose reports a stream cut short; a read error shows as a negative count.
    return gzclose(in) == Z_OK && got == 0;
}

std::vector<Chunk> parse_chunks(const std::vector<uint8_t>& image)
{
    std::vector<Chunk> chunks;
    // A too-short image is reported, and at = 12 then lies beyond its end, so no chunk is read.
    EXPECT_GE(image.size(), 12u) << "image shorter than its header";
    size_t at = 12;
    while (at < image.size()) {
        // Comparing the bytes that remain, rather than at + 6 against the size, cannot overflow.
        if (image.size() - at < 6) {
            ADD_FAILURE() << "chunk header cut short at " << at;
            break;
        }
        // Two bytes, low first: 10 01 gives id 0x0110.
        const uint16_t id = static_cast<uint16_t>(image[at] | image[at + 1] << 8);
        // Four bytes, low first: 02 00 00 00 gives length 2.
        const uint32_t length = static_cast<uint32_t>(image[at + 2]) | static_cast<uint32_t>(image[at + 3]) << 8 |
                                static_cast<uint32_t>(image[at + 4]) << 16 | static_cast<uint32_t>(image[at + 5]) << 24;
        at += 6;
        // A length reaching past the end fails the test and stops; the chunks read so far are
        // returned.
        if (image.size() - at < length) {
            ADD_FAILURE() << "chunk data cut short at " << at;
            break;
        }
        chunks.push_back({id, std::vector<uint8_t>(image.begin() + static_cast<long>(at),
                                                   image.begin() + static_cast<long>(at + length))});
        at += length;
    }
    return chunks;
}

std::string describe(const std::vector<Chunk>& chunks)
{
    std::ostringstream out;
    for (const Chunk& c : chunks) {
        char id[8];
        std::snprintf(id, sizeof id, "%04x", c.id);
        out << id << "[" << c.data.size() << "]";
        // Payloads of up to two bytes, such as tone lengths, are printed in hex, e.g. "0110[2] dc
        // 05"; longer ones show only their size.
        if (c.data.size() <= 2) {
            for (uint8_t b : c.data) {
                char hex[4];
                std::snprintf(hex, sizeof hex, " %02x", b);
                out << hex;
            }
        }
        out << "\n";
    }
    return out.str();
}

std::vector<uint8_t> le16(uint16_t value)
{
    // Low byte first: 2000 (0x07D0) gives D0 07.
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}

#ifdef _WIN32
// Windows: one command line, split into words by the program's C runtime, so
// quoting follows its rules (backslashes count only before a quote).
std::string shell_quote(const std::string& word)
{
    // A run of backslashes is held until the next character is known. Before a quote they are
    // doubled and one more escapes the quote, so a\"b becomes "a\\\"b". Elsewhere they are written
    // as they stand.
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

int run_shell(const std::string& command)
{
    // cmd.exe strips the outer quotes of a line that starts with one; an extra pair keeps the line whole.
    return std::system(("\"" + command + "\"").c_str());
}

namespace {
// A handle the child inherits: a file to create for writing, or the null device to read.
HANDLE inheritable(const std::string& path, bool write)
{
    // bInheritHandle TRUE lets the child receive the handle as one of its standard streams.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
}  // namespace

ProgramRun run_cassora(const std::vector<std::string>& args)
{
    TempDir dir;
    std::string command = shell_quote(CASSORA_BINARY);
    for (const std::string& a : args)
        command += " " + shell_quote(a);
    // exit_code stays -1 when the process could not be started or its exit code could not be read.
    ProgramRun run{-1, "", ""};
    {
        const HANDLE in = inheritable("NUL", false);
        const HANDLE out = inheritable(dir.path("out"), true);
        const HANDLE err = inheritable(dir.path("err"), true);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process{};
        // CreateProcessA needs a writable command buffer, hence command.data(); inheriting handles
        // (TRUE) is what passes the three files to the child.
        if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
            CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
            // Waiting for the child to end means the output files are complete before they are
            // read.
            WaitForSingleObject(process.hProcess, INFINITE);
            DWORD code = 0;
            if (GetExitCodeProcess(process.hProcess, &code))
                run.exit_code = static_cast<int>(code);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        } else {
            ADD_FAILURE() << "could not start " << command << " (error " << GetLastError() << ")";
        }
        // The parent closes its own copies before the files are read.
        for (HANDLE h : {in, out, err})
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
    }
    // The program writes its streams in binary mode: the bytes are the Linux ones.
    for (auto [file, text] : {std::pair{"out", &run.out}, std::pair{"err", &run.err}}) {
        const std::vector<uint8_t> bytes = read_file(dir.path(file));
        text->assign(bytes.begin(), bytes.end());
    }
    return run;
}
#else
std::string shell_quote(const std::string& word)
{
    // Single quotes keep every character literal. An embedded quote closes the quoting, adds an
    // escaped quote and reopens it, so it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

int run_shell(const std::string& command)
{
    // std::system returns -1 when no shell could be run.
    const int status = std::system(command.c_str());
    if (status == -1)
        return -1;
    // A normal exit gives its status; death by a signal gives 128 plus the signal number, as
    // shells report it, so signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ProgramRun run_cassora(const std::vector<std::string>& args)
{
    TempDir dir;
    std::string command = shell_quote(CASSORA_BINARY);
    for (const std::string& a : args)
        command += " " + shell_quote(a);
    // Standard input comes from /dev/null, so any read of it finds its end at once; output and
    // error go to files in the temporary folder.
    command += " </dev/null >" + shell_quote(dir.path("out")) + " 2>" + shell_quote(dir.path("err"));
    ProgramRun run;
    run.exit_code = run_shell(command);
    // The files are read before dir is destroyed at return, which would remove them.
    const std::vector<uint8_t> out = read_file(dir.path("out"));
    const std::vector<uint8_t> err = read_file(dir.path("err"));
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    return run;
}
#endif
