import QtQuick
import Cellora

// Every shared element in its states side by side, for screenshots; only the tests load it.
Rectangle {
    id: gallery

    property AppScope scope
    readonly property L10n l10n: scope.locale.l10n

    width: 1280
    height: 1000
    color: Theme.background

    Flow {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16

        Column {
            spacing: 10
            width: 300
            BigButton { objectName: "galleryPrimary"; width: 300; label: "Primary"; icon: "\ue037" }
            BigButton { width: 300; label: "Secondary"; secondary: true }
            BigButton { width: 300; label: "Inactive"; active: false }
            BigButton { width: 180; label: "A long label that has to wrap onto two lines"; secondary: true }
            Row {
                spacing: 8
                Pill { text: "Pill" }
                Pill { text: "Tappable"; tappable: true; color: Theme.accent }
                Pill { StarsRow { count: 2; starSize: 16 } }
            }
            Row { spacing: 8; Repeater { model: 4; StarsRow { required property int index; count: index; starSize: 20; l10n: gallery.l10n } } }
            Row {
                spacing: 16
                RollingNumber { objectName: "galleryNumber"; value: 1204; l10n: gallery.l10n }
                RollingNumber { value: 999; l10n: gallery.l10n }
            }
            Row {
                spacing: 8
                PictureExportButton { scope: gallery.scope; pictureId: "cat-02" }
                PictureExportButton { scope: gallery.scope; pictureId: "cat-02"; share: true }
            }
            PicturePrintButton { scope: gallery.scope; pictureId: "cat-02" }
        }

        Grid {
            columns: 3
            spacing: 12
            PictureTile { objectName: "galleryTileFinished"; scope: gallery.scope; pictureId: "cactus-12" }
            PictureTile { objectName: "galleryTileProgress"; scope: gallery.scope; pictureId: "cat-02" }
            PictureTile { scope: gallery.scope; pictureId: "robot-07"; tileWidth: 160 }
            PictureTile { scope: gallery.scope; pictureId: "p20261023-010" }
            PictureTile { scope: gallery.scope; pictureId: "p20261023-005" }
            CatalogueThumbnail { width: 128; height: 128; scope: gallery.scope; pictureId: "robot-07" }
            CatalogueThumbnail { width: 128; height: 128; scope: gallery.scope; pictureId: "robot-07"; coloured: true }
            CatalogueThumbnail { width: 128; height: 128; scope: gallery.scope; pictureId: "no-such-picture" }
        }

        Column {
            spacing: 10
            Row {
                spacing: 10
                PictureView { width: 200; height: 200; scope: gallery.scope; pictureId: "chick-01" }
                PictureView { width: 200; height: 200; scope: gallery.scope; pictureId: "chick-01"; reveal: 0 }
                PictureView { width: 200; height: 200; scope: gallery.scope; pictureId: "chick-01"; reveal: 0.5 }
            }
            Row {
                spacing: 10
                LoadProblem { width: 300; height: 380; l10n: gallery.l10n; message: "The pictures could not load." }
                LoadProblem { width: 300; height: 380; l10n: gallery.l10n; message: "With a way back"; retryLabel: "Retry"; showBack: true }
            }
        }
    }
}
