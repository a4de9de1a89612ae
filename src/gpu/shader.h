// GLSL programs built from sectioned sources ("[vert.glsl]" and
// "[frag.glsl]"), through a process-wide cache keyed by the CRC-32 of the two
// stage texts: every creation from the same texts returns the same program.
// Stages written for GLSL 1.30 are rewritten for 1.20 drivers after a
// one-time probe. Vertex attributes are found by name ("in_Position",
// "in_TexCoord1"...) and asked for by (usage, index).
//
// Failures are logged, never fatal: a shader that does not compile or link
// still exists and is used. Shaders are never destroyed.
//
// Threads: main thread only (draw ticks, scene rendering); nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>

#include <GL/glew.h>

#include "base/map.h"
#include "math/vector.h"

namespace qub
{

enum class VertexUsage : int32_t
{
    Position = 0,
    BlendWeight,
    BlendIndices,
    Normal,
    PointSize,
    TexCoord,
    TexCoordExt,
    Tangent,
    Binormal,
    TessFactor,
    PositionT,
    Color,
    Fog,
    Depth,
    Sample,
};

// One 64-bit value: low word usage << 16 | (index & 0xffff), high word the
// GL attribute location (0 in the keys a shader records). All ones means
// "no attribute" and ends attribute lists.
struct ShaderAttrib
{
    constexpr ShaderAttrib() = default;
    constexpr ShaderAttrib(VertexUsage usage, int index, uint32_t location = 0)
      : m_flags((uint64_t)location << 32 |
                ((uint32_t)usage << 16 | ((uint32_t)index & 0xffffu)))
    {
    }
    static constexpr ShaderAttrib FromBits(uint64_t bits)
    {
        ShaderAttrib a;
        a.m_flags = bits;
        return a;
    }

    uint32_t Low() const { return (uint32_t)m_flags; }
    uint32_t High() const { return (uint32_t)(m_flags >> 32); }
    bool IsNone() const { return m_flags == ~(uint64_t)0; }
    VertexUsage Usage() const { return (VertexUsage)(Low() >> 16); }
    int Index() const { return (int)(Low() & 0xffffu); }
    int Location() const { return (int)High(); }
    // The same usage and index with a high word of 0.
    uint64_t Key() const { return Low(); }

    uint64_t m_flags = ~(uint64_t)0;
};

static_assert(sizeof(ShaderAttrib) == 8, "ShaderAttrib is one 64-bit value");

struct ShaderUniform
{
    // -1 until looked up: GL ignores uniform calls on it.
    GLint m_location = -1;
};

class Shader
{
public:
    // Splits source into sections and returns the cached shader for its two
    // stage texts, building and caching it first when new.
    static Shader *Create(char const *source);

    // Logs and returns a location of -1 when the shader has no such input.
    ShaderAttrib GetAttribLocation(VertexUsage usage, int index) const;
    ShaderUniform GetUniformLocation(char const *name) const;

    void Bind() const;
    void Unbind() const;

    // Act on the bound program.
    void SetUniform(ShaderUniform const &uni, int value);
    void SetUniform(ShaderUniform const &uni, float value);
    void SetUniform(ShaderUniform const &uni, vec2 const &value);
    void SetUniform(ShaderUniform const &uni, mat4 const &value);

    // 130, 120 or 110: the newest of these the driver compiles without a
    // word in its info log. Probed once.
    static int GetGlslVersion();
    // Copies the one non-null stage text into destination (size bytes, at
    // least ShaderText::PatchedSize of it) and rewrites it for the detected
    // version. A non-null vertex means the vertex stage.
    static void Patch(char *destination, size_t size, char const *vertex, char const *fragment);

    GLuint GetProgram() const { return m_program; }
    uint32_t GetVertexCrc() const { return m_vert_crc; }
    uint32_t GetFragmentCrc() const { return m_frag_crc; }

private:
    Shader(char const *vertex, char const *fragment);
    Shader(Shader const &) = delete;
    Shader &operator=(Shader const &) = delete;

    GLuint m_program;
    GLuint m_vert;
    GLuint m_frag;
    Map<uint64_t, int32_t> m_attribs;
    uint32_t m_vert_crc;
    uint32_t m_frag_crc;
};

} // namespace qub
