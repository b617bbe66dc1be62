// Raw-input registration and WM_INPUT reading. Windows only: the decoding and every rule applied
// to the records are portable (raw_input_records.cpp and what it calls).
#include "input/raw_input_win32.h"

#include "base/debug_console.h"
#include "base/error_report.h"
#include "base/main_window_handle_win32.h"
#include "base/pointer_capture_win32.h"
#include "input/controllers.h"
#include "input/controls.h"
#include "input/raw_input_records.h"

#include <memory>
#include <new>

namespace {

constexpr USHORT GenericDesktopPage = 0x01;
constexpr USHORT MouseUsage = 0x02;
constexpr USHORT JoystickUsage = 0x04;
constexpr USHORT GamePadUsage = 0x05;
constexpr USHORT KeyboardUsage = 0x06;

// Mouse, keyboard, game pad, joystick. Only the mouse drops its legacy messages: the window
// procedure sees Escape through the legacy key-down message.
constexpr DWORD MouseFlags = RIDEV_NOLEGACY;

// Most records (mouse 48 bytes, keyboard 40) fit here; a larger HID report is read into a heap
// buffer of its size.
constexpr UINT InlineBufferSize = 256;

}  // namespace

void WithdrawMouseRawInput()
{
    // RIDEV_REMOVE wants no target window.
    const RAWINPUTDEVICE mouse = {GenericDesktopPage, MouseUsage, RIDEV_REMOVE, nullptr};
    RegisterRawInputDevices(&mouse, 1, sizeof(RAWINPUTDEVICE));
}

ResultCode InitializeRidObjects()
{
    ConsoleWrite(L"Initializing RID objects... ");

    const RAWINPUTDEVICE devices[] = {
        {GenericDesktopPage, MouseUsage, MouseFlags, MainWindow},
        {GenericDesktopPage, KeyboardUsage, 0, MainWindow},
        {GenericDesktopPage, GamePadUsage, 0, MainWindow},
        {GenericDesktopPage, JoystickUsage, 0, MainWindow},
    };
    // The entry size is the structure of this process: 16 bytes in a 64-bit one.
    if (!RegisterRawInputDevices(devices, ARRAYSIZE(devices), sizeof(RAWINPUTDEVICE))) {
        const ResultCode status = ResultFromWin32(GetLastError());
        ConsoleWriteError(status);
        return status;
    }
    // From now on an "Error" box takes the mouse's registration back before it comes up.
    ReturnMouseToSystem = WithdrawMouseRawInput;

    ProbeControllers();
    ConsoleWrite(L"done\n");
    return 0;
}

ResultCode RegisterHidObjects()
{
    LastResult = InitializeRidObjects();
    if (Failed(LastResult)) return LastResult;
    BindKeyControls();
    return 0;
}

ResultCode HandleRawInput(const MSG& message)
{
    const auto input = reinterpret_cast<HRAWINPUT>(message.lParam);
    // The header size must be that of this process's RAWINPUTHEADER, or every call fails.
    const UINT headerSize = sizeof(RAWINPUTHEADER);
    UINT size = 0;
    if (GetRawInputData(input, RID_INPUT, nullptr, &size, headerSize) != 0 || size == 0) return 0;

    alignas(RAWINPUT) unsigned char inlineBuffer[InlineBufferSize];
    std::unique_ptr<unsigned char[]> heapBuffer;
    unsigned char* buffer = inlineBuffer;
    if (size > InlineBufferSize) {
        heapBuffer.reset(new (std::nothrow) unsigned char[size]);
        if (!heapBuffer) return 0;
        buffer = heapBuffer.get();
    }

    if (GetRawInputData(input, RID_INPUT, buffer, &size, headerSize) != size)
        return ResultFromWin32(GetLastError());

    // Only a record with an absolute position needs the screen sizes; ordinary mice skip the
    // queries.
    const RawInputEvent event = DecodeRawInput(buffer, size);
    ConsumeRawInput(event, NeedsAbsoluteMouseSpan(event) ? ReadAbsoluteMouseSpan() : AbsoluteMouseSpan{});
    return 0;
}

AbsoluteMouseSpan ReadAbsoluteMouseSpan()
{
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), GetSystemMetrics(SM_CXVIRTUALSCREEN),
            GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}
