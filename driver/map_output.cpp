/*
 * Checks and writes the maps of a run. map_refusal goes over every map name and returns the first
 * reason not to write: a file it would produce that is an input, the image, or one of the image's
 * partial files. For the labels form that means one file per recording. write_maps writes each map
 * in the form its name selects and reports each file, written or failed, on notes; one failed map
 * does not stop the others.
 */
#include "driver/map_output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "map/map_drawing.h"
#include "map/map_form.h"
#include "map/map_labels.h"
#include "platform/system.h"

namespace {
namespace fs = std::filesystem;

// The path name leads to, made whole, for names of files that may not exist yet.
fs::path whole_path(const char* name)
{
    std::error_code ec;
    const fs::path path = fs::absolute(fs::path(name), ec);
    // When absolute fails the name is used as given, and either way is normalised, so "a/./b" and
    // "a/b" compare equal even before the file exists.
    return (ec ? fs::path(name) : path).lexically_normal();
}

bool same_place(const char* a, const char* b)
{
    // same_file catches existing files reached by different names; the path comparison catches
    // files not yet created.
    return same_file(a, b) || whole_path(a) == whole_path(b);
}

// True when name is image's partial file: its name with .partial, or .partial2, .partial3 and on.
bool is_partial_of(const char* name, const char* image)
{
    const std::string partial = whole_path(image).string() + ".partial";
    const std::string whole = whole_path(name).string();
    if (whole.compare(0, partial.size(), partial) != 0)
        return false;
    // For an image "out.uef", "out.uef.partial" and "out.uef.partial2" match, while
    // "out.uef.partialx" does not.
    return whole.find_first_not_of("0123456789", partial.size()) == std::string::npos;
}

bool write_text(const std::string& name, const std::string& text, FILE* notes)
{
    FILE* file = std::fopen(name.c_str(), "wb");
    bool written = file != nullptr;
    // The first failure's errno is kept; fclose runs even after a short write, so the file is
    // always closed once opened.
    int error = errno;
    if (file) {
        written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        error = errno;
        written = std::fclose(file) == 0 && written;
        error = written ? 0 : (error ? error : errno);
    }
    if (!written)
        std::fprintf(notes, "ERROR : could not write the map %s (%s)\n", name.c_str(), std::strerror(error));
    return written;
}
}  // namespace

namespace {
// Why the map named map_name may not be written; empty: it may.
std::string refusal(const Settings& settings, const char* map_name)
{
    // Each recording has a label file of its own.
    const size_t files = map_form(map_name) == MapForm::kLabels ? std::max<size_t>(1, settings.input_names.size()) : 1;
    // The labels form checks one file per input, and still one (index 0) for a capture with no
    // input names.
    for (size_t i = 0; i < files; ++i) {
        const std::string name = labels_file_name(map_name, i);
        const char* map = name.c_str();
        for (const char* input : settings.input_names)
            if (same_place(map, input))
                return "will not write the map " + name + " over the recording " + input;
        if (settings.output_name && same_place(map, settings.output_name))
            return "will not write the map " + name + " over the image " + settings.output_name;
        if (settings.output_name && is_partial_of(map, settings.output_name))
            return "will not write the map " + name + " over the image's partial file";
    }
    return "";
}

// Writes the map in the form name asks for; false when a file could not be written.
bool write_map(const char* map_name, const RunMap& map, FILE* notes)
{
    const std::string name = map_name;
    const MapForm form = map_form(map_name);
    // HTML or SVG: the whole run goes into the one file.
    if (form != MapForm::kLabels) {
        if (!write_text(name, form == MapForm::kHtml ? map_html(map) : map_svg(map), notes))
            return false;
        std::fprintf(notes, "Map of the recording%s: %s\n", map.recordings.size() > 1 ? "s" : "", name.c_str());
        return true;
    }
    bool all = true;
    // One labels file per recording; a file that cannot be written is reported and the rest are
    // still tried.
    for (size_t i = 0; i < map.recordings.size(); ++i) {
        const std::string file = labels_file_name(name, i);
        if (!write_text(file, map_labels(map.recordings[i]), notes)) {
            all = false;
            continue;
        }
        std::fprintf(notes, "Labels of %s: %s\n", map.recordings[i].name.c_str(), file.c_str());
    }
    return all;
}
}  // namespace

std::string map_refusal(const Settings& settings)
{
    for (const char* map_name : settings.map_names) {
        const std::string refused = refusal(settings, map_name);
        if (!refused.empty())
            return refused;
    }
    return "";
}

bool write_maps(const Settings& settings, const RunMap& map, FILE* notes)
{
    bool all = true;
    for (const char* map_name : settings.map_names)
        all = write_map(map_name, map, notes) && all;
    return all;
}
