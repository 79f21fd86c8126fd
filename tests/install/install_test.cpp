// `cmake --install` of this build: into a prefix, and staged under DESTDIR
// as packagers do.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/install/install_layout.h"
#include "tests/support/case_names.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

struct Layout {
    const char* what;
    const char* destdir;  // a folder in the test folder; "": none
    const char* prefix;   // absolute, or a folder in the test folder
};
CASSORA_PRINT_ROW_AS_WHAT(Layout)

const Layout kLayouts[] = {
    {"into a prefix", "", "prefix"},
    {"staged under DESTDIR with the prefix /usr", "stage", "/usr"},
};

class Install : public ::testing::TestWithParam<Layout> {};

TEST_P(Install, PutsEveryFileInItsPlaceAndTheProgramRuns)
{
    const Layout& l = GetParam();
    TempDir dir;
    const std::string prefix = l.prefix[0] == '/' ? l.prefix : dir.path(l.prefix);
    // Where everything must land, alone: the prefix, or the prefix inside DESTDIR.
    const std::string top = *l.destdir ? dir.path(l.destdir) : prefix;
    const std::string root = *l.destdir ? top + prefix : prefix;
    const std::string root_in_top = *l.destdir ? prefix.substr(1) + "/" : "";
    const ProgramRun install = run_program("env", {std::string("DESTDIR=") + (*l.destdir ? top : ""), CASSORA_CMAKE,
                                                   "--install", CASSORA_BUILD_DIR, "--prefix", prefix});
    ASSERT_EQ(install.exit_code, 0) << install.out << install.err;

    std::set<std::string> expected;
    for (const std::string& f : kInstalledFiles)
        expected.insert(root_in_top + f);
    EXPECT_EQ(files_under(top), expected);
    EXPECT_EQ(read_text(root + "/share/doc/cassora/README.md"), read_text(CASSORA_SOURCE_DIR "/README.md"));
    EXPECT_EQ(read_text(root + "/share/doc/cassora/copyright"), read_text(CASSORA_SOURCE_DIR "/LICENSE"));
    EXPECT_EQ(read_file(root + "/share/doc/cassora/examples/tape.wav"),
              read_file(CASSORA_SOURCE_DIR "/examples/tape.wav"));
    const ProgramRun installed = run_program(root + "/bin/cassora", {"-h"});
    EXPECT_EQ(installed.exit_code, 0);
    EXPECT_EQ(installed.out, run_cassora({"-h"}).out);
}

INSTANTIATE_TEST_SUITE_P(Table, Install, ::testing::ValuesIn(kLayouts), NamedByWhat());

}  // namespace
