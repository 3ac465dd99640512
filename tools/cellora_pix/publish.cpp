// publish SRC_DIR BATCH_ID OUT_DIR: turns a folder of picture files into a content batch in the
// server's layout and adds it to the tree's manifest. Everything the game will check when it
// downloads the batch is checked here first, so a published tree never breaks a player's
// catalogue; batches never change once published.
#include "commands.h"
#include "content_entry.h"
#include "qt_support.h"
#include "read_file.h"

#include "catalogue/content_rules.h"
#include "common/errors.h"
#include "pixfmt/exception.h"
#include "pixfmt/parser.h"
#include "render/png_encoder.h"
#include "render/thumbnails.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace cellora::pixtool {

namespace {

using Json = nlohmann::ordered_json;

// Limits of the game's downloads.
constexpr qsizetype kMaxManifest = 1048576;
constexpr qsizetype kMaxBatch = 4194304;
constexpr qsizetype kMaxPicture = 16777216;
constexpr qsizetype kMaxThumbnail = 4194304;
constexpr std::size_t kMaxBatchPictures = 1000;

struct Source
{
    QString file; // as given, for messages
    std::string bytes;
    PixPicture picture;
    std::optional<std::string> replaces;
    Json meta;
};

std::string jsonText(const Json &json)
{
    return json.dump(2) + "\n";
}

QByteArray bytesOf(const std::string &text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The manifest of OUT_DIR, checked as the game checks it; a fresh one when there is none.
Json readManifest(const QString &path)
{
    if (!QFileInfo::exists(path))
        return emptyManifest();
    std::string reason;
    const std::optional<std::string> text = readFile(path.toStdString(), reason);
    if (!text)
        throw Refusal {path.toStdString() + ": cannot read (" + reason + ")"};
    try {
        return readManifestText(*text);
    } catch (const Refusal &refusal) {
        throw Refusal {path.toStdString() + ": " + refusal.message};
    }
}

// The files of a batch by path relative to its folder.
using BatchFiles = std::map<std::string, QByteArray>;

// A stamp of every file of the batch: path, size and bytes of each, in path order.
std::string batchSha(const BatchFiles &files)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const auto &[path, bytes] : files) {
        hash.addData(QByteArray::fromStdString(path));
        hash.addData(QByteArrayView("\0", 1));
        hash.addData(QByteArray::number(bytes.size()));
        hash.addData(QByteArrayView("\0", 1));
        hash.addData(bytes);
    }
    return hash.result().toHex().toStdString();
}

// The files under `dir` (recursively) by relative path; the first path that differs from
// `expected` in presence or bytes, or nothing when the folder holds exactly those files.
std::optional<std::string> firstDifference(const QString &dir, const BatchFiles &expected)
{
    std::set<std::string> seen;
    QDir root(dir);
    const std::function<std::optional<std::string>(const QString &)> walk
        = [&](const QString &relative) -> std::optional<std::string> {
        const QDir here(root.filePath(relative));
        for (const QFileInfo &info :
             here.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
            const QString path = relative.isEmpty() ? info.fileName() : relative + "/" + info.fileName();
            if (info.isDir()) {
                if (auto difference = walk(path))
                    return difference;
                continue;
            }
            const auto it = expected.find(path.toStdString());
            if (it == expected.end())
                return path.toStdString();
            QFile file(info.filePath());
            if (!file.open(QIODevice::ReadOnly) || file.readAll() != it->second)
                return path.toStdString();
            seen.insert(it->first);
        }
        return std::nullopt;
    };
    if (auto difference = walk(QString()))
        return difference;
    for (const auto &entry : expected) {
        if (!seen.contains(entry.first))
            return entry.first;
    }
    return std::nullopt;
}

// The batches the manifest already lists, other than `except`, by id, each checked as the game
// checks it.
Json publishedBatches(const QString &outDir, const Json &manifest, const std::string &except)
{
    Json batches = Json::object();
    for (const Json &entry : manifest["batches"]) {
        const std::string id = entry["id"].get<std::string>();
        if (id == except)
            continue;
        const QString path = QDir(outDir).filePath(qstr("batches/" + id + "/batch.json"));
        std::string reason;
        const std::optional<std::string> text = readFile(path.toStdString(), reason);
        if (!text)
            throw Refusal {path.toStdString() + ": the published batch is missing or unreadable"};
        try {
            batches[id] = readBatchText(*text, id);
        } catch (const Refusal &refusal) {
            throw Refusal {path.toStdString() + ": the published batch is unreadable: " + refusal.message};
        }
    }
    return batches;
}

