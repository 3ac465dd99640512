/*
 * Drives the desktop host through its string-named invoke calls and checks both the answers and
 * the files left on disk. Each invoke returns a future; await runs the event loop until it
 * finishes, then hands back its value or rethrows its failure, so a refusal shows up as a
 * PlatformError at the call. Tests built on the fixture share a temporary home reached through
 * environment variables. The naming, fitting and printing tests call static functions of the host
 * directly and need no fixture.
 */
#include "platform/desktop_host.h"

#include "await_future.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gmock/gmock.h>

namespace cellora {
namespace {

using testing::await;

// Encodes a single-colour image in memory. Different colours or sizes give different bytes, which
// lets a test tell saved files apart by content alone.
QByteArray pngOf(int width, int height, QRgb colour = qRgb(200, 30, 40))
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A file that cannot be opened reads as empty, so comparing with a real PNG also proves that the
// file exists.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QVariantMap imageArgs(const QByteArray &bytes, const QString &filename)
{
    return {{platform::bytesKey, bytes},
            {platform::titleKey, QStringLiteral("Cat")},
            {platform::shareLabelKey, QStringLiteral("Share")},
            {platform::filenameKey, filename}};
}

// Every standard folder of the process points into one temporary home.
class DesktopHostTest : public ::testing::Test
{
protected:
    // Runs after m_home and m_host are constructed, so the host sees these variables only if it
    // looks its folders up when invoked, not in its constructor. They stay set after a test, and
    // the next SetUp overwrites them.
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", (m_home.path() + "/data").toLocal8Bit());
        // On Linux, QStandardPaths also looks here for user-dirs.dirs; an empty config folder
        // keeps a developer's own Pictures setting out and leaves the default under HOME.
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toLocal8Bit());
    }

    QString picturesFolder() const { return m_home.path() + "/Pictures/Cellora"; }

    // Declared before m_host, so the folder is removed only after the host is destroyed.
    QTemporaryDir m_home;
    DesktopHost m_host;
};

TEST_F(DesktopHostTest, DirectoriesLieInTheUsersFoldersAndExist)
{
    const QString data = await(m_host.invoke(platform::dataDirectory)).toString();
    // The trailing slash in the prefix demands a subfolder, not the shared data root itself.
    EXPECT_TRUE(data.startsWith(m_home.path() + "/data/")) << data.toStdString();
    EXPECT_TRUE(QDir(data).exists());

    const QString analytics = await(m_host.invoke(platform::analyticsDirectory)).toString();
    EXPECT_TRUE(analytics.startsWith(m_home.path() + "/config/")) << analytics.toStdString();
    EXPECT_TRUE(QDir(analytics).exists());
}

TEST_F(DesktopHostTest, DataDirectoryOverrideIsMadeAbsoluteAndCanBeCleared)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_home.path()));
    m_host.setDataDirectoryOverride(QStringLiteral("games/state"));
    // The working directory is restored before the invoke, so the expected path comes out only if
    // the relative override was resolved when it was set.
    ASSERT_TRUE(QDir::setCurrent(previous));

    EXPECT_EQ(await(m_host.invoke(platform::dataDirectory)).toString(), m_home.path() + "/games/state");

    // An empty string brings back the standard location.
    m_host.setDataDirectoryOverride({});
    EXPECT_TRUE(
        await(m_host.invoke(platform::dataDirectory)).toString().startsWith(m_home.path() + "/data/"));
}

TEST_F(DesktopHostTest, SaveNeverOverwritesAnEarlierPicture)
{
    const QByteArray first = pngOf(4, 4, qRgb(1, 2, 3));
    const QByteArray second = pngOf(4, 4, qRgb(4, 5, 6));
    const QByteArray third = pngOf(2, 2);

    EXPECT_EQ(await(m_host.invoke(platform::saveImage, imageArgs(first, "Cellora-cat.png"))), QVariant(true));
    EXPECT_EQ(await(m_host.invoke(platform::saveImage, imageArgs(second, "Cellora-cat.png"))),
              QVariant(true));
    EXPECT_EQ(await(m_host.invoke(platform::saveImage, imageArgs(third, "Cellora-cat.png"))), QVariant(true));

    EXPECT_EQ(contentsOf(picturesFolder() + "/Cellora-cat.png"), first);
    EXPECT_EQ(contentsOf(picturesFolder() + "/Cellora-cat (2).png"), second);
    EXPECT_EQ(contentsOf(picturesFolder() + "/Cellora-cat (3).png"), third);
}

TEST_F(DesktopHostTest, UnsafeNameCannotLeaveThePicturesFolder)
{
    const QByteArray png = pngOf(3, 3);
    EXPECT_EQ(await(m_host.invoke(platform::saveImage, imageArgs(png, "../../../escaped.png"))),
              QVariant(true));
    // Only the last part of the requested name survives, and the save still succeeds.
    EXPECT_EQ(contentsOf(picturesFolder() + "/escaped.png"), png);
    EXPECT_FALSE(QFile::exists(m_home.path() + "/escaped.png"));
    EXPECT_FALSE(QFile::exists(m_home.path() + "/Pictures/escaped.png"));
}

