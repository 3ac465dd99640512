// The content-server source against a real HTTPS server on loopback: first load, refresh with
// its rules, the saved catalogue and its recovery, and cached downloads with their checks.
#include "catalogue/content_rules.h"
#include "catalogue/content_server_fixture.h"
#include "common/errors.h"
#include "platform/await_future.h"
#include "state/dir_snapshot.h"

#include <QSignalSpy>

namespace cellora::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Waits for the future and reduces its outcome to text: the exception's message, or "succeeded"
// when nothing is thrown. Comparing that text with an expected message makes an operation that
// wrongly works show up as a readable mismatch.
template<typename T> std::string failureOf(QFuture<T> future)
{
    try {
        await(future);
    } catch (const std::exception &e) {
        return e.what();
    }
    return "succeeded";
}

std::vector<std::string> batchIds(const CataloguePtr &catalogue)
{
    return catalogue->batchIds();
}

using CdnTest = ContentServerTest;

TEST_F(CdnTest, FirstLoadIsTheBuiltInCopyAndUsesNoNetwork)
{
    auto source = makeSource();
    const CataloguePtr catalogue = await(source->loadCatalogue());
    EXPECT_THAT(batchIds(catalogue), ElementsAre("starter"));
    EXPECT_EQ(catalogue->pictures().size(), 3u);
    // These are pointers, so equality means the second load hands out the same catalogue object,
    // not an equal one read again.
    EXPECT_EQ(await(source->loadCatalogue()), catalogue);
    EXPECT_EQ(m_server->totalRequests(), 0);
}

TEST_F(CdnTest, RefreshMergesTheServerBatchesAndSavesThemForTheNextStart)
{
    auto source = makeSource();
    // The spy has to exist before the refresh starts, because it records nothing that was emitted
    // earlier.
    QSignalSpy changed(source.get(), &CatalogueSource::changed);
    // Concurrent refreshes share one.
    QFuture<CataloguePtr> first = source->refreshCatalogue();
    // Called before the first future is awaited, so the two refreshes overlap. The same pointer
    // from both, one manifest request and one changed signal then show that they were a single
    // run.
    QFuture<CataloguePtr> second = source->refreshCatalogue();
    const CataloguePtr catalogue = await(first);
    EXPECT_EQ(await(second), catalogue);
    EXPECT_EQ(m_server->requests(QStringLiteral("manifest.json")), 1);
    EXPECT_THAT(batchIds(catalogue), ElementsAre("starter", "s1"));
    EXPECT_NE(catalogue->find("p1"), nullptr);
    EXPECT_NE(catalogue->find("starter-heart"), nullptr);
    EXPECT_EQ(changed.count(), 1);

    // A known batch is not fetched again.
    publish("s2", {"p3"});
    // The refresh reads the new manifest and finds s1 already stored, so the request count of s1
    // stays at 1 while s2 is fetched once.
    const CataloguePtr next = await(source->refreshCatalogue());
    EXPECT_EQ(m_server->requests(QStringLiteral("batches/s1/batch.json")), 1);
    EXPECT_EQ(m_server->requests(QStringLiteral("batches/s2/batch.json")), 1);
    // Batch ids come out in descending order: "starter" sorts before "s2" because 't' is above any
    // digit, and "s2" before "s1".
    EXPECT_THAT(batchIds(next), ElementsAre("starter", "s2", "s1"));

    // The next start has it all without the network.
    const int before = m_server->totalRequests();
    // A second source over the same fixture plays the part of a restarted program. It holds
    // nothing in memory, so what it loads has to come from the saved catalogue and the built-in
    // copy.
    auto restarted = makeSource();
    const CataloguePtr saved = await(restarted->loadCatalogue());
    // The lists are compared by content here, since the restarted source builds a catalogue object
    // of its own.
    EXPECT_EQ(saved->pictures(), next->pictures());
    EXPECT_EQ(m_server->totalRequests(), before);
}

