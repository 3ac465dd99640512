// The canvas's Quick items in a real offscreen window, driven by the toolkit's own mouse, touch,
// wheel and key events.
#include "game/paint_controller.h"

#include "../game/test_pictures.h"
#include "canvas/gesture_layer_item.h"
#include "canvas/palette_strip_item.h"
#include "canvas/qt_timing.h"
#include "canvas/scene_graph_choice.h"
#include "game/view_transform.h"
#include "recording_burster.h"
#include "recording_haptics.h"

#include <QAccessible>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// Links the statically built QML plugin into the test program, so that "import Cellora" in the
// scenes below resolves. The macro declares the plugin's registration function by name, so it
// stands at global scope, before the namespace opens.
Q_IMPORT_QML_PLUGIN(CelloraPlugin)

namespace cellora {
namespace {

using testing::RecordingBurster;
using testing::RecordingHaptics;

// Builds QML from text into a window of its own.
class Scene
{
public:
    // Bad QML records a test failure but does not stop the test: the root stays null, every later
    // find() returns null, and the window is shown empty. That is why the tests assert on the item
    // they looked up before they use it.
    Scene(const QByteArray &qml, QSize size)
    {
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&m_engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/Scene.qml")));
        m_root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!m_root)
            ADD_FAILURE() << component.errorString().toStdString();
        m_window.resize(size);
        // This sets only the visual parent, which puts the item on screen. Ownership stays with
        // m_root.
        if (m_root)
            m_root->setParentItem(m_window.contentItem());
        m_window.show();
        m_window.requestActivate();
        // Tests send events as soon as the constructor returns, so it waits here for the window to
        // be exposed. A timeout is not reported.
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(&m_window);
    }

    QQuickWindow &window() { return m_window; }
    // Searches the visual tree: a Repeater's delegates are not QObject children of the root.
    template<typename T> T *find(const char *name) const
    {
        // Null means either that no item has the name or that the item found is not a T.
        return qobject_cast<T *>(findItem(m_root.get(), QString::fromLatin1(name)));
    }

private:
    // Depth first, the item itself before its children, so when a name occurs twice the first in
    // tree order wins.
    static QQuickItem *findItem(QQuickItem *item, const QString &name)
    {
        if (!item)
            return nullptr;
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = findItem(child, name))
                return found;
        }
        return nullptr;
    }

    QQmlEngine m_engine;
    QQuickWindow m_window;
    // Declared last and so destroyed first, while the window it is shown in and the engine that
    // created it still exist.
    std::unique_ptr<QQuickItem> m_root;
};

// QTest takes whole pixels, so each coordinate is rounded to the nearest one rather than cut off.
QPoint at(PointF p)
{
    return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
}

// The layer covers a 228 x 228 canvas at the window's corner; a 10 x 10 picture fits at 20 px
// per cell from (14, 14), so cell (x, y) is centred at (24 + 20x, 24 + 20y).
class GestureLayerItemTest : public ::testing::Test
{
protected:
    // The MouseArea fills the layer, so whatever the layer let through to its children would show
    // up there. If the layer is not found, the constructor returns early and leaves the pointer
    // null.
    GestureLayerItemTest()
        : controller(counters, testing::makeFilledPicture(10, 10, 1)),
          view(10, 10, QtTickerSource::instance()),
          scene("import QtQuick\nimport Cellora\n"
                "Item { width: 228; height: 228\n"
                "  PaintGestureLayer { objectName: 'layer'; anchors.fill: parent\n"
                "    MouseArea { objectName: 'child'; anchors.fill: parent } } }",
                {228, 228})
    {
        layer = scene.find<PaintGestureLayerItem>("layer");
        if (!layer)
            return;
        layer->setController(&controller);
        layer->setView(&view);
        layer->setHaptics(haptics);
    }

    // Without arguments the picture is fitted: 10 cells of 20 px plus 14 px on either side make
    // 228. Tests that need room to pan or zoom pass an offset and a scale instead.
    void open(std::optional<PointF> offset = std::nullopt, std::optional<double> scale = std::nullopt)
    {
        view.setViewport({228, 228}, offset, scale);
    }

