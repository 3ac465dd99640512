/*
 * Turns picture entries given as JSON into metadata, and answers lookups, category lists, searches
 * and tag rankings over it. Entries pass through strict member readers, so a missing or mistyped
 * required field rejects the entry with FormatError. The constructor does the linking in an order
 * its later steps depend on: it indexes ids, collects the replaced ones, walks the replacement
 * chains and then derives the active pictures and batches. The queries are const and read those
 * results; those that return pictures give pointers into the catalogue's own storage, so the
 * catalogue must outlive them.
 */
#include "catalogue/catalogue.h"

#include "catalogue/text_order.h"
#include "common/errors.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>

namespace cellora {

namespace {

using Json = nlohmann::ordered_json;

// The readers below all fail through here with one message, so a caller cannot tell which field
// was wrong.
[[noreturn]] void invalidMetadata()
{
    throw FormatError("Invalid picture metadata");
}

// The reference points into the given object and is valid only while that object lives unchanged.
const Json &member(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end())
        invalidMetadata();
    return *it;
}

std::string stringMember(const Json &object, const char *key)
{
    const Json &value = member(object, key);
    if (!value.is_string())
        invalidMetadata();
    return value.get<std::string>();
}

int intMember(const Json &object, const char *key)
{
    const Json &value = member(object, key);
    // 3.0 is not an integer; numbers beyond int count as the wrong type rather than wrap.
    if (value.is_number_unsigned()) {
        // Unsigned values are tested before the signed path: 18446744073709551615 read as int64
        // would become -1 and pass the range check below.
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            invalidMetadata();
        return static_cast<int>(value.get<std::uint64_t>());
    }
    if (!value.is_number_integer())
        invalidMetadata();
    const auto number = value.get<std::int64_t>();
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        invalidMetadata();
    return static_cast<int>(number);
}

constexpr std::array<std::string_view, 7> kFixedCategories
    = {"cute", "treasure", "games", "tech", "people", "emoji", "fantasy"};

// difficultyTag() picks from this array by index, so the order matters as well as the words.
constexpr std::array<std::string_view, 3> kDifficultyTags = {"easy", "medium", "hard"};

bool isDifficultyTag(std::string_view tag)
{
    return std::find(kDifficultyTags.begin(), kDifficultyTags.end(), tag) != kDifficultyTags.end();
}

} // namespace

// The batch id comes from the caller, not from the entry itself. Nothing is returned from a partly
// read entry, since the first bad field throws.
PictureMeta PictureMeta::fromJson(std::string_view batchId, const Json &object)
{
    if (!object.is_object())
        invalidMetadata();
    PictureMeta meta;
    meta.id = stringMember(object, "id");
    meta.batchId = std::string(batchId);
    meta.title = stringMember(object, "title");
    meta.category = stringMember(object, "category");
    const Json &tags = member(object, "tags");
    if (!tags.is_array())
        invalidMetadata();
    meta.tags.reserve(tags.size());
    for (const Json &tag : tags) {
        if (!tag.is_string())
            invalidMetadata();
        meta.tags.push_back(tag.get<std::string>());
    }
    meta.width = intMember(object, "width");
    meta.height = intMember(object, "height");
    meta.colours = intMember(object, "colours");
    meta.cells = intMember(object, "cells");
    meta.frames = intMember(object, "frames");
    meta.fps = intMember(object, "fps");
    const Json &animated = member(object, "animated");
    if (!animated.is_boolean())
        invalidMetadata();
    meta.animated = animated.get<bool>();
    meta.par = intMember(object, "par");
    // The one optional field: absent and null both mean that the picture replaces nothing, while
    // any other non-string value is still an error.
    if (const auto replaces = object.find("replacesId"); replaces != object.end() && !replaces->is_null()) {
        if (!replaces->is_string())
            invalidMetadata();
        meta.replacesId = replaces->get<std::string>();
    }
    return meta;
}

// Judges by the longer side alone: up to 32 is easy, 128 to 255 medium, 256 and up hard. Sides
// from 33 to 127 get no tag, so a 100 x 20 picture has none and a 20 x 128 one is medium.
std::optional<std::string_view> PictureMeta::difficultyTag() const
{
    const int side = std::max(width, height);
    if (side <= 32)
        return kDifficultyTags[0];
    if (side >= 256)
        return kDifficultyTags[2];
    if (side < 128)
        return std::nullopt;
    return kDifficultyTags[1];
}

