/*
 * Decides which content is accepted and how built-in, saved and newly published pictures become
 * one catalogue. Raw bytes pass parseContentObject, the manifest passes manifestEntries, and
 * decodeCatalogue then holds each listed batch against its manifest entry before it builds a
 * Catalogue. A refresh asks batchesToFetch what to download and, once those batches are there,
 * calls buildRefreshedCatalogue; both rest on the rule that a published batch never changes.
 * Nothing is kept between calls, and content that breaks a rule is reported by throwing.
 */
#include "catalogue/content_rules.h"

#include "catalogue/text_order.h"
#include "common/errors.h"
#include "common/strict_json.h"
#include "pixfmt/parser.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_set>

namespace cellora {

namespace {

using Json = nlohmann::ordered_json;

// Far deeper than any content file (a saved catalogue nests five levels).
constexpr int kMaxNesting = 64;

// Being noreturn, it lets the code after a failed test rely on that test, and lets a function end
// in it without a return value.
[[noreturn]] void fail(const char *message)
{
    throw FormatError(message);
}

// Written out as ranges because std::isalnum depends on the locale and is undefined for negative
// char values. Dots and slashes are left out, so an id can be neither ".." nor more than one path
// segment.
bool isIdCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// True for empty text as well; the caller checks the length.
bool isLowerHex(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A missing "sha" and a null one mean the same. manifestEntries has made sure that any other value
// is a string, so get does not throw there.
std::optional<std::string> entrySha(const Json &entry)
{
    const auto sha = entry.find("sha");
    if (sha == entry.end() || sha->is_null())
        return std::nullopt;
    return sha->get<std::string>();
}

// A picture object of a batch, its type checks and then its range rules.
PictureMeta readPicture(std::string_view batchId, const Json &object)
{
    PictureMeta meta = PictureMeta::fromJson(batchId, object);
    checkPictureRules(meta);
    return meta;
}

// Two absent hashes are equal, but a hash that appears or disappears counts as a difference.
bool sameSha(const std::optional<std::string> &a, const std::optional<std::string> &b)
{
    return a == b;
}

// Newest means greatest in text order, not in number: b1, b2 and b10 come out as b2, b10, b1.
// Swapping the arguments of utf16Less makes the order descending.
std::vector<std::string> idsNewestFirst(const std::vector<ManifestEntry> &entries)
{
    std::vector<std::string> ids;
    ids.reserve(entries.size());
    for (const ManifestEntry &entry : entries)
        ids.push_back(entry.id);
    std::sort(ids.begin(), ids.end(), [](const std::string &a, const std::string &b) { return utf16Less(b, a); });
    return ids;
}

} // namespace

bool isSafeContentId(std::string_view id)
{
    // The empty test has to come first, because front() on an empty view is undefined. "a_1"
    // passes, "_a" does not.
    if (id.empty() || id.size() > 128 || id.front() == '_' || id.front() == '-')
        return false;
    return std::all_of(id.begin(), id.end(), isIdCharacter);
}

// The tests on the raw bytes run before the parser builds anything. The caller chooses the
// message, so each kind of content fails with its own.
Json parseContentObject(std::string_view bytes, const char *failure)
{
    if (!hasNoReaderBlindSpots(bytes) || !isStrictUtf8(bytes) || !jsonNestingWithinLimit(bytes, kMaxNesting))
        fail(failure);
    // With exceptions off, a syntax error gives a discarded value, which is turned into the
    // caller's message below. Valid JSON that is not an object, such as "[]", is refused too.
    Json root = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded() || !root.is_object())
        fail(failure);
    return root;
}

// Returns the entries in manifest order with unique ids, each checked. One bad entry refuses the
// whole manifest.
std::vector<ManifestEntry> manifestEntries(const Json &manifest)
{
    if (!manifest.is_object())
        fail("Unsupported content manifest");
    const auto version = manifest.find("version");
    // Only the integer 1 passes; 1.0 is a floating-point value in the parsed JSON and is refused.
    if (version == manifest.end() || !version->is_number_integer() || *version != 1)
        fail("Unsupported content manifest");
    const auto batches = manifest.find("batches");
    if (batches == manifest.end() || !batches->is_array())
        fail("Unsupported content manifest");

    std::vector<ManifestEntry> entries;
    entries.reserve(batches->size());
    std::unordered_set<std::string> seen;
    for (const Json &item : *batches) {
        const auto invalid = [] { fail("Invalid manifest batch"); };
        if (!item.is_object())
            invalid();
        const auto id = item.find("id");
        if (id == item.end() || !id->is_string() || !isSafeContentId(id->get_ref<const std::string &>()))
            invalid();
        const auto count = item.find("count");
        // The range is tested on the JSON value, before get<int> below could narrow it: 4294967297
        // would turn into 1 in a 32-bit int.
        if (count == item.end() || !count->is_number_integer() || *count < 0 || *count > 1000)
            invalid();
        const auto sha = item.find("sha");
        if (sha != item.end() && !sha->is_null()) {
            if (!sha->is_string())
                invalid();
            const auto &text = sha->get_ref<const std::string &>();
            if (text.size() < 16 || text.size() > 64 || !isLowerHex(text))
                invalid();
        }
        ManifestEntry entry{id->get<std::string>(), count->get<int>(), entrySha(item)};
        // Ids must be unique because decodeCatalogue and batchesToFetch look entries up by id and
        // take the first match.
        if (!seen.insert(entry.id).second)
            invalid();
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Ranges and agreement between fields; types were checked by PictureMeta::fromJson. The first rule
// broken throws.
void checkPictureRules(const PictureMeta &meta)
{
    const auto require = [](bool ok) {
        if (!ok)
            fail("Invalid picture metadata");
    };
    require(isSafeContentId(meta.id));
    // Catches a picture that replaces itself; longer circles are found by the Catalogue
    // constructor.
    require(!meta.replacesId || (isSafeContentId(*meta.replacesId) && *meta.replacesId != meta.id));
    require(utf16Length(meta.title) <= 256 && !trimWhiteSpace(meta.title).empty());
    require(meta.width >= 1 && meta.width <= 512 && meta.height >= 1 && meta.height <= 512);
    // The sides were limited to 512 just above, so the product is at most 262144 and cannot
    // overflow.
    require(meta.cells >= 1 && meta.cells <= meta.width * meta.height);
    require(meta.colours >= 1 && meta.colours <= 36);
    require(meta.frames >= 1 && meta.frames <= 240);
    require(meta.fps >= 0 && meta.fps <= 120);
    // The flag and the frame count must agree: animated with one frame fails, and so does not
    // animated with two. A still picture may have 0 frames per second, an animated one needs at
    // least 1.
    require(meta.animated == (meta.frames > 1));
    require(!meta.animated || meta.fps >= 1);
    require(meta.par >= 1 && meta.par <= 86400);
    require(meta.tags.size() <= 50);
    for (const std::string &tag : meta.tags)
        require(utf16Length(tag) <= 100);
}

// The manifest decides what is read: a listed batch must be present and complete, while a batch
// that is not listed is ignored. Pictures come out newest batch first and, within a batch, in the
// order of its list.
Catalogue decodeCatalogue(const Json &manifest, const Json &batches)
{
    const std::vector<ManifestEntry> entries = manifestEntries(manifest);
    std::vector<std::string> ids = idsNewestFirst(entries);
    if (!batches.is_object())
        fail("Incomplete content batch");

    std::vector<PictureMeta> pictures;
    std::unordered_set<std::string> pictureIds;
    for (const std::string &id : ids) {
        // Dereferenced without a test for the end, because the ids were taken from these same
        // entries.
        const ManifestEntry &entry = *std::find_if(entries.begin(), entries.end(),
                                                   [&id](const ManifestEntry &e) { return e.id == id; });
        const auto incomplete = [] { fail("Incomplete content batch"); };
        const auto batch = batches.find(id);
        if (batch == batches.end() || !batch->is_object())
            incomplete();
        const auto batchId = batch->find("id");
        if (batchId == batch->end() || !batchId->is_string() || *batchId != id)
            incomplete();
        const auto list = batch->find("pictures");
        if (list == batch->end() || !list->is_array() || list->size() != static_cast<std::size_t>(entry.count))
            incomplete();
        // The batch's own count is optional, but when present it must agree with the manifest.
        if (const auto count = batch->find("count"); count != batch->end()) {
            if (!count->is_number_integer() || *count != entry.count)
                incomplete();
        }
        for (const Json &object : *list) {
            PictureMeta meta = readPicture(id, object);
            // Picture ids are unique across all listed batches, not just within one, so the same
            // id in two batches refuses the whole catalogue.
            if (!pictureIds.insert(meta.id).second)
                fail("Invalid picture metadata");
            pictures.push_back(std::move(meta));
        }
    }
    return Catalogue(std::move(ids), std::move(pictures));
}

// Passes manifestEntries with no entries, so a first refresh can be compared with it like any
// other.
Json emptyManifest()
{
    return Json{{"version", 1}, {"batches", Json::array()}};
}

SavedCatalogue decodeSavedCatalogue(std::string_view bytes)
{
    Json root = parseContentObject(bytes, "Unsupported saved catalogue");
    const auto manifest = root.find("manifest");
    const auto batches = root.find("batches");
    if (manifest == root.end() || !manifest->is_object() || batches == root.end() || !batches->is_object())
        fail("Unsupported saved catalogue");
    try {
        // Decoded before the next line moves the manifest and batches out of the root object.
        Catalogue catalogue = decodeCatalogue(*manifest, *batches);
        return SavedCatalogue{std::move(*manifest), std::move(*batches), std::move(catalogue)};
    } catch (const FormatError &) {
        throw;
    } catch (const nlohmann::json::exception &) {
        // A type surprise deep inside is damage like any other.
        fail("Unsupported saved catalogue");
    }
}

// Writes the two keys decodeSavedCatalogue asks for. Working on JSON instead of decoded types
// keeps keys that this code does not read.
std::string encodeSavedCatalogue(const Json &manifest, const Json &batches)
{
    return Json{{"manifest", manifest}, {"batches", batches}}.dump();
}

// Content is inserted after the built-in pictures and so wins for the same id: p1 built in with b1
// and published in b2 ends up once, in b2. Batch b1 stays in the list of batches even if it has no
// picture left.
Catalogue mergeCatalogues(const Catalogue &builtIn, const Catalogue &content)
{
    std::map<std::string, PictureMeta, std::less<>> byId;
    for (const PictureMeta &picture : builtIn.pictures())
        byId.insert_or_assign(picture.id, picture);
    for (const PictureMeta &picture : content.pictures())
        byId.insert_or_assign(picture.id, picture);

    std::vector<std::string> batchIds = builtIn.batchIds();
    for (const std::string &id : content.batchIds()) {
        if (std::find(batchIds.begin(), batchIds.end(), id) == batchIds.end())
            batchIds.push_back(id);
    }
    std::sort(batchIds.begin(), batchIds.end(), [](const std::string &a, const std::string &b) { return utf16Less(b, a); });
    batchIds.erase(std::unique(batchIds.begin(), batchIds.end()), batchIds.end());

    std::vector<PictureMeta> pictures;
    pictures.reserve(byId.size());
    for (auto &entry : byId)
        pictures.push_back(std::move(entry.second));
    // The map's order is by id alone, so the pictures are sorted again: batches descending, ids
    // ascending within a batch. For example b2/p1, b2/p3, b1/p2.
    std::sort(pictures.begin(), pictures.end(), [](const PictureMeta &a, const PictureMeta &b) {
        const int batchOrder = compareUtf16(a.batchId, b.batchId);
        if (batchOrder != 0)
            return batchOrder > 0;
        return utf16Less(a.id, b.id);
    });
    return Catalogue(std::move(batchIds), std::move(pictures));
}

// Returns the listed batches whose content is not at hand, and runs before any of them is
// downloaded, so a changed batch or too large a catalogue costs no batch download.
std::vector<std::string> batchesToFetch(const Json &savedManifest, const std::vector<ManifestEntry> &newEntries,
                                        const Json &knownBatches)
{
    const std::vector<ManifestEntry> saved = manifestEntries(savedManifest);
    std::vector<std::string> missing;
    std::unordered_set<std::string> listed;
    std::size_t batchCount = 0;
    std::int64_t pictureCount = 0;
    for (const ManifestEntry &entry : newEntries) {
        // A batch already saved must keep its hash and count; one difference fails the whole
        // refresh.
        const auto old = std::find_if(saved.begin(), saved.end(), [&](const ManifestEntry &e) { return e.id == entry.id; });
        if (old != saved.end() && (!sameSha(old->sha, entry.sha) || old->count != entry.count))
            fail("Published immutable batch changed");
        if (!knownBatches.contains(entry.id))
            missing.push_back(entry.id);
        listed.insert(entry.id);
        ++batchCount;
        pictureCount += entry.count;
    }
    // The saved batches stay in the catalogue beside the new ones.
    for (const ManifestEntry &entry : saved) {
        // Counts the union of both manifests: with b0 (20 pictures) and b1 (10) saved, and b1 (10)
        // and b2 (5) listed now, the totals are 3 batches and 35 pictures.
        if (!listed.contains(entry.id)) {
            ++batchCount;
            pictureCount += entry.count;
        }
    }
    if (batchCount > kMaxContentBatches || pictureCount > kMaxContentPictures)
        throw FormatError("Content catalogue too large: " + std::to_string(batchCount) + " batches with "
                          + std::to_string(pictureCount) + " pictures (at most "
                          + std::to_string(kMaxContentBatches) + " batches and "
                          + std::to_string(kMaxContentPictures) + " pictures)");
    return missing;
}

// Keeps saved batches the server no longer lists: a new manifest with b2 and a saved one with b1
// and b2 give a merged one with b2 and b1. The batches must therefore hold the saved content as
// well as the new, or the second decode throws.
RefreshedCatalogue buildRefreshedCatalogue(const Json &newManifest, const Json &savedManifest, const Json &batches,
                                           const Catalogue &builtIn)
{
    Catalogue fresh = decodeCatalogue(newManifest, batches);

    // Starting from the new manifest means that its entry is the one kept for a batch that both
    // list. The position of added entries does not matter, because decodeCatalogue sorts by id.
    Json merged = newManifest;
    Json &list = merged["batches"];
    const std::vector<ManifestEntry> newEntries = manifestEntries(newManifest);
    for (const Json &entry : savedManifest.at("batches")) {
        const std::string &id = entry.at("id").get_ref<const std::string &>();
        const bool listed = std::any_of(newEntries.begin(), newEntries.end(),
                                        [&id](const ManifestEntry &e) { return e.id == id; });
        if (!listed)
            list.push_back(entry);
    }
    Catalogue all = decodeCatalogue(merged, batches);
    const Catalogue &content = all.pictures().empty() ? fresh : all;
    return RefreshedCatalogue{std::move(merged), mergeCatalogues(builtIn, content)};
}

// Gives paths such as "batches/b2/p7/image.pix". Both ids become path segments, so they are
// checked again here; the file name is used as given.
std::string assetPath(const PictureMeta &meta, std::string_view file)
{
    if (!isSafeContentId(meta.batchId) || !isSafeContentId(meta.id))
        fail("Unsafe picture id");
    std::string path = "batches/";
    path += meta.batchId;
    path += '/';
    path += meta.id;
    path += '/';
    path += file;
    return path;
}

// A file that parses well is still refused when it differs from its catalogue entry, for example
// with 12 palette colours where the entry says 13. Title, tags and category are not compared.
PixPicture parsePicture(const PictureMeta &meta, std::string_view bytes)
{
    PixPicture picture = parsePix(bytes);
    const bool matches = picture.id == meta.id && picture.width() == meta.width && picture.height() == meta.height
        && picture.cellCount() == meta.cells && picture.palette.size() == static_cast<std::size_t>(meta.colours)
        && picture.frames.size() == static_cast<std::size_t>(meta.frames) && picture.fps == meta.fps
        && picture.par == meta.par;
    if (!matches)
        fail("Picture does not match catalogue");
    return picture;
}

void checkThumbnailHeader(std::string_view bytes)
{
    static constexpr unsigned char kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    // The 24 bytes are the 8 of the signature, 4 of chunk length, 4 of chunk type, and 4 each for
    // width and height, so the reads below stay in range. Comparing as unsigned matters for 137,
    // which a signed char holds as -119.
    if (bytes.size() < 24 || !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin(),
                                         [](unsigned char s, char b) { return s == static_cast<unsigned char>(b); }))
        fail("Invalid PNG thumbnail");
    // PNG stores numbers with the highest byte first: bytes 0, 0, 2, 0 give 2 * 256 = 512.
    const auto bigEndian = [&bytes](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    const std::uint32_t width = bigEndian(16);
    const std::uint32_t height = bigEndian(20);
    if (width < 1 || width > 2048 || height < 1 || height > 2048)
        fail("Invalid thumbnail dimensions");
}

} // namespace cellora
