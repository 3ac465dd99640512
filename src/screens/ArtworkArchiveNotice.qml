import QtQuick
import Cellora

// The banner at the top of the complete screen, the library and the gallery while a finished
// picture's image could not be stored: it says so and offers to try again over every finished
// picture. It takes no room while there is no failure.
Rectangle {
    id: notice

    required property AppScope scope
    readonly property L10n l10n: scope.locale.l10n

    visible: scope.artworkErrors.hasFailure
    implicitHeight: visible ? Math.max(row.implicitHeight + 20, 56) : 0
    radius: 18
    color: Qt.rgba(1, 0.42, 0.42, 0.16)
    border.color: Qt.rgba(1, 0.42, 0.42, 0.4)

    Row {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
        spacing: 10

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "\ue2c1" // cloud_off
            font.family: Theme.iconFamily
            font.pixelSize: 22
            color: "#FF6B6B"
            Accessible.ignored: true
        }
        Text {
            objectName: notice.objectName + "Text"
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - 32 - retry.width - 2 * row.spacing
            text: notice.l10n.text("common.your_picture_is_finished_its_local_image_could_not_be_saved_yet")
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            font: Theme.body.font
            color: Theme.text
        }
        Pill {
            id: retry
            objectName: notice.objectName + "Retry"
            anchors.verticalCenter: parent.verticalCenter
            tappable: true
            text: notice.l10n.text("common.retry")
            onTapped: notice.scope.artworkReconciliation.retry()
        }
    }
}