bool PictureMeta::isEasy() const
{
    // The same limit as the easy step of difficultyTag(); change both together.
    return std::max(width, height) <= 32;
}

Catalogue::Catalogue(std::vector<std::string> batchIds, std::vector<PictureMeta> pictures)
    : m_batchIds(std::move(batchIds)), m_pictures(std::move(pictures))
{
    m_byId.reserve(m_pictures.size());
    for (std::size_t i = 0; i < m_pictures.size(); ++i) {
        m_byId[m_pictures[i].id] = i; // a later picture with the same id wins
        if (m_pictures[i].replacesId)
            m_superseded.insert(*m_pictures[i].replacesId);
    }

    // Every walk ends at a picture without "replacesId", an unknown id or an id proven to end;
    // proven ids are never walked again, so the whole check is linear.
    std::unordered_set<std::string_view> proven;
    // The views in these containers refer to ids inside m_pictures, which must not change while
    // the check runs.
    std::vector<std::string_view> walk;
    std::unordered_set<std::string_view> onWalk;
    for (const PictureMeta &start : m_pictures) {
        walk.clear();
        onWalk.clear();
        const PictureMeta *current = &start;
        while (current && !proven.contains(current->id)) {
            // An id met twice on one walk is a cycle. If A replaces B and B replaces A, the walk
            // from A visits A, then B, then fails to insert A again.
            if (!onWalk.insert(current->id).second)
                throw FormatError("Cyclic picture replacement");
            walk.push_back(current->id);
            current = current->replacesId ? find(*current->replacesId) : nullptr;
        }
        proven.insert(walk.begin(), walk.end());
    }

    // Needs the finished set of replaced ids, because a picture may be replaced by one listed
    // after it. The stored pointers lead into m_pictures, so that vector must not grow or be
    // reordered from here on.
    for (const PictureMeta &picture : m_pictures) {
        if (!isSuperseded(picture.id))
            m_active.push_back(&picture);
    }
    // Keeps the order of m_batchIds, which newest() relies on, and drops batches left without an
    // active picture.
    for (const std::string &batchId : m_batchIds) {
        const bool hasActive = std::any_of(m_active.begin(), m_active.end(),
                                           [&](const PictureMeta *p) { return p->batchId == batchId; });
        if (hasActive)
            m_activeBatchIds.push_back(batchId);
    }
}

const PictureMeta *Catalogue::find(std::string_view id) const
{
    const auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : &m_pictures[it->second];
}

// Walks down from each active picture through what it replaces, and returns the first whose chain
// names the id. If C replaces B and B replaces A, asking for A gives C. The id is compared before
// it is looked up, so a picture no longer in the catalogue still finds its successor.
const PictureMeta *Catalogue::activeReplacementFor(std::string_view id) const
{
    for (const PictureMeta *active : m_active) {
        // The constructor proved every chain ends, so these walks terminate.
        const PictureMeta *current = active;
        while (current && current->replacesId) {
            if (*current->replacesId == id)
                return active;
            current = find(*current->replacesId);
        }
    }
    return nullptr;
}

std::vector<std::string> Catalogue::categories() const
{
    std::vector<std::string> distinct;
    // Holds views of the pictures' own strings, not of those in distinct, which can move as that
    // vector grows.
    std::unordered_set<std::string_view> seen;
    for (const PictureMeta *picture : m_active) {
        if (seen.insert(picture->category).second)
            distinct.push_back(picture->category);
    }
    std::vector<std::string> result;
    // Fixed categories come first in their listed order, and only when an active picture uses
    // them; the rest follow, sorted.
    for (std::string_view fixed : kFixedCategories) {
        if (seen.contains(fixed))
            result.emplace_back(fixed);
    }
    std::vector<std::string> others;
    for (const std::string &category : distinct) {
        if (std::find(kFixedCategories.begin(), kFixedCategories.end(), category) == kFixedCategories.end())
            others.push_back(category);
    }
    std::sort(others.begin(), others.end(), utf16Less);
    result.insert(result.end(), others.begin(), others.end());
    return result;
}

std::vector<const PictureMeta *> Catalogue::inCategory(std::string_view category) const
{
    std::vector<const PictureMeta *> result;
    for (const PictureMeta *picture : m_active) {
        if (picture->category == category)
            result.push_back(picture);
    }
    return result;
}

