// The two images the canvas layers draw from in batched atlas calls: the colour numbers 1 to 36
// and the five particle shapes, white on transparent (the colour is applied when drawn), drawn
// once per program run with the bundled font.
#pragma once

#include <QFuture>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

namespace cellora {

// Cells of the effects atlas, left to right.
enum class EffectSprite { star = 0, softDot = 1, confetti = 2, streak = 3, ring = 4 };

struct Sprites
{
    QImage glyphAtlas; // 384 x 384: number n at column (n - 1) mod 6, row (n - 1) div 6
    QImage effectsAtlas; // 320 x 64: five 64 x 64 cells

    // The glyph atlas, then the effects atlas, on the calling thread. Throws StateError when an
    // image cannot be made.
    static Sprites render();
    // render() on the thread pool.
    static QFuture<std::shared_ptr<const Sprites>> build();

    static QRect glyphRect(int colourIndex);
    static QRect effectRect(EffectSprite sprite) { return {64 * static_cast<int>(sprite), 0, 64, 64}; }
};

// The family and weight of the numbers on the painting grid.
inline constexpr const char *kGlyphFontFamily = "Noto Sans";
inline constexpr int kGlyphFontWeight = 800;

// Holds the one Sprites of the program: loading, ready or failed. The first read() starts the
// build off the interface thread; the result is kept until recompute() (a screen's retry).
class SpritesProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    enum class Status { idle, loading, ready, failed };
    Q_ENUM(Status)

    using Builder = std::function<Sprites()>;

    // `builder` makes the images (on a pool thread); Sprites::render unless a test says otherwise.
    explicit SpritesProvider(QObject *parent = nullptr, Builder builder = &Sprites::render);

    // The build's future, starting the build on the first call.
    QFuture<std::shared_ptr<const Sprites>> read();
    // Starts a new build unless one is running (after a failure, or when a screen asks).
    Q_INVOKABLE void recompute();

    Status status() const { return m_status; }
    QString error() const { return m_error; }
    // The images once ready, else null.
    std::shared_ptr<const Sprites> sprites() const { return m_sprites; }

signals:
    void changed();

private:
    void start();

    Builder m_builder;
    Status m_status = Status::idle;
    QString m_error;
    std::shared_ptr<const Sprites> m_sprites;
    QFuture<std::shared_ptr<const Sprites>> m_build;
};

} // namespace cellora
