// Single-precision vector and matrix maths (see xmath.h for the conventions). Portable.
// Every expression is written in the order the results are defined in, one rounding per
// operation: the matrices built here must match those of DirectXMath bit for bit, so nothing may
// be reassociated or fused into multiply-adds (standard C++ mode and MSVC's /fp:precise keep it so).
#include "gfx/xmath.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr float OneOverTwoPi = 0.159154937f;   // bits 0x3E22F983
constexpr float TwoPi = 6.28318548f;           // bits 0x40C90FDB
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

XMVECTOR XMVectorSubtract(XMVECTOR a, XMVECTOR b)
{
    return XMVECTOR{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}

void XMScalarSinCos(float* sine, float* cosine, float angle)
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

    const float t = y * y;
    if (sine) {
        *sine = (((((-2.3889859e-08f * t + 2.7525562e-06f) * t - 0.00019840874f) * t +
                   0.0083333310f) * t - 0.16666667f) * t + 1.0f) * y;
    }
    if (cosine) {
        const float p = ((((-2.6051615e-07f * t + 2.4760495e-05f) * t - 0.0013888378f) * t +
                          0.041666638f) * t - 0.5f) * t + 1.0f;
        *cosine = sign * p;
    }
}

XMMATRIX XMMatrixIdentity()
{
    return XMMATRIX{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

XMMATRIX XMMatrixMultiply(const XMMATRIX& a, const XMMATRIX& b)
{
    XMMATRIX result;
    for (int i = 0; i < 4; ++i) {
        const XMVECTOR& row = a.r[i];
        result.r[i] = XMVECTOR{
            row.x * b.r[0].x + row.y * b.r[1].x + row.z * b.r[2].x + row.w * b.r[3].x,
            row.x * b.r[0].y + row.y * b.r[1].y + row.z * b.r[2].y + row.w * b.r[3].y,
            row.x * b.r[0].z + row.y * b.r[1].z + row.z * b.r[2].z + row.w * b.r[3].z,
            row.x * b.r[0].w + row.y * b.r[1].w + row.z * b.r[2].w + row.w * b.r[3].w,
        };
    }
    return result;
}

XMMATRIX XMMatrixRotationY(float angle)
{
    float s, c;
    XMScalarSinCos(&s, &c, angle);
    return XMMATRIX{{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}};
}

XMMATRIX XMMatrixRotationZ(float angle)
{
    float s, c;
    XMScalarSinCos(&s, &c, angle);
    return XMMATRIX{{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

XMMATRIX XMMatrixTranslation(float tx, float ty, float tz)
{
    return XMMATRIX{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {tx, ty, tz, 1}}};
}

XMMATRIX XMMatrixTranspose(const XMMATRIX& m)
{
    return XMMATRIX{{
        {m.r[0].x, m.r[1].x, m.r[2].x, m.r[3].x},
        {m.r[0].y, m.r[1].y, m.r[2].y, m.r[3].y},
        {m.r[0].z, m.r[1].z, m.r[2].z, m.r[3].z},
        {m.r[0].w, m.r[1].w, m.r[2].w, m.r[3].w},
    }};
}

float XMVector3Dot(XMVECTOR a, XMVECTOR b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

XMVECTOR XMVector3Cross(XMVECTOR a, XMVECTOR b)
{
    return XMVECTOR{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

XMVECTOR XMVector3Normalize(XMVECTOR v)
{
    const float lengthSquared = XMVector3Dot(v, v);
    if (lengthSquared == std::numeric_limits<float>::infinity()) {
        const float nan = QuietNaN();
        return XMVECTOR{nan, nan, nan, nan};
    }
    const float length = std::sqrt(lengthSquared);
    // A zero vector has no direction: it stays zero rather than becoming 0/0.
    if (length == 0.0f) return XMVECTOR{0, 0, 0, 0};
    return XMVECTOR{v.x / length, v.y / length, v.z / length, v.w / length};
}

XMMATRIX XMMatrixLookToLH(XMVECTOR eye, XMVECTOR direction, XMVECTOR up)
{
    const XMVECTOR z = XMVector3Normalize(direction);
    const XMVECTOR x = XMVector3Normalize(XMVector3Cross(up, z));
    const XMVECTOR y = XMVector3Cross(z, x);
    const float dx = -XMVector3Dot(x, eye);
    const float dy = -XMVector3Dot(y, eye);
    const float dz = -XMVector3Dot(z, eye);
    return XMMATRIX{{
        {x.x, y.x, z.x, 0},
        {x.y, y.y, z.y, 0},
        {x.z, y.z, z.z, 0},
        {dx, dy, dz, 1},
    }};
}

XMMATRIX XMMatrixLookAtLH(XMVECTOR eye, XMVECTOR focus, XMVECTOR up)
{
    return XMMatrixLookToLH(eye, XMVectorSubtract(focus, eye), up);
}

XMMATRIX XMMatrixPerspectiveFovLH(float fovAngleY, float aspectRatio, float nearZ, float farZ)
{
    float s, c;
    XMScalarSinCos(&s, &c, 0.5f * fovAngleY);
    const float h = c / s;
    const float w = h / aspectRatio;
    const float r = farZ / (farZ - nearZ);
    return XMMATRIX{{{w, 0, 0, 0}, {0, h, 0, 0}, {0, 0, r, 1}, {0, 0, -r * nearZ, 0}}};
}

XMMATRIX XMMatrixOrthographicLH(float viewWidth, float viewHeight, float nearZ, float farZ)
{
    const float r = 1.0f / (farZ - nearZ);
    return XMMATRIX{{
        {2.0f / viewWidth, 0, 0, 0},
        {0, 2.0f / viewHeight, 0, 0},
        {0, 0, r, 0},
        {0, 0, -r * nearZ, 1},
    }};
}