// The game's built-in pictures (compiled into this tool as they are into the game): picture id
// to the id of its built-in batch. Empty when the build holds none.
std::map<std::string, std::string> builtInPictures()
{
    std::map<std::string, std::string> pictures;
    const auto read = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    };
    const QString root = QStringLiteral(":/mock-cdn/");
    const std::string manifestText = read(root + QStringLiteral("manifest.json"));
    if (manifestText.empty())
        return pictures;
    try {
        const Json manifest = readManifestText(manifestText);
        for (const Json &entry : manifest["batches"]) {
            const std::string id = entry["id"].get<std::string>();
            const Json batch = readBatchText(read(root + qstr("batches/" + id + "/batch.json")), id);
            for (const Json &picture : batch["pictures"])
                pictures.emplace(picture["id"].get<std::string>(), id);
        }
    } catch (const Refusal &) {
        // A build whose built-in catalogue does not read is no guide; the game would not start.
    }
    return pictures;
}

// Refuses a replacement chain that comes back to where it started: the game would refuse the
// whole catalogue.
void checkReplacementChains(const std::map<std::string, std::string> &replaces,
                            const std::map<std::string, QString> &files)
{
    for (const auto &[start, unused] : replaces) {
        std::set<std::string> walked {start};
        std::string chain = start;
        for (auto it = replaces.find(start); it != replaces.end(); it = replaces.find(it->second)) {
            chain += " -> " + it->second;
            if (!walked.insert(it->second).second) {
                const auto file = files.find(start);
                throw Refusal {(file != files.end() ? file->second.toStdString() + ": " : std::string())
                               + "\"replaces\" makes a cycle: " + chain};
            }
        }
    }
}

