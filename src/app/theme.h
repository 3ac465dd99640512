// The game's colours and type, shared by every screen.
#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace cellora {

class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor text READ text CONSTANT)
    Q_PROPERTY(QColor mutedText READ mutedText CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)

public:
    using QObject::QObject;

    static QColor background() { return QColor::fromRgba(0xFF140F1C); }
    static QColor text() { return QColor::fromRgba(0xFFF7F2FF); }
    static QColor mutedText() { return QColor::fromRgba(0xFF7D6E92); }
    static QColor accent() { return QColor::fromRgba(0xFFFF6B6B); }
    // The family name inside the bundled NotoSans files.
    static QString fontFamily() { return QStringLiteral("Noto Sans"); }
};

} // namespace cellora
