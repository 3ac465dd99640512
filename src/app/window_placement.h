// Where the game's window opens: a share of the screen on the first start, and the size,
// position and maximised or full-screen state of the last start after that (kept in the
// platform's settings store, apart from the saved paintings).
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

class QSettings;
class QWindow;

namespace cellora {

// The first start's geometry on a screen whose free area is `available`: 80 % of its height
// (the panels and the title bar keep the rest) but at least 680 px, where a 32 x 32 picture
// fits at 15 px per cell and shows its numbers fully; 4:3 wide on a landscape screen and 3:4 on a
// portrait one, never wider than 90 % of the screen, never smaller than `minimum` nor larger
// than the free area, centred in it.
QRect firstWindowGeometry(const QRect &available, const QSize &minimum);

// A kept geometry made to fit `available` (the screen may be smaller than the last time, or
// gone): the size within [minimum, available], moved back inside when it lies off the screen.
QRect keptWindowGeometry(const QRect &kept, const QRect &available, const QSize &minimum);

// Keeps a window's placement between starts: restores it on `restore`, saves it whenever the
// window is about to close or the application quits.
class WindowPlacement : public QObject
{
    Q_OBJECT
public:
    // `settings` outlives this object.
    WindowPlacement(QWindow *window, QSettings &settings, QObject *parent = nullptr);

    // Places the window as it was last time, or as firstWindowGeometry on the first start,
    // and shows it (maximised or full screen when it was so).
    void restoreAndShow();
    void save();

private:
    QWindow *m_window;
    QSettings &m_settings;
};

} // namespace cellora
