/*
 * Runs programs through the system shell on POSIX. Every word is quoted, standard input is
 * redirected, and standard output and error go to files in a temporary folder that are read back
 * after the run.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

std::string shell_quote(const std::string& word)
{
    // Each single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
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
    const int status = std::system(command.c_str());
    if (status == -1)
        return -1;
    // A death by a signal is reported as 128 plus the signal number, as shells do; -1 means system
    // could not run the shell.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

namespace {
// Runs program with args, its standard input from the shell words before and after it.
ProgramRun run_with_input(const std::string& before, const std::string& program, const std::vector<std::string>& args,
                          const std::string& after)
{
    TempDir dir;
    std::string command = before + shell_quote(program);
    for (const std::string& a : args)
        command += " " + shell_quote(a);
    // after comes right behind the arguments and before the output redirections, so it can carry
    // the input redirection.
    command += after + " >" + shell_quote(dir.path("out")) + " 2>" + shell_quote(dir.path("err"));
    ProgramRun run;
    run.exit_code = run_shell(command);
    run.out = read_text(dir.path("out"));
    run.err = read_text(dir.path("err"));
    return run;
}
}  // namespace

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args)
{
    return run_with_input("", program, args, " </dev/null");
}

ProgramRun run_program_fed(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                           Feed feed)
{
    if (feed == Feed::kPipe)
        return run_with_input("cat " + shell_quote(input) + " | ", program, args, "");
    return run_with_input("", program, args, " <" + shell_quote(input));
}

bool system_gzip_accepts(const std::string& path)
{
    // gzip -t only tests the file, and an exit code of 0 means the stream is whole.
    return run_shell("gzip -t " + shell_quote(path)) == 0;
}

size_t longest_name_in(const std::string& folder)
{
    // The limit is asked of the file system that holds folder, not taken as a fixed number.
    return static_cast<size_t>(pathconf(folder.c_str(), _PC_NAME_MAX));
}

bool lame_available()
{
    return true;  // the test profile installs it; a test that finds none says so
}

bool xml_well_formed(const std::string& path)
{
    return run_shell("xmllint --noout " + shell_quote(path)) == 0;
}
