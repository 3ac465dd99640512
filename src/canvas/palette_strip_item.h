// The palette painter: draws the visible part of the colour strip that PaletteBar describes, and
// offers the strip's taps, selections and accessibility names to PaletteBar.qml.
#pragma once

#include "canvas/palette_bar.h"
#include "l10n/localization_context.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace cellora {

class PaletteStripItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PaletteStrip)
    Q_PROPERTY(int colourCount READ colourCount NOTIFY controllerChanged)
    Q_PROPERTY(qreal contentWidth READ contentWidth NOTIFY contentWidthChanged)
    Q_PROPERTY(qreal scrollX READ scrollX WRITE setScrollX NOTIFY scrollXChanged)
    // Raised on every repaint; bindings that show the chips' state depend on it.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(QString languageTag READ languageTag WRITE setLanguageTag NOTIFY languageTagChanged)
    // The chips' accessible name, "{number}" standing for the colour number.
    Q_PROPERTY(QString nameTemplate READ nameTemplate WRITE setNameTemplate NOTIFY languageTagChanged)
    // The texts in force: with them the chips are named by "common.palette_a11y" in the
    // language's digits, the number isolated.
    Q_PROPERTY(cellora::L10n *l10n READ l10n WRITE setL10n NOTIFY languageTagChanged)
    Q_PROPERTY(bool rightToLeftNames READ rightToLeftNames NOTIFY languageTagChanged)

public:
    explicit PaletteStripItem(QQuickItem *parent = nullptr);
    ~PaletteStripItem() override;

    // Timing and haptics are set before the controller; tests give their own.
    void setTiming(TickerSource &tickers, const Clock &clock);
    void setHaptics(Haptics &haptics) { m_haptics = &haptics; }
    void setBurster(ParticleBurster *burster);
    // The controller must outlive the item, or be unset (null) before it goes.
    void setController(PaintController *controller);
    PaletteBar *bar() const { return m_bar.get(); }

    int colourCount() const { return m_bar ? m_bar->colourCount() : 0; }
    qreal contentWidth() const { return m_bar ? m_bar->contentWidth() : 2 * PaletteBar::kMargin; }
    qreal scrollX() const { return m_scrollX; }
    void setScrollX(qreal x);
    int revision() const { return m_revision; }
    QString languageTag() const { return m_languageTag; }
    void setLanguageTag(const QString &tag);
    QString nameTemplate() const { return m_nameTemplate; }
    void setNameTemplate(const QString &text);
    bool rightToLeftNames() const;
    L10n *l10n() const { return m_l10n; }
    void setL10n(L10n *l10n);

    Q_INVOKABLE void pressAt(qreal contentX);
    Q_INVOKABLE void select(int colour);
    Q_INVOKABLE bool chipOffered(int colour) const;
    Q_INVOKABLE bool chipSelected(int colour) const;
    Q_INVOKABLE qreal chipLeft(int colour) const;
    Q_INVOKABLE QString chipName(int colour) const;

    void paint(QPainter *painter) override;

signals:
    void controllerChanged();
    void contentWidthChanged();
    void scrollXChanged();
    void revisionChanged();
    void languageTagChanged();
    // Animate the scroll offset to target.
    void scrollRequested(qreal target);

private:
    void paintChip(QPainter *painter, int i, const PaletteBar::ChipLook &look) const;

    std::unique_ptr<PaletteBar> m_bar;
    PaintController *m_controller = nullptr;
    TickerSource *m_tickers;
    const Clock *m_clock;
    Haptics *m_haptics;
    ParticleBurster *m_burster = nullptr;
    qreal m_scrollX = 0;
    int m_revision = 0;
    QString m_languageTag = QStringLiteral("en");
    QString m_nameTemplate = QStringLiteral("Colour {number}");
    QPointer<L10n> m_l10n;
};

} // namespace cellora
