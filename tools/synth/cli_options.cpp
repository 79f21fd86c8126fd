/*
 * Turns the tapesynth arguments into a ParseResult. parse_command_line runs a Parser whose run
 * walks the words in order: it stamps each FILE with the load, exec and extra-flag values set so
 * far, and hands every other word to option, which fills CliOptions and SignalOptions through the
 * number parsers. Any failure throws UsageError, which unwinds to parse_command_line and becomes
 * ParseResult::error. Checks that involve several options wait for finish, since the options may
 * come in any order.
 */
#include "synth/cli_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace synth {
namespace {

// Stamped on every FILE given before any --load or --exec, and must agree with the defaults
// printed by usage_text.
constexpr uint32_t kDefaultLoad = 0x1900;
constexpr uint32_t kDefaultExec = 0x8023;
// Upper bound for --channels, matching the 1 to 8 range in usage_text.
constexpr int kMaxChannels = 8;

// Thrown inside the parser, turned into ParseResult::error at the top.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Never returns: its UsageError unwinds to parse_command_line, so a caller can end any failed
// check with it and needs no return path.
[[noreturn]] void bad(const std::string& option, const std::string& text)
{
    throw UsageError(option + ": bad value '" + text + "'");
}

// Reads decimal, or hexadecimal after 0x or 0X, and accepts only when every character is consumed
// and the value is at most max. A bare "0x" keeps base 10 and fails at the x. from_chars takes no
// sign, so "-1" fails rather than wrapping, and a value beyond uint64_t gives result_out_of_range.
uint64_t parse_unsigned(const std::string& option, const std::string& text, uint64_t max)
{
    int base = 10;
    std::string_view digits(text);
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    uint64_t v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() || v > max) {
        bad(option, text);
    }
    return v;
}

// Accepts only a whole number in [min, max], with no leading + or 0x. The range test is negated so
// that "nan", whose comparisons are all false, fails too, as does "inf" against any finite max.
double parse_double(const std::string& option, const std::string& text, double min, double max)
{
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !(v >= min && v <= max)) {
        bad(option, text);
    }
    return v;
}

// Goes through parse_unsigned, so hex works here too and the value is capped at INT_MAX before the
// min check; e.g. --channels 0 passes the first step and fails against min 1.
int parse_int(const std::string& option, const std::string& text, int min)
{
    const uint64_t v = parse_unsigned(option, text, std::numeric_limits<int>::max());
    if (v < static_cast<uint64_t>(min))
        bad(option, text);
    return static_cast<int>(v);
}

// "A:B" as two unsigned numbers.
std::pair<size_t, size_t> parse_pair(const std::string& option, const std::string& text)
{
    // Splits at the first colon, so a second colon lands in the right half and parse_unsigned
    // rejects it. Each half is capped at INT_MAX, and their order is not checked here.
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        bad(option, text);
    const uint64_t max = std::numeric_limits<int>::max();
    return {static_cast<size_t>(parse_unsigned(option, text.substr(0, colon), max)),
            static_cast<size_t>(parse_unsigned(option, text.substr(colon + 1), max))};
}

// Compares the last four characters without regard to case, so OUT.WAV picks WAV; the cast to
// unsigned char keeps tolower defined for bytes above 127.
bool ends_with_wav(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".wav";
}

// NAME=PATH or NAME:text=TEXT.
FileArg parse_file(const std::string& arg)
{
    // Splits at the first '=', so a name cannot hold '=' but inline TEXT can. The :text suffix is
    // stripped only when something precedes it: ":text=x" is a NAME=PATH argument for a file named
    // ":text".
    const size_t eq = arg.find('=');
    if (eq == std::string::npos)
        throw UsageError("'" + arg + "': expected NAME=PATH or NAME:text=TEXT");
    std::string name = arg.substr(0, eq);
    const std::string value = arg.substr(eq + 1);
    FileArg f;
    static constexpr std::string_view kText = ":text";
    if (name.size() > kText.size() && name.ends_with(kText)) {
        name.resize(name.size() - kText.size());
        // Inline text may be empty; only a path must not be.
        f.file.data.assign(value.begin(), value.end());
    } else {
        if (value.empty())
            throw UsageError("'" + arg + "': empty path");
        f.path = value;
    }
    if (name.empty())
        throw UsageError("'" + arg + "': empty tape file name");
    f.file.name = name;
    return f;
}

