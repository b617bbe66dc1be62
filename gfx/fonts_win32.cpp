// The fonts start-up stage, the font objects' release and the overlay's text drawing, on top of
// our text library (textlib/). Windows-only.
#include "gfx/fonts_win32.h"

#include "base/debug_console.h"
#include "base/error_report.h"
#include "gfx/graphics_device_win32.h"

FontObjectsRecord FontObjects;

namespace {

constexpr const wchar_t* ArialFamily = L"Arial";
constexpr const wchar_t* CourierFamily = L"Courier";

}  // namespace

ResultCode LoadFonts()
{
    ConsoleWrite(L"Loading fonts... ");

    FontObjectsRecord& fonts = FontObjects;
    HRESULT result = textlib::CreateTextFactory(textlib::TextLibraryVersion, fonts.factory);
    if (StepFailed(ErrorCode::FontFactoryFailed, result)) return result;
    ID3D11Device* device = GraphicsDevice.device.Get();
    result = fonts.factory->CreateGlyphFont(device, ArialFamily, fonts.arial);
    if (StepFailed(ErrorCode::FontWrapperFailed, result)) return result;
    result = fonts.factory->CreateGlyphFont(device, CourierFamily, fonts.courier);
    if (StepFailed(ErrorCode::FontWrapperFailed, result)) return result;

    ConsoleWrite(L"done\n");
    return 0;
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
