import QtQuick
import QtQuick.Controls.Basic
import Cellora

// The full-area view shown when something could not load: what went wrong, that the paintings
// are safe, a retry and, when given, the way back to the library.
Flickable {
    id: problem

    property L10n l10n
    property string message
    property string retryLabel // empty: "Try again"
    property bool showBack: false
    signal retry()
    signal back()

    // Its natural height, so that a place without a height limit of its own shows all of it.
    implicitHeight: column.implicitHeight + 48
    implicitWidth: 320
    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight + 48)
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: column
        width: Math.min(problem.width - 48, 480)
        x: (problem.width - width) / 2
        y: (problem.contentHeight - implicitHeight) / 2
        spacing: 16

        Text {
            objectName: problem.objectName + "Icon"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "\ue2c1" // cloud_off
            font.family: Theme.iconFamily
            font.pixelSize: 56
            color: Theme.mutedText
            Accessible.ignored: true
        }
        Text {
            objectName: problem.objectName + "Message"
            width: parent.width
            text: problem.message
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Theme.titleLarge.font
            color: Theme.text
        }
        Text {
            objectName: problem.objectName + "Reassurance"
            width: parent.width
            text: problem.l10n ? problem.l10n.text("common.please_try_again_your_paintings_are_kept_on_this_device") : ""
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Theme.body.font
            color: Theme.secondaryText
        }
        BigButton {
            objectName: problem.objectName + "Retry"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, Math.max(implicitWidth, 200))
            label: problem.retryLabel !== "" ? problem.retryLabel
                                             : (problem.l10n ? problem.l10n.text("common.try_again") : "")
            icon: "\ue5d5" // refresh
            onTapped: problem.retry()
        }
        Button {
            id: backButton
            objectName: problem.objectName + "Back"
            visible: problem.showBack
            anchors.horizontalCenter: parent.horizontalCenter
            flat: true
            text: problem.l10n ? problem.l10n.text("common.back_to_library") : ""
            Accessible.name: text
            onClicked: problem.back()
            contentItem: Text {
                text: backButton.text
                font: Theme.labelLarge.font
                color: Theme.accent
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Item { implicitHeight: 48; implicitWidth: 48 }
        }
    }
}
