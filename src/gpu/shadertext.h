// The text work behind Shader::Create, kept apart from GL so it can be tested
// on its own: splitting a sectioned source ("[vert.glsl]", "[frag.glsl]"...)
// into named sections, and rewriting a GLSL 1.30 stage for drivers that only
// take 1.20. Knows no GL and no detected version; pure functions and a value
// type, usable from any thread.
#pragma once

#include <cstddef>

#include "base/array.h"

namespace qub
{

class ShaderText
{
public:
    // Splits a working copy of source; the section texts point into it.
    explicit ShaderText(char const *source);

    ShaderText(ShaderText const &) = delete;
    ShaderText &operator=(ShaderText const &) = delete;

    int SectionCount() const { return m_sections.Count(); }
    char const *SectionName(int n) const { return m_sections[n].m_name; }
    // Begins with the newline that ended the header line.
    char const *SectionText(int n) const { return m_sections[n].m_text; }
    // The last section named exactly name; null when there is none.
    char const *Find(char const *name) const;

    // What Patch rewrites for a 1.20 driver, in the order it applies them;
    // each one replaces every occurrence of its search text, also one
    // inside a longer word. For GLSL ES (version 100) the same, with the
    // version line "#version 100".
    struct Replacement
    {
        char const *m_search;
        char const *m_vertex;
        char const *m_fragment;
    };
    static constexpr char kEsVersionLine[] = "#version 100";
    static constexpr Replacement kReplacements[] = {
        {"#version 130", "#version 120", "#version 120"},
        {"in vec2", "attribute vec2", "varying vec2"},
        {"in vec3", "attribute vec3", "varying vec3"},
        {"in vec4", "attribute vec4", "varying vec4"},
        {"in mat4", "attribute mat4", "varying mat4"},
        {"out vec2", "varying vec2", "varying vec2"},
        {"out vec3", "varying vec3", "varying vec3"},
        {"out vec4", "varying vec4", "varying vec4"},
        {"out mat4", "varying mat4", "varying mat4"},
    };

    // Bytes a destination must hold for Patch of this stage text, terminator
    // included.
    static size_t PatchedSize(char const *stage);
    // Copies stage into destination (size bytes, at least PatchedSize) and,
    // when a text that declares a version above 120 and has a main function
    // meets a driver of version 120 or less, applies kReplacements. Version
    // 100 is GLSL ES 1.00 (WebGL 1): there a text declaring 110 or 120 gets
    // the version line "#version 100" and nothing else.
    static void Patch(char *destination, size_t size, char const *stage, bool vertex,
                      int version);

    // Reads an attribute name as a usage prefix ("in_Position", "in_Color"...,
    // in usage code order, so "in_PositionT" is "in_Position" then "T")
    // followed by a decimal index, 0 when absent or not a number. False for
    // an unknown prefix or an index of -1.
    static bool ParseAttribute(char const *name, int *usage, int *index);

private:
    struct Section
    {
        char const *m_name;
        char const *m_text;
    };

    Array<char> m_copy;
    Array<Section> m_sections;
};

} // namespace qub
