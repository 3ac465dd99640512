/*
 * Turns a language choice into the text object that QML binds to. A tag is matched to a supported
 * locale, its texts come from memory or from a catalog read on a worker thread, and the result is
 * wrapped in a new `L10n` that replaces the current one and triggers a signal. The `L10n` methods
 * convert Qt values to standard C++ types, ask the shared, immutable localisations for the text,
 * and convert the answer back. A request counter decides which of several overlapping loads may
 * take effect.
 */
#include "l10n/localization_context.h"

#include "common/run_on.h"

#include "l10n/locale.h"

#include <QDate>
#include <QFile>
#include <QFontMetricsF>
#include <QLocale>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <vector>

namespace cellora {

namespace {

TextValue toTextValue(const QVariant &value)
{
    // Numeric types become doubles, so integers beyond 2^53 lose their last digits. Everything
    // else becomes text: a string "5" stays a string, and a bool turns into "true" or "false".
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toDouble();
    default:
        return value.toString().toStdString();
    }
}

QString fromUtf8(const std::string &text)
{
    return QString::fromStdString(text);
}

// Whether a letter outside the isolated values gives the text its direction.
bool hasStrongLetter(const QString &text)
{
    // Depth of open isolates; only characters at depth 0 are examined. An isolated "A" followed by
    // " · " therefore gives false, since the letter sits at depth 1.
    int isolates = 0;
    for (const char32_t c : text.toUcs4()) {
        if (c >= 0x2066 && c <= 0x2068) {
            ++isolates;
        } else if (c == 0x2069) {
            // A closing mark without an opener must not take the depth below 0, or the letters
            // after it would be skipped.
            isolates = std::max(0, isolates - 1);
        } else if (isolates == 0) {
            const QChar::Direction direction = QChar::direction(c);
            if (direction == QChar::DirL || direction == QChar::DirR || direction == QChar::DirAL)
                return true;
        }
    }
    return false;
}

} // namespace

GameDelegate::GameDelegate(QString assetRoot) : m_assetRoot(std::move(assetRoot)) { }

QFuture<std::shared_ptr<const GameLocalizations>> GameDelegate::load(const QString &localeTag) const
{
    const std::string tag = matchLocale(localeTag.toStdString());
    if (std::shared_ptr<const GameLocalizations> english = builtInLocalizations(tag))
        return QtFuture::makeReadyFuture(english);
    const QString path = m_assetRoot + QString::fromStdString(catalogAssetPath(tag));
    // The path and tag are captured by value, so the worker never touches the delegate, which may
    // be gone by the time it runs.
    return QtConcurrent::run([path, tag] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return localizationsFromAsset(tag, std::nullopt);
        const QByteArray bytes = file.readAll();
        // readAll() can return partial data after a read error, so the error state is checked
        // before the bytes are used.
        if (file.error() != QFileDevice::NoError)
            return localizationsFromAsset(tag, std::nullopt);
        // The view borrows `bytes`, which dies when this lambda returns.
        return localizationsFromAsset(
            tag, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    });
}

QString GameDelegate::systemLanguageTag()
{
    std::vector<LocaleValue> preferred;
    for (const QString &language : QLocale::system().uiLanguages())
        preferred.push_back(localeFromTag(language.toStdString()));
    return QString::fromStdString(resolvePreferredLocales(preferred));
}

// A null pointer is swapped for the English fallback here, because every accessor dereferences
// `m_localizations` unchecked.
L10n::L10n(std::shared_ptr<const GameLocalizations> localizations, QObject *parent)
    : QObject(parent),
      m_localizations(localizations ? std::move(localizations) : englishFallbackLocalizations())
{
}

QString L10n::languageTag() const
{
    return fromUtf8(m_localizations->languageTag());
}

QString L10n::text(const QString &key, const QVariantMap &values, const QVariant &count) const
{
    TextValues converted;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        converted.emplace(it.key().toStdString(), toTextValue(it.value()));
    // Stays empty when no usable count is given, which is distinct from a count of 0.
    std::optional<double> n;
    if (count.isValid() && !count.isNull()) {
        bool ok = false;
        const double number = count.toDouble(&ok);
        if (ok)
            n = number;
    }
    QString result = fromUtf8(m_localizations->text(key.toStdString(), converted, n));
    // A text of numbers and symbols only ("{size} · {difficulty}", both isolated) would be laid
    // out, and aligned, left to right: a right-to-left mark in front gives it the language's
    // direction.
    if (rtl() && !result.isEmpty() && !hasStrongLetter(result))
        result.prepend(QChar(0x200F));
    return result;
}

