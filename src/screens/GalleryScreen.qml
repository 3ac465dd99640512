import QtQuick
import QtQuick.Controls.Basic
import Cellora

// The Gallery tab: the player's totals and every finished picture with its best stars and time;
// a tile opens the picture sheet with the best result, the picture, replay, share, save and
// print. gallery_screen.h decides.
Rectangle {
    id: screen

    required property AppScope scope
    required property real topInset
    readonly property L10n l10n: scope.locale.l10n

    color: Theme.background

    GalleryScreenModel {
        id: gallery
        objectName: "galleryModel"
        scope: screen.scope
    }

    // An icon above a number above a caption.
    component TotalCard: Rectangle {
        id: total
        required property string icon
        required property color tint
        required property string value
        required property string caption
        height: totalColumn.implicitHeight + 24
        radius: 18
        color: Qt.rgba(1, 1, 1, 0.06)
        Accessible.role: Accessible.StaticText
        Accessible.name: value + " " + caption
        Column {
            id: totalColumn
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 8 }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: total.icon
                font.family: Theme.iconFamily
                font.pixelSize: 24
                color: total.tint
            }
            Text {
                objectName: total.objectName + "Value"
                anchors.horizontalCenter: parent.horizontalCenter
                text: total.value
                font: Theme.headlineMedium.font
                color: Theme.text
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: total.caption
                font: Theme.bodySmall.font
                color: Theme.bodySmall.color
                elide: Text.ElideRight
            }
        }
    }

    Flickable {
        id: scroller
        objectName: "galleryScroller"
        anchors.fill: parent
        contentHeight: column.implicitHeight + screen.topInset + 48
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: 20
            y: screen.topInset + 24
            width: screen.width - 40
            spacing: 16

            ArtworkArchiveNotice {
                objectName: "galleryArchiveNotice"
                width: parent.width
                scope: screen.scope
            }

            Text {
                objectName: "galleryScreenTitle"
                width: parent.width
                text: screen.l10n.text("gallery_screen.gallery")
                font: Theme.headlineLarge.font
                color: Theme.headlineLarge.color
                horizontalAlignment: Text.AlignLeft
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            Row {
                width: parent.width
                spacing: 10
                readonly property real cardWidth: (width - 2 * spacing) / 3
                TotalCard {
                    objectName: "galleryFinished"
                    width: parent.cardWidth
                    icon: "\ue40a" // palette
                    tint: "#4ECDC4"
                    value: screen.l10n.number(gallery.finishedCount)
                    caption: screen.l10n.text("gallery_screen.finished")
                }
                TotalCard {
                    objectName: "galleryStars"
                    width: parent.cardWidth
                    icon: "\ue838" // star
                    tint: "#FFC83D"
                    value: screen.l10n.number(gallery.totalStars)
                    caption: screen.l10n.text("gallery_screen.stars")
                }
                TotalCard {
                    objectName: "galleryBestStreak"
                    width: parent.cardWidth
                    icon: "\uef55" // local_fire_department
                    tint: "#FF8E53"
                    value: screen.l10n.number(gallery.longestStreak)
                    caption: screen.l10n.text("gallery_screen.best_streak")
                }
            }

            // Nothing finished (or no catalogue to show it with): the way to the library.
            Item {
                objectName: "galleryEmpty"
                visible: gallery.tiles.length === 0
                width: parent.width
                height: Math.max(screen.height * 0.55, empty.implicitHeight)
                Column {
                    id: empty
                    anchors.centerIn: parent
                    width: Math.min(parent.width, 420)
                    spacing: 12
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "\ue3ae" // brush
                        font.family: Theme.iconFamily
                        font.pixelSize: 56
                        color: Theme.mutedText
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: screen.l10n.text("gallery_screen.nothing_finished_yet")
                        font: Theme.titleLarge.font
                        color: Theme.text
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: screen.l10n.text("gallery_screen.finished_pictures_land_here_with_their_stars")
                        font: Theme.body.font
                        color: Theme.secondaryText
                    }
                    BigButton {
                        objectName: "galleryOpenLibrary"
                        width: parent.width
                        label: screen.l10n.text("gallery_screen.open_library")
                        icon: "\ue9b0" // grid_view
                        onTapped: gallery.openLibrary()
                    }
                }
            }

            Grid {
                id: grid
                objectName: "galleryGrid"
                visible: gallery.tiles.length > 0
                width: parent.width
                spacing: 12
                columns: Math.max(1, Math.ceil((width + spacing) / (260 + spacing)))
                readonly property real tileWidth: (width - (columns - 1) * spacing) / columns

                Repeater {
                    model: gallery.tiles
                    Rectangle {
                        id: tile
                        required property var modelData
                        required property int index
                        objectName: "galleryTile" + index
                        width: grid.tileWidth
                        height: width / 0.78
                        radius: 20
                        color: Qt.rgba(1, 1, 1, 0.06)
                        Accessible.role: Accessible.Button
                        Accessible.name: tileTitle.text
                        Accessible.onPressAction: gallery.sheetId = modelData.pictureId
                        // Reached with Tab and opened with Space or Return, with a focus ring.
                        activeFocusOnTab: true
                        Keys.onSpacePressed: gallery.sheetId = modelData.pictureId
                        Keys.onReturnPressed: gallery.sheetId = modelData.pictureId
                        Keys.onEnterPressed: gallery.sheetId = modelData.pictureId
                        border.width: activeFocus ? 3 : 0
                        border.color: Theme.text

                        MouseArea {
                            anchors.fill: parent
                            onClicked: gallery.sheetId = tile.modelData.pictureId
                        }

                        CatalogueThumbnail {
                            anchors { left: parent.left; right: parent.right; top: parent.top; bottom: tileText.top; margins: 10 }
                            scope: screen.scope
                            pictureId: tile.modelData.pictureId
                            coloured: true
                        }

                        Column {
                            id: tileText
                            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 10 }
                            spacing: 4
                            Text {
                                id: tileTitle
                                objectName: tile.objectName + "Title"
                                width: parent.width
                                text: screen.l10n.picture(tile.modelData.pictureId, tile.modelData.title)
                                font: Theme.titleMedium.font
                                color: Theme.text
                                elide: Text.ElideRight
                                horizontalAlignment: Text.AlignLeft
                            }
                            Row {
                                spacing: 8
                                StarsRow {
                                    l10n: screen.l10n
                                    anchors.verticalCenter: parent.verticalCenter
                                    count: tile.modelData.bestStars
                                    starSize: 16
                                }
                                Text {
                                    objectName: tile.objectName + "Time"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: screen.l10n.duration(tile.modelData.bestTimeMs)
                                    font: Theme.bodySmall.font
                                    color: Theme.bodySmall.color
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Connections {
        target: gallery
        function onSheetChanged() {
            if (gallery.sheetId !== "")
                sheet.open()
            else
                sheet.close()
        }
    }

    // The picture sheet: a modal bottom sheet with the best result, the picture and the actions.
    Popup {
        id: sheet
        objectName: "gallerySheet"
        readonly property var picture: gallery.sheetId !== "" ? screen.scope.pictures.entry(gallery.sheetId) : null
        // Over the whole window, the tab bar included.
        parent: screen.Window.contentItem
        modal: true
        width: Math.min(600, screen.width)
        x: (parent.width - width) / 2
        y: parent.height - height
        height: Math.min(sheetColumn.implicitHeight + 48, parent.height - screen.topInset - 24)
        padding: 0
        onClosed: gallery.sheetId = ""

        background: Rectangle {
            color: Theme.bar
            radius: Theme.sheetRadius
            Rectangle { // square off the bottom corners
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: Theme.sheetRadius
                color: Theme.bar
            }
        }

        contentItem: Flickable {
            // The sheet lives in the window's overlay, outside the screen's mirroring.
            LayoutMirroring.enabled: screen.l10n.rtl
            LayoutMirroring.childrenInherit: true
            contentHeight: sheetColumn.implicitHeight + 48
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Rectangle { // the drag handle
                anchors.horizontalCenter: parent.horizontalCenter
                y: 10
                width: 40
                height: 4
                radius: 2
                color: Theme.mutedText
            }

            Column {
                id: sheetColumn
                x: 20
                y: 28
                width: sheet.width - 40
                spacing: 14

                Row {
                    width: parent.width
                    spacing: 10
                    Text {
                        objectName: "gallerySheetTitle"
                        width: parent.width - sheetStars.width - parent.spacing
                        anchors.verticalCenter: parent.verticalCenter
                        text: screen.l10n.picture(gallery.sheetId, gallery.sheetTitle)
                        font: Theme.headlineMedium.font
                        color: Theme.headlineMedium.color
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                    }
                    StarsRow {
                        id: sheetStars
                        l10n: screen.l10n
                        anchors.verticalCenter: parent.verticalCenter
                        count: gallery.sheetStars
                        starSize: 24
                    }
                }

                Text {
                    objectName: "gallerySheetBest"
                    width: parent.width
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    text: screen.l10n.text("common.best_result", {
                        time: screen.l10n.duration(gallery.sheetTimeMs),
                        score: gallery.sheetScore,
                        count: gallery.sheetTimesFinished
                    })
                    font: Theme.body.font
                    color: Theme.secondaryText
                }

                Item {
                    id: panel
                    readonly property bool failed: sheet.picture !== null && sheet.picture.status === 2
                    width: parent.width
                    height: failed ? sheetProblem.implicitHeight
                                   : Math.max(120, Math.min(400, screen.height * 0.4))
                    PictureView {
                        objectName: "gallerySheetPicture"
                        anchors.fill: parent
                        visible: sheet.picture !== null && sheet.picture.status === 1
                        scope: screen.scope
                        pictureId: gallery.sheetId
                        reveal: -1
                    }
                    BusyIndicator {
                        anchors.centerIn: parent
                        running: sheet.picture !== null && sheet.picture.status === 0
                        visible: running
                    }
                    LoadProblem {
                        id: sheetProblem
                        objectName: "gallerySheetProblem"
                        anchors.fill: parent
                        visible: panel.failed
                        l10n: screen.l10n
                        message: screen.l10n.text("gallery_screen.this_picture_could_not_open")
                        retryLabel: screen.l10n.text("common.try_again")
                        showBack: false
                        onRetry: screen.scope.pictures.retry(gallery.sheetId)
                    }
                }

                Row {
                    width: parent.width
                    spacing: 10
                    BigButton {
                        objectName: "galleryReplay"
                        width: (parent.width - parent.spacing) / 2
                        label: screen.l10n.text("gallery_screen.replay")
                        icon: "\ue042" // replay
                        onTapped: gallery.replay()
                    }
                    PictureExportButton {
                        objectName: "galleryShare"
                        share: true
                        width: (parent.width - parent.spacing) / 2
                        scope: screen.scope
                        pictureId: gallery.sheetId
                    }
                }
                PictureExportButton {
                    objectName: "gallerySave"
                    width: parent.width
                    scope: screen.scope
                    pictureId: gallery.sheetId
                }
                PicturePrintButton {
                    objectName: "galleryPrint"
                    width: parent.width
                    scope: screen.scope
                    pictureId: gallery.sheetId
                }
            }
        }
    }
}
