/*
 * Keeps the state of the print sheet: it renders a preview page for the chosen mode and sends that
 * same page to the host for printing. Opening, changing mode and retrying all go through
 * startPreview(), whose result arrives in previewDone(). A print asked for before the preview has
 * settled is parked in m_printWaiting and sent from there. m_generation tells current renders from
 * outdated ones, and m_busy blocks mode changes and retries until printDone().
 */
#include "widgets/print_options.h"

#include "app/app_scope.h"
#include "platform/platform_channel.h"
#include "render/picture_export.h"

namespace cellora {

namespace {

const QString kPrintingUnavailable = QStringLiteral("picture_print.printing_is_unavailable_please_try_again");
const QString kNotPrepared = QStringLiteral("picture_print.the_print_preview_could_not_be_prepared_please_try_again");

} // namespace

PrintOptions::PrintOptions(QObject *parent) : QObject(parent) { }

void PrintOptions::setScope(AppScope *scope)
{
    if (scope == m_scope)
        return;
    m_scope = scope;
    emit inputsChanged();
    follow();
}

void PrintOptions::setPictureId(const QString &id)
{
    if (id == m_pictureId)
        return;
    m_pictureId = id;
    emit inputsChanged();
    follow();
}

void PrintOptions::setFinished(bool finished)
{
    if (finished == m_finished)
        return;
    m_finished = finished;
    emit inputsChanged();
}

// The old entry is disconnected before the switch so that its changes cannot start a preview for
// the new picture.
void PrintOptions::follow()
{
    if (m_entry)
        disconnect(m_entry, nullptr, this, nullptr);
    m_entry = m_scope && !m_pictureId.isEmpty() ? m_scope->pictures()->entry(m_pictureId) : nullptr;
    if (m_entry) {
        // A sheet opened before its picture arrived renders as soon as it is there.
        connect(m_entry, &PictureEntry::changed, this, [this] {
            // Only an idle preview is started here, so further changes of the entry do not restart
            // a render that is running or done.
            if (m_shown && m_previewStatus == PreviewStatus::Idle && m_entry->status() != AsyncStatus::Loading)
                startPreview();
        });
    }
}

void PrintOptions::open()
{
    m_shown = true;
    m_mode = Mode::Numbered;
    m_error.clear();
    m_busy = false;
    m_printWaiting = false;
    startPreview();
}

void PrintOptions::close()
{
    m_shown = false;
    m_printWaiting = false;
    m_busy = false;
    // Makes a render still under way outdated, so its page is dropped when it arrives.
    ++m_generation;
    m_previewStatus = PreviewStatus::Idle;
    m_page = {};
    emit stateChanged();
}

void PrintOptions::chooseMode(Mode mode)
{
    if (m_busy || !m_shown)
        return;
    // The coloured page is refused until the picture is finished, whatever the caller offers.
    if (mode == Mode::Colour && !m_finished)
        return;
    m_error.clear();
    m_mode = mode;
    startPreview();
}

void PrintOptions::retryPreview()
{
    if (m_busy || !m_shown)
        return;
    m_error.clear();
    startPreview();
}

void PrintOptions::startPreview()
{
    // Each start takes a new number. If opening takes 1 and a mode change takes 2, the late page
    // of render 1 fails the comparison in previewDone() and cannot replace the page of render 2.
    const quint64 generation = ++m_generation;
    m_page = {};
    const PicturePtr picture = m_entry ? m_entry->picture() : nullptr;
    if (!picture) {
        // Waits for the picture unless its load has failed.
        if (!m_entry || m_entry->status() == AsyncStatus::Failed) {
            // Reported through previewDone() rather than set here, so that a waiting print is also
            // released, with an error.
            previewDone(generation, nullptr);
            return;
        }
        // Idle means waiting for the picture; the connection made in follow() calls this method
        // again once loading ends.
        m_previewStatus = PreviewStatus::Idle;
        emit stateChanged();
        return;
    }
    m_previewStatus = PreviewStatus::Rendering;
    emit stateChanged();
    renderPrintPage(picture, static_cast<PicturePrintMode>(m_mode), m_finished)
        .then(this, [this, generation](const PrintPage &page) { previewDone(generation, &page); })
        .onFailed(this, [this, generation] { previewDone(generation, nullptr); });
}

void PrintOptions::previewDone(quint64 generation, const PrintPage *page)
{
    if (generation != m_generation)
        return; // a render for another mode, or for a closed sheet
    m_previewStatus = page ? PreviewStatus::Ready : PreviewStatus::Failed;
    if (page)
        m_page = *page;
    emit stateChanged();
    // A failed preview also reaches send(), which turns it into an error and clears m_busy. The
    // flag is reset first so that one request sends one page.
    if (m_printWaiting) {
        m_printWaiting = false;
        send();
    }
}

void PrintOptions::print(const QVariant &anchor)
{
    if (m_busy || !m_shown)
        return;
    m_busy = true;
    m_error.clear();
    // Kept as a member because the send may happen later, from previewDone().
    m_anchor = anchor;
    emit stateChanged();
    // The page printed is the one the preview shows: wait for its render when it still runs.
    if (m_previewStatus == PreviewStatus::Rendering || m_previewStatus == PreviewStatus::Idle)
        m_printWaiting = true;
    else
        send();
}

void PrintOptions::printDone(const QString &errorKey)
{
    // An answer that comes after the sheet was closed changes nothing.
    if (!m_shown)
        return;
    m_busy = false;
    if (!errorKey.isEmpty() && m_scope)
        m_error = m_scope->locale()->l10n()->text(errorKey);
    emit stateChanged();
}

void PrintOptions::send()
{
    if (!m_shown)
        return;
    if (m_previewStatus != PreviewStatus::Ready || !m_scope || !m_entry || !m_entry->picture()) {
        printDone(kNotPrepared);
        return;
    }
    const PicturePtr picture = m_entry->picture();
    const QString title
        = m_scope->locale()->l10n()->picture(m_pictureId, QString::fromStdString(picture->title));
    // m_mode still matches the rendered page, because chooseMode() is refused while m_busy is set.
    const QVariantMap args = printImageArgs(m_page.png, title, m_pictureId, static_cast<PicturePrintMode>(m_mode),
                                            anchorFrom(m_anchor));
    // The handler for PlatformError has to come before the general one, which would otherwise take
    // host errors too and show the wrong message.
    m_scope->host()
        ->invoke(QLatin1String(platform::printImage), args)
        .then(this, [this](const QVariant &) { printDone(QString()); })
        .onFailed(this, [this](const PlatformError &) { printDone(kPrintingUnavailable); })
        .onFailed(this, [this] { printDone(kNotPrepared); });
}

} // namespace cellora
