import QtQuick
import QtQuick.Controls.Basic
import Cellora

// The celebration after a finish: the picture reveals itself, confetti, three stars fly in, and
// the results of the saved finish fade up with the ways on. complete_screen.h decides; this file
// lays out and runs the 3.2 s timeline.
Rectangle {
    id: screen

    required property AppScope scope
    required property string pictureId
    required property real topInset
    readonly property L10n l10n: scope.locale.l10n
    readonly property real t: rules.progress
    readonly property var picture: scope.pictures.entry(pictureId)

    color: Theme.background

    CompleteScreenModel {
        id: rules
        objectName: "completeModel"
        scope: screen.scope
        pictureId: screen.pictureId
        effectsPainter: effectsLayer
        screenWidth: screen.width
        screenHeight: screen.height
    }

    NumberAnimation {
        target: rules
        property: "progress"
        from: 0
        to: 1
        duration: 3200
        running: true
    }

    // Fades and slides its content up from `start` (a fraction of the timeline) on.
    component Appear: Item {
        id: appear
        required property CompleteScreenModel timeline
        required property real start
        default property alias content: holder.data
        width: parent ? parent.width : 0
        implicitHeight: holder.childrenRect.height
        opacity: timeline.appear(timeline.progress, start)
        Item {
            id: holder
            width: parent.width
            height: childrenRect.height
            y: appear.timeline.appearOffset(appear.timeline.progress, appear.start)
        }
    }

    // One result: the icon and the value in the tile's colour above the label.
    component Stat: Rectangle {
        id: stat
        required property string icon
        required property string label
        required property string value
        required property color tint
        height: statColumn.implicitHeight + 24
        radius: 18
        color: Qt.rgba(1, 1, 1, 0.06)
        Accessible.role: Accessible.StaticText
        Accessible.name: label + ": " + value
        Column {
            id: statColumn
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
            spacing: 2
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 4
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: stat.icon
                    font.family: Theme.iconFamily
                    font.pixelSize: 20
                    color: stat.tint
                }
                Text {
                    objectName: stat.objectName + "Value"
                    text: stat.value
                    font: Theme.titleLarge.font
                    color: stat.tint
                }
            }
            Text {
                objectName: stat.objectName + "Label"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: stat.label
                font: Theme.bodySmall.font
                color: Theme.bodySmall.color
                elide: Text.ElideRight
            }
        }
    }

    // The soft violet glow behind everything.
    Canvas {
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const r = Math.max(width, height) * 0.7
            const glow = ctx.createRadialGradient(width / 2, height * 0.3, 0, width / 2, height * 0.3, r)
            glow.addColorStop(0, Qt.rgba(0xB3 / 255, 0x88 / 255, 1, 0.28))
            glow.addColorStop(1, Qt.rgba(0xB3 / 255, 0x88 / 255, 1, 0))
            ctx.fillStyle = glow
            ctx.fillRect(0, 0, width, height)
        }
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
    }

    Flickable {
        id: scroller
        objectName: "completeScroller"
        anchors.fill: parent
        contentHeight: column.implicitHeight + screen.topInset + 48
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            y: screen.topInset + 24
            width: Math.min(760, screen.width - 40)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 18

            ArtworkArchiveNotice {
                objectName: "completeArchiveNotice"
                width: parent.width
                scope: screen.scope
            }

            Appear {
                timeline: rules
                start: 0
                Column {
                    width: parent.width
                    spacing: 4
                    Text {
                        objectName: "completeTitle"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: screen.l10n.text("complete_screen.complete")
                        font: Theme.headlineLarge.font
                        color: Theme.headlineLarge.color
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Text {
                        objectName: "completePaintedToday"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: screen.l10n.text("common.painted_today", { count: rules.paintedToday }, rules.paintedToday)
                              + (rules.known ? " · " + screen.l10n.picture(screen.pictureId, rules.title) : "")
                        font: Theme.body.font
                        color: Theme.secondaryText
                    }
                }
            }

            // The picture; the load problem without a height limit when it could not open.
            Item {
                id: pictureBox
                objectName: "completePictureBox"
                readonly property bool failed: screen.picture && screen.picture.status === 2
                width: parent.width
                height: failed ? problem.implicitHeight : Math.max(160, Math.min(420, screen.height * 0.36))

                LoadProblem {
                    id: problem
                    objectName: "completePictureProblem"
                    anchors.fill: parent
                    visible: pictureBox.failed
                    l10n: screen.l10n
                    message: screen.l10n.text("complete_screen.the_picture_could_not_open")
                    retryLabel: screen.l10n.text("common.try_again")
                    showBack: false
                    onRetry: screen.scope.pictures.retry(screen.pictureId)
                }

                Rectangle {
                    objectName: "completePictureCard"
                    visible: !pictureBox.failed
                    anchors.centerIn: parent
                    height: Math.min(parent.height, parent.width / rules.aspect)
                    width: height * rules.aspect
                    radius: 20
                    color: Qt.rgba(1, 1, 1, 0.06)
                    clip: true

                    PictureView {
                        objectName: "completePicture"
                        anchors.fill: parent
                        anchors.margins: 10
                        visible: screen.picture && screen.picture.status === 1
                        scope: screen.scope
                        pictureId: screen.pictureId
                        reveal: rules.reveal(screen.t)
                    }
                    BusyIndicator {
                        anchors.centerIn: parent
                        running: !screen.picture || screen.picture.status === 0
                        visible: running
                    }
                }
            }

            // The three stars: each dim one stays; an earned gold one springs in over it as it lands.
            Row {
                objectName: "completeStars"
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 14
                Accessible.role: Accessible.StaticText
                Accessible.name: screen.l10n.text("common.stars_a11y", { count: rules.stars }, rules.stars)

                Repeater {
                    model: 3
                    Item {
                        id: star
                        required property int index
                        readonly property real size: index === 1 ? 64 : 54
                        width: size
                        height: 64
                        Text {
                            anchors.centerIn: parent
                            text: "\ue838" // star
                            font.family: Theme.iconFamily
                            font.pixelSize: star.size
                            color: "#3F3450"
                            Accessible.ignored: true
                        }
                        Text {
                            objectName: "completeStar" + star.index
                            anchors.centerIn: parent
                            visible: rules.starLit(star.index, screen.t)
                            text: "\ue838"
                            font.family: Theme.iconFamily
                            font.pixelSize: star.size
                            color: "#FFC83D"
                            style: Text.Outline
                            styleColor: Qt.rgba(1, 0.78, 0.24, 0.35)
                            scale: rules.starScale(star.index, screen.t)
                            rotation: rules.starRotation(star.index, screen.t)
                            Accessible.ignored: true
                        }
                    }
                }
            }

            Appear {
                timeline: rules
                start: 0.62
                Row {
                    id: stats
                    width: parent.width
                    spacing: 10
                    readonly property real tileWidth: (width - 2 * spacing) / 3
                    Stat {
                        objectName: "completeTime"
                        width: stats.tileWidth
                        icon: "\ue425" // timer
                        label: screen.l10n.text("complete_screen.time")
                        value: screen.l10n.duration(rules.timeMs)
                        tint: Theme.text
                    }
                    Stat {
                        objectName: "completeScore"
                        width: stats.tileWidth
                        icon: "\ue838" // star
                        label: screen.l10n.text("complete_screen.score")
                        value: screen.l10n.number(rules.score)
                        tint: "#FFD93D"
                    }
                    Stat {
                        objectName: "completeMistakes"
                        width: stats.tileWidth
                        icon: "\ue5cd" // close
                        label: screen.l10n.text("complete_screen.mistakes")
                        value: screen.l10n.number(rules.mistakes)
                        tint: rules.manyMistakes ? "#FF6B6B" : "#4ECDC4"
                    }
                }
            }

            Appear {
                timeline: rules
                start: 0.7
                visible: rules.isDaily
                Pill {
                    objectName: "completeDailyBonus"
                    anchors.horizontalCenter: parent.horizontalCenter
                    color: "#FFC83D"
                    Accessible.name: bonusText.text
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\ue838" // star
                        font.family: Theme.iconFamily
                        font.pixelSize: 18
                        color: "#2A1F00"
                    }
                    Text {
                        id: bonusText
                        anchors.verticalCenter: parent.verticalCenter
                        text: screen.l10n.text("complete_screen.daily_picture_bonus_star_earned")
                        font: Theme.labelLarge.font
                        color: "#2A1F00"
                    }
                }
            }

            Appear {
                timeline: rules
                start: 0.74
                Column {
                    width: parent.width
                    spacing: 10
                    Row {
                        width: parent.width
                        spacing: 10
                        PictureExportButton {
                            objectName: "completeSave"
                            width: (parent.width - parent.spacing) / 2
                            scope: screen.scope
                            pictureId: screen.pictureId
                        }
                        PictureExportButton {
                            objectName: "completeShare"
                            share: true
                            width: (parent.width - parent.spacing) / 2
                            scope: screen.scope
                            pictureId: screen.pictureId
                        }
                    }
                    PicturePrintButton {
                        objectName: "completePrint"
                        width: parent.width
                        scope: screen.scope
                        pictureId: screen.pictureId
                    }
                    BigButton {
                        objectName: "completeNext"
                        width: parent.width
                        label: screen.l10n.text("complete_screen.next_picture")
                        // Onwards points to the trailing edge: the left in a right-to-left language.
                        icon: screen.l10n.rtl ? "\ue5c4" : "\ue5c8" // arrow_back : arrow_forward
                        active: rules.catalogueReady
                        onTapped: rules.next()
                    }
                    Button {
                        objectName: "completeBack"
                        anchors.horizontalCenter: parent.horizontalCenter
                        flat: true
                        text: screen.l10n.text("complete_screen.back_to_library")
                        Accessible.name: text
                        contentItem: Text {
                            objectName: "completeBackLabel"
                            text: parent.text
                            font: Theme.labelLarge.font
                            color: Theme.secondaryText
                        }
                        background: Item { implicitHeight: 44 }
                        onClicked: rules.backToLibrary()
                    }
                }
            }
        }
    }

    // Over everything, letting every touch through: the confetti and the burst.
    EffectsPainter {
        id: effectsLayer
        objectName: "completeEffects"
        anchors.fill: parent
    }
}
