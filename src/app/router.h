// The game's paths, the counts area of each, and the navigation state that the shell and the
// full-screen pages follow.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace cellora {

class Haptics;

// One parsed path: a tab ("/library", "/daily", "/gallery") or a full-screen page above the
// shell ("/paint/:id", "/complete/:id").
struct Route
{
    enum class Kind { Tab, Paint, Complete };

    Kind kind = Kind::Tab;
    int tab = 0; // for Kind::Tab: 0 library, 1 daily, 2 gallery
    QString id; // for Paint and Complete: a safe content id

    QString path() const;
    bool operator==(const Route &) const = default;
};

// The route of a path, or nothing for an unknown path or an id that is not a safe content id
// (1 to 128 letters, digits, "_" and "-", starting with a letter or digit). "/" is "/library".
std::optional<Route> parseRoute(const QString &path);

// The counts area of a path: "library", "daily", "gallery", "complete" for "/complete/...",
// nothing (an empty string) for every other path.
QString analyticsRoute(const QString &path);

// The tab paths, by index.
QString tabPath(int tab);

class Router : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The router belongs to the application scope")
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(int currentTab READ currentTab NOTIFY locationChanged)
    Q_PROPERTY(QString page READ page NOTIFY locationChanged)
    Q_PROPERTY(QString pageId READ pageId NOTIFY locationChanged)

public:
    // What the root navigator does to show a new location.
    enum class PageChange {
        None, // the full-screen page stays (or there was none and is none)
        Push, // a page comes over the shell
        Replace, // the page above the shell is exchanged for another
        Pop, // the page leaves and the shell shows again
    };
    Q_ENUM(PageChange)

    // Starts at `start` (the start location; "/" and unknown paths give "/library").
    explicit Router(Haptics &haptics, const QString &start = QStringLiteral("/library"),
                    QObject *parent = nullptr);

    QString location() const { return m_route.path(); }
    const Route &route() const { return m_route; }
    // The tab shown in the shell; stays while a full-screen page covers it.
    int currentTab() const { return m_tab; }
    // "paint" or "complete" while such a page covers the shell, else empty.
    QString page() const;
    QString pageId() const { return m_route.kind == Route::Kind::Tab ? QString() : m_route.id; }

    // Goes to a path; returns false (and changes nothing) for an unknown path.
    Q_INVOKABLE bool go(const QString &path);
    // Leaves a full-screen page for the tab below it.
    Q_INVOKABLE void back();
    // A tap on tab i: a selection click, then that branch; tapping the shown tab also sends
    // its branch back to its start route (branchReset).
    Q_INVOKABLE void selectTab(int tab);

    // The counts area of the current location (see analyticsRoute).
    Q_INVOKABLE QString area() const { return analyticsRoute(location()); }

Q_SIGNALS:
    void locationChanged();
    // Emitted with locationChanged when the full-screen page changes: the root navigator
    // animates `change` towards page() / pageId().
    void pageChanged(cellora::Router::PageChange change);
    void branchReset(int tab);

private:
    Haptics &m_haptics;
    Route m_route;
    int m_tab = 0;
};

} // namespace cellora
