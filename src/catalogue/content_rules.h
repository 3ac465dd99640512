// The content server's formats and the rules everything read from the server or from the saved
// catalogue must meet: manifest, batches, picture entries, the saved catalogue, and the checks
// of downloaded pictures and thumbnails. Pure: no files, no network.
#pragma once

#include "catalogue/catalogue.h"
#include "pixfmt/picture.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cellora {

// Size limits of the files fetched from the content server.
inline constexpr std::int64_t kManifestMaxBytes = 1048576;
inline constexpr std::int64_t kBatchMaxBytes = 4194304;
inline constexpr std::int64_t kPictureMaxBytes = 16777216;
inline constexpr std::int64_t kThumbnailMaxBytes = 4194304;

// What one catalogue may hold from the content server, counting the saved batches that a new
// manifest no longer lists: few enough that its memory stays bounded and that the saved
// catalogue always fits what the game reads back (kMaxStoredFileBytes, 64 MiB).
inline constexpr std::size_t kMaxContentBatches = 500;
inline constexpr std::int64_t kMaxContentPictures = 10000;
// The saved catalogue (every batch, written compactly), and the batch files one refresh downloads
// together: far below the read limit, and about 170 MB of memory at most while a refresh builds
// it (10,000 typical pictures take about 3 MB).
inline constexpr std::int64_t kMaxContentBytes = std::int64_t(24) * 1024 * 1024;

// 1 to 128 letters, digits, "_" and "-", starting with a letter or digit.
bool isSafeContentId(std::string_view id);

struct ManifestEntry
{
    std::string id;
    int count = 0;
    std::optional<std::string> sha; // absent and null both read as none

    bool operator==(const ManifestEntry &) const = default;
};

// Bytes that must be a UTF-8 JSON object (nesting at most 64); otherwise FormatError `failure`.
nlohmann::ordered_json parseContentObject(std::string_view bytes, const char *failure);

// The entries in manifest order. Throws FormatError "Unsupported content manifest" (version or
// "batches" wrong) or "Invalid manifest batch" (any entry breaking its rules).
std::vector<ManifestEntry> manifestEntries(const nlohmann::ordered_json &manifest);

// The range rules of a picture entry (uniqueness of ids is the catalogue's to check). Throws
// FormatError "Invalid picture metadata".
void checkPictureRules(const PictureMeta &meta);

// The catalogue of a manifest and its batches (batch id -> batch object), batches newest first.
// Throws FormatError with the message of the first broken rule.
Catalogue decodeCatalogue(const nlohmann::ordered_json &manifest, const nlohmann::ordered_json &batches);

// {"version": 1, "batches": []}
nlohmann::ordered_json emptyManifest();

struct SavedCatalogue
{
    nlohmann::ordered_json manifest;
    nlohmann::ordered_json batches;
    Catalogue catalogue;
};

// "content/catalogue.json": {"manifest": {...}, "batches": {id: batch}}. Throws FormatError;
// nothing else escapes, whatever the bytes.
SavedCatalogue decodeSavedCatalogue(std::string_view bytes);
std::string encodeSavedCatalogue(const nlohmann::ordered_json &manifest, const nlohmann::ordered_json &batches);

// The built-in pictures overlaid by the content's (a content picture wins over a built-in one
// with its id), batches newest first, pictures by batch id descending, then by id.
Catalogue mergeCatalogues(const Catalogue &builtIn, const Catalogue &content);

// The ids of the new manifest's batches that are not known yet, in manifest order. Throws
// FormatError "Published immutable batch changed" when a batch of the saved manifest comes back
// with another "sha" or "count", and "Content catalogue too large: ..." when the new manifest
// with the saved batches it no longer lists holds more than kMaxContentBatches batches or
// kMaxContentPictures pictures.
std::vector<std::string> batchesToFetch(const nlohmann::ordered_json &savedManifest,
                                        const std::vector<ManifestEntry> &newEntries,
                                        const nlohmann::ordered_json &knownBatches);

struct RefreshedCatalogue
{
    nlohmann::ordered_json manifest; // the new manifest, followed by saved entries it no longer lists
    Catalogue catalogue; // merged with the built-in pictures
};

// After every batch of `newManifest` is in `batches`: checks the new manifest's catalogue on its
// own, then builds the catalogue of the merged manifest (falling back to the new one's when the
// merged one has no pictures) and merges it with the built-in copy.
RefreshedCatalogue buildRefreshedCatalogue(const nlohmann::ordered_json &newManifest,
                                           const nlohmann::ordered_json &savedManifest,
                                           const nlohmann::ordered_json &batches, const Catalogue &builtIn);

// "batches/" + batch id + "/" + picture id + "/" + file. Throws FormatError "Unsafe picture id".
std::string assetPath(const PictureMeta &meta, std::string_view file);

// Parses a downloaded picture file and requires it to be the picture of its entry; throws
// PixFormatException, or FormatError "Picture does not match catalogue".
PixPicture parsePicture(const PictureMeta &meta, std::string_view bytes);

// The PNG signature and a width and height of 1 to 2048 in the header. Throws FormatError
// "Invalid PNG thumbnail" or "Invalid thumbnail dimensions".
void checkThumbnailHeader(std::string_view bytes);

} // namespace cellora
