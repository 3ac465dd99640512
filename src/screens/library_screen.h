// The library's state beside LibraryScreen.qml: the query, the sections below the header as a
// list model (so rows and their tiles are created only when scrolled into view), the header's
// values, the recovery notice, the floating language button and pull-to-refresh.
#pragma once

#include "catalogue/catalogue_source.h"
#include "screens/library_sections.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace cellora {

class AppScope;
class L10n;

// The sections as QML sees them. Updates replace only the rows that changed, so the list keeps
// its scroll position and the tiles of unchanged rows stay.
class LibrarySectionsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The library's state owns its sections")

public:
    // detailValues: the resume banner's values for "common.resume" (title, percent), so that it
    // can shorten the title and keep the percent in view.
    enum Role { KindRole = Qt::UserRole + 1, TitleRole, CountRole, DetailRole, PictureIdsRole, DetailValuesRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setSections(std::vector<LibrarySection> sections);
    // The texts follow a new language or new progress; the sections stay.
    void setTexts(L10n *l10n, CataloguePtr catalogue, std::optional<ResumeChoice> resume);

    const std::vector<LibrarySection> &sections() const { return m_sections; }

private:
    QString title(const LibrarySection &section) const;
    QString detail(const LibrarySection &section) const;
    QVariantMap detailValues(const LibrarySection &section) const;

    std::vector<LibrarySection> m_sections;
    QPointer<L10n> m_l10n;
    CataloguePtr m_catalogue;
    std::optional<ResumeChoice> m_resume;
};

class LibraryState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(cellora::AppScope *scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY columnsChanged)
    Q_PROPERTY(int columns READ columns NOTIFY columnsChanged)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(cellora::LibrarySectionsModel *sections READ sections CONSTANT)
    // {tag, label} of each trending tag, most used first.
    Q_PROPERTY(QVariantList trendingTags READ trendingTags NOTIFY catalogueChanged)
    Q_PROPERTY(int totalStars READ totalStars NOTIFY progressChanged)
    Q_PROPERTY(int streak READ streak NOTIFY progressChanged)
    Q_PROPERTY(bool showRecovered READ showRecovered NOTIFY showRecoveredChanged)
    Q_PROPERTY(bool catalogueReady READ catalogueReady NOTIFY catalogueChanged)
    Q_PROPERTY(bool catalogueFailed READ catalogueFailed NOTIFY catalogueChanged)
    Q_PROPERTY(bool pinnedLanguage READ pinnedLanguage NOTIFY pinnedLanguageChanged)
    // The language button floats above the screen instead of sitting in the header.
    Q_PROPERTY(bool languageFloats READ languageFloats NOTIFY languageFloatsChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    explicit LibraryState(QObject *parent = nullptr);

    AppScope *scope() const { return m_scope; }
    void setScope(AppScope *scope);
    qreal width() const { return m_width; }
    void setWidth(qreal width);
    int columns() const { return libraryResultColumns(m_width); }
    QString query() const { return m_query; }
    LibrarySectionsModel *sections() { return &m_sections; }
    QVariantList trendingTags() const;
    int totalStars() const { return m_totalStars; }
    int streak() const { return m_streak; }
    bool showRecovered() const { return m_showRecovered; }
    bool catalogueReady() const;
    bool catalogueFailed() const;
    bool pinnedLanguage() const { return m_pinnedLanguage; }
    bool languageFloats() const { return !catalogueReady() || m_pinnedLanguage; }
    bool refreshing() const { return m_refreshing; }

    // Does nothing when text is the query; the field then shows the query (see queryChanged).
    Q_INVOKABLE void setQuery(const QString &text);
    Q_INVOKABLE bool tagSelected(const QString &fieldText, const QString &tag) const;
    Q_INVOKABLE void tapTag(const QString &fieldText, const QString &tag);
    // The "OK" of the recovery notice: it stays away while this screen lives.
    Q_INVOKABLE void dismissRecovery();
    Q_INVOKABLE void updatePinned(int scrollPositions, qreal offset, qreal topInset);
    // The retry of the load problem: the catalogue holder loads again.
    Q_INVOKABLE void retry();
    // Refreshes the catalogue from the content server; refreshFailed() when that fails.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void scopeChanged();
    void columnsChanged();
    void queryChanged();
    void catalogueChanged();
    void progressChanged();
    void showRecoveredChanged();
    void pinnedLanguageChanged();
    void languageFloatsChanged();
    void refreshingChanged();
    void refreshFailed();

private:
    void rebuild();
    void updateTexts();
    void updateRecovered();
    void setRefreshing(bool refreshing);

    QPointer<AppScope> m_scope;
    qreal m_width = 0;
    QString m_query;
    LibrarySectionsModel m_sections;
    int m_totalStars = 0;
    int m_streak = 0;
    bool m_showRecovered = false;
    bool m_recoveryDismissed = false;
    bool m_pinnedLanguage = false;
    bool m_refreshing = false;
    std::optional<ResumeChoice> m_resume;
};

} // namespace cellora
