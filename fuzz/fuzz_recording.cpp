// Feeds arbitrary bytes, as a file given as a recording, to the reading path
// of what is not WAV or raw: what the file is taken for by its first bytes,
// the refusal of a file that is no recording, and the FLAC, AIFF, Ogg and MP3
// source. Besides memory faults in that source, each input is checked
// against a model: the kind its first bytes say (an ID3 tag before a FLAC
// stream, a gzip file that holds an image being the only refinements), the
// source the program would give it, and, for a stream libsndfile reads, the
// samples its frames give read on their own and reduced to one a frame for
// the channel chosen, which the input's size picks.
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "driver/input_kind.h"
#include "fuzz/fuzz_support.h"
#include "sources/recording_kind.h"
#include "sources/refused_source.h"
#include "sources/sndfile_source.h"
#include "sources/wav_format.h"

namespace {

int32_t channel_choice(size_t size)
{
    constexpr int32_t kChoices[] = {kChannelLeft, 2, 3, kChannelRight, kChannelMix};
    return kChoices[size % (sizeof kChoices / sizeof kChoices[0])];
}

struct Expected {
    bool opens = false;
    int32_t rate = 0;
    std::vector<int8_t> samples;
};

// floor(x * 128) within -128..127, NaN 0.
int8_t from_float(double x)
{
    if (std::isnan(x))
        return 0;
    const double v = std::floor(x * 128.0);
    return static_cast<int8_t>(v > 127 ? 127 : v < -128 ? -128 : v);
}

// Every value of every frame of the stream, as numbers. What a decoder makes
// of a damaged stream depends on how much is asked of it at once, so the
// frames are asked for as the source asks: a block at a time, until a request
// falls short.
std::vector<double> all_values(SNDFILE* stream, int channels, bool is_float, bool is_double)
{
    const size_t block = static_cast<size_t>(BlockFileSource::kBlockSamples) * static_cast<size_t>(channels);
    std::vector<int> ints(!is_float ? block : 0);
    std::vector<float> floats(is_float && !is_double ? block : 0);
    std::vector<double> doubles(is_double ? block : 0);
    std::vector<double> values;
    for (;;) {
        sf_count_t total = 0;
        while (total < BlockFileSource::kBlockSamples) {
            const size_t at = static_cast<size_t>(total) * static_cast<size_t>(channels);
            const sf_count_t wanted = BlockFileSource::kBlockSamples - total;
            const sf_count_t got = !is_float   ? sf_readf_int(stream, ints.data() + at, wanted)
                                   : is_double ? sf_readf_double(stream, doubles.data() + at, wanted)
                                               : sf_readf_float(stream, floats.data() + at, wanted);
            if (got <= 0)
                break;
            total += got;
        }
        const size_t count = static_cast<size_t>(total) * static_cast<size_t>(channels);
        for (size_t i = 0; i < count; ++i)
            values.push_back(!is_float ? ints[i] : is_double ? doubles[i] : floats[i]);
        if (total < BlockFileSource::kBlockSamples)
            return values;
    }
}

// What the source should give: the library's frames, read here on their own,
// each reduced to one sample as -c asks.
Expected model(const char* path, int32_t choice)
{
    Expected e;
    SF_INFO info{};
    SNDFILE* stream = sf_open(path, SFM_READ, &info);
    if (!stream)
        return e;
    const int channels = info.channels;
    const bool readable = channels >= 1 && channels <= static_cast<int>(kMaxChannels) && info.samplerate >= 1 &&
                          info.samplerate <= static_cast<int>(kMaxSampleRate) && choice <= channels;
    if (!readable) {
        sf_close(stream);
        return e;
    }
    e.opens = true;
    e.rate = info.samplerate;
    const bool mix = choice == kChannelMix && channels > 1;
    int channel = choice >= 1 ? choice - 1 : 0;
    if (choice == kChannelRight && channels > 1)
        channel = 1;
    const bool is_float = decodes_to_float(info.format);
    const bool is_double = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_DOUBLE;
    const std::vector<double> values = all_values(stream, channels, is_float, is_double);
    for (size_t at = 0; at < values.size(); at += static_cast<size_t>(channels)) {
        double sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += values[at + static_cast<size_t>(c)];
        const double one = values[at + static_cast<size_t>(channel)];
        if (is_float) {
            e.samples.push_back(from_float(mix ? sum / channels : one));
        } else {
            // An integer's top byte is its value over 2^24 rounded down; a mix's, that of the sum, over the channels.
            const double top = std::floor(std::ldexp(mix ? sum : one, -24));
            e.samples.push_back(static_cast<int8_t>(mix ? std::floor(top / channels) : top));
        }
    }
    sf_close(stream);
    return e;
}

void check_closed(const SndfileSource& source)
{
    check(source.file == nullptr, "file left open");
    check(source.samples == nullptr, "sample buffer left allocated");
    check(!source.holds_stream(), "libsndfile's stream left open");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* path = scratch_path("recording");
    if (!write_file(path, data, size))
        return 0;

    // The kind, from the first bytes and from the file.
    const RecordingKind head = kind_from_head(data, size < kKindHeadSize ? size : kKindHeadSize);
    const RecordingKind kind = kind_of_file(path);
    const bool refined = (head == RecordingKind::kMp3 && kind == RecordingKind::kFlac && id3_tag_length(data, size)) ||
                         (head == RecordingKind::kGzip && kind == RecordingKind::kUefImage);
    check(kind == head || refined, "the file's kind is not what its first bytes say");

    // The source the program gives it, and a refusal's message.
    const std::unique_ptr<SoundSource> chosen = make_source(path, Settings{});
    const bool refused = dynamic_cast<const RefusedSource*>(chosen.get()) != nullptr;
    if (not_a_recording(kind)) {
        check(refused, "a file that is no recording was not refused");
        check(!chosen->open(path), "a refused file opened");
        check(chosen->failure().message == not_a_recording(kind), "a refusal without its message");
        return 0;
    }
    check(!refused, "a recording was refused");
    check((dynamic_cast<const SndfileSource*>(chosen.get()) != nullptr) == read_through_sndfile(kind),
          "libsndfile's formats go elsewhere");

    // Every file is fed to the source, whatever it is: libsndfile judges it.
    const int32_t choice = channel_choice(size);
    const Expected expected = model(path, choice);
    SndfileSource source(read_through_sndfile(kind) ? kind : RecordingKind::kFlac, choice);
    if (!source.open(path)) {
        check(!expected.opens, "a readable stream was refused");
        check(!source.failure().message.empty(), "a refusal without a message");
        check_closed(source);
        return 0;
    }
    check(expected.opens, "a stream that should be refused opened");
    check(source.get_sample_rate() == expected.rate, "wrong sample rate");
    size_t count = 0;
    while (!source.at_end()) {
        const int8_t sample = source.next_sample();
        check(count < expected.samples.size(), "more samples than the stream holds");
        check(sample == expected.samples[count], "a sample differs from the stream's");
        ++count;
    }
    check(count == expected.samples.size(), "fewer samples than the stream holds");
    check(source.next_sample() == -1, "a sample after the end was not -1");
    check(source.close(), "close returned false");
    check_closed(source);
    return 0;
}
