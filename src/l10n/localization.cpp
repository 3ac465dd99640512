/*
 * Turns catalogue entries and raw values into display text for one language. The constructor
 * settles the ICU locales and formatters once, and the const methods then only read them, apart
 * from the date pattern, which is filled in at the first date. A text lookup goes from the active
 * catalogue to the English one, picks a plural form if there are several, and then fills
 * placeholders, passing numbers through the number formatter and strings through the isolating
 * function. The factory functions at the end share one object per built-in English tag and build a
 * new one for each translation that passes its checks.
 */
#include "l10n/localization.h"

#include "l10n/catalog.h"
#include "l10n/locale.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/measunit.h>
#include <unicode/numberformatter.h>
#include <unicode/numfmt.h>
#include <unicode/plurrule.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace cellora {

namespace {

// Either opening character needs one kPopIsolate after the value in the same string, or the
// isolate would run on over the text that follows.
constexpr char kLeftToRightIsolate[] = "\u2066";
constexpr char kFirstStrongIsolate[] = "\u2068";
constexpr char kPopIsolate[] = "\u2069";

std::string toUtf8(const icu::UnicodeString &text)
{
    std::string result;
    text.toUTF8String(result);
    return result;
}

bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '_';
}

// The range includes the isolate characters this code adds itself, so text that is isolated twice
// ends up with one wrapper, not two nested ones.
bool isBidiControl(UChar32 c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069);
}

// Digits of any script, white space and . , : × % ٪ ٫ ٬ + -: text that reads the same in
// either direction when kept left-to-right.
bool isNumericChar(UChar32 c)
{
    // The N mask takes in letter-like and other numbers as well as decimal digits, so "½" counts
    // as numeric too.
    if ((U_GET_GC_MASK(c) & U_GC_N_MASK) != 0 || u_isUWhiteSpace(c))
        return true;
    switch (c) {
    case '.':
    case ',':
    case ':':
    case 0x00D7:
    case '%':
    case 0x066A:
    case 0x066B:
    case 0x066C:
    case '+':
    case '-':
        return true;
    default:
        return false;
    }
}

using LocaleList = std::vector<std::string>;

LocaleList availableLocales(const icu::Locale *locales, std::int32_t count)
{
    LocaleList names;
    for (std::int32_t i = 0; i < count; ++i)
        names.emplace_back(locales[i].getName());
    // verifiedLocale() looks names up by binary search, which needs this order.
    std::sort(names.begin(), names.end());
    return names;
}

const LocaleList &numberLocales()
{
    static const LocaleList locales = [] {
        std::int32_t count = 0;
        const icu::Locale *list = icu::NumberFormat::getAvailableLocales(count);
        return availableLocales(list, count);
    }();
    return locales;
}

const LocaleList &dateLocales()
{
    static const LocaleList locales = [] {
        std::int32_t count = 0;
        const icu::Locale *list = icu::DateFormat::getAvailableLocales(count);
        return availableLocales(list, count);
    }();
    return locales;
}

// The tag as a locale id with data in `available`: itself, its canonical form, its language, or
// "en".
std::string verifiedLocale(const std::string &tag, const LocaleList &available)
{
    const auto has = [&available](const std::string &name) {
        return std::binary_search(available.begin(), available.end(), name);
    };
    // ICU ids join their parts with "_", and the search is case-sensitive. A tag such as "zh_tw"
    // therefore misses here as written and gets its second chance as "zh_Hant_TW", its canonical
    // form.
    std::string id = tag;
    std::replace(id.begin(), id.end(), '-', '_');
    if (has(id))
        return id;
    std::string canonical = normalizeLocale(tag);
    std::replace(canonical.begin(), canonical.end(), '-', '_');
    if (has(canonical))
        return canonical;
    const std::string language = languageSubtag(tag);
    if (has(language))
        return language;
    return "en";
}

std::shared_ptr<const nlohmann::json> sharedEnglish()
{
    // The catalogue belongs to englishCatalog(), so the deleter does nothing. The pointer only
    // lets the built-in catalogue be held in the same way as a decoded translation, which is
    // really owned.
    static const auto english
        = std::shared_ptr<const nlohmann::json>(&englishCatalog(), [](const nlohmann::json *) {});
    return english;
}

