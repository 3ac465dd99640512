/*
 * Builds the whole theme as one ThemeValues and measures how readable its colours are. buildTheme
 * is the common source: the Theme object copies it into its members for QML, while defaultFont and
 * Theme::textOn call it for themselves. The contrast functions work on plain colours: composite
 * flattens a translucent fill, contrastRatio compares two opaque colours, and textOn combines both
 * to pick a label colour. contrastPairs gathers text and background pairs from a theme but does
 * not judge them; that is left to its caller.
 */
#include "app/theme.h"

#include <algorithm>
#include <cmath>

namespace cellora {

namespace {

// The same value as Theme::text(). Change both together, or the text styles and ThemeValues::text
// drift apart.
constexpr QRgb kMainText = 0xFFF7F2FF;

// Makes one text style. Sizes and letter spacing are in pixels, and lineHeight is a factor, so
// body's 1.3 at 15 px asks for more room than the font's own line.
TextStyle style(int pixelSize, int weight, qreal letterSpacing = 0, QRgb colour = kMainText,
                qreal lineHeight = 1.0)
{
    TextStyle s;
    s.font.setFamilies(Theme::fontFamilies());
    s.font.setPixelSize(pixelSize);
    s.font.setWeight(QFont::Weight(weight));
    // Zero leaves the font's default spacing untouched; negative values, as in the headlines, draw
    // the letters closer together.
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

QFont Theme::defaultFont()
{
    // Taken from the body style, so a change of its size or weight carries over to the
    // application's font.
    return buildTheme().body.font;
}

ThemeValues buildTheme()
{
    // messageTextSize and sheetRadius are not assigned below: they keep the defaults given in
    // ThemeValues.
    ThemeValues t;
    t.fontFamilies = Theme::fontFamilies();
    // Background, accent, text and muted text come from Theme's static getters, which QML reads
    // directly, so each of these colours is defined in one place for both.
    t.background = Theme::background();
    t.bar = QColor::fromRgba(0xFF1E1629);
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
    // The same colour as secondaryText above, written out again: keep the two equal.
    t.bodySmall = style(13, 400, 0, 0xFFB7A9CB);
    t.tabLabel = style(12, 700);
    return t;
}

namespace {

// Turns one sRGB channel, 0 to 1, into linear light: a straight line near black, a power curve
// above it. For example 0.5 becomes about 0.21.
double channel(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Weights the linear channels by how bright the eye finds them, green most. The weights add up to
// 1, so black gives 0 and white 1. Alpha is ignored.
double luminance(const QColor &c)
{
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Lighter over darker, so the order of the arguments does not matter. The 0.05 keeps the
    // divisor above zero: white on black gives 1.05 / 0.05 = 21, equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor composite(const QColor &colour, const QColor &below)
{
    // The alpha of `below` is not used: it counts as opaque. White at 0.08 over a red channel of
    // 20 gives 255 * 0.08 + 20 * 0.92, about 39.
    const double a = colour.alphaF();
    const QColor under = below.toRgb();
    return QColor::fromRgbF(float(colour.redF() * a + under.redF() * (1 - a)),
                            float(colour.greenF() * a + under.greenF() * (1 - a)),
                            float(colour.blueF() * a + under.blueF() * (1 - a)));
}

QColor textOn(const ThemeValues &theme, const QColor &fill)
{
    // Flattened first, because contrastRatio takes no account of alpha. An opaque fill comes
    // through unchanged.
    const QColor shown = composite(fill, theme.background);
    // On the accent colour the main text reaches only about 2.5, so the dark background colour is
    // returned.
    return contrastRatio(theme.text, shown) >= 4.5 ? theme.text : theme.background;
}

std::vector<ContrastPair> contrastPairs(const ThemeValues &t)
{
    // Translucent fills: textOn takes them as they are, but the background of a pair must be
    // passed through composite first.
    const QColor faint = QColor::fromRgbF(1, 1, 1, 0.08f); // unselected chips
    const QColor pill = QColor::fromRgbF(1, 1, 1, 0.12f); // a pill's own fill
    const QColor dim = QColor::fromRgbF(0, 0, 0, 0.55f); // the stars pill over a picture
    std::vector<ContrastPair> pairs = {
        {"main text on the background", t.text, t.background},
        {"main text on the tab bar and sheets", t.text, t.bar},
        {"main text on the surface", t.text, t.surface},
        {"muted text on the background", t.mutedText, t.background},
        {"muted text (unselected tab) on the tab bar", t.mutedText, t.bar},
        {"muted text on the surface", t.mutedText, t.surface},
        {"muted text on an unselected chip", t.mutedText, composite(faint, t.background)},
        {"secondary text on the background", t.secondaryText, t.background},
        {"secondary text on the tab bar and sheets", t.secondaryText, t.bar},
        {"secondary text on the surface", t.secondaryText, t.surface},
        {"accent text on the background", t.accent, t.background},
        {"accent text on sheets", t.accent, t.bar},
        {"secondary colour text on the background", t.secondary, t.background},
        {"error text on the background", t.error, t.background},
        {"message text on a message", t.messageText, t.messageBackground},
        {"on primary", t.onPrimary, t.accent},
        {"on secondary", t.onSecondary, t.secondary},
        {"on error", t.onError, t.error},
        {"on the scheme background", t.onBackground, t.schemeBackground},
        {"primary button label on the gradient's start", textOn(t, QColor::fromRgba(0xFFFF6B6B)),
         QColor::fromRgba(0xFFFF6B6B)},
        {"primary button label on the gradient's end", textOn(t, QColor::fromRgba(0xFFFF8E53)),
         QColor::fromRgba(0xFFFF8E53)},
        {"label on a secondary button", t.text, composite(faint, t.background)},
        {"label on an unselected chip", textOn(t, faint), composite(faint, t.background)},
        {"label on a plain pill", textOn(t, pill), composite(pill, t.background)},
        {"label on a selected tag (yellow)", textOn(t, t.tertiary), t.tertiary},
        {"label on the gold bonus pill", textOn(t, QColor::fromRgba(0xFFFFC83D)), QColor::fromRgba(0xFFFFC83D)},
        {"label on a selected print mode (accent)", textOn(t, t.accent), t.accent},
        {"label on the stars pill", textOn(t, dim), composite(dim, t.background)},
    };
    // The first entry spells out std::pair so that the list's type can be deduced; the others
    // follow it. Pointers avoid copying the styles, and `t` outlives the loop.
    for (const auto &[name, style] : {std::pair {"headline large", &t.headlineLarge},
                                      {"headline medium", &t.headlineMedium}, {"title large", &t.titleLarge},
                                      {"title medium", &t.titleMedium}, {"label large", &t.labelLarge},
                                      {"body", &t.body}, {"body small", &t.bodySmall}, {"tab label", &t.tabLabel}}) {
        // Each style is paired with both the screen background and the bar, so its name appears
        // twice in the result.
        pairs.push_back({name, style->color, t.background});
        pairs.push_back({name, style->color, t.bar});
    }
    return pairs;
}

QColor Theme::textOn(const QColor &fill) const
{
    // Built on the first call and shared by all later ones, so a label's binding does not rebuild
    // every font.
    static const ThemeValues theme = buildTheme();
    // The qualifier is needed: inside the class, the member textOn hides the free function of the
    // same name.
    return cellora::textOn(theme, fill);
}

Theme::Theme(QObject *parent) : QObject(parent)
{
    // The properties are CONSTANT and send no change signal, so every member has to be filled
    // here, before QML can read it. A new ThemeValues field needs its own member, property and
    // copy to reach QML this way.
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