TEST_F(CdnTest, ABatchTheServerNoLongerListsStays)
{
    publish("s2", {"p3"});
    auto source = makeSource();
    await(source->refreshCatalogue());
    m_entries.erase(m_entries.begin()); // the manifest now lists s2 only
    serveManifest();
    // The new manifest has no s1, yet the result still does: batches already saved are carried
    // over into the refreshed catalogue.
    const CataloguePtr catalogue = await(source->refreshCatalogue());
    EXPECT_THAT(batchIds(catalogue), ElementsAre("starter", "s2", "s1"));
    EXPECT_NE(catalogue->find("p1"), nullptr);

    // Loading through a new source shows that the carried-over batch was written to disk as well,
    // not just kept in memory.
    auto restarted = makeSource();
    EXPECT_NE(await(restarted->loadCatalogue())->find("p1"), nullptr);
}

// One way for a refresh to fail. The name becomes the suffix of the generated test, the cause
// breaks the server or its manifest, and the message is what the refresh must report.
struct BadAnswer
{
    const char *name;
    // What goes wrong, given the fixture, after a first good refresh.
    std::function<void(ContentServerTest &, HttpsTestServer &)> cause;
    // Matched as a substring, so a row can give just the fixed start of a message whose end
    // varies, such as "Content catalogue too large: ".
    const char *message;
};

// The causes are free lambdas and not members of the fixture, so this class gives them public
// forwarders to its publishing helpers and its list of manifest entries.
class BadAnswerTest : public ContentServerTest, public ::testing::WithParamInterface<BadAnswer>
{
public:
    // Publishes a batch holding the single picture q1, so a replacement body for that batch must
    // also carry one picture to count as complete.
    void publishFrom(const std::string &batch) { publish(batch, {"q1"}); }
    void overrideManifest(const Json &manifest)
    {
        m_server->put(QStringLiteral("manifest.json"), QByteArray::fromStdString(manifest.dump()));
    }
    // Returns the fixture's own list, not a copy. Edits reach the server when serveManifestNow is
    // called after them.
    std::vector<Json> &entries() { return m_entries; }
    void serveManifestNow() { serveManifest(); }
};

TEST_P(BadAnswerTest, StoresNothingKeepsTheCatalogueAndALaterGoodRefreshWorks)
{
    auto source = makeSource();
    const CataloguePtr before = await(source->refreshCatalogue());
    // The state of the directory after a good refresh. Comparing against it later catches a partly
    // written file as well as a changed one.
    const auto stored = test::snapshot(m_dir.path());
    // A copy is needed because several causes edit the entries in place.
    const std::vector<Json> goodEntries = m_entries;

    GetParam().cause(*this, *m_server);
    // Created after the first refresh, so the count of 1 below belongs to the failing refresh
    // alone.
    QSignalSpy changed(source.get(), &CatalogueSource::changed);
    EXPECT_THAT(failureOf(source->refreshCatalogue()), HasSubstr(GetParam().message));
    // Pointer equality: the failed refresh must leave the very same catalogue object in place, and
    // loading again must return it too.
    EXPECT_EQ(source->catalogue(), before);
    EXPECT_EQ(await(source->loadCatalogue()), before);
    EXPECT_EQ(changed.count(), 1); // observers read the unchanged catalogue again
    EXPECT_EQ(test::snapshot(m_dir.path()), stored);

    // The server mends its ways, and publishes one more batch.
    m_server->useCertificate(s_certificates->server, s_certificates->serverKey);
    for (const char *path : {"manifest.json", "batches/s2/batch.json"})
        m_server->heal(QString::fromLatin1(path));
    // This also drops any s2 that the cause added. If the failed refresh had saved s2, it would be
    // carried over and turn up in the ids expected below.
    m_entries = goodEntries;
    // Publishing also serves the manifest again, which puts the restored entries into effect
    // together with s3.
    publish("s3", {"r1"});
    const CataloguePtr after = await(source->refreshCatalogue());
    EXPECT_THAT(batchIds(after), ElementsAre("starter", "s3", "s1"));
    auto restarted = makeSource();
    EXPECT_EQ(await(restarted->loadCatalogue())->pictures(), after->pictures());
}

