// A data folder, the built-in fixture catalogue, and an HTTPS content server with one published
// batch, for the tests of the content-server source and its holders.
#pragma once

#include "catalogue/cdn.h"
#include "catalogue/https_test_server.h"
#include "state/storage_backend.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cellora::testing {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// A picture file of `width` x `height` cells in two colours, and its catalogue entry.
inline std::string pixText(const std::string &id, int width, int height)
{
    // The size, the par of 45, the single frame and the two colours have to agree with
    // pictureEntry, since a downloaded picture is checked against its entry.
    std::string text = "PIX 1\nid " + id + "\nsize " + std::to_string(width) + " " + std::to_string(height)
        + "\nframes 1\npar 45\ntitle Picture " + id + "\ncategory cute\npalette #112233 #445566\n\n";
    // Draws a checkerboard: a width of 4 gives "0101", then "1010". No cell is left empty.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            text += (x + y) % 2 ? '1' : '0';
        text += '\n';
    }
    return text;
}

// As pixText fills the whole grid, the cell count is simply the area, 12 for a 4 x 3 picture.
inline Json pictureEntry(const std::string &id, int width, int height)
{
    return Json{{"id", id},         {"title", "Picture " + id}, {"category", "tech"}, {"tags", {"robot"}},
                {"width", width},   {"height", height},         {"colours", 2},       {"cells", width * height},
                {"frames", 1},      {"fps", 0},                 {"animated", false},  {"par", 45}};
}

inline QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so it is filled before it is saved.
    image.fill(Qt::magenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The certificates are made once and shared by the whole suite, while the folder, backend and
// server are new for each test, so no stored or published content passes from one test to the
// next.
class ContentServerTest : public ::testing::Test
{
public:
    // Valid only while the suite runs; before its set-up and after its tear-down this is null.
    static TestCertificates *certificates() { return s_certificates.get(); }

protected:
    static void SetUpTestSuite() { s_certificates = std::make_unique<TestCertificates>(); }
    static void TearDownTestSuite() { s_certificates.reset(); }

    void SetUp() override
    {
        // A failed assertion leaves SetUp at once, and GoogleTest then skips the test body, which
        // would otherwise use a null server.
        ASSERT_TRUE(m_dir.isValid());
        m_backend = std::make_shared<FileStorageBackend>(m_dir.path());
        m_server = std::make_unique<HttpsTestServer>(s_certificates->server, s_certificates->serverKey);
        // Comes last because publishing writes to the server. The sha is a fixed label of 16
        // lower-case hex digits, not computed from the content.
        publish("s1", {"p1", "p2"}, "00000000000000aa");
    }

    // Needs the running server, whose base address contains the port it was given.
    CdnOptions options() const
    {
        CdnOptions options;
        options.contentBase = m_server->base();
        options.assetRoot = QStringLiteral(CELLORA_FIXTURES "/content/builtin");
        options.fetch.ssl = s_certificates->clientConfiguration();
        // Short idle time-out so the stalled body fails fast; the others stay generous.
        options.fetch.timeouts = FetchTimeouts{5000ms, 5000ms, 300ms, 20000ms};
        return options;
    }

    // Sources made in the same test share one backend, so a later one works on the same storage
    // folder as the first.
    std::unique_ptr<CdnCatalogueSource> makeSource()
    {
        return std::make_unique<CdnCatalogueSource>(m_backend, options());
    }

    // Adds a batch of 4 x 3 pictures to the server and lists it in the manifest.
    void publish(const std::string &batch, const std::vector<std::string> &pictures,
                 std::optional<std::string> sha = std::nullopt)
    {
        Json list = Json::array();
        for (const std::string &id : pictures) {
            list.push_back(pictureEntry(id, 4, 3));
            // Follows the layout of assetPath, for example "batches/s1/p1/image.pix".
            const QString folder = QString::fromStdString("batches/" + batch + "/" + id + "/");
            m_server->put(folder + "image.pix", QByteArray::fromStdString(pixText(id, 4, 3)));
            m_server->put(folder + "thumb.png", pngBytes(32, 24));
            m_server->put(folder + "thumb_colour.png", pngBytes(32, 24));
        }
        // The batch file carries no count of its own; the number stands only in the manifest
        // entry.
        m_server->put(QString::fromStdString("batches/" + batch + "/batch.json"),
                      QByteArray::fromStdString(Json{{"id", batch}, {"pictures", list}}.dump()));
        Json entry{{"id", batch}, {"count", pictures.size()}};
        if (sha)
            entry["sha"] = *sha;
        // Entries add up over calls. Publishing the same id twice would list it twice, which the
        // manifest rules refuse.
        m_entries.push_back(entry);
        serveManifest();
    }

    // Rebuilds the manifest from m_entries, so a test that edits the entries directly has to call
    // this again before the server shows the change.
    void serveManifest()
    {
        Json manifest{{"version", 1}, {"batches", Json::array()}};
        for (const Json &entry : m_entries)
            manifest["batches"].push_back(entry);
        m_server->put(QStringLiteral("manifest.json"), QByteArray::fromStdString(manifest.dump()));
    }

    QString contentPath(const QString &relative) const { return m_dir.filePath(QStringLiteral("content/") + relative); }

    static inline std::unique_ptr<TestCertificates> s_certificates;
    // Declared first and so destroyed last: the folder is deleted only after the server has gone
    // and the fixture has let go of the backend.
    QTemporaryDir m_dir;
    std::shared_ptr<FileStorageBackend> m_backend;
    std::unique_ptr<HttpsTestServer> m_server;
    std::vector<Json> m_entries;
};

} // namespace cellora::testing
