// How vertex bytes are laid out and bound to shader attributes. A
// VertexStream lists the typed elements of one buffer (interleaved when it
// has several); a VertexDeclaration gathers streams and, in SetStream, binds
// a buffer's elements to the attributes the caller names, with strides and
// offsets computed from the layout. Calling order for one draw: the shader's
// Bind and uniforms, one SetStream per buffer, Draw, Unbind.
//
// Threads: SetStream, Unbind and Draw call GL (main thread only); building
// declarations and Locate are plain computation, usable anywhere.
#pragma once

#include <cstdint>
#include <initializer_list>

#include <GL/glew.h>

#include "gpu/shader.h"

namespace qub
{

class QuadIndices;
class VertexBuffer;

// Codes 5 to 36 come in groups of four with 1 to 4 components; 0 to 4 have
// no GL form.
enum class VertexType : uint8_t
{
    None = 0,
    Float = 5, Vec2, Vec3, Vec4,
    Double = 9, DVec2, DVec3, DVec4,
    Int8 = 13, I8Vec2, I8Vec3, I8Vec4,
    UInt8 = 17, U8Vec2, U8Vec3, U8Vec4,
    Int16 = 21, I16Vec2, I16Vec3, I16Vec4,
    UInt16 = 25, U16Vec2, U16Vec3, U16Vec4,
    Int32 = 29, IVec2, IVec3, IVec4,
    UInt32 = 33, UVec2, UVec3, UVec4,
};

// Components of a type code (0 for codes without a GL form or out of range).
int VertexTypeComponents(int code);
// GL component type (0 for codes without a GL form or out of range).
GLenum VertexTypeGl(int code);
// Bytes of one element of the type.
int VertexTypeSize(int code);

enum class PrimitiveType
{
    Triangles,
    Lines,
};

class VertexStream
{
public:
    static constexpr int kMaxElements = 12;

    struct Entry
    {
        VertexType m_type;
        VertexUsage m_usage;
    };

    // The element sizes follow from the types.
    VertexStream(std::initializer_list<Entry> entries);

    // A size of 0 ends the list.
    struct Element
    {
        uint8_t m_type;
        uint8_t m_usage;
        uint8_t m_size;
    };

    Element m_elements[kMaxElements] = {};
};

static_assert(sizeof(VertexStream::Element) == 3);
static_assert(sizeof(VertexStream) == 36);

class VertexDeclaration
{
public:
    static constexpr int kMaxElements = 13;
    static constexpr int kMaxAttribs = 12;

    template <typename... Streams>
    explicit VertexDeclaration(VertexStream const &first, Streams const &...rest)
    {
        AddStream(first);
        (AddStream(rest), ...);
    }

    // The new elements form the stream after the last element's stream.
    void AddStream(VertexStream const &stream);

    // Binds buffer and points each named attribute (up to twelve) at its
    // element. The buffer stays bound. A buffer of size 0 binds nothing.
    template <typename... Attribs>
    void SetStream(VertexBuffer *buffer, Attribs const &...attribs)
    {
        static_assert(sizeof...(Attribs) <= kMaxAttribs, "at most twelve attributes");
        ShaderAttrib const list[] = {attribs..., ShaderAttrib()};
        Bind(buffer, list);
    }

    // Disables each attribute location bound since SetStream once, then
    // unbinds the array buffer.
    void Unbind();

    // count primitives from vertex 0; nothing for a count of 0 or less.
    void Draw(PrimitiveType type, int count) const;
    // count quads of four vertices each from quad `first`: GL_QUADS when
    // quads are native, else through their index buffer, which must be
    // bound (gpu/quadindices.h).
    void DrawQuads(QuadIndices const &quads, int first, int count) const;

    // Where the index-th element (from 0) of a usage lives. When there is
    // none, logs and answers with element 0.
    struct Layout
    {
        int m_element;
        int m_stride;
        int m_offset;
    };
    Layout Locate(VertexUsage usage, int index) const;

    struct Element
    {
        uint8_t m_type;
        uint8_t m_stream;
        uint8_t m_usage;
        uint8_t m_size;
        // Attribute location bound to this element's stream, -1 for none.
        int32_t m_reg;
    };

    int GetElementCount() const { return m_count; }
    Element const &GetElement(int n) const { return m_elements[n]; }

private:
    // attribs ends with the no-attribute value.
    void Bind(VertexBuffer *buffer, ShaderAttrib const *attribs);

    Element m_elements[kMaxElements] = {};
    int32_t m_count = 0;
};

static_assert(sizeof(VertexDeclaration::Element) == 8);
static_assert(sizeof(VertexDeclaration) == 13 * 8 + 4);

} // namespace qub
