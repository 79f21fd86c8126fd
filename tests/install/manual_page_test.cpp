// The manual pages against what they describe: every option of each
// program's help has an entry, every exit code of README.md too, and README's
// option table follows the help; so an option or a code added to one and not
// the others fails here until the page is written.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/case_names.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"

namespace {

const std::string kManDir = CASSORA_MAN_DIR;
const std::string kReadme = std::string(CASSORA_SOURCE_DIR) + "/README.md";

// The lines of the part of text that starts after the line `heading` and ends
// before the next line that begins with `next`.
std::vector<std::string> section(const std::string& text, const std::string& heading, const std::string& next)
{
    std::vector<std::string> lines;
    bool inside = false;
    for (const std::string& line : split_lines(text)) {
        if (inside && line.rfind(next, 0) == 0)
            break;
        if (inside)
            lines.push_back(line);
        if (line == heading)
            inside = true;
    }
    return lines;
}

// What read finds in each of the lines.
std::set<std::string> matches(const std::vector<std::string>& lines,
                              const std::function<void(const std::string&, std::set<std::string>&)>& read)
{
    std::set<std::string> found;
    for (const std::string& line : lines)
        read(line, found);
    return found;
}

bool is_letter(char c)
{
    return c >= 'a' && c <= 'z';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The digits at the start of text, "" when there are none.
std::string leading_number(const std::string& text)
{
    size_t n = 0;
    while (n < text.size() && is_digit(text[n]))
        ++n;
    return text.substr(0, n);
}

// The tag lines of a page's section: the line after each .TP.
std::vector<std::string> page_tags(const std::string& page, const std::string& heading)
{
    std::vector<std::string> tags;
    const std::vector<std::string> lines = section(page, ".SH " + heading, ".SH ");
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == ".TP")
            tags.push_back(lines[i + 1]);
    return tags;
}

// An entry's tag names its option first: .B \-b, .BI \-o " image", .BR "\-t u" | s.
void page_option(const std::string& tag, std::set<std::string>& found)
{
    const size_t words = tag.find(' ');
    if (tag[0] != '.' || words == std::string::npos)
        return;
    size_t at = tag.find_first_not_of(' ', words);
    if (at == std::string::npos)
        return;
    if (tag[at] == '"')
        ++at;
    if (tag.compare(at, 2, "\\-") == 0 && at + 2 < tag.size() && is_letter(tag[at + 2]))
        found.insert(tag.substr(at + 2, 1));
}

// An exit code's tag: .B 130.
void page_code(const std::string& tag, std::set<std::string>& found)
{
    const std::string code = tag.rfind(".B ", 0) == 0 ? leading_number(tag.substr(3)) : "";
    if (!code.empty() && code.size() + 3 == tag.size())
        found.insert(code);
}

// The help names options in its usage line ("[-i <input filename>]") and on
// lines of their own ("\t-h brings ...").
void help_option(const std::string& line, std::set<std::string>& found)
{
    for (size_t at = 0; at + 2 < line.size(); ++at) {
        const bool starts = (line[at] == '[' || (at == 0 && line[at] == '\t')) && line[at + 1] == '-';
        const bool alone = at + 3 == line.size() || !is_letter(line[at + 3]);
        if (starts && is_letter(line[at + 2]) && alone)
            found.insert(line.substr(at + 2, 1));
    }
}

// README's option table: "| `-t u` / `-t s` | ...".
void readme_option(const std::string& line, std::set<std::string>& found)
{
    if (line.rfind("| `-", 0) == 0 && line.size() > 4 && is_letter(line[4]))
        found.insert(line.substr(4, 1));
}

// README's exit codes: "| 130 | ...".
void readme_code(const std::string& line, std::set<std::string>& found)
{
    const std::string code = line.rfind("| ", 0) == 0 ? leading_number(line.substr(2)) : "";
    if (!code.empty() && line.compare(2 + code.size(), 2, " |") == 0)
        found.insert(code);
}

std::string joined(const std::set<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : " ") + item;
    return text;
}

struct Program {
    const char* what;
    const char* page;
    std::string binary;
    std::vector<std::string> help_args;
};
CASSORA_PRINT_ROW_AS_WHAT(Program)

const Program kPrograms[] = {
    {"cassora", "cassora.1", CASSORA_BINARY, {"-h"}},
    {"cassora-chunks", "cassora-chunks.1", CASSORA_CHUNKS, {}},  // its usage, on a wrong command line
};

// The options of a program's help.
std::set<std::string> help_options(const Program& p)
{
    const ProgramRun run = run_program(p.binary, p.help_args);
    return matches(split_lines(run.out + run.err), help_option);
}

class ManualPage : public ::testing::TestWithParam<Program> {};

TEST_P(ManualPage, HasAnEntryForEveryOptionOfTheHelpAndNoOther)
{
    const Program& p = GetParam();
    const std::set<std::string> help = help_options(p);
    ASSERT_FALSE(help.empty()) << p.what << " showed no options";
    const std::set<std::string> page = matches(page_tags(read_text(kManDir + "/" + p.page), "OPTIONS"), page_option);
    EXPECT_EQ(joined(page), joined(help)) << "options of " << p.page << "'s OPTIONS (left) and of the help (right)";
}

TEST(ManualPageOfCassora, HasAnEntryForEveryExitCodeOfTheReadmeAndNoOther)
{
    const std::string readme = read_text(kReadme);
    const std::set<std::string> codes = matches(section(readme, "## Exit codes", "## "), readme_code);
    ASSERT_FALSE(codes.empty()) << "no exit codes in " << kReadme;
    const std::set<std::string> page = matches(page_tags(read_text(kManDir + "/cassora.1"), "EXIT STATUS"), page_code);
    EXPECT_EQ(joined(page), joined(codes)) << "codes of cassora.1's EXIT STATUS (left) and of README.md (right)";
}

TEST(Readme, OptionTableHasARowForEveryOptionOfTheHelpAndNoOther)
{
    const std::set<std::string> help = help_options(kPrograms[0]);
    ASSERT_FALSE(help.empty());
    const std::set<std::string> rows = matches(section(read_text(kReadme), "## Usage", "## "), readme_option);
    EXPECT_EQ(joined(rows), joined(help)) << "options of README.md's Usage table (left) and of the help (right)";
}

#ifdef CASSORA_GROFF
// The terminal's text without the overstrikes ("N\bN") that make bold and underline.
std::string plain(const std::string& rendered)
{
    std::string text;
    for (char c : rendered) {
        if (c == '\b' && !text.empty())
            text.pop_back();
        else
            text += c;
    }
    return text;
}

// What man shows: groff with every warning on must have nothing to say.
TEST_P(ManualPage, RendersWithoutAWarning)
{
    const Program& p = GetParam();
    const ProgramRun run = run_program(CASSORA_GROFF, {"-man", "-ww", "-Tutf8", kManDir + "/" + p.page});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    for (const char* heading : {"\nNAME\n", "\nSYNOPSIS\n", "\nOPTIONS\n", "\nEXIT STATUS\n"})
        EXPECT_NE(plain(run.out).find(heading), std::string::npos) << "no" << heading << "in\n" << plain(run.out);
}
#endif

INSTANTIATE_TEST_SUITE_P(Table, ManualPage, ::testing::ValuesIn(kPrograms), NamedByWhat());

}  // namespace