    // The centre of a cell in window coordinates, true for the fitted view only. After open({-80,
    // -80}, 40) the result is just a point in the window: cell(5, 3) is (124, 84), which then lies
    // at (5.1, 4.1) in cells.
    static PointF cell(int x, int y) { return {24.0 + 20 * x, 24.0 + 20 * y}; }

    // The run outlives the items that point at it.
    GameplayCounters counters;
    PaintController controller;
    ViewTransform view;
    RecordingHaptics haptics;
    Scene scene;
    PaintGestureLayerItem *layer = nullptr;
};

TEST(SceneGraphChoiceTest, SoftwareOnlyOnACpuRasteriserAndNeverAgainstTheEnvironment)
{
    // The decision takes its three inputs as strings, so each case runs without a graphics context
    // or a changed environment. The Radeon line matters: a hardware driver's name may contain
    // "LLVM" too, so that word alone must not select software.
    const struct
    {
        const char *quick, *rhi, *renderer;
        bool software;
    } cases[] = {
        {"", "", "llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"", "", "softpipe", true},
        {"", "", "Mesa DRI swrast", true},
        {"", "", "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
        {"", "", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"", "", "", false}, // no context could be made: Qt decides
        {"software", "", "llvmpipe", false}, // the environment decides, whatever it asks for
        {"", "opengl", "llvmpipe", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.quick) + "|" + c.rhi + "|" + c.renderer);
        const SceneGraphChoice choice
            = decideSceneGraph(QString::fromLatin1(c.quick), QString::fromLatin1(c.rhi), QString::fromLatin1(c.renderer));
        EXPECT_EQ(choice.software, c.software);
        // A reason is required for both outcomes, not only when software is chosen.
        EXPECT_FALSE(choice.reason.isEmpty());
    }
}

TEST_F(GestureLayerItemTest, MouseTapPaintsItsCellAndTheChildGetsNothing)
{
    ASSERT_TRUE(layer);
    open();
    QSignalSpy ended(layer, &PaintGestureLayerItem::strokeEnded);
    auto *child = scene.find<QQuickItem>("child");
    // The string form of the signal avoids naming the MouseArea's C++ class, which Qt declares in
    // a private header.
    QSignalSpy childPressed(child, SIGNAL(pressed(QQuickMouseEvent *)));

    QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, at(cell(2, 3)));

    // Cells are numbered row by row: (2, 3) is 3 x 10 + 2 = 32.
    EXPECT_THAT(controller.paintedCells(), ::testing::ElementsAre(32));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(haptics.selection, 1);
    EXPECT_EQ(childPressed.count(), 0);
}

TEST_F(GestureLayerItemTest, TouchTapAndDragPaint)
{
    ASSERT_TRUE(layer);
    open();
    QPointingDevice *screen = QTest::createTouchDevice();
    // The temporary event sequence is sent when it is destroyed at the end of the statement, so
    // each of these lines delivers one touch event.
    QTest::touchEvent(&scene.window(), screen).press(0, at(cell(1, 1)));
    QTest::touchEvent(&scene.window(), screen).release(0, at(cell(1, 1)));
    EXPECT_THAT(controller.paintedCells(), ::testing::ElementsAre(11));

    QTest::qWait(350); // past the double-tap window
    QTest::touchEvent(&scene.window(), screen).press(1, at(cell(1, 5)));
    // One move jumps three cells. Cells 52 and 53 get no event of their own, so the stroke has to
    // fill the line between two positions.
    QTest::touchEvent(&scene.window(), screen).move(1, at(cell(4, 5)));
    QTest::touchEvent(&scene.window(), screen).release(1, at(cell(4, 5)));
    EXPECT_THAT(controller.paintedCells(), ::testing::ElementsAre(11, 51, 52, 53, 54));
}