std::vector<const PictureMeta *> Catalogue::newest() const
{
    std::vector<const PictureMeta *> result;
    if (m_activeBatchIds.empty())
        return result;
    // The first batch with an active picture counts as the newest, so batch ids must be given
    // newest first. If every picture of the first batch has been replaced, the next batch is used.
    const std::string &batchId = m_activeBatchIds.front();
    for (const PictureMeta *picture : m_active) {
        if (picture->batchId == batchId)
            result.push_back(picture);
    }
    return result;
}

std::vector<const PictureMeta *> Catalogue::animated() const
{
    std::vector<const PictureMeta *> result;
    for (const PictureMeta *picture : m_active) {
        if (picture->animated)
            result.push_back(picture);
    }
    return result;
}

std::vector<const PictureMeta *> Catalogue::search(std::string_view query, const TagLabel &tagLabel,
                                                   const PictureTitle &pictureTitle,
                                                   const DifficultyLabel &difficultyLabel) const
{
    // Trimming and lower-casing come first, then one '#' is dropped, so "#Cute" searches for
    // "cute". A lone "#" becomes empty and finds nothing.
    std::string q = toLowerCase(trimWhiteSpace(query));
    if (const auto hash = q.find('#'); hash != std::string::npos)
        q.erase(hash, 1);
    std::vector<const PictureMeta *> result;
    if (q.empty())
        return result;
    std::optional<std::string_view> difficulty;
    for (std::string_view level : kDifficultyTags) {
        const auto names = [&](const auto &label) {
            return label && toLowerCase(trimWhiteSpace(label(level))) == q;
        };
        // Only a whole-word match counts as a difficulty: "Easy" selects pictures by size whatever
        // their tags say, while "eas" falls through to the text search. Localised names work
        // through either label callback, and an unset one is skipped.
        if (q == level || names(difficultyLabel) || names(tagLabel)) {
            difficulty = level;
            break;
        }
    }
    if (difficulty) {
        for (const PictureMeta *picture : m_active) {
            if (picture->difficultyTag() == *difficulty)
                result.push_back(picture);
        }
        return result;
    }
    // Substrings of valid UTF-8 are substrings of the characters, so byte search is exact.
    const auto contains = [&q](std::string_view text) { return text.find(q) != std::string_view::npos; };
    for (const PictureMeta *picture : m_active) {
        bool match = false;
        for (const std::string &tag : picture->tags) {
            // The stored tag and its translated label are both tried, so a query can match in
            // either language; titles below work the same way.
            if (contains(tag) || (tagLabel && contains(toLowerCase(tagLabel(tag))))) {
                match = true;
                break;
            }
        }
        match = match || contains(toLowerCase(picture->title))
            || (pictureTitle && contains(toLowerCase(pictureTitle(picture->id, picture->title))));
        if (match)
            result.push_back(picture);
    }
    return result;
}

std::vector<std::string> Catalogue::trendingTags() const
{
    std::map<std::string, int, std::less<>> counts;
    // A set per picture, so a tag repeated within one picture counts once.
    std::unordered_set<std::string_view> ofPicture;
    for (const PictureMeta *picture : m_active) {
        ofPicture.clear();
        for (const std::string &tag : picture->tags) {
            // Difficulty words stored as tags are ignored in favour of the one derived from the
            // size, which keeps these counts in line with what search() returns for them.
            if (!isDifficultyTag(tag))
                ofPicture.insert(tag);
        }
        if (const auto difficulty = picture->difficultyTag())
            ofPicture.insert(*difficulty);
        for (std::string_view tag : ofPicture)
            ++counts[std::string(tag)];
    }
    std::vector<std::pair<std::string, int>> sorted(counts.begin(), counts.end());
    // Highest count first, with ties broken by text so the order is fixed: dog 5, pixel 3, cat 3
    // gives dog, cat, pixel.
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
        if (a.second != b.second)
            return a.second > b.second;
        return utf16Less(a.first, b.first);
    });
    std::vector<std::string> result;
    result.reserve(sorted.size());
    // The pairs are copies of the map's entries, so their strings can be moved out.
    for (auto &entry : sorted)
        result.push_back(std::move(entry.first));
    return result;
}

} // namespace cellora
