// LoadSettings through the platform's real profile reader: each case writes a config.ini into a
// fresh folder of its own and makes that the working directory, as the program is run.
#include "app/load_settings_win32.h"
#include "base/settings.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Every field away from its default, the derived ones too.
SettingsRecord StaleSettings()
{
    // The numbers are chosen to clash with each other as well as with the defaults: a width of 3
    // and a height of 5 give an aspect of 0.6, not 27. A rectangle or aspect ratio that the loader
    // failed to compute again would therefore show up as well.
    SettingsRecord s;
    s.Fullscreen = true;
    s.WindowWidth = 3;
    s.WindowHeight = 5;
    s.WindowX = 7;
    s.WindowY = 9;
    s.Borderless = true;
    s.VSync = true;
    s.TripleBuffering = true;
    s.FrameTimeGraph = true;
    s.LowLatency = false;  // on by default
    s.MaxFrameRate = 11;
    s.Debug = true;  // the console is never opened here, so nothing is written
    s.Cheats = false;
    s.Difficulty = 13;
    s.CameraWobble = false;
    s.mSensibility = 15.0f;
    s.xSensibility = 17.0f;
    s.InvertMouseXAxis = true;
    s.InvertMouseYAxis = true;
    s.InvertControllerXAxis = true;
    s.InvertControllerYAxis = true;
    // Codes 1 and 2 match none of the default bindings, so a key that falls back to its default
    // can be told from one left alone.
    s.kForward = s.kBackward = s.kLeft = s.kRight = 1;
    s.kSprint = s.kJump = s.kAction = 2;
    s.WindowRect = WindowRectangle{19, 21, 23, 25};
    s.AspectRatio = 27.0f;
    return s;
}

// Each case runs between SetUp and TearDown, which change two things shared by the whole process:
// the working directory and the global Settings. Cases must therefore run one after another within
// a process, and TearDown has to undo both.
class LoadSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter lives as long as the process and the process id separates test programs
        // running side by side. In process 4242 the third case to start gets
        // vantorel_settings_4242_2.
        static std::atomic<int> counter{0};
        folder_ = fs::temp_directory_path() /
                  ("vantorel_settings_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(counter++));
        fs::create_directories(folder_);
        // Saved before the switch, because TearDown needs the old directory to get out of the
        // folder again.
        previous_ = fs::current_path();
        fs::current_path(folder_);
        // Start from values that differ from every default, so a field can only hold its default
        // by being read (a field the reader skips keeps its stale value).
        Settings = StaleSettings();
    }
    void TearDown() override
    {
        // The folder is left before it is deleted, since Windows does not remove a directory that
        // is some process's working directory.
        fs::current_path(previous_);
        // With an error code remove_all does not throw, so a folder that cannot be deleted leaves
        // the case's result as it was.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        Settings = SettingsRecord{};
    }
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // text is on disk before LoadSettings runs.
    void WriteConfig(const std::string& text) const { std::ofstream(folder_ / "config.ini") << text; }

    fs::path folder_;
    fs::path previous_;
};

fs::path ExecutableFolder()
{
    // A null module handle asks for the path of the running test program, whatever the working
    // directory is. Cutting off the file name leaves its folder.
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    return fs::path(module).parent_path();
}

void ExpectDefaults(const SettingsRecord& s)
{
    EXPECT_FALSE(s.Fullscreen);
    EXPECT_EQ(s.WindowWidth, 800);
    EXPECT_EQ(s.WindowHeight, 600);
    EXPECT_EQ(s.WindowX, 0);
    EXPECT_EQ(s.WindowY, 0);
    EXPECT_FALSE(s.Borderless);
    EXPECT_FALSE(s.VSync);
    EXPECT_FALSE(s.TripleBuffering);
    EXPECT_FALSE(s.FrameTimeGraph);
    EXPECT_TRUE(s.LowLatency);
    EXPECT_EQ(s.MaxFrameRate, 0);
    EXPECT_FALSE(s.Debug);
    EXPECT_TRUE(s.Cheats);
    EXPECT_EQ(s.Difficulty, 1);
    EXPECT_TRUE(s.CameraWobble);
    EXPECT_EQ(s.mSensibility, 0.5f);
    EXPECT_EQ(s.xSensibility, 0.5f);
    EXPECT_FALSE(s.InvertMouseXAxis);
    EXPECT_FALSE(s.InvertMouseYAxis);
    EXPECT_FALSE(s.InvertControllerXAxis);
    EXPECT_FALSE(s.InvertControllerYAxis);
    EXPECT_EQ(s.kForward, 'W');
    EXPECT_EQ(s.kBackward, 'S');
    EXPECT_EQ(s.kLeft, 'A');
    EXPECT_EQ(s.kRight, 'D');
    EXPECT_EQ(s.kSprint, VK_LSHIFT);
    EXPECT_EQ(s.kJump, VK_SPACE);
    EXPECT_EQ(s.kAction, 'E');
    // The rectangle is derived: position 0 plus width 800 gives the right edge, and 0 plus height
    // 600 the bottom.
    EXPECT_EQ(s.WindowRect.right, 800);
    EXPECT_EQ(s.WindowRect.bottom, 600);
    // Exact comparison works because the expected value is the same single-precision division, so
    // both sides round alike.
    EXPECT_EQ(s.AspectRatio, 800.0f / 600.0f);
}

