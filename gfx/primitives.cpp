// The drawing routines every picture is made of: a solid box for the 3D scene, and the
// screen-space thick line, filled rectangle and rectangle outline. Portable: each appends one
// element to the frame's draw list (an outline four), which the end of the frame submits.
#include "gfx/primitives.h"

#include "gfx/scene_matrices.h"

#include <cmath>

namespace {

constexpr uint32_t ThickLineIndices[6] = {0, 3, 2, 0, 1, 3};
constexpr uint32_t RectIndices[6] = {0, 2, 1, 0, 3, 2};
// Two clockwise triangles per face as seen from outside the box, faces -z, -x, -y, +y, +x, +z.
constexpr uint32_t BoxIndices[36] = {0, 3, 2, 0, 2, 1, 0, 4, 7, 0, 7, 3, 0, 1, 5, 0, 5, 4,
                                     6, 2, 3, 6, 3, 7, 6, 5, 1, 6, 1, 2, 6, 4, 5, 4, 6, 7};

template <size_t VertexCount, size_t IndexCount>
void AddTriangles(DrawList& list, const ColorVertex (&vertices)[VertexCount],
                  const uint32_t (&indices)[IndexCount], const Matrix& world, const Matrix& view,
                  const Matrix& projection, Color tint)
{
    list.AddElement(Topology::TriangleList, vertices, VertexCount, indices, IndexCount, world,
                    view, projection, tint);
}

ColorVertex MakeVertex(float x, float y, float z, Color c)
{
    return ColorVertex{x, y, z, c.x, c.y, c.z, c.w};
}

}  // namespace

void DrawThickLine(DrawList& list, float width, float x1, float y1, float x2, float y2,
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
    // The quad lies along +x from the origin; turn it onto the segment, then move it to the start.
    const float angle = static_cast<float>(
        std::atan2(static_cast<double>(y2) - static_cast<double>(y1),
                   static_cast<double>(x2) - static_cast<double>(x1)));
    const Matrix world =
        MatrixMultiply(MatrixRotationZ(angle), MatrixTranslation(x1, y1, 0));
    AddTriangles(list, vertices, ThickLineIndices, world, ScreenView, ScreenProjection, tint);
}

void FillRect(DrawList& list, float width, float height, float x, float y, Color color,
              Color tint)
{
    const ColorVertex vertices[4] = {
        MakeVertex(0, 0, 0, color),
        MakeVertex(width, 0, 0, color),
        MakeVertex(width, height, 0, color),
        MakeVertex(0, height, 0, color),
    };
    AddTriangles(list, vertices, RectIndices, MatrixTranslation(x, y, 0), ScreenView,
                 ScreenProjection, tint);
}

void OutlineRect(DrawList& list, float width, float height, float x, float y, float thickness,
                 Color color, Color tint)
{
    // The border straddles the edges; horizontal edges reach t past the corners and vertical ones
    // stop t short of them, so every corner pixel is covered exactly once.
    const double t = static_cast<double>(thickness) * 0.5;
    const float right = x + width;
    const float top = y + height;
    const auto shifted = [t](float v, double sign) {
        return static_cast<float>(static_cast<double>(v) + sign * t);
    };

    DrawThickLine(list, thickness, shifted(x, -1), y, shifted(right, +1), y, color, color, tint);
    DrawThickLine(list, thickness, right, shifted(y, +1), right, shifted(top, -1), color, color,
                  tint);
    DrawThickLine(list, thickness, shifted(right, +1), top, shifted(x, -1), top, color, color,
                  tint);
    DrawThickLine(list, thickness, x, shifted(top, -1), x, shifted(y, +1), color, color, tint);
}

void DrawBox(DrawList& list, float halfX, float halfY, float halfZ, const Matrix& world,
             Color color, Color tint)
{
    const float x = halfX, y = halfY, z = halfZ;
    const ColorVertex vertices[8] = {
        MakeVertex(-x, -y, -z, color),
        MakeVertex(x, -y, -z, color),
        MakeVertex(x, y, -z, color),
        MakeVertex(-x, y, -z, color),
        MakeVertex(-x, -y, z, color),
        MakeVertex(x, -y, z, color),
        MakeVertex(x, y, z, color),
        MakeVertex(-x, y, z, color),
    };
    AddTriangles(list, vertices, BoxIndices, world, SceneView, SceneProjection, tint);
}
