// Today's daily picture as an asynchronous value, recomputed when the day or the catalogue
// changes (progress and storage are read at that moment, not followed), and remembered in the
// "dailySelection" section.
#pragma once

#include "catalogue/providers.h"

#include <QObject>
#include <QString>

#include <optional>

namespace cellora {

class AppStorage;
class CurrentDay;
class ProgressStore;

class DailyPictureProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(cellora::AsyncStatus::Status status READ status NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString pictureId READ pictureId NOTIFY changed)
public:
    DailyPictureProvider(AppStorage &storage, CurrentDay &day, ProgressStore &progress, CatalogueProvider &catalogue,
                         QObject *parent = nullptr);

    AsyncStatus::Status status() const { return m_status; }
    QString error() const { return m_error; }
    // Empty unless the status is Ready.
    QString pictureId() const { return m_picture ? QString::fromStdString(m_picture->id) : QString(); }
    // Today's picture while Ready.
    const std::optional<PictureMeta> &picture() const { return m_picture; }
    // Whether `id` is today's daily picture; false while it is not known.
    Q_INVOKABLE bool isDaily(const QString &id) const { return m_picture && pictureId() == id; }

    // Tries again: loads the catalogue again when it failed, otherwise chooses again.
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void changed();

private:
    void recompute();
    void set(AsyncStatus::Status status, QString error, std::optional<PictureMeta> picture);

    AppStorage &m_storage;
    CurrentDay &m_day;
    ProgressStore &m_progress;
    CatalogueProvider &m_catalogue;
    AsyncStatus::Status m_status = AsyncStatus::Loading;
    QString m_error;
    std::optional<PictureMeta> m_picture;
};

} // namespace cellora
