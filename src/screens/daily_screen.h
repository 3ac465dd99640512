// The daily screen's decisions: today's picture from the daily holder, whether it is done today
// or in progress (and so the button's text and the line below the streaks), and what the card
// and the button open.
#pragma once

#include "screens/reward_rules.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace cellora {

class AppScope;

class DailyScreenModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/app_scope.h")
    Q_PROPERTY(cellora::AppScope *scope READ scope WRITE setScope NOTIFY scopeChanged)
    // The daily holder's state: 0 loading, 1 ready (and the picture known), 2 failed.
    Q_PROPERTY(int status READ status NOTIFY changed)
    Q_PROPERTY(QString pictureId READ pictureId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(int pictureWidth READ pictureWidth NOTIFY changed)
    Q_PROPERTY(int pictureHeight READ pictureHeight NOTIFY changed)
    Q_PROPERTY(int colours READ colours NOTIFY changed)
    Q_PROPERTY(double parMs READ parMs NOTIFY changed)
    Q_PROPERTY(QString today READ today NOTIFY changed)
    Q_PROPERTY(bool doneToday READ doneToday NOTIFY changed)
    Q_PROPERTY(bool inProgress READ inProgress NOTIFY changed)
    Q_PROPERTY(int stars READ stars NOTIFY changed)
    // The button's text key and icon name ("replay" or "brush"), and the explaining line's key.
    Q_PROPERTY(QString buttonKey READ buttonKey NOTIFY changed)
    Q_PROPERTY(QString buttonIcon READ buttonIcon NOTIFY changed)
    Q_PROPERTY(QString explanationKey READ explanationKey NOTIFY changed)
    Q_PROPERTY(double streak READ streak NOTIFY changed)
    Q_PROPERTY(double longestStreak READ longestStreak NOTIFY changed)

public:
    explicit DailyScreenModel(QObject *parent = nullptr);

    AppScope *scope() const { return m_scope; }
    void setScope(AppScope *scope);

    int status() const { return m_status; }
    QString pictureId() const { return m_id; }
    QString title() const { return m_title; }
    int pictureWidth() const { return m_width; }
    int pictureHeight() const { return m_height; }
    int colours() const { return m_colours; }
    double parMs() const { return m_parMs; }
    QString today() const { return m_today; }
    bool doneToday() const { return m_card.doneToday; }
    bool inProgress() const { return m_card.inProgress; }
    int stars() const { return static_cast<int>(m_card.stars); }
    QString buttonKey() const;
    QString buttonIcon() const;
    QString explanationKey() const;
    double streak() const { return static_cast<double>(m_streak); }
    double longestStreak() const { return static_cast<double>(m_longestStreak); }

    // The card opens the picture as it is, continuing any saved run.
    Q_INVOKABLE void openCard();
    // The button: when done today a fresh run first (the results stay), then the picture.
    Q_INVOKABLE void pressButton();
    // Computes today's picture again after a failure.
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void scopeChanged();
    void changed();

private Q_SLOTS:
    void refresh();

private:
    QPointer<AppScope> m_scope;
    std::vector<QMetaObject::Connection> m_watches;
    int m_status = 0;
    QString m_id;
    QString m_title;
    int m_width = 0;
    int m_height = 0;
    int m_colours = 0;
    double m_parMs = 0;
    QString m_today;
    DailyCard m_card;
    std::int64_t m_streak = 0;
    std::int64_t m_longestStreak = 0;
};

} // namespace cellora
