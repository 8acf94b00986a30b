// The one set of absolute-unit and angle conversions of the engine. All
// arithmetic is in 32-bit floats with fixed constants (not computed from
// 96/2.54 and the like), so every subsystem converts alike.
#pragma once

namespace Quendril {

constexpr float kPixelsPerInch = 96.0f;
constexpr float kPixelsPerCentimetre = 37.795277f;
constexpr float kPixelsPerMillimetre = 3.7795277f;
constexpr float kPixelsPerPoint = 1.3333334f;
constexpr float kPixelsPerPica = 16.0f;
constexpr float kPi = 3.1415927f;

inline float cmToPx(float x) { return x * kPixelsPerCentimetre; }
inline float pxToCm(float x) { return x / kPixelsPerCentimetre; }
inline float mmToPx(float x) { return x * kPixelsPerMillimetre; }
inline float pxToMm(float x) { return x / kPixelsPerMillimetre; }
inline float inToPx(float x) { return x * kPixelsPerInch; }
inline float pxToIn(float x) { return x / kPixelsPerInch; }
inline float pcToPx(float x) { return x * kPixelsPerPica; }
inline float pxToPc(float x) { return x * 0.0625f; }
inline float ptToPx(float x) { return x * kPixelsPerPoint; }
inline float pxToPt(float x) { return x / kPixelsPerPoint; }
inline float gradToDeg(float x) { return x * 360.0f / 400.0f; }
inline float radToDeg(float x) { return x * 180.0f / kPi; }
inline float turnToDeg(float x) { return x * 360.0f; }
inline float degToRad(float x) { return x * kPi / 180.0f; }
inline float degToGrad(float x) { return x * 400.0f / 360.0f; }

} // namespace Quendril