// Holds the position i_, the per-file values that later FILEs inherit, and what finish needs for
// cross-option checks; parse_command_line builds a fresh one for each parse.
class Parser {
public:
    explicit Parser(std::span<const std::string> args) : args_(args) {}

    ParseResult run()
    {
        ParseResult result;
        CliOptions o;
        bool options_done = false;
        // i_ is a member because value() advances it past an option's value, and this loop then
        // resumes after that value.
        for (i_ = 0; i_ < args_.size(); ++i_) {
            const std::string& a = args_[i_];
            // A word shorter than two characters or not starting with '-' is a FILE, so "-" alone
            // reaches parse_file and fails for want of '='. After "--" every word is a FILE, so a
            // name may begin with '-'.
            if (options_done || a.size() < 2 || a[0] != '-') {
                FileArg f = parse_file(a);
                // The values current at this point are copied, so --load, --exec and --extra-flags
                // affect only the FILEs after them; e.g. "a=x --load 0x2000 b=y" gives a the
                // default load and b 0x2000.
                f.file.load_address = load_;
                f.file.exec_address = exec_;
                f.extra_flags = extra_flags_;
                o.files.push_back(std::move(f));
            } else if (a == "--") {
                options_done = true;
            } else if (a == "-h" || a == "--help") {
                result.help = true;
                return result;
            } else {
                option(a, o);
            }
        }
        finish(o);
        result.options = std::move(o);
        return result;
    }

private:
    // Takes the next word whatever it looks like, so a value may start with '-', as in "--dc
    // -0.5". Throws when the option is the last word.
    const std::string& value(const std::string& option)
    {
        if (i_ + 1 >= args_.size())
            throw UsageError(option + " needs a value");
        return args_[++i_];
    }

    // Keeps only the first WAV-only option seen, for the message; the check waits for finish
    // because -o and --format may come later.
    void wav_only(const std::string& option)
    {
        if (wav_only_option_.empty())
            wav_only_option_ = option;
    }

