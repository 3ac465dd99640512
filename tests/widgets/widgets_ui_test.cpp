// The shared elements as the player meets them: the real QML components over the real scope
// (storage, catalogue, progress, texts) in the game's offscreen window, driven by mouse events.
#include "app/app_scope.h"
#include "canvas/catalogue_thumbnail.h"
#include "canvas/picture_view.h"
#include "game/ticker.h"
#include "platform/await_future.h"
#include "support/game_window.h"
#include "widgets/print_options.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <gmock/gmock.h>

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
        const QString target = to + from.mid(QStringLiteral(":/mock-cdn").size());
        QDir().mkpath(QFileInfo(target).path());
        ASSERT_TRUE(QFile::copy(from, target)) << from.toStdString();
    }
}

// The game's window with the elements placed over it, the scope given to each.
class Widgets
{
public:
    explicit Widgets(QString contentRoot = {})
        : m_game("/library", {"en-GB"}, {}, GameDelegate(), [contentRoot](AppScope::Options &options) {
              if (!contentRoot.isEmpty())
                  options.content.assetRoot = contentRoot;
          })
    {
    }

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
        QQmlEngine *engine = qmlEngine(m_game.window());
        engine->addImportPath(QStringLiteral("qrc:/"));
        auto component = std::make_unique<QQmlComponent>(engine);
        component->setData(("import QtQuick\nimport Cellora\n" + qml).toUtf8(), QUrl("qrc:/widget_test.qml"));
        return create(std::move(component), size);
    }
    QQuickItem *placeFile(const QString &path, QSizeF size)
    {
        qmlEngine(m_game.window())->addImportPath(QStringLiteral("qrc:/"));
        auto component = std::make_unique<QQmlComponent>(qmlEngine(m_game.window()), QUrl::fromLocalFile(path));
        return create(std::move(component), size);
    }
    QQuickItem *item(const QString &name) const { return m_game.item(name); }
    bool shows(const QString &name) const { return m_game.shows(name); }
    void click(const QString &name) const { m_game.click(name); }
    QString text(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }

private:
    QQuickItem *create(std::unique_ptr<QQmlComponent> component, QSizeF size)
    {
        // A file outside the module finds its QML types through the module's folder in the resources.
        component->engine()->addImportPath(QStringLiteral("qrc:/"));
        if (component->isError()) {
            ADD_FAILURE() << component->errorString().toStdString();
            return nullptr;
        }
        QObject *object = component->createWithInitialProperties({}, qmlContext(m_game.window()->contentItem()));
        if (!object) {
            ADD_FAILURE() << component->errorString().toStdString();
            return nullptr;
        }
        auto *item = qobject_cast<QQuickItem *>(object);
        if (object->metaObject()->indexOfProperty("scope") >= 0)
            object->setProperty("scope", QVariant::fromValue(scope()));
        item->setParentItem(m_game.window()->contentItem());
        item->setZ(1000);
        item->setSize(size);
        m_components.push_back(std::move(component));
        m_items.emplace_back(item);
        return item;
    }

    GameWindow m_game;
    std::vector<std::unique_ptr<QQmlComponent>> m_components;
    std::vector<std::unique_ptr<QQuickItem>> m_items;
};

TEST(WidgetGalleryUi, DISABLED_Probe)
{
    Widgets widgets;
    ASSERT_TRUE(widgets.ready());
    for (const char *name : {"BigButton", "StarsRow", "Pill", "RollingNumber", "LoadProblem", "PictureTile", "TransientMessage", "PictureExportButton", "PicturePrintButton", "PicturePrintSheet", "CatalogueThumbnail"}) {
        QQmlComponent c(qmlEngine(widgets.window()), QUrl(QString("qrc:/Cellora/") + name + ".qml"));
        std::cerr << name << ": " << c.errorString().toStdString() << "\n";
    }
}

TEST(WidgetGalleryUi, ShowsEveryElement)
{
    Widgets widgets;
    ASSERT_TRUE(widgets.ready());
    widgets.window()->resize(1280, 900);
    QQuickItem *gallery = widgets.placeFile(CELLORA_WIDGET_GALLERY, {1280, 900});
    ASSERT_TRUE(gallery);
    ASSERT_TRUE(widgets.shows("galleryPrimary"));
    QTest::qWait(1500); // thumbnails and pictures load
    widgets.game().keepShot("widget-gallery");
}

TEST(CatalogueThumbnailUi, AFailedLoadShowsRetryAndRecovers)
{
    QTemporaryDir content;
    copyBuiltInContent(content.path());
    const QString thumb = content.path() + "/batches/2026-10-01-starter/cat-02/thumb.png";
    const QString aside = content.path() + "/thumb.png.aside";
    ASSERT_TRUE(QFile::rename(thumb, aside));

    Widgets widgets(content.path());
    ASSERT_TRUE(widgets.ready());
    widgets.place(R"(CatalogueThumbnail { objectName: "thumb"; pictureId: "cat-02" })", {128, 128});
    ASSERT_TRUE(QTest::qWaitFor([&] { return widgets.shows("thumbRetry"); }, 5000));
    EXPECT_FALSE(widgets.shows("thumbSpinner"));
    EXPECT_EQ(widgets.item("thumb")->property("retryLabel").toString(), "Try loading Cat again");
    auto *image = qobject_cast<ThumbnailImage *>(widgets.item("thumbImage"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->loadsStarted(), 1);

    ASSERT_TRUE(QFile::rename(aside, thumb));
    widgets.click("thumbRetry");
    ASSERT_TRUE(QTest::qWaitFor([&] { return image->status() == ThumbnailImage::Status::Ready; }, 5000));
    EXPECT_FALSE(widgets.shows("thumbRetry"));
    EXPECT_TRUE(widgets.shows("thumbImage"));
    EXPECT_TRUE(image->hasImage());
    EXPECT_EQ(image->loadsStarted(), 2);

    // The colour flag is a new thumbnail: loaded once more, and no more while nothing changes.
    image->setProperty("coloured", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return image->loadsStarted() == 3 && image->status() == ThumbnailImage::Status::Ready; }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(image->loadsStarted(), 3);
}

} // namespace
} // namespace cellora
