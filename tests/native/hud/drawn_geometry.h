// Reads back what a recorded draw would put on screen: the vertices its index range refers to,
// moved by the world matrix found in the recorded constants (stored transposed), in screen-space
// pixels. The panel tests compare these against pixel coordinates, not against the tables.
#pragma once

#include "gfx/primitives.h"
#include "gfx/recording_draw_target.h"

#include <algorithm>
#include <cstring>
#include <vector>

// The tints of a panel element at rest: grey, or white for the controls the program reads.
constexpr Color Grey{0.4f, 0.4f, 0.4f, 1};
constexpr Color White{1, 1, 1, 1};

struct ScreenPoint {
    float x, y;
};

struct PixelBounds {
    float xFrom, xTo, yFrom, yTo;
};

inline ObjectConstants ConstantsOf(const RecordedDraw& draw)
{
    ObjectConstants constants{};
    if (draw.constants.size() == sizeof constants)
        std::memcpy(&constants, draw.constants.data(), sizeof constants);
    return constants;
}

// The world matrix as the program passed it, undoing the transpose of the constant record.
inline Matrix WorldOf(const RecordedDraw& draw)
{
    const Matrix stored = ConstantsOf(draw).world;
    const float* s = &stored.r[0].x;
    Matrix world{};
    float* w = &world.r[0].x;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) w[row * 4 + col] = s[col * 4 + row];
    return world;
}

inline ScreenPoint Transform(const ColorVertex& v, const Matrix& m)
{
    // Row vector times matrix.
    return ScreenPoint{v.x * m.r[0].x + v.y * m.r[1].x + v.z * m.r[2].x + m.r[3].x,
                       v.x * m.r[0].y + v.y * m.r[1].y + v.z * m.r[2].y + m.r[3].y};
}

// The corners of the drawn triangles, three points each, in index order, moved by the matrix.
inline std::vector<ScreenPoint> DrawnCorners(const RecordedDraw& draw, const Matrix& world)
{
    const auto vertices = draw.As<ColorVertex>(draw.vertices);
    const auto indices = draw.As<uint32_t>(draw.indices);
    std::vector<ScreenPoint> corners;
    for (uint32_t i = draw.start; i < draw.start + draw.count && i < indices.size(); ++i) {
        const int64_t vertex = static_cast<int64_t>(indices[i]) + draw.baseVertex;
        if (vertex >= 0 && vertex < static_cast<int64_t>(vertices.size()))
            corners.push_back(Transform(vertices[static_cast<size_t>(vertex)], world));
    }
    return corners;
}

// The same in screen-space pixels, by the draw's own world matrix.
inline std::vector<ScreenPoint> DrawnCorners(const RecordedDraw& draw)
{
    return DrawnCorners(draw, WorldOf(draw));
}

inline PixelBounds BoundsOf(const std::vector<ScreenPoint>& points)
{
    PixelBounds b{1e30f, -1e30f, 1e30f, -1e30f};
    for (const ScreenPoint& p : points) {
        b.xFrom = std::min(b.xFrom, p.x);
        b.xTo = std::max(b.xTo, p.x);
        b.yFrom = std::min(b.yFrom, p.y);
        b.yTo = std::max(b.yTo, p.y);
    }
    return b;
}

inline PixelBounds DrawnBounds(const RecordedDraw& draw)
{
    return BoundsOf(DrawnCorners(draw));
}

// Twice the signed area of each drawn triangle; negative is clockwise with +y up.
inline std::vector<float> TriangleWindings(const RecordedDraw& draw)
{
    const auto corners = DrawnCorners(draw);
    std::vector<float> areas;
    for (size_t i = 0; i + 2 < corners.size(); i += 3) {
        const ScreenPoint a = corners[i], b = corners[i + 1], c = corners[i + 2];
        areas.push_back((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
    }
    return areas;
}

inline bool SameColor(const Color& a, const Color& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
