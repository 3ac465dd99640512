// The game's colours, fonts and text styles (buildTheme), shared by every screen.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace cellora {

// One role of the type scale: the font (families with their fallbacks, size, weight, letter
// spacing), its colour and its line height (a factor of the size; 1 is the font's own).
struct TextStyle
{
    Q_GADGET
    QML_VALUE_TYPE(textStyle)
    Q_PROPERTY(QFont font MEMBER font CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(qreal lineHeight MEMBER lineHeight CONSTANT)

public:
    QFont font;
    QColor color;
    qreal lineHeight = 1.0;
};

// Every value of the theme. Colours are ARGB.
struct ThemeValues
{
    // The family of every text, then its fallbacks for the scripts it lacks, in order.
    QStringList fontFamilies;

    QColor background; // window and screen background; also the system navigation bar
    QColor bar; // tab bar and bottom sheets
    QColor barBorder; // the tab bar's top border
    QColor accent; // primary; the selected tab's pill
    QColor text; // main text
    QColor mutedText; // muted text and unselected tabs
    QColor secondaryText; // secondary body text
    QColor secondary;
    QColor tertiary;
    QColor error;
    QColor surface;
    QColor outline;
    QColor schemeBackground;
    QColor onPrimary;
    QColor onSecondary;
    QColor onError;
    QColor onBackground;
    QColor messageBackground; // transient messages
    QColor messageText;
    int messageTextSize = 15;
    qreal sheetRadius = 28; // top corners of bottom sheets

    TextStyle headlineLarge;
    TextStyle headlineMedium;
    TextStyle titleLarge;
    TextStyle titleMedium;
    TextStyle labelLarge;
    TextStyle body;
    TextStyle bodySmall;
    TextStyle tabLabel; // the tab bar's labels
};

ThemeValues buildTheme();

// The contrast ratio of two opaque colours by the sRGB relative luminance: 1 (none) to 21.
double contrastRatio(const QColor &a, const QColor &b);

// `colour` as it shows over `below`: its alpha mixed in, opaque.
QColor composite(const QColor &colour, const QColor &below);

// The text colour for a label on `fill` (which may be translucent over the screen background):
// the main text where it is readable enough, else the dark background colour.
QColor textOn(const ThemeValues &theme, const QColor &fill);

// Every text colour the theme sets with the background it is drawn on, for checking that each
// pair is readable (a ratio of at least 4.5).
struct ContrastPair
{
    const char *name;
    QColor text;
    QColor background;
};
std::vector<ContrastPair> contrastPairs(const ThemeValues &theme);

// The theme as QML sees it: Theme.accent, Theme.titleLarge.font, ...
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList fontFamilies READ fontFamilies CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString iconFamily READ iconFamily CONSTANT)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor bar MEMBER m_bar CONSTANT)
    Q_PROPERTY(QColor barBorder MEMBER m_barBorder CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor text READ text CONSTANT)
    Q_PROPERTY(QColor mutedText READ mutedText CONSTANT)
    Q_PROPERTY(QColor secondaryText MEMBER m_secondaryText CONSTANT)
    Q_PROPERTY(QColor secondary MEMBER m_secondary CONSTANT)
    Q_PROPERTY(QColor tertiary MEMBER m_tertiary CONSTANT)
    Q_PROPERTY(QColor error MEMBER m_error CONSTANT)
    Q_PROPERTY(QColor surface MEMBER m_surface CONSTANT)
    Q_PROPERTY(QColor outline MEMBER m_outline CONSTANT)
    Q_PROPERTY(QColor schemeBackground MEMBER m_schemeBackground CONSTANT)
    Q_PROPERTY(QColor onPrimary MEMBER m_onPrimary CONSTANT)
    Q_PROPERTY(QColor onSecondary MEMBER m_onSecondary CONSTANT)
    Q_PROPERTY(QColor onError MEMBER m_onError CONSTANT)
    Q_PROPERTY(QColor onBackground MEMBER m_onBackground CONSTANT)
    Q_PROPERTY(QColor messageBackground MEMBER m_messageBackground CONSTANT)
    Q_PROPERTY(QColor messageText MEMBER m_messageText CONSTANT)
    Q_PROPERTY(int messageTextSize MEMBER m_messageTextSize CONSTANT)
    Q_PROPERTY(qreal sheetRadius MEMBER m_sheetRadius CONSTANT)
    Q_PROPERTY(cellora::TextStyle headlineLarge MEMBER m_headlineLarge CONSTANT)
    Q_PROPERTY(cellora::TextStyle headlineMedium MEMBER m_headlineMedium CONSTANT)
    Q_PROPERTY(cellora::TextStyle titleLarge MEMBER m_titleLarge CONSTANT)
    Q_PROPERTY(cellora::TextStyle titleMedium MEMBER m_titleMedium CONSTANT)
    Q_PROPERTY(cellora::TextStyle labelLarge MEMBER m_labelLarge CONSTANT)
    Q_PROPERTY(cellora::TextStyle body MEMBER m_body CONSTANT)
    Q_PROPERTY(cellora::TextStyle bodySmall MEMBER m_bodySmall CONSTANT)
    Q_PROPERTY(cellora::TextStyle tabLabel MEMBER m_tabLabel CONSTANT)
    // Durations of the shell's animations, in milliseconds.
    Q_PROPERTY(int tabPillDuration READ tabPillDuration CONSTANT)
    Q_PROPERTY(int themeChangeDuration READ themeChangeDuration CONSTANT)

public:
    explicit Theme(QObject *parent = nullptr);

    static QColor background() { return QColor::fromRgba(0xFF140F1C); }
    static QColor text() { return QColor::fromRgba(0xFFF7F2FF); }
    // Light enough to read on the background, the tab bar and the surface (at least 4.5:1).
    static QColor mutedText() { return QColor::fromRgba(0xFF9588AB); }
    static QColor accent() { return QColor::fromRgba(0xFFFF6B6B); }
    // The family names inside the bundled NotoSans files.
    static QString fontFamily() { return QStringLiteral("Noto Sans"); }
    static QStringList fontFamilies();
    static QString iconFamily() { return QStringLiteral("Material Icons"); }
    static int tabPillDuration() { return 320; }
    static int themeChangeDuration() { return 200; }

    // The application's default font: the theme's families at the body size.
    static QFont defaultFont();

    // The readable text colour for a label on `fill` (see textOn above).
    Q_INVOKABLE QColor textOn(const QColor &fill) const;

private:
    QColor m_bar, m_barBorder, m_secondaryText, m_secondary, m_tertiary, m_error, m_surface, m_outline,
        m_schemeBackground, m_onPrimary, m_onSecondary, m_onError, m_onBackground, m_messageBackground,
        m_messageText;
    int m_messageTextSize = 15;
    qreal m_sheetRadius = 28;
    TextStyle m_headlineLarge, m_headlineMedium, m_titleLarge, m_titleMedium, m_labelLarge, m_body,
        m_bodySmall, m_tabLabel;
};

} // namespace cellora
