import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Cellora

// The print options sheet: a modal bottom sheet in which the player picks an empty or numbered
// colouring page or the finished picture, sees the page, and sends it to the print dialog.
// open() shows it; it stays open after printing until the player closes it.
Popup {
    id: sheet

    property AppScope scope
    property string pictureId
    property bool finished: false
    readonly property L10n l10n: scope ? scope.locale.l10n : null
    readonly property PrintOptions options: options

    function t(key) { return l10n ? l10n.text(key) : "" }

    parent: T.Overlay.overlay
    modal: true
    // The keyboard is the sheet's while it is open: Esc closes it, and no key reaches the
    // screen beneath.
    focus: true
    closePolicy: options.busy ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
    width: parent ? Math.min(parent.width, 640) : 640
    height: parent ? Math.min(parent.height - 24, column.implicitHeight + topPadding + bottomPadding) : 600
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    topPadding: 12
    bottomPadding: 16
    leftPadding: 20
    rightPadding: 20

    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.5) }

    onAboutToShow: options.open()
    onClosed: options.close()

    enter: Transition {
        NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; duration: 220; easing.type: Easing.OutCubic }
    }

    background: Rectangle {
        color: Theme.bar
        radius: Theme.sheetRadius
        // Square bottom corners: the sheet sits on the window's edge.
        Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: Theme.sheetRadius; color: Theme.bar }
    }

    PrintOptions {
        id: options
        scope: sheet.scope
        pictureId: sheet.pictureId
        finished: sheet.finished
    }

    contentItem: Flickable {
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: parent.width
            spacing: 12

            Rectangle {
                objectName: "printSheetHandle"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40; height: 4; radius: 2
                color: Theme.mutedText
                Accessible.ignored: true
            }
            Text {
                objectName: "printSheetTitle"
                width: parent.width
                text: sheet.t("picture_print.print_picture")
                font: Theme.headlineMedium.font
                color: Theme.text
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                width: parent.width
                text: sheet.t("picture_print.choose_a_page_to_colour_or_your_finished_picture")
                font: Theme.body.font
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: [
                        { mode: PrintOptions.Empty, key: "picture_print.empty_cells", name: "printChipEmpty" },
                        { mode: PrintOptions.Numbered, key: "picture_print.numbered_cells", name: "printChipNumbered" },
                        { mode: PrintOptions.Colour, key: "picture_print.finished_picture", name: "printChipColour" }
                    ]
                    Pill {
                        required property var modelData
                        objectName: modelData.name
                        visible: modelData.mode !== PrintOptions.Colour || sheet.finished
                        readonly property bool selected: options.mode === modelData.mode
                        text: sheet.t(modelData.key)
                        tappable: !options.busy
                        opacity: options.busy ? 0.5 : 1
                        color: selected ? Theme.accent : Qt.rgba(1, 1, 1, 0.12)
                        Accessible.checkable: true
                        Accessible.checked: selected
                        onTapped: options.chooseMode(modelData.mode)
                    }
                }
            }
            Item {
                id: previewArea
                objectName: "printPreviewArea"
                width: parent.width
                height: Math.min(Math.max(0.38 * (sheet.parent ? sheet.parent.height : 600), 160), 400)

                BusyIndicator {
                    objectName: "printPreviewSpinner"
                    anchors.centerIn: parent
                    visible: options.previewStatus === PrintOptions.Rendering || options.previewStatus === PrintOptions.Idle
                    running: visible
                }
                FittedImage {
                    objectName: "printPreview"
                    anchors.fill: parent
                    visible: options.previewStatus === PrintOptions.Ready
                    image: options.previewImage
                    Accessible.role: Accessible.Graphic
                    Accessible.name: sheet.t("picture_print.single_page_print_preview")
                }
                LoadProblem {
                    objectName: "printPreviewProblem"
                    anchors.fill: parent
                    visible: options.previewStatus === PrintOptions.Failed
                    l10n: sheet.l10n
                    message: sheet.t("picture_print.the_preview_could_not_open")
                    onRetry: options.retryPreview()
                }
            }
            Text {
                width: parent.width
                text: sheet.t("picture_print.fits_on_one_page")
                font: Theme.bodySmall.font
                color: Theme.mutedText
                horizontalAlignment: Text.AlignHCenter
            }
            Text {
                objectName: "printError"
                width: parent.width
                visible: options.error !== ""
                text: options.error
                font: Theme.body.font
                color: "#FF6B6B"
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            BigButton {
                objectName: "printSend"
                width: parent.width
                icon: "\ue8ad" // print
                label: options.busy ? sheet.t("picture_print.opening_print_options") : sheet.t("picture_print.print")
                active: !options.busy
                onTapped: options.print(sheet.width > 0 ? sheet.contentItem.mapToItem(null, -sheet.leftPadding, -sheet.topPadding, sheet.width, sheet.height) : undefined)
            }
            Button {
                id: cancel
                objectName: "printCancel"
                anchors.horizontalCenter: parent.horizontalCenter
                enabled: !options.busy
                flat: true
                text: sheet.t("picture_print.cancel")
                Accessible.name: text
                onClicked: sheet.close()
                contentItem: Text {
                    text: cancel.text
                    font: Theme.labelLarge.font
                    color: cancel.enabled ? Theme.accent : Theme.mutedText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Item { implicitHeight: 48; implicitWidth: 96 }
            }
        }
    }
}
