// Single-precision vector and 4x4 matrix maths with the names, argument orders and conventions of
// DirectXMath: row vectors (p' = p x M), left-handed frame with +y up, translation in row 3,
// A x B applies A first. Portable; written out here because DirectXMath is not available on
// every toolchain we build with, and because the exact reductions and polynomials matter.
#pragma once

#include <cstdint>

struct alignas(16) XMVECTOR {
    float x, y, z, w;
};

struct alignas(16) XMMATRIX {
    XMVECTOR r[4];
};

struct XMFLOAT4 {
    float x, y, z, w;
};

// Colours are four floats r, g, b, a.
using Color = XMFLOAT4;

constexpr XMVECTOR XMVectorSet(float x, float y, float z, float w) { return XMVECTOR{x, y, z, w}; }
XMVECTOR XMVectorSubtract(XMVECTOR a, XMVECTOR b);

void XMScalarSinCos(float* sine, float* cosine, float angle);

XMMATRIX XMMatrixIdentity();
XMMATRIX XMMatrixMultiply(const XMMATRIX& a, const XMMATRIX& b);
XMMATRIX XMMatrixRotationY(float angle);
XMMATRIX XMMatrixRotationZ(float angle);
XMMATRIX XMMatrixTranslation(float tx, float ty, float tz);
XMMATRIX XMMatrixTranspose(const XMMATRIX& m);
XMMATRIX XMMatrixLookToLH(XMVECTOR eye, XMVECTOR direction, XMVECTOR up);
XMMATRIX XMMatrixLookAtLH(XMVECTOR eye, XMVECTOR focus, XMVECTOR up);
XMMATRIX XMMatrixPerspectiveFovLH(float fovAngleY, float aspectRatio, float nearZ, float farZ);
XMMATRIX XMMatrixOrthographicLH(float viewWidth, float viewHeight, float nearZ, float farZ);

XMVECTOR XMVector3Normalize(XMVECTOR v);
XMVECTOR XMVector3Cross(XMVECTOR a, XMVECTOR b);
float XMVector3Dot(XMVECTOR a, XMVECTOR b);
