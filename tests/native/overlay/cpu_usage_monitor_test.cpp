// The CPU usage monitor's rules, driven by a scripted clock.
#include "base/cpu_usage_monitor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The scripted platform: the test sets the readings, the monitor reads them.
struct ScriptedClock {
    uint32_t tick = 0;
    uint64_t systemKernel = 0, systemUser = 0, processKernel = 0, processUser = 0;
    bool systemReadable = true, processReadable = true;
    int systemReads = 0;
};
ScriptedClock Clock;

uint32_t ReadTick() { return Clock.tick; }
bool ReadSystem(uint64_t& kernel, uint64_t& user)
{
    ++Clock.systemReads;
    kernel = Clock.systemKernel;
    user = Clock.systemUser;
    return Clock.systemReadable;
}
bool ReadProcess(uint64_t& kernel, uint64_t& user)
{
    kernel = Clock.processKernel;
    user = Clock.processUser;
    return Clock.processReadable;
}

std::vector<int16_t> History()
{
    std::vector<int16_t> out;
    for (uint32_t i = 0; i < CpuUsageMonitor.history.size(); ++i) out.push_back(CpuUsageMonitor.history[i]);
    return out;
}

class CpuUsageMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock = ScriptedClock{};
        Clock.tick = 10000;
        CpuTimeSource = CpuTimeSources{ReadTick, ReadSystem, ReadProcess};
        CpuUsageMonitorRecord& m = CpuUsageMonitor;
        m.usage = 0;
        m.history.Clear();
        m.previousSystemKernel = m.previousSystemUser = 0;
        m.previousProcessKernel = m.previousProcessUser = 0;
        m.lastMeasured = -1;
        m.lastSampleTick = 0;
        m.runCount = 0;
        m.historyLength = CpuHistoryCapacity;
        InitCpuHistory();
    }
    void TearDown() override { CpuTimeSource = CpuTimeSources{}; }

    // Moves every clock on: 250 ms, the given system time (split kernel/user) and process time.
    static int16_t SampleAfter(uint64_t systemKernel, uint64_t systemUser, uint64_t processKernel,
                               uint64_t processUser, uint32_t milliseconds = 250)
    {
        Clock.tick += milliseconds;
        Clock.systemKernel += systemKernel;
        Clock.systemUser += systemUser;
        Clock.processKernel += processKernel;
        Clock.processUser += processUser;
        return SampleCpuUsage();
    }
};

TEST_F(CpuUsageMonitorTest, HistoryStartsWithNinetyNineZeros)
{
    EXPECT_EQ(History(), std::vector<int16_t>(99, 0));
    EXPECT_EQ(CpuUsageMonitor.historyLength, 100);
}

TEST_F(CpuUsageMonitorTest, FirstMeasurementOnlyPrimesAndReturnsMinusOne)
{
    Clock.systemKernel = 5000;
    Clock.systemUser = 3000;
    Clock.processKernel = 700;
    Clock.processUser = 900;
    EXPECT_EQ(SampleCpuUsage(), -1);
    EXPECT_EQ(Clock.systemReads, 1);
    EXPECT_EQ(CpuUsageMonitor.lastMeasured, -1);
    EXPECT_EQ(CpuUsageMonitor.usage, 0);
    EXPECT_EQ(CpuUsageMonitor.history.size(), 100u);
    EXPECT_EQ(CpuUsageMonitor.history.newest(), 0);
    EXPECT_EQ(CpuUsageMonitor.lastSampleTick, 10000u);
    EXPECT_EQ(CpuUsageMonitor.previousSystemKernel, 5000u);
    EXPECT_EQ(CpuUsageMonitor.previousProcessUser, 900u);

    // The second measurement, more than 200 ms later, gives the first real value.
    EXPECT_EQ(SampleAfter(300, 100, 50, 50), 25);
}

TEST_F(CpuUsageMonitorTest, MeasuresOnlyWhenMoreThan200MillisecondsPassed)
{
    struct Case {
        uint32_t elapsed;
        bool measures;
    };
    for (Case c : {Case{150, false}, Case{200, false}, Case{201, true}}) {
        SCOPED_TRACE(c.elapsed);
        SetUp();
        SampleCpuUsage();
        ASSERT_EQ(SampleAfter(300, 100, 50, 50), 25);
        const std::vector<int16_t> before = History();
        const int reads = Clock.systemReads;
        EXPECT_EQ(SampleAfter(100, 0, 100, 0, c.elapsed), c.measures ? 100 : 25);
        if (c.measures) EXPECT_EQ(CpuUsageMonitor.history.newest(), 100);
        else EXPECT_EQ(History(), before);
        EXPECT_EQ(Clock.systemReads, reads + (c.measures ? 1 : 0));
    }
}

