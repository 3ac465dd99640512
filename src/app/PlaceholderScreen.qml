import QtQuick
import Cellora

// A page that shows only its title, until its screen is built.
Rectangle {
    id: screen

    required property string title
    required property real topInset

    color: Theme.background

    Text {
        objectName: screen.objectName + "Title"
        anchors {
            top: parent.top
            left: parent.left
            right: parent.right
            topMargin: screen.topInset + 24
            leftMargin: 24
            rightMargin: 24
        }
        text: screen.title
        font: Theme.headlineLarge.font
        color: Theme.headlineLarge.color
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
}
