// Rendering a 512 x 512, 36-colour picture (the most colours a picture can have) to its
// artwork PNG and to a numbered page, against encoding a PNG of the same output (the floor:
// what any renderer that hands out PNG bytes must at least do). Also the peak memory of each.
#include "bench_support.h"
#include "render/font_files.h"
#include "render/picture_renderer.h"
#include "render/png_encoder.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageWriter>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

namespace {

using namespace cellora;

constexpr int kSide = 512;
constexpr int kColours = 36;

// Pixel art rather than noise: blocks of one colour with ragged edges and a few empty cells, so
// that the contours hold every kind of edge.
const PixPicture &picture()
{
    static const PixPicture p = [] {
        PixPicture made;
        made.id = "bench";
        made.title = "Bench";
        made.par = 600;
        std::mt19937 random(11);
        for (int i = 0; i < kColours; ++i) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "#%06X", static_cast<unsigned>(random() & 0xFFFFFFu));
            made.palette.push_back(hex);
        }
        PixFrame frame {kSide, kSide, {}};
        frame.cells.resize(static_cast<std::size_t>(kSide * kSide));
        std::vector<std::uint8_t> blocks(static_cast<std::size_t>((kSide / 8) * (kSide / 8)));
        for (auto &b : blocks)
            b = static_cast<std::uint8_t>(random() % kColours);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const int jx = std::clamp(x + static_cast<int>(random() % 3) - 1, 0, kSide - 1);
                std::uint8_t cell = blocks[static_cast<std::size_t>((y / 8) * (kSide / 8) + jx / 8)];
                if (random() % 40 == 0)
                    cell = kEmptyCell;
                frame.cells[static_cast<std::size_t>(y * kSide + x)] = cell;
            }
        }
        made.frames.push_back(std::move(frame));
        return made;
    }();
    return p;
}

const QImage &artwork()
{
    static const QImage image = render::artworkImage(picture(), 0);
    return image;
}

const QImage &page()
{
    static const QImage image = render::printableImage(picture(), PicturePrintMode::numbered, false);
    return image;
}

void BM_Artwork(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(render::picturePng(picture(), 0));
}

void BM_ArtworkEncodeFloor(benchmark::State &state)
{
    const QImage &image = artwork();
    for (auto _ : state)
        benchmark::DoNotOptimize(encodePng(image));
}

void BM_NumberedPage(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(render::printablePng(picture(), PicturePrintMode::numbered, false));
}

void BM_PageEncodeFloor(benchmark::State &state)
{
    const QImage &image = page();
    for (auto _ : state)
        benchmark::DoNotOptimize(encodePng(image));
}

// Qt's own PNG writer on the same page, for comparison with the encoder used.
void BM_PageQtWriter(benchmark::State &state)
{
    const QImage &image = page();
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.write(image);
        benchmark::DoNotOptimize(buffer.data());
    }
}

BENCHMARK(BM_ArtworkEncodeFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Artwork)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageEncodeFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumberedPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageQtWriter)->Unit(benchmark::kMillisecond);

long statusKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    }
    return -1;
}

// Peak resident memory while `work` runs, above what was resident before, in MiB; negative when
// the system cannot reset the peak.
template<typename Work> double peakMiB(Work work)
{
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
    reset.close();
    if (!reset)
        return -1;
    const long before = statusKb("VmRSS:");
    work();
    return (statusKb("VmHWM:") - before) / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    registerFontFiles(QCoreApplication::applicationDirPath() + "/../assets/fonts");
    // Everything the renders read is made before any measurement.
    (void)picture();
    cellora::bench::Reporter reporter;
    if (const int status = cellora::bench::runBenchmarks(argc, argv, reporter); status != 0)
        return status;

    const auto cpu = [&reporter](const char *name) {
        const auto time = reporter.median(name);
        return time ? time->cpu : 0.0;
    };
    const double artworkTime = cpu("BM_Artwork");
    const double artworkFloor = cpu("BM_ArtworkEncodeFloor");
    const double pageTime = cpu("BM_NumberedPage");
    const double pageFloor = cpu("BM_PageEncodeFloor");
    const double qtWriter = cpu("BM_PageQtWriter");
    if (artworkTime > 0 && artworkFloor > 0)
        std::printf("artwork %dx%d, %d colours -> %dx%d PNG: render/encode = %.2f (render %.1f ms, encode %.1f ms)\n",
                    kSide, kSide, kColours, artwork().width(), artwork().height(), artworkTime / artworkFloor,
                    artworkTime * 1e3, artworkFloor * 1e3);
    if (pageTime > 0 && pageFloor > 0)
        std::printf("numbered page -> %dx%d PNG: render/encode = %.2f (render %.1f ms, encode %.1f ms; "
                    "Qt's PNG writer on the same page %.1f ms)\n",
                    page().width(), page().height(), pageTime / pageFloor, pageTime * 1e3, pageFloor * 1e3,
                    qtWriter * 1e3);
    const double artworkPeak = peakMiB([] { benchmark::DoNotOptimize(render::picturePng(picture(), 0)); });
    const double pagePeak = peakMiB(
        [] { benchmark::DoNotOptimize(render::printablePng(picture(), PicturePrintMode::numbered, false)); });
    std::printf("peak memory above the resident baseline: artwork %.1f MiB (its image %.1f MiB), "
                "numbered page %.1f MiB (its image %.1f MiB)\n",
                artworkPeak, artwork().sizeInBytes() / 1048576.0, pagePeak, page().sizeInBytes() / 1048576.0);
    return 0;
}
