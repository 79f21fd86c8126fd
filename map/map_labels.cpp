#include "map/map_labels.h"

#include <algorithm>
#include <vector>

#include "map/map_text.h"

namespace {
struct Label {
    double start;
    double end;
    std::string text;
};

std::string block_label(const MapBlock& b)
{
    const std::string word = map_state_word(b.state);
    return map_block_title(b) + (word.empty() ? "" : " " + word);
}

// A label per file: each run of blocks of one name, from the start of its first to the end of its last.
std::vector<Label> file_labels(const RecordingMap& recording)
{
    std::vector<Label> files;
    std::string previous;
    for (const MapBlock& b : recording.blocks) {
        if (b.state == MapState::kMissing || b.name.empty())
            continue;
        if (b.name == previous && !files.empty()) {
            files.back().end = std::max(files.back().end, b.end_seconds);
            continue;
        }
        previous = b.name;
        files.push_back({b.seconds, b.end_seconds, map_shown_name(b.name)});
    }
    return files;
}
}  // namespace

std::string map_labels(const RecordingMap& recording)
{
    std::vector<Label> labels = file_labels(recording);
    for (const MapBlock& b : recording.blocks)
        labels.push_back({b.seconds, b.end_seconds, block_label(b)});
    // A file's label comes before its first block's, which begins where it does.
    std::stable_sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) { return a.start < b.start; });
    std::string text;
    for (const Label& l : labels)
        text += six_decimals(l.start) + "\t" + six_decimals(l.end) + "\t" + l.text + "\n";
    return text;
}
