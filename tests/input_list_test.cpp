// -d list's lines: every input on one line, its name first, the system's
// words for it in a column of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/input_list.h"
#include "tests/support/case_names.h"
#include "tests/support/files.h"

namespace {
struct ListRow {
    const char* what;
    std::vector<CaptureInput> inputs;
    const char* text;
};
CASSORA_PRINT_ROW_AS_WHAT(ListRow)

const ListRow kRows[] = {
    {"none", {}, ""},
    // Descriptions line up after the longest name.
    {"names of different lengths",
     {{"default", "Default input"}, {"hw:CARD=USB,DEV=0", "USB Audio"}},
     "default            Default input\n"
     "hw:CARD=USB,DEV=0  USB Audio\n"},
    // ALSA's descriptions run over lines; each input stays on one.
    {"a description of two lines",
     {{"sysdefault:CARD=USB", "USB Audio, Analog\nDefault Audio Device"}},
     "sysdefault:CARD=USB  USB Audio, Analog - Default Audio Device\n"},
    // No trailing blanks after a name without a description.
    {"no description", {{"null", ""}, {"tape", "Test tape"}}, "null\ntape  Test tape\n"},
    // Windows: numbers and device names.
    {"wave input devices", {{"0", "Microphone"}, {"1", "Line In\r\n"}}, "0  Microphone\n1  Line In - \n"},
};

class InputList : public ::testing::TestWithParam<ListRow> {};

TEST_P(InputList, OneInputALine)
{
    CapturedOutput out;
    print_inputs(out.stream(), GetParam().inputs);
    EXPECT_EQ(out.text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, InputList, ::testing::ValuesIn(kRows), NamedByWhat());
}  // namespace