// The two paths that rows break. The healing loop in the test above spells out the same two, so a
// row that breaks another path must have it added there.
const QString kManifest = QStringLiteral("manifest.json");
const QString kNewBatch = QStringLiteral("batches/s2/batch.json");

// Runs the test above once for each row. The lambda at the end names the tests after the rows, so
// the names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    , BadAnswerTest,
    ::testing::Values(
        BadAnswer{"Redirect", [](auto &, HttpsTestServer &s) { s.misbehave(kManifest, {302}); }, "Content returned 302"},
        BadAnswer{"ServerError", [](auto &, HttpsTestServer &s) { s.misbehave(kManifest, {500, {}, "oops"}); },
                  "Content returned 500"},
        BadAnswer{"DeclaredLengthOverCap",
                  [](auto &, HttpsTestServer &s) {
                      // The declared length is 1 MiB plus one byte while the body is two bytes, so
                      // the refusal has to come from the declared length and not from counting
                      // what arrives.
                      s.misbehave(kManifest, {200, HttpsTestServer::Mode::DeclaredTooLarge, "{}", 1048577});
                  },
                  "Content is too large"},
        BadAnswer{"BodyGrowsPastCap",
                  [](auto &, HttpsTestServer &s) { s.misbehave(kManifest, {200, HttpsTestServer::Mode::Growing}); },
                  "Content is too large"},
        BadAnswer{"StalledBody",
                  [](auto &, HttpsTestServer &s) {
                      // The body starts as plausible JSON and then stops, so nothing but a time
                      // limit can end the download.
                      s.misbehave(kManifest, {200, HttpsTestServer::Mode::Stalled, R"({"version":1,)"});
                  },
                  "timed out"},
        BadAnswer{"UntrustedCertificate",
                  [](auto &, HttpsTestServer &s) {
                      // The manifest itself stays good. The connection fails before there is any
                      // HTTP status, hence the general message instead of "Content returned" with
                      // a number.
                      s.useCertificate(ContentServerTest::certificates()->rogue,
                                       ContentServerTest::certificates()->rogueKey);
                  },
                  "Content could not be fetched"},
        BadAnswer{"ChangedSha",
                  [](auto &fixture, HttpsTestServer &) {
                      // The cast holds because the test passes itself as the fixture. BadAnswer is
                      // declared before BadAnswerTest, so its callback can name just the base
                      // class.
                      auto &self = static_cast<BadAnswerTest &>(fixture);
                      // The first entry is s1, which the good refresh has already saved. The new
                      // value is still a well-formed sha, or the error would be "Invalid manifest
                      // batch" instead.
                      self.entries().front()["sha"] = "00000000000000bb";
                      self.serveManifestNow();
                  },
                  "Published immutable batch changed"},
        BadAnswer{"ChangedCount",
                  [](auto &fixture, HttpsTestServer &) {
                      auto &self = static_cast<BadAnswerTest &>(fixture);
                      // A count of 3 is legal in itself. It is refused because it differs from the
                      // count saved for s1.
                      self.entries().front()["count"] = 3;
                      self.serveManifestNow();
                  },
                  "Published immutable batch changed"},
        BadAnswer{"InvalidManifestEntry",
                  [](auto &fixture, HttpsTestServer &) {
                      auto &self = static_cast<BadAnswerTest &>(fixture);
                      // One above the limit of 1000 pictures in a batch. The missing sha is
                      // allowed, so the count is the only fault.
                      self.entries().push_back(Json{{"id", "s2"}, {"count", 1001}});
                      self.serveManifestNow();
                  },
                  "Invalid manifest batch"},
        // More batches than one catalogue may hold: refused before any batch is fetched.
        BadAnswer{"TooManyBatches",
                  [](auto &fixture, HttpsTestServer &) {
                      auto &self = static_cast<BadAnswerTest &>(fixture);
                      // Added to the s1 that is already listed, these make one batch more than the
                      // limit.
                      for (std::size_t i = 0; i < kMaxContentBatches; ++i)
                          self.entries().push_back(Json{{"id", "x" + std::to_string(i)}, {"count", 1}});
                      self.serveManifestNow();
                  },
                  "Content catalogue too large: "},
        BadAnswer{"NotJson", [](auto &, HttpsTestServer &s) { s.misbehave(kManifest, {200, {}, "<html>"}); },
                  "Unsupported content manifest"},
        BadAnswer{"NewBatchTooLarge",
                  [](auto &fixture, HttpsTestServer &s) {
                      // Publishing comes first so that the manifest lists s2. Without that the
                      // refresh would not ask for the batch file that is broken next.
                      static_cast<BadAnswerTest &>(fixture).publishFrom("s2");
                      // One byte over 4 MiB: a batch file is allowed to be larger than the
                      // manifest, whose row above uses 1 MiB plus one.
                      s.misbehave(kNewBatch, {200, HttpsTestServer::Mode::DeclaredTooLarge, "{}", 4194305});
                  },
                  "Content is too large"},
        BadAnswer{"NewBatchIncomplete",
                  [](auto &fixture, HttpsTestServer &s) {
                      static_cast<BadAnswerTest &>(fixture).publishFrom("s2");
                      // The JSON and the id are right, but the manifest promises one picture and
                      // the list is empty.
                      s.misbehave(kNewBatch, {200, {}, R"({"id":"s2","pictures":[]})"});
                  },
                  "Incomplete content batch"},
        BadAnswer{"NewBatchMissing",
                  [](auto &fixture, HttpsTestServer &s) {
                      static_cast<BadAnswerTest &>(fixture).publishFrom("s2");
                      s.misbehave(kNewBatch, {404});
                  },
                  "Content returned 404"},
        BadAnswer{"NewPictureInvalid",
                  [](auto &fixture, HttpsTestServer &s) {
                      static_cast<BadAnswerTest &>(fixture).publishFrom("s2");
                      // The id and the number of pictures agree with the manifest, so the batch
                      // counts as complete and the failure has to come from the picture's own
                      // fields.
                      Json bad = pictureEntry("q1", 4, 3);
                      bad["frames"] = 2;
                      bad["animated"] = true;
                      s.misbehave(kNewBatch, {200, {}, QByteArray::fromStdString(
                                                           Json{{"id", "s2"}, {"pictures", {bad}}}.dump())});
                  },
                  "Invalid picture metadata"}),
    [](const ::testing::TestParamInfo<BadAnswer> &answer) { return std::string(answer.param.name); });

