// The shared elements as the player meets them: the real QML components over the real scope
// (storage, catalogue, progress, texts) in the game's offscreen window, driven by mouse events.
#include "app/app_scope.h"
#include "canvas/catalogue_thumbnail.h"
#include "canvas/picture_view.h"
#include "game/ticker.h"
#include "platform/await_future.h"
#include "support/game_window.h"
#include "widgets/picture_export_control.h"
#include "widgets/print_options.h"
#include "widgets/sideways_wheel.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtMath>
#include <QtQml/qqmlextensionplugin.h>

#include <gmock/gmock.h>

// With a statically linked QML module, nothing else refers to its plugin class, so the linker
// could drop it and `import Cellora` in the placed snippets would not resolve.
Q_IMPORT_QML_PLUGIN(CelloraPlugin)

namespace cellora {
namespace {

using cellora::testing::FakeHost;
using cellora::testing::findItem;
using cellora::testing::GameWindow;

// Copies the built-in content into a folder, so that a test can take files away from it.
void copyBuiltInContent(const QString &to)
{
    QDirIterator it(QStringLiteral(":/mock-cdn"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        // Only the resource prefix is cut, so the rest keeps its leading slash:
        // ":/mock-cdn/batches/a.png" becomes `to` + "/batches/a.png".
        const QString target = to + from.mid(QStringLiteral(":/mock-cdn").size());
        // QFile::copy does not create folders, and the iterator yields files only, so the parent
        // path has to exist first.
        QDir().mkpath(QFileInfo(target).path());
        // QFile::copy never overwrites, so the target folder has to start without these files. A
        // failed assertion leaves this helper only; the calling test runs on.
        ASSERT_TRUE(QFile::copy(from, target)) << from.toStdString();
    }
}

// A text without the invisible marks that keep inserted values in their own direction.
std::string plain(const QString &text)
{
    QString out = text;
    // U+2066 to U+2069 are the three opening isolates and the one that closes them. They are
    // invisible in a failure message, so two texts could look equal and still compare unequal.
    out.remove(QRegularExpression(QStringLiteral("[\\x{2066}-\\x{2069}]")));
    return out.toStdString();
}

// The game's window with the elements placed over it, the scope given to each.
class Widgets
{
public:
    // The root is captured by value, so the option callback does not depend on the constructor's
    // argument staying alive. An empty root leaves the scope's own asset root as it is.
    explicit Widgets(QString contentRoot = {})
        : m_game("/library", {"en-GB"}, {}, GameDelegate(), [contentRoot](AppScope::Options &options) {
              if (!contentRoot.isEmpty())
                  options.content.assetRoot = contentRoot;
          })
    {
    }

    // Has to succeed before anything is placed. The order matters: the scope is read only once the
    // window exists and has opened, and the catalogue gets up to 10 seconds to become ready.
    bool ready()
    {
        return m_game.window() && m_game.waitOpen()
            && QTest::qWaitFor([&] { return scope()->catalogue()->status() == AsyncStatus::Ready; }, 10000);
    }
    AppScope *scope() const { return m_game.gate().scope(); }
    GameWindow &game() { return m_game; }
    QQuickWindow *window() const { return m_game.window(); }

    // Creates `qml` (with Cellora imported) over the window; `scope` is set when the root has one.
    QQuickItem *place(const QString &qml, QSizeF size = {400, 400})
    {
        // The window's own engine is used, so that placed elements and the game's screens share
        // one set of QML types and one scope object.
        QQmlEngine *engine = qmlEngine(m_game.window());
        auto component = std::make_unique<QQmlComponent>(engine);
        // Placed beside the module's own files, it sees their QML types as the screens do.
        component->setData(("import QtQuick\nimport Cellora\n" + qml).toUtf8(), QUrl("qrc:/Cellora/widget_test.qml"));
        return create(std::move(component), size);
    }
    // Reads the text itself instead of loading by path, so that the file can be given an address
    // inside the module. Unlike place(), it adds no imports; the file has to bring its own.
    QQuickItem *placeFile(const QString &path, QSizeF size)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // ADD_FAILURE records the error without leaving the function, which a method with a
            // return value needs; the null result lets the test stop with its own assertion.
            ADD_FAILURE() << "cannot read " << path.toStdString();
            return nullptr;
        }
        auto component = std::make_unique<QQmlComponent>(qmlEngine(m_game.window()));
        component->setData(file.readAll(), QUrl("qrc:/Cellora/" + QFileInfo(path).fileName()));
        return create(std::move(component), size);
    }
    QQuickItem *item(const QString &name) const { return m_game.item(name); }
    bool shows(const QString &name) const { return m_game.shows(name); }
    void click(const QString &name) const { m_game.click(name); }
    // A missing element yields a marker such as "<missing easyTitle>" instead of a null access, so
    // the comparison that fails also names the element.
    QString text(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }

private:
    // Builds the root in two phases, so that the scope is in place before bindings such as
    // `parent.scope.locale.l10n` are first evaluated. Creating it in one go would run them against
    // a null scope.
    QQuickItem *create(std::unique_ptr<QQmlComponent> component, QSizeF size)
    {
        if (component->isError()) {
            for (const QQmlError &error : component->errors())
                ADD_FAILURE() << error.toString().toStdString();
            return nullptr;
        }
        QObject *object = component->beginCreate(qmlContext(m_game.window()->contentItem()));
        // Roots that declare no `scope` property are left alone; setting it on them would only add
        // a dynamic property that no binding reads.
        if (object && object->metaObject()->indexOfProperty("scope") >= 0)
            object->setProperty("scope", QVariant::fromValue(scope()));
        component->completeCreate();
        if (!object) {
            ADD_FAILURE() << component->errorString().toStdString();
            return nullptr;
        }
        // Roots have to be Items, such as a Column or a tile, because the result is parented,
        // stacked and sized as one.
        auto *item = qobject_cast<QQuickItem *>(object);
        // This sets the visual parent only; the item is still deleted through `m_items`. The high
        // z puts it over the game's own screen, so that mouse events reach it first.
        item->setParentItem(m_game.window()->contentItem());
        item->setZ(1000);
        // Applied after completion, so it replaces a width or height written on the root itself.
        // Children keep the sizes the snippet gives them.
        item->setSize(size);
        m_components.push_back(std::move(component));
        m_items.emplace_back(item);
        return item;
    }

