/*
 * Supplies the library's list of sections and the state around it. LibraryState listens to the
 * scope's catalogue, progress, locale and storage. Changes to the catalogue, progress, language,
 * query or column count all lead to rebuild, which computes the sections anew and hands them to
 * LibrarySectionsModel. That model keeps the sections and makes their texts when a role is read,
 * so setTexts must run before setSections for new rows to be read with current texts. The setters
 * return early when nothing changed, which spares the view needless work.
 */
#include "screens/library_screen.h"

#include "app/app_scope.h"
#include "catalogue/futures.h"
#include "l10n/localization_context.h"

namespace cellora {

namespace {

QString fromUtf8(const std::string &text)
{
    return QString::fromStdString(text);
}

// Having no default lets the compiler warn when a new kind is missing here; the empty string after
// the switch covers a value outside the enum.
QString kindName(LibrarySection::Kind kind)
{
    switch (kind) {
    case LibrarySection::Kind::Resume:
        return QStringLiteral("resume");
    case LibrarySection::Kind::Row:
        return QStringLiteral("row");
    case LibrarySection::Kind::Results:
        return QStringLiteral("results");
    case LibrarySection::Kind::NoResults:
        return QStringLiteral("noResults");
    }
    return {};
}

} // namespace

int LibrarySectionsModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_sections.size());
}

