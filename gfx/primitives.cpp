// The drawing routines every picture is made of: the per-draw constant record, a solid box for the
// 3D scene, and the screen-space thick line, filled rectangle and rectangle outline. Portable:
// each streams its vertices, indices and constants through the drawing seam. A failed upload is
// not reported: that copy is skipped and the draw still runs, as for any failure inside a frame.
#include "gfx/primitives.h"

#include "gfx/scene_matrices.h"

#include <cmath>

namespace {

constexpr uint32_t ThickLineIndices[6] = {0, 3, 2, 0, 1, 3};
constexpr uint32_t RectIndices[6] = {0, 2, 1, 0, 3, 2};
// Two clockwise triangles per face as seen from outside the box, faces -z, -x, -y, +y, +x, +z.
constexpr uint32_t BoxIndices[36] = {0, 3, 2, 0, 2, 1, 0, 4, 7, 0, 7, 3, 0, 1, 5, 0, 5, 4,
                                     6, 2, 3, 6, 3, 7, 6, 5, 1, 6, 1, 2, 6, 4, 5, 4, 6, 7};

template <typename T, size_t N>
void UploadArray(DrawTarget& target, SharedBuffer buffer, const T (&items)[N])
{
    target.Upload(buffer, items, static_cast<uint32_t>(sizeof(items)));
}

ColorVertex MakeVertex(float x, float y, float z, Color c)
{
    return ColorVertex{x, y, z, c.x, c.y, c.z, c.w};
}

}  // namespace

int32_t SetObjectConstants(const Matrix& world, const Matrix& view, const Matrix& projection,
                           DrawTarget& target, Color tint)
{
    const ObjectConstants constants{MatrixTranspose(world), MatrixTranspose(view),
                                    MatrixTranspose(projection), tint};
    const int32_t result = target.Upload(SharedBuffer::Constant, &constants, sizeof constants);
    return result < 0 ? result : 0;
}

void DrawThickLine(float width, DrawTarget& target, float x1, float y1, float x2, float y2,
                   Color color1, Color color2, Color tint)
{
    const float dx = x1 - x2;
    const float dy = y1 - y2;
    const float length = std::sqrt(dx * dx + dy * dy);
    const float below = static_cast<float>(static_cast<double>(width) * -0.5);
    const float above = static_cast<float>(static_cast<double>(width) * 0.5);

    const ColorVertex vertices[4] = {
        MakeVertex(0, below, 0, color1),
        MakeVertex(0, above, 0, color1),
        MakeVertex(length, below, 0, color2),
        MakeVertex(length, above, 0, color2),
    };
    UploadArray(target, SharedBuffer::Vertex, vertices);
    UploadArray(target, SharedBuffer::Index, ThickLineIndices);

    // The quad lies along +x from the origin; turn it onto the segment, then move it to the start.
    const float angle = static_cast<float>(
        std::atan2(static_cast<double>(y2) - static_cast<double>(y1),
                   static_cast<double>(x2) - static_cast<double>(x1)));
    const Matrix world =
        MatrixMultiply(MatrixRotationZ(angle), MatrixTranslation(x1, y1, 0));
    SetObjectConstants(world, ScreenView, ScreenProjection, target, tint);

    target.SetTopology(Topology::TriangleList);
    target.DrawIndexed(6, 0, 0);
}

void FillRect(float width, float height, float x, float y, Color color, Color tint)
{
    DrawTarget& target = ActiveDrawTarget();
    const ColorVertex vertices[4] = {
        MakeVertex(0, 0, 0, color),
        MakeVertex(width, 0, 0, color),
        MakeVertex(width, height, 0, color),
        MakeVertex(0, height, 0, color),
    };
    UploadArray(target, SharedBuffer::Vertex, vertices);
    UploadArray(target, SharedBuffer::Index, RectIndices);

    SetObjectConstants(MatrixTranslation(x, y, 0), ScreenView, ScreenProjection, target, tint);

    target.SetTopology(Topology::TriangleList);
    target.DrawIndexed(6, 0, 0);
}

void OutlineRect(float width, float height, float x, float y, float thickness, Color color,
                 Color tint)
{
    DrawTarget& target = ActiveDrawTarget();
    // The border straddles the edges; horizontal edges reach t past the corners and vertical ones
    // stop t short of them, so every corner pixel is covered exactly once.
    const double t = static_cast<double>(thickness) * 0.5;
    const float right = x + width;
    const float top = y + height;
    const auto shifted = [t](float v, double sign) {
        return static_cast<float>(static_cast<double>(v) + sign * t);
    };

    DrawThickLine(thickness, target, shifted(x, -1), y, shifted(right, +1), y, color, color, tint);
    DrawThickLine(thickness, target, right, shifted(y, +1), right, shifted(top, -1), color, color,
                  tint);
    DrawThickLine(thickness, target, shifted(right, +1), top, shifted(x, -1), top, color, color,
                  tint);
    DrawThickLine(thickness, target, x, shifted(top, -1), x, shifted(y, +1), color, color, tint);
}

void DrawBox(float halfX, float halfY, float halfZ, const Matrix& world, DrawTarget& target,
             Color color, Color tint)
{
    const float x = halfX, y = halfY, z = halfZ;
    const ColorVertex vertices[8] = {
        MakeVertex(-x, -y, -z, color), MakeVertex(x, -y, -z, color),
        MakeVertex(x, y, -z, color),   MakeVertex(-x, y, -z, color),
        MakeVertex(-x, -y, z, color),  MakeVertex(x, -y, z, color),
        MakeVertex(x, y, z, color),    MakeVertex(-x, y, z, color),
    };
    UploadArray(target, SharedBuffer::Vertex, vertices);
    UploadArray(target, SharedBuffer::Index, BoxIndices);

    SetObjectConstants(world, SceneView, SceneProjection, target, tint);

    target.SetTopology(Topology::TriangleList);
    target.DrawIndexed(36, 0, 0);
}
