import QtQuick
import QtQuick.Controls.Basic
import Cellora

// One round button of the paint screen: filled with its accent and glowing when active, faint
// otherwise, with an optional count badge and label. A tap only counts when it is enabled.
Item {
    id: tool

    property string icon
    property string label
    property string count
    property color accent: "#FFD93D"
    property bool hasAccent: false
    property bool active: false
    property bool available: true
    property real size: 46
    property L10n l10n
    // The tooltip: the label, or for a button without one the words it stands for.
    property string tip: label
    signal tapped()

    // 0 at rest; the press runs it from 0 to 1 in 260 ms.
    property real press: 0

    // The widest a label may be (the tool column's width); longer labels wrap onto two lines.
    property real maxLabelWidth: 66

    width: Math.max(size, Math.min(labelText.implicitWidth, maxLabelWidth))
    height: size + (label !== "" ? labelText.implicitHeight + 4 : 0)

    Accessible.role: Accessible.Button
    Accessible.name: count !== "" && l10n ? l10n.text("common.tool_a11y", { label: tool.label, count: tool.count })
                                          : label
    Accessible.checkable: hasAccent
    Accessible.checked: hasAccent && active
    Accessible.selectable: !hasAccent
    Accessible.selected: !hasAccent && active
    Accessible.onPressAction: tool.activate()

    ToolTip.text: tip
    // Only Tab gives the button the focus (a click does not), so the focus shows its tooltip.
    ToolTip.visible: tip !== "" && (hover.hovered || tool.activeFocus)
    ToolTip.delay: 600

    // Reached with Tab and pressed with Space or Return, like a click.
    activeFocusOnTab: true
    Keys.onSpacePressed: tool.activate()
    Keys.onReturnPressed: tool.activate()
    Keys.onEnterPressed: tool.activate()

    function activate() {
        if (!tool.available)
            return
        pressAnimation.restart()
        tool.tapped()
    }

    NumberAnimation {
        id: pressAnimation
        target: tool
        property: "press"
        from: 0
        to: 1
        duration: 260
        onFinished: tool.press = 0
    }

    Rectangle {
        id: circle
        objectName: tool.objectName + "Circle"
        anchors.horizontalCenter: parent.horizontalCenter
        width: tool.size
        height: tool.size
        radius: tool.size / 2
        // Elastic out: drops to about 88 % at once and springs back.
        scale: tool.press > 0 ? 1 - 0.12 * (1 - (Math.pow(2, -10 * tool.press)
                                                 * Math.sin((tool.press - 0.1) * 2 * Math.PI / 0.4) + 1))
                              : 1
        color: tool.active ? tool.accent : Qt.rgba(1, 1, 1, tool.available ? 0.12 : 0.05)
        border.width: tool.active ? 0 : 1
        border.color: Qt.rgba(1, 1, 1, tool.available ? 0.18 : 0.08)
        Behavior on color {
            ColorAnimation { duration: 220; easing.type: Easing.Bezier; easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1, 1] }
        }

        // The keyboard focus ring.
        Rectangle {
            objectName: tool.objectName + "FocusRing"
            anchors.centerIn: parent
            width: parent.width + 8
            height: parent.height + 8
            radius: width / 2
            color: "transparent"
            border.width: 2
            border.color: Theme.text
            visible: tool.activeFocus
        }

        // The glow of an active button.
        Rectangle {
            anchors.centerIn: parent
            width: parent.width + 12
            height: parent.height + 12
            radius: width / 2
            z: -1
            color: "transparent"
            border.width: 6
            border.color: Qt.rgba(tool.accent.r, tool.accent.g, tool.accent.b, 0.35)
            opacity: tool.active ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 220 } }
        }

        Text {
            anchors.centerIn: parent
            text: tool.icon
            font.family: Theme.iconFamily
            font.pixelSize: tool.size / 2
            color: tool.active ? "#1A1426" : tool.available ? Theme.text : Theme.mutedText
            opacity: tool.available ? 1 : 0.5
            Accessible.ignored: true
        }

        Rectangle {
            objectName: tool.objectName + "Badge"
            visible: tool.count !== ""
            anchors { right: parent.right; top: parent.top; rightMargin: -4; topMargin: -4 }
            height: 20
            width: Math.max(20, badgeText.implicitWidth + 10)
            radius: 10
            color: tool.available ? "#FF6B6B" : "#8A8790"
            Text {
                id: badgeText
                objectName: tool.objectName + "BadgeText"
                anchors.centerIn: parent
                text: tool.count
                color: "white"
                font.family: Theme.fontFamily
                font.pixelSize: 12
                font.weight: Font.Bold
                Accessible.ignored: true
            }
        }

        MouseArea {
            anchors.fill: parent
            onClicked: tool.activate()
        }
        HoverHandler {
            id: hover
        }
    }

    Text {
        id: labelText
        visible: tool.label !== ""
        anchors { top: circle.bottom; topMargin: 4; horizontalCenter: parent.horizontalCenter }
        width: Math.min(implicitWidth, tool.maxLabelWidth)
        text: tool.label
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        color: tool.active ? tool.accent : Theme.mutedText
        font.family: Theme.fontFamily
        font.pixelSize: 11
        font.weight: Font.DemiBold
        Accessible.ignored: true
    }
}
