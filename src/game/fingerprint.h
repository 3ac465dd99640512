// The picture fingerprint that ties a saved run to the exact picture it was painted on.
#pragma once

#include "pixfmt/picture.h"

#include <memory>
#include <string>

namespace cellora {

// "v1-" + lower-case hex of a 32-bit FNV-1a over the UTF-16 code units of
// "w,h,par,<palette entries>:" and then the first frame's cell bytes. Title, id, fps and
// later frames do not enter it.
std::string pictureFingerprint(const PixPicture &picture);

// The same for a shared picture, worked out once per picture object and remembered while the
// object lives; safe from any thread. The hash runs serially over every cell (a third of a
// millisecond for 512 x 512), so loaders call this where they decode a picture, off the
// interface thread, and opening the picture later finds it ready.
std::string pictureFingerprint(const std::shared_ptr<const PixPicture> &picture);

} // namespace cellora
