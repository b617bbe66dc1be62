// The three shaders and the draw list agree on the number of cameras: the list fills
// DrawList::MaxCameras view and projection slots of the constant buffer, and each shader declares
// its View and Projection arrays with a size of its own. A mismatch would read past what the
// shader declares or leave a camera unreachable, and the run-time compiler would not notice.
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

// The sizes of every declaration "float4x4 <array>[N]" in text, in order.
std::vector<unsigned> DeclaredSizes(const std::string& text, const std::string& array)
{
    const std::regex declaration("float4x4\\s+" + array + "\\s*\\[\\s*(\\d+)\\s*\\]");
    std::vector<unsigned> sizes;
    for (std::sregex_iterator it(text.begin(), text.end(), declaration), end; it != end; ++it)
        sizes.push_back(static_cast<unsigned>(std::stoul((*it)[1].str())));
    return sizes;
}

TEST(ShaderCameras, EveryShaderDeclaresMaxCamerasViewsAndProjections)
{
    for (const char* name : {"main.hlsl", "test.hlsl", "plain.hlsl"}) {
        SCOPED_TRACE(name);
        const std::string text = ReadShader(name);
        ASSERT_FALSE(text.empty()) << "not found under " << VANTOREL_SOURCE_DIR << "/shaders";
        EXPECT_EQ(DeclaredSizes(text, "View"), std::vector<unsigned>{DrawList::MaxCameras});
        EXPECT_EQ(DeclaredSizes(text, "Projection"), std::vector<unsigned>{DrawList::MaxCameras});
        // Every slot is read: a camera the list hands out is one the shader can pick.
        for (unsigned slot = 0; slot < DrawList::MaxCameras; ++slot) {
            for (const char* array : {"View", "Projection"}) {
                const std::regex read(std::string("=\\s*") + array + "\\[" + std::to_string(slot) + "\\]");
                EXPECT_TRUE(std::regex_search(text, read)) << array << "[" << slot << "] is never read";
            }
        }
    }
}

// The reading itself: a declaration of another size, or none, is seen as such.
TEST(ShaderCameras, ReadsTheDeclaredSize)
{
    EXPECT_EQ(DeclaredSizes("cbuffer C : register(b0) { float4x4 View [ 3 ]; float4x4 Projection[3]; };", "View"),
              std::vector<unsigned>{3});
    EXPECT_EQ(DeclaredSizes("cbuffer C { float4x4 View; };", "View"), std::vector<unsigned>{});
    EXPECT_EQ(DeclaredSizes("float4x4 ViewProjection[2];", "View"), std::vector<unsigned>{});
}

}  // namespace
