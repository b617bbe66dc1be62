// Small helpers for the drawing tests: row-vector transforms, reading back the recorded constant
// record, and the on-screen winding of a triangle.
#pragma once

#include "gfx/primitives.h"
#include "gfx/recording_draw_target.h"
#include "gfx/vector_math.h"

#include <array>
#include <vector>

// p' = p x M for the row vector p.
inline Vector TransformRow(Vector p, const Matrix& m)
{
    return Vector{
        p.x * m.r[0].x + p.y * m.r[1].x + p.z * m.r[2].x + p.w * m.r[3].x,
        p.x * m.r[0].y + p.y * m.r[1].y + p.z * m.r[2].y + p.w * m.r[3].y,
        p.x * m.r[0].z + p.y * m.r[1].z + p.z * m.r[2].z + p.w * m.r[3].z,
        p.x * m.r[0].w + p.y * m.r[1].w + p.z * m.r[2].w + p.w * m.r[3].w,
    };
}

inline Vector TransformPoint(float x, float y, float z, const Matrix& m)
{
    return TransformRow(Vector{x, y, z, 1}, m);
}

// The constant record a draw was made with, its matrices turned back to row-vector form.
struct DrawConstants {
    Matrix world, view, projection;
    Float4 tint;
};

inline DrawConstants ReadConstants(const RecordedDraw& draw)
{
    const std::vector<ObjectConstants> record = draw.As<ObjectConstants>(draw.constants);
    if (record.size() != 1) return DrawConstants{};
    return DrawConstants{MatrixTranspose(record[0].world), MatrixTranspose(record[0].view),
                         MatrixTranspose(record[0].projection), record[0].tint};
}

// Signed area of a triangle in a +y-up plane: negative when the corners run clockwise.
inline float SignedArea(Vector a, Vector b, Vector c)
{
    return 0.5f * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

// Positions of a draw's vertices taken to normalised device coordinates through its own world,
// view and projection matrices.
inline std::vector<Vector> ToDeviceCoordinates(const RecordedDraw& draw)
{
    const DrawConstants k = ReadConstants(draw);
    const Matrix toClip = MatrixMultiply(MatrixMultiply(k.world, k.view), k.projection);
    std::vector<Vector> out;
    for (const ColorVertex& v : draw.As<ColorVertex>(draw.vertices)) {
        const Vector clip = TransformPoint(v.x, v.y, v.z, toClip);
        out.push_back(Vector{clip.x / clip.w, clip.y / clip.w, clip.z / clip.w, 1});
    }
    return out;
}
