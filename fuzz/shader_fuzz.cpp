// libFuzzer target: the shader section scanner, the attribute-name parser
// and the GLSL 1.30 -> 1.20 rewrite, on any text and any detected version.
//
// Input: byte 0 gives the detected version as 100 plus the byte read as a
// signed number (so 10, 20 and 30 are 110, 120 and 130); the rest, up to
// a NUL, is the source. Every section text and the whole source go through
// Patch as both stages, each into a heap block of exactly PatchedSize
// bytes, and the result must equal a slow rewrite done the plain way:
// each replacement applied from the start of the text until its search
// text no longer occurs.
//
// No GL: Shader::Patch only adds the probed version to ShaderText::Patch,
// and the version comes from the input here. One thread, libFuzzer's.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "gpu/shadertext.h"

using namespace qub;

namespace
{

[[noreturn]] void Fail(char const *what, std::string const &detail = "")
{
    fprintf(stderr, "shader fuzz: %s\n%s\n", what, detail.c_str());
    abort();
}

std::string Expected(std::string text, bool vertex, int version)
{
    if (version >= 130)
        return text;
    size_t decl = text.find("#version");
    int declared = decl == std::string::npos ? 110 : atoi(text.c_str() + decl + 8);
    if (version == 100 && decl != std::string::npos && declared > 100 && declared <= 120)
    {
        // GLSL ES: the version line's three digits become 100, when they
        // are exactly three after spaces or tabs.
        size_t d = decl + 8;
        while (d < text.size() && (text[d] == ' ' || text[d] == '\t'))
            ++d;
        if (d + 2 < text.size() && !(d + 3 < text.size() && text[d + 3] >= '0' && text[d + 3] <= '9'))
            text.replace(d, 3, "100");
        return text;
    }
    if (declared <= 120 || version > 120)
        return text;
    size_t at = text.find("main");
    for (char const *token : {"(", ")", "{"})
    {
        if (at == std::string::npos)
            return text;
        at = text.find(token, at);
    }
    if (at == std::string::npos)
        return text;
    for (ShaderText::Replacement const &r : ShaderText::kReplacements)
    {
        char const *with = vertex ? r.m_vertex : r.m_fragment;
        if (version == 100 && &r == &ShaderText::kReplacements[0])
            with = ShaderText::kEsVersionLine;
        // Bounded, so a replacement that recreated its own search text
        // would show as a mismatch rather than hang.
        size_t limit = text.size() + 1;
        for (size_t pos; limit-- && (pos = text.find(r.m_search)) != std::string::npos;)
            text.replace(pos, strlen(r.m_search), with);
    }
    return text;
}

void CheckPatch(char const *stage, int version)
{
    size_t size = ShaderText::PatchedSize(stage);
    if (size <= strlen(stage))
        Fail("PatchedSize leaves no room for the text and its terminator", stage);
    for (bool vertex : {true, false})
    {
        // Exactly the promised size: ASan sees a write past it.
        std::unique_ptr<char[]> out(new char[size]);
        memset(out.get(), 0x5A, size);
        ShaderText::Patch(out.get(), size, stage, vertex, version);
        if (!memchr(out.get(), '\0', size))
            Fail("patched text is not terminated", stage);
        std::string want = Expected(stage, vertex, version);
        if (out.get() != want)
            Fail(vertex ? "vertex rewrite differs from the plain rewrite" : "fragment rewrite differs from the plain rewrite",
                 "source:\n" + std::string(stage) + "\ngot:\n" + out.get() + "\nwant:\n" + want);
    }
}

void CheckAttribute(char const *name)
{
    int usage = -1, index = -1;
    if (!ShaderText::ParseAttribute(name, &usage, &index))
        return;
    if (usage < 0 || usage > 14)
        Fail("attribute usage out of range", name);
    if (strncmp(name, "in_", 3))
        Fail("attribute accepted without a usage prefix", name);
}

void CheckSections(ShaderText const &t, char const *source)
{
    int headers = 0;
    for (char const *p = source; *p; ++p)
        headers += *p == '[';
    if (t.SectionCount() > headers)
        Fail("more sections than headers", source);
    char const *vert = nullptr, *frag = nullptr;
    for (int i = 0; i < t.SectionCount(); ++i)
    {
        char const *name = t.SectionName(i);
        char const *text = t.SectionText(i);
        // Both are terminated strings inside the working copy (ASan checks
        // the reads). A header line without "]" leaves its name running on
        // into the text; nothing compares equal to such a name.
        if (text[0] != '\n' && text[0] != '\r')
            Fail("section text does not begin with the header's line end", source);
        for (char const *p = text + 1; *p; ++p)
            if ((*p == '\n' || *p == '\r') && p[1] == '[')
                Fail("section text runs over a header line", source);
        if (!strcmp(name, "vert.glsl"))
            vert = text;
        if (!strcmp(name, "frag.glsl"))
            frag = text;
        CheckAttribute(name);
    }
    if (t.Find("vert.glsl") != vert || t.Find("frag.glsl") != frag)
        Fail("Find does not give the last section of the name", source);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size)
{
    if (!size)
        return 0;
    int version = 100 + (int8_t)data[0];
    std::string source((char const *)data + 1, size - 1);
    char const *text = source.c_str(); // up to the first NUL, as a C string

    ShaderText t(text);
    CheckSections(t, text);
    CheckAttribute(text);
    CheckPatch(text, version);
    for (int i = 0; i < t.SectionCount(); ++i)
        CheckPatch(t.SectionText(i), version);
    return 0;
}