TEST_F(GestureLayerItemTest, RightButtonDragPansAndNeverPaints)
{
    ASSERT_TRUE(layer);
    // At 40 px per cell the picture is 400 px wide in a 228 px view, so there is room to move both
    // ways from -80.
    open(PointF {-80, -80}, 40.0);
    QSignalSpy settled(layer, &PaintGestureLayerItem::viewSettled);
    const PointF start = view.offset();
    QTest::mousePress(&scene.window(), Qt::RightButton, {}, at(cell(2, 2)));
    QTest::mouseMove(&scene.window(), at(cell(2, 2) + PointF {15, 0}));
    QTest::mouseMove(&scene.window(), at(cell(2, 2) + PointF {30, 10}));
    QTest::mouseRelease(&scene.window(), Qt::RightButton, {}, at(cell(2, 2) + PointF {30, 10}));

    EXPECT_TRUE(controller.paintedCells().empty());
    EXPECT_DOUBLE_EQ(view.offset().x - start.x, 30);
    EXPECT_DOUBLE_EQ(view.offset().y - start.y, 10);
    // Two moves were sent, but the view settles once for the whole drag.
    EXPECT_EQ(settled.count(), 1);
}

TEST_F(GestureLayerItemTest, TwoFingersPinchWithoutPainting)
{
    ASSERT_TRUE(layer);
    open();
    QPointingDevice *screen = QTest::createTouchDevice();
    const QPoint a = at(cell(3, 4));
    QTest::touchEvent(&scene.window(), screen).press(0, a);
    // The resting finger is listed as stationary so that the event still carries both points.
    QTest::touchEvent(&scene.window(), screen).stationary(0).press(1, a + QPoint(40, 0));
    QTest::touchEvent(&scene.window(), screen).stationary(0).move(1, a + QPoint(80, 0));
    // Qt Quick hands touch moves over with the next frame.
    EXPECT_TRUE(QTest::qWaitFor([this] { return view.scale() != 20; }, 1000));
    // The fingers went from 40 px apart to 80, so the fitted 20 px per cell doubles.
    EXPECT_NEAR(view.scale(), 40, 1e-9);
    QTest::touchEvent(&scene.window(), screen).stationary(0).release(1, a + QPoint(80, 0));
    QTest::touchEvent(&scene.window(), screen).release(0, a);
    QTest::qWait(120); // longer than the stroke delay: the first finger must not paint late
    EXPECT_TRUE(controller.paintedCells().empty());
    EXPECT_FALSE(view.interacting());
}

TEST_F(GestureLayerItemTest, WheelStepZoomsAboutThePointer)
{
    ASSERT_TRUE(layer);
    open(PointF {-80, -80}, 40.0);
    const PointF pointer = cell(5, 3);
    // Taken before the event, as the fixed point to compare with: the cell position under the
    // pointer must be the same after the zoom.
    const PointF under = view.toCell(pointer);
    // One notch towards the player: three lines of 20 px, scrolling down.
    QWheelEvent wheel(QPointF(pointer.x, pointer.y), QPointF(pointer.x, pointer.y), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&scene.window(), &wheel);

    // 40 x exp(-0.15) is about 34.4, still well above the fitted 20.
    EXPECT_NEAR(view.scale(), 40 * std::exp(-0.0025 * 60), 1e-9);
    EXPECT_NEAR(view.toCell(pointer).x, under.x, 1e-9);
    EXPECT_NEAR(view.toCell(pointer).y, under.y, 1e-9);
    EXPECT_TRUE(controller.paintedCells().empty());
}

