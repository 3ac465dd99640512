// The fixed set of activity names that gameplay counts may carry, and the activity of a picture.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace cellora {

// Sorted, with lookups by string_view.
using ActivitySet = std::set<std::string, std::less<>>;

// Every activity a count may name: the app, its areas and all painting activities.
const ActivitySet &analyticsActivities();

// The painting activities only: one per built-in picture and one per category and size class.
const ActivitySet &analyticsPaintActivities();

// The activity of a catalogue picture. Only the built-in pictures are named by their id; any
// other picture is reported by category and size class, so later pictures never reveal their id.
// Width and height are 0 when there is no picture.
std::string pictureActivity(std::string_view id, std::string_view category, int width, int height);

} // namespace cellora
