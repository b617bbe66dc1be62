// The three shaders and the draw list agree on the number of cameras: the list fills
// DrawList::MaxCameras views and then as many projections into the constants' texture, four texels
// (a matrix's columns) each, and each shader finds them there by offsets of its own. A mismatch
// would read another camera's matrix or one never written, and the run-time compiler would not
// notice.
#include "gfx/draw_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadShader(const std::string& name)
{
    std::ifstream file(std::string(VANTOREL_SOURCE_DIR) + "/shaders/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The texel offsets from the camera's first texel of every "FrameConstants.Load(int3(first [+ K],
// ...))" in text, in order.
std::vector<unsigned> LoadedOffsets(const std::string& text)
{
    const std::regex load("FrameConstants\\s*\\.\\s*Load\\s*\\(\\s*int3\\s*\\(\\s*first\\s*(\\+\\s*(\\d+)\\s*)?,");
    std::vector<unsigned> offsets;
    for (std::sregex_iterator it(text.begin(), text.end(), load), end; it != end; ++it)
        offsets.push_back((*it)[2].matched ? static_cast<unsigned>(std::stoul((*it)[2].str())) : 0u);
    return offsets;
}

TEST(ShaderCameras, EveryShaderFindsMaxCamerasViewsAndProjections)
{
    constexpr unsigned Texels = 4;  // a matrix's four columns
    constexpr unsigned Projections = DrawList::MaxCameras * Texels;
    const std::vector<unsigned> expected{0, 1, 2, 3, Projections, Projections + 1, Projections + 2, Projections + 3};
    for (const char* name : {"main.hlsl", "test.hlsl", "plain.hlsl"}) {
        SCOPED_TRACE(name);
        const std::string text = ReadShader(name);
        ASSERT_FALSE(text.empty()) << "not found under " << VANTOREL_SOURCE_DIR << "/shaders";
        // One camera's view, then its projection after all the views.
        EXPECT_EQ(LoadedOffsets(text), expected);
        // Every slot can be picked: a camera the list hands out is one the shader can read.
        for (unsigned slot = 0; slot < DrawList::MaxCameras; ++slot) {
            const std::regex pick("first\\s*=\\s*" + std::to_string(slot * Texels) + "\\s*;");
            EXPECT_TRUE(std::regex_search(text, pick)) << "camera " << slot << " is never picked";
        }
    }
}

// The reading itself: offsets written with or without spaces, and the first texel itself.
TEST(ShaderCameras, ReadsTheLoadedOffsets)
{
    EXPECT_EQ(LoadedOffsets("a = FrameConstants.Load(int3(first, 0, 0)); b = FrameConstants.Load( int3( first+9 , 0, 0));"),
              (std::vector<unsigned>{0, 9}));
    EXPECT_EQ(LoadedOffsets("FrameConstants.Load(int3(2, 0, 0)); Other.Load(int3(first + 1, 0, 0));"),
              std::vector<unsigned>{});
}

}  // namespace