    // Members are destroyed from the last to the first: the items, then the components they came
    // from, then the window with its engine. Moving `m_game` down would delete the engine while
    // items still live.
    GameWindow m_game;
    std::vector<std::unique_ptr<QQmlComponent>> m_components;
    std::vector<std::unique_ptr<QQuickItem>> m_items;
};

// A record of `id` with `cellsDone` of its cells done; finished `times` times with `stars`.
PictureProgress progressOf(const AppScope &scope, const QString &id, double done, int times = 0, int stars = 0)
{
    // The catalogue has to be ready and must contain `id`, as the entry is used without a check.
    // Its cell count sizes both per-cell lists.
    const PictureMeta *meta = scope.catalogue()->value()->find(id.toStdString());
    PictureProgress p;
    p.cellCount = meta->cells;
    // `done` is a fraction from 0 to 1, and the product is cut to a whole number: 0.5 of 1001
    // cells gives 500. Above 1, the loop below would write past the end of `painted`.
    p.cellsDone = static_cast<std::int64_t>(done * double(meta->cells));
    p.painted.assign(static_cast<std::size_t>(meta->cells), 0);
    // The first cells in index order are marked, so the number of ones in `painted` agrees with
    // `cellsDone`.
    for (std::int64_t i = 0; i < p.cellsDone; ++i)
        p.painted[static_cast<std::size_t>(i)] = 1;
    p.wrong.assign(static_cast<std::size_t>(meta->cells), 255);
    p.timesFinished = times;
    p.bestStars = stars;
    // Time spent is itself a sign that a picture was begun, so a test that wants a record without
    // that sign has to set this back to 0.
    p.elapsedMs = 1000;
    return p;
}

TEST(WidgetGalleryUi, ShowsEveryElement)
{
    Widgets widgets;
    ASSERT_TRUE(widgets.ready());
    // Saved before the gallery is placed, so its elements find the records when they are created:
    // one picture finished once and half repainted, the other begun but never finished.
    widgets.scope()->progress()->save("cactus-12", progressOf(*widgets.scope(), "cactus-12", 0.5, 1, 2));
    widgets.scope()->progress()->save("cat-02", progressOf(*widgets.scope(), "cat-02", 0.4));
    widgets.window()->resize(1280, 1000);
    // Given the same size as the window, so the gallery covers the game's screen completely in the
    // kept shot.
    QQuickItem *gallery = widgets.placeFile(CELLORA_WIDGET_GALLERY, {1280, 1000});
    ASSERT_TRUE(gallery);
    ASSERT_TRUE(widgets.shows("galleryPrimary"));
    QTest::qWait(1500); // thumbnails and pictures load
    widgets.game().keepShot("widget-gallery");
}

// A thumbnail is decoded at the size it is shown, never larger than its own, keeping its
// proportions: a 2048 x 2048 thumbnail in a tile of 128 takes the tile's memory, not 16 MB.
TEST(CatalogueThumbnail, DecodesAtTheShownSize)
{
    // Encodes a plain image in memory, so that each size can be tested without a file. The buffer
    // writes straight into `bytes`.
    const auto png = [](int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    const QByteArray square = png(2048, 2048);
    EXPECT_EQ(decodeThumbnail(square, {128, 128}).size(), QSize(128, 128));
    // The tighter side decides: 2048 wide into 100 is a factor of 100/2048, which turns the height
    // of 1024 into 50.
    EXPECT_EQ(decodeThumbnail(png(2048, 1024), {100, 100}).size(), QSize(100, 50));
    // 40 x 30 already fits into 128 x 128 and is not enlarged.
    EXPECT_EQ(decodeThumbnail(png(40, 30), {128, 128}).size(), QSize(40, 30));
    // A default QSize is invalid (-1 x -1) and sets no limit, so the image comes out at its own
    // size.
    EXPECT_EQ(decodeThumbnail(square, {}).size(), QSize(2048, 2048));
    // Bytes that cannot be decoded give a null image, which the caller has to check for.
    EXPECT_TRUE(decodeThumbnail("not a png", {128, 128}).isNull());

    // The real item in a tile of 128, over a content tree whose thumbnail is 2048 x 2048.
    QTemporaryDir content;
    copyBuiltInContent(content.path());
    QFile thumb(content.path() + "/batches/2026-10-01-starter/cat-02/thumb.png");
    // The file is overwritten in place, so the catalogue still points to the same path while the
    // image behind it is now far larger than the tile.
    ASSERT_TRUE(thumb.open(QIODevice::WriteOnly | QIODevice::Truncate));
    thumb.write(square);
    // Closing flushes the data; the game must not start reading a half-written PNG.
    thumb.close();
    Widgets widgets(content.path());
    ASSERT_TRUE(widgets.ready());
    widgets.place(R"(CatalogueThumbnail { objectName: "thumb"; pictureId: "cat-02"; width: 128; height: 128 })",
                  {128, 128});
    auto *image = qobject_cast<ThumbnailImage *>(widgets.item("thumbImage"));
    ASSERT_TRUE(image);
    // The limit is in device pixels, not in QML units: at a ratio of 2, an item 128 wide may hold
    // an image 256 wide.
    const qreal ratio = widgets.window()->effectiveDevicePixelRatio();
    // Polled as a whole, because loading runs in the background and the item may not have its
    // final width at first. Rounding up allows for fractional ratios: 85 x 1.5 is 127.5, so 128
    // pixels pass.
    const auto fits = [&] {
        return image->status() == ThumbnailImage::Status::Ready && image->width() > 0
            && image->image().width() <= qCeil(image->width() * ratio)
            && image->image().height() <= qCeil(image->height() * ratio);
    };
    EXPECT_TRUE(QTest::qWaitFor(fits, 5000)) << "decoded at " << image->image().width() << " x "
                                             << image->image().height() << " for " << image->width();
    // The upper limit alone would also accept a tiny, blurred image; this asks for at least half
    // the tile's 128.
    EXPECT_GE(image->image().width(), 64);
}

TEST(CatalogueThumbnailUi, AFailedLoadShowsRetryAndRecovers)
{
    QTemporaryDir content;
    copyBuiltInContent(content.path());
    const QString thumb = content.path() + "/batches/2026-10-01-starter/cat-02/thumb.png";
    const QString aside = content.path() + "/thumb.png.aside";
    // Moved away before the game starts, so the very first load already misses the file. It stays
    // inside the temporary folder, which removes it in the end.
    ASSERT_TRUE(QFile::rename(thumb, aside));

    Widgets widgets(content.path());
    ASSERT_TRUE(widgets.ready());
    widgets.place(R"(CatalogueThumbnail { objectName: "thumb"; pictureId: "cat-02" })", {128, 128});
    ASSERT_TRUE(QTest::qWaitFor([&] { return widgets.shows("thumbRetry"); }, 5000));
    EXPECT_FALSE(widgets.shows("thumbSpinner"));
    // Compared with its direction marks, unlike the texts that go through plain(): the picture's
    // title has to be isolated inside the sentence.
    EXPECT_EQ(widgets.item("thumb")->property("retryLabel").toString().toStdString(), "Try loading \u2068Sleepy Cat\u2069 again");
    auto *image = qobject_cast<ThumbnailImage *>(widgets.item("thumbImage"));
    ASSERT_TRUE(image);
    // One load up to here: a failure is not repeated by itself but waits for the player.
    EXPECT_EQ(image->loadsStarted(), 1);

    // The file has to be back before the click, since the click starts the new load.
    ASSERT_TRUE(QFile::rename(aside, thumb));
    widgets.click("thumbRetry");
    ASSERT_TRUE(QTest::qWaitFor([&] { return image->status() == ThumbnailImage::Status::Ready; }, 5000));
    EXPECT_FALSE(widgets.shows("thumbRetry"));
    EXPECT_TRUE(widgets.shows("thumbImage"));
    EXPECT_TRUE(image->hasImage());
    EXPECT_EQ(image->loadsStarted(), 2);

    // The colour flag is a new thumbnail: loaded once more, and no more while nothing changes.
    image->setProperty("coloured", true);
    // Both conditions are needed. The status is still Ready from the second load, so alone it
    // could pass before the third has begun, and the count alone says nothing about how that load
    // ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return image->loadsStarted() == 3 && image->status() == ThumbnailImage::Status::Ready; }, 5000));
    // Leaves time for an unwanted further load to show up in the count.
    QTest::qWait(100);
    EXPECT_EQ(image->loadsStarted(), 3);
}

TEST(PictureTileUi, ShowsItsPicturesSavedProgressAndOpensIt)
{
    Widgets widgets;
    ASSERT_TRUE(widgets.ready());
    AppScope &scope = *widgets.scope();
    // The tiles take the scope from the Column, whose own `scope` property is the one the fixture
    // fills in before the bindings run.
    widgets.place(R"(Column { PictureTile { objectName: "easy"; scope: parent.scope; pictureId: "cactus-12" }
                              PictureTile { objectName: "big"; scope: parent.scope; pictureId: "p20261023-005" }
                              property AppScope scope })");
    ASSERT_TRUE(widgets.shows("easyCard"));
    EXPECT_EQ(widgets.text("easyTitle").toStdString(), "Cactus");
    EXPECT_EQ(plain(widgets.text("easyDetails")), "32 × 32 · Easy");
    // No difficulty tag: the size and the plural of the colours.
    EXPECT_EQ(plain(widgets.text("bigDetails")), "56 × 56 · 12 colours");
    // Without a saved record the tile has neither ring nor stars, and its thumbnail stays
    // uncoloured.
    EXPECT_FALSE(widgets.shows("easyRing"));
    EXPECT_FALSE(widgets.shows("easyStarsPill"));
    EXPECT_FALSE(widgets.item("easyThumbnail")->property("coloured").toBool());

    // A spent bucket alone: the ring at 0.
    PictureProgress started = progressOf(scope, "cactus-12", 0);
    // With no cells done and no time spent, the bucket count is the only trace of a start left in
    // this record.
    started.elapsedMs = 0;
    started.bucketsLeft = 2;
    scope.progress()->save("cactus-12", started);
    ASSERT_TRUE(widgets.shows("easyRing"));
    EXPECT_DOUBLE_EQ(widgets.item("easyRing")->property("fraction").toDouble(), 0);
    EXPECT_FALSE(widgets.shows("bigRing")) << "a tile follows only its own picture";

    // Finished twice, now half repainted: the stars, no ring, the coloured thumbnail.
    scope.progress()->recordFinish("cactus-12", progressOf(scope, "cactus-12", 1.0), false, 2, "2026-12-15");
    // The second finish earns fewer stars than the first. The tile has to keep showing the better
    // result, 2, not the latest.
    scope.progress()->recordFinish("cactus-12", progressOf(scope, "cactus-12", 1.0), false, 1, "2026-12-15");
    // progressOf() builds this record with no finishes and no stars, yet the state still reports 2
    // finishes afterwards: an ordinary save does not wipe what recordFinish() has stored.
    scope.progress()->save("cactus-12", progressOf(scope, "cactus-12", 0.5));
    ASSERT_EQ(scope.progress()->state().of("cactus-12")->timesFinished, 2);
    ASSERT_TRUE(widgets.shows("easyStarsPill"));
    EXPECT_FALSE(widgets.shows("easyRing"));
    EXPECT_EQ(widgets.item("easyStars")->property("count").toInt(), 2);
    EXPECT_TRUE(widgets.item("easyThumbnail")->property("coloured").toBool());

    widgets.click("easyCard");
    EXPECT_EQ(scope.router()->location().toStdString(), "/paint/cactus-12");
}

TEST(ElementsUi, StarsButtonsProblemsAndRollingNumbers)
{
    Widgets widgets;
    ASSERT_TRUE(widgets.ready());
    // Taps, retries and returns are counted in properties of the Column, which the test reads back
    // through `root`. The two LoadProblem elements differ on purpose: one keeps its defaults, the
    // other sets its own label and shows the way back.
    QQuickItem *root = widgets.place(R"(Column {
        property AppScope scope
        property int taps: 0
        property int retries: 0
        property int backs: 0
        StarsRow { objectName: "none"; count: 0; l10n: parent.scope.locale.l10n }
        StarsRow { objectName: "one"; count: 1; l10n: parent.scope.locale.l10n }
        BigButton { objectName: "off"; label: "Off"; active: false; onTapped: parent.taps++ }
        BigButton { objectName: "on"; label: "On"; onTapped: parent.taps++ }
        LoadProblem { objectName: "plain"; width: 300; height: 300; l10n: parent.scope.locale.l10n; message: "No"
                      onRetry: parent.retries++ }
        LoadProblem { objectName: "back"; width: 300; height: 300; l10n: parent.scope.locale.l10n; message: "No"
                      retryLabel: "Reload"; showBack: true; onBack: parent.backs++ }
        RollingNumber { objectName: "number"; value: 999; l10n: parent.scope.locale.l10n }
    })", {400, 1200});
    ASSERT_TRUE(root);

