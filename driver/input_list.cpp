/*
 * Prints the capture inputs one to a line, their names padded to one shared column, and says on a
 * second stream why when the device lists none.
 */
#include "driver/input_list.h"

#include <algorithm>
#include <string>

namespace {
// Between a name and its description.
constexpr size_t kColumnGap = 2;

// Carriage returns are dropped and each line feed becomes " - ", so "A\r\nB" reads "A - B".
std::string one_line(const std::string& text)
{
    std::string line;
    for (const char c : text) {
        if (c == '\n')
            line += " - ";
        else if (c != '\r')
            line += c;
    }
    return line;
}
}  // namespace

void print_inputs(FILE* out, const std::vector<CaptureInput>& inputs)
{
    // The column is the longest name plus kColumnGap: with names of 4 and 9 characters, each
    // description starts after 11 characters.
    size_t width = 0;
    for (const CaptureInput& input : inputs)
        width = std::max(width, input.name.size());
    for (const CaptureInput& input : inputs) {
        const std::string description = one_line(input.description);
        // A name with no description is printed bare, with no padding after it.
        if (description.empty())
            std::fprintf(out, "%s\n", input.name.c_str());
        else
            std::fprintf(out, "%-*s%s\n", static_cast<int>(width + kColumnGap), input.name.c_str(),
                         description.c_str());
    }
    std::fflush(out);
}

void list_inputs(const CaptureDevice& device, FILE* out, FILE* problems)
{
    const std::vector<CaptureInput> inputs = device.list();
    if (!inputs.empty()) {
        print_inputs(out, inputs);
        return;
    }
    // last_error is optional; when it is absent or gives null, the line ends at "found.".
    const char* reason = device.last_error ? device.last_error() : nullptr;
    std::fprintf(problems, "No sound input found%s%s.\n", reason ? ": " : "", reason ? reason : "");
}