TEST_F(CpuUsageMonitorTest, PercentIsTruncatedShareOfAllProcessorTime)
{
    SampleCpuUsage();
    struct Case {
        uint64_t sysKernel, sysUser, procKernel, procUser;
        int16_t expected;
    };
    const Case cases[] = {
        {300, 100, 50, 50, 25},  // one busy core of four
        {3, 0, 1, 0, 33},        // 33.3 truncated
        {3, 0, 2, 0, 66},        // 66.7 truncated, not rounded
        {100, 100, 0, 0, 0},
        {400, 0, 0, 400, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(SampleAfter(c.sysKernel, c.sysUser, c.procKernel, c.procUser), c.expected);
        EXPECT_EQ(CpuUsageMonitor.usage, c.expected);
        EXPECT_EQ(CpuUsageMonitor.history.newest(), c.expected);
    }
}

TEST_F(CpuUsageMonitorTest, ValueAbove100IsClampedInUsageAndHistoryButReturnedRaw)
{
    SampleCpuUsage();
    EXPECT_EQ(SampleAfter(100, 0, 150, 0), 150);
    EXPECT_EQ(CpuUsageMonitor.usage, 100);
    EXPECT_EQ(CpuUsageMonitor.history.newest(), 100);
    EXPECT_EQ(CpuUsageMonitor.lastMeasured, 150);
}

TEST_F(CpuUsageMonitorTest, SystemDifferenceOfZeroKeepsThePreviousValue)
{
    SampleCpuUsage();
    ASSERT_EQ(SampleAfter(300, 100, 50, 50), 25);
    EXPECT_EQ(SampleAfter(0, 0, 70, 0), 25);
    EXPECT_EQ(CpuUsageMonitor.history.newest(), 25);
    // The times of that measurement still become the new reference.
    EXPECT_EQ(SampleAfter(100, 0, 10, 0), 10);
}

TEST_F(CpuUsageMonitorTest, HistoryKeepsTheLast100AfterNinetyNinePlusNMeasurements)
{
    const uint32_t n = 7;
    std::vector<int16_t> measured;
    EXPECT_EQ(SampleCpuUsage(), -1);
    measured.push_back(0);  // the priming measurement records 0
    for (uint32_t k = 2; k <= 99 + n; ++k) {
        const uint64_t percent = k % 97;  // distinct neighbours, all within 0..100
        SampleAfter(100, 0, percent, 0);
        measured.push_back(static_cast<int16_t>(percent));
    }
    ASSERT_EQ(measured.size(), 99 + n);
    const std::vector<int16_t> expected(measured.begin() + (n - 1), measured.end());
    EXPECT_EQ(History(), expected);
    EXPECT_EQ(History().front(), measured[n - 1]);  // the n-th measured value is the oldest
}

TEST_F(CpuUsageMonitorTest, FailedTimeQueryChangesNothing)
{
    SampleCpuUsage();
    SampleAfter(300, 100, 50, 50);  // 25
    struct Case {
        bool systemReadable, processReadable;
    };
    for (Case c : {Case{false, true}, Case{true, false}}) {
        Clock.systemReadable = c.systemReadable;
        Clock.processReadable = c.processReadable;
        const uint64_t tickBefore = CpuUsageMonitor.lastSampleTick;
        const uint64_t kernelBefore = CpuUsageMonitor.previousSystemKernel;
        const auto before = History();
        EXPECT_EQ(SampleAfter(100, 0, 100, 0), 25);
        EXPECT_EQ(History(), before);
        EXPECT_EQ(CpuUsageMonitor.lastSampleTick, tickBefore);
        EXPECT_EQ(CpuUsageMonitor.previousSystemKernel, kernelBefore);
        EXPECT_EQ(CpuUsageMonitor.runCount.load(), 0);
    }
}

TEST_F(CpuUsageMonitorTest, MissingPlatformClocksCountAsFailedQueries)
{
    CpuTimeSource = CpuTimeSources{};
    EXPECT_EQ(SampleCpuUsage(), -1);
    EXPECT_EQ(CpuUsageMonitor.history.size(), 99u);
    CpuTimeSource = CpuTimeSources{ReadTick, nullptr, nullptr};
    EXPECT_EQ(SampleCpuUsage(), -1);
    EXPECT_EQ(CpuUsageMonitor.lastSampleTick, 0u);
    EXPECT_EQ(CpuUsageMonitor.runCount.load(), 0);
}

TEST_F(CpuUsageMonitorTest, SamplerFindingAnotherMeasuringTakesTheLastValue)
{
    SampleCpuUsage();
    SampleAfter(300, 100, 50, 50);  // 25
    CpuUsageMonitor.runCount = 1;   // another sampler is inside the measuring section
    const int reads = Clock.systemReads;
    std::vector<int16_t> expected = History();
    EXPECT_EQ(SampleAfter(100, 0, 100, 0), 25);
    EXPECT_EQ(Clock.systemReads, reads);
    EXPECT_EQ(CpuUsageMonitor.runCount.load(), 1);
    // Outside the guard the last value is still recorded.
    expected.erase(expected.begin());
    expected.push_back(25);
    EXPECT_EQ(History(), expected);
}

TEST_F(CpuUsageMonitorTest, TickCounterWrapLeadsToAMeasurement)
{
    SampleCpuUsage();
    CpuUsageMonitor.lastSampleTick = 0xFFFFFF00u;
    Clock.tick = 0x10;  // wrapped: 256 + 16 ms later, but smaller
    Clock.systemKernel += 100;
    Clock.processKernel += 40;
    EXPECT_EQ(SampleCpuUsage(), 40);
    EXPECT_EQ(CpuUsageMonitor.lastSampleTick, 0x10u);
}

TEST_F(CpuUsageMonitorTest, OutOfRangePercentStaysWithinSixteenBits)
{
    // A process counter that runs backwards gives a huge unsigned difference.
    SampleCpuUsage();
    CpuUsageMonitor.previousProcessKernel = 1000;
    Clock.systemKernel += 1;
    Clock.tick += 250;
    EXPECT_EQ(SampleCpuUsage(), 32767);
    EXPECT_EQ(CpuUsageMonitor.usage, 100);
}

}  // namespace
