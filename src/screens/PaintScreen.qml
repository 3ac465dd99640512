import QtQuick
import QtQuick.Controls.Basic
import Cellora

// "/paint/:id": the canvas under the gesture layer, the top bar with back, timer and score, the
// column of tools, the palette bar and the effects over everything. PaintScreenState and
// PaintRun decide; this file lays out and binds.
Rectangle {
    id: screen

    required property AppScope scope
    required property string pictureId
    property real topInset: 0
    readonly property L10n l10n: scope.locale.l10n
    readonly property PaintRun run: paint.run
    readonly property bool painting: paint.status === PaintScreenState.Painting && run !== null

    color: Theme.background
    focus: true

    // Escape belongs to this screen while it paints (the root's own back skips the save); on the
    // restore-problem view it is taken and does nothing, like every other key there.
    Keys.onShortcutOverride: event => event.accepted = screen.painting && event.key === Qt.Key_Escape
    Keys.onPressed: event => event.accepted = screen.painting && screen.run.key(event.key)

    PaintScreenState {
        id: paint
        scope: screen.scope
        pictureId: screen.pictureId
        onStatusChanged: {
            if (status === PaintScreenState.Painting)
                paint.attach(grid, gestures, palette.strip, effectsLayer)
        }
    }

    BusyIndicator {
        objectName: "paintLoading"
        anchors.centerIn: parent
        running: visible
        visible: paint.status === PaintScreenState.Loading
    }

    // However long the picture takes to come, the way back is there beside the spinner.
    PaintRoundTool {
        objectName: "paintLoadingBack"
        visible: paint.status === PaintScreenState.Loading
        anchors { left: parent.left; leftMargin: 10; top: parent.top; topMargin: screen.topInset + 8 }
        size: 42
        icon: "\ue5c4" // arrow_back
        l10n: screen.l10n
        ToolTip.text: screen.l10n.text("paint_screen.back_to_library")
        Accessible.name: screen.l10n.text("paint_screen.back_to_library")
        onTapped: paint.goToLibrary()
    }

    LoadProblem {
        objectName: "paintLoadProblem"
        anchors.fill: parent
        anchors.topMargin: screen.topInset
        visible: paint.status === PaintScreenState.LoadProblem
        l10n: screen.l10n
        message: screen.l10n.text("paint_screen.this_picture_could_not_open")
        showBack: true
        onRetry: paint.retry()
        onBack: paint.goToLibrary()
    }

    Item {
        id: body
        objectName: "paintBody"
        anchors.fill: parent
        anchors.topMargin: screen.topInset
        visible: screen.painting && !screen.run.restoreProblem

        // Heights by binding rather than a positioner's later pass, so that the canvas has its
        // real size at its first layout, when the saved view is applied.
        Item {
            id: header
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: saveProblem.height + topBar.height

            Rectangle {
                id: saveProblem
                objectName: "paintSaveProblem"
                width: parent.width
                height: visible ? 48 : 0
                visible: screen.scope.storage.writeFailed
                color: Theme.error
                Text {
                    anchors { left: parent.left; leftMargin: 16; right: saveRetry.left; rightMargin: 8
                              verticalCenter: parent.verticalCenter }
                    text: screen.l10n.text("paint_screen.your_painting_could_not_be_saved_please_try_again")
                    color: Theme.onError
                    font: Theme.bodySmall.font
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Button {
                    id: saveRetry
                    objectName: "paintSaveRetry"
                    anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                    text: screen.l10n.text("paint_screen.retry")
                    onClicked: paint.retrySaving()
                }
            }

            // The top bar: back, then the timer and the score centred in the rest.
            Item {
                id: topBar
                objectName: "paintTopBar"
                anchors.top: saveProblem.bottom
                width: parent.width
                height: 58

                PaintRoundTool {
                    id: backButton
                    objectName: "paintBack"
                    anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
                    size: 42
                    // Back points to the leading edge: the right in a right-to-left language.
                    icon: screen.l10n.rtl ? "\ue5c8" : "\ue5c4" // arrow_forward : arrow_back
                    l10n: screen.l10n
                    tip: screen.l10n.text("paint_screen.back_to_library")
                    Accessible.name: screen.l10n.text("paint_screen.back_to_library")
                    onTapped: screen.run.back()
                }

                Row {
                    anchors { horizontalCenter: parent.horizontalCenter; horizontalCenterOffset: (backButton.width + 10) / 2
                              verticalCenter: parent.verticalCenter }
                    spacing: 10

                    Rectangle {
                        objectName: "paintTimer"
                        height: 36
                        width: timerRow.implicitWidth + 24
                        radius: 18
                        color: Qt.rgba(1, 1, 1, 0.10)
                        property real elapsed: screen.painting ? screen.run.elapsedMs() : 0
                        Timer {
                            interval: 500
                            repeat: true
                            running: screen.painting
                            onTriggered: parent.elapsed = screen.run.elapsedMs()
                        }
                        Row {
                            id: timerRow
                            anchors.centerIn: parent
                            spacing: 6
                            Text {
                                text: "\ue425" // timer
                                font.family: Theme.iconFamily
                                font.pixelSize: 18
                                color: Theme.mutedText
                                anchors.verticalCenter: parent.verticalCenter
                                Accessible.ignored: true
                            }
                            Text {
                                objectName: "paintTimerText"
                                text: screen.l10n.duration(parent.parent.elapsed)
                                color: Theme.text
                                font.family: Theme.fontFamily
                                font.pixelSize: 16
                                font.weight: Font.Bold
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }

                    Rectangle {
                        id: scorePill
                        objectName: "paintScore"
                        height: 36
                        width: scoreRow.implicitWidth + 24
                        radius: 18
                        color: Qt.rgba(1, 1, 1, 0.10)
                        // A bump: 380 ms, peaking at 1.18 after 30 % of it.
                        property real pulse: 0
                        scale: 1 + 0.18 * (pulse < 0.3 ? pulse / 0.3 : (1 - pulse) / 0.7)
                        NumberAnimation on pulse {
                            id: pulseAnimation
                            running: false
                            from: 0
                            to: 1
                            duration: 380
                            onFinished: scorePill.pulse = 0
                        }
                        Connections {
                            target: screen.run
                            function onBumped() { pulseAnimation.restart() }
                        }
                        onXChanged: screen.measure()
                        onWidthChanged: screen.measure()

                        Row {
                            id: scoreRow
                            anchors.centerIn: parent
                            spacing: 6
                            Text {
                                text: "\ue838" // star
                                font.family: Theme.iconFamily
                                font.pixelSize: 18
                                color: "#FFD93D"
                                anchors.verticalCenter: parent.verticalCenter
                                Accessible.ignored: true
                            }
                            RollingNumber {
                                objectName: "paintScoreNumber"
                                value: screen.painting ? screen.run.displayedScore : 0
                                l10n: screen.l10n
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Rectangle {
                                id: badge
                                objectName: "paintMultiplier"
                                readonly property int multiplier: screen.painting ? screen.run.multiplier : 1
                                visible: multiplier > 1
                                anchors.verticalCenter: parent.verticalCenter
                                height: 24
                                width: badgeText.implicitWidth + 12
                                radius: 12
                                color: multiplier >= 3 ? "#FF6B6B" : "#FFA26B"
                                scale: visible ? 1 : 0.6
                                Behavior on color {
                                    ColorAnimation { duration: 250; easing.type: Easing.Bezier
                                                     easing.bezierCurve: [0.175, 0.885, 0.32, 1.275, 1, 1] }
                                }
                                Behavior on scale {
                                    NumberAnimation { duration: 250; easing.type: Easing.Bezier
                                                      easing.bezierCurve: [0.175, 0.885, 0.32, 1.275, 1, 1] }
                                }
                                Text {
                                    id: badgeText
                                    anchors.centerIn: parent
                                    text: "\u00d7" + screen.l10n.number(badge.multiplier)
                                    color: "white"
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 13
                                    font.weight: Font.Black
                                }
                            }
                        }
                    }
                }
            }
        }

        // The canvas and, at the right edge, the column of tools.
        Item {
            anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: palette.top }

            Item {
                id: canvas
                objectName: "paintCanvas"
                anchors { left: parent.left; right: tools.left; top: parent.top; bottom: parent.bottom }
                clip: true
                onWidthChanged: screen.layoutCanvas()
                onHeightChanged: screen.layoutCanvas()

                GridPainter {
                    id: grid
                    objectName: "paintGrid"
                    anchors.fill: parent
                    numbers: screen.scope.settings.numbers
                }
                PaintGestureLayer {
                    id: gestures
                    objectName: "paintGestures"
                    anchors.fill: parent
                }
            }

            Flickable {
                id: tools
                objectName: "paintTools"
                anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
                width: 70
                contentHeight: toolColumn.implicitHeight + 16
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Column {
                    id: toolColumn
                    y: 8
                    width: parent.width
                    spacing: 10

                    Repeater {
                        model: [
                            { button: PaintRun.Find, icon: "\ue8b6", key: "find", name: "Find" },
                            { button: PaintRun.Brush, icon: "\ue3ae", key: "brush", name: "Brush" },
                            { button: PaintRun.Bucket, icon: "\ue23a", key: "bucket", name: "Bucket", accent: "#4ECDC4" },
                            { button: PaintRun.Eraser, icon: "\uf0ff", key: "eraser", name: "Eraser", accent: "#B388FF" },
                            { button: PaintRun.Sparkle, icon: "\ue65f", key: "sparkle", name: "Sparkle", accent: "#FFD93D" },
                            { button: PaintRun.Numbers, icon: "\uf10d", key: "numbers", name: "Numbers", accent: "#6EB5FF" },
                            { button: PaintRun.Fit, icon: "\uea10", key: "fit", name: "Fit" },
                            { button: PaintRun.Print, icon: "\ue8ad", key: "print", name: "Print" }
                        ]
                        delegate: PaintRoundTool {
                            required property var modelData
                            objectName: "paintTool" + modelData.name
                            anchors.horizontalCenter: parent.horizontalCenter
                            size: 46
                            maxLabelWidth: tools.width - 4
                            icon: modelData.icon
                            l10n: screen.l10n
                            label: screen.l10n.text("paint_screen." + modelData.key)
                            hasAccent: modelData.accent !== undefined
                            accent: modelData.accent !== undefined ? modelData.accent : "#FFD93D"
                            active: screen.painting && screen.run.revision >= 0 && screen.run.isActive(modelData.button)
                            available: !screen.painting || (screen.run.revision >= 0 && screen.run.isEnabled(modelData.button))
                            count: modelData.button === PaintRun.Bucket && screen.painting
                                   ? screen.l10n.number(screen.run.bucketsLeft) : ""
                            onTapped: screen.run.tap(modelData.button)
                        }
                    }
                }
            }
        }

        PaletteBar {
            id: palette
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            strip.languageTag: screen.scope.locale.languageTag
            strip.l10n: screen.l10n
        }
    }

    LoadProblem {
        objectName: "paintRestoreProblem"
        anchors.fill: parent
        anchors.topMargin: screen.topInset
        visible: screen.painting && screen.run.restoreProblem
        l10n: screen.l10n
        message: screen.l10n.text("paint_screen.this_saved_painting_could_not_be_restored")
        retryLabel: screen.l10n.text("paint_screen.start_again")
        showBack: true
        onRetry: screen.run.startAgain()
        onBack: paint.goToLibrary()
    }

    PicturePrintSheet {
        id: printSheet
        objectName: "paintPrintSheet"
        scope: screen.scope
        pictureId: screen.pictureId
        onClosed: {
            paint.printClosed()
            // The sheet had the keyboard; the shortcuts come back with it.
            screen.forceActiveFocus()
        }
    }
    Connections {
        target: paint
        function onPrintRequested(finished) {
            printSheet.finished = finished
            printSheet.open()
        }
    }

    // Over everything, letting every input through.
    EffectsPainter {
        id: effectsLayer
        objectName: "paintEffects"
        anchors.fill: parent
    }

    function layoutCanvas() {
        if (!screen.painting)
            return
        screen.run.layoutCanvas(canvas.width, canvas.height)
        Qt.callLater(screen.measure)
    }

    function measure() {
        if (!screen.painting || scorePill.width <= 0 || canvas.width <= 0)
            return
        const score = scorePill.mapToItem(null, scorePill.width / 2, scorePill.height / 2)
        const origin = canvas.mapToItem(null, 0, 0)
        screen.run.measured(score.x, score.y, origin.x, origin.y)
    }

    // The page slides in with its real position: the effects follow the canvas and the score.
    onXChanged: screen.measure()
    onPaintingChanged: {
        if (painting) {
            layoutCanvas()
            screen.forceActiveFocus()
        }
    }
    Component.onCompleted: screen.forceActiveFocus()
}