std::shared_ptr<const nlohmann::json> sharedEnglishUs()
{
    static const auto english
        = std::shared_ptr<const nlohmann::json>(&englishUsCatalog(), [](const nlohmann::json *) {});
    return english;
}

} // namespace

// Holds the ICU objects so that the header needs no ICU types. The constructor fills everything
// but the date pattern.
struct GameLocalizations::Formatters
{
    std::unique_ptr<icu::PluralRules> plural;
    icu::number::LocalizedNumberFormatter number;
    icu::number::LocalizedNumberFormatter percent;
    icu::number::LocalizedNumberFormatter twoDigits;
    icu::Locale dateLocale;
    // Only the daily screen shows a date, and the pattern generator costs several milliseconds,
    // so the pattern is worked out at the first date.
    std::once_flag datePatternWorkedOut;
    icu::UnicodeString datePattern;

    const icu::UnicodeString &pattern()
    {
        // The localisations are shared, so first dates may be asked for at the same time: one
        // caller works the pattern out and the others wait for it. A failure is settled here too,
        // since the block is not run again.
        std::call_once(datePatternWorkedOut, [this] {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::DateTimePatternGenerator> generator(
                icu::DateTimePatternGenerator::createInstance(dateLocale, status));
            if (U_SUCCESS(status))
                datePattern = generator->getBestPattern(icu::UnicodeString(u"yMMMMEEEEd"), status);
            // The fallback has English order and punctuation, but the weekday and month names
            // still come from dateLocale when the date is formatted.
            if (U_FAILURE(status) || datePattern.isEmpty())
                datePattern = icu::UnicodeString(u"EEEE, MMMM d, y");
        });
        return datePattern;
    }
};

GameLocalizations::GameLocalizations() : GameLocalizations("en", sharedEnglish()) { }

// A null catalogue is replaced by the English one while the tag stays as given. Both locale ids
// are worked out from m_languageTag, so that member must stay declared before them.
GameLocalizations::GameLocalizations(std::string languageTag,
                                     std::shared_ptr<const nlohmann::json> activeCatalogue)
    : m_languageTag(std::move(languageTag)),
      m_activeCatalogue(activeCatalogue ? std::move(activeCatalogue) : sharedEnglish()),
      m_formatLocale(verifiedLocale(m_languageTag, numberLocales())),
      m_dateLocale(verifiedLocale(m_languageTag, dateLocales())), m_formatters(std::make_unique<Formatters>())
{
    using namespace icu::number;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale pluralLocale = icu::Locale::forLanguageTag(m_languageTag, status);
    if (U_SUCCESS(status))
        m_formatters->plural.reset(icu::PluralRules::forLocale(pluralLocale, status));
    if (U_FAILURE(status) || !m_formatters->plural) {
        // ICU calls return at once when the status already holds a failure, so it must be cleared
        // before English rules are tried.
        status = U_ZERO_ERROR;
        m_formatters->plural.reset(icu::PluralRules::forLocale(icu::Locale::getEnglish(), status));
    }

    const icu::Locale formatLocale(m_formatLocale.c_str());
    m_formatters->number = NumberFormatter::withLocale(formatLocale);
    // The locale's percent pattern has no fraction digits.
    m_formatters->percent = NumberFormatter::withLocale(formatLocale)
                                .unit(icu::MeasureUnit::getPercent())
                                .scale(Scale::powerOfTen(2))
                                .precision(Precision::integer());
    // Two digits are a minimum, not a limit: 5 gives "05" and 125 stays "125". Grouping is off so
    // that 1234 minutes get no separator.
    m_formatters->twoDigits = NumberFormatter::withLocale(formatLocale)
                                  .grouping(UNumberGroupingStrategy::UNUM_GROUPING_OFF)
                                  .integerWidth(IntegerWidth::zeroFillTo(2))
                                  .precision(Precision::integer());

    // Day keys are Gregorian dates; the date is shown in the locale's own calendar (Thai counts
    // the years of the Buddhist era), which is the Gregorian one for every other language.
    m_formatters->dateLocale = icu::Locale(m_dateLocale.c_str());
}