    // Each row names its stars by index, "noneStar0" to "noneStar2", and an unearned star is drawn
    // in the dark colour instead of being left out.
    for (int star = 0; star < 3; ++star)
        EXPECT_EQ(widgets.item(QString("noneStar%1").arg(star))->property("color").value<QColor>(), QColor(0xFF3F3450));
    EXPECT_EQ(widgets.item("oneStar0")->property("color").value<QColor>(), QColor(0xFFFFC83D));
    EXPECT_EQ(widgets.item("oneStar1")->property("color").value<QColor>(), QColor(0xFF3F3450));

    // An inactive button swallows the click but stays visible at half opacity.
    widgets.click("off");
    EXPECT_EQ(root->property("taps").toInt(), 0);
    EXPECT_DOUBLE_EQ(widgets.item("off")->opacity(), 0.5);
    EXPECT_GE(widgets.item("on")->height(), 54);
    widgets.click("on");
    // Exactly 1: the click on "on" counts once, and the earlier one on "off" has not arrived late.
    EXPECT_EQ(root->property("taps").toInt(), 1);

    EXPECT_FALSE(widgets.shows("plainBack"));
    EXPECT_EQ(widgets.item("plainRetryLabel")->property("text").toString().toStdString(), "Try again");
    EXPECT_EQ(widgets.text("plainReassurance").toStdString(), "Please try again. Your paintings are kept on this device.");
    widgets.click("plainRetry");
    EXPECT_EQ(root->property("retries").toInt(), 1);
    EXPECT_TRUE(widgets.shows("backBack"));
    EXPECT_EQ(widgets.text("backBack").toStdString(), "Back to Library");
    EXPECT_EQ(widgets.item("backRetryLabel")->property("text").toString().toStdString(), "Reload");
    widgets.click("backBack");
    EXPECT_EQ(root->property("backs").toInt(), 1);

