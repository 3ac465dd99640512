/*
 * Turns the daily holder, the progress and the current day into the values the daily page binds
 * to. refresh() recomputes them all together and sends one changed() signal; the text and icon
 * getters derive their keys from the card it stored. The picture id doubles as the guard for the
 * actions: while it is empty, neither the card nor the button opens anything.
 */
#include "screens/daily_screen.h"

#include "app/app_scope.h"
#include "screens/scope_holders.h"

namespace cellora {

DailyScreenModel::DailyScreenModel(QObject *parent) : QObject(parent) { }

void DailyScreenModel::setScope(AppScope *scope)
{
    if (scope == m_scope)
        return;
    m_scope = scope;
    if (m_scope)
        watchHolders(this, &DailyScreenModel::refresh, m_watches, m_scope->progress(), m_scope->currentDay(),
                     m_scope->catalogue(), m_scope->daily());
    else
        watchHolders(this, &DailyScreenModel::refresh, m_watches);
    refresh();
    Q_EMIT scopeChanged();
}

void DailyScreenModel::refresh()
{
    if (!m_scope)
        return;
    const DailyPictureProvider &holder = *m_scope->daily();
    const std::optional<PictureMeta> &meta = holder.picture();
    // Ready without a picture still counts as 0, so the page never shows a ready state with
    // nothing in it; only Failed gives 2.
    m_status = holder.status() == AsyncStatus::Ready && meta ? 1 : holder.status() == AsyncStatus::Failed ? 2 : 0;
    // The metadata below is copied whenever the holder has it, but the id stays empty until status
    // is 1.
    m_id = m_status == 1 ? holder.pictureId() : QString();
    m_title = meta ? QString::fromStdString(meta->title) : QString();
    m_width = meta ? meta->width : 0;
    m_height = meta ? meta->height : 0;
    m_colours = meta ? meta->colours : 0;
    // Seconds to milliseconds: a par of 90 becomes 90000.
    m_parMs = meta ? meta->par * 1000.0 : 0;

    const ProgressState &state = m_scope->progress()->state();
    m_today = m_scope->currentDay()->keyText();
    m_card = dailyCard(state, m_id.toStdString(), m_scope->currentDay()->key());
    m_streak = state.streak;
    m_longestStreak = state.longestStreak;
    Q_EMIT changed();
}

QString DailyScreenModel::buttonKey() const
{
    switch (m_card.button) {
    case DailyButton::paintAgain:
        return QStringLiteral("daily_screen.paint_it_again");
    case DailyButton::continuePainting:
        return QStringLiteral("daily_screen.continue_painting");
    // Leaves the switch for the shared return below, which also gives the compiler a value on
    // every path.
    case DailyButton::paintToday:
        break;
    }
    return QStringLiteral("daily_screen.paint_today_s_picture");
}

QString DailyScreenModel::buttonIcon() const
{
    return m_card.button == DailyButton::paintAgain ? QStringLiteral("replay") : QStringLiteral("brush");
}

QString DailyScreenModel::explanationKey() const
{
    return m_card.doneToday
        ? QStringLiteral("daily_screen.done_for_today_come_back_tomorrow_to_keep_the_streak_going")
        : QStringLiteral(
            "daily_screen.finish_today_s_picture_to_earn_a_bonus_star_and_grow_your_streak_missing_a_d");
}

void DailyScreenModel::openCard()
{
    if (m_scope && !m_id.isEmpty())
        m_scope->router()->go(QStringLiteral("/paint/") + m_id);
}

void DailyScreenModel::pressButton()
{
    if (!m_scope || m_id.isEmpty())
        return;
    // The reset comes before the route change, so the paint page opens on the fresh run. A picture
    // merely in progress is not reset and continues.
    if (m_card.doneToday)
        m_scope->progress()->resetForReplay(m_id.toStdString());
    openCard();
}

void DailyScreenModel::retry()
{
    if (m_scope)
        m_scope->daily()->reload();
}

} // namespace cellora
