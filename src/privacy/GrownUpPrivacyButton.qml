import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Cellora

// The small "For grown-ups" text button of the library header; it opens the privacy dialog,
// which starts locked each time. Reached with Tab, pressed with Space or Return.
Button {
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

    flat: true
    padding: 8
    implicitHeight: 36
    text: button.l10n.text("settings.for_grown_ups")
    focusPolicy: Qt.TabFocus

    Accessible.name: text
    Accessible.onPressAction: openDialog()
    Keys.onReturnPressed: openDialog()
    Keys.onEnterPressed: openDialog()
    onClicked: openDialog()

    contentItem: Row {
        spacing: 6
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "\ue899" // lock_outline
            font.family: Theme.iconFamily
            font.pixelSize: 18
            color: Theme.secondaryText
            Accessible.ignored: true
        }
        Text {
            id: label
            objectName: button.objectName + "Label"
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            font: Theme.labelLarge.font
            color: Theme.secondaryText
            Accessible.ignored: true
        }
    }
    background: Rectangle {
        objectName: button.objectName + "FocusRing"
        radius: 10
        color: button.down ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.text
    }

    Component {
        id: dialogComponent
        PrivacyDialog { }
    }
}
