import QtQuick
import QtQuick.Controls.Basic
import Cellora

// One tab's branch: its own stack of screens, created on the first visit and kept, with its
// state, while other tabs are shown.
Loader {
    id: branch

    required property int index
    required property Router router
    // The screen at the bottom of the stack, by the URL of its file, and the properties it is
    // created with. Its file is loaded on the first visit, so a tab that the game does not
    // start on costs nothing at start.
    required property url screen
    required property var screenProperties

    readonly property bool current: router.currentTab === index
    property bool visited: false

    active: visited
    visible: current
    onCurrentChanged: if (current) visited = true
    Component.onCompleted: visited = current

    sourceComponent: StackView {
        id: stack
        objectName: branch.objectName + "Stack"

        Component.onCompleted: stack.push(branch.screen, branch.screenProperties, StackView.Immediate)

        Connections {
            target: branch.router
            function onBranchReset(tab) {
                if (tab === branch.index)
                    stack.pop(null)
            }
        }
    }
}
