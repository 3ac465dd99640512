/*
 * Walks a window's item tree depth first and records each showing text with its box and cut-off
 * flags; toJsonLines then writes the records one per line. Parents are entered before their
 * children, so the result follows the tree.
 */
#include "app/text_dump.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>

namespace cellora {

namespace {

// Compares class names through the meta-object, which needs no private Qt Quick headers and also
// accepts subclasses.
bool isTextItem(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput")
        || item->inherits("QQuickTextEdit");
}

void collect(QQuickItem *item, qreal opacity, QList<VisibleText> &out)
{
    if (!item->isVisible())
        return;
    // Opacity multiplies down the tree: 0.5 inside 0.5 gives 0.25. At zero the whole subtree can
    // be skipped, since no child can raise it again.
    opacity *= item->opacity();
    if (opacity <= 0)
        return;
    if (isTextItem(item)) {
        const QString text = item->property("text").toString();
        if (!text.isEmpty()) {
            VisibleText entry;
            entry.objectName = item->objectName();
            entry.text = text;
            entry.rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            // An item type without this property gives an invalid QVariant, which reads as false.
            entry.elided = item->property("truncated").toBool();
            // In a box 100 wide, content of 100.4 still fits and 100.6 overflows.
            const qreal contentWidth = item->property("contentWidth").toReal();
            const qreal contentHeight = item->property("contentHeight").toReal();
            // Half a pixel of slack: layouts round sizes.
            entry.overflowing = contentWidth > item->width() + 0.5 || contentHeight > item->height() + 0.5;
            out.append(entry);
        }
    }
    for (QQuickItem *child : item->childItems())
        collect(child, opacity, out);
}

} // namespace

QList<VisibleText> visibleTexts(QQuickWindow *window)
{
    QList<VisibleText> texts;
    if (window && window->contentItem())
        collect(window->contentItem(), 1.0, texts);
    return texts;
}

QByteArray toJsonLines(const QList<VisibleText> &texts)
{
    QByteArray out;
    for (const VisibleText &t : texts) {
        const QJsonObject line {
            {QStringLiteral("objectName"), t.objectName},
            {QStringLiteral("text"), t.text},
            {QStringLiteral("rect"), QJsonArray {t.rect.x(), t.rect.y(), t.rect.width(), t.rect.height()}},
            {QStringLiteral("elided"), t.elided},
            {QStringLiteral("overflowing"), t.overflowing},
        };
        out += QJsonDocument(line).toJson(QJsonDocument::Compact);
        out += '\n';
    }
    return out;
}

} // namespace cellora
