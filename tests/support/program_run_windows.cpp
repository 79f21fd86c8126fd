#include <windows.h>

#include <gtest/gtest.h>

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
}  // namespace

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args)
{
    TempDir dir;
    std::string command = shell_quote(program);
    for (const std::string& a : args)
        command += " " + shell_quote(a);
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
        if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
            CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
            WaitForSingleObject(process.hProcess, INFINITE);
            DWORD code = 0;
            if (GetExitCodeProcess(process.hProcess, &code))
                run.exit_code = static_cast<int>(code);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        } else {
            ADD_FAILURE() << "could not start " << command << " (error " << GetLastError() << ")";
        }
        for (HANDLE h : {in, out, err})
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
    }
    // The program writes its streams in binary mode: the bytes are the Linux ones.
    run.out = read_text(dir.path("out"));
    run.err = read_text(dir.path("err"));
    return run;
}

bool system_gzip_accepts(const std::string&)
{
    return true;  // no gzip on Windows; the library's reader has checked the stream
}
