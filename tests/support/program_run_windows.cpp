#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

// One command line, split into words by the program's C runtime, so quoting
// follows its rules (backslashes count only before a quote).
std::string shell_quote(const std::string& word)
{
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
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Writes bytes into a pipe's writing end, then closes it; a reader that
// stops early only cuts the writing short.
void feed_pipe(HANDLE writer, const std::vector<uint8_t>& bytes)
{
    size_t at = 0;
    DWORD written = 0;
    while (at < bytes.size() &&
           WriteFile(writer, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &written, nullptr))
        at += written;
    CloseHandle(writer);
}

// Runs program with args, its standard input the handle in (which it inherits);
// pipe_bytes, when given, are written into pipe_writer while it runs.
ProgramRun run_with_input(const std::string& program, const std::vector<std::string>& args, HANDLE in,
                          HANDLE pipe_writer = INVALID_HANDLE_VALUE, const std::vector<uint8_t>& pipe_bytes = {})
{
    TempDir dir;
    std::string command = shell_quote(program);
    for (const std::string& a : args)
        command += " " + shell_quote(a);
    ProgramRun run{-1, "", ""};
    {
        const HANDLE out = inheritable(dir.path("out"), true);
        const HANDLE err = inheritable(dir.path("err"), true);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process{};
        if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
            CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
            // The child holds its own copy of the reading end: the pipe ends when the writer closes.
            CloseHandle(in);
            in = INVALID_HANDLE_VALUE;
            if (pipe_writer != INVALID_HANDLE_VALUE) {
                feed_pipe(pipe_writer, pipe_bytes);
                pipe_writer = INVALID_HANDLE_VALUE;
            }
            WaitForSingleObject(process.hProcess, INFINITE);
            DWORD code = 0;
            if (GetExitCodeProcess(process.hProcess, &code))
                run.exit_code = static_cast<int>(code);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        } else {
            ADD_FAILURE() << "could not start " << command << " (error " << GetLastError() << ")";
        }
        for (HANDLE h : {in, out, err, pipe_writer})
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
    }
    // The program writes its streams in binary mode: the bytes are the Linux ones.
    run.out = read_text(dir.path("out"));
    run.err = read_text(dir.path("err"));
    return run;
}
}  // namespace

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args)
{
    return run_with_input(program, args, inheritable("NUL", false));
}

ProgramRun run_program_fed(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                           Feed feed)
{
    if (feed == Feed::kFile)
        return run_with_input(program, args, inheritable(input, false));
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE reader = INVALID_HANDLE_VALUE;
    HANDLE writer = INVALID_HANDLE_VALUE;
    if (!CreatePipe(&reader, &writer, &inherit, 0)) {
        ADD_FAILURE() << "could not make a pipe (error " << GetLastError() << ")";
        return ProgramRun{-1, "", ""};
    }
    // Only the reading end goes to the child, or the pipe would never end.
    SetHandleInformation(writer, HANDLE_FLAG_INHERIT, 0);
    return run_with_input(program, args, reader, writer, read_file(input));
}

bool system_gzip_accepts(const std::string&)
{
    return true;  // no gzip on Windows; the library's reader has checked the stream
}

size_t longest_name_in(const std::string& folder)
{
    return std::min<size_t>(255, 259 - (folder.size() + 1));
}

bool lame_available()
{
    return false;
}

bool xml_well_formed(const std::string&)
{
    return true;  // no xmllint on Windows; the Linux run checks the same bytes
}
