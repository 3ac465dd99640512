import QtQuick
import Cellora

// A fully rounded label or chip in the given colour (a faint white by default). Items put inside
// it replace the text. With `tappable` it is a button, otherwise inert.
Rectangle {
    id: pill

    property string text
    property bool tappable: false
    default property alias content: row.data
    signal tapped()

    color: Qt.rgba(1, 1, 1, 0.12)
    radius: height / 2
    implicitHeight: Math.max(tappable ? 48 : 28, row.implicitHeight + 10)
    implicitWidth: Math.max(implicitHeight, row.implicitWidth + 24)

    // A tappable pill is reached with Tab and pressed with Space or Return.
    activeFocusOnTab: tappable
    Keys.onSpacePressed: if (pill.tappable) pill.tapped()
    Keys.onReturnPressed: if (pill.tappable) pill.tapped()
    Keys.onEnterPressed: if (pill.tappable) pill.tapped()
    border.width: activeFocus ? 2 : 0
    border.color: Theme.textOn(pill.color)

    Accessible.role: tappable ? Accessible.Button : Accessible.StaticText
    Accessible.name: text
    Accessible.onPressAction: if (pill.tappable) pill.tapped()

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6

        Text {
            objectName: pill.objectName + "Text"
            visible: pill.text !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: pill.text
            font: Theme.labelLarge.font
            // Dark on a light fill (a selected tag), so that every state stays readable.
            color: Theme.textOn(pill.color)
            Accessible.ignored: true
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: pill.tappable
        onClicked: pill.tapped()
    }
}
