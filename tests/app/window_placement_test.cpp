// Where the window opens: the first start's share of the screen, a kept place made to fit the
// screen of today, the place kept between starts, and what a 32 x 32 picture looks like in the
// first start's window on the two common desktop screens.
#include "support/paint_page.h" // first: the controller's header goes before any Qt header

#include "app/window_placement.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gmock/gmock.h>

using cellora::firstWindowGeometry;
using cellora::keptWindowGeometry;

namespace {

const QSize kMinimum(320, 480); // Main.qml's minimum

TEST(WindowPlacement, FirstStartTakesAShareOfTheScreenInItsShape)
{
    struct Case
    {
        QRect available;
        QRect expected;
    };
    const Case cases[] = {
        // 80 % of the height, 4:3, centred.
        {{0, 0, 1920, 1080}, {384, 108, 1152, 864}},
        // A panel at the top: centred in what is left.
        {{0, 32, 1920, 1048}, {401, 137, 1117, 838}},
        // 768 px high: 680 px, where a 32 x 32 picture shows its numbers.
        {{0, 0, 1366, 768}, {229, 44, 907, 680}},
        // Portrait: 3:4, here cut to 90 % of the width.
        {{0, 0, 1080, 1920}, {54, 192, 972, 1536}},
        // Narrow and wide: never wider than 90 % of the screen.
        {{0, 0, 1000, 900}, {50, 90, 900, 720}},
        // A screen smaller than the comfortable height: the whole free height.
        {{0, 0, 1024, 600}, {112, 0, 800, 600}},
        // Smaller than the minimum: the screen wins, a window larger than it is of no use.
        {{0, 0, 300, 400}, {0, 0, 300, 400}},
        // A second screen to the right.
        {{1920, 0, 2560, 1440}, {2432, 144, 1536, 1152}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1x%2").arg(c.available.width()).arg(c.available.height()).toStdString());
        const QRect geometry = firstWindowGeometry(c.available, kMinimum);
        EXPECT_EQ(geometry, c.expected);
        EXPECT_TRUE(c.available.contains(geometry));
    }
}

TEST(WindowPlacement, KeptPlaceIsMadeToFitTodaysScreen)
{
    const QRect screen(0, 0, 1366, 768);
    struct Case
    {
        QRect kept;
        QRect expected;
    };
    const Case cases[] = {
        {{100, 50, 800, 600}, {100, 50, 800, 600}}, // fits: unchanged
        {{1500, 900, 800, 600}, {566, 168, 800, 600}}, // off the screen (one unplugged): back on it
        {{-500, -20, 800, 600}, {0, 0, 800, 600}},
        {{0, 0, 1920, 1080}, {0, 0, 1366, 768}}, // larger than the screen
        {{10, 10, 100, 100}, {10, 10, 320, 480}}, // smaller than the minimum
    };
    for (const Case &c : cases) {
        const QRect geometry = keptWindowGeometry(c.kept, screen, kMinimum);
        EXPECT_EQ(geometry, c.expected);
    }
}

TEST(WindowPlacement, PlaceAndFullScreenAreKeptBetweenStarts)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath("window.ini"), QSettings::IniFormat);
    cellora::testing::GameWindow first;
    ASSERT_TRUE(first.window());
    {
        cellora::WindowPlacement placement(first.window(), settings);
        placement.restoreAndShow(); // nothing kept: the first start's place
        const QRect available = first.window()->screen()->availableGeometry();
        EXPECT_EQ(first.window()->geometry(), firstWindowGeometry(available, first.window()->minimumSize()));
        first.window()->setGeometry(40, 30, 500, 700);
        placement.save();
    }
    cellora::testing::GameWindow second;
    {
        cellora::WindowPlacement placement(second.window(), settings);
        placement.restoreAndShow();
        EXPECT_EQ(second.window()->geometry(), QRect(40, 30, 500, 700));
        second.window()->showFullScreen();
        placement.save();
    }
    EXPECT_TRUE(settings.value("window/fullScreen").toBool());
    EXPECT_EQ(settings.value("window/geometry").toRect(), QRect(40, 30, 500, 700)); // the size to come back to
    cellora::testing::GameWindow third;
    cellora::WindowPlacement placement(third.window(), settings);
    placement.restoreAndShow();
    EXPECT_EQ(third.window()->windowStates(), Qt::WindowFullScreen);
}

// F11 takes the window to full screen and back to the maximised or normal window it was.
TEST(WindowPlacement, F11TogglesFullScreen)
{
    cellora::testing::GameWindow game;
    QQuickWindow *window = game.window();
    ASSERT_TRUE(window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    for (const Qt::WindowState before : {Qt::WindowNoState, Qt::WindowMaximized}) {
        window->setWindowStates(before);
        QTest::qWait(50);
        QTest::keyClick(window, Qt::Key_F11);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->windowStates() == Qt::WindowFullScreen; }));
        QTest::keyClick(window, Qt::Key_F11);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->windowStates() == before; })) << window->windowStates();
    }
}

// A 32 x 32 picture in the first start's window opens fitted at 15 px per cell or more, so that
// its numbers are fully drawn.
TEST(WindowPlacement, FirstStartWindowShowsA32By32PictureWithItsNumbers)
{
    for (const QRect screen : {QRect(0, 0, 1920, 1080), QRect(0, 0, 1366, 768)}) {
        SCOPED_TRACE(screen.height());
        cellora::testing::GameWindow game("/paint/cactus-12");
        ASSERT_TRUE(game.window());
        game.window()->resize(firstWindowGeometry(screen, kMinimum).size());
        ASSERT_TRUE(cellora::testing::waitPainting(game));
        cellora::PaintRun *run = cellora::testing::paintRunOf(game);
        ASSERT_EQ(run->controller().picture().width(), 32);
        ASSERT_EQ(run->controller().picture().height(), 32);
        EXPECT_GE(run->view().fitScale(), 15.0);
        EXPECT_DOUBLE_EQ(run->view().scale(), run->view().fitScale());
        EXPECT_TRUE(game.window()->findChild<QQuickItem *>("paintGrid")->property("numbers").toBool());
        game.keepShot(QString("first-start-paint-%1").arg(screen.height()));
    }
}

} // namespace