// Checks that the client stops reading at the cap. The error message alone would not tell whether
// the rest of the body had been downloaded first.
TEST_F(CdnTest, GrowingBodyIsAbandonedSoonAfterTheCap)
{
    auto source = makeSource();
    m_server->misbehave(kManifest, {200, HttpsTestServer::Mode::Growing});
    EXPECT_EQ(failureOf(source->refreshCatalogue()), "Content is too large");
    // The server is stopped by the client's close, far below its own 64 MiB bound.
    QTest::qWait(50);
    // The bound is well above the 1 MiB cap, because bytes that the server has written into socket
    // buffers count as sent even if the client does not read them.
    EXPECT_LT(m_server->grownBytes(), 8 * 1048576);
}

TEST_F(CdnTest, ContentBaseMustBeAnHttpsOriginOrPath)
{
    // In order: not HTTPS, no host, user information, a query, a fragment, and another scheme
    // altogether.
    for (const char *bad : {"http://example.invalid/api", "https:///api", "https://user@example.invalid/api",
                            "https://example.invalid/api?x=1", "https://example.invalid/api#top", "ftp://x/api"}) {
        CdnOptions o = options();
        o.contentBase = QString::fromLatin1(bad);
        EXPECT_THROW(CdnCatalogueSource(m_backend, o), ArgumentError) << bad;
    }
    CdnOptions o = options();
    o.contentBase = QStringLiteral("https://example.invalid/api");
    // A slash is added at the end. By the usual URL rules "batches/x" resolved against ".../api"
    // would replace "api", while against ".../api/" it lands below it.
    EXPECT_EQ(CdnCatalogueSource(m_backend, o).contentBase().toString(), "https://example.invalid/api/");
    o.contentBase.clear(); // the build's own base
    EXPECT_TRUE(CdnCatalogueSource(m_backend, o).contentBase().toString().endsWith(QLatin1String("/api/")));
}

