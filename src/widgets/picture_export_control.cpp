/*
 * Exports one picture as a PNG through the host's share or save call and turns the host's answer
 * into a localized message. The scope and picture id together select the entry that is followed,
 * so readiness changes as that picture loads. An export goes from rendering to the host call to
 * the message, and the busy flag stays set from its start until success or either failure path
 * ends it.
 */
#include "widgets/picture_export_control.h"
#include "common/run_on.h"

#include "app/app_scope.h"
#include "platform/platform_channel.h"
#include "render/picture_export.h"

#include <QDir>

namespace cellora {

QString displayFolder(const QString &folder)
{
    const QString home = QDir::homePath();
    QString shown = QDir::cleanPath(folder);
    // The slash after the home path stops partial name matches: with home /home/a,
    // /home/a/Pictures becomes ~/Pictures, but /home/ab/x stays whole. A home of "/" is excluded
    // because /data would turn into ~data.
    if (!home.isEmpty() && home != QLatin1String("/") && (shown == home || shown.startsWith(home + QLatin1Char('/'))))
        shown = QLatin1Char('~') + shown.mid(home.size());
    return QDir::toNativeSeparators(shown);
}

ExportMessage exportMessage(bool share, const QVariant &answer, const QString &savedFolder, bool clipboard)
{
    // The type is checked as well because toBool() alone would also accept a non-zero number or a
    // string such as "true".
    if (answer.typeId() != QMetaType::Bool || !answer.toBool())
        return {};
    if (share)
        return clipboard ? ExportMessage {QStringLiteral("picture_export.picture_copied_you_can_paste_it_now"), {}}
                         : ExportMessage {};
    if (savedFolder.isEmpty())
        return {QStringLiteral("picture_export.picture_saved"), {}};
    return {QStringLiteral("picture_export.picture_saved_in_folder"),
            {{QStringLiteral("folder"), displayFolder(savedFolder)}}};
}

PictureExporter::PictureExporter(QObject *parent) : QObject(parent) { }

void PictureExporter::setScope(AppScope *scope)
{
    if (scope == m_scope)
        return;
    m_scope = scope;
    emit inputsChanged();
    follow();
}

void PictureExporter::setPictureId(const QString &id)
{
    if (id == m_pictureId)
        return;
    m_pictureId = id;
    emit inputsChanged();
    follow();
}

void PictureExporter::setShare(bool share)
{
    if (share == m_share)
        return;
    m_share = share;
    emit inputsChanged();
}

bool PictureExporter::ready() const
{
    return m_entry && m_entry->picture();
}

void PictureExporter::follow()
{
    // Without this, a picture no longer selected would keep triggering stateChanged here.
    if (m_entry)
        disconnect(m_entry, nullptr, this, nullptr);
    m_entry = m_scope && !m_pictureId.isEmpty() ? m_scope->pictures()->entry(m_pictureId) : nullptr;
    if (m_entry)
        connect(m_entry, &PictureEntry::changed, this, &PictureExporter::stateChanged);
    emit stateChanged();
}

void PictureExporter::done(const ExportMessage &told)
{
    // Cleared before the signals, so a handler may start the next export at once. If the scope has
    // gone meanwhile, the message is dropped but the control is still released.
    m_busy = false;
    emit stateChanged();
    if (!told.key.isEmpty() && m_scope)
        emit message(m_scope->locale()->l10n()->text(told.key, told.values));
}

void PictureExporter::run(const QVariant &anchor)
{
    if (m_busy || !ready() || !m_scope)
        return;
    const PicturePtr picture = m_entry->picture();
    const L10n &l10n = *m_scope->locale()->l10n();
    const QString title = l10n.picture(m_pictureId, QString::fromStdString(picture->title));
    const QString shareLabel = l10n.text(QStringLiteral("picture_export.share"));
    const Anchor box = anchorFrom(anchor);
    // The id and the share choice are copied because both properties can change while rendering
    // runs; the export finishes as it was started.
    const QString id = m_pictureId;
    const bool share = m_share;
    PlatformChannel *host = m_scope->host();
    m_busy = true;
    emit stateChanged();

    static const QString failed = QStringLiteral("picture_export.could_not_export_this_picture_please_try_again");
    // Continuations bound to this object are dropped when the control goes: nothing is shown
    // for a control that is no longer on screen.
    thenOn(this, renderPicturePng(picture),
              [this, host, title, shareLabel, id, box, share](const QByteArray &png) {
                  const QVariantMap args = exportImageArgs(png, title, shareLabel, id, box);
                  // The outer continuation returns nothing, so a failed host answer does not reach
                  // the outer handler and needs its own.
                  thenOn(this, host->invoke(QLatin1String(share ? platform::shareImage : platform::saveImage), args),
                            [this, host, share](const QVariant &result) {
                                done(exportMessage(share, result, host->savedImagesFolder(),
                                                   host->sharesToClipboard()));
                            })
                      .onFailed(this, [this] { done({failed, {}}); });
              })
        .onFailed(this, [this] { done({failed, {}}); });
}

} // namespace cellora