    // 999 to 1,000: the three old slots roll, the two new ones just appear; 1,204 to 1,205:
    // only the last.
    QQuickItem *number = widgets.item("number");
    // Gives one letter per slot from the left, R while it rolls, so a whole number is compared at
    // a glance. The comma has a slot of its own: "1,000" fills slots 0 to 4.
    auto rolling = [&](int count) {
        std::string flags;
        for (int i = 0; i < count; ++i)
            flags += widgets.item(QString("numberSlot%1").arg(i))->property("rolling").toBool() ? 'R' : '.';
        return flags;
    };
    // "999" fills slots 0 to 2. In "1,000" these turn into "1", "," and "0" and roll, while slots
    // 3 and 4 had nothing to roll from.
    number->setProperty("value", 1000);
    EXPECT_EQ(widgets.text("numberSlot3Text").toStdString(), "0");
    EXPECT_EQ(rolling(5), "RRR..");
    QTest::qWait(400);
    EXPECT_EQ(rolling(5), ".....") << "the roll takes 320 ms";
    number->setProperty("value", 1204);
    // 1,000 to 1,204 rolls slots 2 and 4. Both have to come to rest first, or they would mix with
    // the roll that the next change starts.
    QTest::qWait(400);
    number->setProperty("value", 1205);
    EXPECT_EQ(rolling(5), "....R");
    EXPECT_EQ(widgets.text("numberSlot1Text").toStdString(), ",");

