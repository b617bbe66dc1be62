// Signed 32-bit Windows result codes: negative is failure, anything else is success.
#pragma once

#include <cstdint>

using ResultCode = int32_t;

constexpr bool Failed(ResultCode result) { return result < 0; }

// The HRESULT_FROM_WIN32 rule: an error number e <= 0 stays as it is, e > 0 becomes
// 0x8007 in the high 16 bits and the low 16 bits of e.
constexpr ResultCode ResultFromWin32(int64_t error)
{
    if (error <= 0) return static_cast<ResultCode>(error);
    return static_cast<ResultCode>(0x80070000u | (static_cast<uint32_t>(error) & 0xFFFFu));
}
