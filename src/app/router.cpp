/*
 * Parses paths into routes and moves the navigation state between three tabs and the full-screen
 * pages above them. After construction go() is the one way to change the location: back() and
 * selectTab() build a tab path and pass it on. The last tab is kept apart from the route, so that
 * back() still knows where to return from a page.
 */
#include "app/router.h"

#include "common/haptics.h"

#include <QRegularExpression>

namespace cellora {

namespace {

const QString kTabPaths[]
    = {QStringLiteral("/library"), QStringLiteral("/daily"), QStringLiteral("/gallery")};

bool isSafeContentId(const QString &id)
{
    // Anchored to the whole string: "$" alone would also match before a final newline.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9_-]{0,127}")));
    return pattern.match(id).hasMatch();
}

} // namespace

QString Route::path() const
{
    switch (kind) {
    case Kind::Tab:
        return tabPath(tab);
    case Kind::Paint:
        return QStringLiteral("/paint/") + id;
    case Kind::Complete:
        return QStringLiteral("/complete/") + id;
    }
    return tabPath(0);
}

QString tabPath(int tab)
{
    return tab >= 0 && tab < 3 ? kTabPaths[tab] : kTabPaths[0];
}

// Tab paths must match exactly, so "/daily/" is unknown. "/paint/cat_1" gives kind Paint with id
// "cat_1"; "/paint/" and "/paint/a/b" give nothing, because the whole rest of the path has to be
// one id.
std::optional<Route> parseRoute(const QString &path)
{
    if (path == QLatin1String("/"))
        return Route {};
    for (int tab = 0; tab < 3; ++tab) {
        if (path == kTabPaths[tab])
            return Route {Route::Kind::Tab, tab, {}};
    }
    const auto page = [&path](QLatin1String prefix, Route::Kind kind) -> std::optional<Route> {
        if (!path.startsWith(prefix))
            return std::nullopt;
        const QString id = path.mid(prefix.size());
        if (!isSafeContentId(id))
            return std::nullopt;
        // The tab of a page is fixed at 0, so two routes to the same page compare equal whichever
        // tab lies below.
        return Route {kind, 0, id};
    };
    if (auto paint = page(QLatin1String("/paint/"), Route::Kind::Paint))
        return paint;
    return page(QLatin1String("/complete/"), Route::Kind::Complete);
}

QString analyticsRoute(const QString &path)
{
    if (path == QLatin1String("/library"))
        return QStringLiteral("library");
    if (path == QLatin1String("/daily"))
        return QStringLiteral("daily");
    if (path == QLatin1String("/gallery"))
        return QStringLiteral("gallery");
    if (path.startsWith(QLatin1String("/complete/")))
        return QStringLiteral("complete");
    // A bare "/" also ends here, but area() passes none: parseRoute() turns it into tab 0, whose
    // path is "/library".
    return {};
}

Router::Router(Haptics &haptics, const QString &start, QObject *parent)
    : QObject(parent), m_haptics(haptics), m_route(parseRoute(start).value_or(Route {}))
{
    // A deep link to a full-screen page still has the library tab below it.
    m_tab = m_route.kind == Route::Kind::Tab ? m_route.tab : 0;
}

QString Router::page() const
{
    switch (m_route.kind) {
    case Route::Kind::Tab:
        return {};
    case Route::Kind::Paint:
        return QStringLiteral("paint");
    case Route::Kind::Complete:
        return QStringLiteral("complete");
    }
    return {};
}

bool Router::go(const QString &path)
{
    const std::optional<Route> next = parseRoute(path);
    if (!next)
        return false;
    // Being there already counts as success but sends no signal.
    if (*next == m_route)
        return true;

    // Both kinds are needed, so this comes before m_route is overwritten. From "/paint/a",
    // "/complete/a" gives Replace and "/daily" gives Pop; from one tab to another it stays None.
    const bool covered = m_route.kind != Route::Kind::Tab;
    const bool covers = next->kind != Route::Kind::Tab;
    PageChange change = PageChange::None;
    if (covers)
        change = covered ? PageChange::Replace : PageChange::Push;
    else if (covered)
        change = PageChange::Pop;

    // The state is complete before either signal goes out, so slots that read page(), pageId() or
    // currentTab() see the new location.
    m_route = *next;
    if (m_route.kind == Route::Kind::Tab)
        m_tab = m_route.tab;
    Q_EMIT locationChanged();
    if (change != PageChange::None)
        Q_EMIT pageChanged(change);
    return true;
}

void Router::back()
{
    if (m_route.kind != Route::Kind::Tab)
        go(tabPath(m_tab));
}

void Router::selectTab(int tab)
{
    if (tab < 0 || tab >= 3)
        return;
    m_haptics.selectionClick();
    // Must be read before go(), after which the route matches the tab in any case. Choosing the
    // tab below an open page only closes the page, without a branchReset.
    const bool again = m_route.kind == Route::Kind::Tab && m_route.tab == tab;
    go(tabPath(tab));
    if (again)
        Q_EMIT branchReset(tab);
}

} // namespace cellora
