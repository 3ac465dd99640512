// Importing images as pictures against ImageMagick's `convert IMG -resize NxN -colors K`, on
// three images this program draws (a photo-like gradient, a flat drawing with outlines, pixel
// art), at N = 32 and 48 cells and K = 8, 12 and 24 colours. For each: the mean colour error
// (OKLab distance between the image averaged into cells in linear light and the picture) and
// the number of regions of one or two cells, each as a ratio to ImageMagick's. Then the time of
// one 48-cell import against decoding the same PNG (the floor any import pays). With the argument
// "+dither" ImageMagick runs without its default dithering.
//
// ImageMagick is the bench's own need, not the game's: bench/setup-peers.sh installs it.
#include "cellora_pix/image_import.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string_view>
#include <vector>

namespace {

using namespace cellora::pixtool;

// Sky, sea and a low sun in smooth gradients, with the grain of a camera.
QImage photoLike()
{
    QImage image(480, 360, QImage::Format_RGB32);
    std::mt19937 random(1);
    std::normal_distribution<double> grain(0, 6);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double t = y / 360.0;
            double r = 40 + 200 * t, g = 60 + 90 * t, b = 170 - 60 * t;
            if (y > 230) { // the sea, darker and bluer towards the front
                const double s = (y - 230) / 130.0;
                r = 60 - 30 * s + 30 * std::sin(x / 9.0 + y / 3.0);
                g = 90 - 20 * s + 20 * std::sin(x / 9.0 + y / 3.0);
                b = 140 - 30 * s;
            }
            const double sun = std::hypot(x - 300.0, y - 200.0);
            if (sun < 90) {
                const double glow = 1 - sun / 90;
                r += (255 - r) * glow;
                g += (200 - g) * glow * glow;
                b += (120 - b) * glow * glow;
            }
            auto byte = [&](double v) { return std::clamp(static_cast<int>(std::lround(v + grain(random))), 0, 255); };
            image.setPixel(x, y, qRgb(byte(r), byte(g), byte(b)));
        }
    }
    return image;
}

// A child's drawing: flat colours with black outlines, drawn smooth.
QImage drawing()
{
    QImage image(480, 480, QImage::Format_RGB32);
    image.fill(QColor(250, 248, 240));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(120, 200, 90));
    p.drawRect(-10, 380, 500, 120); // grass
    p.setBrush(QColor(255, 210, 40));
    p.drawEllipse(QPointF(390, 90), 55, 55); // sun
    p.setBrush(QColor(220, 70, 60));
    p.drawRect(90, 220, 200, 170); // house
    QPainterPath roof;
    roof.moveTo(70, 225);
    roof.lineTo(190, 110);
    roof.lineTo(310, 225);
    roof.closeSubpath();
    p.setBrush(QColor(120, 60, 40));
    p.drawPath(roof);
    p.setBrush(QColor(100, 170, 240));
    p.drawRect(120, 260, 50, 50); // window
    p.setBrush(QColor(250, 240, 200));
    p.drawRect(210, 300, 50, 90); // door
    p.setBrush(QColor(60, 140, 60));
    p.drawEllipse(QPointF(380, 290), 50, 70); // tree
    p.setBrush(QColor(150, 90, 50));
    p.drawRect(370, 355, 20, 35);
    p.end();
    return image;
}

// A 24 x 24 sprite in six colours, each pixel 10 image pixels wide.
QImage pixelArt()
{
    const char *rows[24] = {
        "........kkkkkkkk........", "......kkyyyyyyyykk......", "....kkyyyyyyyyyyyykk....", "...kyyyyyyyyyyyyyyyyk...",
        "..kyyyyyyyyyyyyyyyyyyk..", "..kyyyykkyyyyyykkyyyyk..", ".kyyyykwwkyyyykwwkyyyyk.", ".kyyyykwbkyyyykwbkyyyyk.",
        "kyyyyyykkyyyyyykkyyyyyyk", "kyyyyyyyyyyyyyyyyyyyyyyk", "kyypyyyyyyyyyyyyyyyypyyk", "kyppyyyyyyyyyyyyyyyyppyk",
        "kyyyyyyyyyyyyyyyyyyyyyyk", "kyyyykyyyyyyyyyyyykyyyyk", "kyyyyykyyyyyyyyyykyyyyyk", ".kyyyyykkyyyyyykkyyyyyk.",
        ".kyyyyyyrkkkkkkryyyyyyk.", "..kyyyyyyrrrrrryyyyyyk..", "..kyyyyyyyrrrryyyyyyyk..", "...kyyyyyyyyyyyyyyyyk...",
        "....kkyyyyyyyyyyyykk....", "......kkyyyyyyyykk......", "........kkkkkkkk........", "........................",
    };
    const std::map<char, QRgb> colours {{'k', qRgb(30, 30, 40)},  {'y', qRgb(255, 205, 60)}, {'w', qRgb(255, 255, 255)},
                                        {'b', qRgb(40, 60, 160)}, {'p', qRgb(245, 130, 150)}, {'r', qRgb(200, 40, 50)},
                                        {'.', qRgb(140, 210, 240)}};
    QImage image(240, 240, QImage::Format_RGB32);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 240; ++x)
            image.setPixel(x, y, colours.at(rows[y / 10][x / 10]));
    return image;
}

