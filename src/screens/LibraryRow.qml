import QtQuick
import Cellora

// A titled row of the library: the title with the number of pictures, and a horizontal list
// of tiles 128 wide, created as they scroll into view.
Column {
    id: row

    required property AppScope scope
    required property string title
    required property string count
    required property var pictureIds

    topPadding: 18
    spacing: 10

    Row {
        x: 16
        width: row.width - 32
        spacing: 8
        Text {
            id: titleText
            objectName: "libraryRowTitle"
            text: row.title
            font: Theme.titleLarge.font
            color: Theme.titleLarge.color
            elide: Text.ElideRight
            width: Math.min(implicitWidth, parent.width - countText.width - parent.spacing)
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            id: countText
            anchors.baseline: titleText.baseline
            text: row.count
            font: Theme.labelLarge.font
            color: Theme.mutedText
        }
    }

    ListView {
        id: tiles
        objectName: "libraryRowTiles"
        width: row.width
        height: 128 + 84
        orientation: ListView.Horizontal
        spacing: 12
        leftMargin: 16
        rightMargin: 16
        cacheBuffer: 256
        model: row.pictureIds
        delegate: PictureTile {
            required property string modelData
            scope: row.scope
            pictureId: modelData
            tileWidth: 128
            width: 128
        }

        // The wheel over the row moves the row; at its ends the page scrolls on.
        MouseArea {
            objectName: "libraryRowWheel"
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            onWheel: wheel => wheel.accepted = SidewaysWheel.scroll(tiles, wheel.angleDelta, wheel.pixelDelta)
        }
    }
}