TEST_F(CdnTest, DamagedSavedCatalogueFallsBackToItsBackupAndRestoresIt)
{
    auto source = makeSource();
    await(source->refreshCatalogue());
    publish("s2", {"p3"});
    await(source->refreshCatalogue()); // catalogue.json has s1 and s2, its .bak s1 only
    const QString file = contentPath(QStringLiteral("catalogue.json"));
    const QByteArray backup = test::readAll(file + QStringLiteral(".bak"));
    QByteArray truncated = test::readAll(file);
    // Removes half the size, rounded down, from the end: 101 bytes would leave the first 51. The
    // JSON is cut off and can't be parsed.
    truncated.chop(truncated.size() / 2);
    test::writeAll(file, truncated);

    auto restarted = makeSource();
    const CataloguePtr recovered = await(restarted->loadCatalogue());
    // The backup dates from before the second refresh, so s2 is lost from the recovered catalogue
    // until the next refresh.
    EXPECT_THAT(batchIds(recovered), ElementsAre("starter", "s1"));
    // Recovery also writes the backup's bytes back over the damaged file, so a later start finds a
    // good main file.
    EXPECT_EQ(test::readAll(file), backup);
    const QStringList aside = QDir(contentPath(QString())).entryList({QStringLiteral("catalogue.json.corrupt-*")});
    // An assertion that ends the test is needed here, because front() below must not be called on
    // an empty list.
    ASSERT_EQ(aside.size(), 1);
    // The damaged file is moved aside with its bytes unchanged.
    EXPECT_EQ(test::readAll(contentPath(aside.front())), truncated);

    // Both damaged: the built-in copy alone, and nothing crashes.
    test::writeAll(file, "{");
    test::writeAll(file + QStringLiteral(".bak"), "");
    auto third = makeSource();
    EXPECT_THAT(batchIds(await(third->loadCatalogue())), ElementsAre("starter"));
    // A refresh from there saves a good file again.
    EXPECT_THAT(batchIds(await(third->refreshCatalogue())), ElementsAre("starter", "s2", "s1"));
    // Decoding throws on a damaged file, so the absence of an exception shows that the file is
    // whole again.
    EXPECT_NO_THROW(decodeSavedCatalogue(test::readAll(file).toStdString()));
}

TEST_F(CdnTest, UnreadableBuiltInCopyFailsTheFirstLoad)
{
    CdnOptions o = options();
    // The folder holds no built-in content. The string literals are joined by the compiler, so
    // CELLORA_FIXTURES has to be a literal too.
    o.assetRoot = QStringLiteral(CELLORA_FIXTURES "/content/missing");
    CdnCatalogueSource source(m_backend, o);
    EXPECT_THAT(failureOf(source.loadCatalogue()), HasSubstr("Missing built-in content"));
    // A refresh needs the built-in copy as well and fails on it before it contacts the server, as
    // the request count of zero shows.
    EXPECT_THAT(failureOf(source.refreshCatalogue()), HasSubstr("Missing built-in content"));
    EXPECT_EQ(m_server->totalRequests(), 0);
}

// Starts its tests from a refreshed catalogue, so the pictures of s1 are known but none of their
// files has been downloaded yet.
class CdnDownloadTest : public ContentServerTest
{
protected:
    void SetUp() override
    {
        // The base set-up must run first, since making a source and refreshing it depend on the
        // fixture's server and directories.
        ContentServerTest::SetUp();
        m_source = makeSource();
        m_catalogue = await(m_source->refreshCatalogue());
    }
    // Returns a copy that a test may alter without touching the catalogue. The id must be in the
    // catalogue, as the result of the search is dereferenced directly.
    PictureMeta meta(const char *id) const { return *m_catalogue->find(id); }

