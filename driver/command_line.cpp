#include "driver/command_line.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include <zlib.h>
#include "platform/capture_device.h"
#include "platform/system.h"

#include "map/map_form.h"
#include "sources/sndfile_source.h"

namespace {
// A raw file's rate, and a bit length in samples, must lie in 1 to this.
constexpr long kMaxRate = 1000000;

// The argument of -d that lists the sound inputs rather than naming one.
constexpr char kListInputs[] = "list";

char lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void mark_fault(std::string& fault, const std::string& words, const std::string& why)
{
    if (fault.empty())
        fault = "invalid option: " + words + " (" + why + ")";
}

// The whole text, decimal or hexadecimal after 0x, 1 to kMaxRate; false
// otherwise: a rate of 0, below 0 or in the millions decodes nothing. A
// leading 0 is no octal: 022050 is 22050, as a user means it.
bool read_rate(const char* text, int32_t& rate)
{
    const bool hexadecimal = text[0] == '0' && lower(text[1]) == 'x';
    char* rest = nullptr;
    errno = 0;
    const long value = std::strtol(text, &rest, hexadecimal ? 16 : 10);
    if (*text == '\0' || *rest != '\0' || errno == ERANGE || value < 1 || value > kMaxRate)
        return false;
    rate = static_cast<int32_t>(value);
    return true;
}

// A whole decimal number of 1 to kMaxRate, digits only; false otherwise.
bool read_bit_length(const char* text, int32_t& length)
{
    const size_t digits = std::strspn(text, "0123456789");
    if (digits == 0 || text[digits] != '\0' || digits > 7)
        return false;
    const long value = std::strtol(text, nullptr, 10);
    if (value < 1 || value > kMaxRate)
        return false;
    length = static_cast<int32_t>(value);
    return true;
}

// True when text is word in any case.
bool same_word(const char* text, const char* word)
{
    for (; *text && *word; ++text, ++word)
        if (lower(*text) != *word)
            return false;
    return *text == *word;
}

// -c: a channel number, which must be whole and name a channel a WAV file
// can have, or a word whose first letter counts as for the other options.
bool apply_channel(Settings& settings, const char* argument)
{
    const char first = lower(argument[0]);
    if (std::isdigit(static_cast<unsigned char>(first)) || first == '+' || first == '-') {
        char* rest = nullptr;
        const long number = std::strtol(argument, &rest, 10);
        if (*rest != '\0' || number < 1 || number > static_cast<long>(kMaxChannels))
            return false;
        settings.channel = static_cast<int32_t>(number);
    } else if (first == 'l') {
        settings.channel = kChannelLeft;
    } else if (first == 'r') {
        settings.channel = kChannelRight;
    } else if (first == 'm') {
        settings.channel = kChannelMix;
    } else {
        return false;
    }
    return true;
}

// What -o may name, one of each kind, told by the name's ending in any case:
// a CSW file's is .csw; any other name is the UEF image's.
enum class OutputKind { kUefImage, kCsw };
constexpr char kCswEnding[] = ".csw";
OutputKind output_kind(const char* name)
{
    const size_t length = std::strlen(name);
    const size_t ending = sizeof kCswEnding - 1;
    return length >= ending && same_word(name + length - ending, kCswEnding) ? OutputKind::kCsw : OutputKind::kUefImage;
}

// Applies one option with its argument; false when it is a fault.
bool apply_option(Settings& settings, char letter, const char* argument)
{
    const char first = lower(argument[0]);
    switch (letter) {
    case 'c':
        return apply_channel(settings, argument);
    case 'd':
        if (*argument == '\0')
            return false;
        settings.list_inputs = same_word(argument, kListInputs);
        settings.device_name = settings.list_inputs ? nullptr : argument;
        return true;
    case 'e':
        if (first != 'b' && first != 'l')
            return false;
        settings.leadin_style = first == 'b' ? kLeadinWithDummyByte : kLeadinLong;
        return true;
    case 'f': {
        int32_t rate = 0;
        if (!read_rate(argument, rate))
            return false;
        settings.raw_rate = rate;
        return true;
    }
    case 'i':
        settings.input_names.push_back(argument);
        return true;
    case 'l':
        if (first == 'a') {
            settings.every_measure = true;
        } else if (first == 'p' || first == 's' || first == 'f') {
            settings.every_measure = false;
            settings.decoder.measure = first == 'p'   ? CycleMeasure::kPeak
                                       : first == 's' ? CycleMeasure::kSign
                                                      : CycleMeasure::kFiltered;
        } else {
            return false;
        }
        return true;
    case 'm':
        if (map_form(argument) == MapForm::kNone)
            return false;
        settings.map_names.push_back(argument);
        return true;
    case 'o':
        (output_kind(argument) == OutputKind::kCsw ? settings.csw_name : settings.output_name) = argument;
        return true;
    case 's':
        if (first == 'f') {
            settings.decoder.calibration_mode = kCalibrateByFrequency;
        } else if (first == 't') {
            settings.decoder.calibration_mode = kCalibrateBySample;
        } else {
            int32_t length = 0;
            if (!read_bit_length(argument, length))
                return false;
            settings.decoder.calibration_mode = kCalibrateSupplied;
            settings.decoder.bit_period = length;
        }
        return true;
    case 't':
        if (first != 'u' && first != 's')
            return false;
        settings.raw_signed = first == 's';
        return true;
    default:
        return false;
    }
}

// Why a value of an option that takes one cannot work.
const char* value_fault(char letter)
{
    switch (letter) {
    case 'c':
        return "give l, r, m or a channel number from 1 to 8";
    case 'd':
        return "name a sound input, or list";
    case 'e':
        return "give b or l";
    case 'f':
        return "the sample rate must be a whole number from 1 to 1000000";
    case 'l':
        return "give a, p, s or f";
    case 'm':
        return "the map's name must end in .svg, .html or .txt";
    case 't':
        return "give u or s";
    default:
        return "give f, t or a bit length of 1 to 1000000 samples";
    }
}

const char* map_ending(MapForm form)
{
    return form == MapForm::kSvg ? ".svg" : form == MapForm::kHtml ? ".html" : ".txt";
}

// The options a line gave so far, to refuse one given again.
struct Given {
    std::string letters;              // of the options given once at most
    std::vector<OutputKind> outputs;  // -o: one of each kind
    std::vector<MapForm> maps;        // -m: one of each ending
};

template <class T>
bool holds(const std::vector<T>& items, T item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

// Why option letter with argument may not be given now that it was given
// before (-o for the same kind of output, -m with the same ending, any other
// but -i and -h at all), so that one value does not silently replace
// another; empty when it may. Notes it as given.
std::string given_again(Given& given, char letter, const char* argument)
{
    if (letter == 'i')
        return "";
    if (letter == 'o') {
        const OutputKind kind = output_kind(argument);
        if (holds(given.outputs, kind))
            return std::string(kind == OutputKind::kCsw ? "a second CSW file" : "a second image") +
                   ": -o names one output of each kind";
        given.outputs.push_back(kind);
        return "";
    }
    if (letter == 'm') {
        const MapForm form = map_form(argument);
        if (form == MapForm::kNone)  // the name is at fault, not its repeat
            return "";
        if (holds(given.maps, form))
            return std::string("a second map ending in ") + map_ending(form) + ": -m names one map of each ending";
        given.maps.push_back(form);
        return "";
    }
    if (given.letters.find(letter) != std::string::npos)
        return std::string("a second -") + letter + ": give it once";
    given.letters += letter;
    return "";
}

// The long words taken anywhere, in any case.
bool is_help_word(const char* word)
{
    return same_word(word, "--help");
}
bool is_version_word(const char* word)
{
    return same_word(word, "--version") || std::strcmp(word, "-V") == 0 || std::strcmp(word, "/V") == 0;
}

// True when word is a name (of a recording or an image) rather than an option.
bool is_name(const char* word)
{
    if (word[0] == '/')
        return word[1] != '\0' && slash_word_is_path(word);
    return word[0] != '-' && word[0] != '\0';
}

// What names given without -i or -o probably meant: the first two of a line
// of names alone as the recording and the image; otherwise the first is
// only said not to be an option.
std::string stray_words_hint(const std::vector<const char*>& names, const Settings& settings)
{
    std::string hint = std::string(names.front()) + " is not an option (name a recording with -i, the image with -o)";
    if (names.size() == 2 && !settings.output_name && !settings.csw_name && settings.input_names.empty())
        hint += std::string("; to convert ") + names[0] + " into " + names[1] + ": cassora -i " + names[0] + " -o " +
                names[1];
    return hint;
}
}  // namespace

std::string version_line()
{
    const std::string capture = capture_library_version();
    return std::string(kVersionText) + ", built with zlib " + zlibVersion() +
           (capture.empty() ? "" : " and " + capture) + "; reads " + formats_read();
}

void print_help(FILE* out)
{
    std::fprintf(out,
                 "\n%s -o <output filename>... [-i <input filename>]... [-f <input frequency>] [-h] "
                 "[-t <u or s>] [-s <t, f or |nn|>] [-l <a, p, s or f>] [-b] [-e <b or l>] [-c <l, r, m or 1-8>] "
                 "[-d <name or list>] [-m <map.svg, .html or .txt>]...\n\n",
                 kVersionText);
    std::fprintf(out, "Converts sound files or soundcard input to UEF tape images.\n%s sound hardware will be used\n",
                 sound_hardware_name());
    std::fprintf(out,
                 "\n"
                 "\t-o names the UEF image to write - '-' for standard output; a name ending .csw: the whole recording "
                 "as a CSW file (one of each, one at least)\n"
                 "\t-i names a recording - again for more recordings of one tape (default: the soundcard)\n"
                 "\t-h brings this message\n"
                 "\t-f is for raw sound files - takes decimal or hexadecimal (0x) argument (default %d)\n"
                 "\t-t is for raw sound files - 'u' for unsigned, 's' for signed (default u)\n"
                 "\t-s is for time calibration - 't' for by sample, 'f' for by frequency, or supply value (default f)\n"
                 "\t-l sets frequency measure method - a for all, s for sign, p for peak, f for filtered (default a)\n"
                 "\t-b if this switch is set, a beep occurs on errors (default: no beep)\n"
                 "\t-e determines leadin tone type - l for long, b for with dummy byte (default b)\n"
                 "\t-c picks the channel of a wav file - l left, r right, m mix, or its number (default l)\n"
                 "\t-d picks the sound input - list shows them (default: the system's default input)\n"
                 "\t-m draws a map of the recording - svg, html or txt labels, one of each (default: no map)\n"
                 "\t--version (or -V) shows the version and the libraries it was built with\n"
                 "\n"
                 "\taccepts '/' in place of '-'\n"
                 "\t(where paths begin with '/', a word that names a file or holds another '/' is a path)\n"
                 "\tworks with or without spaces between options and parameters\n"
                 "\treads wav, flac, aiff, ogg and mp3 recordings (wav only on Windows), csw files and raw 8-bit sound "
                 "files\n"
                 "\tif no input name is supplied, the soundcard is used\n",
                 kDefaultRawRate);
}

CommandLine parse_command_line(int argc, char** argv, FILE* out)
{
    CommandLine line;
    Settings& settings = line.settings;
    int& status = line.status;
    std::vector<const char*> names;  // words that are no option
    Given given;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (is_version_word(word)) {
            line.show_version = true;
            continue;
        }
        if (is_help_word(word)) {
            status = kHelpAsked;
            continue;
        }
        if (is_name(word)) {
            names.push_back(word);
            continue;
        }
        if (word[0] == '\0' || word[1] == '\0') {
            mark_fault(line.fault, *word ? word : "\"\"", *word ? "no option letter" : "an empty word");
            status = kInvalidOption;
            continue;
        }
        const char letter = lower(word[1]);
        if (letter == 'b') {
            const std::string again = given_again(given, letter, "");
            if (!again.empty()) {
                mark_fault(line.fault, word, again);
                status = kInvalidOption;
            }
            settings.beep = true;
            continue;
        }
        if (letter == 'h') {
            status = kHelpAsked;
            continue;
        }
        if (!std::strchr("cdefilmost", letter)) {
            mark_fault(line.fault, word, "no such option");
            status = kInvalidOption;
            continue;
        }
        const char* argument = word + 2;
        std::string words = word;
        if (*argument == '\0') {
            if (i + 1 >= argc) {  // the argument is missing: parsing ends here
                mark_fault(line.fault, word, "its value is missing");
                status = kInvalidOption;
                break;
            }
            argument = argv[++i];
            words += std::string(" ") + (*argument ? argument : "\"\"");
        }
        const std::string again = given_again(given, letter, argument);
        if (!again.empty()) {
            mark_fault(line.fault, words, again);
            status = kInvalidOption;
        } else if (!apply_option(settings, letter, argument)) {
            mark_fault(line.fault, words, value_fault(letter));
            status = kInvalidOption;
        }
    }

    if (line.show_version)
        return line;
    // A CSW file is one recording played back: several of one tape have no one signal to keep.
    if (settings.csw_name && settings.input_names.size() > 1) {
        mark_fault(line.fault, std::string("-o ") + settings.csw_name,
                   "a CSW file keeps one recording whole: give one -i with it");
        status = kInvalidOption;
    }
    if (!names.empty()) {
        line.stray_words = stray_words_hint(names, settings);
        // What the line asks for is not what it says: nothing is read.
        if (status == kRun)
            status = kShowHelp;
    }
    // Listing the inputs is the one run that needs no image. A fault is
    // named whether or not the image is: it is what to mend first.
    if (!settings.output_name && !settings.csw_name && !settings.list_inputs && status == kRun)
        status = kShowHelp;

    if (status == kInvalidOption)
        std::fputs("\nINVALID OPTION\n", out);
    if (status != kRun)
        print_help(out);
    return line;
}
