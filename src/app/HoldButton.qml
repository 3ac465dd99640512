import QtQuick
import Cellora

// A press-and-hold button for grown-ups: a bar fills while it is held; it acts only when the
// hold has lasted its whole duration.
Rectangle {
    id: button

    property alias text: label.text
    signal activated()

    implicitHeight: label.implicitHeight + 28
    radius: 14
    color: "transparent"
    border.color: Theme.outline
    border.width: 1
    clip: true

    Accessible.role: Accessible.Button
    Accessible.name: label.text
    Accessible.onPressAction: hold.press()

    HoldAction {
        id: hold
        onActivated: button.activated()
    }

    Rectangle {
        id: progress
        objectName: button.objectName + "Progress"
        anchors { top: parent.top; bottom: parent.bottom; left: parent.left }
        color: Theme.surface
        width: 0
        states: State {
            when: hold.holding
            PropertyChanges { target: progress; width: button.width }
        }
        transitions: Transition {
            to: "*"
            NumberAnimation { property: "width"; duration: hold.holding ? hold.duration : 150 }
        }
    }

    Text {
        id: label
        objectName: button.objectName + "Label"
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 14 }
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font: Theme.bodySmall.font
        color: Theme.bodySmall.color
    }

    MouseArea {
        anchors.fill: parent
        onPressed: hold.press()
        onReleased: hold.release()
        onCanceled: hold.release()
    }
}
