import QtQuick

// Passes its content through unchanged; on macOS, where the window's content runs under the
// title bar, it reports a top inset of 28 for the content to keep clear of.
Item {
    readonly property real topInset: Qt.platform.os === "osx" ? 28 : 0
}
