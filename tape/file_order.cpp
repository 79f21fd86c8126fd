#include "tape/file_order.h"

BlockPlace FileOrder::place(const std::string& name, int32_t number) const
{
    if (number == 0 && expecting_new_file)
        return BlockPlace::kStartsFile;
    if (!first_file && expected_name == name && number == last_block_number + 1)
        return BlockPlace::kFollows;
    return BlockPlace::kNotExpected;
}

void FileOrder::accept(BlockPlace place, const std::string& name, int32_t number, bool last)
{
    first_file = false;
    expected_name = name;
    last_block_number = number;
    // A block that follows a file's last one (its flag set early) leaves a new file awaited.
    if (place == BlockPlace::kStartsFile)
        expecting_new_file = false;
    if (last)
        expecting_new_file = true;
}
