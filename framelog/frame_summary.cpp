// The frame log's summary as text (see frame_summary.h). Portable.
#include "framelog/frame_summary.h"

std::string FormatFrameSummary(const FrameSummary& s)
{
    // Holds one piece at a time: the summary line is built here in two steps, then the buffer is
    // reused for each later line.
    char text[400];
    int n = std::snprintf(text, sizeof text,
                          "Frame log: %llu frames in %.3f s, %.1f FPS mean, 1%% low %.1f FPS, "
                          "99th percentile frame time %.3f ms; ",
                          static_cast<unsigned long long>(s.frames), s.seconds, s.meanFramesPerSecond,
                          s.onePercentLowFramesPerSecond, s.frameTimeP99);
    if (n < 0) return {};
    // snprintf returns the length the whole text would need, which can exceed the buffer. Clamping
    // keeps text + used inside it: n = 150 leaves 250 bytes for the second half, while n = 450
    // gives used = 399 and room for the terminator alone.
    const std::size_t used = static_cast<std::size_t>(n) < sizeof text ? static_cast<std::size_t>(n) : sizeof text - 1;
    if (s.framesWithInput == 0) {
        std::snprintf(text + used, sizeof text - used, "input to present: no frame had input\n");
    } else {
        std::snprintf(text + used, sizeof text - used,
                      "input to present: median %.3f ms, 99th percentile %.3f ms (%llu frames with input)\n",
                      s.latencyMedian, s.latencyP99, static_cast<unsigned long long>(s.framesWithInput));
    }
    // Copied out before the buffer is overwritten by the next line.
    std::string summary = text;
    // This test also keeps the share below from dividing by zero.
    if (s.framesWithGpuTime == 0) {
        summary += "GPU time: not available\n";
    } else {
        // The share is taken over the frames with a GPU time, not over all frames: 45 bound frames
        // of 90 measured in a run of 100 print "50 % (90 of 100 frames measured)".
        std::snprintf(text, sizeof text,
                      "GPU time: median %.3f ms, 99th percentile %.3f ms; GPU-bound frames %.0f %% "
                      "(%llu of %llu frames measured)\n",
                      s.gpuTimeMedian, s.gpuTimeP99,
                      100.0 * static_cast<double>(s.gpuBoundFrames) / static_cast<double>(s.framesWithGpuTime),
                      static_cast<unsigned long long>(s.framesWithGpuTime), static_cast<unsigned long long>(s.frames));
        summary += text;
    }
    if (s.refusedFrames > 0) {
        std::snprintf(text, sizeof text,
                      "Frame log: %llu frames were refused: they did not fit the draw list, and nothing of "
                      "them was drawn.\n",
                      static_cast<unsigned long long>(s.refusedFrames));
        summary += text;
    }
    if (s.unwrittenRows > 0) {
        std::snprintf(text, sizeof text, "%llu rows not written: the disk fell behind\n",
                      static_cast<unsigned long long>(s.unwrittenRows));
        summary += text;
    }
    return summary;
}
