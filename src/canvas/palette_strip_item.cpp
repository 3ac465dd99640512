// Before any Qt header: the controller has a member named like Qt's `emit` keyword.
#include "game/paint_controller.h"

#include "app/theme.h"
#include "canvas/palette_strip_item.h"
#include "canvas/qt_timing.h"

#include <QHash>
#include <QPainter>
#include <QQuickWindow>
#include <QRadialGradient>
#include <QStaticText>

#include <cmath>

namespace cellora {

namespace {

// The alpha byte of `argb` is ignored: fromRgb() makes an opaque colour and `alpha` then sets the
// opacity. Clamping lets callers multiply fades without checking the range.
QColor withAlpha(std::uint32_t argb, double alpha)
{
    QColor c = QColor::fromRgb(argb);
    c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

QColor white(double alpha)
{
    return withAlpha(0xFFFFFFFFu, alpha);
}

// Label texts, laid out once per colour number and shade for the life of the program.
QFont labelFont(int number)
{
    QFont font(Theme::fontFamily());
    font.setWeight(QFont::ExtraBold);
    font.setPixelSize(number < 10 ? 18 : 16);
    return font;
}

const QStaticText &label(int number, bool dark)
{
    static QHash<QString, QStaticText> table;
    // The shade is part of the key, so 7 has the entries "7d" and "7l". The text itself holds no
    // colour; the painter's pen gives it when drawn.
    const QString key = QString::number(number) + (dark ? u'd' : u'l');
    auto it = table.find(key);
    if (it == table.end()) {
        QStaticText text(QString::number(number));
        text.setTextFormat(Qt::PlainText);
        // Must be the font that paintChip() sets on the painter, or drawing would lay the text out
        // again.
        text.prepare(QTransform(), labelFont(number));
        it = table.insert(key, text);
    }
    // A reference into the table: a later insertion can move the entries, so use it before calling
    // label() again.
    return *it;
}

// A disc of radius r blurred with a Gaussian of sigma s, as a radial gradient: at distance d
// from the centre the blurred edge is about half of erfc((d - r) / (s sqrt 2)).
QRadialGradient glowGradient(QPointF centre, double r, double s, QColor colour)
{
    // Three sigmas past the edge the level is down to about 0.001, so the cut is not seen. With r
    // = 24 and s = 10 the reach is 54, and the level at d = 24 is one half. `s` must be above 0,
    // since it divides below.
    const double reach = r + 3 * s;
    QRadialGradient gradient(centre, reach);
    constexpr int kStops = 12;
    for (int k = 0; k <= kStops; ++k) {
        const double d = reach * k / kStops;
        const double level = 0.5 * std::erfc((d - r) / (s * std::sqrt(2.0)));
        QColor c = colour;
        c.setAlphaF(static_cast<float>(colour.alphaF() * std::clamp(level, 0.0, 1.0)));
        gradient.setColorAt(double(k) / kStops, c);
    }
    return gradient;
}

} // namespace

PaletteStripItem::PaletteStripItem(QQuickItem *parent)
    : QQuickPaintedItem(parent), m_tickers(&QtTickerSource::instance()), m_clock(&SteadyClock::instance()),
      m_haptics(&Haptics::none())
{
    setAntialiasing(true);
    setOpaquePainting(false);
}

PaletteStripItem::~PaletteStripItem() = default;

// Call this before setController(): a bar takes its ticker source and clock when it is built, and
// one that exists keeps those it has.
void PaletteStripItem::setTiming(TickerSource &tickers, const Clock &clock)
{
    m_tickers = &tickers;
    m_clock = &clock;
}

void PaletteStripItem::setBurster(ParticleBurster *burster)
{
    m_burster = burster;
    if (m_bar)
        m_bar->setBurster(burster);
}

// The bar keeps a reference to the controller, so the controller must stay alive until another one
// (or null) is set here or the item is destroyed.
void PaletteStripItem::setController(PaintController *controller)
{
    if (controller == m_controller)
        return;
    m_bar.reset();
    m_controller = controller;
    if (controller) {
        m_bar = std::make_unique<PaletteBar>(*controller, *m_tickers, *m_clock, *m_haptics, m_burster);
        // The hooks capture `this`, which holds because the item owns the bar and the bar owns the
        // hooks.
        PaletteBar::Hooks hooks;
        hooks.repaint = [this] {
            ++m_revision;
            emit revisionChanged();
            update();
        };
        hooks.relayout = [this] { emit contentWidthChanged(); };
        hooks.scrollToSelected = [this] { emit scrollRequested(m_bar->scrollTarget(width())); };
        // `p` is a viewport point, already free of the scroll offset, so the item's own mapping is
        // enough.
        hooks.toWindow = [this](PointF p) -> std::optional<PointF> {
            if (!window() || width() <= 0)
                return std::nullopt;
            const QPointF scene = mapToScene(QPointF(p.x, p.y));
            return PointF {scene.x(), scene.y()};
        };
        hooks.scrollOffset = [this] { return double(m_scrollX); };
        m_bar->setHooks(std::move(hooks));
        // After the first frame, the selected chip is brought into view.
        const auto afterFirstFrame = [this](QQuickWindow *shown) {
            // frameSwapped may come from the render thread; with `this` as the context the lambda
            // runs on the item's thread, where the bar is used.
            if (shown)
                connect(
                    shown, &QQuickWindow::frameSwapped, this,
                    [this] {
                        // The controller may have been cleared between connecting and the first
                        // frame.
                        if (m_bar)
                            m_bar->firstFrameShown();
                    },
                    Qt::SingleShotConnection);
        };
        if (window())
            afterFirstFrame(window());
        else
            connect(this, &QQuickItem::windowChanged, this, afterFirstFrame, Qt::SingleShotConnection);
    }
    // The bar was built before it had hooks, so its first width is announced here. For a null
    // controller the same signals tell that the bar is gone.
    emit controllerChanged();
    emit contentWidthChanged();
    ++m_revision;
    emit revisionChanged();
    update();
}

void PaletteStripItem::setScrollX(qreal x)
{
    // The comparison is relative: against an offset of 0 only an exact 0 counts as equal, so a
    // return to the start is not swallowed.
    if (qFuzzyCompare(x, m_scrollX))
        return;
    m_scrollX = x;
    emit scrollXChanged();
    update();
}

// No update() here: the language affects the chips' names and reading direction, not the painted
// pixels.
void PaletteStripItem::setLanguageTag(const QString &tag)
{
    if (tag == m_languageTag)
        return;
    m_languageTag = tag;
    emit languageTagChanged();
    ++m_revision;
    emit revisionChanged();
}

void PaletteStripItem::setNameTemplate(const QString &text)
{
    if (text == m_nameTemplate)
        return;
    m_nameTemplate = text;
    // The template and the translator below share the language tag's signal, as all three can
    // change what chipName() gives or how it is read.
    emit languageTagChanged();
    ++m_revision;
    emit revisionChanged();
}

void PaletteStripItem::setL10n(L10n *l10n)
{
    if (l10n == m_l10n)
        return;
    m_l10n = l10n;
    emit languageTagChanged();
    ++m_revision;
    emit revisionChanged();
}

bool PaletteStripItem::rightToLeftNames() const
{
    return isRightToLeftLanguage(m_languageTag.toStdString());
}

void PaletteStripItem::pressAt(qreal contentX)
{
    if (m_bar)
        m_bar->tap(contentX);
}

void PaletteStripItem::select(int colour)
{
    // The range is tested before isDone(), which indexes its vector unchecked. A bar exists only
    // together with a controller, so m_controller needs no test of its own.
    if (!m_bar || colour < 0 || colour >= m_bar->colourCount() || m_bar->isDone(colour))
        return;
    m_haptics->selectionClick();
    m_controller->select(colour);
}

bool PaletteStripItem::chipOffered(int colour) const
{
    return m_bar && colour >= 0 && colour < m_bar->colourCount() && !m_bar->isDone(colour);
}

bool PaletteStripItem::chipSelected(int colour) const
{
    return m_controller && m_controller->selected() == colour;
}

qreal PaletteStripItem::chipLeft(int colour) const
{
    // chipX() is the chip's centre and the accessible box is 60 wide, hence the 30. An index out
    // of range gives 0.
    return m_bar && colour >= 0 && colour < m_bar->colourCount() ? m_bar->chipX(colour) - 30 : 0;
}

QString PaletteStripItem::chipName(int colour) const
{
    if (m_l10n)
        return m_l10n->text(QStringLiteral("common.palette_a11y"), {{QStringLiteral("number"), colour + 1}});
    QString name = m_nameTemplate;
    return name.replace(QStringLiteral("{number}"), QString::number(colour + 1));
}

void PaletteStripItem::paint(QPainter *painter)
{
    if (!m_bar)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->save();
    painter->translate(-m_scrollX, 0);
    const double visibleLeft = m_scrollX;
    const double visibleRight = m_scrollX + width();
    for (int i = 0; i < m_bar->colourCount(); ++i) {
        const PaletteBar::ChipLook look = m_bar->look(i);
        // Chips pop to 1.35 times and glow: allow for that beyond the slot.
        if (!look.drawn || look.left + look.width + 40 < visibleLeft || look.left - 40 > visibleRight)
            continue;
        paintChip(painter, i, look);
    }
    painter->restore();
    // Drawn after restore(), so the veil covers the viewport and does not move with the scroll.
    if (m_bar->dimmed())
        painter->fillRect(QRectF(0, 0, width(), height()), QColor(0x14, 0x0F, 0x1C, qRound(0.45 * 255)));
}

// Everything is drawn around (0, 0), the chip's centre, from the bottom up: glow, ring, disc,
// highlight, selection rim, number. The one scale() therefore pops all of them together.
void PaletteStripItem::paintChip(QPainter *painter, int i, const PaletteBar::ChipLook &look) const
{
    const std::uint32_t colour = m_bar->colour(i);
    const double o = look.opacity;
    const double r = look.raise;
    painter->save();
    painter->translate(look.centre.x, look.centre.y);
    painter->scale(look.scale, look.scale);
    painter->setBrush(Qt::NoBrush);

    // Besides saving work at rest, this keeps the glow's sigma, 10 * r, above zero.
    if (r > 0.01) {
        const QPointF at(0, 4);
        painter->setPen(Qt::NoPen);
        painter->setBrush(glowGradient(at, 24, 10 * r, withAlpha(colour, 0.45 * r)));
        // The ellipse ends just where the gradient does: 24 + 3 * 10r. At a raise of 0.5 both are
        // 39.
        painter->drawEllipse(at, 24 + 30 * r, 24 + 30 * r);
    }

    const QRectF ring(-27.5, -27.5, 55, 55);
    QPen pen(white(0.12 * o), 3);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(ring);
    if (look.progress > 0) {
        pen.setColor(white((0.55 + 0.45 * r) * o));
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        // Angles are in sixteenths of a degree, from 12 o'clock, and a negative span runs
        // clockwise: a progress of 0.25 gives -1440, a quarter turn.
        painter->drawArc(ring, 90 * 16, -qRound(look.progress * 360 * 16));
    }

    painter->setPen(Qt::NoPen);
    painter->setBrush(withAlpha(colour, o));
    painter->drawEllipse(QPointF(0, 0), 23, 23);

    const QPointF shine(-6, -7);
    QRadialGradient highlight(shine, 10.35);
    highlight.setColorAt(0, white(0.32 * o));
    highlight.setColorAt(1, white(0));
    painter->setBrush(highlight);
    // The highlight's centre lies about 9.2 from the disc's, so its far edge, at about 19.6, stays
    // within the disc's radius of 23.
    painter->drawEllipse(shine, 10.35, 10.35);

    if (r > 0.01) {
        painter->setPen(QPen(white(r), 3));
        painter->setBrush(Qt::NoBrush);
        // A 3-wide pen at radius 24.5 covers 23 to 26, filling the gap between the disc and the
        // inner edge of the progress ring.
        painter->drawEllipse(QPointF(0, 0), 24.5, 24.5);
    }

    const int number = i + 1;
    const bool dark = paletteLabelIsDark(colour);
    painter->setFont(labelFont(number));
    painter->setPen(dark ? QColor(0x14, 0x0F, 0x1C, 0xE6) : QColor(Qt::white));
    const QStaticText &text = label(number, dark);
    const QSizeF size = text.size();
    // drawStaticText() takes the text's top-left corner, not its baseline, so half the size
    // centres it.
    painter->drawStaticText(QPointF(-size.width() / 2, -size.height() / 2), text);
    painter->restore();
}

} // namespace cellora
