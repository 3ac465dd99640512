import QtQuick
import Cellora

// The card that offers the last unfinished painting: its uncoloured thumbnail, the question,
// its title with how much is done, and a play icon. A tap opens the painting.
Item {
    id: banner

    required property AppScope scope
    required property string pictureId
    required property string title
    required property string detail
    // The values of "common.resume": the title is shortened to fit, never the percent.
    required property var detailValues

    implicitHeight: card.height + 16

    Rectangle {
        id: card
        objectName: "libraryResume"
        x: 16
        y: 16
        width: banner.width - 32
        height: 96
        radius: 22
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#FF6B6B" }
            GradientStop { position: 1; color: "#FF8E53" }
        }

        Accessible.role: Accessible.Button
        Accessible.name: banner.title + " " + banner.detail
        Accessible.onPressAction: banner.scope.router.go("/paint/" + banner.pictureId)

        Row {
            anchors { fill: parent; margins: 12 }
            spacing: 12

            Rectangle {
                width: 72
                height: 72
                radius: 14
                color: Qt.rgba(1, 1, 1, 0.9)
                clip: true
                CatalogueThumbnail {
                    anchors { fill: parent; margins: 4 }
                    scope: banner.scope
                    pictureId: banner.pictureId
                    coloured: false
                }
            }
            Column {
                width: parent.width - 72 - 40 - 2 * parent.spacing
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Text {
                    objectName: "libraryResumeTitle"
                    width: parent.width
                    text: banner.title
                    font: Theme.titleMedium.font
                    color: "#FFFFFF"
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                }
                Text {
                    id: resumeDetail
                    objectName: "libraryResumeDetail"
                    width: parent.width
                    text: banner.detailValues ? banner.scope.locale.l10n.fitText("common.resume", banner.detailValues,
                                                                                 "title", resumeDetail.font, resumeDetail.width)
                                              : banner.detail
                    font: Theme.body.font
                    color: "#FFFFFF"
                    opacity: 0.92
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                }
            }
            Text {
                width: 40
                anchors.verticalCenter: parent.verticalCenter
                text: "\ue037" // play_arrow
                font.family: Theme.iconFamily
                font.pixelSize: 40
                color: "#FFFFFF"
            }
        }

        MouseArea {
            anchors.fill: parent
            onClicked: banner.scope.router.go("/paint/" + banner.pictureId)
        }
    }
}
