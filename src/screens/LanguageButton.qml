import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Cellora

// The language picker: a round globe button whose sheet lists "System language" and every
// supported language in its own name, the stored choice checked. A choice is stored in the
// settings and the game switches language at once.
Item {
    id: button

    required property AppScope scope
    readonly property L10n l10n: scope.locale.l10n

    implicitWidth: 44
    implicitHeight: 44
    readonly property real rowHeight: 52

    Accessible.role: Accessible.Button
    Accessible.name: l10n.text("common.language")
    Accessible.onPressAction: sheet.open()
    activeFocusOnTab: true
    Keys.onSpacePressed: sheet.open()
    Keys.onReturnPressed: sheet.open()
    Keys.onEnterPressed: sheet.open()

    Rectangle {
        objectName: button.objectName + "Circle"
        anchors.fill: parent
        radius: width / 2
        color: mouse.pressed ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(1, 1, 1, 0.08)
        border.width: button.activeFocus ? 2 : 0
        border.color: Theme.text
    }
    Text {
        anchors.centerIn: parent
        text: "\ue894" // language
        font.family: Theme.iconFamily
        font.pixelSize: 24
        color: Theme.text
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: sheet.open()
    }
    ToolTip.visible: mouse.containsMouse || button.activeFocus
    ToolTip.delay: 600
    ToolTip.text: l10n.text("common.language")

    LanguageChoices {
        id: choices
        settings: button.scope.settings
        l10n: button.l10n
    }

    Popup {
        id: sheet
        parent: T.Overlay.overlay
        modal: true
        dim: true
        focus: true
        width: parent ? parent.width : 0
        // Sized by the rows it will hold, which it only creates while it shows.
        height: parent ? Math.min(parent.height * 0.8, choices.rowCount() * button.rowHeight + heading.height + 24) : 0
        x: 0
        y: parent ? parent.height - height : 0
        padding: 0
        background: Rectangle {
            color: Theme.bar
            radius: Theme.sheetRadius
            Rectangle { // square bottom corners
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: Theme.sheetRadius
                color: Theme.bar
            }
        }
        enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 } }

        contentItem: Column {
            objectName: button.objectName + "Sheet"
            LayoutMirroring.enabled: button.l10n.rtl
            LayoutMirroring.childrenInherit: true

            Text {
                id: heading
                objectName: button.objectName + "Heading"
                width: parent.width
                padding: 20
                text: button.l10n.text("common.language")
                font: Theme.titleLarge.font
                color: Theme.titleLarge.color
                horizontalAlignment: Text.AlignLeft
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            ListView {
                id: list
                objectName: button.objectName + "List"
                width: parent.width
                height: sheet.height - heading.height
                clip: true
                // Rows exist while the sheet shows: laying out every language's own name, in
                // a dozen scripts, is much of the cost of a library's first frame otherwise.
                model: sheet.visible ? choices : null
                delegate: Item {
                    id: row
                    required property string tag
                    required property string name
                    required property bool checked
                    objectName: "languageRow_" + (tag === "" ? "system" : tag)
                    width: ListView.view.width
                    height: button.rowHeight

                    Accessible.role: Accessible.RadioButton
                    Accessible.name: name
                    Accessible.checked: checked
                    Accessible.onPressAction: choose()

                    function choose() {
                        // A language already loaded comes in during this call, and a change
                        // of writing direction rebuilds every row, this one too: what is
                        // needed after the choice is taken before it.
                        const popup = sheet
                        choices.choose(tag)
                        popup.close()
                    }

                    Text {
                        anchors { left: parent.left; leftMargin: 20; right: check.left; verticalCenter: parent.verticalCenter }
                        text: row.name
                        font: Theme.body.font
                        color: Theme.text
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                    }
                    Text {
                        id: check
                        objectName: row.objectName + "Check"
                        anchors { right: parent.right; rightMargin: 20; verticalCenter: parent.verticalCenter }
                        visible: row.checked
                        text: "\ue5ca" // check
                        font.family: Theme.iconFamily
                        font.pixelSize: 22
                        color: Theme.accent
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: row.choose()
                    }
                }
            }
        }
    }
}
