/*
 * Builds the library's content as plain values, so it can be worked out without a view. A
 * non-empty query takes a path of its own and ends in result lines or a single NoResults section;
 * an empty one gathers the banner and the rows from top to bottom. Nothing is kept here between
 * calls. The remaining functions hold the small rules around the search field, the grid and the
 * header.
 */
#include "screens/library_sections.h"

#include <algorithm>

namespace cellora {

namespace {

// Copies the ids in the given order, so the sections do not depend on the catalogue's pointers,
// which must not be null.
std::vector<std::string> idsOf(const std::vector<const PictureMeta *> &pictures)
{
    std::vector<std::string> ids;
    ids.reserve(pictures.size());
    for (const PictureMeta *picture : pictures)
        ids.push_back(picture->id);
    return ids;
}

void addRow(std::vector<LibrarySection> &sections, std::string titleKey, std::string category,
            const std::vector<const PictureMeta *> &pictures)
{
    // Empty rows are dropped here, so librarySections can pass every list unchecked.
    if (pictures.empty())
        return;
    sections.push_back({LibrarySection::Kind::Row, std::move(titleKey), std::move(category), idsOf(pictures)});
}

} // namespace

std::optional<ResumeChoice> resumeChoice(const Catalogue &catalogue, const ProgressState &progress)
{
    const ProgressEntry *entry = progress.resumableEntry();
    if (!entry || !catalogue.find(entry->id))
        return std::nullopt;
    const PictureProgress &record = entry->progress;
    // Without the check an empty record would divide 0 by 0. The casts avoid integer division: 30
    // of 120 cells give 0.25, not 0.
    const double fraction
        = record.cellCount == 0 ? 0.0 : static_cast<double>(record.cellsDone) / static_cast<double>(record.cellCount);
    return ResumeChoice{entry->id, fraction};
}

std::vector<LibrarySection> librarySections(const Catalogue &catalogue, const ProgressState &progress,
                                            std::string_view query, int columns,
                                            const Catalogue::TagLabel &tagLabel,
                                            const Catalogue::PictureTitle &pictureTitle,
                                            const Catalogue::DifficultyLabel &difficultyLabel)
{
    std::vector<LibrarySection> sections;
    if (!query.empty()) {
        const std::vector<std::string> found
            = idsOf(catalogue.search(query, tagLabel, pictureTitle, difficultyLabel));
        if (found.empty()) {
            sections.push_back({LibrarySection::Kind::NoResults, {}, {}, {}});
            return sections;
        }
        // At least 1, because a step of 0 would never end the loop.
        const std::size_t perLine = static_cast<std::size_t>(std::max(columns, 1));
        for (std::size_t start = 0; start < found.size(); start += perLine) {
            // The last line may be short: 5 results in 2 columns give lines of 2, 2 and 1.
            const auto end = found.begin() + static_cast<std::ptrdiff_t>(std::min(found.size(), start + perLine));
            sections.push_back({LibrarySection::Kind::Results, {}, {},
                                std::vector<std::string>(found.begin() + static_cast<std::ptrdiff_t>(start), end)});
        }
        return sections;
    }
    if (const auto resume = resumeChoice(catalogue, progress))
        sections.push_back({LibrarySection::Kind::Resume, {}, {}, {resume->id}});
    addRow(sections, "library_screen.new", {}, catalogue.newest());
    addRow(sections, "library_screen.animated", {}, catalogue.animated());
    for (const std::string &category : catalogue.categories())
        addRow(sections, {}, category, catalogue.inCategory(category));
    return sections;
}

int libraryResultColumns(double width)
{
    return width >= 600 ? 4 : 2;
}

bool trendingTagSelected(std::string_view fieldText, std::string_view tag)
{
    // Only the first "#" goes, wherever it stands: "#cat" matches "cat", "##cat" does not.
    std::string text(fieldText);
    if (const auto hash = text.find('#'); hash != std::string::npos)
        text.erase(hash, 1);
    return text == tag;
}

std::string trendingTagTapQuery(std::string_view fieldText, std::string_view tag)
{
    if (trendingTagSelected(fieldText, tag))
        return {};
    return "#" + std::string(tag);
}

bool languageButtonPinned(int scrollPositions, double offset, double topInset)
{
    // The limit itself does not count: with an inset of 20, an offset of 34 is not yet pinned.
    return scrollPositions == 1 && offset > topInset + 14;
}

} // namespace cellora
