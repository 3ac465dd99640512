import QtQuick
import Cellora

// A number shown one character per slot, left to right in every language, with tabular figures.
// When the value changes only the slots whose character or place changed roll: the new
// character rises from below while fading in, the old one leaves upwards.
Row {
    id: number

    property real value: 0
    property L10n l10n: null
    property font font: Theme.titleLarge.font
    property color color: Theme.text

    // Figures take the width of the widest digit, so the number does not shift as it rolls.
    readonly property real digitWidth: {
        let widest = 0
        for (const d of "0123456789")
            widest = Math.max(widest, metrics.advanceWidth(d))
        return widest
    }

    FontMetrics {
        id: metrics
        font: number.font
    }

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    Accessible.role: Accessible.StaticText
    Accessible.name: digits.characters.join("")

    RollingDigits {
        id: digits
        value: number.value
        l10n: number.l10n
    }

    Repeater {
        model: digits.characters.length

        Item {
            id: slot
            required property int index
            objectName: number.objectName + "Slot" + index
            readonly property string character: digits.characters[index] ?? ""
            property string leaving: ""
            property bool rolling: false
            readonly property bool digit: /[0-9\u0660-\u0669\u06F0-\u06F9\u0966-\u096F\u09E6-\u09EF\u0E50-\u0E59]/.test(character)
            implicitWidth: Math.max(metrics.advanceWidth(character), digit ? number.digitWidth : 0)
            implicitHeight: metrics.height
            width: implicitWidth
            height: implicitHeight
            clip: true
            Accessible.ignored: true

            Text {
                id: shown
                objectName: slot.objectName + "Text"
                text: slot.character
                width: slot.width
                horizontalAlignment: Text.AlignHCenter
                font: number.font
                color: number.color
            }
            Text {
                id: old
                text: slot.leaving
                visible: slot.rolling
                width: slot.width
                horizontalAlignment: Text.AlignHCenter
                font: number.font
                color: number.color
            }

            ParallelAnimation {
                id: roll
                NumberAnimation { target: shown; property: "y"; from: slot.height; to: 0; duration: 320; easing.type: Easing.OutBack }
                NumberAnimation { target: shown; property: "opacity"; from: 0; to: 1; duration: 320; easing.type: Easing.OutBack }
                NumberAnimation { target: old; property: "y"; from: 0; to: -slot.height; duration: 320; easing.type: Easing.InCubic }
                NumberAnimation { target: old; property: "opacity"; from: 1; to: 0; duration: 320; easing.type: Easing.InCubic }
                onFinished: slot.rolling = false
            }

            function rollIfChanged() {
                if (digits.rolling[slot.index]) {
                    slot.leaving = digits.previous[slot.index]
                    slot.rolling = true
                    roll.restart()
                }
            }
            // A change of length makes the slots anew: each starts its own roll.
            Component.onCompleted: rollIfChanged()
            Connections {
                target: digits
                function onRolled() { slot.rollIfChanged() }
            }
        }
    }
}