    // The largest score a save may hold, 2^53, shows whole.
    number->setProperty("value", 9007199254740992.0);
    std::string shown;
    // 16 digits and 5 commas make 21 slots. The value is a power of two, so the double holds it
    // exactly and each digit can be compared.
    for (int i = 0; i < 21; ++i)
        shown += widgets.text(QString("numberSlot%1Text").arg(i)).toStdString();
    EXPECT_EQ(shown, "9,007,199,254,740,992");
}

TEST(PictureViewUi, AnimatedPictureAdvancesFramesAtItsRate)
{
    Widgets widgets;
    ASSERT_TRUE(widgets.ready());
    widgets.place(R"(Row { property AppScope scope
        PictureView { objectName: "moving"; width: 200; height: 200; scope: parent.scope; pictureId: "p20261023-010" }
        PictureView { objectName: "still"; width: 200; height: 200; scope: parent.scope; pictureId: "cat-02" } })");
    auto *moving = qobject_cast<PictureView *>(widgets.item("moving"));
    auto *still = qobject_cast<PictureView *>(widgets.item("still"));
    ASSERT_TRUE(moving && still);
    // Both have to be loaded first; until then a view that does not tick proves nothing about
    // whether its picture is animated.
    ASSERT_TRUE(QTest::qWaitFor([&] { return moving->loaded() && still->loaded(); }, 5000));
    EXPECT_FALSE(still->ticking()) << "a still picture never ticks";
    EXPECT_TRUE(moving->ticking());

    // 4 frames at 8 fps, stepped by hand one display frame of 1/64 s at a time.
    ManualTickerSource ticks;
    // From here only the loop below moves time, so the result does not depend on how fast the test
    // machine draws.
    moving->setTickerSource(&ticks);
    std::vector<int> frames;
    // Step 0 is read before any tick and has to be frame 0. 1/64 is exact in binary, so eight
    // steps add up to precisely 0.125 s: step 7 still shows frame 0, step 8 shows frame 1, step 31
    // frame 3, and step 32 wraps to 0.
    for (int step = 0; step <= 64; ++step) {
        if (step > 0)
            ticks.frame(1.0 / 64);
        frames.push_back(moving->frame());
    }
    // 125 ms is 8 display frames.
    for (int step = 0; step <= 64; ++step)
        EXPECT_EQ(frames[static_cast<std::size_t>(step)], (step / 8) % 4) << "at " << step * 1000 / 64 << " ms";
    // `ticks` is declared after `widgets` and so is destroyed first; the view has to let go of it
    // before that.
    moving->setTickerSource(nullptr);
}

