// Single-precision vector and matrix maths (see vector_math.h for the conventions). Portable.
// Every expression is written in the order the results are defined in, one rounding per
// operation: the matrices built here must match those of DirectXMath bit for bit, so nothing may
// be reassociated or fused into multiply-adds (standard C++ mode and MSVC's /fp:precise keep it so).
#include "gfx/vector_math.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr float OneOverTwoPi = 0.159154937f;  // bits 0x3E22F983
constexpr float TwoPi = 6.28318548f;          // bits 0x40C90FDB
constexpr float Pi = 3.14159274f;
constexpr float HalfPi = 1.57079637f;

// Truncates toward zero through a 32-bit integer, as the reduction is defined. Quotients outside
// the integer range (huge or non-finite angles) would make the conversion undefined; floats that
// large are already whole numbers, so they pass unchanged (NaN and infinities stay as they are).
float TruncateQuotient(float q)
{
    constexpr float IntLimit = 2147483648.0f;  // 2^31
    if (q > -IntLimit && q < IntLimit) return static_cast<float>(static_cast<int32_t>(q));
    return q;
}

float QuietNaN()
{
    const uint32_t bits = 0x7FC00000u;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

Vector VectorSubtract(Vector a, Vector b)
{
    return Vector{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}

void ScalarSinCos(float* sine, float* cosine, float angle)
{
    // Reduce to [-pi, pi] by the nearest multiple of 2 pi.
    float quotient = angle * OneOverTwoPi;
    if (angle >= 0.0f) quotient = TruncateQuotient(quotient + 0.5f);
    else quotient = TruncateQuotient(quotient - 0.5f);
    float y = angle - TwoPi * quotient;

    // Fold into [-pi/2, pi/2], where the polynomials are accurate; the cosine changes sign.
    float sign;
    if (y > HalfPi) {
        y = Pi - y;
        sign = -1.0f;
    } else if (y < -HalfPi) {
        y = -Pi - y;
        sign = -1.0f;
    } else {
        sign = +1.0f;
    }

    // Both polynomials in t = y^2 by Horner's scheme, one step a line: each step is one multiply
    // and one add, in the order the results are defined in.
    const float t = y * y;
    if (sine) {
        float s = -2.3889859e-08f;
        s = s * t + 2.7525562e-06f;
        s = s * t - 0.00019840874f;
        s = s * t + 0.0083333310f;
        s = s * t - 0.16666667f;
        s = s * t + 1.0f;
        *sine = s * y;
    }
    if (cosine) {
        float p = -2.6051615e-07f;
        p = p * t + 2.4760495e-05f;
        p = p * t - 0.0013888378f;
        p = p * t + 0.041666638f;
        p = p * t - 0.5f;
        p = p * t + 1.0f;
        *cosine = sign * p;
    }
}

Matrix MatrixIdentity()
{
    return Matrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

Matrix MatrixMultiply(const Matrix& a, const Matrix& b)
{
    Matrix result;
    for (int i = 0; i < 4; ++i) {
        const Vector& row = a.r[i];
        result.r[i] = Vector{
            row.x * b.r[0].x + row.y * b.r[1].x + row.z * b.r[2].x + row.w * b.r[3].x,
            row.x * b.r[0].y + row.y * b.r[1].y + row.z * b.r[2].y + row.w * b.r[3].y,
            row.x * b.r[0].z + row.y * b.r[1].z + row.z * b.r[2].z + row.w * b.r[3].z,
            row.x * b.r[0].w + row.y * b.r[1].w + row.z * b.r[2].w + row.w * b.r[3].w,
        };
    }
    return result;
}

Matrix MatrixRotationY(float angle)
{
    float s, c;
    ScalarSinCos(&s, &c, angle);
    return Matrix{{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}};
}

Matrix MatrixRotationZ(float angle)
{
    float s, c;
    ScalarSinCos(&s, &c, angle);
    return Matrix{{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

Matrix MatrixTranslation(float tx, float ty, float tz)
{
    return Matrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {tx, ty, tz, 1}}};
}

Matrix MatrixTranspose(const Matrix& m)
{
    return Matrix{{
        {m.r[0].x, m.r[1].x, m.r[2].x, m.r[3].x},
        {m.r[0].y, m.r[1].y, m.r[2].y, m.r[3].y},
        {m.r[0].z, m.r[1].z, m.r[2].z, m.r[3].z},
        {m.r[0].w, m.r[1].w, m.r[2].w, m.r[3].w},
    }};
}

float Vector3Dot(Vector a, Vector b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector Vector3Cross(Vector a, Vector b)
{
    return Vector{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

Vector Vector3Normalize(Vector v)
{
    const float lengthSquared = Vector3Dot(v, v);
    if (lengthSquared == std::numeric_limits<float>::infinity()) {
        const float nan = QuietNaN();
        return Vector{nan, nan, nan, nan};
    }
    const float length = std::sqrt(lengthSquared);
    // A zero vector has no direction: it stays zero rather than becoming 0/0.
    if (length == 0.0f) return Vector{0, 0, 0, 0};
    return Vector{v.x / length, v.y / length, v.z / length, v.w / length};
}

Matrix MatrixLookToLH(Vector eye, Vector direction, Vector up)
{
    const Vector z = Vector3Normalize(direction);
    const Vector x = Vector3Normalize(Vector3Cross(up, z));
    const Vector y = Vector3Cross(z, x);
    const float dx = -Vector3Dot(x, eye);
    const float dy = -Vector3Dot(y, eye);
    const float dz = -Vector3Dot(z, eye);
    return Matrix{{
        {x.x, y.x, z.x, 0},
        {x.y, y.y, z.y, 0},
        {x.z, y.z, z.z, 0},
        {dx, dy, dz, 1},
    }};
}

Matrix MatrixLookAtLH(Vector eye, Vector focus, Vector up)
{
    return MatrixLookToLH(eye, VectorSubtract(focus, eye), up);
}

Matrix MatrixPerspectiveFovLH(float fovAngleY, float aspectRatio, float nearZ, float farZ)
{
    float s, c;
    ScalarSinCos(&s, &c, 0.5f * fovAngleY);
    const float h = c / s;
    const float w = h / aspectRatio;
    const float r = farZ / (farZ - nearZ);
    return Matrix{{{w, 0, 0, 0}, {0, h, 0, 0}, {0, 0, r, 1}, {0, 0, -r * nearZ, 0}}};
}

Matrix MatrixOrthographicLH(float viewWidth, float viewHeight, float nearZ, float farZ)
{
    const float r = 1.0f / (farZ - nearZ);
    return Matrix{{
        {2.0f / viewWidth, 0, 0, 0},
        {0, 2.0f / viewHeight, 0, 0},
        {0, 0, r, 0},
        {0, 0, -r * nearZ, 1},
    }};
}
