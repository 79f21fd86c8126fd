#include "platform/system.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "platform/stop_signal.h"

namespace {
BOOL WINAPI on_console_control(DWORD type)
{
    if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT || type == CTRL_CLOSE_EVENT) {
        request_stop();
        return TRUE;
    }
    return FALSE;
}
}  // namespace

void install_stop_handlers()
{
    SetConsoleCtrlHandler(on_console_control, TRUE);
}

void use_binary_standard_streams()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

// Windows has no SIGPIPE: a write to a closed pipe fails as it is.
void ignore_broken_pipe() {}

int duplicate_standard_output()
{
    return _dup(_fileno(stdout));
}

bool send_to_null_device(int fd)
{
    const int null = _open("NUL", _O_WRONLY | _O_BINARY);
    if (null < 0)
        return false;
    const bool sent = _dup2(null, fd) == 0;
    _close(null);
    return sent;
}

// Standard output has no path here: only "-" and /dev/stdout name it.
bool leads_to_standard_output(const char*)
{
    return false;
}

namespace {
// The console screen stream writes to; false when it writes elsewhere (NUL is a character device too).
bool console_screen(FILE* stream, CONSOLE_SCREEN_BUFFER_INFO& info)
{
    const int fd = _fileno(stream);
    if (fd < 0 || !_isatty(fd))
        return false;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    return handle != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(handle, &info) != 0;
}
}  // namespace

bool is_terminal(FILE* stream)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    return console_screen(stream, info);
}

int terminal_columns(FILE* stream)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!console_screen(stream, info))
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

size_t read_input(FILE* file, void* buffer, size_t size)
{
    // A console control handler cannot wake a read that waits: a stop is seen between reads.
    const int fd = _fileno(file);
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t got = 0;
    while (got < size && !stop_requested()) {
        const size_t part = size - got < (1u << 30) ? size - got : (1u << 30);
        const int n = _read(fd, bytes + got, static_cast<unsigned>(part));
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    return got;
}

int64_t file_tell(FILE* file)
{
    return _ftelli64(file);
}

bool file_seek_to(FILE* file, int64_t position)
{
    return _fseeki64(file, position, SEEK_SET) == 0;
}

bool file_skip(FILE* file, uint32_t count)
{
    return _fseeki64(file, static_cast<int64_t>(count), SEEK_CUR) == 0;
}

int64_t file_length(FILE* file)
{
    return _filelengthi64(_fileno(file));
}

namespace {
// The volume and index that name a file whatever path leads to it; false when it cannot be opened.
bool file_identity(const char* path, BY_HANDLE_FILE_INFORMATION& info)
{
    const HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool got = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return got;
}
}  // namespace

// Paths here begin with a drive or a backslash: a word that begins with '/' is an option.
bool slash_word_is_path(const char*)
{
    return false;
}

bool same_file(const char* a, const char* b)
{
    BY_HANDLE_FILE_INFORMATION ia{};
    BY_HANDLE_FILE_INFORMATION ib{};
    return file_identity(a, ia) && file_identity(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

int create_new_file(const char* path)
{
    return _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

int write_refusal(const char* path)
{
    // A read-only file: the rename that would replace it fails, for anyone.
    constexpr int kWrite = 2;
    return _access(path, kWrite) == 0 ? 0 : errno;
}

size_t longest_file_name(const char* folder)
{
    // Programs that do not opt into long paths are held to MAX_PATH for the
    // whole path, its terminating NUL included, and NTFS to 255 for a name.
    constexpr size_t kLongestName = 255;
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(*folder ? folder : ".", sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full)
        return 0;                                                         // the folder's own path leaves no room
    const size_t used = length + (full[length - 1] == '\\' ? 0 : 1) + 1;  // a separator, and the NUL
    const size_t room = used < MAX_PATH ? MAX_PATH - used : 0;
    return room < kLongestName ? room : kLongestName;
}

void close_file(int fd)
{
    _close(fd);
}

FILE* stream_on_file(int fd)
{
    return _fdopen(fd, "wb");
}

bool sync_file(int fd)
{
    return _commit(fd) == 0;
}
