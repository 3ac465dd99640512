// Every visible text of a window with its box, for translators and tests: which texts show,
// where, and whether they are cut off. Works on whatever screen the window shows.
#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>

class QQuickItem;
class QQuickWindow;

namespace cellora {

struct VisibleText
{
    QString objectName;
    QString text;
    QRectF rect; // in the window's logical pixels
    bool elided = false; // the text item shortened it (elide or a line limit)
    bool overflowing = false; // the laid-out text is larger than its box
};

// Text, TextInput and TextEdit items (Label, buttons' texts...) that are visible, not fully
// transparent and not empty, in the order of the item tree.
QList<VisibleText> visibleTexts(QQuickWindow *window);

// One compact JSON object per line: {"objectName", "text", "rect": [x, y, width, height],
// "elided", "overflowing"}.
QByteArray toJsonLines(const QList<VisibleText> &texts);

} // namespace cellora
