/*
 * Turns saved progress and a timeline position into the values the reward screens show. Most of it
 * is free functions that read a ProgressState, and in places the catalogue, and return a small
 * value struct, falling back to zeros or an empty result when there is no record. The timeline
 * functions depend only on their arguments, so a frame can be drawn again at the same t.
 * CompleteTimeline alone keeps state between calls, which is how its confetti and knocks avoid
 * repeating.
 */
#include "screens/reward_rules.h"

#include <algorithm>
#include <cmath>

namespace cellora {

namespace {

bool finishedBefore(const ProgressState &state, std::string_view id)
{
    const PictureProgress *record = state.of(id);
    return record && record->timesFinished > 0;
}

// A coordinate of the cubic Bézier from 0 to 1 with inner control values p1 and p2, at s.
double bezier(double p1, double p2, double s)
{
    const double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}

// The easing curve through (x1, y1) and (x2, y2), at x: its curve parameter is found by
// bisection, which cannot leave [0, 1] and needs no derivative near the flat ends.
double cubicEase(double x1, double y1, double x2, double y2, double x)
{
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    double low = 0;
    double high = 1;
    for (int i = 0; i < 50; ++i) {
        const double mid = (low + high) / 2;
        // Halving works because x rises with the parameter as long as x1 and x2 lie in [0, 1];
        // other control values could give several solutions.
        if (bezier(x1, x2, mid) < x)
            low = mid;
        else
            high = mid;
    }
    return bezier(y1, y2, (low + high) / 2);
}

} // namespace

FinishResults finishResults(const ProgressState &state, std::string_view id)
{
    const PictureProgress *record = state.of(id);
    if (!record)
        return {};
    // Filled by position with fields of one type, so a changed order in FinishResults would still
    // compile and mix up the numbers.
    return {record->lastStars, record->lastTimeMs, record->lastScore, record->lastMistakes};
}

namespace complete_timeline {

double reveal(double t)
{
    // Halfway, t = 0.22 gives x = 0.5, which the curve maps to about 0.517.
    const double x = std::clamp((t - 0.08) / (0.36 - 0.08), 0.0, 1.0);
    return cubicEase(0.645, 0.045, 0.355, 1.0, x);
}

double appear(double t, double start)
{
    const double k = std::clamp((t - start) / 0.14, 0.0, 1.0) * 1.2;
    if (k == 0)
        return 0;
    // A critically damped step response, rising without overshoot. k stops at 1.2, so from start +
    // 0.14 on the value stays at about 0.983.
    return 1 - std::exp(-5 * k) * (5 * k + 1);
}

double appearOffset(double t, double start)
{
    return (1 - appear(t, start)) * 18;
}

StarLook star(int index, double t, std::int64_t earned)
{
    StarLook look;
    if (index < 0 || index >= static_cast<int>(kStarLandings.size()))
        return look;
    // Seconds since this star landed, as the whole timeline lasts 3.2 s: star 0 at t = 0.52 gives
    // 0.32.
    const double a = (t - kStarLandings[static_cast<std::size_t>(index)]) * 3.2;
    if (index >= earned || a <= 0)
        return look;
    // The step response of a spring of natural frequency 11 and damping ratio 0.4: it overshoots
    // and settles on 1.
    look.lit = true;
    look.rotation = -0.8 * (1 - std::min(a, 1.0));
    // The constants belong together: 4.4 = 0.4 * 11, 10.0817 = 11 * sqrt(1 - 0.4²) and 0.43644 =
    // 0.4 / sqrt(1 - 0.4²). Changing the frequency or damping means recomputing them.
    look.scale = 1 - std::exp(-4.4 * a) * (std::cos(10.0817 * a) + 0.43644 * std::sin(10.0817 * a));
    return look;
}

} // namespace complete_timeline

CompleteTimeline::Moments CompleteTimeline::advance(double t, std::int64_t earnedStars)
{
    Moments moments;
    if (!m_celebrated && t > complete_timeline::kConfettiAfter) {
        m_celebrated = true;
        moments.confetti = true;
    }
    int landed = 0;
    for (const double landing : complete_timeline::kStarLandings) {
        if (landing <= t)
            ++landed;
    }
    // Each earned star knocks once as it lands; a frame that skips past two landings still
    // knocks for both.
    const int due = static_cast<int>(std::min<std::int64_t>(landed, std::max<std::int64_t>(earnedStars, 0)));
    // With three stars earned, a jump from t = 0.40 to 0.55 gives two knocks. If t runs backwards
    // the count stays, so nothing knocks again.
    if (due > m_starsKnocked) {
        moments.knocks = due - m_starsKnocked;
        m_starsKnocked = due;
    }
    return moments;
}

NextPicture pickNextPicture(const Catalogue &catalogue, const ProgressState &state,
                            const std::function<double()> &random)
{
    std::vector<const PictureMeta *> candidates;
    for (const PictureMeta *meta : catalogue.activePictures()) {
        if (!finishedBefore(state, meta->id))
            candidates.push_back(meta);
    }
    // Once every active picture has been finished, all are candidates again and the result is
    // marked as a replay.
    if (candidates.empty())
        candidates = catalogue.activePictures();
    if (candidates.empty())
        return {};
    const double r = random();
    const auto size = static_cast<double>(candidates.size());
    // With 4 candidates, r = 0.6 gives index 2; the clamp keeps even r = 1 on the last one.
    const auto index = static_cast<std::size_t>(std::clamp(std::floor(r * size), 0.0, size - 1));
    const std::string &id = candidates[index]->id;
    return {id, finishedBefore(state, id)};
}

DailyCard dailyCard(const ProgressState &state, std::string_view id, std::string_view today)
{
    DailyCard card;
    const PictureProgress *record = state.of(id);
    card.doneToday = state.dailyDoneOn && *state.dailyDoneOn == today;
    card.inProgress = record && isInProgress(*record);
    // Done today wins over in progress, so a repaint begun after today's finish still offers
    // paintAgain.
    if (card.doneToday) {
        card.button = DailyButton::paintAgain;
        card.stars = record ? record->lastStars : 0;
    } else if (card.inProgress) {
        card.button = DailyButton::continuePainting;
    }
    return card;
}

std::vector<GalleryTile> galleryTiles(const ProgressState &state, const Catalogue *catalogue)
{
    std::vector<GalleryTile> tiles;
    if (!catalogue)
        return tiles;
    for (const ProgressEntry *entry : state.finished()) {
        const PictureMeta *meta = catalogue->find(entry->id);
        if (!meta)
            continue;
        tiles.push_back({meta, entry->progress.bestStars, entry->progress.bestTimeMs.value_or(0)});
    }
    return tiles;
}

BestResult bestResult(const ProgressState &state, std::string_view id)
{
    const PictureProgress *record = state.of(id);
    if (!record)
        return {};
    return {record->bestStars, record->bestTimeMs.value_or(0), record->bestScore, record->timesFinished};
}

} // namespace cellora
