import QtQuick
import Cellora

// Opens the print options sheet for a finished picture.
BigButton {
    id: button

    property AppScope scope
    property string pictureId

    readonly property L10n l10n: scope ? scope.locale.l10n : null

    secondary: true
    icon: "\ue8ad" // print
    label: l10n ? l10n.text("picture_print.print") : ""
    active: printable.ready
    onTapped: sheet.open()

    // The print sheet needs the loaded picture; the exporter's readiness says the same.
    PictureExporter {
        id: printable
        scope: button.scope
        pictureId: button.pictureId
    }

    PicturePrintSheet {
        id: sheet
        objectName: button.objectName + "Sheet"
        scope: button.scope
        pictureId: button.pictureId
        finished: true
    }
}
