// Colours for importing images: sRGB bytes, linear light (where pixels are averaged) and OKLab
// (where colours are compared, reduced and ordered, since its distances follow what eyes see).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace cellora::pixtool {

// Channels run from 0 to 1 for colours that came from bytes. A colour converted back from OKLab
// can fall outside that range, and byteOfLinear clamps it.
struct Linear
{
    double r = 0, g = 0, b = 0;
};

struct Lab
{
    double L = 0, a = 0, b = 0;
};

// Enough for finding the nearest of several colours, since leaving out the root does not change
// the order. A limit such as kDistinctRegion is a plain distance and must be squared before it is
// compared with this.
inline double squaredDistance(const Lab &p, const Lab &q)
{
    const double dL = p.L - q.L, da = p.a - q.a, db = p.b - q.b;
    return dL * dL + da * da + db * db;
}

inline double distance(const Lab &p, const Lab &q)
{
    return std::sqrt(squaredDistance(p, q));
}

// The sRGB transfer function of one 8-bit channel, as a table.
inline const std::array<double, 256> &linearOfByte()
{
    // Built on the first call and shared afterwards; the language makes this initialisation happen
    // once even with several threads.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t {};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            t[static_cast<std::size_t>(i)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

// Clamps first, then applies the inverse curve and rounds to the nearest byte: 0.5 becomes about
// 0.7354, times 255 is 187.5 and a little, so 188.
inline std::uint8_t byteOfLinear(double v)
{
    v = v <= 0 ? 0 : v >= 1 ? 1 : v;
    const double c = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(std::lround(c * 255));
}

// Bits above the lower 24 are masked away.
inline Linear linearOf(std::uint32_t rgb)
{
    const auto &t = linearOfByte();
    return {t[(rgb >> 16) & 0xFF], t[(rgb >> 8) & 0xFF], t[rgb & 0xFF]};
}

inline std::uint32_t rgbOf(const Linear &c)
{
    return (std::uint32_t(byteOfLinear(c.r)) << 16) | (std::uint32_t(byteOfLinear(c.g)) << 8)
        | byteOfLinear(c.b);
}

// Each row of the first matrix adds up to 1, so a grey has equal l, m and s, and its a and b come
// out close to 0.
inline Lab labOf(const Linear &c)
{
    const double l = std::cbrt(0.4122214708 * c.r + 0.5363325363 * c.g + 0.0514459929 * c.b);
    const double m = std::cbrt(0.2119034982 * c.r + 0.6806995451 * c.g + 0.1073969566 * c.b);
    const double s = std::cbrt(0.0883024619 * c.r + 0.2817188376 * c.g + 0.6299787005 * c.b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// Undoes labOf by cubing where that took cube roots. The result is not clamped.
inline Linear linearOf(const Lab &c)
{
    const double l = std::pow(c.L + 0.3963377774 * c.a + 0.2158037573 * c.b, 3);
    const double m = std::pow(c.L - 0.1055613458 * c.a - 0.0638541728 * c.b, 3);
    const double s = std::pow(c.L - 0.0894841775 * c.a - 1.2914855480 * c.b, 3);
    return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
            -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
            -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

inline Lab labOf(std::uint32_t rgb)
{
    return labOf(linearOf(rgb));
}

inline std::uint32_t rgbOf(const Lab &c)
{
    return rgbOf(linearOf(c));
}

} // namespace cellora::pixtool