TEST_F(LoadSettingsTest, MissingFileGivesEveryDefault)
{
    // No config.ini was written, so the stale values from SetUp have to be replaced by defaults
    // alone.
    LoadSettings();
    ExpectDefaults(Settings);
}

TEST_F(LoadSettingsTest, ShippedSampleListsEveryKeyAtItsDefault)
{
    // The build copies the sample into the runnable folder beside the tests' own folder.
    const fs::path sample = ExecutableFolder().parent_path() / "bin" / "config.ini";
    // Stops the case here with the path in the message; copy_file would otherwise throw on a
    // missing source.
    ASSERT_TRUE(fs::exists(sample)) << sample;
    fs::copy_file(sample, folder_ / "config.ini");
    // Sections with fewer than 13 keys are filled up with null pointers, which end the inner loop.
    // The controls section uses all 13 places and ends with the array instead.
    const struct {
        const wchar_t* section;
        const wchar_t* keys[13];
    } sections[] = {
        {L"display", {L"Fullscreen", L"WindowWidth", L"WindowHeight", L"WindowX", L"WindowY", L"Borderless", L"VSync", L"TripleBuffering", L"FrameTimeGraph", L"LowLatency", L"MaxFrameRate"}},
        {L"game", {L"Debug", L"Cheats", L"Difficulty", L"CameraWobble"}},
        {L"controls", {L"mSensibility", L"xSensibility", L"InvertMouseXAxis", L"InvertMouseYAxis", L"InvertControllerXAxis", L"InvertControllerYAxis", L"kForward", L"kBackward", L"kLeft", L"kRight", L"kSprint", L"kJump", L"kAction"}},
    };
    int listed = 0;
    for (const auto& section : sections) {
        for (const wchar_t* key : section.keys) {
            if (key == nullptr) break;
            wchar_t value[32] = {};
            GetPrivateProfileStringW(section.section, key, L"<missing>", value, 32, L".\\config.ini");
            EXPECT_STRNE(value, L"<missing>") << section.section << L"/" << key;
            ++listed;
        }
    }
    // 11 display keys, 4 game keys and 13 control keys make 28, so a table entry lost by accident
    // is noticed. A new setting has to be added to the table and to this number.
    EXPECT_EQ(listed, 28);
    // The loop proved that the keys are present; this load proves that their values equal the
    // defaults.
    LoadSettings();
    ExpectDefaults(Settings);
}

TEST_F(LoadSettingsTest, ValuesAreReadWithTheProfileRules)
{
    // Section and key names deliberately differ in case from those in the table above, because
    // profile lookups ignore case. Some values carry leading spaces, a sign, a word or a
    // hexadecimal prefix to exercise the conversions.
    WriteConfig(
        "[DISPLAY]\n"
        "windowwidth=1024\nWindowHeight=768\nWindowX=-20\nWindowY=30\nBorderless=1\nVSync=7\nframetimegraph=2\n"
        "TripleBuffering=1\nlowlatency=0\nMaxFrameRate=144\n"
        "[game]\nDebug=yes\nCheats=0\nDifficulty=257\nCameraWobble=0\n"
        "[controls]\nmSensibility=2,5\nxSensibility=  1.25\nInvertMouseXAxis=1\nInvertMouseYAxis=1\n"
        "invertcontrollerxaxis=3\nInvertControllerYAxis=-2\n"
        "kForward=87\nkBackward=0x57\nkLeft=0X41\nkRight=jump\nkSprint=  0xa2\n");
    LoadSettings();
    EXPECT_EQ(Settings.WindowWidth, 1024);
    EXPECT_EQ(Settings.WindowHeight, 768);
    EXPECT_EQ(Settings.WindowX, -20);
    EXPECT_EQ(Settings.WindowY, 30);
    EXPECT_TRUE(Settings.Borderless);
    EXPECT_TRUE(Settings.VSync);
    EXPECT_TRUE(Settings.FrameTimeGraph);  // any non-zero value is on
    EXPECT_TRUE(Settings.TripleBuffering);
    EXPECT_FALSE(Settings.LowLatency);  // read: its default is on
    EXPECT_EQ(Settings.MaxFrameRate, 144);
    EXPECT_FALSE(Settings.Debug);  // a word reads as 0
    EXPECT_FALSE(Settings.Cheats);
    EXPECT_EQ(Settings.Difficulty, 1);  // low 8 bits of 257
    EXPECT_FALSE(Settings.CameraWobble);
    EXPECT_EQ(Settings.mSensibility, 2.0f);  // the conversion stops at the comma
    EXPECT_EQ(Settings.xSensibility, 1.25f);
    EXPECT_TRUE(Settings.InvertMouseXAxis);
    EXPECT_TRUE(Settings.InvertMouseYAxis);
    EXPECT_TRUE(Settings.InvertControllerXAxis);
    EXPECT_TRUE(Settings.InvertControllerYAxis);
    EXPECT_EQ(Settings.kForward, 0x57);   // decimal 87
    EXPECT_EQ(Settings.kBackward, 0x57);  // the same key in hexadecimal
    EXPECT_EQ(Settings.kLeft, 0x41);
    EXPECT_EQ(Settings.kRight, 0x44);  // a word keeps the binding's default
    EXPECT_EQ(Settings.kSprint, 0xA2);
    EXPECT_EQ(Settings.WindowRect.left, -20);
    EXPECT_EQ(Settings.WindowRect.top, 30);
    // Right is -20 + 1024 = 1004 and bottom is 30 + 768 = 798: the edges are position plus size,
    // so a negative position shortens them.
    EXPECT_EQ(Settings.WindowRect.right, 1004);
    EXPECT_EQ(Settings.WindowRect.bottom, 798);
    EXPECT_EQ(Settings.AspectRatio, 1024.0f / 768.0f);
}

