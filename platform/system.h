#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// What the program needs of the operating system beyond standard C++, one
// file per platform (chosen by CMake). The capture device and the console
// keyboard have their own backends (capture_device.h, console_keys.h).

// Routes Ctrl+C, SIGTERM and the console's close button to request_stop().
void install_stop_handlers();

// Standard input, output and error carry their bytes unchanged (no CR LF on any platform).
void use_binary_standard_streams();
// A write to a pipe whose reader has gone fails (EPIPE) rather than ending the program.
void ignore_broken_pipe();
// A new descriptor for standard output, for the image to be written to; -1 with errno set.
int duplicate_standard_output();
// Points fd at the null device, so that what is still written to it goes nowhere; false on failure.
bool send_to_null_device(int fd);
// True when name, given for the image, is standard output by a path of the
// system's: /dev/fd/1, or any path to the pipe, FIFO or socket that standard
// output is (a file or a device named by its own path stays that file).
// Never on Windows, where standard output has no path.
bool leads_to_standard_output(const char* name);

// True when stream writes to a terminal (a console on Windows), where a line
// may be drawn over in place.
bool is_terminal(FILE* stream);
// The width of the terminal stream writes to, when this program may draw on
// it now (a job in the background may not); 0 otherwise.
int terminal_columns(FILE* stream);

// Reads up to size bytes from an input opened without a stdio buffer; fewer
// only at its end, on a read error, or once a stop is requested. A pipe that
// has nothing to give never holds a stop up for long.
size_t read_input(FILE* file, void* buffer, size_t size);

// 64-bit file positions on every platform: recordings pass 2 GiB.
// The current position, or -1.
int64_t file_tell(FILE* file);
// Moves to an absolute position; false on failure.
bool file_seek_to(FILE* file, int64_t position);
// Moves forward by count bytes (past the end is allowed); false on failure.
bool file_skip(FILE* file, uint32_t count);
// The file's length in bytes as it stands now, or -1.
int64_t file_length(FILE* file);

// True when a command-line word that begins with '/' (and has more after it)
// is a path rather than an option: where paths begin with '/' (not on
// Windows), one that names an existing file or holds another '/'.
bool slash_word_is_path(const char* word);

// True when both names lead to the same existing file, by any path (./x, a
// hard link, a symbolic link).
bool same_file(const char* a, const char* b);
// Creates path for writing, failing when anything is there already; the
// open descriptor, or -1 with errno set.
int create_new_file(const char* path);
// Why this user may not write the existing file at path, as an errno value;
// 0 when it may. The superuser, whom the system lets write anything, may not
// write a file that has no write permission at all (on Windows: read-only).
int write_refusal(const char* path);
// The longest name, in bytes, that a file in folder may have: the file
// system's limit (pathconf's on POSIX), and on Windows what the whole path's
// limit leaves of it too; SIZE_MAX when no limit is known.
size_t longest_file_name(const char* folder);
// Closes a descriptor that create_new_file gave.
void close_file(int fd);
// A binary stdio stream for writing to fd, which then belongs to the stream
// (fclose closes it); null, with errno set and fd still open, on failure.
FILE* stream_on_file(int fd);
// Asks the system to put what it holds of fd on the disk; false on failure.
bool sync_file(int fd);
