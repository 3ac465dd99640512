import QtQuick
import QtQuick.Controls.Basic
import Cellora

// The notice that the state file was restored from its backup, inside the top safe area,
// until the player presses "OK".
Rectangle {
    id: banner

    required property L10n l10n
    required property real topInset
    signal dismissed()

    objectName: "libraryRecovered"
    height: visible ? column.implicitHeight + topInset + 16 : 0
    color: Theme.messageBackground

    Column {
        id: column
        anchors { top: parent.top; topMargin: banner.topInset + 8; left: parent.left; right: parent.right
                  leftMargin: 16; rightMargin: 16 }
        spacing: 4
        Text {
            objectName: "libraryRecoveredText"
            width: parent.width
            wrapMode: Text.Wrap
            text: banner.l10n.text("library_screen.the_latest_save_was_damaged_your_previous_complete_save_was_recovered")
            font: Theme.body.font
            color: Theme.messageText
            horizontalAlignment: Text.AlignLeft
        }
        Button {
            id: ok
            objectName: "libraryRecoveredOk"
            anchors.right: parent.right
            flat: true
            text: banner.l10n.text("library_screen.ok")
            Accessible.name: text
            contentItem: Text {
                text: ok.text
                font: Theme.labelLarge.font
                color: Theme.accent
            }
            background: null
            onClicked: banner.dismissed()
        }
    }
}
