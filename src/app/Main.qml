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
