import QtQuick
import QtQuick.Controls.Basic
import Cellora

// The home of the game: the header with the search, then the resume banner and the rows of
// pictures, or the search results, in one list whose rows and tiles are created as they scroll
// into view. What shows where is decided by LibraryState.
Rectangle {
    id: screen

    required property AppScope scope
    required property real topInset
    readonly property L10n l10n: scope.locale.l10n
    readonly property alias libraryState: library
    readonly property real pullDistance: Math.max(0, list.originY - list.contentY)

    color: Theme.background

    LibraryState {
        id: library
        scope: screen.scope
        width: screen.width
        onQueryChanged: headerRef.showQuery(library.query)
        onRefreshFailed: message.show(screen.l10n.text("library_screen.you_can_keep_painting_offline_pull_down_to_try_again"))
    }

    Connections {
        target: screen.scope.privacy
        function onOpenFailed(address) { message.show(address) }
    }

    BusyIndicator {
        objectName: "libraryLoading"
        anchors.centerIn: parent
        visible: !library.catalogueReady && !library.catalogueFailed
        running: visible
    }

    LoadProblem {
        objectName: "libraryLoadProblem"
        anchors.fill: parent
        anchors.topMargin: screen.topInset
        visible: library.catalogueFailed
        l10n: screen.l10n
        message: screen.l10n.text("library_screen.the_library_could_not_open")
        retryLabel: screen.l10n.text("common.try_again")
        showBack: false
        onRetry: library.retry()
    }

    // The notices stand above the list, inside the top safe area, so that they are on screen
    // from the start whatever the list's scroll position: a finished picture whose image could
    // not be stored, and the state file restored from its backup.
    Column {
        id: notices
        objectName: "libraryNotices"
        width: parent.width
        readonly property bool shown: archiveBox.visible || recovered.visible
        // The top inset that the list itself still keeps clear: none below a notice, which
        // takes it inside.
        readonly property real listInset: shown ? 0 : screen.topInset

        Item {
            id: archiveBox
            width: parent.width
            height: visible ? archiveNotice.height + screen.topInset + 16 : 0
            visible: library.catalogueReady && screen.scope.artworkErrors.hasFailure
            ArtworkArchiveNotice {
                id: archiveNotice
                objectName: "libraryArchiveNotice"
                x: 16
                y: screen.topInset + 8
                width: parent.width - 32
                height: implicitHeight
                scope: screen.scope
            }
        }
        RecoveryBanner {
            id: recovered
            width: parent.width
            topInset: archiveBox.visible ? 0 : screen.topInset
            l10n: screen.l10n
            visible: library.catalogueReady && library.showRecovered
            onDismissed: library.dismissRecovery()
        }
    }

    ListView {
        id: list
        objectName: "libraryList"
        anchors { top: notices.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        clip: notices.shown
        visible: library.catalogueReady
        model: library.sections
        boundsBehavior: Flickable.DragOverBounds
        // No current row: it would take the keyboard focus from the search field.
        currentIndex: -1
        keyNavigationEnabled: false
        cacheBuffer: 400

        header: Column {
            width: list.width

            LibraryHeader {
                id: headerItem
                width: parent.width
                scope: screen.scope
                library: screen.libraryState
                topInset: notices.listInset
                Component.onCompleted: headerRef.item = headerItem
            }
        }

        delegate: Loader {
            id: section
            required property int index
            required property string kind
            required property string title
            required property string count
            required property string detail
            required property var detailValues
            required property var pictureIds

            width: ListView.view.width
            sourceComponent: kind === "resume" ? resumeSection
                           : kind === "row" ? rowSection
                           : kind === "results" ? resultsSection
                           : noResultsSection

            Component {
                id: resumeSection
                ResumeBanner {
                    scope: screen.scope
                    pictureId: section.pictureIds[0]
                    title: section.title
                    detail: section.detail
                    detailValues: section.detailValues
                }
            }
            Component {
                id: rowSection
                LibraryRow {
                    scope: screen.scope
                    title: section.title
                    count: section.count
                    pictureIds: section.pictureIds
                }
            }
            Component {
                id: resultsSection
                Row {
                    objectName: "libraryResults" + section.index
                    readonly property real cellWidth: (list.width - 16 * (library.columns + 1)) / library.columns
                    leftPadding: 16
                    spacing: 16
                    height: cellWidth + 84 + 16
                    Repeater {
                        model: section.pictureIds
                        PictureTile {
                            required property string modelData
                            scope: screen.scope
                            pictureId: modelData
                            tileWidth: parent.cellWidth
                            width: parent.cellWidth
                        }
                    }
                }
            }
            Component {
                id: noResultsSection
                Item {
                    height: Math.max(220, list.height - (list.headerItem ? list.headerItem.height : 0))
                    Column {
                        anchors.centerIn: parent
                        width: parent.width - 48
                        spacing: 12
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "\uea76" // search_off
                            font.family: Theme.iconFamily
                            font.pixelSize: 56
                            color: Theme.mutedText
                        }
                        Text {
                            objectName: "libraryNoResults"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: screen.l10n.text("common.no_results", { query: library.query })
                            font: Theme.titleMedium.font
                            color: Theme.mutedText
                        }
                    }
                }
            }
        }

        footer: Item { width: 1; height: 24 }

        onContentYChanged: library.updatePinned(1, contentY - originY, notices.listInset)
        onDragEnded: if (screen.pullDistance > 72) library.refresh()
        Component.onCompleted: library.updatePinned(1, contentY - originY, notices.listInset)
    }

    // The pull-to-refresh indicator, below the top inset.
    BusyIndicator {
        objectName: "libraryRefreshing"
        anchors.horizontalCenter: parent.horizontalCenter
        y: list.y + notices.listInset + 8
        width: 40
        height: 40
        visible: library.refreshing || screen.pullDistance > 0
        running: library.refreshing
        opacity: library.refreshing ? 1 : Math.min(1, screen.pullDistance / 72)
    }

    // The header's language button, floating while the catalogue is not there or the header
    // is scrolled out of view.
    Rectangle {
        objectName: "libraryFloatingLanguage"
        visible: library.languageFloats
        anchors { top: list.top; topMargin: notices.listInset + 12; right: parent.right; rightMargin: 16 }
        width: 52
        height: 52
        radius: 26
        color: Theme.surface
        border.color: Theme.outline
        LanguageButton {
            objectName: "libraryFloatingLanguageButton"
            anchors.centerIn: parent
            scope: screen.scope
        }
    }

    TransientMessage {
        id: message
        objectName: "libraryMessage"
    }

    // The header lives inside the list; the screen reaches its search field through this.
    QtObject {
        id: headerRef
        property LibraryHeader item
        function showQuery(query) { if (item) item.showQuery(query) }
    }
}
