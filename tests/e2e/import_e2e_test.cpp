// From images to a picture painted in the game, with the real tools: cellora-pix imports a photo,
// a drawing and a piece of pixel art, check accepts them, publish makes a batch, serve serves it
// over HTTPS on loopback, and the game, pointed at that address and trusting the tool's
// certificate as the content maker's round trip does, downloads the batch and a child paints
// the imported pixel art to the finish with the mouse.
#include "game/paint_controller.h"

#include "screens/paint_screen.h"

#include "game/view_transform.h"
#include "pixfmt/parser.h"
#include "support/game_window.h"
#include "support/paint_page.h"
#include "support/pix_serve.h"

#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <gmock/gmock.h>

#include <memory>

// Runs one long scenario in which each step consumes what the step before it left in a shared
// temporary folder: generated images, then the tool's picture files, then the published tree. The
// command-line tool runs to completion for each stage, and its exit status gates the next one. The
// server has to be up before the game window is built, because the window's content options take
// their address and certificate from it. The picture file on disk then serves as the reference for
// what the game shows, and its palette size drives the painting loop.
Q_IMPORT_QML_PLUGIN(CelloraPlugin)

namespace cellora {
namespace {

using cellora::testing::FakeHost;
using cellora::testing::GameWindow;
using cellora::testing::paintRunOf;
using cellora::testing::PixServe;

// A status of -1 means there is no usable exit code: the tool did not start, ran out of time or
// crashed.
struct Ran
{
    int status = -1;
    QString out, err;
};

// Blocks for up to two minutes. On a timeout or a failed start, both texts stay empty, so a failed
// status check then prints no tool output.
Ran pix(const QStringList &args)
{
    QProcess tool;
    tool.start(CELLORA_PIX_BINARY, args);
    Ran ran;
    if (!tool.waitForFinished(120000))
        return ran;
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to -1.
    ran.status = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    ran.out = QString::fromUtf8(tool.readAllStandardOutput());
    ran.err = QString::fromUtf8(tool.readAllStandardError());
    return ran;
}

// Returns void because ASSERT_TRUE needs that. The target folder must already exist, as
// QImage::save does not create it.
void makeImages(const QString &dir)
{
    // The gradient stays within 0 to 255 in each channel: at the last pixel (159, 119) it is red
    // 219, green 159, blue 121.
    QImage photo(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            photo.setPixel(x, y, qRgb(60 + x, 40 + y, 200 - x / 2));
    ASSERT_TRUE(photo.save(dir + "/Evening Sky.jpg", "JPEG"));

    QImage drawing(200, 200, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so it is cleared before the ellipse is drawn over
    // part of it.
    drawing.fill(Qt::transparent);
    QPainter p(&drawing);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 8));
    p.setBrush(QColor(230, 60, 60));
    p.drawEllipse(QPointF(100, 100), 80, 80);
    // Finishes painting before the image is saved; the painter would otherwise stay active on it
    // until the function returns.
    p.end();
    ASSERT_TRUE(drawing.save(dir + "/red_ball.png"));

    // Each character becomes a block of 8 x 8 pixels, so pixel (17, 9) reads row 1, column 2, a
    // 'y'. The dot maps to a fully transparent pixel, which leaves four visible colours.
    const char *rows[] = {"..kkkk..", ".kyyyyk.", "kybyybyk", "kyyyyyyk", "kyryyryk", "kyyrryyk", ".kyyyyk.", "..kkkk.."};
    const std::map<char, QRgb> colours {{'k', qRgb(20, 20, 30)}, {'y', qRgb(250, 210, 40)}, {'b', qRgb(30, 90, 220)},
                                        {'r', qRgb(220, 40, 60)}, {'.', 0u}};
    QImage art(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            art.setPixel(x, y, colours.at(rows[y / 8][x / 8]));
    ASSERT_TRUE(art.save(dir + "/smiley.png"));
}

TEST(ImportRoundTrip, ImportedPicturesPublishServeAndPaintInTheGame)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dir.filePath("images"));
    makeImages(dir.filePath("images"));

    // Size 8 matches the grid the pixel art was drawn on, hence the 8x8 and four colours expected
    // below.
    const Ran imported = pix({"import", dir.filePath("images"), "--out", dir.filePath("pix"), "--category", "mine",
                              "--tags", "my-own", "--size", "8"});
    ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
    EXPECT_THAT(imported.out.toStdString(), ::testing::HasSubstr("smiley.pix: id=smiley size=8x8 colours=4"));
    const Ran checked = pix({"check", dir.filePath("pix/evening-sky.pix"), dir.filePath("pix/red_ball.pix"),
                             dir.filePath("pix/smiley.pix")});
    ASSERT_EQ(checked.status, 0) << checked.out.toStdString();
    const Ran published = pix({"publish", dir.filePath("pix"), "2027-01-mine", dir.filePath("tree")});
    ASSERT_EQ(published.status, 0) << published.err.toStdString();

