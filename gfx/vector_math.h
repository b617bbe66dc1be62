// Single-precision vector and 4x4 matrix maths with the argument orders and conventions of
// DirectXMath: row vectors (p' = p x M), left-handed frame with +y up, translation in row 3,
// A x B applies A first. Portable; written out here because DirectXMath is not available on
// every toolchain we build with, and because the exact reductions and polynomials matter. The
// names are our own: these are not DirectXMath's types (a Vector has plain .x fields), and a
// reader who knows that library should not take them for it.
#pragma once

#include <cstdint>

struct alignas(16) Vector {
    float x, y, z, w;
};

struct alignas(16) Matrix {
    Vector r[4];
};

struct Float4 {
    float x, y, z, w;
};

// Colours are four floats r, g, b, a.
using Color = Float4;

constexpr Vector VectorSet(float x, float y, float z, float w) { return Vector{x, y, z, w}; }
Vector VectorSubtract(Vector a, Vector b);

void ScalarSinCos(float* sine, float* cosine, float angle);

Matrix MatrixIdentity();
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
Matrix MatrixRotationY(float angle);
Matrix MatrixRotationZ(float angle);
Matrix MatrixTranslation(float tx, float ty, float tz);
Matrix MatrixTranspose(const Matrix& m);
Matrix MatrixLookToLH(Vector eye, Vector direction, Vector up);
Matrix MatrixLookAtLH(Vector eye, Vector focus, Vector up);
Matrix MatrixPerspectiveFovLH(float fovAngleY, float aspectRatio, float nearZ, float farZ);
Matrix MatrixOrthographicLH(float viewWidth, float viewHeight, float nearZ, float farZ);

Vector Vector3Normalize(Vector v);
Vector Vector3Cross(Vector a, Vector b);
float Vector3Dot(Vector a, Vector b);
