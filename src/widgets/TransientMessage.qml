import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Cellora

// A short message at the bottom of the window that goes away by itself.
Popup {
    id: message

    property string text
    // At the top of the window, clear of the buttons along the bottom that the player needs
    // next; otherwise at the bottom.
    property bool atTop: false

    function show(text) {
        message.text = text
        open()
        timer.restart()
    }

    parent: T.Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: !parent ? 0 : atTop ? 24 : parent.height - height - 24
    width: parent ? Math.min(parent.width - 32, 480) : 320
    closePolicy: Popup.NoAutoClose
    padding: 14
    background: Rectangle { radius: 12; color: Theme.messageBackground }
    contentItem: Text {
        objectName: "transientMessageText"
        text: message.text
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: Theme.messageTextSize
        color: Theme.messageText
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }

    Timer {
        id: timer
        interval: 4000
        onTriggered: message.close()
    }
}
