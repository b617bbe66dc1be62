// The shared smoothing of a pair of points. Portable.
//
// The arithmetic mixes 64-bit and 32-bit steps on purpose (the factors and the time step are
// doubles, positions are floats) and every 32-bit step rounds on its own. Our targets (x86-64 with
// SSE2, MSVC x64) have no fused multiply-add, so nothing contracts; a build that enables FMA
// instructions would change the low bits, which the unit tests pin.
#include "game/smoothed_pair.h"

#include <cmath>

namespace {

// The factor value that asks for no smoothing at all.
constexpr double NoSmoothingRequest = -1.0;

// Moves one point towards its goal by the frame-rate independent fraction of its factor.
void SmoothPoint(Float3& current, const Float3& goal, double factor, double dt)
{
    // A factor of 0 freezes the point; asking pow for it would divide by zero first.
    const double k = factor == 0.0 ? 0.0 : 1.0 - std::pow(1.0 - factor, dt / factor);
    const float k32 = static_cast<float>(k);
    if (k32 == 1.0f) {
        // A whole step lands on the goal itself: current + (goal - current) can miss it by a
        // rounding when the two differ greatly in magnitude.
        current = goal;
        return;
    }
    current.x = current.x + (goal.x - current.x) * k32;
    current.y = current.y + (goal.y - current.y) * k32;
    current.z = current.z + (goal.z - current.z) * k32;
}

}  // namespace

double ClampFactor(double factor)
{
    if (factor == NoSmoothingRequest) return 1.0;
    // Negative values and NaN freeze the point rather than let NaN into the positions.
    if (!(factor >= 0.0)) return 0.0;
    if (factor > 1.0) return 1.0;
    return factor;
}

void SetFirstGoal(SmoothedPair& pair, Float3 goal, double factor)
{
    pair.firstGoal = goal;
    pair.firstFactor = ClampFactor(factor);
}

void SmoothTowardsGoals(SmoothedPair& pair, double dt)
{
    SmoothPoint(pair.firstCurrent, pair.firstGoal, pair.firstFactor, dt);
    SmoothPoint(pair.secondCurrent, pair.secondGoal, pair.secondFactor, dt);
}
