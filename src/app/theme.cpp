/*
 * Builds the theme's values in one place and hands them to QML. buildTheme() fills a ThemeValues,
 * taking the shared colours and font families from Theme's static functions; the Theme constructor
 * copies the remaining values into the members its properties read. A new member-backed value
 * therefore has to be set in buildTheme() and copied in the constructor, or QML sees the member's
 * default.
 */
#include "app/theme.h"

namespace cellora {

namespace {

// The same value as Theme::text(). Styles take it as their default colour, so the two have to
// change together to keep headings and main text alike.
constexpr QRgb kMainText = 0xFFF7F2FF;

TextStyle style(int pixelSize, int weight, qreal letterSpacing = 0, QRgb colour = kMainText,
                qreal lineHeight = 1.0)
{
    TextStyle s;
    s.font.setFamilies(Theme::fontFamilies());
    s.font.setPixelSize(pixelSize);
    s.font.setWeight(QFont::Weight(weight));
    // Zero leaves the font's own spacing untouched; a negative value, in pixels, draws the letters
    // closer together.
    if (letterSpacing != 0)
        s.font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    s.color = QColor::fromRgba(colour);
    s.lineHeight = lineHeight;
    return s;
}

} // namespace

QStringList Theme::fontFamilies()
{
    // Qt shapes each run with the first family that has its glyphs, so the script families
    // only ever serve what NotoSans lacks. The CJK collection holds one family per region;
    // the simplified Chinese one covers the common ideographs and kana.
    return {QStringLiteral("Noto Sans"),         QStringLiteral("Noto Sans Arabic"),
            QStringLiteral("Noto Sans Hebrew"),  QStringLiteral("Noto Sans Devanagari"),
            QStringLiteral("Noto Sans Bengali"), QStringLiteral("Noto Sans Thai"),
            QStringLiteral("Noto Sans CJK SC")};
}

// Carries only the font of the body style: 15 pixels, weight 400. Its colour and its line height
// of 1.3 are not part of a QFont.
QFont Theme::defaultFont()
{
    return buildTheme().body.font;
}

ThemeValues buildTheme()
{
    ThemeValues t;
    t.fontFamilies = Theme::fontFamilies();
    t.background = Theme::background();
    t.bar = QColor::fromRgba(0xFF1E1629);
    // White at 6 percent opacity, so the border is a slight lightening of whatever lies below it.
    t.barBorder = QColor::fromRgbF(1, 1, 1, 0.06f);
    t.accent = Theme::accent();
    t.text = Theme::text();
    t.mutedText = Theme::mutedText();
    t.secondaryText = QColor::fromRgba(0xFFB7A9CB);
    t.secondary = QColor::fromRgba(0xFF4ECDC4);
    t.tertiary = QColor::fromRgba(0xFFFFD93D);
    t.error = QColor::fromRgba(0xFFCF6679);
    t.surface = QColor::fromRgba(0xFF261D34);
    t.outline = QColor::fromRgba(0xFF4A3A5C);
    t.schemeBackground = QColor::fromRgba(0xFF121212);
    t.onPrimary = Qt::black;
    t.onSecondary = Qt::black;
    t.onError = Qt::black;
    t.onBackground = Qt::white;
    t.messageBackground = QColor::fromRgba(0xFF34283F);
    t.messageText = Theme::text();

    t.headlineLarge = style(32, 800, -0.5);
    t.headlineMedium = style(24, 800, -0.3);
    t.titleLarge = style(19, 700);
    t.titleMedium = style(16, 700);
    t.labelLarge = style(15, 700);
    t.body = style(15, 400, 0, kMainText, 1.3);
    // The colour repeats secondaryText, so a change to one needs the other.
    t.bodySmall = style(13, 400, 0, 0xFFB7A9CB);
    t.tabLabel = style(12, 700);
    return t;
}

Theme::Theme(QObject *parent) : QObject(parent)
{
    const ThemeValues t = buildTheme();
    m_bar = t.bar;
    m_barBorder = t.barBorder;
    m_secondaryText = t.secondaryText;
    m_secondary = t.secondary;
    m_tertiary = t.tertiary;
    m_error = t.error;
    m_surface = t.surface;
    m_outline = t.outline;
    m_schemeBackground = t.schemeBackground;
    m_onPrimary = t.onPrimary;
    m_onSecondary = t.onSecondary;
    m_onError = t.onError;
    m_onBackground = t.onBackground;
    m_messageBackground = t.messageBackground;
    m_messageText = t.messageText;
    // buildTheme() does not assign this or the sheet radius, so the defaults of ThemeValues, 15
    // and 28, arrive here and replace the equal defaults in Theme.
    m_messageTextSize = t.messageTextSize;
    m_sheetRadius = t.sheetRadius;
    m_headlineLarge = t.headlineLarge;
    m_headlineMedium = t.headlineMedium;
    m_titleLarge = t.titleLarge;
    m_titleMedium = t.titleMedium;
    m_labelLarge = t.labelLarge;
    m_body = t.body;
    m_bodySmall = t.bodySmall;
    m_tabLabel = t.tabLabel;
}

} // namespace cellora
