// The play state's digest (see play_digest.h). Portable.
#include "recording/play_digest.h"

#include "game/follow_camera.h"
#include "game/player_movement.h"
#include "input/controls.h"

#include <cstring>

namespace {

// FNV-1a over the values' bit patterns, fed field by field in a fixed order and width, so that
// padding and the host's byte order never enter it.
class Hash {
public:
    void Bytes(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        // The exclusive or comes before the multiplication, which makes this FNV-1a. Swapping the
        // two would change the digests, and recorded ones would no longer match.
        for (size_t i = 0; i < size; ++i) value_ = (value_ ^ p[i]) * 0x100000001B3ull;
    }
    void U64(uint64_t v)
    {
        // Shifting takes the low byte first on any host: 0x0102 is fed as 02, 01 and then six zero
        // bytes.
        uint8_t b[8];
        for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
        Bytes(b, 8);
    }
    // Widened to eight bytes, so U32(1) and U64(1) feed the same bytes. Feeding four bytes instead
    // would change the hash of every part that uses it.
    void U32(uint32_t v) { U64(v); }
    void F32(float v)
    {
        // The bits are compared, not the value: 0.0f and -0.0f are equal as numbers but hash
        // differently. A replay therefore has to reproduce a float exactly, not nearly.
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void F64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        U64(bits);
    }
    void Point(const Float3& p)
    {
        F32(p.x);
        F32(p.y);
        F32(p.z);
    }
    void Pair(const SmoothedPair& pair)
    {
        U32(pair.active);
        Point(pair.firstCurrent);
        Point(pair.firstGoal);
        Point(pair.secondCurrent);
        Point(pair.secondGoal);
        F64(pair.firstFactor);
        F64(pair.secondFactor);
    }
    void Axis(const AxisAccumulator& axis)
    {
        F32(axis.total);
        F32(axis.previous);
        F32(axis.change);
    }
    void State(const InputControl& control) { U32(static_cast<uint32_t>(control.state)); }
    uint64_t value() const { return value_; }

private:
    // The standard 64-bit FNV offset basis, which is also the result when nothing has been fed.
    uint64_t value_ = 0xCBF29CE484222325ull;
};

}  // namespace

PlayDigest DigestPlayState()
{
    PlayDigest digest;
    // Each part gets a fresh hash, so a difference in the player does not spread to the camera's
    // value and the report can name the part.
    Hash player;
    player.Pair(PlayerBody);
    digest.parts[static_cast<int>(DigestPart::Player)] = player.value();

    Hash camera;
    camera.F32(FollowCamera.orbitPitch);
    camera.F32(FollowCamera.orbitYaw);
    camera.F32(FollowCamera.orbitDistance);
    camera.Pair(FollowCamera.pair);
    camera.F32(FollowCamera.heading);
    digest.parts[static_cast<int>(DigestPart::Camera)] = camera.value();

    Hash keys;
    for (int slot = 0; slot < MouseKeyboardControlCount; ++slot) keys.State(MouseKeyboardControls[slot]);
    digest.parts[static_cast<int>(DigestPart::KeysAndButtons)] = keys.value();

    Hash pads;
    // Block order and slot order both enter the hash, so two controllers that exchange their
    // states give another digest.
    for (const ControllerBlock& block : Controllers) {
        pads.U32(block.connected);
        for (int slot = 0; slot < ControllerControlCount; ++slot) pads.State(block[slot]);
        pads.Axis(block.leftStickX);
        pads.Axis(block.leftStickY);
        pads.Axis(block.rightStickX);
        pads.Axis(block.rightStickY);
        pads.U32(block.leftTrigger);
        pads.U32(block.rightTrigger);
    }
    digest.parts[static_cast<int>(DigestPart::Controllers)] = pads.value();

    Hash axes;
    axes.Axis(MouseAxes.mouseX);
    axes.Axis(MouseAxes.mouseY);
    axes.Axis(MouseAxes.mouseWheel);
    digest.parts[static_cast<int>(DigestPart::MouseAxes)] = axes.value();
    return digest;
}

const char* DigestPartName(DigestPart part)
{
    switch (part) {
    case DigestPart::Player: return "player";
    case DigestPart::Camera: return "camera";
    case DigestPart::KeysAndButtons: return "keys and mouse buttons";
    case DigestPart::Controllers: return "controllers";
    case DigestPart::MouseAxes: return "mouse axes";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "unknown part";
}

bool FirstDifferentPart(const PlayDigest& expected, const PlayDigest& actual, DigestPart& part)
{
    // Parts are tried in index order, so when several differ the lowest index is reported. When
    // none differs, part keeps the caller's value.
    for (int i = 0; i < DigestPartCount; ++i) {
        if (expected.parts[i] != actual.parts[i]) {
            part = static_cast<DigestPart>(i);
            return true;
        }
    }
    return false;
}
