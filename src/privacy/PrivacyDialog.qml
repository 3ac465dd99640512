import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Cellora

// The grown-ups' dialog. Locked, it shows only "Hold for grown-ups", which unlocks after a
// two-second hold (pointer or Space/Enter); unlocked, the privacy summary, the policy link
// and its address. Created for each opening and destroyed when closed, so every opening
// starts locked and no hold outlives it.
Dialog {
    id: dialog
    objectName: "privacyDialog"

    required property AppScope scope
    readonly property L10n l10n: scope.locale.l10n
    readonly property alias lock: holdLock

    PrivacyDialogState {
        id: holdLock
    }

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? Math.min(parent.width - 32, 560) : 0
    height: parent ? Math.min(implicitHeight, parent.height - 48) : 0
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 24
    topPadding: 8

    onOpened: holdButton.forceActiveFocus()
    onClosed: holdLock.cancel()

    background: Rectangle {
        radius: 28
        color: Theme.bar
        border.color: Theme.outline
    }

    header: Text {
        objectName: "privacyDialogTitle"
        LayoutMirroring.enabled: dialog.l10n.rtl
        padding: 24
        bottomPadding: 8
        text: dialog.l10n.text("settings.for_grown_ups")
        font: Theme.headlineMedium.font
        color: Theme.headlineMedium.color
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    contentItem: Flickable {
        objectName: "privacyDialogContent"
        LayoutMirroring.enabled: dialog.l10n.rtl
        LayoutMirroring.childrenInherit: true
        implicitHeight: content.implicitHeight
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            width: parent.width
            spacing: 0

            // Locked: the hold button.
            FocusScope {
                id: holdButton
                objectName: "privacyHold"
                visible: !holdLock.unlocked
                width: parent.width
                height: visible ? 52 : 0
                activeFocusOnTab: true

                Accessible.role: Accessible.Button
                Accessible.name: holdLabel.text

                Keys.onPressed: (event) => { event.accepted = holdLock.keyPressed(event.key, event.isAutoRepeat) }
                Keys.onReleased: (event) => { event.accepted = holdLock.keyReleased(event.key, event.isAutoRepeat) }
                onActiveFocusChanged: if (!activeFocus) holdLock.cancel()

                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: Theme.accent
                    border.color: Theme.text
                    border.width: holdButton.activeFocus ? 2 : 0
                    clip: true

                    // Fills across the button while the hold lasts.
                    Rectangle {
                        id: progress
                        objectName: "privacyHoldProgress"
                        anchors { top: parent.top; bottom: parent.bottom; left: parent.left }
                        color: Qt.rgba(1, 1, 1, 0.35)
                        width: 0
                        states: State {
                            when: holdLock.holding
                            PropertyChanges { target: progress; width: holdButton.width }
                        }
                        transitions: Transition {
                            to: "*"
                            NumberAnimation { property: "width"; duration: holdLock.holding ? holdLock.holdDuration : 150 }
                        }
                    }
                    Text {
                        id: holdLabel
                        objectName: "privacyHoldLabel"
                        anchors.centerIn: parent
                        width: parent.width - 32
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        text: dialog.l10n.text("settings.hold_for_grown_ups")
                        font: Theme.labelLarge.font
                        color: Theme.onPrimary
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.AllButtons
                    onPressed: (mouse) => holdLock.pointerPressed(mouse.buttons)
                    onPressedButtonsChanged: if (pressedButtons !== Qt.LeftButton) holdLock.cancel()
                    onReleased: holdLock.cancel()
                    onCanceled: holdLock.cancel()
                    onClicked: holdLock.cancel()
                }
            }

            // Unlocked: the summary, the policy link and its address.
            Column {
                visible: holdLock.unlocked
                width: parent.width
                spacing: 0

                Text {
                    objectName: "privacySummary"
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: dialog.l10n.text("settings.privacy_summary")
                    font: Theme.body.font
                    color: Theme.body.color
                    horizontalAlignment: Text.AlignLeft
                }
                Item { width: 1; height: 12 }
                Button {
                    id: policyLink
                    objectName: "privacyPolicyLink"
                    flat: true
                    leftPadding: 0
                    text: dialog.l10n.text("settings.privacy_policy")
                    Accessible.name: text
                    contentItem: Row {
                        spacing: 6
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "\ue89e" // open_in_new
                            // The arrow points out of the box towards the trailing edge.
                            transform: Scale { origin.x: 10; xScale: dialog.l10n.rtl ? -1 : 1 }
                            font.family: Theme.iconFamily
                            font.pixelSize: 20
                            color: Theme.secondary
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: policyLink.text
                            font: Theme.labelLarge.font
                            color: Theme.secondary
                        }
                    }
                    background: null
                    onClicked: dialog.scope.privacy.open()
                }
                TextEdit {
                    objectName: "privacyAddress"
                    visible: dialog.scope.privacy.webAddress
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    text: dialog.scope.privacy.address
                    font: Theme.bodySmall.font
                    color: Theme.bodySmall.color
                    selectionColor: Theme.accent
                    horizontalAlignment: Text.AlignLeft
                }
            }
        }
    }

    footer: Item {
        LayoutMirroring.enabled: dialog.l10n.rtl
        LayoutMirroring.childrenInherit: true
        implicitHeight: action.implicitHeight + 24
        Button {
            id: action
            objectName: "privacyAction"
            anchors { right: parent.right; rightMargin: 16; top: parent.top }
            flat: true
            text: dialog.l10n.text(holdLock.unlocked ? "settings.done" : "settings.close")
            Accessible.name: text
            contentItem: Text {
                text: action.text
                font: Theme.labelLarge.font
                color: Theme.accent
            }
            background: null
            onClicked: dialog.close()
        }
    }
}