TEST(PictureExportUi, SaveAndShareGoThroughTheHostAndSayWhatHappened)
{
    Widgets widgets;
    ASSERT_TRUE(widgets.ready());
    FakeHost &host = widgets.game().host();
    widgets.place(R"(Column { property AppScope scope
        PictureExportButton { objectName: "save"; width: 200; scope: parent.scope; pictureId: "cat-02" }
        PictureExportButton { objectName: "share"; width: 200; scope: parent.scope; pictureId: "cat-02"; share: true } })");
    // The button becomes active only once its picture is there to export, so an earlier click
    // would do nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return widgets.item("save")->property("active").toBool(); }, 5000));
    EXPECT_EQ(widgets.item("saveLabel")->property("text").toString().toStdString(), "Save picture");
    EXPECT_EQ(widgets.item("shareLabel")->property("text").toString().toStdString(), "Share");

    host.answer("saveImage", true);
    // Holding the answer keeps the export in its waiting state, long enough to check the changed
    // label and the inactive button.
    host.hold(true);
    widgets.click("save");
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.callCount("saveImage") == 1; }, 5000));
    EXPECT_EQ(widgets.item("saveLabel")->property("text").toString().toStdString(), "Opening…");
    EXPECT_FALSE(widgets.item("save")->property("active").toBool());
    // Holding is switched off before the release, so that the waiting call gets its answer and the
    // later calls in this test are answered at once.
    host.hold(false);
    host.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return widgets.shows("transientMessageText"); }, 5000));
    EXPECT_EQ(widgets.text("transientMessageText").toStdString(), "Picture saved.");
    EXPECT_TRUE(widgets.item("save")->property("active").toBool());

    const QVariantMap args = host.calls().constLast().args;
    EXPECT_EQ(args.value("filename").toString().toStdString(), "Cellora-cat-02.png");
    EXPECT_EQ(args.value("title").toString().toStdString(), "Sleepy Cat");
    EXPECT_EQ(args.value("shareLabel").toString().toStdString(), "Share");
    EXPECT_EQ(args.value("anchor").toList().size(), 4);
    QImage png;
    ASSERT_TRUE(png.loadFromData(args.value("bytes").toByteArray(), "PNG"));
    EXPECT_EQ(png.size(), QSize(1000, 1000)); // 40 x 40 cells of 25 pixels

    // A false answer says nothing; a failing host says the export failed; sharing says nothing.
    QObject *message = widgets.item("save")->findChild<QObject *>("saveMessage");
    ASSERT_TRUE(message);
    // The first message has to be gone, closing animation included, or the visibility check after
    // the next click would still see it.
    QMetaObject::invokeMethod(message, "close");
    QTest::qWait(300);
    host.answer("saveImage", false);
    widgets.click("save");
    // The call count rises while the export is still running; only the button becoming active
    // again shows that the answer was handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.callCount("saveImage") == 2 && widgets.item("save")->property("active").toBool(); }, 5000))
        << host.callCount("saveImage") << " calls";
    // A message that came late would appear within this wait, so its absence afterwards means
    // something.
    QTest::qWait(200);
    EXPECT_FALSE(message->property("visible").toBool());

    host.fail("saveImage");
    widgets.click("save");
    ASSERT_TRUE(QTest::qWaitFor([&] { return message->property("visible").toBool(); }, 5000));
    EXPECT_EQ(message->property("text").toString().toStdString(), "Could not export this picture. Please try again.");

    host.answer("shareImage", true);
    widgets.click("share");
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.callCount("shareImage") == 1; }, 5000));
    QTest::qWait(200);
    // The message object exists even when it has nothing to say, so the test checks that it is not
    // visible, not that it is missing.
    QObject *shareMessage = widgets.item("share")->findChild<QObject *>("shareMessage");
    ASSERT_TRUE(shareMessage);
    EXPECT_FALSE(shareMessage->property("visible").toBool());
}

