// The Debian package that `cpack -G DEB` makes of this build: its name, its
// control fields, its files, and the programs run from the unpacked files.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "tests/install/install_layout.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

// The value of a field of dpkg-deb -I's output, "" when it is not there.
std::string control_field(const std::string& info, const std::string& name)
{
    for (const std::string& line : split_lines(info))
        if (line.rfind(" " + name + ": ", 0) == 0)
            return line.substr(name.size() + 3);
    return "";
}

// True when a Depends value names package, with or without a version.
bool depends_on(const std::string& depends, const std::string& package)
{
    size_t start = 0;
    while (start < depends.size()) {
        const size_t end = std::min(depends.find(',', start), depends.size());
        const size_t name = depends.find_first_not_of(' ', start);
        if (name < end && depends.compare(name, package.size(), package) == 0 &&
            (name + package.size() == end || depends[name + package.size()] == ' '))
            return true;
        start = end + 1;
    }
    return false;
}

// Everything in one test: making the package is what takes the time.
TEST(DebianPackage, HoldsTheInstalledFilesAndItsProgramsRun)
{
    TempDir dir;
    const ProgramRun pack = run_program(CASSORA_CPACK, {"--config", CASSORA_BUILD_DIR "/CPackConfig.cmake", "-G", "DEB",
                                                        "-B", dir.path("out")});
    ASSERT_EQ(pack.exit_code, 0) << pack.out << pack.err;
    const ProgramRun arch = run_program("dpkg", {"--print-architecture"});
    ASSERT_EQ(arch.exit_code, 0);
    const std::string deb = dir.path("out/cassora_" + program_version() + "_" + split_lines(arch.out).at(0) + ".deb");
    ASSERT_TRUE(file_exists(deb)) << "no " << deb << "; cpack said:\n" << pack.out;

    const ProgramRun info = run_program(CASSORA_DPKG_DEB, {"-I", deb});
    ASSERT_EQ(info.exit_code, 0) << info.err;
    EXPECT_EQ(control_field(info.out, "Package"), "cassora");
    EXPECT_EQ(control_field(info.out, "Version"), program_version());
    EXPECT_EQ(control_field(info.out, "Maintainer"), "Cassora developers");
    EXPECT_NE(control_field(info.out, "Description"), "");
    // Computed from the programs: zlib and libsndfile always, ALSA with live capture through it.
    const std::string depends = control_field(info.out, "Depends");
    EXPECT_TRUE(depends_on(depends, "zlib1g")) << depends;
    EXPECT_TRUE(depends_on(depends, "libsndfile1")) << depends;
    EXPECT_EQ(depends_on(depends, "libasound2"), std::string(CASSORA_CAPTURE_BACKEND) == "alsa") << depends;

    const std::string root = dir.path("root");
    const ProgramRun unpack = run_program(CASSORA_DPKG_DEB, {"-x", deb, root});
    ASSERT_EQ(unpack.exit_code, 0) << unpack.err;
    std::set<std::string> expected;
    for (const std::string& f : kInstalledFiles)
        expected.insert("usr/" + f);
    EXPECT_EQ(files_under(root), expected);
    EXPECT_EQ(read_text(root + "/usr/share/doc/cassora/copyright"), read_text(CASSORA_SOURCE_DIR "/LICENSE"));

    // The example recording as the package installs it.
    const std::string example = root + "/usr/share/doc/cassora/examples/tape.wav";
    const ProgramRun convert = run_program(root + "/usr/bin/cassora", {"-i", example, "-o", dir.path("tape.uef")});
    EXPECT_EQ(convert.exit_code, 0);
    EXPECT_EQ(convert.err, "Wrote " + dir.path("tape.uef") + ": 3 files in 4 blocks; every file came through whole.\n");
    EXPECT_EQ(convert.out,
              "Found :      HELLO 00\tLoaded\n\n"
              "Found :      NOTES 00\tLoading\n"
              "Found :      NOTES 01\tLoaded\n\n"
              "Found :    SPRITES 00\tLoaded\n\n");
    // The packaged lister reads the image as the built one does.
    const ProgramRun listed = run_program(root + "/usr/bin/cassora-chunks", {dir.path("tape.uef")});
    const ProgramRun built = run_program(CASSORA_CHUNKS, {dir.path("tape.uef")});
    EXPECT_EQ(listed.exit_code, 0);
    EXPECT_EQ(built.exit_code, 0);
    EXPECT_EQ(listed.out, built.out);
    EXPECT_NE(listed.out.find("block SPRITES 00"), std::string::npos) << listed.out;
}

}  // namespace
