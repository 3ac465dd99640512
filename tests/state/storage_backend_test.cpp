/*
 * Exercises a file-backed key store in a temporary folder, checking both what the backend returns
 * and what the raw files hold afterwards. A save rotates contents: the new bytes become the
 * primary, the old primary becomes ".bak", and the old backup becomes ".spare". Reads try the
 * primary first and then the backup. Many tests plant links, folders or leftovers where the
 * backend expects its own files, then check that these are refused or replaced while content
 * outside the data folder stays unchanged. An in-memory backend is held to the same key rule and
 * must not share bytes with its callers.
 */
#include "state/storage_backend.h"

#include "common/errors.h"
#include "dir_snapshot.h"
#include "state_test_support.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

namespace cellora {
namespace {

using test::readAll;
using test::snapshot;
using test::writeAll;
using ::testing::MatchesRegex;

// Each test gets a fresh root. The data folder is a subfolder of it, so tests can put files beside
// the data folder and notice any write that escapes.
class FileStorageBackendTest : public ::testing::Test
{
protected:
    QString dataDir() const { return m_root.path() + "/data"; }
    QString file(const QString &key) const { return dataDir() + "/" + key; }

    QTemporaryDir m_root;
    // Declared after m_root because members are initialised in declaration order and the path
    // comes from the temporary folder. The "data" folder does not exist yet at this point.
    FileStorageBackend m_backend {m_root.path() + "/data"};
};

TEST_F(FileStorageBackendTest, WriteKeepsThePreviousContentAsBackupAndLeavesNoTemporary)
{
    EXPECT_EQ(m_backend.read("state.json"), std::nullopt);

    m_backend.write("state.json", "one");
    EXPECT_EQ(m_backend.read("state.json"), QByteArray("one"));
    // The first save had nothing to replace, so there is no backup until a second save.
    EXPECT_EQ(m_backend.readBackup("state.json"), std::nullopt);

    m_backend.write("state.json", "two");
    m_backend.write("state.json", "three");
    EXPECT_EQ(readAll(file("state.json")), "three");
    // The backup is always the save just before the current one: after one, two, three it holds
    // "two", and "one" has moved on to the spare.
    EXPECT_EQ(m_backend.readBackup("state.json"), QByteArray("two"));
    EXPECT_FALSE(QFile::exists(file("state.json.tmp")));

    // The save before the backup is kept as a spare whose file the next save writes over: a
    // longer old content leaves nothing behind, and a shorter one grows.
    EXPECT_EQ(readAll(file("state.json.spare")), "one");
    // One byte goes over a spare holding "one". If the old length were kept, the primary would
    // read "xne".
    m_backend.write("state.json", "x");
    EXPECT_EQ(readAll(file("state.json")), "x");
    EXPECT_EQ(readAll(file("state.json.bak")), "three");
    EXPECT_EQ(readAll(file("state.json.spare")), "two");
    m_backend.write("state.json", "a longer save");
    m_backend.write("state.json", "y");
    m_backend.write("state.json", "z");
    // Before this save the primary is "z", the backup "y" and the spare "a longer save". The 17
    // new bytes outgrow the spare's 13, then "z" and "y" each move one place down.
    m_backend.write("state.json", "another long save");
    EXPECT_EQ(readAll(file("state.json")), "another long save");
    EXPECT_EQ(readAll(file("state.json.bak")), "z");
    EXPECT_EQ(readAll(file("state.json.spare")), "y");
    EXPECT_FALSE(QFile::exists(file("state.json.tmp")));
}

// A spare that is a link, or a file with another name elsewhere, is never written over.
TEST_F(FileStorageBackendTest, WriteNeverWritesThroughALinkedSpare)
{
    const QString outside = m_root.path() + "/outside.txt";
    writeAll(outside, "outside");
    // Three saves are the fewest that produce a spare: primary "three", backup "two", spare "one".
    for (const char *save : {"one", "two", "three"})
        m_backend.write("state.json", save);
    ASSERT_TRUE(QFile::remove(file("state.json.spare")));
    // A hard link is a regular file to a plain type check, yet shares its bytes with outside.txt.
    // Reusing it as the spare would change the outside file.
    ASSERT_EQ(::link(QFile::encodeName(outside).constData(),
                     QFile::encodeName(file("state.json.spare")).constData()),
              0);
    m_backend.write("state.json", "four");
    EXPECT_EQ(readAll(outside), "outside");
    EXPECT_EQ(readAll(file("state.json")), "four");
    EXPECT_EQ(readAll(file("state.json.bak")), "three");

    // The save has to have left a spare again, or this removal fails. The name must also be free,
    // because symlink does not replace an existing entry.
    ASSERT_TRUE(QFile::remove(file("state.json.spare")));
    // A relative target is resolved from the link's own folder, so "../outside.txt" in the data
    // folder means outside.txt in the root.
    ASSERT_EQ(::symlink("../outside.txt", QFile::encodeName(file("state.json.spare")).constData()), 0);
    m_backend.write("state.json", "five");
    EXPECT_EQ(readAll(outside), "outside");
    EXPECT_EQ(readAll(file("state.json")), "five");
    EXPECT_EQ(readAll(file("state.json.bak")), "four");
    // The spare now holds the rotated backup, while the outside file still has its own text, so
    // the planted link is gone.
    EXPECT_EQ(readAll(file("state.json.spare")), "three");
}

TEST_F(FileStorageBackendTest, WriteCreatesMissingFolders)
{
    m_backend.write("content/batches/b1/cat/image.pix", "PIX 1");
    EXPECT_EQ(readAll(file("content/batches/b1/cat/image.pix")), "PIX 1");
}

TEST_F(FileStorageBackendTest, ReadFallsBackToTheBackupButNeverToTheTemporary)
{
    writeAll(file("state.json.tmp"), "half written");
    // A temporary may hold only part of a save, so it counts as absent even when it is the only
    // file there.
    EXPECT_EQ(m_backend.read("state.json"), std::nullopt);

    // A write interrupted between its two renames leaves only the backup.
    writeAll(file("state.json.bak"), "complete");
    EXPECT_EQ(m_backend.read("state.json"), QByteArray("complete"));

    // With both files present the primary wins; the backup is only a fallback.
    writeAll(file("state.json"), "newest");
    EXPECT_EQ(m_backend.read("state.json"), QByteArray("newest"));
}

TEST_F(FileStorageBackendTest, EmptyFileIsContentNotAbsence)
{
    writeAll(file("state.json"), "");
    writeAll(file("state.json.bak"), "older");
    // Falling back on empty bytes instead of on a missing file would return "older" here.
    EXPECT_EQ(m_backend.read("state.json"), QByteArray(""));
}

TEST_F(FileStorageBackendTest, CorruptPrimaryIsMovedAsideUnderATimestamp)
{
    // With no primary there is nothing to move, which is reported as nullopt and not as an error.
    EXPECT_EQ(m_backend.preserveCorruptPrimary("state.json"), std::nullopt);

    writeAll(file("state.json"), "damaged");
    const std::optional<QString> moved = m_backend.preserveCorruptPrimary("state.json");
    ASSERT_TRUE(moved);
    EXPECT_THAT(moved->toStdString(), MatchesRegex("state\\.json\\.corrupt-[0-9]{16,}"));
    // The returned value is a name relative to the data folder, not a full path, so it goes
    // through file() like a key.
    EXPECT_EQ(readAll(file(*moved)), "damaged");
    EXPECT_FALSE(QFile::exists(file("state.json")));

    // A second damaged file never replaces the first one.
    writeAll(file("state.json"), "damaged again");
    const std::optional<QString> second = m_backend.preserveCorruptPrimary("state.json");
    ASSERT_TRUE(second);
    // The two calls may follow each other very quickly, so the name must differ even then;
    // otherwise the second move would overwrite the first damaged file.
    EXPECT_NE(*second, *moved);
    EXPECT_EQ(readAll(file(*moved)), "damaged");
}

TEST_F(FileStorageBackendTest, UnreadableFileFailsInsteadOfReadingAsAbsent)
{
    // A file where the data folder should be: opening inside it fails with "not a directory".
    writeAll(m_root.path() + "/blocker", "a file where a folder should be");
    FileStorageBackend blocked(m_root.path() + "/blocker");
    try {
        // Only a StorageError that is not StoredFileDamaged passes. The damage handler stands
        // first so that it still gets the exception if that type derives from StorageError.
        blocked.read("state.json");
        ADD_FAILURE() << "read succeeded";
    } catch (const StoredFileDamaged &) {
        ADD_FAILURE() << "a failing disk is not damage";
    } catch (const StorageError &) {
    }
}

// Whatever a hostile or broken machine puts at the key, reading returns at once and refuses it
// as damage; links are never followed.
TEST_F(FileStorageBackendTest, AnythingButARegularFileWithinTheCapIsDamage)
{
    // Gives the "link to a good file" case a readable target: a backend that followed the link
    // would return "good" instead of throwing.
    writeAll(file("good.json"), "good");
    const struct
    {
        const char *name;
        // Receives the path in the file system's encoding, as the system calls need it. A failed
        // ASSERT inside leaves only this function, not the test.
        std::function<void(const QByteArray &)> make;
    } cases[] = {
        {"pipe", [](const QByteArray &p) { ASSERT_EQ(::mkfifo(p.constData(), 0644), 0); }},
        {"link to an endless device", [](const QByteArray &p) { ASSERT_EQ(::symlink("/dev/zero", p.constData()), 0); }},
        {"dangling link", [](const QByteArray &p) { ASSERT_EQ(::symlink("nowhere.json", p.constData()), 0); }},
        {"link to a good file", [](const QByteArray &p) { ASSERT_EQ(::symlink("good.json", p.constData()), 0); }},
        {"folder", [](const QByteArray &p) { ASSERT_EQ(::mkdir(p.constData(), 0755), 0); }},
        {"file over the cap",
         [](const QByteArray &p) {
             QFile f(QFile::decodeName(p));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // One byte past the cap is the smallest size that must be refused.
             ASSERT_TRUE(f.resize(kMaxStoredFileBytes + 1)); // sparse: costs no disk
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left. Two calls are needed because QFile::remove does not
        // delete a folder.
        QFile::remove(file("state.json"));
        QDir(file("state.json")).removeRecursively();
        c.make(QFile::encodeName(file("state.json")));
        EXPECT_THROW(m_backend.read("state.json"), StoredFileDamaged);
        // The same holds for a ".bak" read in its place.
        QFile::rename(file("state.json"), file("state.json.bak"));
        EXPECT_THROW(m_backend.readBackup("state.json"), StoredFileDamaged);
        // The primary name is free now, so this read reaches the backup, and damage there must be
        // reported rather than taken for absence.
        EXPECT_THROW(m_backend.read("state.json"), StoredFileDamaged);
        // Moved back so that the clean-up at the top of the loop finds it and no backup is carried
        // into the next case.
        QFile::rename(file("state.json.bak"), file("state.json"));
    }
}

// No key leads out of the data folder: a link (or a file) in place of any folder on the way is
// refused for every operation, and nothing is read from or written into what it points at.
TEST_F(FileStorageBackendTest, NoFolderOnTheWayIsFollowedThroughALink)
{
    const QString outside = m_root.path() + "/outside";
    const struct
    {
        const char *key;
        const char *folder; // replaced by a link to `outside`
    } cases[] = {
        {"completed/p1.png", "completed"},
        {"content/catalogue.json", "content"},
        {"content/batches/b1/batch.json", "content"},
        {"content/batches/b1/batch.json", "content/batches"},
        {"content/batches/b1/batch.json", "content/batches/b1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " with " + c.folder + " linked");
        QDir(dataDir()).removeRecursively();
        QDir(outside).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(outside));
        const QString key = QString::fromLatin1(c.key);
        // The part of the key below the linked folder: for "content/batches/b1/batch.json" with
        // "content/batches" linked, the first 16 characters go and "b1/batch.json" remains.
        const QString leaf = key.mid(QString::fromLatin1(c.folder).size() + 1);
        // What a read through the link would find.
        writeAll(outside + "/" + leaf, "outside");
        writeAll(outside + "/" + leaf + ".bak", "outside backup");
        const QString linked = file(QString::fromLatin1(c.folder));
        // Makes only the parents of the link. The last component has to stay free for symlink to
        // succeed.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(linked).absolutePath()));
        ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(linked).constData()), 0);
        // Taken after the bait files are in place, so the later comparison catches changed,
        // removed and newly created files alike.
        const auto before = snapshot(outside);

        EXPECT_THROW(m_backend.read(key), StoredFileDamaged);
        EXPECT_THROW(m_backend.readBackup(key), StoredFileDamaged);
        EXPECT_THROW(m_backend.write(key, "new"), StoredFileDamaged);
        EXPECT_THROW(m_backend.preserveCorruptPrimary(key), StoredFileDamaged);
        // Moving files aside is also a write: through the link it would rename the bait files in
        // the outside folder.
        EXPECT_THROW(m_backend.setAsideWithBackup(key), StoredFileDamaged);
        EXPECT_EQ(snapshot(outside), before);
    }

    // A plain file where a folder belongs fails as a read or write failure, and stays.
    QDir(dataDir()).removeRecursively();
    writeAll(file("completed"), "not a folder");
    EXPECT_THROW(m_backend.read("completed/p1.png"), StorageError);
    EXPECT_THROW(m_backend.write("completed/p1.png", "new"), StorageError);
    EXPECT_EQ(readAll(file("completed")), "not a folder");
}

// A save over something that is not a regular file keeps it aside and the backup intact, so an
// interruption right after can never leave the backup replaced by a link.
TEST_F(FileStorageBackendTest, WriteMovesALinkAsideInsteadOfOverTheBackup)
{
    writeAll(file("state.json.bak"), "complete");
    // The link dangles, so a check that follows links would take the primary for missing and never
    // move it aside.
    ASSERT_EQ(::symlink("nowhere.json", QFile::encodeName(file("state.json")).constData()), 0);

    m_backend.write("state.json", "new");
    const auto files = snapshot(dataDir());
    EXPECT_EQ(files.at("state.json"), "new");
    EXPECT_EQ(files.at("state.json.bak"), "complete");
    // Primary, backup and the link moved aside, with no temporary or spare left. The assertion
    // also guards the std::prev calls below, which need a non-empty map.
    ASSERT_EQ(files.size(), 3u);
    // The entries are sorted by name and "corrupt" comes after "bak", so the last one is the file
    // moved aside.
    EXPECT_THAT(std::prev(files.end())->first, MatchesRegex("state\\.json\\.corrupt-[0-9]+"));
    EXPECT_THAT(std::prev(files.end())->second, ::testing::HasSubstr("<link to"));
}

// A temporary left behind as a hard link to a file elsewhere must not let the save write there.
TEST_F(FileStorageBackendTest, WriteNeverWritesThroughALeftoverTemporary)
{
    writeAll(m_root.path() + "/outside.txt", "outside");
    // Nothing has been saved yet, and link() needs the folder to exist.
    QDir().mkpath(dataDir());
    ASSERT_EQ(::link(QFile::encodeName(m_root.path() + "/outside.txt").constData(),
                     QFile::encodeName(file("state.json.tmp")).constData()),
              0);
    // Truncating or writing the existing temporary in place would reach outside.txt, since both
    // names refer to the same file.
    m_backend.write("state.json", "saved");
    EXPECT_EQ(readAll(m_root.path() + "/outside.txt"), "outside");
    EXPECT_EQ(readAll(file("state.json")), "saved");

    // This works only because the first save left no temporary behind; symlink fails if the name
    // is taken.
    ASSERT_EQ(::symlink("../outside.txt", QFile::encodeName(file("state.json.tmp")).constData()), 0);
    m_backend.write("state.json", "saved again");
    EXPECT_EQ(readAll(m_root.path() + "/outside.txt"), "outside");
    EXPECT_EQ(readAll(file("state.json")), "saved again");
}

TEST_F(FileStorageBackendTest, SettingAsideMovesTheFileAndItsBackupWithoutDeleting)
{
    m_backend.setAsideWithBackup("state.json"); // nothing there: nothing happens
    EXPECT_FALSE(QFileInfo::exists(dataDir()));

    writeAll(file("state.json"), "damaged");
    writeAll(file("state.json.bak"), "damaged too");
    m_backend.setAsideWithBackup("state.json");
    const auto files = snapshot(dataDir());
    // Both files get the same kind of name, so two entries prove that neither overwrote the other.
    ASSERT_EQ(files.size(), 2u);
    std::vector<std::string> contents;
    for (const auto &[name, content] : files) {
        EXPECT_THAT(name, MatchesRegex("state\\.json\\.corrupt-[0-9]+"));
        contents.push_back(content);
    }
    // Order is left open because the names do not tell which one was the backup.
    EXPECT_THAT(contents, ::testing::UnorderedElementsAre("damaged", "damaged too"));
}

TEST_F(FileStorageBackendTest, WriteIntoAnImpossibleFolderFails)
{
    writeAll(m_root.path() + "/blocker", "a file where a folder should be");
    // The parent of this data folder is a plain file, so the folder cannot be created and the save
    // must report that instead of losing the bytes silently.
    FileStorageBackend blocked(m_root.path() + "/blocker/data");
    EXPECT_THROW(blocked.write("state.json", "x"), StorageError);
}

TEST_F(FileStorageBackendTest, UnsafeKeysTouchNothing)
{
    writeAll(file("state.json"), "kept");
    writeAll(file("state.json.bak"), "kept too");
    // A real target for "../outside.json": a backend that resolved the key would read or overwrite
    // this file.
    writeAll(m_root.path() + "/outside.json", "outside");
    const auto before = snapshot(m_root.path());

    MemoryStorageBackend memory;
    for (const char *key :
         {"../outside.json", "/etc/passwd", "content//x", "a\\b", "", "state.json/", "a b"}) {
        SCOPED_TRACE(key);
        const QString k = QString::fromUtf8(key);
        // Catches FormatError alone. A call that accepts the key yields "<no error>" and fails the
        // comparison; another exception type escapes and fails the test.
        const auto refused = [](auto &&f) { return test::thrownMessage<FormatError>(f); };
        EXPECT_EQ(refused([&] { m_backend.read(k); }), "Unsafe storage key");
        EXPECT_EQ(refused([&] { m_backend.write(k, "evil"); }), "Unsafe storage key");
        EXPECT_EQ(refused([&] { m_backend.readBackup(k); }), "Unsafe storage key");
        EXPECT_EQ(refused([&] { m_backend.preserveCorruptPrimary(k); }), "Unsafe storage key");
        EXPECT_EQ(refused([&] { memory.write(k, "evil"); }), "Unsafe storage key");
        EXPECT_EQ(refused([&] { memory.read(k); }), "Unsafe storage key");
    }
    // Compares the whole root, not just the data folder, so a stray file beside it would show up
    // too.
    EXPECT_EQ(snapshot(m_root.path()), before);
}

TEST(MemoryStorageBackendTest, StoresCopies)
{
    MemoryStorageBackend memory;
    EXPECT_EQ(memory.read("state.json"), std::nullopt);
    QByteArray bytes("abc");
    memory.write("state.json", bytes);
    // Changes the caller's array after the write and, further down, the array that read returned.
    // Neither may reach the stored bytes.
    bytes[0] = 'x';
    std::optional<QByteArray> read = memory.read("state.json");
    ASSERT_TRUE(read);
    (*read)[1] = 'y';
    EXPECT_EQ(memory.read("state.json"), QByteArray("abc"));
}

} // namespace
} // namespace cellora
