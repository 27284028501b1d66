// Just enough matrix arithmetic for the demo: row vectors, so a point p goes
// to p * M and translation sits in the fourth row, as Direct3D's shaders and
// the host's generated matrices have it.
#pragma once

#include <cmath>

namespace demo {

struct Mat4 {
    float m[16];
};

inline Mat4 Identity() { return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }

inline Mat4 Multiply(const Mat4& a, const Mat4& b) {  // a first, then b
    Mat4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i * 4 + j] += a.m[i * 4 + k] * b.m[k * 4 + j];
    return r;
}

inline Mat4 Translation(float x, float y, float z) {
    Mat4 r = Identity();
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

inline Mat4 Scaling(float x, float y, float z) { return {{x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1}}; }

inline Mat4 RotationX(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {{1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1}};
}
inline Mat4 RotationY(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1}};
}
inline Mat4 RotationZ(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {{c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

// Rotation of a quaternion (x, y, z, w); a zero quaternion counts as none.
inline Mat4 Rotation(float x, float y, float z, float w) {
    const float n = std::sqrt(x * x + y * y + z * z + w * w);
    if (n < 1e-6f) return Identity();
    x /= n, y /= n, z /= n, w /= n;
    return {{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,  //
             2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,  //
             2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,  //
             0, 0, 0, 1}};
}

inline Mat4 Transpose(const Mat4& a) {
    Mat4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i * 4 + j] = a.m[j * 4 + i];
    return r;
}

// View and projection of a camera given as position (3), rotation quaternion
// (4), projection scale (2), near and far (2) and projection offset (2).
inline Mat4 CameraViewProjection(const float* c) {
    const Mat4 view = Multiply(Translation(-c[0], -c[1], -c[2]), Transpose(Rotation(c[3], c[4], c[5], c[6])));
    float nearZ = c[9], farZ = c[10];
    if (!(nearZ > 0.0f)) nearZ = 0.01f;
    if (!(farZ > nearZ + 1e-3f)) farZ = nearZ + 1.0f;
    const float q = farZ / (farZ - nearZ);
    const Mat4 projection = {{c[7], 0, 0, 0, 0, c[8], 0, 0, c[11], c[12], q, 1, 0, 0, -nearZ * q, 0}};
    return Multiply(view, projection);
}

}  // namespace demo
