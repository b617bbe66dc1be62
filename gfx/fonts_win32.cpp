// The fonts start-up stage, the font objects' release and the overlay's text drawing, on top of
// our text library (textlib/). Windows-only.
#include "gfx/fonts_win32.h"

#include "base/debug_console.h"
#include "base/error_report.h"
#include "gfx/background_work_win32.h"
#include "gfx/graphics_device_win32.h"
#include "textlib/glyph_atlas_win32.h"

#include <utility>

FontObjectsRecord FontObjects;

namespace {

constexpr const wchar_t* ArialFamily = L"Arial";
constexpr const wchar_t* CourierFamily = L"Courier";

// The two families' atlases rasterised ahead of the stage on a thread of their own: GDI's
// rasterising needs no device, so it runs while the hardware and device stages load the driver.
// Never destroyed: a thread still rasterising when a failed start-up ends the process must find
// them there.
struct EarlyAtlases {
    std::unique_ptr<textlib::GlyphAtlas> arial;
    std::unique_ptr<textlib::GlyphAtlas> courier;
};
EarlyAtlases& TheEarlyAtlases()
{
    static EarlyAtlases* early = new EarlyAtlases;
    return *early;
}
BackgroundWork EarlyRasterising;

// An atlas of the family, or null when GDI failed: the stage then rasterises again itself, and
// reports the failure at the step it always has.
std::unique_ptr<textlib::GlyphAtlas> RasteriseAtlas(const wchar_t* family)
{
    auto atlas = std::make_unique<textlib::GlyphAtlas>();
    if (FAILED(atlas->Rasterise(family))) atlas.reset();
    return atlas;
}

void RasteriseEarlyAtlases()
{
    EarlyAtlases& early = TheEarlyAtlases();
    early.arial = RasteriseAtlas(ArialFamily);
    early.courier = RasteriseAtlas(CourierFamily);
}

}  // namespace

ResultCode LoadFonts()
{
    ConsoleWrite(L"Loading fonts... ");

    FontObjectsRecord& fonts = FontObjects;
    HRESULT result = textlib::CreateTextFactory(textlib::TextLibraryVersion, fonts.factory);
    if (StepFailed(ErrorCode::FontFactoryFailed, result)) return result;
    ID3D11Device* device = GraphicsDevice.device.Get();
    // Empty when nothing was rasterised ahead (or it was taken by an earlier call).
    EarlyAtlases& early = TheEarlyAtlases();
    EarlyRasterising.Finish();
    result = fonts.factory->CreateGlyphFont(device, ArialFamily, std::move(early.arial), fonts.arial);
    if (StepFailed(ErrorCode::FontWrapperFailed, result)) return result;
    result = fonts.factory->CreateGlyphFont(device, CourierFamily, std::move(early.courier), fonts.courier);
    if (StepFailed(ErrorCode::FontWrapperFailed, result)) return result;

    ConsoleWrite(L"done\n");
    return 0;
}

void StartFontRasterising()
{
    TheEarlyAtlases();
    EarlyRasterising.Start(RasteriseEarlyAtlases);
}

void ReleaseFonts()
{
    FontObjectsRecord& fonts = FontObjects;
    fonts.factory.reset();
    fonts.arial.reset();
    fonts.courier.reset();
}

HRESULT DrawOverlayLines(const TextLine* lines, uint32_t count)
{
    if (!FontObjects.courier || !GraphicsDevice.context) return S_OK;
    ID3D11DeviceContext* context = GraphicsDevice.context.Get();
    for (uint32_t i = 0; i < count; ++i) {
        const TextLine& line = lines[i];
        FontObjects.courier->QueueString(context, line.text, line.size, line.x, line.y, line.color,
                                         line.flags);
    }
    return FontObjects.courier->DrawQueued(context);
}