    void option(const std::string& a, CliOptions& o)
    {
        SignalOptions& s = o.signal;
        // Stands in for no real upper bound on rates, lengths and frequencies, while parse_double
        // still rejects inf.
        constexpr double kBig = 1e9;
        if (a == "-o") {
            o.output = value(a);
        } else if (a == "--load") {
            load_ = static_cast<uint32_t>(parse_unsigned(a, value(a), 0xFFFFFFFF));
        } else if (a == "--exec") {
            exec_ = static_cast<uint32_t>(parse_unsigned(a, value(a), 0xFFFFFFFF));
        } else if (a == "--extra-flags") {
            // At most 0x7F, so the top bit of the flag byte is never set from here.
            extra_flags_ = static_cast<uint8_t>(parse_unsigned(a, value(a), 0x7F));
        } else if (a == "--format") {
            const std::string& f = value(a);
            if (f == "raw")
                format_ = OutputFormat::Raw;
            else if (f == "wav")
                format_ = OutputFormat::Wav;
            else
                bad(a, f);
        } else if (a == "--rate") {
            s.sample_rate = parse_int(a, value(a), 1);
        } else if (a == "--signed") {
            o.is_signed = true;
            signed_given_ = true;
        } else if (a == "--bits") {
            const std::string& v = value(a);
            o.wav.bits = parse_int(a, v, 8);
            // The typed text is kept for error messages, and an empty bits_text_ tells finish that
            // --bits was not given.
            bits_text_ = v;
            wav_only(a);
        } else if (a == "--float") {
            o.wav.encoding = Encoding::Float;
            wav_only(a);
        } else if (a == "--extensible") {
            o.wav.extensible = true;
            wav_only(a);
        } else if (a == "--channels") {
            const std::string& v = value(a);
            o.wav.channels = parse_int(a, v, 1);
            if (o.wav.channels > kMaxChannels)
                bad(a, v);
            wav_only(a);
        } else if (a == "--tape-channel") {
            const std::string& v = value(a);
            // Typed from 1 but stored from 0: "--tape-channel 2" stores 1. It is checked against
            // --channels only in finish, since that may come later.
            o.wav.tape_channel = parse_int(a, v, 1) - 1;
            tape_channel_text_ = v;
            wav_only(a);
        } else if (a == "--others") {
            const std::string& v = value(a);
            if (v == "silence")
                o.wav.others = OtherChannels::Silence;
            else if (v == "other")
                o.wav.others = OtherChannels::Other;
            else if (v == "mixed")
                o.wav.others = OtherChannels::Mixed;
            else
                bad(a, v);
            wav_only(a);
        } else if (a == "--junk-before-fmt") {
            o.wav.chunk_before_fmt = true;
            wav_only(a);
        } else if (a == "--odd-chunk") {
            o.wav.odd_chunk_before_data = true;
            wav_only(a);
        } else if (a == "--no-pad") {
            o.wav.pad_odd_chunks = false;
            wav_only(a);
        } else if (a == "--fmt-after-data") {
            o.wav.fmt_after_data = true;
            wav_only(a);
        } else if (a == "--text-after-data") {
            o.wav.text_after_data = true;
            wav_only(a);
        } else if (a == "--tags-after-data") {
            o.wav.tags_after_data = true;
            wav_only(a);
        } else if (a == "--data-size") {
            const std::string& v = value(a);
            if (v == "exact")
                o.wav.data_size = DataSize::Exact;
            else if (v == "unknown")
                o.wav.data_size = DataSize::Unknown;
            else if (v == "zero")
                o.wav.data_size = DataSize::Zero;
            else if (v == "past-end")
                o.wav.data_size = DataSize::PastTheEnd;
            else
                bad(a, v);
            wav_only(a);
        } else if (a == "--amplitude") {
            s.amplitude = parse_double(a, value(a), 0.0, 1.0);
        } else if (a == "--dc") {
            s.dc_offset = parse_double(a, value(a), -1.0, 1.0);
        } else if (a == "--invert") {
            s.invert = true;
        } else if (a == "--phase") {
            s.phase_degrees = parse_double(a, value(a), 0.0, 359.999);
        } else if (a == "--square") {
            s.shape = Shape::Square;
        } else if (a == "--noise") {
            s.noise = parse_double(a, value(a), 0.0, 1.0);
        } else if (a == "--seed") {
            s.seed = parse_unsigned(a, value(a), std::numeric_limits<uint64_t>::max());
        } else if (a == "--speed") {
            s.speed = parse_double(a, value(a), 0.01, 100.0);
        } else if (a == "--wow") {
            s.wow_depth = parse_double(a, value(a), 0.0, 0.99);
        } else if (a == "--wow-hz") {
            s.wow_hz = parse_double(a, value(a), 0.0, kBig);
        } else if (a == "--flutter") {
            s.flutter_depth = parse_double(a, value(a), 0.0, 0.99);
        } else if (a == "--flutter-hz") {
            s.flutter_hz = parse_double(a, value(a), 0.0, kBig);
        } else if (a == "--azimuth") {
            s.channel_delay_ms = parse_double(a, value(a), 0.0, 1000.0);
        } else if (a == "--dropouts") {
            s.dropout_rate = parse_double(a, value(a), 0.0, kBig);
        } else if (a == "--dropout-ms") {
            s.dropout_ms = parse_double(a, value(a), 0.0, kBig);
        } else if (a == "--dropout-db") {
            s.dropout_db = parse_double(a, value(a), -200.0, 0.0);
        } else if (a == "--dropout-seed") {
            s.dropout_seed = parse_unsigned(a, value(a), std::numeric_limits<uint64_t>::max());
        } else if (a == "--lowpass-order") {
            const std::string& v = value(a);
            s.lowpass_order = parse_int(a, v, 2);
            // parse_int already refuses values below 2, so this leaves only 2 and 4; e.g. 3 fails
            // here.
            if (s.lowpass_order != 2 && s.lowpass_order != 4)
                bad(a, v);
        } else if (a == "--pole") {
            s.pole_hz = parse_double(a, value(a), 0.0, kBig);
        } else if (a == "--harmonic") {
            s.second_harmonic = parse_double(a, value(a), 0.0, 1.0);
        } else if (a == "--drift") {
            s.drift = parse_double(a, value(a), 0.0, 1.0);
        } else if (a == "--drift-hz") {
            s.drift_hz = parse_double(a, value(a), 0.0, kBig);
        } else if (a == "--fade") {
            s.fade_depth = parse_double(a, value(a), 0.0, 1.0);
        } else if (a == "--fade-hz") {
            s.fade_hz = parse_double(a, value(a), 0.0, kBig);
        } else if (a == "--lowpass") {
            s.lowpass_hz = parse_double(a, value(a), 0.0, kBig);
        } else if (a == "--hum") {
            s.hum = parse_double(a, value(a), 0.0, 1.0);
        } else if (a == "--hum-hz") {
            s.hum_hz = parse_double(a, value(a), 0.0, kBig);
        } else if (a == "--clip") {
            s.clip = parse_double(a, value(a), 0.001, 1.0);
        } else if (a == "--lead-carrier") {
            s.first_carrier_cycles = parse_int(a, value(a), 0);
        } else if (a == "--carrier") {
            s.carrier_cycles = parse_int(a, value(a), 0);
        } else if (a == "--tail-carrier") {
            s.tail_carrier_cycles = parse_int(a, value(a), 0);
        } else if (a == "--gap") {
            s.gap_seconds = parse_double(a, value(a), 0.0, kBig);
        } else if (a == "--lead-silence") {
            s.lead_silence_seconds = parse_double(a, value(a), 0.0, kBig);
        } else if (a == "--trail-silence") {
            s.trail_silence_seconds = parse_double(a, value(a), 0.0, kBig);
        } else if (a == "--corrupt") {
            // Only the syntax is checked; whether the block and offset exist depends on the block
            // list as the earlier faults leave it.
            const auto [block, offset] = parse_pair(a, value(a));
            o.faults.push_back({Fault::Kind::Corrupt, block, offset});
        } else if (a == "--drop") {
            o.faults.push_back({Fault::Kind::Drop, static_cast<size_t>(parse_int(a, value(a), 0)), 0});
        } else if (a == "--repeat") {
            const auto [from, to] = parse_pair(a, value(a));
            // value() has already advanced i_, so args_[i_] is the value just read and the message
            // shows the typed FROM:TO; e.g. 3:3 or 4:2 fails, 2:4 is kept.
            if (from >= to)
                bad(a, args_[i_]);
            o.faults.push_back({Fault::Kind::Repeat, from, to});
        } else if (a == "--slow") {
            const auto [from, to] = parse_pair(a, value(a));
            if (from >= to)
                bad(a, args_[i_]);
            o.faults.push_back({Fault::Kind::Slow, from, to});
        } else if (a == "--cut") {
            // Stored in the signal options, not in faults, so it takes no part in the fault order
            // and a second --cut replaces the first.
            const auto [block, bytes] = parse_pair(a, value(a));
            s.cut_block = static_cast<int>(block);
            s.cut_bytes = bytes;
        } else if (a == "--list") {
            o.list = true;
        } else {
            throw UsageError("unknown option " + a);
        }
    }

