#include "state/storage_backend.h"

#include "common/errors.h"
#include "dir_snapshot.h"
#include "state_test_support.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>

namespace cellora {
namespace {

using test::readAll;
using test::snapshot;
using test::writeAll;
using ::testing::MatchesRegex;

class FileStorageBackendTest : public ::testing::Test
{
protected:
    QString dataDir() const { return m_root.path() + "/data"; }
    QString file(const QString &key) const { return dataDir() + "/" + key; }

    QTemporaryDir m_root;
    FileStorageBackend m_backend {m_root.path() + "/data"};
};

TEST_F(FileStorageBackendTest, WriteKeepsThePreviousContentAsBackupAndLeavesNoTemporary)
{
    EXPECT_EQ(m_backend.read("state.json"), std::nullopt);

    m_backend.write("state.json", "one");
    EXPECT_EQ(m_backend.read("state.json"), QByteArray("one"));
    EXPECT_EQ(m_backend.readBackup("state.json"), std::nullopt);

    m_backend.write("state.json", "two");
    m_backend.write("state.json", "three");
    EXPECT_EQ(readAll(file("state.json")), "three");
    EXPECT_EQ(m_backend.readBackup("state.json"), QByteArray("two"));
    EXPECT_FALSE(QFile::exists(file("state.json.tmp")));
}

TEST_F(FileStorageBackendTest, WriteCreatesMissingFolders)
{
    m_backend.write("content/batches/b1/cat/image.pix", "PIX 1");
    EXPECT_EQ(readAll(file("content/batches/b1/cat/image.pix")), "PIX 1");
}

TEST_F(FileStorageBackendTest, ReadFallsBackToTheBackupButNeverToTheTemporary)
{
    writeAll(file("state.json.tmp"), "half written");
    EXPECT_EQ(m_backend.read("state.json"), std::nullopt);

    // A write interrupted between its two renames leaves only the backup.
    writeAll(file("state.json.bak"), "complete");
    EXPECT_EQ(m_backend.read("state.json"), QByteArray("complete"));

    writeAll(file("state.json"), "newest");
    EXPECT_EQ(m_backend.read("state.json"), QByteArray("newest"));
}

TEST_F(FileStorageBackendTest, EmptyFileIsContentNotAbsence)
{
    writeAll(file("state.json"), "");
    writeAll(file("state.json.bak"), "older");
    EXPECT_EQ(m_backend.read("state.json"), QByteArray(""));
}

TEST_F(FileStorageBackendTest, CorruptPrimaryIsMovedAsideUnderATimestamp)
{
    EXPECT_EQ(m_backend.preserveCorruptPrimary("state.json"), std::nullopt);

    writeAll(file("state.json"), "damaged");
    const std::optional<QString> moved = m_backend.preserveCorruptPrimary("state.json");
    ASSERT_TRUE(moved);
    EXPECT_THAT(moved->toStdString(), MatchesRegex("state\\.json\\.corrupt-[0-9]{16,}"));
    EXPECT_EQ(readAll(file(*moved)), "damaged");
    EXPECT_FALSE(QFile::exists(file("state.json")));

    // A second damaged file never replaces the first one.
    writeAll(file("state.json"), "damaged again");
    const std::optional<QString> second = m_backend.preserveCorruptPrimary("state.json");
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *moved);
    EXPECT_EQ(readAll(file(*moved)), "damaged");
}

TEST_F(FileStorageBackendTest, UnreadableFileFailsInsteadOfReadingAsAbsent)
{
    QDir().mkpath(file("state.json"));
    writeAll(file("state.json.bak"), "backup");
    EXPECT_THROW(m_backend.read("state.json"), StorageError);
}

TEST_F(FileStorageBackendTest, WriteIntoAnImpossibleFolderFails)
{
    writeAll(m_root.path() + "/blocker", "a file where a folder should be");
    FileStorageBackend blocked(m_root.path() + "/blocker/data");
    EXPECT_THROW(blocked.write("state.json", "x"), StorageError);
}

TEST_F(FileStorageBackendTest, UnsafeKeysTouchNothing)
{
    writeAll(file("state.json"), "kept");
    writeAll(file("state.json.bak"), "kept too");
    writeAll(m_root.path() + "/outside.json", "outside");
    const auto before = snapshot(m_root.path());

    MemoryStorageBackend memory;
    for (const char *key :
         {"../outside.json", "/etc/passwd", "content//x", "a\\b", "", "state.json/", "a b"}) {
        SCOPED_TRACE(key);
        const QString k = QString::fromUtf8(key);
        const auto refused = [](auto &&f) { return test::thrownMessage<FormatError>(f); };
        EXPECT_EQ(refused([&] { m_backend.read(k); }), "Unsafe storage key");
        EXPECT_EQ(refused([&] { m_backend.write(k, "evil"); }), "Unsafe storage key");
        EXPECT_EQ(refused([&] { m_backend.readBackup(k); }), "Unsafe storage key");
        EXPECT_EQ(refused([&] { m_backend.preserveCorruptPrimary(k); }), "Unsafe storage key");
        EXPECT_EQ(refused([&] { memory.write(k, "evil"); }), "Unsafe storage key");
        EXPECT_EQ(refused([&] { memory.read(k); }), "Unsafe storage key");
    }
    EXPECT_EQ(snapshot(m_root.path()), before);
}

TEST(MemoryStorageBackendTest, StoresCopies)
{
    MemoryStorageBackend memory;
    EXPECT_EQ(memory.read("state.json"), std::nullopt);
    QByteArray bytes("abc");
    memory.write("state.json", bytes);
    bytes[0] = 'x';
    std::optional<QByteArray> read = memory.read("state.json");
    ASSERT_TRUE(read);
    (*read)[1] = 'y';
    EXPECT_EQ(memory.read("state.json"), QByteArray("abc"));
}

} // namespace
} // namespace cellora
