#include "platform/system.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include "platform/stop_signal.h"

namespace {
extern "C" void on_stop_signal(int)
{
    request_stop();
}
}  // namespace

void install_stop_handlers()
{
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking read of a FIFO returns so the stop is seen.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void use_binary_standard_streams() {}

void ignore_broken_pipe()
{
    signal(SIGPIPE, SIG_IGN);
}

int duplicate_standard_output()
{
    return fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
}

bool send_to_null_device(int fd)
{
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0)
        return false;
    const bool sent = dup2(null, fd) >= 0;
    close(null);
    return sent;
}

bool leads_to_standard_output(const char* name)
{
    // The system's own name for the descriptor, whatever it is open on.
    if (std::strcmp(name, "/dev/fd/1") == 0)
        return true;
    struct stat out {};
    struct stat named {};
    if (fstat(STDOUT_FILENO, &out) != 0 || !(S_ISFIFO(out.st_mode) || S_ISSOCK(out.st_mode)))
        return false;
    return stat(name, &named) == 0 && named.st_dev == out.st_dev && named.st_ino == out.st_ino;
}

bool is_terminal(FILE* stream)
{
    return isatty(fileno(stream)) == 1;
}

int terminal_columns(FILE* stream)
{
    const int fd = fileno(stream);
    // A background job drawing would scribble over its shell's prompt.
    if (isatty(fd) != 1 || tcgetpgrp(fd) != getpgrp())
        return 0;
    winsize size{};
    // A terminal that does not say how wide it is gets the classic width.
    constexpr int kClassicColumns = 80;
    return ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : kClassicColumns;
}

size_t read_input(FILE* file, void* buffer, size_t size)
{
    // A stop that comes just before a read that would wait is seen within this time.
    constexpr int kStopLookMs = 100;
    const int fd = fileno(file);
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t got = 0;
    while (got < size && !stop_requested()) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, kStopLookMs);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        const ssize_t n = read(fd, bytes + got, size - got);
        if (n == 0 || (n < 0 && errno != EINTR))
            break;
        if (n > 0)
            got += static_cast<size_t>(n);
    }
    return got;
}

int64_t file_tell(FILE* file)
{
    return static_cast<int64_t>(ftello(file));
}

bool file_seek_to(FILE* file, int64_t position)
{
    return fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool file_skip(FILE* file, uint32_t count)
{
    return fseeko(file, static_cast<off_t>(count), SEEK_CUR) == 0;
}

int64_t file_length(FILE* file)
{
    struct stat status;
    if (fstat(fileno(file), &status) != 0)
        return -1;
    return static_cast<int64_t>(status.st_size);
}

bool slash_word_is_path(const char* word)
{
    struct stat status;
    return std::strchr(word + 1, '/') != nullptr || stat(word, &status) == 0;
}

bool same_file(const char* a, const char* b)
{
    struct stat sa {};
    struct stat sb {};
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int create_new_file(const char* path)
{
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int write_refusal(const char* path)
{
    if (faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0)
        return errno;
    // The system lets the superuser write anything: a file nobody may write
    // was made read-only on purpose, and is kept from root too.
    constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
    struct stat status {};
    if (geteuid() == 0 && stat(path, &status) == 0 && (status.st_mode & kAnyWrite) == 0)
        return EACCES;
    return 0;
}

size_t longest_file_name(const char* folder)
{
    errno = 0;
    const long longest = pathconf(folder, _PC_NAME_MAX);
    if (longest > 0)
        return static_cast<size_t>(longest);
    // -1 without errno: the file system sets no limit; with it, the folder could not be asked.
    return errno ? NAME_MAX : SIZE_MAX;
}

void close_file(int fd)
{
    close(fd);
}

FILE* stream_on_file(int fd)
{
    return fdopen(fd, "wb");
}

bool sync_file(int fd)
{
    return fsync(fd) == 0;
}