TEST_F(GestureLayerItemTest, HidingTheLayerEndsAStrokeAndAPinch)
{
    ASSERT_TRUE(layer);
    open();
    QSignalSpy ended(layer, &PaintGestureLayerItem::strokeEnded);
    QTest::mousePress(&scene.window(), Qt::LeftButton, {}, at(cell(1, 1)));
    // A press alone does not start the stroke at once, because it could be the first finger of a
    // pinch. The test waits until the stroke is really running, or hiding the layer would have
    // nothing to end.
    ASSERT_TRUE(QTest::qWaitFor([this] { return layer->rules().stroking(); }, 1000));
    layer->setVisible(false);
    // There is no wait here: the stroke must have ended by the time setVisible() returns.
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(layer->rules().stroking());
    EXPECT_EQ(layer->rules().pointerCount(), 0);
    // Lets go of the button in the toolkit's own state as well, so that the touch half starts with
    // nothing held.
    QTest::mouseRelease(&scene.window(), Qt::LeftButton, {}, at(cell(1, 1)));
    layer->setVisible(true);

    QPointingDevice *screen = QTest::createTouchDevice();
    QTest::touchEvent(&scene.window(), screen).press(0, at(cell(2, 2)));
    QTest::touchEvent(&scene.window(), screen).stationary(0).press(1, at(cell(6, 2)));
    EXPECT_TRUE(view.interacting());
    layer->setVisible(false);
    EXPECT_FALSE(view.interacting());
    EXPECT_FALSE(layer->rules().panning());
    // Ending the pinch adds no second signal, since no stroke was running.
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(GestureLayerItemTest, TouchCancelledByTheSystemPaintsNothingAndForgetsTheTap)
{
    ASSERT_TRUE(layer);
    open();
    QPointingDevice *screen = QTest::createTouchDevice();
    QTest::touchEvent(&scene.window(), screen).press(0, at(cell(2, 2)));
    QTouchEvent cancel(QEvent::TouchCancel, screen);
    QCoreApplication::sendEvent(&scene.window(), &cancel);
    EXPECT_EQ(layer->rules().pointerCount(), 0);
    // Gives a delayed stroke time to appear, should the cancelled press have left one pending.
    QTest::qWait(100);
    EXPECT_TRUE(controller.paintedCells().empty());
    // Straight after, a tap on the same spot paints: the cancelled press is no first tap.
    QTest::touchEvent(&scene.window(), screen).press(1, at(cell(2, 2)));
    QTest::touchEvent(&scene.window(), screen).release(1, at(cell(2, 2)));
    EXPECT_THAT(controller.paintedCells(), ::testing::ElementsAre(22));
    // The unchanged scale shows that the two presses were not taken for a double tap.
    EXPECT_DOUBLE_EQ(view.scale(), 20);
}

TEST_F(GestureLayerItemTest, ReleaseLostOutsideTheWindowEndsTheStrokeOnTheNextMove)
{
    ASSERT_TRUE(layer);
    open();
    QSignalSpy ended(layer, &PaintGestureLayerItem::strokeEnded);
    QTest::mousePress(&scene.window(), Qt::LeftButton, {}, at(cell(1, 1)));
    // Moving with the button held starts the stroke immediately, so unlike a resting press it
    // needs no wait.
    QTest::mouseMove(&scene.window(), at(cell(3, 1)));
    EXPECT_TRUE(layer->rules().stroking());
    // The button went up while the pointer was elsewhere: the next move shows no button.
    const QPointF p(cell(3, 2).x, cell(3, 2).y);
    // Built by hand, because QTest still counts the left button as held and would put it into the
    // move.
    QMouseEvent move(QEvent::MouseMove, p, p, scene.window().mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&scene.window(), &move);
    EXPECT_FALSE(layer->rules().stroking());
    EXPECT_EQ(layer->rules().pointerCount(), 0);
    EXPECT_EQ(ended.count(), 1);
    // The move without a button ends the stroke where it was: its own cell, 23, stays unpainted.
    EXPECT_THAT(controller.paintedCells(), ::testing::ElementsAre(11, 12, 13));
}

// The palette bar in a 300-wide window, its strip 200 below the window's top.
class PaletteBarItemTest : public ::testing::Test
{
protected:
    // By default there are 36 colours with one cell each, enough chips to reach far beyond the 300
    // px window. Derived fixtures pass smaller pictures.
    explicit PaletteBarItemTest(std::vector<std::string> rows = {"0123456789abcdefghijklmnopqrstuvwxyz"},
                                int colours = 36, std::vector<std::string> palette = {})
        : controller(counters, testing::makePicture(rows, colours, 60, std::move(palette)), nullptr, clock),
          scene("import QtQuick\nimport Cellora\n"
                "Rectangle { width: 300; height: 300; color: '#140F1C'\n"
                "  PaletteBar { objectName: 'bar'; y: 200; width: 300 } }",
                {300, 300})
    {
        strip = scene.find<PaletteStripItem>("paletteStrip");
        scroll = scene.find<QQuickItem>("paletteScroll");
        if (!strip)
            return;
        strip->setTiming(ticks, clock);
        strip->setHaptics(haptics);
        strip->setBurster(&burster);
        // Attached last, so that the strip already has its clock, haptics and burster when the run
        // reaches it.
        strip->setController(&controller);
    }

    // Runs the animations without real time passing. The clock moves before the tick, so that a
    // frame handler reads the new time. Time goes in whole 16 ms steps, rounded up: frames(1300)
    // is 82 frames, 1312 ms.
    void frames(int ms)
    {
        for (int t = 0; t < ms; t += 16) {
            clock.advance(16);
            ticks.frame(0.016);
        }
    }

    // Chips are numbered from 1 and colours from 0, so chip(5) belongs to colour 4. Null if there
    // is no such chip.
    QQuickItem *chip(int number) const
    {
        return scene.find<QQuickItem>(("paletteChip" + std::to_string(number)).c_str());
    }

    // Does nothing unless the environment names a folder, so ordinary runs skip both the wait and
    // the file.
    void capture(const char *name)
    {
        const QByteArray dir = qgetenv("CELLORA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QTest::qWait(50);
        scene.window().grabWindow().save(
            QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name)));
    }

    // The run, the clocks and the recorders outlive the items that point at them.
    ManualClock clock;
    ManualTickerSource ticks;
    GameplayCounters counters;
    PaintController controller;
    RecordingHaptics haptics;
    RecordingBurster burster;
    Scene scene;
    PaletteStripItem *strip = nullptr;
    QQuickItem *scroll = nullptr;
};

