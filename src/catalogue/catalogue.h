// The catalogue in memory: the pictures of the published batches, which of them a newer version
// replaced, and the queries the library, the daily picture and the gallery ask of it.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace cellora {

// One picture of the catalogue. Ranges are not checked here: the content rules check what
// comes from the server or the saved catalogue.
struct PictureMeta
{
    std::string id;
    std::string batchId;
    std::string title;
    std::string category;
    std::vector<std::string> tags;
    int width = 0;
    int height = 0;
    int colours = 0;
    int cells = 0;
    int frames = 1;
    int fps = 0;
    bool animated = false;
    int par = 0;
    std::optional<std::string> replacesId;

    // Reads the keys of a picture object; every key but "replacesId" (which may also be null)
    // is required. A missing key, a value of the wrong type or an integer outside the range of
    // int throws FormatError "Invalid picture metadata".
    static PictureMeta fromJson(std::string_view batchId, const nlohmann::ordered_json &object);

    // "easy" (larger side at most 32), "medium" (128 to 255), "hard" (256 and more), otherwise
    // nothing: a 64 by 64 picture has no difficulty tag.
    std::optional<std::string_view> difficultyTag() const;
    bool isEasy() const;

    bool operator==(const PictureMeta &) const = default;
};

// Immutable. Everything derived is computed once by the constructor, so a Catalogue can be
// shared between threads.
class Catalogue
{
public:
    // Throws FormatError "Cyclic picture replacement" when following "replacesId" from some
    // picture comes back to an id already on that walk.
    Catalogue(std::vector<std::string> batchIds, std::vector<PictureMeta> pictures);
    // The derived lists point into the pictures: moving keeps them valid, copying would not.
    Catalogue(const Catalogue &) = delete;
    Catalogue &operator=(const Catalogue &) = delete;
    Catalogue(Catalogue &&) = default;
    Catalogue &operator=(Catalogue &&) = default;

    const std::vector<std::string> &batchIds() const { return m_batchIds; }
    const std::vector<PictureMeta> &pictures() const { return m_pictures; }
    // The pictures no other picture replaces, in catalogue order.
    const std::vector<const PictureMeta *> &activePictures() const { return m_active; }
    const std::vector<std::string> &activeBatchIds() const { return m_activeBatchIds; }
    bool isSuperseded(std::string_view id) const { return m_superseded.find(id) != m_superseded.end(); }

    // Replaced pictures included; nullptr for an unknown id.
    const PictureMeta *find(std::string_view id) const;
    // The active picture that replaces `id` directly or through a chain; nullptr when none does.
    const PictureMeta *activeReplacementFor(std::string_view id) const;

    // Categories of the active pictures: the fixed ones in their order, then the rest in text order.
    std::vector<std::string> categories() const;
    std::vector<const PictureMeta *> inCategory(std::string_view category) const;
    // The active pictures of the newest batch that still has one.
    std::vector<const PictureMeta *> newest() const;
    std::vector<const PictureMeta *> animated() const;

    using TagLabel = std::function<std::string(std::string_view tag)>;
    using PictureTitle = std::function<std::string(std::string_view id, std::string_view title)>;
    // The label a difficulty ("easy", "medium", "hard") is shown with on the tiles.
    using DifficultyLabel = std::function<std::string(std::string_view difficulty)>;
    // Tags, titles and localised labels containing the query (see the library's search field);
    // "easy", "medium" and "hard" select by difficulty, and so do, whole, the difficulty labels
    // of the language in force (`difficultyLabel`, and `tagLabel` of the three difficulty tags),
    // so that the word printed on every tile finds every picture of that difficulty.
    std::vector<const PictureMeta *> search(std::string_view query, const TagLabel &tagLabel,
                                            const PictureTitle &pictureTitle,
                                            const DifficultyLabel &difficultyLabel = {}) const;
    // Tags (difficulty included) by the number of active pictures that carry them, then text order.
    std::vector<std::string> trendingTags() const;

private:
    struct Hash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    std::vector<std::string> m_batchIds;
    std::vector<PictureMeta> m_pictures;
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> m_byId;
    std::unordered_set<std::string, Hash, std::equal_to<>> m_superseded;
    std::vector<const PictureMeta *> m_active;
    std::vector<std::string> m_activeBatchIds;
};

} // namespace cellora
