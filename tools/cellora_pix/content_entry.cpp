/*
 * Builds and checks the JSON that describes pictures for the game's catalogue. catalogueEntry
 * tests a parsed picture and its header against limits with messages of their own, then passes the
 * finished entry through the game's own reader for the remaining rules. readManifestText and
 * readBatchText run the same kind of checks on published files. Failures of these checks reach the
 * caller as Refusal, whichever layer found them.
 */
#include "content_entry.h"

#include "catalogue/catalogue.h"
#include "catalogue/content_rules.h"
#include "common/errors.h"
#include "pixfmt/parser.h"

namespace cellora::pixtool {

namespace {

using Json = nlohmann::ordered_json;

// Length in UTF-16 code units of valid UTF-8, as the game counts characters.
std::size_t utf16Length(const std::string &text)
{
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Continuation bytes (10xxxxxx) add nothing, and a lead byte from F0 up starts a character
        // that needs a surrogate pair. The two bytes C3 A9 count as 1, the four bytes F0 9F 98 80
        // as 2.
        if ((byte & 0xC0u) != 0x80u)
            units += byte >= 0xF0u ? 2 : 1;
    }
    return units;
}

} // namespace

bool isSafeId(const std::string &id)
{
    return isSafeContentId(id);
}

std::string inQuotes(const std::string &text)
{
    return "\"" + text + "\"";
}

Json catalogueEntry(const PixPicture &picture, const std::vector<std::pair<std::string, std::string>> &header,
                    std::optional<std::string> &replaces)
{
    // The first header line with the key wins; nullopt tells an absent key from one with an empty
    // value.
    const auto value = [&header](const std::string &key) -> std::optional<std::string> {
        for (const auto &[k, v] : header) {
            if (k == key)
                return v;
        }
        return std::nullopt;
    };
    if (!isSafeId(picture.id))
        throw Refusal {"picture id " + inQuotes(picture.id)
                       + " is not a safe id (1 to 128 letters, digits, \"_\" and \"-\", starting with a "
                         "letter or digit)"};
    if (utf16Length(picture.title) > 256)
        throw Refusal {"the title is longer than 256 characters"};
    const std::vector<std::string> tags = pixWords(value("tags").value_or(""));
    if (tags.size() > 50)
        throw Refusal {"more than 50 tags"};
    for (const std::string &tag : tags) {
        if (utf16Length(tag) > 100)
            throw Refusal {"the tag " + inQuotes(tag) + " is longer than 100 characters"};
    }
    const int cells = picture.cellCount();
    if (cells < 1)
        throw Refusal {"the first frame has no cell to paint"};
    if (picture.fps < 0 || picture.fps > 120)
        throw Refusal {"\"fps\" must be 0 to 120"};
    if (picture.par < 1 || picture.par > 86400)
        throw Refusal {"\"par\" must be 1 to 86400 seconds"};
    // Assigned even when absent, so an old value in the caller's variable is cleared; on a refusal
    // below it may hold the rejected id.
    replaces = value("replaces");
    if (replaces && (replaces->empty() || !isSafeId(*replaces) || *replaces == picture.id))
        throw Refusal {"\"replaces\" must name another picture by its id"};

    const int frames = static_cast<int>(picture.frames.size());
    // The ordered JSON type keeps insertion order, so the order of these assignments is the order
    // of keys in the output.
    Json entry = Json::object();
    entry["id"] = picture.id;
    entry["title"] = picture.title;
    entry["category"] = value("category").value_or("");
    entry["tags"] = tags;
    entry["width"] = picture.width();
    entry["height"] = picture.height();
    entry["colours"] = picture.palette.size();
    entry["cells"] = cells;
    entry["frames"] = frames;
    entry["fps"] = picture.fps;
    entry["animated"] = frames > 1;
    entry["par"] = picture.par;
    if (replaces)
        entry["replacesId"] = *replaces;
    // Whatever else the game requires of an entry (its sizes, its title's text, ...).
    try {
        // The parsed result is dropped; the call is made for the exceptions it throws. "batch"
        // merely fills the batch id argument.
        checkPictureRules(PictureMeta::fromJson("batch", entry));
    } catch (const std::exception &error) {
        throw Refusal {std::string("the game refuses its catalogue entry: ") + error.what()};
    }
    return entry;
}

Json readManifestText(std::string_view bytes)
{
    try {
        Json manifest = parseContentObject(bytes, "Unsupported content manifest");
        // Called for its checks alone; its result is not kept.
        manifestEntries(manifest);
        return manifest;
    } catch (const std::exception &error) {
        throw Refusal {error.what()};
    }
}

Json readBatchText(std::string_view bytes, const std::string &batchId)
{
    try {
        Json batch = parseContentObject(bytes, "Incomplete content batch");
        const auto id = batch.find("id");
        const auto pictures = batch.find("pictures");
        // The order of the tests matters: an iterator is compared with end() before it is read. An
        // id that is not a string compares unequal and is refused as well.
        if (id == batch.end() || *id != batchId || pictures == batch.end() || !pictures->is_array())
            throw FormatError("Incomplete content batch");
        for (const Json &picture : *pictures)
            checkPictureRules(PictureMeta::fromJson(batchId, picture));
        return batch;
    } catch (const Refusal &) {
        throw;
    } catch (const std::exception &error) {
        throw Refusal {error.what()};
    }
}

} // namespace cellora::pixtool
