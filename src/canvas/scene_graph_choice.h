// Which scene graph the game's windows use. On a machine whose OpenGL is a software rasteriser
// the software scene graph draws this game many times cheaper, so it is chosen there; a real GPU
// keeps the default path. The usual Qt variables (QT_QUICK_BACKEND, QSG_RHI_BACKEND, ...) win.
#pragma once

#include <QString>

#include <cstdint>

namespace cellora {

struct SceneGraphChoice
{
    bool software = false; // the software scene graph was chosen
    QString reason; // one line for the log
};

// Decides from the environment and the OpenGL renderer's name (empty when no context could be
// made). Pure, for tests.
SceneGraphChoice decideSceneGraph(const QString &quickBackend, const QString &rhiBackend, const QString &renderer);

// The OpenGL renderer's name, from a context made and dropped at once; empty when none.
QString openGlRendererName();

// Applies the choice to the windows made from here on and logs it once. Call after the
// application object exists and before the first window. With CELLORA_FRAME_LOG=1 every frame
// a window shows also prints a line on the standard error (for the frame benchmark).
void chooseSceneGraph();

// The bytes of the images the canvas's nodes hand to the scene graph as textures, counted from
// any thread; the frame log prints the total so far with each frame.
void countTextureBytes(std::uint64_t bytes);
std::uint64_t textureBytesHandedOver();

} // namespace cellora