TEST(PicturePrintSheetUi, PreviewsEveryModeAndStaysUsableWhenPrintingFails)
{
    Widgets widgets;
    ASSERT_TRUE(widgets.ready());
    widgets.window()->resize(700, 1000);
    FakeHost &host = widgets.game().host();
    widgets.place(R"(PicturePrintButton { objectName: "print"; width: 200; pictureId: "cat-02" })", {200, 54});
    // As with the export buttons, printing is offered only after the picture has loaded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return widgets.item("print")->property("active").toBool(); }, 5000));
    widgets.click("print");
    ASSERT_TRUE(widgets.game().waitUntilShown("printSheetTitle"));
    EXPECT_TRUE(widgets.shows("printChipColour")) << "the print button offers the finished picture";
    EXPECT_EQ(widgets.text("printSheetTitle").toStdString(), "Print picture");

    // Each mode's page appears, starting with the numbered one.
    for (const char *chip : {"", "printChipEmpty", "printChipColour", "printChipNumbered"}) {
        // The empty first entry clicks nothing, so the page the sheet opens with is checked too.
        // The list ends on the numbered mode, and the file name expected further down relies on
        // that.
        if (*chip)
            widgets.click(chip);
        ASSERT_TRUE(QTest::qWaitFor([&] { return widgets.shows("printPreview"); }, 10000)) << chip;
        EXPECT_FALSE(widgets.shows("printPreviewSpinner"));
        EXPECT_TRUE(widgets.item("printPreview")->property("hasImage").toBool());
    }
    widgets.game().keepShot("print-sheet");

    // The host fails: the sheet says so and stays usable.
    host.fail("printImage", "no printer");
    widgets.click("printSend");
    ASSERT_TRUE(QTest::qWaitFor([&] { return widgets.shows("printError"); }, 5000));
    EXPECT_EQ(widgets.text("printError").toStdString(), "Printing is unavailable. Please try again.");
    EXPECT_TRUE(widgets.item("printSend")->property("active").toBool());
    EXPECT_TRUE(widgets.item("printCancel")->isEnabled());
    widgets.game().keepShot("print-sheet-error");
    // The host records a failed call with its arguments as well, so what was sent can be checked
    // without a successful print.
    const QVariantMap failed = host.calls().constLast().args;
    EXPECT_EQ(failed.value("filename").toString().toStdString(), "Cellora-cat-02-numbered.png");
    EXPECT_EQ(failed.value("title").toString().toStdString(), "Sleepy Cat");
    EXPECT_EQ(failed.value("anchor").toList().size(), 4);
    EXPECT_FALSE(failed.contains("shareLabel"));

    // Next time the host answers: the error goes and the empty page is what is sent.
    host.answer("printImage", true);
    widgets.click("printChipEmpty");
    EXPECT_FALSE(widgets.shows("printError")) << "a mode change clears the error";
    host.hold(true);
    widgets.click("printSend");
    // The failed attempt counts as the first call. The longer limit leaves time for the empty page
    // to be rendered before it is sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.callCount("printImage") == 2; }, 10000));
    // While the host has not answered, neither a second print nor a cancel is possible; both come
    // from the same waiting state.
    EXPECT_FALSE(widgets.item("printSend")->property("active").toBool());
    EXPECT_FALSE(widgets.item("printCancel")->isEnabled());
    host.hold(false);
    host.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return widgets.item("printSend")->property("active").toBool(); }, 5000));
    EXPECT_FALSE(widgets.shows("printError"));
    EXPECT_EQ(host.calls().constLast().args.value("filename").toString().toStdString(), "Cellora-cat-02-empty.png");
    QImage page;
    ASSERT_TRUE(page.loadFromData(host.calls().constLast().args.value("bytes").toByteArray(), "PNG"));
    // The expected size comes from the layout code itself, so the test follows a change of margins
    // or cell size and still catches a page drawn for another mode.
    const PrintableLayout layout = PrintableLayout::make(40, 40, 8, PicturePrintMode::empty);
    EXPECT_EQ(page.size(), QSize(layout.width, layout.height));
    EXPECT_TRUE(widgets.shows("printSheetTitle")) << "the sheet stays open after printing";
}

TEST(PicturePrintSheetUi, ClosingWhilePrintWaitsForThePageSendsNothing)
{
    Widgets widgets;
    ASSERT_TRUE(widgets.ready());
    // The separate exporter is there only to tell when the picture has loaded, through the root's
    // `ready`. The sheet can then be opened with its picture at hand but its page not yet drawn.
    widgets.place(R"(Item { id: host; objectName: "sheetHost"; property AppScope scope
        PictureExporter { id: loaded; scope: host.scope; pictureId: "cat-02" }
        property bool ready: loaded.ready
        PicturePrintSheet { objectName: "sheet"; scope: host.scope; pictureId: "cat-02"; finished: false } })");
    QObject *sheet = widgets.item("sheetHost")->findChild<QObject *>("sheet");
    ASSERT_TRUE(sheet);
    auto *options = sheet->property("options").value<PrintOptions *>();
    ASSERT_TRUE(options);
    QQuickItem *root = widgets.item("sheetHost");
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->property("ready").toBool(); }, 5000)); // the picture loads
    // Called by name through the meta-object; a renamed method would only give a warning here, and
    // the wait for the title would then fail.
    QMetaObject::invokeMethod(sheet, "open");
    ASSERT_TRUE(widgets.game().waitUntilShown("printSheetTitle"));
    EXPECT_FALSE(widgets.shows("printChipColour")) << "an unfinished picture is not offered in colour";
    // The page still renders when print is pressed: closing now must send nothing.
    options->print(QVariant());
    // Being busy proves that the print request was accepted and is waiting. It was made directly
    // and not by a click, so no events run in between that could finish the page first.
    EXPECT_TRUE(options->busy());
    QMetaObject::invokeMethod(sheet, "close");
    // Long enough for the page to finish and for a forgotten request to reach the host; checking
    // at once would pass in either case.
    QTest::qWait(1500);
    EXPECT_EQ(widgets.game().host().callCount("printImage"), 0);
}

