import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Cellora

// A message that shows for a few seconds at the bottom of the screen, above any dialog.
Popup {
    id: message

    property alias text: label.text

    function show(text) {
        label.text = text
        hideTimer.restart()
        open()
    }

    parent: T.Overlay.overlay
    z: 1000
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    x: (parent ? parent.width - width : 0) / 2
    y: parent ? parent.height - height - 96 : 0
    width: parent ? Math.min(parent.width - 32, 560) : 0
    padding: 14
    background: Rectangle {
        radius: 10
        color: Theme.messageBackground
    }
    contentItem: Text {
        id: label
        objectName: message.objectName + "Text"
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: Theme.messageTextSize
        color: Theme.messageText
        textFormat: Text.PlainText
    }

    Timer {
        id: hideTimer
        interval: 4000
        onTriggered: message.close()
    }
}
