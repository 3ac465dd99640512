// The print options sheet's state: the page mode, the preview rendered off the interface thread
// for the mode shown, and sending that very page to the host's print dialog.
#pragma once

#include "render/picture_export.h"

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace cellora {

class AppScope;
class PictureEntry;

class PrintOptions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(cellora::AppScope *scope READ scope WRITE setScope NOTIFY inputsChanged)
    Q_PROPERTY(QString pictureId READ pictureId WRITE setPictureId NOTIFY inputsChanged)
    // Whether the finished picture may be printed (its chip is offered).
    Q_PROPERTY(bool finished READ finished WRITE setFinished NOTIFY inputsChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY stateChanged)
    Q_PROPERTY(Mode mode READ mode NOTIFY stateChanged)
    Q_PROPERTY(PreviewStatus previewStatus READ previewStatus NOTIFY stateChanged)
    Q_PROPERTY(QImage previewImage READ previewImage NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)

public:
    enum class Mode { Empty = int(PicturePrintMode::empty), Numbered = int(PicturePrintMode::numbered),
                      Colour = int(PicturePrintMode::colour) };
    Q_ENUM(Mode)
    enum class PreviewStatus { Idle, Rendering, Ready, Failed };
    Q_ENUM(PreviewStatus)

    explicit PrintOptions(QObject *parent = nullptr);

    AppScope *scope() const { return m_scope; }
    void setScope(AppScope *scope);
    QString pictureId() const { return m_pictureId; }
    void setPictureId(const QString &id);
    bool finished() const { return m_finished; }
    void setFinished(bool finished);

    bool shown() const { return m_shown; }
    Mode mode() const { return m_mode; }
    PreviewStatus previewStatus() const { return m_previewStatus; }
    QImage previewImage() const { return m_page.preview; }
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }

    // The sheet opens in numbered mode and starts its preview.
    Q_INVOKABLE void open();
    Q_INVOKABLE void close();
    Q_INVOKABLE void chooseMode(cellora::PrintOptions::Mode mode);
    Q_INVOKABLE void retryPreview();
    // `anchor` is the sheet's box in window coordinates, or nothing.
    Q_INVOKABLE void print(const QVariant &anchor);

signals:
    void inputsChanged();
    void stateChanged();

private:
    void follow();
    void startPreview();
    void previewDone(quint64 generation, const PrintPage *page);
    void send();
    // Ends a print; a non-empty key is the error the sheet shows.
    void printDone(const QString &errorKey);

    QPointer<AppScope> m_scope;
    QString m_pictureId;
    bool m_finished = false;
    QPointer<PictureEntry> m_entry;

    bool m_shown = false;
    Mode m_mode = Mode::Numbered;
    PreviewStatus m_previewStatus = PreviewStatus::Idle;
    PrintPage m_page;
    quint64 m_generation = 0;
    bool m_busy = false;
    bool m_printWaiting = false;
    QVariant m_anchor;
    QString m_error;
};

} // namespace cellora
