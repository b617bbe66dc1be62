// The system's own text for a message id, through FormatMessageW. Windows-only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The system's message text for id in the neutral language, untrimmed, or nothing.
std::optional<std::wstring> LookUpSystemMessage(uint32_t messageId);
