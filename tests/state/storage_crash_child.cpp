// Saves a growing state through AppStorage as fast as it can and reports each completed save
// on stdout ("opened N", "saved N"), until the crash test kills it.
#include "crash_state.h"
#include "state/app_storage.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

using namespace cellora;

// The text and its newline go out in one write call, so a kill does not fall between them.
void report(const std::string &line)
{
    const std::string text = line + "\n";
    // Unbuffered: a line is out before the next save starts.
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
}

// Runs an endless chain of saves: next() counts up, updates the section and flushes, and the
// finished flush calls next() again. Only one save is in flight at a time, so after a kill the
// disk is at most one number ahead of the last report.
class Saver
{
public:
    explicit Saver(std::shared_ptr<AppStorage> storage) : m_storage(std::move(storage))
    {
        // A missing section leaves m_n at 0, while one without a usable number gives -1, so that
        // damage is not taken for a first start.
        if (const auto section = m_storage->section(test::kCrashSection))
            m_n = test::crashNumber(*section).value_or(-1);
        report("opened " + std::to_string(m_n));
        if (m_n < 0)
            QCoreApplication::exit(3);
    }

    void next()
    {
        ++m_n;
        m_storage->update(test::kCrashSection, test::crashSection(m_n));
        const std::int64_t n = m_n;
        // With the application as context, the continuations run in its thread, where m_n is also
        // changed.
        m_storage->flush()
            .then(QCoreApplication::instance(),
                  [this, n] {
                      report("saved " + std::to_string(n));
                      next();
                  })
            .onFailed(QCoreApplication::instance(), [](const std::exception &error) {
                report(std::string("write-failed ") + error.what());
                QCoreApplication::exit(4);
            });
    }

private:
    std::shared_ptr<AppStorage> m_storage;
    std::int64_t m_n = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DATA_DIR\n", argv[0]);
        return 1;
    }
    // Declared outside the callbacks because they capture the saver's address; it has to live
    // until exec() returns.
    std::unique_ptr<Saver> saver;
    AppStorage::open(std::make_shared<FileStorageBackend>(QString::fromLocal8Bit(argv[1])))
        .then(&app,
              [&saver](std::shared_ptr<AppStorage> storage) {
                  saver = std::make_unique<Saver>(std::move(storage));
                  saver->next();
              })
        .onFailed(&app, [](const std::exception &error) {
            report(std::string("open-failed ") + error.what());
            QCoreApplication::exit(2);
        });
    return app.exec();
}
