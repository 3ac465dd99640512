// The gallery's decisions: the player's totals, the finished pictures the catalogue knows (in
// the order of their records), the picture sheet's best result, and replay.
#pragma once

#include "screens/reward_rules.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace cellora {

class AppScope;

class GalleryScreenModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/app_scope.h")
    Q_PROPERTY(cellora::AppScope *scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(double finishedCount READ finishedCount NOTIFY totalsChanged)
    Q_PROPERTY(double totalStars READ totalStars NOTIFY totalsChanged)
    Q_PROPERTY(double longestStreak READ longestStreak NOTIFY totalsChanged)
    // One map per tile: pictureId, title, bestStars, bestTimeMs.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY tilesChanged)
    // The picture the sheet shows (empty: no sheet) and its best result.
    Q_PROPERTY(QString sheetId READ sheetId WRITE setSheetId NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetTitle READ sheetTitle NOTIFY sheetChanged)
    Q_PROPERTY(int sheetStars READ sheetStars NOTIFY sheetChanged)
    Q_PROPERTY(double sheetTimeMs READ sheetTimeMs NOTIFY sheetChanged)
    Q_PROPERTY(double sheetScore READ sheetScore NOTIFY sheetChanged)
    Q_PROPERTY(double sheetTimesFinished READ sheetTimesFinished NOTIFY sheetChanged)

public:
    explicit GalleryScreenModel(QObject *parent = nullptr);

    AppScope *scope() const { return m_scope; }
    void setScope(AppScope *scope);

    double finishedCount() const { return static_cast<double>(m_finishedCount); }
    double totalStars() const { return static_cast<double>(m_totalStars); }
    double longestStreak() const { return static_cast<double>(m_longestStreak); }
    QVariantList tiles() const { return m_tiles; }

    QString sheetId() const { return m_sheetId; }
    void setSheetId(const QString &id);
    QString sheetTitle() const { return m_sheetTitle; }
    int sheetStars() const { return static_cast<int>(m_sheet.stars); }
    double sheetTimeMs() const { return static_cast<double>(m_sheet.timeMs); }
    double sheetScore() const { return static_cast<double>(m_sheet.score); }
    double sheetTimesFinished() const { return static_cast<double>(m_sheet.timesFinished); }

    // Counts a replay, starts a fresh run of the sheet's picture (keeping its best), closes the
    // sheet and opens the picture.
    Q_INVOKABLE void replay();
    Q_INVOKABLE void openLibrary();

Q_SIGNALS:
    void scopeChanged();
    void totalsChanged();
    void tilesChanged();
    void sheetChanged();

private Q_SLOTS:
    void refresh();

private:
    void refreshSheet(bool force);

    QPointer<AppScope> m_scope;
    std::vector<QMetaObject::Connection> m_watches;
    std::int64_t m_finishedCount = 0;
    std::int64_t m_totalStars = 0;
    std::int64_t m_longestStreak = 0;
    QVariantList m_tiles;
    QString m_sheetId;
    QString m_sheetTitle;
    BestResult m_sheet;
};

} // namespace cellora