// Defined here because destroying the unique_ptr needs the complete Formatters type.
GameLocalizations::~GameLocalizations() = default;

const nlohmann::json &GameLocalizations::englishCatalogue() const
{
    return englishCatalog();
}

std::string GameLocalizations::text(std::string_view key, const TextValues &values,
                                    std::optional<double> count) const
{
    const nlohmann::json *entry = nullptr;
    // English is consulted only when the active catalogue lacks the key.
    if (const auto found = m_activeCatalogue->find(key); found != m_activeCatalogue->end())
        entry = &*found;
    else if (const auto english = englishCatalog().find(key); english != englishCatalog().end())
        entry = &*english;
    const nlohmann::json *text = nullptr;
    if (entry && entry->is_object()) {
        if (const auto found = entry->find("text"); found != entry->end())
            text = &*found;
    }
    if (text && text->is_object()) {
        // An explicit count wins over values["count"], and a "count" given as a string leaves n at
        // 0.
        double n = 0;
        if (count) {
            n = *count;
        } else if (const auto value = values.find("count"); value != values.end()) {
            if (const double *number = std::get_if<double>(&value->second))
                n = *number;
        }
        // In English, 1 selects "one" and 3 selects "other". A category the text does not carry
        // falls back to its "other" form.
        const std::string category = toUtf8(m_formatters->plural->select(n));
        auto form = text->find(category);
        if (form == text->end())
            form = text->find("other");
        text = form == text->end() ? nullptr : &*form;
    }
    if (!text || !text->is_string())
        return std::string(key);

    const std::string &source = text->get_ref<const std::string &>();
    std::string result;
    result.reserve(source.size());
    // Marks the end of the source already written to the result. For "Hi {name}!" the brace is at
    // 3 and the scan stops at 8, so "Hi " and the value are appended, copied becomes 9, and the
    // tail "!" follows after the loop.
    std::size_t copied = 0;
    for (std::size_t open = source.find('{'); open != std::string::npos; open = source.find('{', open + 1)) {
        std::size_t end = open + 1;
        if (end < source.size() && isNameStart(source[end])) {
            while (end < source.size() && isNameChar(source[end]))
                ++end;
        }
        // Leaves "{}", "{1}" and an unclosed "{name" as plain text. The search resumes just after
        // this brace, so in "{{name}" the second brace still opens a placeholder.
        if (end == open + 1 || end >= source.size() || source[end] != '}')
            continue;
        // A placeholder without a value stays as written.
        const auto value = values.find(std::string_view(source).substr(open + 1, end - open - 1));
        if (value == values.end())
            continue;
        result.append(source, copied, open - copied);
        if (const double *number = std::get_if<double>(&value->second))
            result += kLeftToRightIsolate + this->number(*number) + kPopIsolate;
        else
            result += isolateText(std::get<std::string>(value->second));
        copied = end + 1;
        // The search goes on in the source, not in the result, so braces inside an inserted value
        // are never expanded.
        open = end;
    }
    result.append(source, copied, std::string::npos);
    return result;
}

std::string GameLocalizations::number(double n) const
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = m_formatters->number.formatDouble(n, status).toString(status);
    return U_SUCCESS(status) ? toUtf8(text) : std::string();
}

// The formatter multiplies by 100 and rounds to a whole number: 0.126 gives 13, and 0.996 already
// shows as 100.
std::string GameLocalizations::percent(double fraction) const
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = m_formatters->percent.formatDouble(fraction, status).toString(status);
    return U_SUCCESS(status) ? toUtf8(text) : std::string();
}

std::string GameLocalizations::date(std::chrono::year_month_day day) const
{
    // Days since 1970-01-01 times the milliseconds in a day: 1970-01-02 gives 86400000. A day past
    // the end of its month runs on into the next, so 30 February 2023 becomes 2 March.
    const auto days = std::chrono::sys_days(day).time_since_epoch().count();
    const UDate when = static_cast<UDate>(days) * 86400000.0;
    UErrorCode status = U_ZERO_ERROR;
    // The format is made anew for each call, and only its pattern is kept. It takes ownership of
    // the time zone given to it below.
    icu::SimpleDateFormat format(m_formatters->pattern(), m_formatters->dateLocale, status);
    if (U_FAILURE(status))
        return std::string();
    // The day is a calendar date: formatting midnight in UTC never shifts it.
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
    icu::UnicodeString text;
    format.format(when, text);
    return toUtf8(text);
}

