// publish SRC_DIR BATCH_ID OUT_DIR: turns a folder of picture files into a content batch in the
// server's layout and adds it to the tree's manifest. Everything the game will check when it
// downloads the batch is checked here first, so a published tree never breaks a player's
// catalogue; batches never change once published.
#include "commands.h"
#include "qt_support.h"
#include "read_file.h"

#include "pixfmt/exception.h"
#include "pixfmt/parser.h"
#include "render/png_encoder.h"
#include "render/thumbnails.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <map>
#include <ostream>
#include <regex>
#include <set>

namespace cellora::pixtool {

namespace {

using Json = nlohmann::ordered_json;

// Limits of the game's downloads.
constexpr qsizetype kMaxManifest = 1048576;
constexpr qsizetype kMaxBatch = 4194304;
constexpr qsizetype kMaxPicture = 16777216;
constexpr qsizetype kMaxThumbnail = 4194304;
constexpr std::size_t kMaxBatchPictures = 1000;

// A refusal: the message names the file or the rule.
struct Refusal
{
    std::string message;
};

bool isSafeId(const std::string &id)
{
    static const std::regex safe("^[a-zA-Z0-9][a-zA-Z0-9_-]{0,127}$");
    return std::regex_match(id, safe);
}

// Length in UTF-16 code units of valid UTF-8, as the game counts characters.
std::size_t utf16Length(const std::string &text)
{
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0u) != 0x80u)
            units += byte >= 0xF0u ? 2 : 1;
    }
    return units;
}

struct Source
{
    QString file; // as given, for messages
    std::string bytes;
    PixPicture picture;
    std::optional<std::string> replaces;
    Json meta;
};

std::string inQuotes(const std::string &text)
{
    return "\"" + text + "\"";
}

// The catalogue entry of a picture, from the picture file alone, with the game's rules for
// content from the server. Throws Refusal.
Json entryOf(const PixPicture &picture, const std::vector<std::pair<std::string, std::string>> &header,
             std::optional<std::string> &replaces)
{
    const auto value = [&header](const std::string &key) -> std::optional<std::string> {
        for (const auto &[k, v] : header) {
            if (k == key)
                return v;
        }
        return std::nullopt;
    };
    if (!isSafeId(picture.id))
        throw Refusal {"picture id " + inQuotes(picture.id)
                       + " is not a safe id (1 to 128 letters, digits, \"_\" and \"-\", starting with a "
                         "letter or digit)"};
    if (utf16Length(picture.title) > 256)
        throw Refusal {"the title is longer than 256 characters"};
    const std::vector<std::string> tags = pixWords(value("tags").value_or(""));
    if (tags.size() > 50)
        throw Refusal {"more than 50 tags"};
    for (const std::string &tag : tags) {
        if (utf16Length(tag) > 100)
            throw Refusal {"the tag " + inQuotes(tag) + " is longer than 100 characters"};
    }
    const int cells = picture.cellCount();
    if (cells < 1)
        throw Refusal {"the first frame has no cell to paint"};
    if (picture.fps < 0 || picture.fps > 120)
        throw Refusal {"\"fps\" must be 0 to 120"};
    if (picture.par < 1 || picture.par > 86400)
        throw Refusal {"\"par\" must be 1 to 86400 seconds"};
    replaces = value("replaces");
    if (replaces && (replaces->empty() || !isSafeId(*replaces) || *replaces == picture.id))
        throw Refusal {"\"replaces\" must name another picture by its id"};

    const int frames = static_cast<int>(picture.frames.size());
    Json entry = Json::object();
    entry["id"] = picture.id;
    entry["title"] = picture.title;
    entry["category"] = value("category").value_or("");
    entry["tags"] = tags;
    entry["width"] = picture.width();
    entry["height"] = picture.height();
    entry["colours"] = picture.palette.size();
    entry["cells"] = cells;
    entry["frames"] = frames;
    entry["fps"] = picture.fps;
    entry["animated"] = frames > 1;
    entry["par"] = picture.par;
    if (replaces)
        entry["replacesId"] = *replaces;
    return entry;
}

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
        return Json {{"version", 1}, {"batches", Json::array()}};
    std::string reason;
    const std::optional<std::string> text = readFile(path.toStdString(), reason);
    if (!text)
        throw Refusal {path.toStdString() + ": cannot read (" + reason + ")"};
    Json manifest;
    try {
        manifest = Json::parse(*text);
    } catch (const Json::exception &) {
        throw Refusal {path.toStdString() + ": not valid JSON"};
    }
    if (!manifest.is_object() || !manifest.contains("version") || !manifest["version"].is_number_integer()
        || manifest["version"] != 1 || !manifest.contains("batches") || !manifest["batches"].is_array())
        throw Refusal {path.toStdString() + ": Unsupported content manifest"};
    static const std::regex sha("^[0-9a-f]{16,64}$");
    std::set<std::string> ids;
    for (const Json &entry : manifest["batches"]) {
        const bool ok = entry.is_object() && entry.contains("id") && entry["id"].is_string()
            && isSafeId(entry["id"].get<std::string>()) && ids.insert(entry["id"].get<std::string>()).second
            && entry.contains("count") && entry["count"].is_number_integer() && entry["count"] >= 0
            && entry["count"] <= 1000
            && (!entry.contains("sha") || entry["sha"].is_null()
                || (entry["sha"].is_string() && std::regex_match(entry["sha"].get<std::string>(), sha)));
        if (!ok)
            throw Refusal {path.toStdString() + ": Invalid manifest batch"};
    }
    return manifest;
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
        for (const QFileInfo &info : here.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                                         QDir::Name)) {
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

// The picture entries of the batches the manifest already lists, other than `except`.
std::vector<std::pair<std::string, Json>> publishedPictures(const QString &outDir, const Json &manifest,
                                                            const std::string &except)
{
    std::vector<std::pair<std::string, Json>> pictures;
    for (const Json &entry : manifest["batches"]) {
        const std::string id = entry["id"].get<std::string>();
        if (id == except)
            continue;
        const QString path = QDir(outDir).filePath(qstr("batches/" + id + "/batch.json"));
        std::string reason;
        const std::optional<std::string> text = readFile(path.toStdString(), reason);
        Json batch;
        try {
            if (text)
                batch = Json::parse(*text);
        } catch (const Json::exception &) {
        }
        if (!batch.is_object() || !batch.contains("pictures") || !batch["pictures"].is_array())
            throw Refusal {path.toStdString() + ": the published batch is missing or unreadable"};
        for (const Json &picture : batch["pictures"]) {
            if (picture.is_object() && picture.contains("id") && picture["id"].is_string())
                pictures.emplace_back(id, picture);
        }
    }
    return pictures;
}

// Refuses a replacement chain that comes back to where it started: the game would refuse the
// whole catalogue.
void checkReplacementChains(const std::map<std::string, std::string> &replaces, const std::map<std::string, QString> &files)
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
            source.meta = entryOf(source.picture, pixHeader(*bytes), source.replaces);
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
        if (grey.isEmpty() || colour.isEmpty() || grey.size() > kMaxThumbnail || colour.size() > kMaxThumbnail)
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

void writeBatch(const QString &batchDir, const BatchFiles &files)
{
    // Written in full beside its final place, then renamed, so a batch folder is never half there.
    const QString staging = batchDir + QStringLiteral(".publishing");
    QDir(staging).removeRecursively();
    for (const auto &[path, bytes] : files) {
        const QString target = QDir(staging).filePath(qstr(path));
        if (!QDir().mkpath(QFileInfo(target).path()))
            throw Refusal {target.toStdString() + ": cannot make the folder"};
        const std::string failure = writeFileAtomically(target, bytes);
        if (!failure.empty())
            throw Refusal {target.toStdString() + ": cannot write (" + failure + ")"};
    }
    if (!QDir().rename(staging, batchDir))
        throw Refusal {batchDir.toStdString() + ": cannot move the batch into place"};
}

} // namespace