TEST_F(DesktopHostTest, ImagesThatAreNotPngAreRefusedAndNothingIsWritten)
{
    QByteArray truncated = pngOf(8, 8);
    // Twenty bytes keep the 8-byte PNG signature but end inside the header chunk, so checking the
    // signature alone would let this one through.
    truncated.truncate(20);
    const QList<QByteArray> bad = {QByteArray("not an image"), truncated, QByteArray()};
    for (const QByteArray &bytes : bad) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        for (const char *method : {platform::saveImage, platform::shareImage, platform::printImage})
            EXPECT_THROW(await(m_host.invoke(method, imageArgs(bytes, "Cellora-x.png"))), PlatformError)
                << method;
    }
    EXPECT_THROW(await(m_host.invoke(platform::saveImage, {})), PlatformError);
    // The folder may have been created, as long as it holds nothing.
    EXPECT_FALSE(QDir(picturesFolder()).exists() && !QDir(picturesFolder()).isEmpty());
}

TEST_F(DesktopHostTest, OpenUrlRefusesAnythingButHttpsAndLocalAddresses)
{
    for (const char *address : {"http://example.org/privacy", "javascript:alert(1)", "ftp://example.org/x",
                                "mailto:someone@example.org", "not an address", ""}) {
        SCOPED_TRACE(address);
        EXPECT_THROW(await(m_host.invoke(platform::openUrl, {{platform::urlKey, QString(address)}})),
                     PlatformError);
    }
}

TEST_F(DesktopHostTest, UnknownMethodFails)
{
    EXPECT_THROW(await(m_host.invoke(QStringLiteral("vibrate"))), PlatformError);
}

TEST_F(DesktopHostTest, PrintNeedsTheWidgetApplication)
{
    // The tests run a plain QGuiApplication: the dialog cannot exist, and the host says so
    // instead of crashing.
    EXPECT_THROW(await(m_host.invoke(platform::printImage, imageArgs(pngOf(2, 2), "Cellora-x-colour.png"))),
                 PlatformError);
}

TEST(DesktopHostNames, RequestedNamesAreReducedToPlainPngNames)
{
    // Directories are dropped with either kind of slash, and a name with nothing left becomes
    // Cellora.png. Replacement goes by character, not by UTF-8 byte: the é and the space after it
    // give exactly two underscores.
    const struct
    {
        const char *requested;
        const char *expected;
    } cases[] = {
        {"Cellora-cat_01.png", "Cellora-cat_01.png"},
        {"Cellora-cat", "Cellora-cat.png"},
        {"Cellora-dog.PNG", "Cellora-dog.png"},
        {"../../etc/passwd", "passwd.png"},
        {"dir\\sub\\x.png", "x.png"},
        {"/absolute/path/y.png", "y.png"},
        {".hidden.png", "hidden.png"},
        {"..", "Cellora.png"},
        {"", "Cellora.png"},
        {"folder/", "Cellora.png"},
        {"caf\u00e9 au lait?.png", "caf__au_lait_.png"},
        {"a\nb.png", "a_b.png"},
        {"name..png", "name.png"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.requested);
        EXPECT_EQ(DesktopHost::safeImageFileName(QString::fromUtf8(c.requested)).toStdString(), c.expected);
    }
    // The limit counts the extension: 120 letters plus the 4 characters of ".png".
    EXPECT_EQ(DesktopHost::safeImageFileName(QString(500, QLatin1Char('a'))).size(), 124);
}

TEST(DesktopHostPrint, ImageIsFittedCentredInThePage)
{
    // The scale is the smaller of the width and height ratios. In the last case that is
    // min(100/50, 60/50) = 1.2, giving 60 by 60; the spare width of 40 is halved and added to the
    // page's left edge, 20 + 20 = 40.
    const struct
    {
        QSizeF image;
        QRectF page;
        QRectF expected;
    } cases[] = {
        {{200, 100}, {0, 0, 100, 200}, {0, 75, 100, 50}}, // wide image, portrait page
        {{100, 400}, {0, 0, 400, 200}, {175, 0, 50, 200}}, // tall image, landscape page
        {{10, 10}, {0, 0, 300, 300}, {0, 0, 300, 300}}, // small image grows
        {{50, 50}, {20, 10, 100, 60}, {40, 10, 60, 60}}, // page not at the origin
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected.width());
        EXPECT_EQ(DesktopHost::fitImageRect(c.image, c.page), c.expected);
    }
    // A zero width would mean dividing by zero, so the result is a null rectangle.
    EXPECT_TRUE(DesktopHost::fitImageRect({0, 10}, {0, 0, 10, 10}).isNull());
}

TEST(DesktopHostPrint, PrintsOnePdfPageFittedToThePaper)
{
    QTemporaryDir dir;
    const QString output = dir.filePath("page.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(output);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);

    QImage wide(300, 100, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    const QRectF drawn = DesktopHost::printFitted(printer, wide);

    // Taken at the printer's own resolution, to be in the same pixels as the returned rectangle. A
    // 3:1 image on portrait paper is limited by width, so it fills the width and is centred
    // vertically.
    const QSizeF paper = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    EXPECT_NEAR(drawn.width(), paper.width(), 1.0);
    EXPECT_NEAR(drawn.width() / drawn.height(), 3.0, 0.01);
    EXPECT_NEAR(drawn.center().y(), paper.height() / 2, 1.0);
    EXPECT_GE(drawn.top(), 0.0);

    // The printer still exists here, so printFitted must have ended its painting for the file to
    // be on disk.
    EXPECT_TRUE(contentsOf(output).startsWith("%PDF"));
}

} // namespace
} // namespace cellora
