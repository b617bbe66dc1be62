// The program-wide drawing target behind ActiveDrawTarget(). Portable.
// Until a real target is installed (and after it is removed) draws go to a target that discards
// them, so a routine called before the device exists, or after it is gone, does nothing harmful.
#include "gfx/draw_target.h"

namespace {

class DiscardingDrawTarget final : public DrawTarget {
public:
    // Nothing is written, so the upload reports failure like a map on a missing buffer.
    int32_t Upload(SharedBuffer, const void*, uint32_t) override { return NoBufferResult; }
    void SetTopology(Topology) override {}
    void Draw(uint32_t, uint32_t) override {}
    void DrawIndexed(uint32_t, uint32_t, int32_t) override {}
    void BindProgram(ShaderProgramId) override {}
    void SetDepthTest(bool) override {}
    void DrawString(const wchar_t*, float, float, float, uint32_t, uint32_t) override {}

private:
    static constexpr int32_t NoBufferResult = static_cast<int32_t>(0x80004005u);  // E_FAIL
};

DiscardingDrawTarget Discarding;
DrawTarget* Active = &Discarding;

}  // namespace

DrawTarget& ActiveDrawTarget()
{
    return *Active;
}

void SetActiveDrawTarget(DrawTarget* target)
{
    Active = target ? target : &Discarding;
}
