// What the library shows below its header: the resume banner, the browsing rows or the search
// results, decided from the catalogue, the query and the saved progress without any drawing.
#pragma once

#include "catalogue/catalogue.h"
#include "state/progress.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cellora {

struct LibrarySection
{
    enum class Kind {
        Resume, // the banner of the unfinished painting: ids holds its picture
        Row, // a titled horizontal row: titleKey ("library_screen.new", ...) or a category
        Results, // one line of the search grid, at most `columns` ids
        NoResults, // the search found nothing
    };

    Kind kind = Kind::Row;
    std::string titleKey; // an interface-text key, for the rows that are not categories
    std::string category; // the category of a category row
    std::vector<std::string> ids;

    bool operator==(const LibrarySection &) const = default;
};

// The unfinished painting the banner offers: the resumable record, provided the catalogue
// still knows its picture.
struct ResumeChoice
{
    std::string id;
    double fraction = 0; // cellsDone / cellCount; 0 when the record has no cells
};
std::optional<ResumeChoice> resumeChoice(const Catalogue &catalogue, const ProgressState &progress);

// Browsing (empty query): the resume banner when there is one, "New", "Animated" when any
// picture is animated, then one row per category; rows without pictures are left out.
// Searching: the results in lines of `columns`, or NoResults.
std::vector<LibrarySection> librarySections(const Catalogue &catalogue, const ProgressState &progress,
                                            std::string_view query, int columns,
                                            const Catalogue::TagLabel &tagLabel,
                                            const Catalogue::PictureTitle &pictureTitle,
                                            const Catalogue::DifficultyLabel &difficultyLabel = {});

// The search grid has 4 columns from a width of 600 on, else 2.
int libraryResultColumns(double width);

// A trending tag is selected when the field, without its first "#", is exactly the raw tag.
bool trendingTagSelected(std::string_view fieldText, std::string_view tag);
// The query a tap on a trending tag asks for: none when it was selected, else "#" + tag.
std::string trendingTagTapQuery(std::string_view fieldText, std::string_view tag);

// The header's language button moves to the floating place once the list is scrolled past the
// top inset plus 14 (and only while the list has exactly one scroll position).
bool languageButtonPinned(int scrollPositions, double offset, double topInset);

} // namespace cellora
