// The thumbnail of a catalogue picture, grey or in colour, loaded through the current content
// source and decoded off the interface thread. CatalogueThumbnail.qml adds the spinner and the
// retry button around it.
#pragma once

#include "canvas/fitted_image.h"

#include <QFuture>
#include <QPointer>

#include <string>

namespace cellora {

class AppScope;

// A PNG thumbnail decoded to fit `box` (its proportions kept, never enlarged); the whole image
// when the box is empty. A 2048 x 2048 thumbnail shown in a tile takes the tile's memory, not
// 16 MB. A null image when the bytes are no PNG.
QImage decodeThumbnail(const QByteArray &bytes, QSize box);
class CatalogueSource;

class ThumbnailImage : public FittedImage
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(cellora::AppScope *scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(QString pictureId READ pictureId WRITE setPictureId NOTIFY pictureIdChanged)
    Q_PROPERTY(bool coloured READ coloured WRITE setColoured NOTIFY colouredChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The catalogue's own title of the picture, for when the language has none.
    Q_PROPERTY(QString fallbackTitle READ fallbackTitle NOTIFY statusChanged)

public:
    enum class Status { Loading, Ready, Failed };
    Q_ENUM(Status)

    explicit ThumbnailImage(QQuickItem *parent = nullptr);

    AppScope *scope() const { return m_scope; }
    void setScope(AppScope *scope);
    QString pictureId() const { return m_pictureId; }
    void setPictureId(const QString &id);
    bool coloured() const { return m_coloured; }
    void setColoured(bool coloured);
    Status status() const { return m_status; }
    QString fallbackTitle() const { return m_fallbackTitle; }
    // How many loads this thumbnail has started.
    int loadsStarted() const { return m_loads; }

    // Forgets the load and starts a new one.
    Q_INVOKABLE void retry();

signals:
    void scopeChanged();
    void pictureIdChanged();
    void colouredChanged();
    void statusChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    // The device pixels the item shows its image in.
    QSize shownSize() const;
    bool wantsAnotherDecode() const;
    void rebuild();
    void forget();
    void setStatus(Status status);

    QPointer<AppScope> m_scope;
    QString m_pictureId;
    bool m_coloured = false;
    Status m_status = Status::Loading;
    QString m_fallbackTitle;
    // What the pending load was started for: forgotten when any of them changes.
    const CatalogueSource *m_source = nullptr;
    std::string m_batchId;
    bool m_pending = false;
    quint64 m_generation = 0;
    int m_loads = 0;
    // The size the current image was decoded to fit, and whether it was made smaller for it: a
    // larger item then decodes again.
    QSize m_decodedFor;
    bool m_scaledDown = false;
};

} // namespace cellora
