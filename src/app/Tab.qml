import QtQuick
import Cellora

// One tab of the bar: its icon in a pill that grows and fills with the accent when selected,
// its label below in at most two lines.
Item {
    id: tab

    required property string icon
    required property string label
    required property bool selected
    signal tapped()

    implicitHeight: column.implicitHeight + 16

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: tapped()

    // Reached with Tab, chosen with Space or Return; the focus ring goes round the icon's pill.
    activeFocusOnTab: true
    Keys.onSpacePressed: tab.tapped()
    Keys.onReturnPressed: tab.tapped()
    Keys.onEnterPressed: tab.tapped()

    MouseArea {
        anchors.fill: parent
        onClicked: tab.tapped()
    }

    Column {
        id: column
        anchors { top: parent.top; topMargin: 8; left: parent.left; right: parent.right }
        spacing: 4

        Rectangle {
            id: pill
            objectName: tab.objectName + "Pill"
            anchors.horizontalCenter: parent.horizontalCenter
            width: tab.selected ? 64 : 40
            height: 32
            radius: height / 2
            border.width: tab.activeFocus ? 2 : 0
            border.color: Theme.text
            color: tab.selected ? Theme.accent : Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0)

            Behavior on width {
                NumberAnimation { duration: Theme.tabPillDuration; easing.type: Easing.OutBack }
            }
            Behavior on color {
                ColorAnimation { duration: Theme.tabPillDuration; easing.type: Easing.OutBack }
            }

            Text {
                objectName: tab.objectName + "Icon"
                anchors.centerIn: parent
                text: tab.icon
                font.family: Theme.iconFamily
                font.pixelSize: 24
                color: tab.selected ? Theme.text : Theme.mutedText
                Accessible.ignored: true
            }
        }

        Text {
            objectName: tab.objectName + "Label"
            anchors { left: parent.left; right: parent.right; leftMargin: 4; rightMargin: 4 }
            text: tab.label
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: Theme.tabLabel.font
            color: tab.selected ? Theme.text : Theme.mutedText
            Accessible.ignored: true
        }
    }
}
