#include "uef/image_target.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/system.h"
#include "sources/standard_streams.h"

namespace fs = std::filesystem;

namespace {
// Enough tries for any number of runs killed over the same image.
constexpr int kMaxPartialNames = 1000;

// An existing regular file may be replaced only when it holds nothing or an output of the kind.
bool replaceable(const std::string& path, OutputKindTest of_its_kind)
{
    std::error_code ec;
    return fs::file_size(path, ec) == 0 || of_its_kind(path);
}

ImageTarget cannot_create(ImageTarget target, Failure failure)
{
    target.problem = TargetProblem::kCannotCreate;
    target.failure = std::move(failure);
    return target;
}

// The failure of a filesystem call: its words, as its error code's category tells them.
Failure filesystem_failure(const std::string& what, std::error_code code)
{
    return {what, code.message(), 0};
}

// path with suffix in place of the end of its name, so that the name is no
// longer than before: valid wherever path's own name is. Cut between
// characters of UTF-8; empty when no character of the name would be left.
std::string shortened(const std::string& path, const std::string& suffix)
{
    const size_t name_length = fs::path(path).filename().string().size();
    if (name_length <= suffix.size())
        return "";
    size_t end = path.size() - suffix.size();
    const size_t name_start = path.size() - name_length;
    while (end > name_start && (static_cast<unsigned char>(path[end]) & 0xc0) == 0x80)  // a UTF-8 continuation byte
        --end;
    if (end <= name_start)
        return "";
    return path.substr(0, end) + suffix;
}

// ".partial", then ".partial2" and on: the n-th ending tried for the file the image is written to.
std::string partial_suffix(int n)
{
    return ".partial" + (n == 1 ? "" : std::to_string(n));
}

// The files of killed runs just past target.partial, the n-th name tried:
// one earlier in the row may have been removed since. Up to the first name
// that is free, in the form target.partial has.
void add_leftovers_after(ImageTarget& target, int n)
{
    const bool short_form = target.announce_partial;
    for (int next = n + 1; next <= kMaxPartialNames; ++next) {
        const std::string suffix = partial_suffix(next);
        const std::string name = short_form ? shortened(target.path, suffix) : target.path + suffix;
        std::error_code ec;
        if (name.empty() || !fs::exists(fs::symlink_status(name, ec)))
            return;
        target.leftovers.push_back(name);
    }
}

// Creates the file the image is written to until it is whole (see image_target.h).
ImageTarget create_partial(ImageTarget target)
{
    const fs::path path(target.path);
    const size_t name_length = path.filename().string().size();
    const std::string folder = path.parent_path().string();
    const size_t longest = longest_file_name(folder.empty() ? "." : folder.c_str());
    // Refused here with the true reason: Windows would only say that no such file is there (and wine takes it).
    if (name_length > longest)
        return cannot_create(target, {target.name, {}, ENAMETOOLONG});
    for (int n = 1; n <= kMaxPartialNames; ++n) {
        const std::string suffix = partial_suffix(n);
        // A name the folder takes, as it takes the image's own.
        const bool too_long = name_length + suffix.size() > longest;
        std::string candidate = too_long ? shortened(target.path, suffix) : target.path + suffix;
        target.fd = candidate.empty() ? -1 : create_new_file(candidate.c_str());
        // A limit the folder did not tell, such as that of the whole path.
        if (target.fd < 0 && errno == ENAMETOOLONG && !too_long) {
            candidate = shortened(target.path, suffix);
            target.fd = candidate.empty() ? -1 : create_new_file(candidate.c_str());
        }
        if (target.fd >= 0) {
            target.partial = candidate;
            target.announce_partial = candidate != target.path + suffix;
            add_leftovers_after(target, n);
            return target;
        }
        const int error_number = candidate.empty() ? ENAMETOOLONG : errno;
        if (error_number != EEXIST)
            return cannot_create(target, {target.name, {}, error_number});
        target.leftovers.push_back(candidate);
    }
    return cannot_create(target, {target.name, {}, EEXIST});
}
}  // namespace

ImageTarget open_image_target(const char* name, const std::vector<const char*>& inputs, OutputKindTest of_its_kind)
{
    ImageTarget target;
    target.name = name;
    target.path = name;
    if (names_standard_output(name)) {
        target.standard_output = true;
        target.fd = duplicate_standard_output();
        return target.fd < 0 ? cannot_create(target, system_failure(target.name)) : target;
    }
    for (const char* input : inputs) {
        if (same_file(name, input)) {
            target.problem = TargetProblem::kIsTheInput;
            target.same_input = input;
            return target;
        }
    }
    std::error_code ec;
    if (!*name)
        return cannot_create(target, {target.name, {}, ENOENT});
    const fs::file_status status = fs::status(name, ec);
    if (fs::is_directory(status))
        return cannot_create(target, {target.name, {}, EISDIR});
    if (fs::exists(status) && !fs::is_regular_file(status))
        return target;  // a device or a FIFO: nothing to keep, and no name to replace
    if (fs::is_regular_file(status)) {
        if (!replaceable(name, of_its_kind)) {
            target.problem = TargetProblem::kNotAnImage;
            return target;
        }
        // Renaming over it needs only the folder: a file the user may not write is refused as writing it would be.
        if (const int refused = write_refusal(name))
            return cannot_create(target, {target.name, {}, refused});
        // Replace what a link leads to, not the link.
        if (fs::is_symlink(fs::symlink_status(name, ec))) {
            const fs::path resolved = fs::canonical(name, ec);
            if (!ec)
                target.path = resolved.string();
        }
    }
    return create_partial(target);
}

void discard_image_target(ImageTarget& target)
{
    // Windows removes no file that is open.
    if (target.fd >= 0)
        close_file(target.fd);
    target.fd = -1;
    if (!target.partial.empty())
        std::remove(target.partial.c_str());
    target.partial.clear();
}

bool publish_image_target(ImageTarget& target)
{
    if (target.partial.empty())
        return true;
    std::error_code ec;
    fs::rename(target.partial, target.path, ec);
    if (ec) {
        target.failure = filesystem_failure(target.path, ec);
        return false;
    }
    target.partial.clear();
    return true;
}
