// Small value types for canvas and cell-space geometry, free of any toolkit.
#pragma once

namespace cellora {

struct PointF
{
    double x = 0;
    double y = 0;

    friend PointF operator+(PointF a, PointF b) { return {a.x + b.x, a.y + b.y}; }
    friend PointF operator-(PointF a, PointF b) { return {a.x - b.x, a.y - b.y}; }
    friend PointF operator*(PointF a, double s) { return {a.x * s, a.y * s}; }
    friend PointF operator/(PointF a, double s) { return {a.x / s, a.y / s}; }
    friend bool operator==(PointF, PointF) = default;
};

struct SizeF
{
    double width = 0;
    double height = 0;

    // A size with no area, such as a canvas that has not been laid out yet.
    bool isEmpty() const { return !(width > 0) || !(height > 0); }
    friend bool operator==(SizeF, SizeF) = default;
};

struct Margins
{
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// A rectangle of whole cells: columns [left, right), rows [top, bottom).
struct CellRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool isEmpty() const { return left >= right || top >= bottom; }
    friend bool operator==(CellRect, CellRect) = default;
};

} // namespace cellora