QVariant LibrarySectionsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const LibrarySection &section = m_sections[static_cast<std::size_t>(index.row())];
    switch (role) {
    case KindRole:
        return kindName(section.kind);
    case TitleRole:
        return title(section);
    case CountRole:
        // The count is formatted by the language object, so it is empty until setTexts has
        // supplied one.
        return m_l10n ? m_l10n->number(static_cast<double>(section.ids.size())) : QString();
    case DetailRole:
        return detail(section);
    case DetailValuesRole:
        return detailValues(section);
    case PictureIdsRole: {
        QStringList ids;
        ids.reserve(static_cast<qsizetype>(section.ids.size()));
        for (const std::string &id : section.ids)
            ids.append(fromUtf8(id));
        return ids;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> LibrarySectionsModel::roleNames() const
{
    return {{KindRole, "kind"},
            {TitleRole, "title"},
            {CountRole, "count"},
            {DetailRole, "detail"},
            {PictureIdsRole, "pictureIds"},
            {DetailValuesRole, "detailValues"}};
}

QString LibrarySectionsModel::title(const LibrarySection &section) const
{
    if (!m_l10n)
        return {};
    switch (section.kind) {
    case LibrarySection::Kind::Resume:
        return m_l10n->text(QStringLiteral("library_screen.resume_your_painting"));
    case LibrarySection::Kind::Row:
        // A row without its own title key is titled by its category's tag label.
        return section.titleKey.empty() ? m_l10n->tagLabel(fromUtf8(section.category))
                                        : m_l10n->text(fromUtf8(section.titleKey));
    case LibrarySection::Kind::Results:
        return {};
    case LibrarySection::Kind::NoResults:
        return {}; // the query is the screen's; the view inserts it
    }
    return {};
}

QVariantMap LibrarySectionsModel::detailValues(const LibrarySection &section) const
{
    // The banner's picture and percent come from m_resume and not from the section, so both must
    // have been set through setTexts. An id the catalogue does not have also gives an empty map,
    // which detail turns into an empty line.
    if (section.kind != LibrarySection::Kind::Resume || !m_l10n || !m_catalogue || !m_resume)
        return {};
    const PictureMeta *meta = m_catalogue->find(m_resume->id);
    if (!meta)
        return {};
    const QString id = fromUtf8(meta->id);
    return {{QStringLiteral("title"), m_l10n->picture(id, fromUtf8(meta->title))},
            {QStringLiteral("percent"), m_l10n->percent(m_resume->fraction)}};
}

QString LibrarySectionsModel::detail(const LibrarySection &section) const
{
    const QVariantMap values = detailValues(section);
    // Values that are not empty prove that m_l10n is set, since detailValues checks it first; that
    // is why it is used here without a check.
    return values.isEmpty() ? QString() : m_l10n->text(QStringLiteral("common.resume"), values);
}

void LibrarySectionsModel::setSections(std::vector<LibrarySection> sections)
{
    // Only the rows between the unchanged beginning and end are replaced.
    std::size_t prefix = 0;
    // Counts the equal rows at the start. For old A B C and new A X C this stops at 1.
    while (prefix < m_sections.size() && prefix < sections.size() && m_sections[prefix] == sections[prefix])
        ++prefix;
    std::size_t suffix = 0;
    // Counts equal rows from the end, without reaching into the prefix. With old A and new A A the
    // prefix is 1 and no old row is left, so the suffix stays 0 and one row is inserted at 1;
    // without the limit the same A would count twice and oldEnd would fall below first.
    while (suffix < m_sections.size() - prefix && suffix < sections.size() - prefix
           && m_sections[m_sections.size() - 1 - suffix] == sections[sections.size() - 1 - suffix])
        ++suffix;
    // The changed rows are half-open ranges from first to oldEnd and newEnd. For A B C becoming A
    // X C both ends are 2, so row 1 is removed and a new row 1 inserted.
    const int oldEnd = static_cast<int>(m_sections.size() - suffix);
    const int newEnd = static_cast<int>(sections.size() - suffix);
    const int first = static_cast<int>(prefix);
    // Qt's row calls take an inclusive last row, so an empty range must be skipped. The vector has
    // to change between the begin and end calls, or views would see a wrong row count.
    if (oldEnd > first) {
        beginRemoveRows({}, first, oldEnd - 1);
        m_sections.erase(m_sections.begin() + first, m_sections.begin() + oldEnd);
        endRemoveRows();
    }
    if (newEnd > first) {
        beginInsertRows({}, first, newEnd - 1);
        m_sections.insert(m_sections.begin() + first, sections.begin() + first, sections.begin() + newEnd);
        endInsertRows();
    }
}

void LibrarySectionsModel::setTexts(L10n *l10n, CataloguePtr catalogue, std::optional<ResumeChoice> resume)
{
    // Equal has_value on both sides is tested first, so the dereferences happen only when both
    // hold a choice. A fraction going from 0.40 to 0.41 counts as a change and renews the banner's
    // percent.
    const bool sameResume = m_resume.has_value() == resume.has_value()
                            && (!resume || (m_resume->id == resume->id && m_resume->fraction == resume->fraction));
    if (m_l10n == l10n && m_catalogue == catalogue && sameResume)
        return;
    m_l10n = l10n;
    m_catalogue = std::move(catalogue);
    m_resume = std::move(resume);
    // The kind and picture ids depend on the sections alone and are left out. An empty list has no
    // last row to name, hence the check.
    if (!m_sections.empty())
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {TitleRole, CountRole, DetailRole, DetailValuesRole});
}

LibraryState::LibraryState(QObject *parent) : QObject(parent) { }

void LibraryState::setScope(AppScope *scope)
{
    if (m_scope == scope)
        return;
    if (m_scope)
        m_scope->disconnect(this);
    m_scope = scope;
    if (m_scope) {
        connect(m_scope->catalogue(), &CatalogueProvider::changed, this, [this] {
            Q_EMIT catalogueChanged();
            // languageFloats depends on catalogueReady, so it must be announced along with the
            // catalogue.
            Q_EMIT languageFloatsChanged();
            rebuild();
        });
        connect(m_scope->progress(), &ProgressStore::changed, this, &LibraryState::rebuild);
        connect(m_scope->locale(), &AppLocale::changed, this, [this] {
            Q_EMIT catalogueChanged(); // the tags' labels
            rebuild();
        });
        connect(m_scope->storage(), &AppStorage::lastErrorChanged, this, &LibraryState::updateRecovered);
    }
    Q_EMIT scopeChanged();
    Q_EMIT catalogueChanged();
    Q_EMIT languageFloatsChanged();
    updateRecovered();
    rebuild();
}

void LibraryState::setWidth(qreal width)
{
    if (qFuzzyCompare(m_width, width))
        return;
    const int before = columns();
    // The exact width is stored even when the column count stays the same, but only a new count
    // rebuilds the sections, so dragging a window edge does not rebuild at every pixel.
    m_width = width;
    if (columns() == before)
        return;
    Q_EMIT columnsChanged();
    rebuild();
}

QVariantList LibraryState::trendingTags() const
{
    QVariantList tags;
    if (!m_scope || !m_scope->catalogue()->value())
        return tags;
    L10n *l10n = m_scope->locale()->l10n();
    for (const std::string &tag : m_scope->catalogue()->value()->trendingTags()) {
        const QString raw = fromUtf8(tag);
        tags.append(QVariantMap{{QStringLiteral("tag"), raw}, {QStringLiteral("label"), l10n->tagLabel(raw)}});
    }
    return tags;
}

void LibraryState::setQuery(const QString &text)
{
    if (text == m_query)
        return;
    m_query = text;
    Q_EMIT queryChanged();
    rebuild();
}

bool LibraryState::tagSelected(const QString &fieldText, const QString &tag) const
{
    return trendingTagSelected(fieldText.toStdString(), tag.toStdString());
}

void LibraryState::tapTag(const QString &fieldText, const QString &tag)
{
    setQuery(fromUtf8(trendingTagTapQuery(fieldText.toStdString(), tag.toStdString())));
}

void LibraryState::dismissRecovery()
{
    // Set even when no notice is showing, so that a later storage error cannot bring one up.
    m_recoveryDismissed = true;
    if (m_showRecovered) {
        m_showRecovered = false;
        Q_EMIT showRecoveredChanged();
    }
}

void LibraryState::updateRecovered()
{
    // This only ever turns the notice on; dismissRecovery turns it off.
    if (!m_scope || m_recoveryDismissed || m_showRecovered || !m_scope->storage()->recovered())
        return;
    m_showRecovered = true;
    Q_EMIT showRecoveredChanged();
}

void LibraryState::updatePinned(int scrollPositions, qreal offset, qreal topInset)
{
    const bool pinned = languageButtonPinned(scrollPositions, offset, topInset);
    if (pinned == m_pinnedLanguage)
        return;
    m_pinnedLanguage = pinned;
    Q_EMIT pinnedLanguageChanged();
    Q_EMIT languageFloatsChanged();
}

bool LibraryState::catalogueReady() const
{
    return m_scope && m_scope->catalogue()->status() == AsyncStatus::Ready;
}

bool LibraryState::catalogueFailed() const
{
    return m_scope && m_scope->catalogue()->status() == AsyncStatus::Failed;
}

void LibraryState::retry()
{
    if (m_scope)
        m_scope->catalogue()->reload();
}

void LibraryState::rebuild()
{
    if (!m_scope)
        return;
    const ProgressState &progress = m_scope->progress()->state();
    const int stars = static_cast<int>(progress.totalStars());
    const int streak = static_cast<int>(progress.streak);
    // The totals are updated before the catalogue is looked at, so the header has them while the
    // catalogue is still loading.
    if (stars != m_totalStars || streak != m_streak) {
        m_totalStars = stars;
        m_streak = streak;
        Q_EMIT progressChanged();
    }
    const CataloguePtr catalogue = m_scope->catalogue()->value();
    L10n *l10n = m_scope->locale()->l10n();
    if (!catalogue) {
        m_sections.setSections({});
        return;
    }
    const GameLocalizations &texts = l10n->localizations();
    // These three lambdas hold texts by reference and must not be kept longer than it lives. They
    // let the search use the words of the current language.
    const auto tagLabel = [&texts](std::string_view tag) { return texts.tagLabel(tag); };
    const auto pictureTitle = [&texts](std::string_view id, std::string_view title) {
        return texts.picture(id, title);
    };
    const auto difficultyLabel = [&texts](std::string_view difficulty) {
        return texts.text("difficulty." + std::string(difficulty));
    };
    auto resume = resumeChoice(*catalogue, progress);
    m_sections.setTexts(l10n, catalogue, resume);
    m_sections.setSections(librarySections(*catalogue, progress, m_query.toStdString(), columns(), tagLabel,
                                           pictureTitle, difficultyLabel));
}

void LibraryState::setRefreshing(bool refreshing)
{
    if (refreshing == m_refreshing)
        return;
    m_refreshing = refreshing;
    Q_EMIT refreshingChanged();
}

void LibraryState::refresh()
{
    // A second pull during a running refresh is ignored; each way out of the callbacks below sets
    // the flag back to false, or refreshing would stay blocked.
    if (!m_scope || m_refreshing)
        return;
    setRefreshing(true);
    CatalogueSource &source = m_scope->catalogueSource()->source();
    CatalogueProvider *catalogue = m_scope->catalogue();
    whenFinished(source.refreshCatalogue(), this, [this, &source, catalogue](QFuture<CataloguePtr> refreshed) {
        std::exception_ptr error;
        if (!resultOf(refreshed, &error)) {
            setRefreshing(false);
            Q_EMIT refreshFailed();
            return;
        }
        // The holder loads the catalogue again; its value is what this load gives.
        catalogue->reload();
        // The catalogue from this load is not used here: its end stops the refreshing state and
        // its failure is reported, while the sections are rebuilt through the holder's changed
        // signal.
        whenFinished(source.loadCatalogue(), this, [this](QFuture<CataloguePtr> loaded) {
            std::exception_ptr failure;
            const bool ok = resultOf(loaded, &failure).has_value();
            setRefreshing(false);
            if (!ok)
                Q_EMIT refreshFailed();
        });
    });
}

} // namespace cellora
