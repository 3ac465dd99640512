import QtQuick
import QtQuick.Controls.Basic
import Cellora

// The game once the saved state is open: the root navigator with the tab shell at its bottom
// and the full-screen pages ("/paint/:id" slides in, "/complete/:id" fades and grows in) above.
Item {
    id: app
    objectName: "celloraApp"

    required property AppScope scope
    readonly property Router router: scope.router
    readonly property L10n l10n: scope.locale.l10n
    // Pages slide in from the trailing edge: the right, or the left when mirrored.
    readonly property real slideFrom: LayoutMirroring.enabled ? -width : width

    NativeWindowInsets {
        id: insets
    }

    // The pages are loaded by their file when one is first opened: declared here, they (and all
    // they use) would be loaded with the library that the game starts on, which shows neither.
    function page(paint) {
        return paint ? Qt.resolvedUrl("PaintScreen.qml") : Qt.resolvedUrl("CompleteScreen.qml")
    }
    function pageProperties(paint) {
        return {
            objectName: paint ? "paintScreen" : "completeScreen",
            scope: app.scope,
            pictureId: app.router.pageId,
            topInset: Qt.binding(() => insets.topInset)
        }
    }

    StackView {
        id: navigator
        objectName: "rootNavigator"
        anchors.fill: parent

        initialItem: AppShell {
            scope: app.scope
            topInset: insets.topInset
        }

        // The transitions are chosen per page before each change (see onPageChanged).
        // The entering page moves for real (not only on screen), so that a tap while it slides
        // lands where it is seen; PageInput lets that tap through.
        Transition {
            id: slideIn
            NumberAnimation { property: "x"; from: app.slideFrom; to: 0; duration: 400; easing.type: Easing.OutCubic }
        }
        Transition {
            id: slideOut
            XAnimator { from: 0; to: app.slideFrom; duration: 400; easing.type: Easing.OutCubic }
        }
        Transition {
            id: parallaxOut
            XAnimator { from: 0; to: -app.slideFrom / 3; duration: 400; easing.type: Easing.OutCubic }
        }
        Transition {
            id: parallaxIn
            NumberAnimation { property: "x"; from: -app.slideFrom / 3; to: 0; duration: 400; easing.type: Easing.OutCubic }
        }
        Transition {
            id: fadeScaleIn
            OpacityAnimator { from: 0; to: 1; duration: 500; easing.type: Easing.OutCubic }
            ScaleAnimator { from: 0.96; to: 1; duration: 500; easing.type: Easing.OutCubic }
        }
        Transition {
            id: fadeScaleOut
            OpacityAnimator { from: 1; to: 0; duration: 300; easing.type: Easing.OutCubic }
            ScaleAnimator { from: 1; to: 0.96; duration: 300; easing.type: Easing.OutCubic }
        }
        // The page below stays in place while a fading page covers it.
        Transition {
            id: stay
            PauseAnimation { duration: 500 }
        }
        Transition {
            id: appear
        }
    }

    PageInput {
        id: pageInput
        view: navigator
    }

    Connections {
        target: app.router
        function onPageChanged(change) {
            const paint = app.router.page === "paint"
            // The page that comes into view (a new page, or the shell when a page leaves) takes
            // input at once (PageInput); the page that goes takes none.
            if (navigator.currentItem)
                navigator.currentItem.enabled = false
            if (change === Router.Push) {
                navigator.pushEnter = paint ? slideIn : fadeScaleIn
                navigator.pushExit = paint ? parallaxOut : stay
                navigator.push(app.page(paint), app.pageProperties(paint))
            } else if (change === Router.Replace) {
                navigator.replaceEnter = paint ? slideIn : fadeScaleIn
                navigator.replaceExit = paint ? parallaxOut : stay
                navigator.replace(app.page(paint), app.pageProperties(paint))
            } else if (change === Router.Pop) {
                const leavingPaint = navigator.currentItem.objectName === "paintScreen"
                navigator.popEnter = leavingPaint ? parallaxIn : appear
                navigator.popExit = leavingPaint ? slideOut : fadeScaleOut
                navigator.pop()
                navigator.currentItem.enabled = true
            }
        }
    }

    Shortcut {
        sequences: [StandardKey.Back, "Esc"]
        enabled: app.router.page !== ""
        onActivated: app.router.back()
    }

    // After the first frame that shows the game, the sprites are built, ready for the first
    // picture that opens.
    Connections {
        id: firstFrame
        target: app.Window.window
        function onFrameSwapped() {
            firstFrame.enabled = false
            app.scope.rootShown()
        }
    }

    Component.onCompleted: {
        if (app.router.page !== "") {
            const paint = app.router.page === "paint"
            navigator.push(app.page(paint), app.pageProperties(paint), StackView.Immediate)
        }
    }
}
