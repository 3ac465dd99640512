import QtQuick
import QtQuick.Controls.Basic
import Cellora

// One tab's branch: its own stack of screens, created on the first visit and kept, with its
// state, while other tabs are shown.
Loader {
    id: branch

    required property int index
    required property Router router
    required property Component screen

    readonly property bool current: router.currentTab === index
    property bool visited: false

    active: visited
    visible: current
    onCurrentChanged: if (current) visited = true
    Component.onCompleted: visited = current

    sourceComponent: StackView {
        id: stack
        objectName: branch.objectName + "Stack"
        initialItem: branch.screen

        Connections {
            target: branch.router
            function onBranchReset(tab) {
                if (tab === branch.index)
                    stack.pop(null)
            }
        }
    }
}