std::vector<Source> readSources(const QString &srcDir, std::vector<std::string> &problems)
{
    const QDir dir(srcDir);
    if (!dir.exists())
        throw Refusal {srcDir.toStdString() + ": no such folder"};
    const QStringList names = dir.entryList({QStringLiteral("*.pix")}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        throw Refusal {srcDir.toStdString() + ": no picture files (*.pix)"};
    if (static_cast<std::size_t>(names.size()) > kMaxBatchPictures)
        throw Refusal {srcDir.toStdString() + ": more than 1000 pictures for one batch"};
    std::vector<Source> sources;
    std::map<std::string, QString> byId;
    for (const QString &name : names) {
        Source source;
        source.file = dir.filePath(name);
        const std::string file = source.file.toStdString();
        std::string reason;
        std::optional<std::string> bytes = readFile(file, reason);
        if (!bytes) {
            problems.push_back(file + ": cannot read (" + reason + ")");
            continue;
        }
        if (static_cast<qsizetype>(bytes->size()) > kMaxPicture) {
            problems.push_back(file + ": larger than the 16 MiB the game downloads");
            continue;
        }
        try {
            source.picture = parsePix(*bytes);
            source.meta = catalogueEntry(source.picture, pixHeader(*bytes), source.replaces);
        } catch (const PixFormatException &e) {
            problems.push_back(file + ": " + e.toString());
            continue;
        } catch (const Refusal &refusal) {
            problems.push_back(file + ": " + refusal.message);
            continue;
        }
        const auto [known, added] = byId.emplace(source.picture.id, source.file);
        if (!added) {
            problems.push_back(file + ": picture id " + inQuotes(source.picture.id) + " is also the id of "
                               + known->second.toStdString());
            continue;
        }
        source.bytes = std::move(*bytes);
        sources.push_back(std::move(source));
    }
    return sources;
}

BatchFiles batchFiles(const std::string &batchId, const std::vector<Source> &sources)
{
    BatchFiles files;
    Json pictures = Json::array();
    for (const Source &source : sources) {
        const std::string folder = source.picture.id + "/";
        const Thumbnails thumbs = makeThumbnails(source.picture);
        const QByteArray grey = encodePng(thumbs.grey);
        const QByteArray colour = encodePng(thumbs.colour);
        if (grey.isEmpty() || colour.isEmpty() || grey.size() > kMaxThumbnail
            || colour.size() > kMaxThumbnail)
            throw Refusal {source.file.toStdString() + ": the thumbnails could not be made"};
        files[folder + "image.pix"] = bytesOf(source.bytes);
        files[folder + "thumb.png"] = grey;
        files[folder + "thumb_colour.png"] = colour;
        pictures.push_back(source.meta);
    }
    const Json batch {{"id", batchId}, {"count", sources.size()}, {"pictures", std::move(pictures)}};
    files["batch.json"] = bytesOf(jsonText(batch));
    if (files["batch.json"].size() > kMaxBatch)
        throw Refusal {"batch.json would be larger than the 4 MiB the game downloads"};
    return files;
}

// Flushes a folder's entries (the files and folders just made or renamed in it) to the disk.
void syncFolder(const QString &dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The batch and the manifest that lists it, as one step for the game: the batch folder is written
// in full beside its place, flushed and renamed in, where no game looks until the manifest lists
// it; then the manifest is replaced by one rename, the moment of publishing. Two renames are never
// one on POSIX, so a crash between them leaves the batch folder unlisted (invisible to the game);
// publishing the same batch again finds it identical and only lists it. A manifest that cannot be
// written takes the new batch folder back out. `files` is null when an identical unlisted batch
// folder is already in place.
void publishBatch(const QString &outDir, const QString &batchDir, const BatchFiles *files,
                  const QString &manifestPath, const QByteArray &manifestBytes)
{
    const QString staging = batchDir + QStringLiteral(".publishing");
    if (files) {
        if (!QDir().mkpath(QFileInfo(batchDir).path()))
            throw Refusal {outDir.toStdString() + ": cannot make the folder"};
        QDir(staging).removeRecursively();
        std::set<QString> folders {staging};
        for (const auto &[path, bytes] : *files) {
            const QString target = QDir(staging).filePath(qstr(path));
            if (!QDir().mkpath(QFileInfo(target).path()))
                throw Refusal {target.toStdString() + ": cannot make the folder"};
            folders.insert(QFileInfo(target).path());
            const std::string failure = writeFileAtomically(target, bytes);
            if (!failure.empty()) {
                QDir(staging).removeRecursively();
                throw Refusal {target.toStdString() + ": cannot write (" + failure + ")"};
            }
        }
        for (const QString &folder : folders)
            syncFolder(folder);
        if (!QDir().rename(staging, batchDir)) {
            QDir(staging).removeRecursively();
            throw Refusal {batchDir.toStdString() + ": cannot move the batch into place"};
        }
        syncFolder(QFileInfo(batchDir).path());
    }
    const std::string failure = writeFileAtomically(manifestPath, manifestBytes);
    if (!failure.empty()) {
        if (files && QDir().rename(batchDir, staging))
            QDir(staging).removeRecursively();
        throw Refusal {manifestPath.toStdString() + ": cannot write (" + failure + ")"};
    }
    syncFolder(outDir);
}

// Everything the game checks of the published tree, on what would be written: the manifest's and
// the batches' bytes, their limits and the whole catalogue they make. Throws Refusal.
void checkAsTheGame(const QByteArray &manifestBytes, const Json &batches)
{
    if (manifestBytes.size() > kMaxManifest)
        throw Refusal {"manifest.json would be larger than the 1 MiB the game downloads"};
    try {
        const Json manifest = readManifestText(std::string_view(manifestBytes.constData(),
                                                                static_cast<std::size_t>(manifestBytes.size())));
        batchesToFetch(emptyManifest(), manifestEntries(manifest), Json::object());
        decodeCatalogue(manifest, batches);
    } catch (const Refusal &refusal) {
        throw Refusal {"the game would refuse the published manifest: " + refusal.message};
    } catch (const std::exception &error) {
        throw Refusal {std::string("the game would refuse the published catalogue: ") + error.what()};
    }
}

} // namespace

int runPublish(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    if (args.size() != 3 || args[0].starts_with("--") || args[1].starts_with("--")
        || args[2].starts_with("--")) {
        err << kPublishUsage;
        return 2;
    }
    const QString srcDir = qstr(args[0]);
    const std::string &batchId = args[1];
    const QString outDir = qstr(args[2]);
    try {
        if (!isSafeId(batchId))
            throw Refusal {"batch id " + inQuotes(batchId)
                           + " is not a safe id (1 to 128 letters, digits, \"_\" and \"-\", starting with a "
                             "letter or digit)"};
        std::vector<std::string> problems;
        std::vector<Source> sources = readSources(srcDir, problems);
        if (!problems.empty()) {
            for (const std::string &problem : problems)
                err << "publish: " << problem << "\n";
            err << "publish: nothing was published\n";
            return 1;
        }

        // A server picture with a built-in picture's id takes its place in the game, and a child's
        // saved run of the built-in one could no longer be restored. Only the built-in batch itself
        // may carry it (publishing the built-in catalogue).
        const std::map<std::string, std::string> builtIn = builtInPictures();
        for (const Source &source : sources) {
            const auto known = builtIn.find(source.picture.id);
            if (known != builtIn.end() && known->second != batchId)
                throw Refusal {source.file.toStdString() + ": picture id " + inQuotes(source.picture.id)
                               + " is the id of a built-in picture (batch " + inQuotes(known->second)
                               + "); give the new version its own id and \"replaces " + source.picture.id
                               + "\""};
        }

        const QString manifestPath = QDir(outDir).filePath(QStringLiteral("manifest.json"));
        Json manifest = readManifest(manifestPath);
        Json batches = publishedBatches(outDir, manifest, batchId);
        std::map<std::string, std::string> replaces;
        std::map<std::string, QString> files;
        for (const auto &[otherBatch, batch] : batches.items()) {
            for (const Json &picture : batch["pictures"]) {
                const std::string id = picture["id"].get<std::string>();
                for (const Source &source : sources) {
                    if (source.picture.id == id)
                        throw Refusal {source.file.toStdString() + ": picture id " + inQuotes(id)
                                       + " is already published in batch " + inQuotes(otherBatch)
                                       + "; give the new version its own id and \"replaces " + id + "\""};
                }
                if (picture.contains("replacesId") && picture["replacesId"].is_string())
                    replaces[id] = picture["replacesId"].get<std::string>();
            }
        }
        for (const Source &source : sources) {
            files[source.picture.id] = source.file;
            if (source.replaces)
                replaces[source.picture.id] = *source.replaces;
        }
        checkReplacementChains(replaces, files);

        const BatchFiles batch = batchFiles(batchId, sources);
        const std::string sha = batchSha(batch);
        const QString batchDir = QDir(outDir).filePath(qstr("batches/" + batchId));
        const auto listed = std::find_if(manifest["batches"].begin(), manifest["batches"].end(),
                                         [&batchId](const Json &entry) { return entry["id"] == batchId; });
        const bool inManifest = listed != manifest["batches"].end();
        bool inPlace = false;
        if (inManifest || QFileInfo::exists(batchDir)) {
            const std::optional<std::string> difference = firstDifference(batchDir, batch);
            const bool sameEntry = !inManifest
                || ((*listed)["count"] == sources.size() && listed->contains("sha")
                    && (*listed)["sha"] == sha);
            if (difference || !sameEntry) {
                if (inManifest)
                    throw Refusal {
                        "batch " + inQuotes(batchId) + " is already published"
                        + (difference ? " and its " + *difference + " would change" : std::string())
                        + "; published batches never change: publish the changes as a new batch"};
                throw Refusal {batchDir.toStdString()
                               + " exists but manifest.json does not list it; remove it or choose another "
                                 "batch id"};
            }
            if (inManifest) {
                out << "publish: batch " << inQuotes(batchId)
                    << " is already published with the same content (" << sources.size() << " pictures, sha "
                    << sha << "); nothing changed\n";
                return 0;
            }
            inPlace = true; // an earlier publish stopped before listing it
        }

        manifest["batches"].push_back(Json {{"id", batchId}, {"count", sources.size()}, {"sha", sha}});
        const QByteArray manifestBytes = bytesOf(jsonText(manifest));
        const QByteArray &batchBytes = batch.at("batch.json");
        batches[batchId] = readBatchText(std::string_view(batchBytes.constData(),
                                                          static_cast<std::size_t>(batchBytes.size())),
                                         batchId);
        checkAsTheGame(manifestBytes, batches);
        publishBatch(outDir, batchDir, inPlace ? nullptr : &batch, manifestPath, manifestBytes);

        for (const Source &source : sources)
            out << "  " << source.picture.id << " (" << source.picture.width() << "x"
                << source.picture.height() << ", " << source.picture.palette.size() << " colours, "
                << source.picture.frames.size() << " frames)\n";
        out << "publish: batch " << inQuotes(batchId) << " published to " << args[2] << " with "
            << sources.size() << " pictures, sha " << sha << "\n";
        return 0;
    } catch (const Refusal &refusal) {
        err << "publish: " << refusal.message << "\n";
        err << "publish: nothing was published\n";
        return 1;
    }
}

} // namespace cellora::pixtool
