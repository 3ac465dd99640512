// Arbitrary bytes as what a client sent `serve`: the head's verdict, and the file key of the
// path asked for, which is always a storage-safe key (never leaves the served tree).
#include "cellora_pix/serve_request.h"

#include "state/storage_key.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray received(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    using cellora::pixtool::ServeRequest;
    const ServeRequest request = cellora::pixtool::parseRequestHead(received);
    if (request.head == ServeRequest::Head::Incomplete) {
        if (received.contains("\r\n\r\n") || received.size() > cellora::pixtool::kMaxRequestHead)
            std::abort();
        return 0;
    }
    if (request.status != 0)
        return 0;
    if (request.method != "GET" && request.method != "HEAD")
        std::abort();
    if (const auto key = cellora::pixtool::keyOfPath(request.path)) {
        cellora::validateStorageKey(*key); // throws, and so fails, on an unsafe key
        if (key->find("..") != std::string::npos && key->find("/../") != std::string::npos)
            std::abort();
    }
    return 0;
}
