// The entry point of every Windows test binary: GoogleTest's, except that an "Error" box never
// waits for a click. The binaries run unattended (from CTest, from a script, from any folder), and
// a modal box there would hold the run until its time-out with nothing said; instead the box's
// text goes to standard error and fails the running test. Tests that expect a box see its text
// as before: ErrorBoxWatcher (gfx/gfx_test_support.h) lets real boxes come up while it answers
// them, and the box tests replace the box function with one of their own.
#include "base/error_report_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string BoxTextUtf8(const wchar_t* text)
{
    if (text == nullptr) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    bytes.resize(static_cast<size_t>(size - 1));
    return bytes;
}

int FailOnBox(HWND, const wchar_t* text, const wchar_t* title, UINT)
{
    const std::string caption = BoxTextUtf8(title);
    const std::string body = BoxTextUtf8(text);
    std::fprintf(stderr, "A box titled \"%s\" came up, answered OK without being shown:\n%s\n", caption.c_str(), body.c_str());
    std::fflush(stderr);
    ADD_FAILURE() << "A box titled \"" << caption << "\" came up:\n"
                  << body;
    return IDOK;
}

// After a run in which every case that ran passed, names the cases that skipped on a line of its
// own. GoogleTest's brief summary counts skips the same way whether or not a case failed, so this
// line is what CTest's skip pattern (tests/CMakeLists.txt) looks for: an entry is reported as
// skipped only when nothing in it failed.
void NameSkippedCases(const ::testing::UnitTest& run)
{
    if (!run.Passed() || run.skipped_test_count() == 0) return;
    std::printf("Passed, with %d skipped:", run.skipped_test_count());
    for (int suite = 0; suite < run.total_test_suite_count(); ++suite) {
        const ::testing::TestSuite& cases = *run.GetTestSuite(suite);
        for (int index = 0; index < cases.total_test_count(); ++index) {
            const ::testing::TestInfo& info = *cases.GetTestInfo(index);
            if (info.result()->Skipped()) std::printf(" %s.%s", info.test_suite_name(), info.name());
        }
    }
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ShowMessageBox = FailOnBox;
    const int result = RUN_ALL_TESTS();
    if (result == 0) NameSkippedCases(*::testing::UnitTest::GetInstance());
    return result;
}