    std::unique_ptr<CdnCatalogueSource> m_source;
    CataloguePtr m_catalogue;
};

TEST_F(CdnDownloadTest, TwoRequestsForOneThumbnailMakeOneDownloadThenTheCacheServes)
{
    const QString path = QStringLiteral("batches/s1/p1/thumb_colour.png");
    auto first = m_source->loadThumbnail(meta("p1"), true);
    // Asked for before the first request is awaited, so both are under way together and have to
    // share one download.
    auto second = m_source->loadThumbnail(meta("p1"), true);
    EXPECT_EQ(await(first), pngBytes(32, 24));
    EXPECT_EQ(await(second), pngBytes(32, 24));
    EXPECT_EQ(m_server->requests(path), 1);
    // The cached file has the same relative path under the content directory as it has on the
    // server.
    EXPECT_EQ(test::readAll(contentPath(path)), pngBytes(32, 24));

    // Both earlier requests have finished by now, so there is no running download to join. The
    // unchanged request count means that the cached file answered.
    EXPECT_EQ(await(m_source->loadThumbnail(meta("p1"), true)), pngBytes(32, 24));
    EXPECT_EQ(m_server->requests(path), 1);
    // The flag selects between thumb_colour.png and thumb.png. The two are cached apart, so the
    // other variant needs a download of its own.
    EXPECT_EQ(await(m_source->loadThumbnail(meta("p1"), false)), pngBytes(32, 24));
    EXPECT_EQ(m_server->requests(QStringLiteral("batches/s1/p1/thumb.png")), 1);
}

TEST_F(CdnDownloadTest, BadThumbnailsAreRefusedAndNotCached)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        const char *message;
    };
    QByteArray damaged = pngBytes(32, 24);
    // In a PNG the signature takes 8 bytes and the IHDR chunk 25, so 40 bytes keep a valid header
    // of 32 x 24. The refusal must therefore come from a check that goes beyond the header.
    damaged.truncate(40);
    for (const Case &c : {Case{"4096 x 16", pngBytes(4096, 16), "Invalid thumbnail dimensions"},
                          Case{"not a PNG", QByteArray(64, 'x'), "Invalid PNG thumbnail"},
                          Case{"cut short", damaged, "Invalid PNG thumbnail"}}) {
        // The status is 200 in each case, so the transfer itself succeeds and the content check
        // has to catch the fault.
        m_server->misbehave(QStringLiteral("batches/s1/p2/thumb.png"), {200, {}, c.body});
        EXPECT_THAT(failureOf(m_source->loadThumbnail(meta("p2"), false)), HasSubstr(c.message)) << c.name;
        EXPECT_FALSE(QFile::exists(contentPath(QStringLiteral("batches/s1/p2/thumb.png")))) << c.name;
    }
    m_server->heal(QStringLiteral("batches/s1/p2/thumb.png"));
    // The same source succeeds once the server is healed, so an earlier refusal is not remembered.
    EXPECT_EQ(await(m_source->loadThumbnail(meta("p2"), false)), pngBytes(32, 24));
}

TEST_F(CdnDownloadTest, BuiltInPicturesComeFromTheAssets)
{
    const PicturePtr picture = await(m_source->loadPicture(meta("starter-star")));
    EXPECT_EQ(picture->frames.size(), 2u);
    EXPECT_FALSE(await(m_source->loadThumbnail(meta("starter-heart"), true)).isEmpty());
    // The star picture was loaded above without a request for its path on the server.
    EXPECT_EQ(m_server->requests(QStringLiteral("batches/starter/starter-star/image.pix")), 0);
}

