import QtQuick
import Cellora

// Three stars, the first `count` in gold. Assistive technology reads the row as one element.
Row {
    id: row

    property int count: 0
    property real starSize: 24
    // The texts for the row's spoken label; without them the row has no label.
    property L10n l10n: null

    spacing: starSize * 0.1
    Accessible.role: Accessible.StaticText
    Accessible.name: l10n ? l10n.text("common.stars_a11y", {"count": count}, count) : ""

    Repeater {
        model: 3
        Text {
            required property int index
            objectName: row.objectName + "Star" + index
            readonly property bool earned: index < row.count
            text: "\ue838" // star
            font.family: Theme.iconFamily
            font.pixelSize: row.starSize
            color: earned ? "#FFC83D" : "#3F3450"
            Accessible.ignored: true
        }
    }
}
