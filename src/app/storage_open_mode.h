// Bridges the gate to the storage's opening modes until the storage offers them itself.
#pragma once

#include "state/app_storage.h"

#include <QPromise>

#include <stdexcept>

namespace cellora {

enum class StorageOpenMode { Normal, SetDamagedAside };

class StorageInUseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

inline QFuture<std::shared_ptr<AppStorage>> openNativeStorage(PlatformChannel &host, StorageOpenMode mode)
{
    if (mode == StorageOpenMode::Normal)
        return openNativeStorage(host);
    QPromise<std::shared_ptr<AppStorage>> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(std::runtime_error("Setting damaged saves aside is not available")));
    promise.finish();
    return promise.future();
}

} // namespace cellora
