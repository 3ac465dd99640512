// What the reward screens (complete, daily, gallery) decide, apart from drawing: the complete
// screen's timeline and next picture, the daily card's state, and the gallery's tiles. Every
// number comes from the saved progress, never from a run.
#pragma once

#include "catalogue/catalogue.h"
#include "state/progress.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cellora {

// --- Complete screen ---------------------------------------------------------------------------

// The results of a picture's last recorded finish; all 0 without a record.
struct FinishResults
{
    std::int64_t stars = 0;
    std::int64_t timeMs = 0;
    std::int64_t score = 0;
    std::int64_t mistakes = 0;

    // More than three mistakes turn the mistakes tile from teal to coral.
    bool manyMistakes() const { return mistakes > 3; }
    bool operator==(const FinishResults &) const = default;
};

FinishResults finishResults(const ProgressState &state, std::string_view id);

// The complete screen's 3.2 s timeline, as pure functions of its value t (0 to 1).
namespace complete_timeline {

inline constexpr int kDurationMs = 3200;
inline constexpr double kConfettiAfter = 0.3;
inline constexpr std::array<double, 3> kStarLandings {0.42, 0.54, 0.66};
// Where each group of results starts to fade up.
inline constexpr double kStatsFrom = 0.62;
inline constexpr double kBonusFrom = 0.7;
inline constexpr double kActionsFrom = 0.74;

// The picture's reveal: t from 0.08 to 0.36 through the cubic ease-in-out curve
// (0.645, 0.045, 0.355, 1).
double reveal(double t);
// The fade-up of an element starting at `start`: its opacity; it sits (1 - c) * 18 px low.
double appear(double t, double start);
double appearOffset(double t, double start);

// One of the three flying stars at time t.
struct StarLook
{
    bool lit = false; // the gold star is drawn over the dim one
    double rotation = 0; // radians
    double scale = 0;
};
StarLook star(int index, double t, std::int64_t earned);

} // namespace complete_timeline

// The once-only moments of the timeline: the confetti once past 0.3, and one haptic knock per
// earned star as it lands. Rebuilding the screen's view keeps this object, so nothing repeats.
class CompleteTimeline
{
public:
    struct Moments
    {
        bool confetti = false;
        int knocks = 0;
    };

    // The moments that fall due at t, for a finish of `earnedStars`; each is reported once.
    Moments advance(double t, std::int64_t earnedStars);

    bool celebrated() const { return m_celebrated; }
    int starsKnocked() const { return m_starsKnocked; }

private:
    bool m_celebrated = false;
    int m_starsKnocked = 0;
};

// Where "Next picture" leads: a picture to paint (after a reset when it was finished before),
// or the library when the catalogue has no active picture.
struct NextPicture
{
    std::string id; // empty: go to the library
    bool replay = false; // finished before: count a replay and reset its record first
    bool operator==(const NextPicture &) const = default;
};

// `random` gives uniform numbers in [0, 1).
NextPicture pickNextPicture(const Catalogue &catalogue, const ProgressState &state,
                            const std::function<double()> &random);

// --- Daily screen ------------------------------------------------------------------------------

enum class DailyButton { paintToday, continuePainting, paintAgain };

struct DailyCard
{
    bool doneToday = false; // coloured thumbnail, stars, the done-for-today line
    bool inProgress = false;
    DailyButton button = DailyButton::paintToday;
    std::int64_t stars = 0; // the last finish's stars, shown only when done today
    bool operator==(const DailyCard &) const = default;
};

DailyCard dailyCard(const ProgressState &state, std::string_view id, std::string_view today);

// --- Gallery -----------------------------------------------------------------------------------

struct GalleryTile
{
    const PictureMeta *meta = nullptr;
    std::int64_t bestStars = 0;
    std::int64_t bestTimeMs = 0; // 0 when none
};

// The finished pictures in the order of their records, each found in the catalogue; pictures the
// catalogue does not know are left out, and without a catalogue there are none.
std::vector<GalleryTile> galleryTiles(const ProgressState &state, const Catalogue *catalogue);

// The best result of a picture for the picture sheet; all 0 without a record.
struct BestResult
{
    std::int64_t stars = 0;
    std::int64_t timeMs = 0;
    std::int64_t score = 0;
    std::int64_t timesFinished = 0;
    bool operator==(const BestResult &) const = default;
};

BestResult bestResult(const ProgressState &state, std::string_view id);

} // namespace cellora
