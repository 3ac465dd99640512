import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Cellora

// The small "For grown-ups" button of the library header; it opens the privacy dialog, which
// starts locked each time.
Item {
    id: button

    required property AppScope scope
    readonly property L10n l10n: scope.locale.l10n
    property PrivacyDialog dialog: null

    function openDialog() {
        if (dialog)
            return
        const opened = dialogComponent.createObject(T.Overlay.overlay, { scope: button.scope })
        opened.closed.connect(() => {
            // The window closing takes the button down first, and the dialog with it.
            if (!button)
                return
            button.dialog = null
            opened.destroy()
        })
        button.dialog = opened
        opened.open()
    }

    implicitWidth: row.implicitWidth + 16
    implicitHeight: 36

    Accessible.role: Accessible.Button
    Accessible.name: label.text
    Accessible.onPressAction: openDialog()

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "\ue899" // lock_outline
            font.family: Theme.iconFamily
            font.pixelSize: 18
            color: Theme.secondaryText
        }
        Text {
            id: label
            objectName: button.objectName + "Label"
            anchors.verticalCenter: parent.verticalCenter
            text: button.l10n.text("settings.for_grown_ups")
            font: Theme.labelLarge.font
            color: Theme.secondaryText
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: button.openDialog()
    }

    Component {
        id: dialogComponent
        PrivacyDialog { }
    }
}
