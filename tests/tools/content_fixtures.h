// Picture files and folder snapshots for the content tool's tests.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace cellora::pixtool::testing {

// A valid picture file; `extra` adds header lines (such as "replaces a" or "tags x y").
inline std::string pictureText(const std::string &id, const std::vector<std::string> &rows,
                               const std::string &extra = "", int frames = 1)
{
    std::ostringstream text;
    text << "PIX 1\nid " << id << "\ntitle Picture " << id << "\ncategory cute\npar 90\n"
         << "size " << rows.front().size() << " " << rows.size() << "\nframes " << frames << "\n"
         << (frames > 1 ? "fps 6\n" : "") << "palette #FF0000 #00ff00 #0000FF\n" << extra << "\n";
    for (int f = 0; f < frames; ++f)
        for (const std::string &row : rows)
            text << row << "\n";
    return text.str();
}

inline void writeText(const QString &path, const std::string &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text.data(), static_cast<qsizetype>(text.size()));
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under `dir` by relative path, with its bytes.
inline std::map<QString, QByteArray> snapshot(const QString &dir)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(dir).relativeFilePath(path)] = readBytes(path);
    }
    return files;
}

} // namespace cellora::pixtool::testing