TEST_F(CdnDownloadTest, PictureNotMatchingItsEntryIsRefusedAndNotCached)
{
    const QString path = QStringLiteral("batches/s1/p2/image.pix");
    // The text parses and has the right id, but its size is not that of the catalogue entry. This
    // reaches the comparison with the entry, while the cut-off text further down already fails in
    // the parser.
    m_server->misbehave(path, {200, {}, QByteArray::fromStdString(pixText("p2", 4, 4))});
    EXPECT_EQ(failureOf(m_source->loadPicture(meta("p2"))), "Picture does not match catalogue");
    EXPECT_FALSE(QFile::exists(contentPath(path)));
    m_server->misbehave(path, {200, {}, "PIX 1\nid p2\n"});
    EXPECT_THAT(failureOf(m_source->loadPicture(meta("p2"))), HasSubstr("PixFormatException"));
    EXPECT_FALSE(QFile::exists(contentPath(path)));

    m_server->heal(path);
    EXPECT_EQ(await(m_source->loadPicture(meta("p2")))->id, "p2");
    EXPECT_TRUE(QFile::exists(contentPath(path)));
}

TEST_F(CdnDownloadTest, DamagedCachedFilesAreDownloadedAgain)
{
    const QString picture = QStringLiteral("batches/s1/p1/image.pix");
    const QString thumb = QStringLiteral("batches/s1/p1/thumb.png");
    // Fills the cache with good files first, so that the loop has something to damage.
    await(m_source->loadPicture(meta("p1")));
    await(m_source->loadThumbnail(meta("p1"), false));
    // Cut short, and a picture whose size no longer matches the catalogue.
    for (const QByteArray &damage : {QByteArray("PIX 1\nid p1"), QByteArray::fromStdString(pixText("p1", 3, 3))}) {
        test::writeAll(contentPath(picture), damage);
        test::writeAll(contentPath(thumb), "\x89PNG");
        // A new source has no picture in memory, so it has to look at the damaged files. It also
        // works from the entry passed in, without loading its catalogue first.
        auto restarted = makeSource();
        // Read anew in each round because the server's counts keep growing over the test.
        const int pictureRequests = m_server->requests(picture);
        // A width of 4 tells the downloaded picture from the damaged one of 3 x 3, which parses
        // correctly and is rejected just for not matching the entry.
        EXPECT_EQ(await(restarted->loadPicture(meta("p1")))->width(), 4);
        EXPECT_EQ(await(restarted->loadThumbnail(meta("p1"), false)), pngBytes(32, 24));
        EXPECT_EQ(m_server->requests(picture), pictureRequests + 1);
        // The fresh download has replaced the damaged file, so the next load can use the cache
        // again.
        EXPECT_EQ(test::readAll(contentPath(picture)).toStdString(), pixText("p1", 4, 3));
        EXPECT_EQ(test::readAll(contentPath(thumb)), pngBytes(32, 24));
    }
}

TEST_F(CdnDownloadTest, UnsafeIdsNeverBecomePathsOrAddresses)
{
    PictureMeta bad = meta("p1");
    // As part of a path, ".." would climb out of the batch's folder.
    bad.id = "..";
    EXPECT_EQ(failureOf(m_source->loadPicture(bad)), "Unsafe picture id");
    bad = meta("p1");
    // The batch id is checked as well as the picture id, and the message is the same for both.
    bad.batchId = "s1/../../x";
    EXPECT_EQ(failureOf(m_source->loadThumbnail(bad, true)), "Unsafe picture id");
    EXPECT_EQ(m_server->totalRequests(), 2); // the manifest and the batch of the set-up
}

TEST_F(CdnDownloadTest, ServerFailureOfAPictureFailsThatLoadOnly)
{
    m_server->misbehave(QStringLiteral("batches/s1/p1/image.pix"), {200, HttpsTestServer::Mode::Stalled, "PIX 1\n"});
    EXPECT_THAT(failureOf(m_source->loadPicture(meta("p1"))), HasSubstr("timed out"));
    // Replaces the stalled answer for the same path, so one picture is tried with both a time-out
    // and an error status.
    m_server->misbehave(QStringLiteral("batches/s1/p1/image.pix"), {500});
    EXPECT_EQ(failureOf(m_source->loadPicture(meta("p1"))), "Content returned 500");
    // The same source still loads another picture, so the two failures have left nothing behind
    // that blocks it.
    EXPECT_EQ(await(m_source->loadPicture(meta("p2")))->id, "p2");
}

} // namespace
} // namespace cellora::testing
