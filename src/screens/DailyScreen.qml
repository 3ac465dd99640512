import QtQuick
import QtQuick.Controls.Basic
import Cellora

// The Daily tab: today's picture with a button to paint, continue or paint it again, the streak
// and the longest streak, and the line that explains them. daily_screen.h decides.
Rectangle {
    id: screen

    required property AppScope scope
    required property real topInset
    readonly property L10n l10n: scope.locale.l10n

    color: Theme.background

    DailyScreenModel {
        id: daily
        objectName: "dailyModel"
        scope: screen.scope
    }

    // A count above its caption, with an icon.
    component StatCard: Rectangle {
        id: card
        required property string icon
        required property color tint
        required property string value
        required property string caption
        height: cardColumn.implicitHeight + 28
        radius: 20
        color: Qt.rgba(1, 1, 1, 0.06)
        Accessible.role: Accessible.StaticText
        Accessible.name: value + " " + caption
        Column {
            id: cardColumn
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
            spacing: 2
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: card.icon
                font.family: Theme.iconFamily
                font.pixelSize: 28
                color: card.tint
            }
            Text {
                objectName: card.objectName + "Value"
                anchors.horizontalCenter: parent.horizontalCenter
                text: card.value
                font: Theme.headlineMedium.font
                color: Theme.text
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: card.caption
                font: Theme.bodySmall.font
                color: Theme.bodySmall.color
            }
        }
    }

    BusyIndicator {
        objectName: "dailySpinner"
        anchors.centerIn: parent
        running: daily.status === 0
        visible: running
    }

    LoadProblem {
        objectName: "dailyProblem"
        anchors.fill: parent
        anchors.topMargin: screen.topInset
        visible: daily.status === 2
        l10n: screen.l10n
        message: screen.l10n.text("daily_screen.the_daily_picture_could_not_open")
        retryLabel: screen.l10n.text("common.try_again")
        showBack: false
        onRetry: daily.retry()
    }

    Flickable {
        id: scroller
        objectName: "dailyScroller"
        anchors.fill: parent
        visible: daily.status === 1
        contentHeight: column.implicitHeight + screen.topInset + 48
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            y: screen.topInset + 24
            width: Math.min(680, screen.width - 40)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 16

            Column {
                width: parent.width
                spacing: 2
                Text {
                    objectName: "dailyDate"
                    width: parent.width
                    text: screen.l10n.date(daily.today)
                    font: Theme.labelLarge.font
                    color: Theme.mutedText
                    horizontalAlignment: Text.AlignLeft
                }
                Text {
                    objectName: "dailyScreenTitle"
                    width: parent.width
                    text: screen.l10n.text("daily_screen.daily_picture")
                    font: Theme.headlineLarge.font
                    color: Theme.headlineLarge.color
                    horizontalAlignment: Text.AlignLeft
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }

            // The card: a tap anywhere but the button opens the picture as it is.
            Rectangle {
                id: card
                objectName: "dailyCard"
                width: parent.width
                height: cardColumn.implicitHeight + 32
                radius: 28
                color: Qt.rgba(1, 1, 1, 0.06)
                border.color: Qt.rgba(1, 1, 1, 0.08)
                Accessible.role: Accessible.Button
                Accessible.name: screen.l10n.picture(daily.pictureId, daily.title)
                Accessible.onPressAction: daily.openCard()

                MouseArea {
                    anchors.fill: parent
                    onClicked: daily.openCard()
                }

                Column {
                    id: cardColumn
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
                    spacing: 14

                    Item {
                        width: parent.width
                        height: Math.min(width, 360)
                        CatalogueThumbnail {
                            objectName: "dailyThumbnail"
                            anchors.centerIn: parent
                            width: parent.height
                            height: parent.height
                            scope: screen.scope
                            pictureId: daily.pictureId
                            coloured: daily.doneToday
                        }
                        Pill {
                            objectName: "dailyBonusPill"
                            anchors { top: parent.top; right: parent.right; margins: 8 }
                            color: "#FFD93D"
                            Accessible.name: bonusText.text
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "\ue838" // star
                                font.family: Theme.iconFamily
                                font.pixelSize: 16
                                color: "#2A1F00"
                            }
                            Text {
                                id: bonusText
                                anchors.verticalCenter: parent.verticalCenter
                                text: screen.l10n.text("daily_screen.1_bonus")
                                font: Theme.labelLarge.font
                                color: "#2A1F00"
                            }
                        }
                    }

                    Row {
                        width: parent.width
                        spacing: 10
                        Text {
                            objectName: "dailyPictureTitle"
                            width: parent.width - (stars.visible ? stars.width + parent.spacing : 0)
                            anchors.verticalCenter: parent.verticalCenter
                            text: screen.l10n.picture(daily.pictureId, daily.title)
                            font: Theme.headlineMedium.font
                            color: Theme.headlineMedium.color
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignLeft
                        }
                        StarsRow {
                            id: stars
                            l10n: screen.l10n
                            objectName: "dailyStars"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: daily.doneToday
                            count: daily.stars
                            starSize: 22
                        }
                    }

                    Text {
                        objectName: "dailyDetails"
                        width: parent.width
                        text: screen.l10n.text("common.daily_details", {
                            size: screen.l10n.size(daily.pictureWidth, daily.pictureHeight),
                            colours: screen.l10n.text("common.colours", { count: daily.colours }, daily.colours),
                            time: screen.l10n.duration(daily.parMs)
                        })
                        font: Theme.body.font
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                    }

                    BigButton {
                        objectName: "dailyButton"
                        width: parent.width
                        label: screen.l10n.text(daily.buttonKey)
                        icon: daily.buttonIcon === "replay" ? "\ue042" : "\ue3ae"
                        onTapped: daily.pressButton()
                    }
                }
            }

            Row {
                width: parent.width
                spacing: 12
                StatCard {
                    objectName: "dailyStreak"
                    width: (parent.width - parent.spacing) / 2
                    icon: "\uef55" // local_fire_department
                    tint: "#FF8E53"
                    value: screen.l10n.number(daily.streak)
                    caption: screen.l10n.text("daily_screen.day_streak")
                }
                StatCard {
                    objectName: "dailyLongestStreak"
                    width: (parent.width - parent.spacing) / 2
                    icon: "\uea23" // emoji_events
                    tint: "#FFD93D"
                    value: screen.l10n.number(daily.longestStreak)
                    caption: screen.l10n.text("daily_screen.longest_streak")
                }
            }

            Text {
                objectName: "dailyExplanation"
                width: parent.width
                text: screen.l10n.text(daily.explanationKey)
                font: Theme.body.font
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}