    // Declared before the game window, so it is destroyed after it and outlives the client.
    PixServe server;
    ASSERT_TRUE(server.start(CELLORA_PIX_BINARY, dir.filePath("tree"), dir.filePath("data"))) << server.printed.toStdString();
    const QList<QSslCertificate> trusted = server.trusted;
    ASSERT_EQ(trusted.size(), 1);

    // The game built against the server's address, trusting its certificate.
    QTemporaryDir data;
    const QString dataDir = data.path();
    const QString base = server.base;
    GameWindow game(
        "/library", QStringList {"en-GB"},
        [dataDir](FakeHost &host, const QString &) { host.answer("dataDirectory", dataDir); }, GameDelegate(),
        [base, trusted](AppScope::Options &o) {
            o.content.contentBase = base;
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            // Replaces the default CA list instead of adding to it, leaving the tool's certificate
            // as the sole trust anchor for content fetches.
            tls.setCaCertificates(trusted);
            o.content.fetch.ssl = tls;
        });
    ASSERT_TRUE(game.window());
    ASSERT_TRUE(game.waitOpen());
    AppScope *scope = game.gate().scope();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The catalogue may still be null while polling; one local copy of the pointer serves
            // all three lookups.
            const CataloguePtr catalogue = scope->catalogue()->value();
            return catalogue && catalogue->find("smiley") && catalogue->find("evening-sky") && catalogue->find("red_ball");
        },
        20000));

    scope->router()->go("/paint/smiley");
    ASSERT_TRUE(cellora::testing::waitPainting(game, 15000));
    game.keepShot("import-round-trip-painting");
    PaintController &ctrl = paintRunOf(game)->controller();
    QFile source(dir.filePath("pix/smiley.pix"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const PixPicture file = parsePix(source.readAll().toStdString());
    EXPECT_EQ(ctrl.picture().frames.front().cells, file.frames.front().cells) << "the game paints the imported cells";
    EXPECT_EQ(ctrl.picture().palette, file.palette);

    // Colour by colour, one mouse drag along each row that holds cells of the colour (a drag
    // never paints a cell of another colour, so it may cross them).
    auto cellAt = [&](double x, int y) {
        // Adding 0.5 aims at the middle of a cell, and a fractional x gives a point between cells
        // for the middle of a drag.
        const PointF at = paintRunOf(game)->view().toScreen({x + 0.5, y + 0.5});
        return game.item("paintCanvas")->mapToScene(QPointF(at.x, at.y)).toPoint();
    };
    const int width = ctrl.width();
    for (int colour = 0; colour < static_cast<int>(file.palette.size()); ++colour) {
        // Digit keys have consecutive codes, so colour 0 is key 1 and colour 3 is key 4; this
        // holds for up to nine colours.
        QTest::keyClick(game.window(), static_cast<Qt::Key>(Qt::Key_1 + colour));
        // The drag must not start until the new colour is selected, or it would paint with the
        // previous one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ctrl.selected() == colour; }, 2000));
        for (int y = 0; y < ctrl.height(); ++y) {
            int first = -1, last = -1;
            for (int x = 0; x < width; ++x) {
                // Cells are stored row by row: with width 8, cell (2, 1) is index 10.
                if (ctrl.target()[static_cast<std::size_t>(y * width + x)] == colour) {
                    first = first < 0 ? x : first;
                    last = x;
                }
            }
            if (first < 0)
                continue;
            // A lone cell still needs a drag with some length, so it ends on a neighbour: at width
            // 8, a cell at x = 3 drags to 4, and one at x = 7 goes back to 6.
            const double end = last > first ? last : (last + 1 < width ? last + 1 : last - 1);
            const int before = ctrl.cellsDone();
            QTest::mousePress(game.window(), Qt::LeftButton, Qt::NoModifier, cellAt(first, y));
            QTest::mouseMove(game.window(), cellAt((first + end) / 2, y), 10);
            QTest::mouseMove(game.window(), cellAt(end, y), 10);
            QTest::mouseRelease(game.window(), Qt::LeftButton, Qt::NoModifier, cellAt(end, y), 10);
            // Any growth ends this wait, not a complete row; a cell the drag skipped shows up in
            // the final done() check.
            ASSERT_TRUE(QTest::qWaitFor([&] { return ctrl.cellsDone() > before; }, 3000)) << "row " << y;
        }
    }
    EXPECT_TRUE(ctrl.done());
    EXPECT_EQ(ctrl.mistakes(), 0);
    game.keepShot("import-round-trip-finished");
}

} // namespace
} // namespace cellora
