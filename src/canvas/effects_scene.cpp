// Before any Qt header: the controller has a member named like Qt's emit keyword.
#include "game/paint_controller.h"

#include "canvas/effects_scene.h"

#include "canvas/sprites.h"
#include "game/view_transform.h"

#include <cmath>
#include <numbers>

namespace cellora {

namespace {

// Tinted shapes are cached per colour; colours are rounded to steps of 8 so that the random
// colours of bursts share entries (a difference of at most 4 levels per channel).
constexpr std::uint32_t quantise(std::uint32_t rgb)
{
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        std::uint32_t c = (rgb >> shift) & 0xFFu;
        c = std::min<std::uint32_t>(255u, (c + 4u) & ~7u);
        out |= c << shift;
    }
    return out;
}

constexpr int kMaxTints = 1024;

} // namespace

EffectsScene::EffectsScene()
{
    m_labelFont.setFamily(QStringLiteral("Noto Sans"));
    m_labelFont.setPixelSize(18);
    m_labelFont.setWeight(QFont::Black);
}

int EffectsScene::tintFor(ParticleSprite sprite, std::uint32_t rgb)
{
    const std::uint32_t key = quantise(rgb) | static_cast<std::uint32_t>(sprite) << 24;
    if (const auto it = m_tintIndex.constFind(key); it != m_tintIndex.constEnd())
        return it.value();
    if (m_tints.size() >= kMaxTints) {
        m_tints.clear();
        m_tintIndex.clear();
    }
    // The atlas is white on transparent: keeping the colour where the shape has coverage is
    // the shape multiplied by the colour.
    QImage tinted(64, 64, QImage::Format_ARGB32_Premultiplied);
    tinted.fill(QColor::fromRgb(quantise(rgb) | 0xFF000000u));
    {
        QPainter p(&tinted);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(QPointF(0, 0), m_sprites->effectsAtlas,
                    Sprites::effectRect(static_cast<EffectSprite>(sprite)));
    }
    m_tints.push_back({key, QPixmap::fromImage(std::move(tinted))});
    const int index = static_cast<int>(m_tints.size() - 1);
    m_tintIndex.insert(key, index);
    return index;
}

void EffectsScene::add(std::vector<SpriteDraw> &batch, const Particle &p)
{
    const ParticleLook look = EffectsController::look(p);
    const float opacity = static_cast<float>(((look.colour >> 24) & 0xFFu) / 255.0);
    if (opacity <= 0 || look.size <= 0)
        return;
    batch.push_back({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(look.size),
                     static_cast<float>(p.rot * 180 / std::numbers::pi), opacity,
                     tintFor(p.sprite, look.colour & 0xFFFFFFu)});
}

void EffectsScene::sync(const EffectsController &effects, std::shared_ptr<const Sprites> sprites)
{
    if (m_sprites != sprites) {
        m_sprites = std::move(sprites);
        m_tints.clear();
        m_tintIndex.clear();
    }
    m_cellSprites.clear();
    m_screenSprites.clear();
    m_labels.clear();
    if (!m_sprites || !effects.hasWork())
        return;

    const ViewTransform *view = effects.view();
    m_hasView = view != nullptr;
    if (view) {
        const PointF origin = effects.canvasOrigin();
        m_canvasClip = QRectF(origin.x, origin.y, view->viewport().width, view->viewport().height);
        m_cellTransform = QTransform::fromTranslate(origin.x + view->offset().x, origin.y + view->offset().y)
                              .scale(view->scale(), view->scale());
    }
    for (const Particle &p : effects.particles()) {
        if (!effects.isShown(p))
            continue;
        if (p.space == Space::cell) {
            if (view)
                add(m_cellSprites, p);
        } else {
            add(m_screenSprites, p);
        }
    }
    for (const FlyIn &f : effects.flyIns()) {
        const FlyInLook look = effects.look(f);
        m_labels.push_back({QPointF(look.position.x, look.position.y), QColor::fromRgba(look.colour),
                            look.scale, QString::fromStdString(look.text)});
    }
}

void EffectsScene::paintBatch(QPainter &painter, const std::vector<SpriteDraw> &batch) const
{
    // Consecutive sprites of one colour go in one call; the list order is kept.
    std::size_t i = 0;
    while (i < batch.size()) {
        const int tint = batch[i].tint;
        m_fragments.clear();
        for (; i < batch.size() && batch[i].tint == tint; ++i) {
            const SpriteDraw &s = batch[i];
            m_fragments.push_back(QPainter::PixmapFragment::create(
                QPointF(s.x, s.y), QRectF(0, 0, 64, 64), s.size / 64, s.size / 64, s.rotation, s.opacity));
        }
        painter.drawPixmapFragments(m_fragments.data(), static_cast<int>(m_fragments.size()),
                                    m_tints[static_cast<std::size_t>(tint)].pixmap);
    }
}

void EffectsScene::paint(QPainter &painter) const
{
    if (m_cellSprites.empty() && m_screenSprites.empty() && m_labels.empty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (m_hasView && !m_cellSprites.empty()) {
        painter.save();
        painter.setClipRect(m_canvasClip, Qt::IntersectClip);
        painter.setTransform(m_cellTransform, true);
        paintBatch(painter, m_cellSprites);
        painter.restore();
    }
    paintBatch(painter, m_screenSprites);

    painter.setFont(m_labelFont);
    for (const Label &label : m_labels) {
        auto it = m_labelTexts.find(label.text);
        if (it == m_labelTexts.end()) {
            QStaticText text(label.text);
            text.setTextFormat(Qt::PlainText);
            text.prepare(QTransform(), m_labelFont);
            it = m_labelTexts.insert(label.text, text);
        }
        const QSizeF size = it->size();
        painter.save();
        painter.translate(label.position);
        painter.scale(label.scale, label.scale);
        painter.setPen(label.colour);
        painter.drawStaticText(QPointF(-size.width() / 2, -size.height() / 2), *it);
        painter.restore();
    }
    painter.restore();
}

} // namespace cellora
