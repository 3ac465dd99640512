import QtQuick
import Cellora

// The game's large call-to-action button. Primary: the coral gradient; secondary: a faint white
// fill with a faint white border. An inactive button is half transparent and ignores taps.
Item {
    id: button

    property string label
    property string icon // a glyph of the theme's icon font, or nothing
    property bool secondary: false
    property bool active: true
    signal tapped()

    implicitWidth: Math.max(54, (iconText.visible ? iconText.implicitWidth + content.spacing : 0)
                                + labelText.implicitWidth + 48)
    implicitHeight: Math.max(54, content.implicitHeight + 24)
    opacity: active ? 1 : 0.5
    // The label's colour: the main text on the faint secondary fill, dark on the light coral
    // gradient, where the main text would be hard to read.
    readonly property color ink: secondary ? Theme.text : Theme.textOn("#FF8E53")
    activeFocusOnTab: active

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: if (button.active) button.tapped()
    Keys.onReturnPressed: if (button.active) button.tapped()
    Keys.onSpacePressed: if (button.active) button.tapped()

    Rectangle {
        id: background
        objectName: button.objectName + "Background"
        anchors.fill: parent
        radius: 20
        color: Qt.rgba(1, 1, 1, 0.08)
        border.width: 1.5
        border.color: Qt.rgba(1, 1, 1, 0.2)
        opacity: area.pressed ? 0.8 : 1

        Rectangle {
            objectName: button.objectName + "Gradient"
            anchors.fill: parent
            visible: !button.secondary
            radius: parent.radius
            border.width: button.activeFocus ? 2 : 0
            border.color: Theme.text
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#FF6B6B" }
                GradientStop { position: 1; color: "#FF8E53" }
            }
        }
    }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 10
        readonly property real labelRoom: button.width - 48 - (iconText.visible ? iconText.width + spacing : 0)

        Text {
            id: iconText
            objectName: button.objectName + "Icon"
            visible: button.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: button.icon
            font.family: Theme.iconFamily
            font.pixelSize: 24
            color: button.ink
            Accessible.ignored: true
        }
        Text {
            id: labelText
            objectName: button.objectName + "Label"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(0, content.labelRoom))
            text: button.label
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Theme.labelLarge.font
            color: button.ink
            Accessible.ignored: true
        }
    }

    MouseArea {
        id: area
        objectName: button.objectName + "Area"
        anchors.fill: parent
        enabled: button.active
        onClicked: button.tapped()
    }
}
