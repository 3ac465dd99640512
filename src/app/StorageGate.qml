import QtQuick
import QtQuick.Controls.Basic
import Cellora

// What the player sees before the saved state is open: a spinner, the retry screen, or the
// notice that the game is already open elsewhere.
Rectangle {
    id: gate
    objectName: "storageGate"

    required property StorageBootstrap bootstrap
    required property L10n l10n

    color: Theme.background

    NativeWindowInsets {
        id: insets
        anchors.fill: parent

        BusyIndicator {
            id: spinner
            objectName: "gateSpinner"
            anchors.centerIn: parent
            visible: gate.bootstrap.status === StorageBootstrap.Opening
            running: visible

            // Eight dots in the accent, fading round the circle, turning.
            contentItem: Item {
                implicitWidth: 48
                implicitHeight: 48

                Repeater {
                    model: 8
                    Rectangle {
                        required property int index
                        width: 8
                        height: 8
                        radius: 4
                        color: Theme.accent
                        opacity: 0.2 + 0.8 * index / 7
                        x: 20 + 20 * Math.cos(index * Math.PI / 4)
                        y: 20 + 20 * Math.sin(index * Math.PI / 4)
                    }
                }

                RotationAnimator on rotation {
                    from: 0
                    to: 360
                    duration: 1000
                    loops: Animation.Infinite
                    running: spinner.running
                }
            }
        }

        Column {
            objectName: "gateFailure"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 360)
            spacing: 24
            visible: gate.bootstrap.status === StorageBootstrap.Failed

            Text {
                objectName: "gateFailureText"
                width: parent.width
                text: gate.l10n.text("main.your_saved_paintings_could_not_be_opened_please_try_again")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font: Theme.body.font
                color: Theme.body.color
                lineHeight: Theme.body.lineHeight
            }

            FilledButton {
                objectName: "gateRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                text: gate.l10n.text("main.try_again")
                onClicked: gate.bootstrap.retry()
            }

            HoldButton {
                objectName: "gateSetAside"
                width: parent.width
                text: gate.l10n.text("main.grown_ups_hold_to_set_the_damaged_save_aside_and_start_afresh")
                onActivated: gate.bootstrap.setDamagedAside()
            }
        }

        Column {
            objectName: "gateInUse"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 360)
            spacing: 24
            visible: gate.bootstrap.status === StorageBootstrap.InUse

            Text {
                objectName: "gateInUseText"
                width: parent.width
                text: gate.l10n.text("main.cellora_is_already_open_in_another_window")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font: Theme.body.font
                color: Theme.body.color
                lineHeight: Theme.body.lineHeight
            }

            FilledButton {
                objectName: "gateClose"
                anchors.horizontalCenter: parent.horizontalCenter
                text: gate.l10n.text("main.close")
                onClicked: gate.bootstrap.quit()
            }
        }
    }
}
