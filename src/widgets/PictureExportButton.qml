import QtQuick
import Cellora

// Saves the finished artwork as a PNG through the host, or shares it (`share`), and tells the
// player how it went.
BigButton {
    id: button

    property AppScope scope
    property string pictureId
    property bool share: false

    readonly property L10n l10n: scope ? scope.locale.l10n : null

    secondary: true
    icon: share ? "\ue80d" : "\ue2c4" // share, file_download
    label: !l10n ? "" : exporter.busy ? l10n.text("picture_export.opening")
                        : share ? l10n.text("picture_export.share") : l10n.text("picture_export.save_picture")
    active: !exporter.busy && exporter.ready
    onTapped: exporter.run(width > 0 && height > 0 ? mapToItem(null, 0, 0, width, height) : undefined)

    PictureExporter {
        id: exporter
        scope: button.scope
        pictureId: button.pictureId
        share: button.share
        onMessage: (text) => toast.show(text)
    }

    TransientMessage {
        id: toast
        objectName: button.objectName + "Message"
        atTop: true
    }
}
