#include "uef/image_target.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "sources/platform.h"
#include "uef/uef_image.h"

namespace fs = std::filesystem;

namespace {
// Enough tries for any number of runs killed over the same image.
constexpr int kMaxPartialNames = 1000;

// An existing regular file may be replaced only when it holds nothing or an image.
bool replaceable(const std::string& path)
{
    std::error_code ec;
    return fs::file_size(path, ec) == 0 || is_uef_image(path);
}

ImageTarget cannot_create(ImageTarget target, const std::string& reason)
{
    target.problem = TargetProblem::kCannotCreate;
    target.reason = reason;
    return target;
}
}  // namespace

ImageTarget open_image_target(const char* name, const std::vector<const char*>& inputs)
{
    ImageTarget target;
    target.name = name;
    target.path = name;
    for (const char* input : inputs) {
        if (same_file(name, input)) {
            target.problem = TargetProblem::kIsTheInput;
            target.same_input = input;
            return target;
        }
    }
    std::error_code ec;
    if (!*name)
        return cannot_create(target, std::make_error_code(std::errc::no_such_file_or_directory).message());
    const fs::file_status status = fs::status(name, ec);
    if (fs::is_directory(status))
        return cannot_create(target, std::make_error_code(std::errc::is_a_directory).message());
    if (fs::exists(status) && !fs::is_regular_file(status))
        return target;  // a device or a FIFO: nothing to keep, and no name to replace
    if (fs::is_regular_file(status)) {
        if (!replaceable(name)) {
            target.problem = TargetProblem::kNotAnImage;
            return target;
        }
        // Replace what a link leads to, not the link.
        if (fs::is_symlink(fs::symlink_status(name, ec))) {
            const fs::path resolved = fs::canonical(name, ec);
            if (!ec)
                target.path = resolved.string();
        }
    }
    for (int n = 1; n <= kMaxPartialNames; ++n) {
        const std::string candidate = target.path + ".partial" + (n == 1 ? "" : std::to_string(n));
        target.fd = create_new_file(candidate.c_str());
        if (target.fd >= 0) {
            target.partial = candidate;
            return target;
        }
        if (errno != EEXIST)
            break;
    }
    return cannot_create(target, std::strerror(errno));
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
        target.reason = ec.message();
        return false;
    }
    target.partial.clear();
    return true;
}
