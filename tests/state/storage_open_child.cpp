// Opens a data folder under an address-space limit and reports what it found ("opened
// recovered=R sections=S") or why it could not ("open-failed ..."). A test runs it to show that a
// hostile state file cannot exhaust memory and keep the backup from being tried. With "hold" it
// keeps the storage open after reporting, until it is killed.
#include "state/app_storage.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/resource.h>

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s DATA_DIR MEMORY_LIMIT_MIB [hold]\n", argv[0]);
        return 1;
    }
    const rlim_t limit = static_cast<rlim_t>(std::strtoull(argv[2], nullptr, 10)) << 20;
    const rlimit memory {limit, limit};
    if (::setrlimit(RLIMIT_AS, &memory) != 0) {
        std::perror("setrlimit");
        return 1;
    }
    const bool hold = argc == 4 && std::strcmp(argv[3], "hold") == 0;
    QCoreApplication app(argc, argv);
    using namespace cellora;
    std::shared_ptr<AppStorage> held;
    AppStorage::open(std::make_shared<FileStorageBackend>(QString::fromLocal8Bit(argv[1])))
        .then(&app,
              [hold, &held](std::shared_ptr<AppStorage> storage) {
                  std::printf("opened recovered=%d sections=%s\n", storage->recovered() ? 1 : 0,
                              storage->sections().dump().c_str());
                  std::fflush(stdout);
                  if (hold)
                      held = std::move(storage);
                  else
                      QCoreApplication::exit(0);
              })
        .onFailed(&app, [](const std::exception &error) {
            std::printf("open-failed %s\n", error.what());
            QCoreApplication::exit(2);
        });
    return app.exec();
}
