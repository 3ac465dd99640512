import QtQuick
import QtQuick.Controls.Basic
import Cellora

// A button filled with the accent colour, its label in black.
Button {
    id: button

    Accessible.name: text
    padding: 14
    leftPadding: 28
    rightPadding: 28

    contentItem: Text {
        objectName: button.objectName + "Label"
        text: button.text
        font: Theme.labelLarge.font
        color: Theme.onPrimary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitHeight: 48
        radius: height / 2
        color: Theme.accent
        opacity: button.down ? 0.8 : 1
    }
}
