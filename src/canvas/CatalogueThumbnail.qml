import QtQuick
import QtQuick.Controls.Basic
import Cellora

// A catalogue picture's thumbnail, grey or in colour: a spinner while it loads, a retry button
// when it cannot be loaded or decoded, never an error text.
Item {
    id: thumbnail

    property AppScope scope
    property string pictureId
    property bool coloured: false
    readonly property string title: scope ? scope.locale.l10n.picture(pictureId, image.fallbackTitle) : ""
    readonly property string retryLabel: scope ? scope.locale.l10n.text("common.retry_picture", {"title": title}) : ""

    ThumbnailImage {
        id: image
        objectName: thumbnail.objectName + "Image"
        anchors.fill: parent
        scope: thumbnail.scope
        pictureId: thumbnail.pictureId
        coloured: thumbnail.coloured
        visible: status !== ThumbnailImage.Failed
        Accessible.role: Accessible.Graphic
        Accessible.name: thumbnail.title
    }

    BusyIndicator {
        id: spinner
        objectName: thumbnail.objectName + "Spinner"
        anchors.centerIn: parent
        visible: image.status === ThumbnailImage.Loading && !image.hasImage
        running: visible
        contentItem: Item {
            implicitWidth: 20
            implicitHeight: 20
            Rectangle {
                anchors.fill: parent
                radius: 10
                color: "transparent"
                border.width: 2
                border.color: Theme.mutedText
            }
            Rectangle {
                width: 6; height: 6; radius: 3
                color: Theme.accent
                x: 7; y: -2
            }
            RotationAnimation on rotation {
                running: spinner.visible
                from: 0; to: 360; duration: 900
                loops: Animation.Infinite
            }
        }
    }

    ToolButton {
        id: retry
        objectName: thumbnail.objectName + "Retry"
        anchors.centerIn: parent
        visible: image.status === ThumbnailImage.Failed
        implicitWidth: 48
        implicitHeight: 48
        text: "\ue5d5" // refresh
        font.family: Theme.iconFamily
        font.pixelSize: 24
        ToolTip.visible: hovered
        ToolTip.text: Accessible.name
        Accessible.role: Accessible.Button
        Accessible.name: thumbnail.retryLabel
        onClicked: image.retry()
        contentItem: Text {
            text: retry.text
            font: retry.font
            color: Theme.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle { radius: 24; color: Qt.rgba(1, 1, 1, retry.down ? 0.2 : 0.1) }
    }
}
