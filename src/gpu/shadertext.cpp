#include "gpu/shadertext.h"

#include <cstdlib>
#include <cstring>

#include "base/assert.h"

namespace qub
{

ShaderText::ShaderText(char const *source)
{
    // A leading newline lets a header stand on the first line.
    size_t len = strlen(source);
    m_copy.Resize((int)len + 2);
    char *copy = m_copy.Data();
    copy[0] = '\n';
    memcpy(copy + 1, source, len + 1);

    char *name = nullptr;
    for (char *p = copy; *p;)
    {
        bool newline = *p == '\n' || *p == '\r';
        if (!name && newline && p[1] == '[')
        {
            *p = '\0'; // ends the previous section's text
            p += 2;
            name = p;
        }
        else if (name && *p == ']')
            *p++ = '\0';
        else if (name && newline)
        {
            m_sections.Push(Section{name, p});
            name = nullptr;
            ++p;
        }
        else
            ++p;
    }
}

char const *ShaderText::Find(char const *name) const
{
    char const *text = nullptr;
    for (Section const &s : m_sections)
        if (!strcmp(s.m_name, name))
            text = s.m_text;
    return text;
}

namespace
{

// Indexed by usage code.
char const *const kUsagePrefixes[] = {
    "in_Position", "in_BlendWeight", "in_BlendIndices", "in_Normal",   "in_PointSize",
    "in_TexCoord", "in_TexCoordExt", "in_Tangent",      "in_Binormal", "in_TessFactor",
    "in_PositionT", "in_Color",      "in_Fog",          "in_Depth",    "in_Sample",
};

} // namespace

bool ShaderText::ParseAttribute(char const *name, int *usage, int *index)
{
    for (int u = 0; u < (int)(sizeof(kUsagePrefixes) / sizeof(*kUsagePrefixes)); ++u)
    {
        size_t len = strlen(kUsagePrefixes[u]);
        if (strncmp(name, kUsagePrefixes[u], len))
            continue;
        long n = strtol(name + len, nullptr, 10);
        if (n == -1)
            return false;
        *usage = u;
        *index = (int)n;
        return true;
    }
    return false;
}

size_t ShaderText::PatchedSize(char const *stage)
{
    // Every search text is at least 7 bytes long and grows by at most 7.
    // Occurrences never overlap, and no replacement creates a new one (none
    // contains a search text, and none can form one with its neighbours: the
    // search texts begin with "#", "i" or "o" and end in a digit, the
    // replacements begin with "#", "a" or "v"). So the text at most doubles.
    return 2 * strlen(stage) + 1;
}

void ShaderText::Patch(char *destination, size_t size, char const *stage, bool vertex,
                       int version)
{
    size_t len = strlen(stage);
    QUB_ASSERT(len < size);
    memcpy(destination, stage, len + 1);

    if (version >= 130)
        return;

    char *decl = strstr(destination, "#version");
    int declared = decl ? atoi(decl + 8) : 110;
    if (version == 100 && decl && declared > 100 && declared <= 120)
    {
        // A GLSL ES compiler takes no other version line, and a 1.10 or
        // 1.20 text needs nothing else. Same length: three digits.
        char *digits = decl + 8;
        while (*digits == ' ' || *digits == '\t')
            ++digits;
        if (digits[0] && digits[1] && digits[2] && (digits[3] < '0' || digits[3] > '9'))
            memcpy(digits, "100", 3);
        return;
    }
    if (declared <= 120 || version > 120)
        return;

    // Only a text with a main function is rewritten.
    char const *p = strstr(destination, "main");
    for (char const *token : {"(", ")", "{"})
    {
        if (!p)
            return;
        p = strstr(p, token);
    }
    if (!p)
        return;

    for (Replacement const &r : kReplacements)
    {
        char const *with = vertex ? r.m_vertex : r.m_fragment;
        if (version == 100 && &r == &kReplacements[0])
            with = kEsVersionLine;
        size_t from = strlen(r.m_search), to = strlen(with);
        // Searching on after each replacement finds what a search from the
        // start would: none creates an occurrence (see PatchedSize).
        for (char *at = strstr(destination, r.m_search); at; at = strstr(at + to, r.m_search))
        {
            QUB_ASSERT(len + to - from < size);
            memmove(at + to, at + from, len - (size_t)(at - destination) - from + 1);
            memcpy(at, with, to);
            len += to - from;
        }
    }
}

} // namespace qub