std::string GameLocalizations::duration(std::int64_t ms) const
{
    // Negative times count as 0 and part seconds are dropped: 125999 ms is 125 s, shown as 02:05
    // in the language's digits. Hours are not split off, so the minutes run past 59.
    const std::int64_t seconds = std::max<std::int64_t>(ms, 0) / 1000;
    const auto twoDigits = [this](std::int64_t value) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString text = m_formatters->twoDigits.formatInt(value, status).toString(status);
        return U_SUCCESS(status) ? toUtf8(text) : std::string();
    };
    return kLeftToRightIsolate + twoDigits(seconds / 60) + ":" + twoDigits(seconds % 60) + kPopIsolate;
}

std::string GameLocalizations::size(std::int64_t width, std::int64_t height) const
{
    return kLeftToRightIsolate + number(static_cast<double>(width)) + " × "
        + number(static_cast<double>(height)) + kPopIsolate;
}

std::string GameLocalizations::picture(std::string_view id, std::string_view fallback) const
{
    const std::string key = "picture." + std::string(id);
    // The English catalogue decides whether the id is known; a key found only in a translation
    // still gives the fallback.
    return englishCatalog().contains(key) ? text(key) : std::string(fallback);
}

std::string GameLocalizations::tagLabel(std::string_view tag) const
{
    const std::string key = "tag." + std::string(tag);
    return englishCatalog().contains(key) ? text(key) : std::string(tag);
}

bool GameLocalizations::rtl() const
{
    // Only the first subtag counts, so a region makes no difference. A failed translation carries
    // the tag "en" and so reads left to right.
    const std::string language = languageSubtag(m_languageTag);
    return language == "ar" || language == "he" || language == "fa" || language == "ur";
}

std::string isolateText(std::string_view text)
{
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::string cleared;
    cleared.reserve(text.size());
    bool numeric = true;
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c;
        // Moves i past one character and makes c negative for a malformed sequence, so start to i
        // are the bytes it took up.
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && isBidiControl(c))
            continue;
        // Malformed UTF-8 is kept as it came; it is not a digit.
        numeric = numeric && c >= 0 && isNumericChar(c);
        cleared.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    // Empty text, or text made only of control characters, would otherwise pass as numeric; it
    // gets an empty first-strong isolate.
    numeric = numeric && !cleared.empty();
    return (numeric ? kLeftToRightIsolate : kFirstStrongIsolate) + cleared + kPopIsolate;
}

std::shared_ptr<const GameLocalizations> englishFallbackLocalizations()
{
    static const auto english = std::make_shared<const GameLocalizations>();
    return english;
}

std::shared_ptr<const GameLocalizations> builtInLocalizations(std::string_view tag)
{
    if (tag == "en")
        return englishFallbackLocalizations();
    if (tag == "en-GB") {
        // The catalogue is the same as for "en", but the tag differs, so numbers and dates follow
        // the en-GB locale.
        static const auto british = std::make_shared<const GameLocalizations>("en-GB", sharedEnglish());
        return british;
    }
    if (tag == "en-US") {
        static const auto american = std::make_shared<const GameLocalizations>("en-US", sharedEnglishUs());
        return american;
    }
    return nullptr;
}

std::string catalogAssetPath(std::string_view tag)
{
    return "assets/l10n/" + std::string(tag) + ".json";
}

std::shared_ptr<const GameLocalizations> localizationsFromAsset(const std::string &tag,
                                                                std::optional<std::string_view> bytes)
{
    if (bytes) {
        // The catalogue is moved into the new object only after both checks pass. Otherwise the
        // shared English object is returned, and callers can tell by its languageTag() being "en"
        // and not the tag they asked for.
        if (std::optional<nlohmann::json> catalog = decodeCatalog(*bytes);
            catalog && validCatalog(*catalog, tag))
            return std::make_shared<const GameLocalizations>(
                tag, std::make_shared<const nlohmann::json>(std::move(*catalog)));
    }
    return englishFallbackLocalizations();
}

} // namespace cellora
