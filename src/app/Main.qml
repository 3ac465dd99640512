import QtQuick
import QtQuick.Window
import Cellora

Window {
    id: root
    objectName: "mainWindow"
    width: 430
    height: 900
    minimumWidth: 320
    minimumHeight: 480
    visible: true
    title: "Cellora"
    color: Theme.background

    Text {
        objectName: "wordmark"
        anchors.centerIn: parent
        text: "CELLORA"
        color: Theme.text
        font.family: Theme.fontFamily
        font.weight: Font.ExtraBold
        font.pixelSize: 48
        font.letterSpacing: -0.5
    }
}
