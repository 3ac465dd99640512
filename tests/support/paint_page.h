// The paint screen as tests of the whole game reach it: its run, and the moment it takes strokes.
#pragma once

#include "game/paint_controller.h"

#include "game/view_transform.h"
#include "screens/paint_screen.h"
#include "support/game_window.h"

#include <QQuickItem>
#include <QTest>

namespace cellora::testing {

// The paint screen's run while it paints; null while it loads, fails or is not shown.
inline PaintRun *paintRunOf(const GameWindow &game)
{
    QQuickItem *screen = game.item("paintScreen");
    PaintScreenState *state = screen ? screen->findChild<PaintScreenState *>() : nullptr;
    return state && state->status() == PaintScreenState::Painting ? state->run() : nullptr;
}

// The run is there, the page's transition has ended and the view rests: a stroke now lands
// where the test aims it.
inline bool waitPainting(const GameWindow &game, int timeoutMs = 10000)
{
    return QTest::qWaitFor(
        [&] {
            return game.shows("paintBody") && paintRunOf(game)
                && !game.item("rootNavigator")->property("busy").toBool()
                && !paintRunOf(game)->view().isAnimating();
        },
        timeoutMs);
}

} // namespace cellora::testing
