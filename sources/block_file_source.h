#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "sources/sound_source.h"

// A file source that reads its samples in blocks of kBlockSamples, one read
// request a block, and hands them out one at a time. The next block is read
// as soon as the last sample of a block is taken, so at_end turns true right
// after the file's last sample.
class BlockFileSource : public SoundSource {
public:
    static constexpr int32_t kBlockSamples = 65536;
    // A file left open is closed.
    ~BlockFileSource() override { BlockFileSource::close(); }

    // The next signed sample; -1 once the stream has ended.
    int8_t next_sample() final;
    // True once the last sample has been handed out, or a stop was asked for.
    bool at_end() final;
    // Copies whole runs of the block at a time.
    size_t read(int8_t* out, size_t count) final;
    // Frees the buffers and closes the file (standard input stays open); always true.
    bool close() override;
    // Bytes already taken from the start of the input (to tell its kind): handed out before the rest of it.
    void hand_first(std::vector<uint8_t> bytes);
    // The input opened already by name, to tell its kind (opened null: it could
    // not be, for error_number): open takes it, read as it comes, rather than
    // opening the name again, which would wait for a FIFO's next writer.
    void hand_opened(FILE* opened, int error_number);

    FILE* file = nullptr;
    uint8_t* samples = nullptr;  // the current block, signed
    int32_t read_pos = 0;        // next sample to hand out; -1 once ended
    int32_t sample_count = 0;    // samples in the current block
    bool eof_seen = false;       // the last block was the file's last

protected:
    // Reads the next block into samples (signed); returns how many samples it holds.
    virtual int32_t read_samples() = 0;
    // Opens name ("-": standard input), or notes the failure (with the system's reason) and returns false.
    bool open_file(const char* name);
    // Up to size bytes of the input: those handed first, then the file's; fewer only at its end (read_input).
    size_t read_bytes(void* buffer, size_t size);
    // Puts bytes just read back in front of the input, for the next read_bytes.
    void put_back(const uint8_t* bytes, size_t size);
    // True when the input cannot be gone back in: standard input, a pipe, a FIFO. It is read as it comes.
    bool read_as_it_comes() const { return as_it_comes_; }
    // Allocates the samples buffer; false, with the file closed, when memory is short.
    bool allocate_samples();
    // Allocates the samples buffer and, into frames, room for a block of frames
    // of frame_bytes each; false, with the file closed, when memory is short.
    bool allocate_samples_and_frames(uint8_t*& frames, int32_t frame_bytes);
    // Starts reading: the first block comes in at once.
    void start();

    // The messages of a file that cannot be opened and of a failed allocation.
    static constexpr const char* kCannotOpen = "could not open named file";
    static constexpr const char* kNoMemory = "not enough memory for the sample buffers";

private:
    void refill();

    std::vector<uint8_t> first_;  // bytes handed out before the file's
    size_t first_at_ = 0;         // the next of them
    bool owns_file_ = false;      // false for standard input
    bool as_it_comes_ = false;
    bool handed_ = false;   // open takes file, opened by hand_opened's caller
    int handed_error_ = 0;  // with no file handed: why it could not be opened
};
