import QtQuick
import Cellora

// The tab shell: the current branch above the bottom bar with its three tabs.
Rectangle {
    id: shell
    objectName: "appShell"

    required property AppScope scope
    required property real topInset
    readonly property Router router: scope.router
    readonly property L10n l10n: scope.locale.l10n

    color: Theme.background

    // What each tab's screen is created with on the tab's first visit (see ShellBranch).
    function screenProperties(name) {
        return { objectName: name, scope: shell.scope, topInset: Qt.binding(() => shell.topInset) }
    }

    Item {
        id: body
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: bar.top }

        ShellBranch {
            objectName: "branch0"
            anchors.fill: parent
            index: 0
            router: shell.router
            screen: Qt.resolvedUrl("LibraryScreen.qml")
            screenProperties: shell.screenProperties("libraryScreen")
        }
        ShellBranch {
            objectName: "branch1"
            anchors.fill: parent
            index: 1
            router: shell.router
            screen: Qt.resolvedUrl("DailyScreen.qml")
            screenProperties: shell.screenProperties("dailyScreen")
        }
        ShellBranch {
            objectName: "branch2"
            anchors.fill: parent
            index: 2
            router: shell.router
            screen: Qt.resolvedUrl("GalleryScreen.qml")
            screenProperties: shell.screenProperties("galleryScreen")
        }
    }

    Rectangle {
        id: bar
        objectName: "tabBar"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: tabs.implicitHeight + 8
        color: Theme.bar

        Rectangle {
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 1
            color: Theme.barBorder
        }

        Row {
            id: tabs
            anchors { left: parent.left; right: parent.right; top: parent.top }
            readonly property real tabWidth: width / 3

            Tab {
                objectName: "tabLibrary"
                width: tabs.tabWidth
                icon: "\ue9b0" // grid_view
                label: shell.l10n.text("shell.library")
                selected: shell.router.currentTab === 0
                onTapped: shell.router.selectTab(0)
            }
            Tab {
                objectName: "tabDaily"
                width: tabs.tabWidth
                icon: "\ue8df" // today
                label: shell.l10n.text("shell.daily")
                selected: shell.router.currentTab === 1
                onTapped: shell.router.selectTab(1)
            }
            Tab {
                objectName: "tabGallery"
                width: tabs.tabWidth
                icon: "\ue3b6" // collections
                label: shell.l10n.text("shell.gallery")
                selected: shell.router.currentTab === 2
                onTapped: shell.router.selectTab(2)
            }
        }
    }
}
