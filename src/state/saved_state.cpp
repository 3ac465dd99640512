/*
 * Checks the sections object of a state file against the sections known here and throws at the
 * first failure. An absent section passes, and sections under other names are not looked at.
 * Progress is checked by running its reader and dropping the result.
 */
#include "state/saved_state.h"

#include "common/errors.h"
#include "state/day_key.h"
#include "state/progress.h"

namespace cellora {

namespace {

using Json = nlohmann::ordered_json;

bool isBoolMember(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean();
}

// Uses find because indexing a const object by a missing key is undefined behaviour.
bool isNonEmptyStringMember(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() && !it->get_ref<const std::string &>().empty();
}

} // namespace

void validateSavedState(const nlohmann::ordered_json &sections)
{
    if (!sections.is_object())
        throw FormatError("Invalid saved state: an object expected");

    // A section stored as null counts as present: it can only come from a damaged file.
    if (const auto it = sections.find("progress"); it != sections.end())
        progressStateFromJson(*it);

    // The language is not checked: a number there passes, and settingsFromSection reads it as
    // none.
    if (const auto it = sections.find("settings"); it != sections.end()) {
        const Json &settings = *it;
        if (!settings.is_object() || !isBoolMember(settings, "sparkle") || !isBoolMember(settings, "numbers"))
            throw FormatError("Invalid saved settings");
    }

    if (const auto it = sections.find("dailySelection"); it != sections.end()) {
        const Json &selection = *it;
        // The order matters: get_ref throws a type error unless "date" is already known to be a
        // string.
        const bool valid = selection.is_object() && isNonEmptyStringMember(selection, "date")
            && validDayKey(selection["date"].get_ref<const std::string &>())
            && isNonEmptyStringMember(selection, "id");
        if (!valid)
            throw FormatError("Invalid daily selection");
    }
}

} // namespace cellora
