// The real game against a content server on loopback that turns hostile after the child has
// started painting one of its pictures: it answers garbage, stalls, or changes a batch it had
// published. The library's refresh says the child can keep painting offline, the catalogue and
// its saved copy stay as they were, and the started picture opens again with its painting.
// (How the content source itself refuses each bad answer is tested in tests/catalogue.)
#include "game/paint_controller.h"

#include "screens/library_screen.h"
#include "screens/paint_screen.h"

#include "catalogue/content_server_fixture.h"
#include "game/view_transform.h"
#include "support/game_window.h"
#include "support/paint_page.h"

#include <QFile>
#include <QtQml/qqmlextensionplugin.h>

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <ostream>

Q_IMPORT_QML_PLUGIN(CelloraPlugin)

namespace cellora {
namespace {

using cellora::testing::FakeHost;
using cellora::testing::GameWindow;
using cellora::testing::paintRunOf;
using cellora::testing::waitPainting;
using cellora::testing::HttpsTestServer;
using cellora::testing::Json;
using namespace std::chrono_literals;

struct HostileServer
{
    const char *name;
    std::function<void(cellora::testing::ContentServerTest &)> turn;
};

void PrintTo(const HostileServer &c, std::ostream *out)
{
    *out << c.name;
}

class HostileContentTest : public cellora::testing::ContentServerTest,
                           public ::testing::WithParamInterface<HostileServer>
{
protected:
    std::unique_ptr<GameWindow> startGame(const QString &route)
    {
        const QString dataDir = m_dir.path();
        CdnOptions content = options();
        return std::make_unique<GameWindow>(
            route, QStringList {"en-GB"},
            [dataDir](FakeHost &host, const QString &) { host.answer("dataDirectory", dataDir); }, GameDelegate(),
            [content](AppScope::Options &o) { o.content = content; });
    }

public:
    HttpsTestServer &server() { return *m_server; }
    std::vector<Json> &entries() { return m_entries; }
    void republish() { serveManifest(); }
};

QByteArray savedCatalogue(const QString &dataDir)
{
    QFile file(dataDir + "/cellora/content/catalogue.json");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_P(HostileContentTest, TheChildKeepsPaintingAndIsToldTheLibraryIsOffline)
{
    // The server's picture, downloaded by the first refresh and started: one cell painted.
    std::unique_ptr<GameWindow> game = startGame("/library");
    ASSERT_TRUE(game->window());
    ASSERT_TRUE(game->waitOpen());
    AppScope *scope = game->gate().scope();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const CataloguePtr catalogue = scope->catalogue()->value();
        return catalogue && catalogue->find("p1");
    }, 10000));
    scope->router()->go("/paint/p1");
    ASSERT_TRUE(waitPainting(*game));
    const PointF at = paintRunOf(*game)->view().toScreen({0.5, 0.5}); // cell (0, 0) is colour 1
    QTest::mouseClick(game->window(), Qt::LeftButton, Qt::NoModifier,
                      game->item("paintCanvas")->mapToScene(QPointF(at.x, at.y)).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return paintRunOf(*game) && paintRunOf(*game)->controller().cellsDone() == 1; }, 3000));
    QTest::keyClick(game->window(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scope->router()->location() == "/library" && !game->item("paintScreen"); }, 5000));
    ASSERT_TRUE(game->waitUntilShown("libraryList"));
    const QByteArray saved = savedCatalogue(m_dir.path());
    ASSERT_FALSE(saved.isEmpty());

    // The server turns hostile; the child pulls the library down to refresh.
    GetParam().turn(*this);
    auto *library = game->item("libraryScreen")->property("libraryState").value<LibraryState *>();
    ASSERT_TRUE(library);
    library->refresh();
    ASSERT_TRUE(game->waitUntilShown("transientMessageText"));
    EXPECT_EQ(game->item("transientMessageText")->property("text").toString(),
              "You can keep painting offline. Pull down to try again.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !library->refreshing(); }, 5000));
    EXPECT_TRUE(game->shows("libraryList"));
    ASSERT_TRUE(scope->catalogue()->value());
    EXPECT_TRUE(scope->catalogue()->value()->find("p1"));
    EXPECT_EQ(savedCatalogue(m_dir.path()), saved) << "the saved copy is kept as it was";

    // The started picture opens again with its cell.
    scope->router()->go("/paint/p1");
    ASSERT_TRUE(waitPainting(*game));
    EXPECT_EQ(paintRunOf(*game)->controller().cellsDone(), 1);
}

const QString kManifest = QStringLiteral("manifest.json");

INSTANTIATE_TEST_SUITE_P(
    ContentServer, HostileContentTest,
    ::testing::Values(
        HostileServer {"Garbage",
                       [](auto &fixture) {
                           static_cast<HostileContentTest &>(fixture).server().misbehave(
                               kManifest, {200, HttpsTestServer::Mode::Normal, "\x89PNG\r\n\x1a\n<html>garbage"});
                       }},
        HostileServer {"Stalling",
                       [](auto &fixture) {
                           static_cast<HostileContentTest &>(fixture).server().misbehave(
                               kManifest, {200, HttpsTestServer::Mode::Stalled, R"({"version":1,)"});
                       }},
        HostileServer {"ChangedPublishedBatch",
                       [](auto &fixture) {
                           auto &test = static_cast<HostileContentTest &>(fixture);
                           test.entries().front()["sha"] = "00000000000000bb";
                           test.republish();
                       }}),
    [](const ::testing::TestParamInfo<HostileServer> &param) { return std::string(param.param.name); });

} // namespace
} // namespace cellora