struct Score
{
    double error = 0; // mean OKLab distance to the cells' own colours
    int tiny = 0; // regions of one or two cells
};

// Scores a grid of RGB cells against the averaged image.
Score score(const CellImage &reference, const std::vector<std::uint32_t> &rgb)
{
    Score s;
    std::map<std::uint32_t, std::uint8_t> index;
    std::vector<std::uint8_t> cells(rgb.size());
    double total = 0;
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        total += distance(reference.colour[i], labOf(rgb[i]));
        const auto [at, added] = index.emplace(rgb[i], static_cast<std::uint8_t>(index.size() % 255));
        cells[i] = at->second;
    }
    s.error = total / static_cast<double>(rgb.size());
    for (const int size : regionSizes(reference.width, reference.height, cells))
        s.tiny += size <= 2;
    return s;
}

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

template<typename Work>
double medianSeconds(int runs, Work work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty()) {
        std::fprintf(stderr, "ImageMagick's convert is missing; run bench/setup-peers.sh\n");
        return 1;
    }
    // "+dither": the peer without its default dithering, for comparison.
    const bool withoutDither = argc > 1 && std::string_view(argv[1]) == "+dither";
    QTemporaryDir dir;
    const std::vector<std::pair<const char *, QImage>> images {
        {"photo", photoLike()}, {"drawing", drawing()}, {"pixel-art", pixelArt()}};
    std::printf("%-10s %3s %3s  %8s %8s %6s  %6s %6s %6s  %s\n", "image", "N", "K", "error", "peer", "ratio", "tiny",
                "peer", "ratio", "ours");
    double worstError = 0, worstTiny = 0;
    for (const auto &[name, image] : images) {
        const QString source = dir.filePath(QString::fromLatin1(name) + ".png");
        image.save(source);
        for (const int n : {32, 48}) {
            const CellImage reference = averageCells(image, n);
            for (const int k : {8, 12, 24}) {
                const ImportedPicture ours = importImage(image, n, k);
                std::vector<std::uint32_t> ourRgb;
                for (const std::uint8_t c : ours.cells)
                    ourRgb.push_back(ours.palette[c]);
                const QString peerFile = dir.filePath(QStringLiteral("peer-%1-%2-%3.png").arg(name).arg(n).arg(k));
                QStringList peerArgs {source, "-resize", QStringLiteral("%1x%1").arg(n)};
                if (withoutDither)
                    peerArgs << "+dither";
                peerArgs << "-colors" << QString::number(k) << peerFile;
                QProcess peer;
                peer.start(convert, peerArgs);
                if (!peer.waitForFinished(60000) || peer.exitCode() != 0) {
                    std::fprintf(stderr, "convert failed: %s\n", peer.readAllStandardError().constData());
                    return 1;
                }
                const QImage peerImage = QImage(peerFile).convertToFormat(QImage::Format_RGB32);
                if (peerImage.width() != reference.width || peerImage.height() != reference.height) {
                    std::fprintf(stderr, "convert made %dx%d, not %dx%d\n", peerImage.width(), peerImage.height(),
                                 reference.width, reference.height);
                    return 1;
                }
                std::vector<std::uint32_t> peerRgb;
                for (int y = 0; y < peerImage.height(); ++y)
                    for (int x = 0; x < peerImage.width(); ++x)
                        peerRgb.push_back(peerImage.pixel(x, y) & 0xFFFFFFu);
                const Score a = score(reference, ourRgb);
                const Score b = score(reference, peerRgb);
                const double errorRatio = a.error / b.error;
                const double tinyRatio = b.tiny > 0 ? static_cast<double>(a.tiny) / b.tiny : (a.tiny > 0 ? 99 : 0);
                worstError = std::max(worstError, errorRatio);
                worstTiny = std::max(worstTiny, tinyRatio);
                std::printf("%-10s %3d %3d  %8.4f %8.4f %6.2f  %6d %6d %6.2f  %s, %zu colours\n", name, n, k, a.error,
                            b.error, errorRatio, a.tiny, b.tiny, tinyRatio, ours.exact ? "exact" : "reduced",
                            ours.palette.size());
            }
        }
    }
    std::printf("worst colour error ratio %.2f (target at most 1.0), worst tiny-region ratio %.2f (target at most "
                "0.5)\n",
                worstError, worstTiny);

    // One 48-cell import of the photo from its PNG bytes, against decoding those bytes.
    const QByteArray png = pngOf(images[0].second);
    constexpr int kRuns = 21;
    const double decode = medianSeconds(kRuns, [&] {
        if (QImage::fromData(png).isNull())
            std::abort();
    });
    std::size_t sink = 0;
    const double import = medianSeconds(kRuns, [&] {
        const ImportedPicture picture = importImage(QImage::fromData(png), 48, 12);
        sink += pixText(picture, {"bench", "Bench", "bench", {}, 0}).size();
    });
    std::printf("48-cell import of the 480x360 photo: %.1f ms, decoding its PNG alone %.1f ms: ratio %.1f (%zu)\n",
                import * 1000, decode * 1000, import / decode, sink / kRuns);
    return 0;
}
