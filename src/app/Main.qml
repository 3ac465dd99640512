import QtQuick
import QtQuick.Window
import Cellora

// The window: the storage gate until the saved state is open, then the game. Everything below
// is laid out right to left while the texts in force are of a right-to-left language.
Window {
    id: root
    objectName: "mainWindow"

    required property StorageBootstrap bootstrap

    width: 430
    height: 900
    minimumWidth: 320
    minimumHeight: 480
    visible: true
    title: "Cellora"
    color: Theme.background

    // Ctrl+Q is the platform's Quit key here; where it is another one, both quit (the two are
    // then one ambiguous shortcut, which quits as well). Quitting writes the state file first.
    Shortcut {
        objectName: "quitShortcut"
        sequences: [StandardKey.Quit, "Ctrl+Q"]
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
        onActivatedAmbiguously: Qt.quit()
    }

    // F11 toggles full screen, back to the maximised or normal window it left.
    property int visibilityBeforeFullScreen: Window.Windowed
    Shortcut {
        objectName: "fullScreenShortcut"
        sequence: "F11"
        context: Qt.ApplicationShortcut
        onActivated: {
            if (root.visibility === Window.FullScreen) {
                if (root.visibilityBeforeFullScreen === Window.Maximized)
                    root.showMaximized()
                else
                    root.showNormal()
            } else {
                root.visibilityBeforeFullScreen = root.visibility
                root.showFullScreen()
            }
        }
    }

    Item {
        id: content
        objectName: "windowContent"
        anchors.fill: parent
        LayoutMirroring.enabled: root.bootstrap.locale.rtl
        LayoutMirroring.childrenInherit: true

        StorageGate {
            anchors.fill: parent
            visible: root.bootstrap.status !== StorageBootstrap.Open
            bootstrap: root.bootstrap
            l10n: root.bootstrap.locale.l10n
        }

        Loader {
            anchors.fill: parent
            active: root.bootstrap.status === StorageBootstrap.Open
            sourceComponent: CelloraApp {
                scope: root.bootstrap.scope
            }
        }
    }
}
