import QtQuick
import Cellora

// A catalogue picture as a tappable card: its thumbnail (in colour once finished), the animated
// badge, stars or a progress ring, and its title and details below. One button for assistive
// technology; a tap opens the picture's painting screen.
Item {
    id: tile
    objectName: "tile_" + pictureId

    property AppScope scope
    property string pictureId
    property real tileWidth: 128

    width: tileWidth
    implicitWidth: tileWidth
    implicitHeight: column.implicitHeight

    PictureTileState {
        id: tileState
        scope: tile.scope
        pictureId: tile.pictureId
    }

    Accessible.role: Accessible.Button
    Accessible.name: tileState.accessibleName
    Accessible.onPressAction: tileState.open()

    // Reached with Tab and opened with Space or Return; the ring goes round the card. A row
    // that scrolls sideways brings the focused tile into view.
    activeFocusOnTab: true
    Keys.onSpacePressed: tileState.open()
    Keys.onReturnPressed: tileState.open()
    Keys.onEnterPressed: tileState.open()
    onActiveFocusChanged: {
        const row = ListView.view
        if (!activeFocus || !row || row.orientation !== ListView.Horizontal)
            return
        if (x - 16 < row.contentX)
            row.contentX = x - 16
        else if (x + width + 16 > row.contentX + row.width)
            row.contentX = x + width + 16 - row.width
    }

    Column {
        id: column
        width: tile.tileWidth
        spacing: 6

        Rectangle {
            id: card
            objectName: tile.objectName + "Card"
            width: tile.tileWidth
            height: tile.tileWidth
            radius: 16
            color: Theme.surface
            clip: true
            border.width: tile.activeFocus ? 3 : 0
            border.color: Theme.text

            CatalogueThumbnail {
                objectName: tile.objectName + "Thumbnail"
                anchors.fill: parent
                anchors.margins: 8
                scope: tile.scope
                pictureId: tile.pictureId
                coloured: tileState.finished
            }

            // The badge, the stars and the ring are made only for the tiles that show them: most
            // tiles of a library show none, and the library's first frame makes dozens of tiles.
            Loader {
                active: tileState.animated
                anchors { left: parent.left; top: parent.top; margins: 6 }
                sourceComponent: Rectangle {
                    objectName: tile.objectName + "AnimatedBadge"
                    height: 22
                    width: badgeRow.implicitWidth + 12
                    radius: 11
                    color: Qt.rgba(0, 0, 0, 0.55)
                    Row {
                        id: badgeRow
                        anchors.centerIn: parent
                        spacing: 2
                        Text {
                            text: "\ue037" // play_arrow
                            font.family: Theme.iconFamily
                            font.pixelSize: 14
                            color: "white"
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: tileState.animatedLabel
                            font: Theme.bodySmall.font
                            color: "white"
                            maximumLineCount: 1
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }

            Loader {
                active: tileState.finished
                anchors { right: parent.right; bottom: parent.bottom; margins: 6 }
                sourceComponent: Pill {
                    objectName: tile.objectName + "StarsPill"
                    color: Qt.rgba(0, 0, 0, 0.55)
                    implicitHeight: 24
                    StarsRow {
                        objectName: tile.objectName + "Stars"
                        count: tileState.stars
                        starSize: 14
                        l10n: tile.scope ? tile.scope.locale.l10n : null
                    }
                }
            }

            Loader {
                active: tileState.inProgress && !tileState.finished
                anchors { right: parent.right; bottom: parent.bottom; margins: 6 }
                sourceComponent: Item {
                    id: ring
                    objectName: tile.objectName + "Ring"
                    readonly property real fraction: tileState.fraction
                    width: 30
                    height: 30

                    Rectangle { anchors.fill: parent; radius: width / 2; color: Qt.rgba(0, 0, 0, 0.55) }
                    Canvas {
                        anchors.fill: parent
                        anchors.margins: 4
                        property real fraction: ring.fraction
                        onFractionChanged: requestPaint()
                        onPaint: {
                            const ctx = getContext("2d")
                            const r = width / 2 - 2
                            ctx.reset()
                            ctx.lineWidth = 3
                            ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.2)
                            ctx.beginPath()
                            ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI)
                            ctx.stroke()
                            ctx.strokeStyle = "#4ECDC4"
                            ctx.lineCap = "round"
                            ctx.beginPath()
                            ctx.arc(width / 2, height / 2, r, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * fraction)
                            ctx.stroke()
                        }
                    }
                }
            }
        }

        Text {
            objectName: tile.objectName + "Title"
            width: tile.tileWidth
            text: tileState.title
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: Theme.titleMedium.font
            color: Theme.text
            Accessible.ignored: true
        }
        Text {
            objectName: tile.objectName + "Details"
            width: tile.tileWidth
            text: tileState.details
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: Theme.bodySmall.font
            color: Theme.mutedText
            Accessible.ignored: true
        }
    }

    MouseArea {
        objectName: tile.objectName + "Area"
        anchors.fill: parent
        onClicked: tileState.open()
    }
}