TEST_F(PaletteBarItemTest, ClicksAndTouchesSelectTheChipUnderThem)
{
    ASSERT_TRUE(strip);
    ASSERT_TRUE(scroll);
    capture("palette-start.png");
    // Chip 3's centre: 16 + 2 x 60 + 30 across, the strip's middle down.
    QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, QPoint(166, 246));
    EXPECT_EQ(controller.selected(), 2);
    EXPECT_EQ(haptics.selection, 1);

    QPointingDevice *screen = QTest::createTouchDevice();
    // 46 is the first chip's centre: the 16 px margin plus half of 60.
    QTest::touchEvent(&scene.window(), screen).press(0, QPoint(46, 246));
    QTest::touchEvent(&scene.window(), screen).release(0, QPoint(46, 246));
    EXPECT_TRUE(QTest::qWaitFor([this] { return controller.selected() == 0; }, 1000));
    // The left margin selects nothing.
    QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, QPoint(8, 246));
    EXPECT_EQ(controller.selected(), 0);
    // One for each of the two picks; the click in the margin adds none.
    EXPECT_EQ(haptics.selection, 2);
}

TEST_F(PaletteBarItemTest, SelectingAChipOffScreenScrollsItToTheMiddle)
{
    ASSERT_TRUE(strip);
    // A 16 px margin at each end plus 36 slots of 60 px: 2192.
    EXPECT_EQ(scroll->property("contentWidth").toDouble(), 32 + 36 * 60);
    controller.select(20);
    frames(1300);
    // The chip's centre minus half the window: 1246 - 150 = 1096. The furthest scroll is 2192 -
    // 300 = 1892, so the target is not cut short.
    const double target = 16 + 20 * 60 + 30 - 150;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::abs(scroll->property("contentX").toDouble() - target) < 0.5; }, 2000));
    capture("palette-scrolled.png");
    // The chip under the middle of the window is now colour 21.
    QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, QPoint(150 + 40, 246));
    // The click at 190 lands at 1096 + 190 = 1286 in the content, and (1286 - 16) / 60 is 21.2,
    // hence slot 21.
    EXPECT_EQ(controller.selected(), 21);
}

