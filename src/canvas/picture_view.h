// A whole picture as a Qt Quick item: loaded through the scope's pictures, drawn in its true
// colours, its frames played at the picture's rate, with the grid and numbers of a reveal.
#pragma once

#include "canvas/picture_painter.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace cellora {

class AppScope;
class PictureEntry;
class SpritesProvider;
class Ticker;
class TickerSource;

class PictureView : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(cellora::AppScope *scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(QString pictureId READ pictureId WRITE setPictureId NOTIFY pictureIdChanged)
    // Below 0: no reveal, only the picture; 0..1 the reveal's progress.
    Q_PROPERTY(qreal reveal READ reveal WRITE setReveal NOTIFY revealChanged)
    Q_PROPERTY(int frame READ frame NOTIFY frameChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

public:
    explicit PictureView(QQuickItem *parent = nullptr);
    ~PictureView() override;

    AppScope *scope() const { return m_scope; }
    void setScope(AppScope *scope);
    QString pictureId() const { return m_pictureId; }
    void setPictureId(const QString &id);
    qreal reveal() const { return m_reveal; }
    void setReveal(qreal reveal);
    int frame() const { return m_frame; }
    bool loaded() const { return m_render != nullptr; }
    bool ticking() const;

    // Tests drive the frames by hand; null goes back to the display's frames.
    void setTickerSource(TickerSource *source);

signals:
    void scopeChanged();
    void pictureIdChanged();
    void revealChanged();
    void frameChanged();
    void loadedChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    void follow();
    void takePicture();
    void startTicker();
    void tick(double elapsedSeconds);
    void watchSprites();

    QPointer<AppScope> m_scope;
    QString m_pictureId;
    qreal m_reveal = -1;
    int m_frame = 0;
    QPointer<PictureEntry> m_entry;
    std::shared_ptr<const PictureRender> m_render;
    std::shared_ptr<const NumberInks> m_inks;
    QPointer<SpritesProvider> m_sprites;
    std::unique_ptr<SpritesProvider> m_ownSprites;
    TickerSource *m_tickerSource = nullptr;
    std::unique_ptr<TickerSource> m_displayTicks;
    std::unique_ptr<Ticker> m_ticker;
};

} // namespace cellora