    // Runs once, after every word. Files and either -o or --list are required first; then the
    // format is fixed. With no -o the remaining WAV checks are skipped, so WAV-only options then
    // pass unchecked.
    void finish(CliOptions& o)
    {
        if (o.files.empty())
            throw UsageError("no tape files given");
        if (o.output.empty() && !o.list)
            throw UsageError("-o OUT is needed (or --list)");
        // An explicit --format wins; otherwise the extension decides, e.g. OUT.wav gives WAV and
        // OUT.bin raw. With no -o the empty name gives raw.
        o.format = format_.value_or(ends_with_wav(o.output) ? OutputFormat::Wav : OutputFormat::Raw);
        if (o.output.empty())
            return;
        if (o.format == OutputFormat::Raw && !wav_only_option_.empty()) {
            throw UsageError(wav_only_option_ + " needs WAV output");
        }
        if (o.format == OutputFormat::Wav && signed_given_)
            throw UsageError("--signed needs raw output");
        WavOptions& w = o.wav;
        if (w.encoding == Encoding::Float && bits_text_.empty())
            w.bits = 32;  // the float width every editor offers
        // 32 is valid for both encodings; e.g. --float --bits 24 fails as a float width and --bits
        // 64 without --float as an integer one, both reported under --bits with the typed text.
        const bool integer_width = w.bits == 8 || w.bits == 16 || w.bits == 24 || w.bits == 32;
        const bool float_width = w.bits == 32 || w.bits == 64;
        if (w.encoding == Encoding::Integer ? !integer_width : !float_width)
            bad("--bits", bits_text_);
        // tape_channel is already counted from 0, so --channels 2 --tape-channel 3 stores 2, fails
        // 2 >= 2, and reports the typed 3.
        if (w.tape_channel >= w.channels)
            bad("--tape-channel", tape_channel_text_);
        if (w.others == OtherChannels::Mixed && w.channels < 2)
            throw UsageError("--others mixed needs two channels or more");
        // Any data size other than exact keeps the data last, so no chunk may be placed after it.
        if (w.data_size != DataSize::Exact && (w.fmt_after_data || w.text_after_data || w.tags_after_data)) {
            throw UsageError("--data-size other than exact cannot go with chunks after the data");
        }
    }

