// A data folder on a disk that refuses every write: mounted read-only, or full. Root ignores
// file modes, so both are small file systems of their own (tmpfs), made when the process may
// mount; otherwise a read-only folder falls back to its mode, and a full one is not ready.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cellora::test {

class UnwritableFolder
{
public:
    enum Kind { ReadOnly, Full };

    UnwritableFolder(const QString &path, Kind kind, const std::map<QString, QByteArray> &files)
        : m_path(path)
    {
        QDir().mkpath(path);
        const QByteArray where = QFile::encodeName(path);
        m_mounted = ::mount("tmpfs", where.constData(), "tmpfs", 0, "size=256k,mode=0755") == 0;
        if (!m_mounted && (kind == Full || ::geteuid() == 0)) {
            m_why = "cannot mount a small file system here: " + std::string(std::strerror(errno));
            return;
        }
        for (const auto &[name, bytes] : files) {
            QFile file(path + "/" + name);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
                m_why = "cannot write " + name.toStdString();
                return;
            }
        }
        if (kind == Full) {
            QFile filler(path + "/filler");
            filler.open(QIODevice::WriteOnly);
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size() && filler.flush()) { }
        } else if (m_mounted) {
            if (::mount(nullptr, where.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
                m_why = "cannot remount read-only: " + std::string(std::strerror(errno));
                return;
            }
        } else {
            ::chmod(where.constData(), 0555);
        }
        m_ready = true;
    }

    ~UnwritableFolder()
    {
        const QByteArray where = QFile::encodeName(m_path);
        if (m_mounted)
            ::umount2(where.constData(), MNT_DETACH);
        else
            ::chmod(where.constData(), 0755);
    }

    UnwritableFolder(const UnwritableFolder &) = delete;
    UnwritableFolder &operator=(const UnwritableFolder &) = delete;

    bool ready() const { return m_ready; }
    const std::string &why() const { return m_why; }
    const QString &path() const { return m_path; }

private:
    QString m_path;
    bool m_mounted = false;
    bool m_ready = false;
    std::string m_why;
};

} // namespace cellora::test
