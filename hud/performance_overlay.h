// The performance overlay: frame-rate bar, CPU graph, CPU bar and five text lines in the
// bottom-right corner of the window, drawn last in every frame; with FrameTimeGraph on, the
// frame-time graph (hud/frame_time_graph.h) and its text line stand above them. Portable: it
// draws into the frame's draw list and reads the process memory through OverlaySource.
#pragma once

#include "gfx/draw_list.h"
#include "gfx/vector_math.h"

#include <cstddef>
#include <cstdint>

inline constexpr Color OverlayShade{0.0f, 0.0f, 0.0f, 0.2f};
inline constexpr Color OverlayFrame{0.0f, 0.73f, 0.73f, 1.0f};
inline constexpr Color OverlayPink{1.0f, 0.06f, 0.6f, 1.0f};

// The platform's process memory counters. A missing reader counts as a failed query. The
// machine's total comes from DisplayInfo.physicalMemory (0 when unknown shows 0 %).
struct OverlaySources {
    // Working-set size of this process in bytes; false when the counters could not be read.
    bool (*readWorkingSetSize)(uint64_t& workingSetBytes) = nullptr;
};

extern OverlaySources OverlaySource;

// The memory counters are asked for on the first frame, then at most this often (by the frame
// clock). Under Wine the query is a round trip to its server, about 0.08 ms, which at a few
// hundred frames a second is a few per cent of the frame; the working set it reports moves only
// as pages come and go, and five readings a second change the two memory lines as often as the
// CPU line changes, faster than anyone reads them.
inline constexpr double MemoryQueryPeriodMilliseconds = 200;
// Forgets the memory figures and when they were read: the next overlay asks at once.
void ForgetOverlayMemory();

// Each text line is formatted here before it is drawn.
inline constexpr size_t OverlayTextLength = TextLineLength;
extern wchar_t OverlayText[OverlayTextLength];

// The frame-count colour: red at 0 frames, green at 255, fading to blue at 510.
Color FrameCountColor(int32_t framesInInterval);
// Right end of the frame-rate bar, a whole number: 0.7843 pixel per frame up to 256 frames.
float FrameBarEnd(int32_t framesInInterval, float originX);

struct FramePacingRecord;
// The overlay's markers of the frame pacing in force, one a line beside the CPU line (0) and the
// RAM line (1): the gate that holds each frame's input back, by the name the frame log's summary
// gives it ("frame-latency waitable", "event query"), first, and the cap ("Cap: 60 FPS") on the
// next free line. False, with nothing written, when that line has none.
bool FormatPacingMarker(wchar_t* text, size_t length, const FramePacingRecord& pacing, int line);

// Draws the overlay into the list with its bottom-right corner at (originX, originY) in screen
// space.
void DrawPerformanceOverlay(DrawList& list, float originX, float originY);
