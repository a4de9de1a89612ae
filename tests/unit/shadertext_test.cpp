// Section splitting, attribute names and the GLSL 1.20 rewriting, without GL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/shader.h"
#include "gpu/shadertext.h"

using namespace qub;

namespace
{

std::string Find(ShaderText const &t, char const *name)
{
    char const *text = t.Find(name);
    return text ? text : "<none>";
}

// Each row gives a whole source and the text expected for the two GLSL sections. The newline just
// before a following header is dropped, while the last section keeps its trailing one: in the
// Windows row vert.glsl ends in "\r" but frag.glsl ends in "\r\n".
TEST(ShaderTextTest, SplitsSectionsAtHeaderLines)
{
    struct Case
    {
        char const *source;
        char const *vert;
        char const *frag;
    } const cases[] = {
        // The text begins with the newline that ended its header line.
        {"[vert.glsl]\nABC\n[frag.glsl]\nDEF", "\nABC", "\nDEF"},
        {"[vert.glsl]\nA\n[vert.hlsl]\nB\n[frag.glsl]\nC\n[frag.hlsl]\nD\n", "\nA", "\nC"},
        // Names are compared exactly; the last of two wins.
        {"[VERT.GLSL]\nA\n[vert.glsl]\nB\n[vert.glsl]\nC\n[frag.glsl]\nD", "\nC", "\nD"},
        // Windows line ends: the carriage return starts the text, and the
        // newline before the next header ends it.
        {"[vert.glsl]\r\nA\r\n[frag.glsl]\r\nB\r\n", "\r\nA\r", "\r\nB\r\n"},
        // Text after "]" on the header line is not part of the section.
        {"[vert.glsl] trailing\nA\n[frag.glsl]\nB", "\nA", "\nB"},
        // Text before the first header belongs to no section.
        {"preamble\n[vert.glsl]\nA\n[frag.glsl]\nB", "\nA", "\nB"},
        // A "[" that does not start a line opens nothing.
        {"[vert.glsl]\nx[1] = y;\n[frag.glsl]\nB", "\nx[1] = y;", "\nB"},
        {"[frag.glsl]\nB", "<none>", "\nB"},
        {"void main() {}\n", "<none>", "<none>"},
        {"", "<none>", "<none>"},
    };
    for (Case const &c : cases)
    {
        ShaderText t(c.source);
        EXPECT_EQ(Find(t, "vert.glsl"), c.vert) << c.source;
        EXPECT_EQ(Find(t, "frag.glsl"), c.frag) << c.source;
    }
}

TEST(ShaderTextTest, KeepsEverySectionInSourceOrder)
{
    // Both sections named "a" stay reachable by index, while a look-up by name gives the later
    // one, "\n3".
    ShaderText t("[a]\n1\n[b]\n2\n[a]\n3");
    // Stops the test on a wrong count, because the calls below use the indices 0 to 2.
    ASSERT_EQ(t.SectionCount(), 3);
    EXPECT_STREQ(t.SectionName(0), "a");
    EXPECT_STREQ(t.SectionName(1), "b");
    EXPECT_STREQ(t.SectionName(2), "a");
    EXPECT_STREQ(t.SectionText(1), "\n2");
    EXPECT_STREQ(t.Find("a"), "\n3");
}

// A negative number after the prefix is accepted, so "in_Color-2" yields -2, but "in_Color-1" is
// refused: an index of -1 counts as a failed parse.
TEST(ShaderTextTest, ParsesAttributeNames)
{
    struct Case
    {
        char const *name;
        bool ok;
        // In rows where ok is false, usage and index are only fillers and are not compared.
        VertexUsage usage;
        int index;
    } const cases[] = {
        {"in_Position", true, VertexUsage::Position, 0},
        {"in_TexCoord1", true, VertexUsage::TexCoord, 1},
        {"in_Color12", true, VertexUsage::Color, 12},
        {"in_Sample3", true, VertexUsage::Sample, 3},
        // Earlier, shorter prefixes win; a non-numeric rest reads as 0.
        {"in_PositionT", true, VertexUsage::Position, 0},
        {"in_TexCoordExt", true, VertexUsage::TexCoord, 0},
        {"in_Color-2", true, VertexUsage::Color, -2},
        {"in_Color-1", false, VertexUsage::Position, 0},
        {"in_Colour", false, VertexUsage::Position, 0},
        {"gl_Vertex", false, VertexUsage::Position, 0},
        {"in_position", false, VertexUsage::Position, 0},
    };
    for (Case const &c : cases)
    {
        // No row expects an index of -7, so a successful parse that forgot to write the index
        // would fail the comparison below.
        int usage = -7, index = -7;
        EXPECT_EQ(ShaderText::ParseAttribute(c.name, &usage, &index), c.ok) << c.name;
        if (c.ok)
        {
            EXPECT_EQ(usage, (int)c.usage) << c.name;
            EXPECT_EQ(index, c.index) << c.name;
        }
    }
}

// Runs the rewriting in a buffer of the size PatchedSize asks for and copies the result into a
// string before the buffer goes away. The copy ends at the first NUL, so unused room at the end
// does not show in comparisons.
std::string Patch(std::string const &text, bool vertex, int version)
{
    std::vector<char> buf(ShaderText::PatchedSize(text.c_str()));
    ShaderText::Patch(buf.data(), buf.size(), text.c_str(), vertex, version);
    return buf.data();
}

// Begins with a newline, as section text does after splitting, so the version line is not at the
// very start. The rows that use it expect it back unchanged.
char const *const kVert130 =
    "\n#version 130\nin vec2 in_Position;\nin vec4 in_Color;\nout vec4 pass_Color;\n"
    "void main(void)\n{\n    gl_Position = vec4(in_Position, 0.0, 1.0);\n}\n";

// Below 1.30 the declarations change only if the source's version is 130 or 140 and a main with a
// body follows. If a condition fails, even a "#version 130" line stays, as the "no main" rows
// show. GLSL ES additionally turns the version line of 1.10 and 1.20 sources into 100.
TEST(ShaderTextTest, RewritesOnlyWhatA120DriverNeeds)
{
    struct Case
    {
        char const *what;
        std::string text;
        // Decides what "in" becomes: "attribute" in the vertex stage, "varying" in the fragment
        // stage. "out" becomes "varying" in both.
        bool vertex;
        // The version the driver offers, not that of the text; 100 stands for GLSL ES. A driver at
        // 110 still gets "#version 120".
        int version;
        std::string expected;
    } const cases[] = {
        {"1.30 driver", kVert130, true, 130, kVert130},
        {"newer driver", kVert130, true, 450, kVert130},
        {"vertex stage on 1.20",
         "#version 130\nin vec2 a;\nout vec4 b;\nvoid main() {}", true, 120,
         "#version 120\nattribute vec2 a;\nvarying vec4 b;\nvoid main() {}"},
        {"fragment stage on 1.20",
         "#version 130\nin vec2 a;\nout vec4 b;\nvoid main() {}", false, 120,
         "#version 120\nvarying vec2 a;\nvarying vec4 b;\nvoid main() {}"},
        {"vertex stage on GLSL ES",
         "#version 130\nin vec2 a;\nout vec4 b;\nvoid main() {}", true, 100,
         "#version 100\nattribute vec2 a;\nvarying vec4 b;\nvoid main() {}"},
        {"1.20 text on GLSL ES: only its version line",
         "#version 120\nattribute vec2 a;\nvarying vec4 b;\nvoid main() {}", true, 100,
         "#version 100\nattribute vec2 a;\nvarying vec4 b;\nvoid main() {}"},
        {"1.10 text on GLSL ES", "#version  110\nvoid main() {}", false, 100,
         "#version  100\nvoid main() {}"},
        {"GLSL ES text stays", "#version 100\nin vec2 a;\nvoid main() {}", true, 100,
         "#version 100\nin vec2 a;\nvoid main() {}"},
        {"no version line on GLSL ES", "in vec2 a;\nvoid main() {}", true, 100,
         "in vec2 a;\nvoid main() {}"},
        {"fragment stage on GLSL ES",
         "#version 130\n#if defined GL_ES\nprecision mediump float;\n#endif\nin vec2 a;\nvoid main() {}", false, 100,
         "#version 100\n#if defined GL_ES\nprecision mediump float;\n#endif\nvarying vec2 a;\nvoid main() {}"},
        {"every type, vertex",
         "#version 130\nin vec3 a; in mat4 b; out vec2 c; out vec3 d; out mat4 e;\nvoid main(){}", true, 110,
         "#version 120\nattribute vec3 a; attribute mat4 b; varying vec2 c; varying vec3 d; varying mat4 e;\nvoid main(){}"},
        {"every occurrence, inside words too",
         "#version 130\nin vec2 a; in vec2 b; //within vec2\nvoid main(){}", true, 120,
         "#version 120\nattribute vec2 a; attribute vec2 b; //withattribute vec2\nvoid main(){}"},
        {"version 140 keeps its line",
         "#version 140\nin vec2 a;\nvoid main(){}", true, 120,
         "#version 140\nattribute vec2 a;\nvoid main(){}"},
        {"1.20 source", "#version 120\nin vec2 a;\nvoid main(){}", true, 120,
         "#version 120\nin vec2 a;\nvoid main(){}"},
        {"no version", "in vec2 a;\nvoid main(){}", true, 120, "in vec2 a;\nvoid main(){}"},
        {"no main", "#version 130\nin vec2 a;\nvoid start(){}", true, 120,
         "#version 130\nin vec2 a;\nvoid start(){}"},
        {"main without a body", "#version 130\nin vec2 a;\nvoid main();", true, 120,
         "#version 130\nin vec2 a;\nvoid main();"},
        {"brace before main", "#version 130\n{ in vec2 a; }\nvoid main()", true, 120,
         "#version 130\n{ in vec2 a; }\nvoid main()"},
    };
    for (Case const &c : cases)
        EXPECT_EQ(Patch(c.text, c.vertex, c.version), c.expected) << c.what;
}

// A separate, simple replacement to check Patch against. `from` must not be empty, or the loop
// would never end.
std::string ReplaceAll(std::string s, std::string const &from, std::string const &to)
{
    // The search resumes behind the inserted text, so a `to` that contains `from` is not replaced
    // again without end.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// The rewritten text used to live in a fixed 4096-byte buffer.
TEST(ShaderTextTest, LongSourcesAreRewrittenWhole)
{
    std::string text = "#version 130\n";
    for (int i = 0; i < 2000; ++i)
        text += "in vec2 a" + std::to_string(i) + ";\n";
    text += "void main() {}\n";
    // The source is 28918 bytes, and each of its 2000 declarations grows by 7 when "in" becomes
    // "attribute", giving 42918.
    ASSERT_GT(text.size(), 4096u * 4);

    std::string expected = ReplaceAll(text, "#version 130", "#version 120");
    expected = ReplaceAll(expected, "in vec2", "attribute vec2");

    // Exactly the advertised size: ASan builds catch any write past it.
    std::vector<char> buf(ShaderText::PatchedSize(text.c_str()));
    ShaderText::Patch(buf.data(), buf.size(), text.c_str(), true, 120);
    EXPECT_EQ(std::string(buf.data()), expected);
}

TEST(ShaderTextTest, WorstCaseGrowthFits)
{
    // Nearly all of it is text that doubles.
    std::string text = "#version 130\nvoid main(){}";
    // "in vec2" has 7 characters and "attribute vec2" has 14, so each repeat doubles. They stand
    // after main's body, so the rewriting has to cover the text behind it too.
    for (int i = 0; i < 1000; ++i)
        text += "in vec2";
    std::vector<char> buf(ShaderText::PatchedSize(text.c_str()));
    ShaderText::Patch(buf.data(), buf.size(), text.c_str(), true, 120);
    // The version line keeps its length, so the growth comes from the repeats alone: 7026
    // characters become 14026.
    EXPECT_EQ(std::string(buf.data()).size(), text.size() + 7 * 1000);
}

TEST(ShaderTextDeathTest, ShortDestinationStopsBeforeWritingPastIt)
{
    // The text has 37 characters and the buffer 39 bytes, but the result needs 37 + 7 + 1 = 45
    // with its terminator.
    std::string text = "#version 130\nin vec2 a;\nvoid main(){}";
    // Room for the copy but not for the growth.
    std::vector<char> buf(text.size() + 2);
    // The call runs in a child process, so the abort does not end the test program. The pattern
    // stops before the line number, which may change.
    EXPECT_DEATH(ShaderText::Patch(buf.data(), buf.size(), text.c_str(), true, 120),
                 "assertion at gpu/shadertext:");
}

// The low 16 bits hold the index, the next 16 the usage and the high 32 the location. TexCoord is
// 5, so TexCoord 1 packs to 0x00050001.
TEST(ShaderAttribTest, PacksUsageIndexAndLocation)
{
    // A default attribute has all bits set, which is what marks it as none.
    ShaderAttrib none;
    EXPECT_EQ(none.m_flags, ~(uint64_t)0);
    EXPECT_TRUE(none.IsNone());

    ShaderAttrib key(VertexUsage::TexCoord, 1);
    EXPECT_EQ(key.m_flags, 0x00050001u);
    EXPECT_EQ(key.Usage(), VertexUsage::TexCoord);
    EXPECT_EQ(key.Index(), 1);
    EXPECT_FALSE(key.IsNone());

    // Only the low 16 bits of the index are kept.
    EXPECT_EQ(ShaderAttrib(VertexUsage::Color, 0x12345).Low(), 0x000b2345u);

    // Location 3 lands in the high half. Key() leaves it out, so an attribute can be looked up by
    // usage and index whatever its location; for Position 0 that key is 0.
    ShaderAttrib bound(VertexUsage::Position, 0, 3);
    EXPECT_EQ(bound.m_flags, 0x0000000300000000u);
    EXPECT_EQ(bound.Location(), 3);
    EXPECT_EQ(bound.Key(), 0u);
    // A location of -1 is stored as 32 set bits and must come back signed, not as 4294967295.
    EXPECT_EQ(ShaderAttrib(VertexUsage::Position, 0, (uint32_t)-1).Location(), -1);
}

TEST(ShaderAttribTest, MapKeyHashIsTheCrcOfTheEightLittleEndianBytes)
{
    uint64_t key = ShaderAttrib(VertexUsage::TexCoord, 1).Key();
    // The key 0x00050001 written lowest byte first, with the empty location half as four zero
    // bytes.
    unsigned char const bytes[8] = {0x01, 0x00, 0x05, 0x00, 0, 0, 0, 0};
    EXPECT_EQ(MapHash(key), Crc32(bytes, sizeof(bytes)));

    Map<uint64_t, int32_t> attribs;
    attribs.Set(key, 4);
    attribs.Set(ShaderAttrib(VertexUsage::TexCoord, 0).Key(), 5);
    // Setting a key again replaces its value, so the map holds two entries and the first key ends
    // at 6, not 4.
    attribs.Set(key, 6);
    EXPECT_EQ(attribs.Count(), 2);
    ASSERT_NE(attribs.Find(key), nullptr);
    EXPECT_EQ(*attribs.Find(key), 6);
}

} // namespace
