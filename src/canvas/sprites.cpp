/*
 * Draws the effects atlas with QPainter, obtains the number atlas and shares the pair as one
 * immutable Sprites. SpritesProvider starts a build on the first read(), or on recompute() when
 * none is running; buildOnPool() runs the builder in a pool task and carries its result or
 * exception through a future. Continuations bound to the provider then set images, status and
 * error and emit changed().
 */
#include "canvas/sprites.h"

#include "common/run_on.h"

#include "common/errors.h"
#include "render/number_atlas.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <numbers>

namespace cellora {

namespace {

const QColor kWhite(255, 255, 255);
const QColor kClearWhite(255, 255, 255, 0);

QImage drawEffectsAtlas()
{
    // The cells have their centres at x = 32, 96, 160, 224 and 288. Their order must match
    // EffectSprite, because effectRect() turns its value into the cell's left edge.
    QImage atlas(320, 64, QImage::Format_ARGB32_Premultiplied);
    if (atlas.isNull())
        throw StateError("The effects atlas could not be made");
    atlas.fill(Qt::transparent);
    QPainter painter(&atlas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    // Star: four long points and four short ones, with a disc in the middle.
    QPainterPath star;
    for (int i = 0; i < 8; ++i) {
        // The points are 45 degrees apart and start straight up: i = 0 gives -90 degrees and
        // radius 30, hence (32, 2), as y grows downwards.
        const double angle = (i * 45.0 - 90.0) * std::numbers::pi / 180.0;
        const double radius = i % 2 == 0 ? 30.0 : 7.0;
        const QPointF point(32 + radius * std::cos(angle), 32 + radius * std::sin(angle));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    painter.setBrush(kWhite);
    painter.drawPath(star);
    painter.drawEllipse(QPointF(32, 32), 9, 9);

    // Soft dot: solid to 0.35 of the radius, then fading to the rim.
    QRadialGradient soft(QPointF(96, 32), 26);
    soft.setColorAt(0, kWhite);
    soft.setColorAt(0.35, kWhite);
    soft.setColorAt(1, kClearWhite);
    painter.setBrush(soft);
    painter.drawEllipse(QPointF(96, 32), 26, 26);

    // Confetti piece.
    painter.setBrush(kWhite);
    painter.drawRoundedRect(QRectF(160 - 14, 32 - 22, 28, 44), 5, 5);

    // Streak, brightest across its middle.
    QLinearGradient streak(QPointF(196, 0), QPointF(252, 0));
    streak.setColorAt(0, kClearWhite);
    streak.setColorAt(0.5, kWhite);
    streak.setColorAt(1, kClearWhite);
    painter.setBrush(streak);
    painter.drawRoundedRect(QRectF(224 - 5, 32 - 28, 10, 56), 5, 5);

    // Ring.
    QPen ring(kWhite);
    // The pen is centred on the radius of 26, so the ring covers 23 to 29 pixels from the centre
    // and stays within the cell's 32.
    ring.setWidthF(6);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(288, 32), 26, 26);
    // Ends painting before the return value is made; the painter's destructor would run only after
    // that.
    painter.end();
    return atlas;
}

// A failure reaches the future as the exception it is (QtConcurrent's own wrapper would hide its
// type); anything that is no std::exception becomes a StateError.
QFuture<std::shared_ptr<const Sprites>> buildOnPool(std::function<Sprites()> builder)
{
    return QtConcurrent::run(
        [builder = std::move(builder)](QPromise<std::shared_ptr<const Sprites>> &promise) {
            try {
                promise.addResult(std::make_shared<const Sprites>(builder()));
            } catch (const std::exception &) {
                promise.setException(std::current_exception());
            } catch (...) {
                promise.setException(std::make_exception_ptr(StateError("The sprites could not be made")));
            }
        });
}

} // namespace

QRect Sprites::glyphRect(int colourIndex)
{
    return numberCell(colourIndex);
}

Sprites Sprites::render()
{
    Sprites sprites;
    sprites.glyphAtlas = numberAtlas(QString::fromLatin1(kGlyphFontFamily), kGlyphFontWeight, kWhite);
    if (sprites.glyphAtlas.isNull())
        throw StateError("The glyph atlas could not be made");
    sprites.effectsAtlas = drawEffectsAtlas();
    return sprites;
}

QFuture<std::shared_ptr<const Sprites>> Sprites::build()
{
    return buildOnPool(&Sprites::render);
}

SpritesProvider::SpritesProvider(QObject *parent, Builder builder)
    : QObject(parent), m_builder(std::move(builder))
{
}

QFuture<std::shared_ptr<const Sprites>> SpritesProvider::read()
{
    // Only the idle state starts a build. Later calls get the current future, even a failed one,
    // so a failure is not retried until recompute().
    if (m_status == Status::idle)
        start();
    return m_build;
}

void SpritesProvider::recompute()
{
    // A request during a build is dropped, so builds never overlap and an older result cannot
    // replace a newer one.
    if (m_status != Status::loading)
        start();
}

void SpritesProvider::start()
{
    // The previous images stay in m_sprites while a rebuild runs; success replaces them and
    // failure drops them.
    m_status = Status::loading;
    m_error.clear();
    m_build = buildOnPool(m_builder);
    // The state changes on this object's thread, whatever thread the build ran on.
    thenOn(this, m_build,
           [this](std::shared_ptr<const Sprites> sprites) {
               m_sprites = std::move(sprites);
               m_status = Status::ready;
               emit changed();
           })
        .onFailed(this, [this](const std::exception &e) {
            m_sprites.reset();
            m_status = Status::failed;
            m_error = QString::fromUtf8(e.what());
            emit changed();
        });
    // Announces the loading state after m_build is set, so a slot that calls read() gets the new
    // future.
    emit changed();
}

} // namespace cellora
