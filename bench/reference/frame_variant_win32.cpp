// The program's own frame with groups of its work left out, to measure what each group costs on
// this stack. VantorelFrameVariant.exe is Vantorel.exe's entry point built with
// VANTOREL_FRAME_VARIANT, which draws and submits the frame through the two functions below; they
// read VANTOREL_LEAVE_OUT, a comma-separated list of:
//   world     the 3D scene (turning box, ground lines, player box)
//   panels    the keyboard, mouse and controller diagrams
//   overlay   the performance overlay, its text lines included
//   text      only the overlay's text lines
//   memory    the overlay's process-memory query, asked on the first frame and then at most every
//             200 ms (its figures stay at 0)
//   blending  alpha blending, for every element (translucent ones are then drawn opaque)
// With nothing left out the frame is the program's own, run for run and draw for draw.
#include "app/render_scene.h"
#include "gfx/d3d11_draw_target_win32.h"
#include "gfx/draw_list.h"
#include "gfx/graphics_device_win32.h"
#include "gfx/scene_buffers_win32.h"
#include "hud/performance_overlay.h"

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

struct LeftOut {
    bool world = false, panels = false, overlay = false, text = false, memory = false,
         blending = false;
};

LeftOut ReadLeftOut()
{
    LeftOut out;
    const char* value = std::getenv("VANTOREL_LEAVE_OUT");
    std::string_view rest = value != nullptr ? value : "";
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view name = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        if (name == "world") out.world = true;
        else if (name == "panels") out.panels = true;
        else if (name == "overlay") out.overlay = true;
        else if (name == "text") out.text = true;
        else if (name == "memory") out.memory = true;
        else if (name == "blending") out.blending = true;
        else if (!name.empty()) {
            const std::string message = "Unknown group in VANTOREL_LEAVE_OUT: " + std::string(name);
            MessageBoxA(nullptr, message.c_str(), "VantorelFrameVariant", MB_OK);
            std::exit(2);
        }
    }
    return out;
}

// Forwards to a Direct3D target of its own over the program's buffers, leaving out the text or the
// blending. It may stand beside the program's own target: what the buffers hold is kept with the
// buffers, so neither target skips a write the other made necessary.
class VariantTarget final : public DrawTarget {
public:
    VariantTarget(LeftOut out, ID3D11DeviceContext* context)
        : out_(out),
          context_(context),
          target_(D3D11DrawTargetParts{GraphicsDevice.context, SceneBuffers.vertexBuffer,
                                       SceneBuffers.indexBuffer, SceneBuffers.constantBuffer,
                                       GraphicsDevice.DepthEnabledState,
                                       GraphicsDevice.DepthDisabledState})
    {
    }
    int32_t Upload(SharedBuffer buffer, const void* data, uint32_t byteCount) override
    {
        return target_.Upload(buffer, data, byteCount);
    }
    void BindShapeState(ShaderProgramId program, Topology topology, bool depthTest) override
    {
        target_.BindShapeState(program, topology, depthTest);
        // The text library binds its own blend state, so shapes after it need this again.
        if (out_.blending) context_->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
    }
    void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override
    {
        target_.DrawIndexed(indexCount, startIndex, baseVertex);
    }
    int32_t DrawTexts(const TextLine* lines, uint32_t count) override
    {
        return out_.text ? 0 : target_.DrawTexts(lines, count);
    }

private:
    LeftOut out_;
    ID3D11DeviceContext* context_;
    D3D11DrawTarget target_;
};

LeftOut Variant;
bool VariantRead = false;
std::unique_ptr<VariantTarget> Target;

}  // namespace

void RenderFrameVariant(DrawList& list, double dt)
{
    if (!VariantRead) {
        Variant = ReadLeftOut();
        VariantRead = true;
        if (Variant.memory) OverlaySource.readWorkingSetSize = nullptr;
    }
    if (!Variant.world) RenderWorld(list, dt);
    if (!Variant.panels) RenderInputPanels(list);
    if (!Variant.overlay) RenderOverlay(list);
    list.SetDepthTest(true);
}

int32_t SubmitFrameVariant(const DrawList& list)
{
    if (Target == nullptr) {
        if (GraphicsDevice.context == nullptr) return E_FAIL;
        Target = std::make_unique<VariantTarget>(Variant, GraphicsDevice.context.Get());
    }
    return SubmitDrawList(list, *Target);
}
