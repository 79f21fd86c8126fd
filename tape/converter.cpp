/*
 * Follows a tape block by block, deciding for each captured block whether it continues the file
 * being loaded and so goes into the image, and printing one progress line for each block.
 * convert_tape drives the loop: read_block fills the shared capture buffer, the block checks judge
 * it, then handle_good_block or handle_bad_block reads the name and number from that buffer while
 * it is still in place. All loop state lives in the global converter, which reset_loop_state
 * clears at the start of each conversion. Once the source ends, the closing chunks are written.
 */
#include "tape/converter.h"

#include <cstring>

#include "decoder/block_capture.h"
#include "sources/sound_source.h"
#include "tape/block_checks.h"
#include "tape/tape_report.h"

// Settings here outlive a conversion; only converter_reset puts them back to their defaults.
ConverterState converter;

namespace {
constexpr char kNoFileName[] = "(new file)";

void reset_loop_state()
{
    converter.expecting_new_file = true;
    converter.first_file_pending = true;
    converter.expected_name = kNoFileName;
    converter.block_written = false;
    // With no block yet, a skipped block's line reads "Expecting (new file) 00", since the number
    // shown is this plus one.
    converter.last_block_number = -1;
    begin_tape_chunks();
}

int32_t read_block_number(size_t name_end)
{
    return tape_block_number(capture.block_buffer, captured_length(), name_end);
}

void handle_good_block(size_t name_length)
{
    FILE* out = converter.out;
    const char* name = reinterpret_cast<const char*>(capture.block_buffer + 1);
    const size_t name_end = 1 + name_length;
    const int32_t number = read_block_number(name_end);

    std::fputs("Found : ", out);
    print_tape_name(name);
    std::fprintf(out, " %02x\t", static_cast<unsigned>(number));

    // Cleared for every good block and set only on acceptance, so handle_bad_block beeps just for
    // the first bad block after an accepted one.
    converter.block_written = false;
    bool starts_file = false;
    // Only two blocks are accepted: block 0 while a new file is awaited, or the next number of the
    // same name. After FOO 03, FOO 04 is written, while a repeated FOO 03 or a FOO 05 is skipped.
    if (converter.expecting_new_file && number == 0) {
        starts_file = true;
        // The trailer tone and gap go only before files after the tape's first.
        write_file_start(converter.first_file_pending);
        converter.first_file_pending = false;
        converter.expecting_new_file = false;
        converter.block_written = true;
    } else if (converter.expected_name == name && number == converter.last_block_number + 1) {
        write_block_tone();
        converter.block_written = true;
    }

    if (converter.block_written) {
        const bool last = tape_block_is_last(capture.block_buffer, captured_length(), name_end);
        write_tape_block(capture.block_buffer, captured_length());
        report_block_written(name, number, last, starts_file);
        if (converter.after_block)
            converter.after_block();
        // Name and number advance only on acceptance, so a skipped block never shifts what is
        // expected.
        converter.expected_name = name;
        converter.last_block_number = number;
        if (last) {
            converter.expecting_new_file = true;
            std::fputs("Loaded\n", out);
        } else {
            std::fputs("Loading", out);
        }
        return;
    }

    report_block_skipped(name);
    std::fputs("Expecting ", out);
    if (converter.expecting_new_file)
        std::fputs(kNoFileName, out);
    else
        print_tape_name(converter.expected_name.c_str());
    // After FOO 03 was written, this prints "Expecting FOO 04".
    std::fprintf(out, " %02x", static_cast<unsigned>(converter.last_block_number + 1));
}

void handle_bad_block(size_t name_length)
{
    FILE* out = converter.out;
    const size_t length = captured_length();
    report_damaged_block(captured_at_seconds());
    // Only what was surely captured is shown: the name once a byte past its zero byte came, the number once a
    // byte past its two did.
    if (name_length + 2 < length)
        std::fprintf(out, "%s ", printable_tape_name(reinterpret_cast<const char*>(capture.block_buffer + 1)).c_str());
    if (name_length + 12 < length)
        std::fprintf(out, "%02x ", static_cast<unsigned>(read_block_number(1 + name_length)));
    std::fputs("Data?", out);
    if (converter.block_written) {
        std::fputs(converter.beep_text, out);
        converter.block_written = false;
    }
}
}  // namespace

void converter_reset()
{
    converter.beep_text = "";
    converter.out = stdout;
    converter.after_block = nullptr;
    converter.block_seen = nullptr;
    converter.before_line = nullptr;
    converter.after_line = nullptr;
    reset_loop_state();
    tape_report_reset();
}

std::string printable_tape_name(const std::string& name)
{
    // Bytes from the tape never reach the terminal raw: an escape sequence in
    // a name could retitle the window or worse.
    std::string shown = name;
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte > 126)
            c = '?';
    }
    return shown;
}

void print_tape_name(const char* name)
{
    // Names shorter than ten characters are padded on the left to line up; longer ones print
    // whole.
    std::fprintf(converter.out, "%10s", printable_tape_name(name).c_str());
}

void convert_tape()
{
    reset_loop_state();
    tape_report_reset();
    SoundSource* source = current_source;
    while (!source->at_end()) {
        // Fills capture.block_buffer, which everything below in this pass reads.
        read_block();
        // The input ended before another block began: there is nothing to report,
        // and a "Data?" line would show a damaged block that is not on the tape.
        if (captured_length() == 0 && source->at_end())
            break;
        const size_t name_length = tape_block_name_length(capture.block_buffer, captured_length());
        const bool bad = block_is_bad();
        if (converter.block_seen)
            converter.block_seen(bad);
        if (converter.before_line)
            converter.before_line();
        if (!bad)
            handle_good_block(name_length);
        else
            handle_bad_block(name_length);
        std::fputc('\n', converter.out);
        // Someone watching a capture, even through a pipe, sees each block as it comes.
        std::fflush(converter.out);
        if (converter.after_line)
            converter.after_line();
    }
    // With no carrier ever written, these carry kNoCarrierWritten.
    write_closing_chunks();
}