// What an export tells the player, by the host's answer and what the host says it does.
TEST(ExportMessageTest, OnlyATrueAnswerSpeaksAndAShareOnlyWhenItWentToTheClipboard)
{
    // Taken from the running machine, so the cases that shorten the home folder to "~" hold for
    // whichever user runs them.
    const QString home = QDir::homePath();
    struct Case
    {
        // The first four fields are the input, the last two the expected message. An empty key
        // means that the player is told nothing.
        bool share;
        QVariant answer;
        QString folder;
        bool clipboard;
        QString key;
        QString shownFolder;
    };
    // The near misses matter most here: home + "x/Pictures" begins with the same letters but is
    // another folder, so it is not shortened, and the text "true" is not the boolean true, so it
    // stays silent like a missing answer.
    const Case cases[] = {
        {false, true, {}, false, "picture_export.picture_saved", {}},
        {false, true, home + "/Pictures/Cellora", true, "picture_export.picture_saved_in_folder", "~/Pictures/Cellora"},
        {false, true, "/srv/pictures", false, "picture_export.picture_saved_in_folder", "/srv/pictures"},
        {false, true, home + "x/Pictures", false, "picture_export.picture_saved_in_folder", home + "x/Pictures"},
        {false, false, home + "/Pictures/Cellora", true, {}, {}},
        {false, QVariant(), home + "/Pictures/Cellora", true, {}, {}},
        {false, QString("true"), {}, false, {}, {}},
        {true, true, {}, false, {}, {}}, // a share sheet speaks for itself
        {true, true, home + "/Pictures/Cellora", true, "picture_export.picture_copied_you_can_paste_it_now", {}},
        {true, false, {}, true, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.key + " " + c.folder).toStdString());
        const ExportMessage told = exportMessage(c.share, c.answer, c.folder, c.clipboard);
        EXPECT_EQ(told.key, c.key);
        // A message without a folder has no such value; the lookup then gives an empty string,
        // which equals the default `shownFolder`.
        EXPECT_EQ(told.values.value("folder").toString(), c.shownFolder);
    }
}

// A wheel turn over a list that scrolls sideways: a vertical notch moves it 50 pixels towards its
// end, a touchpad by its own pixels; at an end nothing moves and the page gets the turn.
TEST(SidewaysWheelTest, AVerticalTurnMovesTheListSidewaysUntilItsEnd)
{
    struct Case
    {
        qreal from;
        QPoint angle;
        QPoint pixels;
        qreal to;
        bool moved;
    };
    // Qt reports 120 for one notch, so 50 pixels per notch turn -240 into 100: from -16 that ends
    // at 84. From 480 one notch would reach 530 and is cut to 500, which still counts as moved
    // because the position changed.
    const Case cases[] = {
        {0, {0, -120}, {}, 50, true}, // a notch down: towards the end
        {100, {0, 120}, {}, 50, true}, // a notch up: back
        {-16, {0, 120}, {}, -16, false}, // at the start already
        {480, {0, -120}, {}, 500, true}, // stops at the end
        {500, {0, -120}, {}, 500, false},
        {0, {-120, -30}, {}, 50, true}, // a sideways wheel counts when it is the larger part
        {0, {0, -120}, {0, -7}, 7, true}, // a touchpad's pixels win over its angle
        {-16, {0, -240}, {}, 84, true}, // from the leading margin
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        // The list's range runs from -16, its leading margin, to 500 in each case; only the
        // position and the turn vary.
        const SidewaysScroll next = sidewaysScroll(c.from, -16, 500, c.angle, c.pixels);
        EXPECT_EQ(next.x, c.to);
        EXPECT_EQ(next.moved, c.moved);
    }
    // Here the end, -20, lies before the start, 0. Such a range leaves no room to scroll, so the
    // turn has to pass to the page.
    EXPECT_FALSE(sidewaysScroll(0, 0, -20, {0, -120}, {}).moved) << "content narrower than the list";
}

} // namespace
} // namespace cellora
