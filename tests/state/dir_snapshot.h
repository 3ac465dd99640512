// Every file and folder under a directory with its contents, to show that an operation
// touched nothing.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <map>
#include <string>

namespace cellora::test {

inline std::map<std::string, std::string> snapshot(const QString &root)
{
    std::map<std::string, std::string> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const std::string relative = QDir(root).relativeFilePath(path).toStdString();
        if (it.fileInfo().isSymLink()) {
            entries[relative] = "<link to " + it.fileInfo().symLinkTarget().toStdString() + ">";
        } else if (it.fileInfo().isDir()) {
            entries[relative] = "<folder>";
        } else if (!it.fileInfo().isFile()) {
            entries[relative] = "<special>"; // a pipe is never opened: that would wait for a writer
        } else {
            QFile file(path);
            entries[relative]
                = file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<unreadable>";
        }
    }
    return entries;
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace cellora::test
