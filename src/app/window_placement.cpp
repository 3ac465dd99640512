#include "app/window_placement.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace cellora {

namespace {

constexpr double heightShare = 0.8;
constexpr double widthLimit = 0.9;
// The height at which a 32 x 32 picture, the common size, fits between the paint screen's top
// bar and its palette at 15 px per cell or more, where its numbers are fully drawn. Small
// screens (768 px high) give this height rather than 80 % of theirs.
constexpr int comfortableHeight = 680;

QSize bounded(QSize size, const QSize &available, const QSize &minimum)
{
    // The free area wins over the minimum: a window larger than the screen cannot be used.
    size = size.expandedTo(minimum).boundedTo(available);
    return size;
}

const auto geometryKey = QStringLiteral("window/geometry");
const auto maximisedKey = QStringLiteral("window/maximised");
const auto fullScreenKey = QStringLiteral("window/fullScreen");

} // namespace

QRect firstWindowGeometry(const QRect &available, const QSize &minimum)
{
    const int height = std::min(
        std::max(static_cast<int>(std::lround(available.height() * heightShare)), comfortableHeight),
        available.height());
    const bool landscape = available.width() >= available.height();
    const double aspect = landscape ? 4.0 / 3.0 : 3.0 / 4.0;
    const int width = std::min(static_cast<int>(std::lround(height * aspect)),
                               static_cast<int>(std::lround(available.width() * widthLimit)));
    QRect geometry(QPoint(), bounded(QSize(width, height), available.size(), minimum));
    geometry.moveCenter(available.center());
    return geometry;
}

QRect keptWindowGeometry(const QRect &kept, const QRect &available, const QSize &minimum)
{
    QRect geometry(kept.topLeft(), bounded(kept.size(), available.size(), minimum));
    if (!available.contains(geometry)) {
        geometry.moveLeft(std::clamp(geometry.left(), available.left(), available.right() - geometry.width() + 1));
        geometry.moveTop(std::clamp(geometry.top(), available.top(), available.bottom() - geometry.height() + 1));
    }
    return geometry;
}

WindowPlacement::WindowPlacement(QWindow *window, QSettings &settings, QObject *parent)
    : QObject(parent), m_window(window), m_settings(settings)
{
    connect(qApp, &QCoreApplication::aboutToQuit, this, &WindowPlacement::save);
}

void WindowPlacement::restoreAndShow()
{
    const QSize minimum = m_window->minimumSize();
    const QRect kept = m_settings.value(geometryKey).toRect();
    QScreen *screen = kept.isValid() ? QGuiApplication::screenAt(kept.center()) : nullptr;
    if (!screen)
        screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
    m_window->setGeometry(kept.isValid() ? keptWindowGeometry(kept, available, minimum)
                                         : firstWindowGeometry(available, minimum));
    if (m_settings.value(fullScreenKey).toBool())
        m_window->showFullScreen();
    else if (m_settings.value(maximisedKey).toBool())
        m_window->showMaximized();
    else
        m_window->show();
}

void WindowPlacement::save()
{
    const Qt::WindowStates states = m_window->windowStates();
    m_settings.setValue(maximisedKey, states.testFlag(Qt::WindowMaximized));
    m_settings.setValue(fullScreenKey, states.testFlag(Qt::WindowFullScreen));
    // A maximised or full-screen window keeps the size it had before, for the day it leaves
    // that state.
    if (!(states & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        m_settings.setValue(geometryKey, m_window->geometry());
    m_settings.sync();
}

} // namespace cellora