TEST_F(LoadSettingsTest, DebugTwoTurnsTheConsoleOn)
{
    WriteConfig("[game]\nDebug=2\n");
    LoadSettings();
    EXPECT_TRUE(Settings.Debug);
    Settings.Debug = false;  // the console writes of this process stay off
}

TEST_F(LoadSettingsTest, TextsAreCutToThirtyOneCharacters)
{
    // 31 characters of "0" followed by a "5": the 5 never reaches the conversion.
    WriteConfig("[controls]\nmSensibility=1." + std::string(29, '0') + "5\n" + "kJump=" + std::string(30, '0') + "99\n");
    LoadSettings();
    EXPECT_EQ(Settings.mSensibility, 1.0f);
    // The value is 30 zeros and two nines, 32 characters. Cutting it to 31 drops the last nine, so
    // 9 is read rather than 99.
    EXPECT_EQ(Settings.kJump, 9);
}

TEST_F(LoadSettingsTest, FullscreenTakesTheDesktopAndIgnoresTheWindowKeysAndBorderless)
{
    WriteConfig("[display]\nFullscreen=1\nWindowWidth=1024\nWindowHeight=700\nWindowX=5\nWindowY=6\nBorderless=1\n");
    LoadSettings();
    // The desktop window starts at 0,0, so its right and bottom edges serve directly as the
    // expected width and height.
    RECT desktop = {};
    GetWindowRect(GetDesktopWindow(), &desktop);
    EXPECT_TRUE(Settings.Fullscreen);
    EXPECT_EQ(Settings.WindowWidth, desktop.right);
    EXPECT_EQ(Settings.WindowHeight, desktop.bottom);
    // Shows that the width from the file was not used; this needs a desktop that is not 1024
    // pixels wide.
    EXPECT_NE(Settings.WindowWidth, 1024);
    EXPECT_EQ(Settings.WindowX, 0);
    EXPECT_EQ(Settings.WindowY, 0);
    EXPECT_FALSE(Settings.Borderless);
    EXPECT_EQ(Settings.WindowRect.right, desktop.right);
}

TEST_F(LoadSettingsTest, ZeroHeightGivesAnInfiniteAspectWithoutTrapping)
{
    WriteConfig("[display]\nWindowHeight=0\n");
    LoadSettings();
    // The width keeps its default, so the aspect is 800.0f / 0, which is infinity in floating
    // point as long as the division does not trap.
    EXPECT_TRUE(std::isinf(Settings.AspectRatio));
}

TEST_F(LoadSettingsTest, ConfigBesideTheExecutableIsNotSeenFromAnotherWorkingDirectory)
{
    const fs::path besideExe = ExecutableFolder() / "config.ini";
    // The case writes and later deletes this file, so it refuses to start if one is already there.
    ASSERT_FALSE(fs::exists(besideExe));
    std::ofstream(besideExe) << "[display]\nWindowWidth=1234\n[game]\nDifficulty=9\n";
    LoadSettings();
    // Removed before the checks, so that the file is gone whatever they report. A loader that
    // looked beside the program would have returned a width of 1234 and a difficulty of 9.
    fs::remove(besideExe);
    ExpectDefaults(Settings);
}

}  // namespace