TEST_F(PaletteBarItemTest, ChipsAreNamedButtonsThatKeysPress)
{
    ASSERT_TRUE(strip);
    QQuickItem *five = chip(5);
    ASSERT_TRUE(five);
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(five);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Colour 5"));

    five->forceActiveFocus();
    QTest::keyClick(&scene.window(), Qt::Key_Space);
    EXPECT_EQ(controller.selected(), 4);
    EXPECT_TRUE(node->state().checked);
    // Tab moves on to the next chip.
    QTest::keyClick(&scene.window(), Qt::Key_Tab);
    QTest::keyClick(&scene.window(), Qt::Key_Return);
    EXPECT_EQ(controller.selected(), 5);
    // The same accessibility node is asked again, so its state must follow the selection and not
    // stay as it was when first queried.
    EXPECT_FALSE(node->state().checked);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(chip(6))->state().checked);

    strip->setNameTemplate(QStringLiteral("Color {number}"));
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Color 5"));
}

class PaletteCollapseTest : public PaletteBarItemTest
{
protected:
    // Colour 0 has two cells, colour 3 four.
    PaletteCollapseTest()
        : PaletteBarItemTest({"01123", "01224", "33344"}, 5,
                             {"#FF6B6B", "#FFD93D", "#4ECDC4", "#6EB5FF", "#B388FF"})
    {
    }
};

// Paints another colour in part first, so that the single burst can only come from the colour that
// was finished. Then it follows the slot through the pop and the collapse.
TEST_F(PaletteCollapseTest, FinishedColourBurstsFromItsChipAndItsSlotCloses)
{
    ASSERT_TRUE(strip);
    const double before = strip->contentWidth();
    EXPECT_EQ(before, 32 + 5 * 60);
    controller.select(3);
    controller.strokeStart(0, 2); // a quarter of colour 3
    controller.select(0);
    frames(1300); // the selected chip rises
    QQuickItem *one = chip(1);
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->isVisible());

    controller.strokeStart(0, 0);
    controller.strokeStart(0, 1);
    // An assertion rather than an expectation, because the next lines read the first burst.
    ASSERT_EQ(burster.bursts.size(), 1u);
    // Window coordinates: the chip's centre across, 50 below the strip's top (200).
    EXPECT_NEAR(burster.bursts[0].point.x, 46, 1e-9);
    EXPECT_NEAR(burster.bursts[0].point.y, 250, 1e-9);
    EXPECT_EQ(haptics.medium, 1);
    EXPECT_FALSE(one->isVisible()); // no longer offered to assistive technology

    frames(160);
    capture("palette-pop.png");
    frames(240);
    capture("palette-collapsing.png");
    EXPECT_LT(strip->contentWidth(), before);
    frames(600);
    // Four full slots remain, and the closed one keeps 1.73 px: 273.73 in all.
    EXPECT_NEAR(strip->contentWidth(), 32 + 4 * 60 + 1.73, 0.01);
    EXPECT_NEAR(scroll->property("contentWidth").toDouble(), strip->contentWidth(), 1e-9);
    // The next chip has moved left into the gap.
    EXPECT_NEAR(chip(2)->x(), 16 + 1.73 + 30 - 30, 0.01);

    controller.setTool(Tool::eraser);
    capture("palette-eraser.png");
    // The third chip's slot now runs from 77.73 to 137.73, so a click at 107 hits its middle.
    QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, QPoint(int(16 + 1.73 + 60 + 30), 246));
    EXPECT_EQ(controller.selected(), 2);
    // Picking a colour while the eraser is active also brings the brush back.
    EXPECT_EQ(controller.tool(), Tool::brush);
}

} // namespace
} // namespace cellora
