import QtQuick
import QtQuick.Controls.Basic
import Cellora

// The library's coloured header: the wordmark, the language button, stars and streak, the
// grown-ups button, the search field and the trending tags.
Rectangle {
    id: header

    required property AppScope scope
    required property LibraryState library
    required property real topInset
    readonly property L10n l10n: scope.locale.l10n

    // Puts the query into the field unless it already holds exactly that, cursor at the end.
    function showQuery(query) {
        if (field.text === query)
            return
        field.text = query
        field.cursorPosition = query.length
    }

    implicitHeight: content.implicitHeight + topInset + 20
    gradient: Gradient {
        GradientStop { position: 0; color: "#3B2A57" }
        GradientStop { position: 1; color: "#2A1F3D" }
    }

    Column {
        id: content
        anchors { top: parent.top; topMargin: header.topInset + 12; left: parent.left; right: parent.right
                  leftMargin: 16; rightMargin: 16 }
        spacing: 10

        Row {
            id: topRow
            width: parent.width
            spacing: 8
            layoutDirection: Qt.LeftToRight

            Text {
                id: wordmark
                objectName: "libraryWordmark"
                width: topRow.width - languagePlace.width - stars.width - streak.width - 3 * topRow.spacing
                anchors.verticalCenter: parent.verticalCenter
                text: header.l10n.text("brand.home_wordmark")
                font: Theme.headlineLarge.font
                color: Theme.headlineLarge.color
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 14
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Item {
                id: languagePlace
                width: 44
                height: 44
                anchors.verticalCenter: parent.verticalCenter
                LanguageButton {
                    objectName: "libraryLanguageButton"
                    anchors.centerIn: parent
                    scope: header.scope
                    visible: !header.library.languageFloats
                }
            }
            Pill {
                id: stars
                objectName: "libraryStars"
                anchors.verticalCenter: parent.verticalCenter
                Accessible.name: starsText.text
                Row {
                    spacing: 4
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\ue838" // star
                        font.family: Theme.iconFamily
                        font.pixelSize: 18
                        color: "#FFC83D"
                    }
                    Text {
                        id: starsText
                        objectName: "libraryStarsText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: header.l10n.number(header.library.totalStars)
                        font: Theme.labelLarge.font
                        color: Theme.text
                    }
                }
            }
            Pill {
                id: streak
                objectName: "libraryStreak"
                anchors.verticalCenter: parent.verticalCenter
                Accessible.name: streakText.text
                Row {
                    spacing: 4
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\ue80e" // whatshot: a flame
                        font.family: Theme.iconFamily
                        font.pixelSize: 18
                        color: "#FFA26B"
                    }
                    Text {
                        id: streakText
                        objectName: "libraryStreakText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: header.l10n.number(header.library.streak)
                        font: Theme.labelLarge.font
                        color: Theme.text
                    }
                }
            }
        }

        Item {
            width: parent.width
            height: grownUps.implicitHeight
            GrownUpPrivacyButton {
                id: grownUps
                objectName: "libraryGrownUps"
                anchors.right: parent.right
                scope: header.scope
            }
        }

        // The search box.
        Rectangle {
            width: parent.width
            height: 48
            radius: 24
            color: Theme.surface
            border.color: field.activeFocus ? Theme.accent : Theme.outline

            Text {
                id: searchIcon
                anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
                text: "\ue8b6" // search
                font.family: Theme.iconFamily
                font.pixelSize: 22
                color: Theme.mutedText
            }
            TextField {
                id: field
                objectName: "librarySearchField"
                anchors { left: searchIcon.right; right: clear.left; verticalCenter: parent.verticalCenter
                          leftMargin: 6; rightMargin: 6 }
                placeholderText: header.l10n.text("library_screen.search_tags_e_g_cute")
                placeholderTextColor: Theme.mutedText
                color: Theme.text
                font: Theme.body.font
                background: null
                inputMethodHints: Qt.ImhNoPredictiveText
                EnterKey.type: Qt.EnterKeySearch
                Accessible.name: placeholderText
                onTextEdited: header.library.setQuery(text)
            }
            Text {
                id: clear
                objectName: "librarySearchClear"
                anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
                visible: field.text.length > 0
                width: field.text.length > 0 ? 22 : 0
                text: "\ue5cd" // close
                font.family: Theme.iconFamily
                font.pixelSize: 22
                color: Theme.mutedText
                Accessible.role: Accessible.Button
                Accessible.name: header.l10n.text("common.search_clear")
                Accessible.onPressAction: header.library.setQuery("")
                activeFocusOnTab: visible
                Keys.onSpacePressed: header.library.setQuery("")
                Keys.onReturnPressed: header.library.setQuery("")
                Keys.onEnterPressed: header.library.setQuery("")
                Rectangle {
                    anchors.centerIn: parent
                    width: 34
                    height: 34
                    radius: 17
                    color: "transparent"
                    border.width: 2
                    border.color: Theme.text
                    visible: clear.activeFocus
                }
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -10
                    onClicked: header.library.setQuery("")
                }
            }
        }

        // The trending tags.
        ListView {
            id: tags
            objectName: "libraryTrendingTags"
            width: parent.width
            height: 48
            orientation: ListView.Horizontal
            spacing: 8
            currentIndex: -1
            clip: true
            model: header.library.trendingTags
            delegate: Pill {
                required property var modelData
                required property int index
                objectName: "libraryTag_" + modelData.tag
                y: (tags.height - height) / 2
                text: "#" + modelData.label
                tappable: true
                color: header.library.tagSelected(field.text, modelData.tag) ? "#FFD93D" : Qt.rgba(1, 1, 1, 0.08)
                onTapped: header.library.tapTag(field.text, modelData.tag)
            }
        }
    }
}