QString L10n::fitText(const QString &key, const QVariantMap &values, const QString &shortened,
                      const QFont &font, qreal width) const
{
    const QFontMetricsF metrics(font);
    QString whole = text(key, values);
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    const QString value = values.value(shortened).toString();
    QVariantMap cut = values;
    cut[shortened] = QString();
    // Width of everything except the shortened value. With a `width` of 100 and a rest of 60, the
    // first attempt elides the value to 40, then 39, and so on.
    const qreal rest = metrics.horizontalAdvance(text(key, cut));
    // The parts are shaped together: take a pixel more off until the whole fits.
    for (qreal room = width - rest; room > 0; room -= 1) {
        cut[shortened] = metrics.elidedText(value, Qt::ElideRight, room);
        whole = text(key, cut);
        if (metrics.horizontalAdvance(whole) <= width)
            return whole;
    }
    // Reached when the rest alone fills the width or no cut fitted. The value is dropped entirely,
    // and the text may still be wider than `width`.
    cut[shortened] = QString();
    return text(key, cut);
}

QString L10n::number(double n) const
{
    return fromUtf8(m_localizations->number(n));
}

QString L10n::percent(double fraction) const
{
    return fromUtf8(m_localizations->percent(fraction));
}

QString L10n::date(const QVariant &day) const
{
    QDate date
        = day.typeId() == QMetaType::QString ? QDate::fromString(day.toString(), Qt::ISODate) : day.toDate();
    if (!date.isValid())
        return QString();
    // The validity check above must come first: an invalid date has no year, month or day to
    // convert.
    const std::chrono::year_month_day ymd {std::chrono::year(date.year()),
                                           std::chrono::month(static_cast<unsigned>(date.month())),
                                           std::chrono::day(static_cast<unsigned>(date.day()))};
    return fromUtf8(m_localizations->date(ymd));
}

QString L10n::duration(double ms) const
{
    // QML numbers may be NaN or beyond a 64-bit count of milliseconds; neither may reach the cast.
    const double clamped = std::isnan(ms) ? 0.0 : std::clamp(ms, 0.0, 9.0e18);
    // The upper bound 9.0e18 lies just under 2^63 (about 9.22e18), so the cast stays in range. An
    // input of -5 gives 0, and infinity gives 9.0e18.
    return fromUtf8(m_localizations->duration(static_cast<std::int64_t>(clamped)));
}

QString L10n::size(int width, int height) const
{
    return fromUtf8(m_localizations->size(width, height));
}

QString L10n::picture(const QString &id, const QString &fallback) const
{
    return fromUtf8(m_localizations->picture(id.toStdString(), fallback.toStdString()));
}

QString L10n::tagLabel(const QString &tag) const
{
    return fromUtf8(m_localizations->tagLabel(tag.toStdString()));
}

// Starts with English texts, so `m_current` is never null and the getters need no check before the
// first setLocale().
LocalizationContext::LocalizationContext(GameDelegate delegate, QObject *parent)
    : QObject(parent), m_delegate(std::move(delegate)), m_current(new L10n({}, this))
{
}

QFuture<void> LocalizationContext::setLocale(const QString &localeTag)
{
    // Counted before loading, and for immediate results too, so that switching to English also
    // outdates a translation still being read.
    const quint64 request = ++m_request;
    const QString tag = localeTag.isEmpty() ? GameDelegate::systemLanguageTag() : localeTag;
    QFuture<std::shared_ptr<const GameLocalizations>> loading = m_delegate.load(tag);
    if (loading.isFinished()) {
        apply(loading.result());
        return QtFuture::makeReadyFuture();
    }
    // Becomes null if the context is destroyed before the load ends; the continuation then does
    // nothing.
    QPointer<LocalizationContext> self(this);
    return thenOn(this, loading, [self, request](std::shared_ptr<const GameLocalizations> localizations) {
        // A language chosen meanwhile wins.
        if (self && self->m_request == request)
            self->apply(std::move(localizations));
    });
}

void LocalizationContext::apply(std::shared_ptr<const GameLocalizations> localizations)
{
    // Compares object identity, not language: the same shared object causes no signal, while a
    // separately loaded one replaces the current texts even if its tag is equal.
    if (&m_current->localizations() == localizations.get())
        return;
    L10n *previous = m_current;
    m_current = new L10n(std::move(localizations), this);
    Q_EMIT languageChanged();
    // Deleted only after the signal, and from the event loop, because bindings still hold the old
    // object while they are re-evaluated.
    previous->deleteLater();
}

} // namespace cellora
