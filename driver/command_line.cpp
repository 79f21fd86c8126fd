#include "driver/command_line.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "decoder/cycles.h"
#include "decoder/frames.h"
#include "driver/startup_objects.h"
#include "tape/converter.h"

RunSettings settings;

namespace {
constexpr int32_t kDefaultRawRate = 22050;

void set_defaults()
{
    settings.input_name = nullptr;
    settings.output_name = nullptr;
    error_message = nullptr;
    current_source = &soundcard_source;
    frames.calibration_mode = kCalibrateByFrequency;
    raw_source.set_signed(false);
    raw_source.set_sample_rate(kDefaultRawRate);
    cycles.measure_cycle = measure_cycle_peak;
    converter.beep_text = "";
    converter.leadin_style = kLeadinWithDummyByte;
    wav_source.set_channel(kChannelLeft);
}

// As strtol with base 0 reads it, the whole text; false when anything is left
// over or the value does not fit a rate.
bool read_rate(const char* text, int32_t& rate)
{
    char* rest = nullptr;
    errno = 0;
    const long value = std::strtol(text, &rest, 0);
    // Out of range is refused on every platform alike, whatever size long has.
    if (*rest != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return false;
    rate = static_cast<int32_t>(value);
    return true;
}

// As atoi reads it, but a number too large to hold stops at the largest one
// rather than being undefined.
int32_t read_integer(const char* text)
{
    const long value = std::strtol(text, nullptr, 10);
    return static_cast<int32_t>(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
}

char lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// -c: a channel number, which must be whole and name a channel a WAV file
// can have, or a letter whose first character counts as for the other
// options; any other letter changes nothing.
bool apply_channel(const char* argument)
{
    const char first = lower(argument[0]);
    if (std::isdigit(static_cast<unsigned char>(first)) || first == '+' || first == '-') {
        char* rest = nullptr;
        const long number = std::strtol(argument, &rest, 10);
        if (*rest != '\0' || number < 1 || number > static_cast<long>(kMaxChannels))
            return false;
        wav_source.set_channel(static_cast<int32_t>(number));
    } else if (first == 'l') {
        wav_source.set_channel(kChannelLeft);
    } else if (first == 'r') {
        wav_source.set_channel(kChannelRight);
    } else if (first == 'm') {
        wav_source.set_channel(kChannelMix);
    }
    return true;
}

// Applies one option with its argument; false when it is a fault.
bool apply_option(char letter, const char* argument)
{
    const char first = lower(argument[0]);
    switch (letter) {
    case 'c':
        return apply_channel(argument);
    case 'e':
        if (first == 'b')
            converter.leadin_style = kLeadinWithDummyByte;
        else if (first == 'l')
            converter.leadin_style = kLeadinLong;
        return true;
    case 'f': {
        int32_t rate = 0;
        if (!read_rate(argument, rate))
            return false;
        raw_source.set_sample_rate(rate);
        return true;
    }
    case 'i':
        settings.input_name = argument;
        current_source = &raw_source;
        return true;
    case 'l':
        if (first == 'p')
            cycles.measure_cycle = measure_cycle_peak;
        else if (first == 's')
            cycles.measure_cycle = measure_cycle_sign;
        return true;
    case 'o':
        settings.output_name = argument;
        return true;
    case 's':
        if (first == 'f') {
            frames.calibration_mode = kCalibrateByFrequency;
        } else if (first == 't') {
            frames.calibration_mode = kCalibrateBySample;
        } else {
            frames.calibration_mode = kCalibrateSupplied;
            frames.bit_period = read_integer(argument);
        }
        return true;
    case 't':
        if (first == 'u')
            raw_source.set_signed(false);
        else if (first == 's')
            raw_source.set_signed(true);
        return true;
    default:
        return false;
    }
}

// The source follows the text after the last '.', compared case-sensitively.
void choose_source_by_extension(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    if (!dot)
        return;
    if (std::strcmp(dot + 1, "wav") == 0)
        current_source = &wav_source;
    else if (std::strcmp(dot + 1, "voc") == 0)
        current_source = &voc_source;
}
}  // namespace

void print_help(FILE* out)
{
    std::fprintf(out,
                 "\n%s [-i <input filename>] [-o <output filename>] [-f <input frequency>] [-h] "
                 "[-t <u or s>] [-s <t, f or |nn|>] [-l <p or s>] [-b] [-e <b or l>] [-c <l, r, m or 1-8>]\n\n",
                 kVersionText);
    std::fputs(
        "Converts sound files or soundcard input to UEF tape images.\n"
        "Windows sound hardware will be used\n"
        "\n"
        "\t-h brings this message\n"
        "\t-f is for raw sound files - takes decimal or hexadecimal (0x) argument\n"
        "\t-t is for raw sound files - 'u' for unsigned, 's' for signed.\n"
        "\t-s is for time calibration - 't' for by sample, 'f' for by frequency, or supply value\n"
        "\t-l sets frequency measure method - s for sign, p for peak\n"
        "\t-b if this switch is set, a beep occurs on errors\n"
        "\t-e determines leadin tone type - l for long, b for with dummy bit\n"
        "\t-c picks the channel of a wav file - l left, r right, m mix, or its number\n"
        "\n"
        "\taccepts '/' in place of '-'\n"
        "\tworks with or without spaces between options and parameters\n"
        "\twav and raw sound files are supported - voc to be soon\n"
        "\tif no input name is supplied, the soundcard is used\n",
        out);
}

int parse_command_line(int argc, char** argv, FILE* out)
{
    set_defaults();
    int status = kRun;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if ((word[0] != '-' && word[0] != '/') || word[1] == '\0') {
            status = kInvalidOption;
            continue;
        }
        const char letter = lower(word[1]);
        if (letter == 'b') {
            converter.beep_text = "\a";
            continue;
        }
        if (letter == 'h') {
            status = kShowHelp;
            continue;
        }
        if (!std::strchr("cefilost", letter)) {
            status = kInvalidOption;
            continue;
        }
        const char* argument = word + 2;
        if (*argument == '\0') {
            if (i + 1 >= argc) {  // the argument is missing: parsing ends here
                status = kInvalidOption;
                break;
            }
            argument = argv[++i];
        }
        if (!apply_option(letter, argument))
            status = kInvalidOption;
    }

    if (!settings.output_name)
        status = kShowHelp;
    else if (settings.input_name)
        choose_source_by_extension(settings.input_name);

    if (status == kInvalidOption)
        std::fputs("\nINVALID OPTION\n", out);
    if (status != kRun)
        print_help(out);
    return status;
}
