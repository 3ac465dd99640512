import QtQuick
import Cellora

// The palette strip at the bottom of the paint screen: the painter underneath, the scrolling,
// taps and one accessible button per colour on top. The paint screen gives `strip` its
// controller and effects.
Item {
    id: bar
    objectName: "paletteBar"
    property alias strip: strip
    property alias scroll: scroll
    implicitHeight: 92
    height: 92
    // The strip reads left to right in every language.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    PaletteStrip {
        id: strip
        objectName: "paletteStrip"
        anchors.fill: parent
        scrollX: scroll.contentX
        onScrollRequested: target => scroll.scrollTo(target)
    }

    Flickable {
        id: scroll
        objectName: "paletteScroll"
        anchors.fill: parent
        contentWidth: strip.contentWidth
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.DragAndOvershootBounds
        // A press that turns into a drag scrolls and selects nothing: the chip is chosen when
        // the press ends as a tap, however long it was held.
        pressDelay: 100

        function scrollTo(target) {
            scrollAnimation.to = target
            scrollAnimation.restart()
        }

        NumberAnimation {
            id: scrollAnimation
            target: scroll
            property: "contentX"
            duration: 360
            easing.type: Easing.OutCubic
        }

        MouseArea {
            objectName: "paletteTapArea"
            width: scroll.contentWidth
            height: scroll.height
            onClicked: mouse => strip.pressAt(mouse.x)
            // The wheel moves the strip sideways.
            onWheel: wheel => wheel.accepted = SidewaysWheel.scroll(scroll, wheel.angleDelta, wheel.pixelDelta)
        }

        Repeater {
            model: strip.colourCount
            delegate: Item {
                required property int index
                objectName: "paletteChip" + (index + 1)
                x: strip.revision >= 0 ? strip.chipLeft(index) : 0
                y: 14
                width: 60
                height: 64
                visible: strip.revision >= 0 && strip.chipOffered(index)
                activeFocusOnTab: visible
                Accessible.role: Accessible.Button
                Accessible.name: strip.revision >= 0 ? strip.chipName(index) : ""
                Accessible.checkable: true
                Accessible.checked: strip.revision >= 0 && strip.chipSelected(index)
                Accessible.focusable: true
                Accessible.onPressAction: strip.select(index)
                Keys.onSpacePressed: strip.select(index)
                Keys.onReturnPressed: strip.select(index)
                Keys.onEnterPressed: strip.select(index)
                // The keyboard focus ring round the chip (drawn by the strip underneath), and
                // the strip scrolls to show the focused chip.
                onActiveFocusChanged: if (activeFocus) scroll.scrollTo(Math.max(0, Math.min(
                    x + width / 2 - scroll.width / 2, scroll.contentWidth - scroll.width)))
                Rectangle {
                    objectName: parent.objectName + "FocusRing"
                    anchors.centerIn: parent
                    width: 60
                    height: 60
                    radius: 30
                    color: "transparent"
                    border.width: 2
                    border.color: Theme.text
                    visible: parent.activeFocus
                }
            }
        }
    }
}
