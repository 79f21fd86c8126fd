/*
 * Table-driven tests of parse_command_line. Each Case gives the words after the program name, and
 * an Expect of the status, the help text printed and every field of the Settings it leaves. Parsed
 * puts a program name in front, builds an argv of pointers into its own words and keeps the two
 * together, because the settings point into them. A second test checks that a plain parse sees all
 * the defaults again after one that changed them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/input_kind.h"
#include "platform/capture_device.h"
#include "tape/chunk_writer.h"
#include "tests/support/case_names.h"
#include "tests/support/files.h"

namespace {

// The help, byte for byte; the sound hardware line names this build's.
const std::string kHelp =
    "\nCassora 0.3a -o <output filename>... [-i <input filename>]... [-f <input frequency>] [-h] "
    "[-t <u or s>] [-s <t, f or |nn|>] [-l <a, p, s or f>] [-b] [-e <b or l>] [-c <l, r, m or 1-8>] "
    "[-d <name or list>] [-m <map.svg, .html or .txt>]...\n\n"
    "Converts sound files or soundcard input to UEF tape images.\n" +
    std::string(sound_hardware_name()) +
    " sound hardware will be used\n"
    "\n"
    "\t-o names the UEF image to write - '-' for standard output; a name ending .csw: the whole recording as a CSW "
    "file (one of each, one at least)\n"
    "\t-i names a recording - again for more recordings of one tape (default: the soundcard)\n"
    "\t-h brings this message\n"
    "\t-f is for raw sound files - takes decimal or hexadecimal (0x) argument (default 22050)\n"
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
    "\treads wav, flac, aiff, ogg and mp3 recordings (wav only on Windows), csw files and raw 8-bit sound files\n"
    "\tif no input name is supplied, the soundcard is used\n";

// What the first recording is read as, worked out by source_of from input_kind, so that rows can
// name it plainly.
enum class Src { Raw, Wav, Voc, Sndfile, Card };

// What one command line must leave behind. Unset fields take the defaults.
struct Expect {
    // Order decides between faults and help. -h after a fault gives kHelpAsked, and a fault after
    // -h gives kInvalidOption. A bare name with no option letter gives kShowHelp unless a fault
    // comes too. A line with no -o gives kShowHelp unless it asks for help or for the input list,
    // or holds a fault.
    int status = kRun;
    const char* input = nullptr;
    std::vector<std::string> inputs = {};  // every recording, when more than input
    // Most rows give -o x.uef, so that is the default here.
    const char* output = "x.uef";
    // A -o name ending in .csw, in any case, sets csw rather than output. Only one recording may
    // go with it.
    const char* csw = nullptr;  // -o name.csw
    Src source = Src::Card;
    // -f takes decimal, leading zeros included, or hexadecimal after 0x or 0X, from 1 to 1000000:
    // 0x5622 gives 22050 and 010 gives 10.
    int32_t rate = 22050;
    bool is_signed = false;
    int32_t mode = kCalibrateByFrequency;
    // Set only by -s with a number from 1 to 1000000; it stays 0 otherwise.
    int32_t bit_period = 0;
    bool every = true;  // every measure at once
    // Compared only when every is false, since only then was one measure chosen.
    CycleMeasure measurer = CycleMeasure::kPeak;
    // -b makes beep_text the bell character; it is empty without -b.
    const char* beep = "";
    int32_t leadin = kLeadinWithDummyByte;
    // -c takes l, r, m, or a channel number from 1 to 8, with a plus sign allowed.
    int32_t channel = kChannelLeft;
    bool list = false;
    // -d list sets list instead of device; giving both, in either order, is a fault that keeps the
    // first.
    const char* device = nullptr;
    // Allows one map for each ending, svg, html or txt in any case. A second map with the same
    // ending is a fault, and the first one stays.
    std::vector<std::string> maps = {};
};

struct Case {
    const char* what;
    std::vector<std::string> words;
    Expect expect;
};

Expect with(Expect e)
{
    // Returns its argument, so a row can give an Expect by designated initialisers; fields it does
    // not name keep their defaults.
    return e;
}

// Rows show the parser's rules. Letters follow - or /, in either case, and the value comes
// attached or as the next word, which is taken even when it looks like an option. A repeated
// option is a fault even with the same value, except for -h. Parsing goes on after a fault, so
// later settings still appear, as is_signed does after -z.
const Case kCases[] = {
    {"no words: plain help", {}, with({.status = kShowHelp, .output = nullptr})},
    {"only an output: the sound card", {"-o", "x.uef"}, {}},
    {"unknown letter with -o: invalid", {"-z", "-o", "x.uef"}, with({.status = kInvalidOption})},
    {"unknown letter without -o: invalid too", {"-z"}, with({.status = kInvalidOption, .output = nullptr})},
    {"fault then -h: help wins", {"-o", "x.uef", "-z", "-h"}, with({.status = kHelpAsked})},
    {"-h then fault: fault wins", {"-o", "x.uef", "-h", "-z"}, with({.status = kInvalidOption})},
    // A name given without -i or -o: the help, as the line cannot mean what it says.
    {"a word without - or /", {"-o", "x.uef", "tape.raw"}, with({.status = kShowHelp})},
    {"a name and a fault: the fault", {"-o", "x.uef", "tape.raw", "-z"}, with({.status = kInvalidOption})},
    {"an empty word", {"-o", "x.uef", ""}, with({.status = kInvalidOption})},
    {"a lone dash", {"-o", "x.uef", "-"}, with({.status = kInvalidOption})},
    {"a lone slash", {"-o", "x.uef", "/"}, with({.status = kInvalidOption})},
    {"-o last: its value missing", {"-o"}, with({.status = kInvalidOption, .output = nullptr})},
    {"-i last without -o: its value missing", {"-i"}, with({.status = kInvalidOption, .output = nullptr})},
    {"-o last after -i: its value missing",
     {"-i", "t.wav", "-o"},
     with({.status = kInvalidOption, .input = "t.wav", .output = nullptr, .source = Src::Wav})},
    {"-i last after -o: invalid", {"-o", "x.uef", "-i"}, with({.status = kInvalidOption})},
    {"slash, capital and attached name", {"/Ox.uef"}, {}},
    {"-o consumes a word that looks like an option", {"-o", "-i"}, with({.output = "-i"})},
    {"-f hexadecimal", {"-o", "x.uef", "-f", "0x5622"}, with({.rate = 22050})},
    {"-f capital X and attached", {"-o", "x.uef", "-f0X5622"}, with({.rate = 22050})},
    {"-f decimal", {"-o", "x.uef", "-f", "44100"}, with({.rate = 44100})},
    // A leading 0 is no octal: what a user means is decimal.
    {"-f a leading 0: decimal", {"-o", "x.uef", "-f", "010"}, with({.rate = 10})},
    {"-f 022050: 22050", {"-o", "x.uef", "-f", "022050"}, with({.rate = 22050})},
    {"-f 08, no octal digit: 8", {"-o", "x.uef", "-f08"}, with({.rate = 8})},
    {"-f 0x twice: fault", {"-o", "x.uef", "-f", "0x0x5622"}, with({.status = kInvalidOption})},
    {"-f 0x alone: fault", {"-o", "x.uef", "-f", "0x"}, with({.status = kInvalidOption})},
    {"-f leading space and sign: fault", {"-o", "x.uef", "-f", " -5"}, with({.status = kInvalidOption})},
    {"-f empty argument: fault", {"-o", "x.uef", "-f", ""}, with({.status = kInvalidOption})},
    {"-f 0: fault", {"-o", "x.uef", "-f", "0"}, with({.status = kInvalidOption})},
    {"-f the highest rate", {"-o", "x.uef", "-f", "1000000"}, with({.rate = 1000000})},
    {"-f above the highest rate: fault", {"-o", "x.uef", "-f", "1000001"}, with({.status = kInvalidOption})},
    {"-f trailing letters: fault", {"-o", "x.uef", "-f", "22050hz"}, with({.status = kInvalidOption})},
    {"-f trailing space: fault", {"-o", "x.uef", "-f", "22050 "}, with({.status = kInvalidOption})},
    {"-f beyond 32 bits: fault", {"-o", "x.uef", "-f", "4294967296"}, with({.status = kInvalidOption})},
    {"-s value", {"-o", "x.uef", "-s", "18"}, with({.mode = kCalibrateSupplied, .bit_period = 18})},
    {"-s attached value", {"-o", "x.uef", "-s37"}, with({.mode = kCalibrateSupplied, .bit_period = 37})},
    {"-s other letter: fault", {"-o", "x.uef", "-s", "x18"}, with({.status = kInvalidOption})},
    {"-s digits then letters: fault", {"-o", "x.uef", "-s", "12ab"}, with({.status = kInvalidOption})},
    {"-s negative: fault", {"-o", "x.uef", "-s", " -7"}, with({.status = kInvalidOption})},
    {"-s 0: fault", {"-o", "x.uef", "-s", "0"}, with({.status = kInvalidOption})},
    {"-s too large: fault", {"-o", "x.uef", "-s", "99999999999"}, with({.status = kInvalidOption})},
    {"-s the longest bit", {"-o", "x.uef", "-s", "1000000"}, with({.mode = kCalibrateSupplied, .bit_period = 1000000})},
    {"-s by frequency, any word starting with F", {"-o", "x.uef", "-s", "Fast"}, {}},
    {"-s by sample", {"-o", "x.uef", "-sT"}, with({.mode = kCalibrateBySample})},
    {"-e long", {"-o", "x.uef", "-e", "Long"}, with({.leadin = kLeadinLong})},
    // An option given twice is refused, so that one value does not silently replace another.
    {"-e long then b: fault", {"-o", "x.uef", "-el", "-eb"}, with({.status = kInvalidOption, .leadin = kLeadinLong})},
    // A letter that is not offered is refused, as a value of -s that is not a number is.
    {"-e a letter not offered: fault", {"-o", "x.uef", "-e", "q"}, with({.status = kInvalidOption})},
    {"-e empty: fault", {"-o", "x.uef", "-e", ""}, with({.status = kInvalidOption})},
    {"-l sign", {"-o", "x.uef", "-l", "S"}, with({.every = false, .measurer = CycleMeasure::kSign})},
    {"-l filtered", {"-o", "x.uef", "-l", "f"}, with({.every = false, .measurer = CycleMeasure::kFiltered})},
    {"-l filtered, capital and attached",
     {"-o", "x.uef", "-lFiltered"},
     with({.every = false, .measurer = CycleMeasure::kFiltered})},
    {"-l filtered then peak: fault",
     {"-o", "x.uef", "-lf", "-lp"},
     with({.status = kInvalidOption, .every = false, .measurer = CycleMeasure::kFiltered})},
    {"-l peak", {"-o", "x.uef", "-l", "peak"}, with({.every = false})},
    {"-l every measure, any word starting with a", {"-o", "x.uef", "-l", "All"}, {}},
    {"-l sign then all: fault",
     {"-o", "x.uef", "-ls", "-la"},
     with({.status = kInvalidOption, .every = false, .measurer = CycleMeasure::kSign})},
    {"-l a letter not offered: fault", {"-o", "x.uef", "-lx"}, with({.status = kInvalidOption})},
    {"-l a word not offered, attached: fault", {"-o", "x.uef", "-lquick"}, with({.status = kInvalidOption})},
    {"-t signed", {"-o", "x.uef", "-t", "s"}, with({.is_signed = true})},
    {"-t a letter not offered: fault", {"-o", "x.uef", "-t", "x"}, with({.status = kInvalidOption})},
    {"-c right", {"-o", "x.uef", "-c", "r"}, with({.channel = kChannelRight})},
    {"-c mix, capital and attached", {"-o", "x.uef", "-cM"}, with({.channel = kChannelMix})},
    {"-c any word starting with l", {"-o", "x.uef", "-c", "Left"}, {}},
    {"-c a number", {"-o", "x.uef", "-c", "3"}, with({.channel = 3})},
    {"-c the highest number", {"-o", "x.uef", "-c8"}, with({.channel = 8})},
    {"-c with a plus sign", {"-o", "x.uef", "-c", "+2"}, with({.channel = 2})},
    {"-c a letter not offered: fault", {"-o", "x.uef", "-c", "x"}, with({.status = kInvalidOption})},
    {"-c empty argument: fault", {"-o", "x.uef", "-c", ""}, with({.status = kInvalidOption})},
    // A number must name a channel a file can have, as -f must be a whole number.
    {"-c 0: fault", {"-o", "x.uef", "-c", "0"}, with({.status = kInvalidOption})},
    {"-c 9: fault", {"-o", "x.uef", "-c", "9"}, with({.status = kInvalidOption})},
    {"-c negative: fault", {"-o", "x.uef", "-c", "-1"}, with({.status = kInvalidOption})},
    {"-c digits then letters: fault", {"-o", "x.uef", "-c", "2r"}, with({.status = kInvalidOption})},
    {"-c last after -o: invalid", {"-o", "x.uef", "-c"}, with({.status = kInvalidOption})},
    {"-b with trailing letters", {"-o", "x.uef", "-bxyz"}, with({.beep = "\a"})},
    {"-h with trailing letters", {"-o", "x.uef", "-hello"}, with({.status = kHelpAsked})},
    {"-h without -o", {"-h"}, with({.status = kHelpAsked, .output = nullptr})},
    {"--help in capitals", {"-o", "x.uef", "--HELP"}, with({.status = kHelpAsked})},
    {"extension wav", {"-o", "x.uef", "-i", "t.wav"}, with({.input = "t.wav", .source = Src::Wav})},
    {"extension WAV in capitals", {"-o", "x.uef", "-i", "t.WAV"}, with({.input = "t.WAV", .source = Src::Wav})},
    {"extension VOC in capitals", {"-o", "x.uef", "-i", "t.Voc"}, with({.input = "t.Voc", .source = Src::Voc})},
    {"extension voc", {"-o", "x.uef", "-i", "t.voc"}, with({.input = "t.voc", .source = Src::Voc})},
    {"extension flac", {"-o", "x.uef", "-i", "t.flac"}, with({.input = "t.flac", .source = Src::Sndfile})},
    {"extension AIFF in capitals", {"-o", "x.uef", "-i", "t.AIFF"}, with({.input = "t.AIFF", .source = Src::Sndfile})},
    {"extension opus", {"-o", "x.uef", "-i", "t.opus"}, with({.input = "t.opus", .source = Src::Sndfile})},
    {"extension mp3", {"-o", "x.uef", "-i", "t.mp3"}, with({.input = "t.mp3", .source = Src::Sndfile})},
    {"no extension", {"-o", "x.uef", "-i", "tape"}, with({.input = "tape", .source = Src::Raw})},
    {"name ending in a dot", {"-o", "x.uef", "-i", "tape."}, with({.input = "tape.", .source = Src::Raw})},
    {"dot only in a folder", {"-o", "x.uef", "-i", "d.wav/tape"}, with({.input = "d.wav/tape", .source = Src::Raw})},
    {"last dot decides", {"-o", "x.uef", "-i", "a.voc.wav"}, with({.input = "a.voc.wav", .source = Src::Wav})},
    {"attached input name", {"-o", "x.uef", "-It.wav"}, with({.input = "t.wav", .source = Src::Wav})},
    // Recordings of one tape, read in turn: the first is read first.
    {"-i twice: both, in order",
     {"-o", "x.uef", "-i", "a.voc", "-i", "b.wav"},
     with({.input = "a.voc", .inputs = {"a.voc", "b.wav"}, .source = Src::Voc})},
    {"-i three times, one attached",
     {"-o", "x.uef", "-i", "a.raw", "-ib.wav", "/I", "a.raw"},
     with({.input = "a.raw", .inputs = {"a.raw", "b.wav", "a.raw"}, .source = Src::Raw})},
    {"wav name without -o: plain help",
     {"-i", "t.wav"},
     with({.status = kShowHelp, .input = "t.wav", .output = nullptr, .source = Src::Wav})},
    {"a fault does not stop the parsing",
     {"-z", "-o", "x.uef", "-tS"},
     with({.status = kInvalidOption, .is_signed = true})},
    // The map's form is its name's ending, in any case.
    {"-m svg", {"-o", "x.uef", "-m", "map.svg"}, with({.maps = {"map.svg"}})},
    {"-m HTML in capitals, attached", {"-o", "x.uef", "/Mmap.HTML"}, with({.maps = {"map.HTML"}})},
    {"-m txt in a folder with a dot", {"-o", "x.uef", "-m", "a.svg/labels.txt"}, with({.maps = {"a.svg/labels.txt"}})},
    // One map of each ending: all are drawn.
    {"-m each ending once: every map",
     {"-o", "x.uef", "-m", "map.html", "-mmap.txt", "-m", "map.svg"},
     with({.maps = {"map.html", "map.txt", "map.svg"}})},
    {"-m an ending again, in capitals: fault",
     {"-o", "x.uef", "-m", "a.svg", "-m", "b.SVG"},
     with({.status = kInvalidOption, .maps = {"a.svg"}})},
    {"-m another ending: fault", {"-o", "x.uef", "-m", "map.png"}, with({.status = kInvalidOption})},
    {"-m an ending alone: fault", {"-o", "x.uef", "-m", ".svg"}, with({.status = kInvalidOption})},
    {"-m last after -o: invalid", {"-o", "x.uef", "-m"}, with({.status = kInvalidOption})},
    {"-m without -o: plain help",
     {"-m", "map.svg"},
     with({.status = kShowHelp, .output = nullptr, .maps = {"map.svg"}})},
    // -d list is the one command line that needs no -o.
    {"-d list without -o: the list", {"-d", "list"}, with({.output = nullptr, .list = true})},
    {"-d list in capitals, attached", {"/DLIST"}, with({.output = nullptr, .list = true})},
    {"-d list with -o: the list", {"-o", "x.uef", "-d", "list"}, with({.list = true})},
    {"-d list then -h: help", {"-d", "list", "-h"}, with({.status = kHelpAsked, .output = nullptr, .list = true})},
    // Without -o, -d list still stands for it: a fault is shown as one.
    {"-d list and a fault: invalid",
     {"-d", "list", "-z"},
     with({.status = kInvalidOption, .output = nullptr, .list = true})},
    {"-d a name", {"-o", "x.uef", "-d", "hw:1,0"}, with({.device = "hw:1,0"})},
    {"-d a name attached", {"-o", "x.uef", "-dplughw:1"}, with({.device = "plughw:1"})},
    {"-d a name that begins with list", {"-o", "x.uef", "-d", "listener"}, with({.device = "listener"})},
    {"-d list then a name: fault",
     {"-o", "x.uef", "-d", "list", "-d", "2"},
     with({.status = kInvalidOption, .list = true})},
    {"-d a name then list: fault",
     {"-o", "x.uef", "-d", "2", "-d", "list"},
     with({.status = kInvalidOption, .device = "2"})},
    // -o once for each kind of output, told by the name's ending: a CSW file's is .csw, in any case.
    {"-o twice: fault", {"-o", "a.uef", "-o", "b.uef"}, with({.status = kInvalidOption, .output = "a.uef"})},
    {"-o an image and a CSW file: both", {"-o", "a.uef", "/Ob.csw"}, with({.output = "a.uef", .csw = "b.csw"})},
    {"-o a CSW file alone, in capitals", {"-o", "t.CSW"}, with({.output = nullptr, .csw = "t.CSW"})},
    {"-o a CSW file first, an image of another ending",
     {"-o", "t.csw", "-o", "t.gz"},
     with({.output = "t.gz", .csw = "t.csw"})},
    {"-o csw without the dot: an image", {"-o", "tape_csw"}, with({.output = "tape_csw"})},
    {"-o two CSW files: fault",
     {"-o", "a.csw", "-o", "b.Csw", "-o", "x.uef"},
     with({.status = kInvalidOption, .csw = "a.csw"})},
    // A CSW file is one recording played back.
    {"-o a CSW file of two recordings: fault",
     {"-o", "t.csw", "-i", "a.raw", "-i", "b.raw"},
     with({.status = kInvalidOption,
           .input = "a.raw",
           .inputs = {"a.raw", "b.raw"},
           .output = nullptr,
           .csw = "t.csw",
           .source = Src::Raw})},
    {"-o a CSW file of one recording",
     {"-o", "t.csw", "-i", "a.raw"},
     with({.input = "a.raw", .output = nullptr, .csw = "t.csw", .source = Src::Raw})},
    {"-f twice, the same value: fault",
     {"-o", "x.uef", "-f", "8000", "-f8000"},
     with({.status = kInvalidOption, .rate = 8000})},
    {"-b twice: fault", {"-o", "x.uef", "-b", "/B"}, with({.status = kInvalidOption, .beep = "\a"})},
    {"-h twice: help", {"-o", "x.uef", "-h", "-h"}, with({.status = kHelpAsked})},
    {"-d a name without -o: plain help",
     {"-d", "hw:1"},
     with({.status = kShowHelp, .output = nullptr, .device = "hw:1"})},
    {"-d empty: fault", {"-o", "x.uef", "-d", ""}, with({.status = kInvalidOption})},
    {"-d last after -o: invalid", {"-o", "x.uef", "-d"}, with({.status = kInvalidOption})},
    // The input is named, so the device goes unused.
    {"-d with a file input",
     {"-o", "x.uef", "-i", "t.wav", "-d", "hw:1"},
     with({.input = "t.wav", .source = Src::Wav, .device = "hw:1"})},
};

CASSORA_PRINT_ROW_AS_WHAT(Case)

class CommandLine : public ::testing::TestWithParam<Case> {};

// What the run reads the first recording named with (the sound card when none is named).
Src source_of(const Settings& settings)
{
    // No input names means the sound card. Otherwise only the first name decides, through
    // input_kind, and any kind besides wav, sndfile and voc counts as raw.
    if (settings.input_names.empty())
        return Src::Card;
    switch (input_kind(settings.input_names.front())) {
    case InputKind::kWav:
        return Src::Wav;
    case InputKind::kSndfile:
        return Src::Sndfile;
    case InputKind::kVoc:
        return Src::Voc;
    default:
        return Src::Raw;
    }
}

// A parse together with the words it read: the settings point into the words,
// as they point into argv in the program, so the two must live together.
struct Parsed {
    // words is moved in first and "cassora" put in front as argv[0]. The strings are never copied
    // or resized afterwards, so the pointers the settings hold stay valid for as long as this
    // Parsed lives.
    Parsed(std::vector<std::string> given, FILE* out) : words(std::move(given))
    {
        words.insert(words.begin(), "cassora");
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        // out receives whatever help text the parse prints.
        line = parse_command_line(static_cast<int>(argv.size()), argv.data(), out);
    }
    // Copying is deleted because a copy's settings would still point into the original's words.
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;

    std::vector<std::string> words;
    ::CommandLine line;
};

TEST_P(CommandLine, SetsEverySetting)
{
    SCOPED_TRACE(GetParam().what);
    CapturedOutput out;
    const Parsed parsed(GetParam().words, out.stream());
    const ::CommandLine& line = parsed.line;
    const Settings& settings = line.settings;
    const Expect& e = GetParam().expect;

    EXPECT_EQ(line.status, e.status);
    // kShowHelp and kHelpAsked both print kHelp. A fault prints it after the invalid-option line,
    // and a run prints nothing.
    const std::string expected_text = e.status == kRun             ? ""
                                      : e.status == kInvalidOption ? "\nINVALID OPTION\n" + kHelp
                                                                   : kHelp;
    EXPECT_EQ(out.text(), expected_text);
    EXPECT_STREQ(settings.input_name(), e.input);
    // Expect lists inputs only when there are several. One input stands for a one-name list, and
    // none for an empty list.
    const std::vector<std::string> inputs = !e.inputs.empty() ? e.inputs
                                            : e.input         ? std::vector<std::string>{e.input}
                                                              : std::vector<std::string>{};
    // input_names is copied into strings, so its entries are compared as text rather than as
    // pointers.
    EXPECT_EQ(std::vector<std::string>(settings.input_names.begin(), settings.input_names.end()), inputs);
    EXPECT_STREQ(settings.output_name, e.output);
    EXPECT_STREQ(settings.csw_name, e.csw);
    EXPECT_EQ(source_of(settings), e.source);
    EXPECT_EQ(settings.raw_rate, e.rate);
    EXPECT_EQ(settings.raw_signed, e.is_signed);
    EXPECT_EQ(settings.decoder.calibration_mode, e.mode);
    EXPECT_EQ(settings.decoder.bit_period, e.bit_period);
    EXPECT_EQ(settings.every_measure, e.every);
    // When every measure runs at once, the single measure's value is not compared.
    if (!e.every) {
        EXPECT_EQ(settings.decoder.measure, e.measurer);
    }
    EXPECT_STREQ(settings.beep_text(), e.beep);
    EXPECT_EQ(settings.leadin_style, e.leadin);
    EXPECT_EQ(settings.channel, e.channel);
    EXPECT_EQ(settings.list_inputs, e.list);
    EXPECT_STREQ(settings.device_name, e.device);
    EXPECT_EQ(std::vector<std::string>(settings.map_names.begin(), settings.map_names.end()), e.maps);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLine, ::testing::ValuesIn(kCases), NamedByWhat());

// The first parse changes nearly every option; the second, with only -o, must see every default
// again, so nothing carries over from one parse to the next.
TEST(CommandLine, DefaultsReturnOnEveryParse)
{
    CapturedOutput out;
    ASSERT_EQ(Parsed({"-o", "x.uef", "-i", "a.wav", "-ts", "-f8000", "-ls", "-b", "-el", "-st", "-cm", "-dhw:1"},
                     out.stream())
                  .line.status,
              kRun);
    const Parsed second({"-o", "x.uef"}, out.stream());
    ASSERT_EQ(second.line.status, kRun);
    const Settings& settings = second.line.settings;
    EXPECT_EQ(settings.input_name(), nullptr);
    EXPECT_TRUE(settings.input_names.empty());
    EXPECT_EQ(source_of(settings), Src::Card);
    EXPECT_EQ(settings.raw_rate, 22050);
    EXPECT_FALSE(settings.raw_signed);
    EXPECT_TRUE(settings.every_measure);
    EXPECT_STREQ(settings.beep_text(), "");
    EXPECT_EQ(settings.leadin_style, kLeadinWithDummyByte);
    EXPECT_EQ(settings.decoder.calibration_mode, kCalibrateByFrequency);
    EXPECT_EQ(settings.channel, kChannelLeft);
    EXPECT_EQ(settings.device_name, nullptr);
    // -d list is checked the same way: set by one parse, clear in the next.
    ASSERT_TRUE(Parsed({"-dlist"}, out.stream()).line.settings.list_inputs);
    EXPECT_FALSE(Parsed({"-o", "x.uef"}, out.stream()).line.settings.list_inputs);
}

}  // namespace
