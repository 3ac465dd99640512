// What check and publish share: a picture's catalogue entry made from its file alone, checked by
// the game's own rules for content from the server, and the readers of a published tree's
// manifest.json and batch.json with the game's checks.
#pragma once

#include "pixfmt/picture.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cellora::pixtool {

// A refusal: the message names the file or the rule.
struct Refusal
{
    std::string message;
};

bool isSafeId(const std::string &id);
std::string inQuotes(const std::string &text);

// The catalogue entry of a picture from its file's header, as the game reads it from a batch;
// `replaces` receives the id the picture replaces. Throws Refusal naming the first rule broken.
nlohmann::ordered_json catalogueEntry(const PixPicture &picture,
                                      const std::vector<std::pair<std::string, std::string>> &header,
                                      std::optional<std::string> &replaces);

// A published manifest.json as the game reads it (strict UTF-8, nesting at most 64, every
// entry's rules). Throws Refusal with the game's reason.
nlohmann::ordered_json readManifestText(std::string_view bytes);
// A published batch.json of `batchId` as the game reads it: the object and its picture entries.
// Throws Refusal with the game's reason.
nlohmann::ordered_json readBatchText(std::string_view bytes, const std::string &batchId);

} // namespace cellora::pixtool
