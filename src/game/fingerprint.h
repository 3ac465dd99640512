// The picture fingerprint that ties a saved run to the exact picture it was painted on.
#pragma once

#include "pixfmt/picture.h"

#include <string>

namespace cellora {

// "v1-" + lower-case hex of a 32-bit FNV-1a over the UTF-16 code units of
// "w,h,par,<palette entries>:" and then the first frame's cell bytes. Title, id, fps and
// later frames do not enter it.
std::string pictureFingerprint(const PixPicture &picture);

} // namespace cellora