int runPublish(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    if (args.size() != 3 || args[0].starts_with("--") || args[1].starts_with("--") || args[2].starts_with("--")) {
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

        const QString manifestPath = QDir(outDir).filePath(QStringLiteral("manifest.json"));
        Json manifest = readManifest(manifestPath);
        std::map<std::string, std::string> replaces;
        std::map<std::string, QString> files;
        for (const auto &[otherBatch, picture] : publishedPictures(outDir, manifest, batchId)) {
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
        if (inManifest || QFileInfo::exists(batchDir)) {
            const std::optional<std::string> difference = firstDifference(batchDir, batch);
            const bool sameEntry = !inManifest
                || ((*listed)["count"] == sources.size() && listed->contains("sha") && (*listed)["sha"] == sha);
            if (difference || !sameEntry) {
                if (inManifest)
                    throw Refusal {"batch " + inQuotes(batchId) + " is already published"
                                   + (difference ? " and its " + *difference + " would change" : std::string())
                                   + "; published batches never change: publish the changes as a new batch"};
                throw Refusal {batchDir.toStdString()
                               + " exists but manifest.json does not list it; remove it or choose another "
                                 "batch id"};
            }
            if (inManifest) {
                out << "publish: batch " << inQuotes(batchId) << " is already published with the same content ("
                    << sources.size() << " pictures, sha " << sha << "); nothing changed\n";
                return 0;
            }
        } else {
            if (!QDir().mkpath(QDir(outDir).filePath(QStringLiteral("batches"))))
                throw Refusal {outDir.toStdString() + ": cannot make the folder"};
            writeBatch(batchDir, batch);
        }

        manifest["batches"].push_back(Json {{"id", batchId}, {"count", sources.size()}, {"sha", sha}});
        const QByteArray manifestBytes = bytesOf(jsonText(manifest));
        if (manifestBytes.size() > kMaxManifest)
            throw Refusal {"manifest.json would be larger than the 1 MiB the game downloads"};
        const std::string failure = writeFileAtomically(manifestPath, manifestBytes);
        if (!failure.empty())
            throw Refusal {manifestPath.toStdString() + ": cannot write (" + failure + ")"};

        for (const Source &source : sources)
            out << "  " << source.picture.id << " (" << source.picture.width() << "x" << source.picture.height()
                << ", " << source.picture.palette.size() << " colours, " << source.picture.frames.size()
                << " frames)\n";
        out << "publish: batch " << inQuotes(batchId) << " published to " << args[2] << " with " << sources.size()
            << " pictures, sha " << sha << "\n";
        return 0;
    } catch (const Refusal &refusal) {
        err << "publish: " << refusal.message << "\n";
        err << "publish: nothing was published\n";
        return 1;
    }
}

} // namespace cellora::pixtool