    std::span<const std::string> args_;
    size_t i_ = 0;
    // The current --load, --exec and --extra-flags values, copied into each FILE as run meets it.
    uint32_t load_ = kDefaultLoad;
    uint32_t exec_ = kDefaultExec;
    uint8_t extra_flags_ = 0;
    // Unset until --format is given; finish then falls back to the output's extension.
    std::optional<OutputFormat> format_;
    bool signed_given_ = false;
    std::string wav_only_option_;
    // Typed texts kept for error messages; an empty bits_text_ also means --bits was absent.
    std::string bits_text_;
    std::string tape_channel_text_;
};

}  // namespace

// Only UsageError becomes an error result; any other exception reaches the caller. A good parse
// sets options, -h sets help, and a failure sets only error.
ParseResult parse_command_line(std::span<const std::string> args)
{
    try {
        return Parser(args).run();
    } catch (const UsageError& e) {
        ParseResult r;
        r.error = e.what();
        return r;
    }
}

// The raw literal ends at the first )" pair, so the text must not contain one. Its ranges and
// defaults must be kept in step with the parser's checks and constants by hand.
std::string usage_text()
{
    return R"(usage: tapesynth [options] -o OUT FILE...
       tapesynth [options] --list FILE...
Writes a recording of a cassette tape holding the given files, in order.
FILE is NAME=PATH (contents read from PATH) or NAME:text=TEXT (contents TEXT).

Files (each applies to the FILE arguments after it):
  --load ADDR            load address (default 0x1900; 0x.. hex or decimal)
  --exec ADDR            execution address (default 0x8023)
  --extra-flags N        bits ORed into every block flag (0x40: no data to check)
Output:
  -o OUT                 output file
  --format raw|wav       default: wav when OUT ends in .wav, else raw
  --rate N               sample rate in Hz (default 44100)
  --signed               raw: signed bytes (default unsigned, centre 128)
  --bits N               wav: bits per sample: 8, 16, 24 or 32, float 32 or 64 (default 16)
  --float                wav: IEEE float samples (format tag 3; 32 bits unless --bits)
  --extensible           wav: format tag 0xFFFE with the sub-format of the samples
  --channels N           wav: channels, 1 to 8 (default 1)
  --tape-channel N       wav: the channel that holds the tape, from 1 (default 1)
  --others silence|other|mixed
                         wav: the other channels silent (default) or a steady unrelated
                         tone; mixed: the tone on every channel at phases that cancel
                         in their mean, the tape on all of them
  --junk-before-fmt      wav: a JUNK chunk before "fmt "
  --odd-chunk            wav: an iXML chunk of odd size before the data
  --no-pad               wav: no pad byte after chunks of odd size
  --fmt-after-data       wav: "fmt " after the data
  --text-after-data      wav: a LIST/INFO chunk after the data
  --tags-after-data      wav: "id3 " and "cue " chunks after the data
  --data-size exact|unknown|zero|past-end
                         wav: the data size field: right (default), 0xFFFFFFFF, 0, or
                         more than the file holds; the data then comes last
Signal:
  --amplitude A          peak level, 0..1 of full scale (default 0.7)
  --dc D                 DC offset, -1..1 (default 0)
  --invert               cycles start going negative
  --phase DEG            where each cycle starts: 0 upward crossing (default), 90 crest,
                         180 downward crossing, 270 trough
  --square               square waves instead of sine waves
  --noise SD             Gaussian noise, SD as a fraction of full scale (default 0)
  --seed N               noise seed (default 1)
  --speed F              tape speed, 1.05 = 5% fast (default 1)
  --wow D                wow: the speed swings by D of itself either way, 0..0.99 (default 0)
  --wow-hz F             its rate (default 0.5)
  --flutter D            flutter, as wow (default 0); D and the wow's add up to under 1
  --flutter-hz F         its rate (default 8)
  --azimuth MS           two heads MS ms apart, their channels mixed to one (default 0)
  --dropouts N           dropouts a minute, at random (default 0)
  --dropout-ms MS        each one's length (default 10)
  --dropout-db DB        its depth below the tone, -200..0 (default -30)
  --dropout-seed N       where they fall (default 1)
  --fade DEPTH           tremolo: the tone's level dips by DEPTH, 0..1 (default 0)
  --fade-hz F            dips per second (default 2)
  --lowpass HZ           Butterworth low-pass on the tone at HZ (default none)
  --lowpass-order N      its order, 2 or 4 (default 4)
  --pole HZ              one-pole low-pass on the tone at HZ (default none)
  --harmonic H           second-harmonic distortion: H of a full tone's level, 0..1 (default 0)
  --drift D              the offset wanders by D either way, 0..1 (default 0)
  --drift-hz F           as a sine of this rate (default 0.25)
  --hum A                mains hum of peak A, 0..1 of full scale (default 0)
  --hum-hz F             hum frequency (default 50)
  --clip C               cut every sample to -C..C, 0..1 (default 1)
  --lead-carrier N       carrier cycles before a file's first block (default 3600)
  --carrier N            carrier cycles before its other blocks (default 600)
  --tail-carrier N       carrier cycles after a file's last block (default 1200)
  --gap S                seconds of silence between files (default 0.5)
  --lead-silence S       seconds of silence at the start (default 0.1)
  --trail-silence S      seconds of silence at the end (default 0.1)
Faults (BLOCK counts the laid-out blocks from 0, as --list shows them;
applied in the order given):
  --corrupt BLOCK:OFFSET flip every bit of one byte (OFFSET from the sync byte)
  --drop BLOCK           leave a block out
  --repeat FROM:TO       play blocks FROM..TO-1 again at the end
  --slow FROM:TO         record blocks FROM..TO-1 at 300 baud
  --cut BLOCK:BYTES      end the recording after BYTES bytes of block BLOCK
Other:
  --list                 print the blocks: index name number last length
  -h, --help             print this message
Exit status: 0 done, 1 a file could not be read or written, 2 bad usage.
)";
}

}  // namespace synth
