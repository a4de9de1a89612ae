/*
 * Turns a vertex layout made of typed elements into GL attribute pointers and issues the draw
 * calls that read through them. Type codes decide component count, GL type and byte size;
 * AddStream appends a stream's elements, and Locate sums their sizes into an offset and a stride.
 * Bind points the attributes of one buffer and records locations in the elements, Draw or
 * DrawQuads follows, and Unbind works from those records.
 */
#include "gpu/vertexdeclaration.h"

#include <cstdint>

#include "base/assert.h"
#include "gpu/gl.h"
#include "gpu/glfeatures.h"
#include "gpu/quadindices.h"
#include "gpu/vertexbuffer.h"
#include "log.h"

namespace qub
{

namespace
{

constexpr int kMaxTypeCode = 36;

// Per group of four codes from 5 on.
GLenum const kGlTypes[] = {
    GL_FLOAT, GL_DOUBLE, GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT, GL_INT, GL_UNSIGNED_INT,
};
int const kComponentBytes[] = {4, 8, 1, 1, 2, 2, 4, 4};

// Guards the tables: for codes outside 5 to 36 the three lookups below return 0 instead of
// indexing.
bool HasGlForm(int code) { return code >= 5 && code <= kMaxTypeCode; }

} // namespace

// Code 24 gives (24 - 5) % 4 + 1 = 4 components and group 19 / 4 = 4, GL_SHORT, so 8 bytes.
int VertexTypeComponents(int code) { return HasGlForm(code) ? (code - 5) % 4 + 1 : 0; }

GLenum VertexTypeGl(int code) { return HasGlForm(code) ? kGlTypes[(code - 5) / 4] : 0; }

int VertexTypeSize(int code)
{
    return HasGlForm(code) ? VertexTypeComponents(code) * kComponentBytes[(code - 5) / 4] : 0;
}

VertexStream::VertexStream(std::initializer_list<Entry> entries)
{
    QUB_ASSERT(entries.size() <= (size_t)kMaxElements);
    int n = 0;
    for (Entry const &e : entries)
    {
        m_elements[n].m_type = (uint8_t)e.m_type;
        m_elements[n].m_usage = (uint8_t)e.m_usage;
        m_elements[n].m_size = (uint8_t)VertexTypeSize((int)e.m_type);
        ++n;
    }
}

void VertexDeclaration::AddStream(VertexStream const &stream)
{
    // One above the last element's stream, so a stream that added no elements leaves its number to
    // the next.
    uint8_t index = m_count ? (uint8_t)(m_elements[m_count - 1].m_stream + 1) : 0;
    for (VertexStream::Element const &e : stream.m_elements)
    {
        // A size of 0 ends the list; a type without a GL form has that size too, so it and
        // whatever follows it are left out.
        if (!e.m_size)
            break;
        QUB_ASSERT(m_count < kMaxElements);
        m_elements[m_count++] = Element{e.m_type, index, e.m_usage, e.m_size, -1};
    }
}

VertexDeclaration::Layout VertexDeclaration::Locate(VertexUsage usage, int index) const
{
    int found = -1;
    // seen counts only elements with this usage, in declaration order across all streams: index 1
    // is the second such element.
    for (int i = 0, seen = 0; i < m_count && found < 0; ++i)
        if (m_elements[i].m_usage == (uint8_t)usage && seen++ == index)
            found = i;
    if (found < 0)
    {
        Log::Error("stream #%d with usage %x not found in declaration\n", index, (unsigned)usage);
        found = 0;
    }

    // Only elements of the same stream count: with sizes 12, 8 and 4, the second gets offset 12
    // and stride 24.
    Layout layout{found, 0, 0};
    uint8_t stream = m_elements[found].m_stream;
    for (int i = 0; i < m_count; ++i)
        if (m_elements[i].m_stream == stream)
        {
            if (i < found)
                layout.m_offset += m_elements[i].m_size;
            layout.m_stride += m_elements[i].m_size;
        }
    return layout;
}

void VertexDeclaration::Bind(VertexBuffer *buffer, ShaderAttrib const *attribs)
{
    QUB_ASSERT(buffer);
    if (!buffer->GetSize())
        return;

    // The attribute pointer calls below capture whichever buffer is bound when they run, so this
    // must come first.
    QUB_GL(BindBuffer, GL_ARRAY_BUFFER, buffer->GetVbo());
    for (ShaderAttrib const *a = attribs; !a->IsNone(); ++a)
    {
        VertexUsage usage = (VertexUsage)(a->Low() >> 16);
        int index = (int)(a->Low() & 0xffffu);
        // GetAttribLocation stores all ones here for an input the shader lacks, which reads back
        // as -1; such an entry gets no pointer but does not end the list.
        int32_t loc = (int32_t)a->High();

        if (loc != -1)
            QUB_GL(EnableVertexAttribArray, (GLuint)loc);

        Layout l = Locate(usage, index);
        uint8_t stream = m_elements[l.m_element].m_stream;
        for (int i = 0; i < m_count; ++i)
            if (m_elements[i].m_stream == stream)
                m_elements[i].m_reg = loc;

        if (loc == -1)
            continue;

        int code = m_elements[l.m_element].m_type;
        int components = VertexTypeComponents(code);
        GLenum type = VertexTypeGl(code);
        void const *offset = (void const *)(uintptr_t)l.m_offset;
        switch (type)
        {
        case GL_FLOAT:
        case GL_DOUBLE:
            QUB_GL(VertexAttribPointer, (GLuint)loc, components, type, GL_FALSE, l.m_stride, offset);
            break;
        case GL_BYTE:
        case GL_UNSIGNED_BYTE:
            // Normalised: an unsigned byte of 255 reaches the shader as 1.0.
            QUB_GL(VertexAttribPointer, (GLuint)loc, components, type, GL_TRUE, l.m_stride, offset);
            break;
        default:
            // Integer inputs need GL 3.0; older drivers get the values
            // converted to float.
            if (Gl::GetFeatures().m_integerattributes && Gl::Provides(Gl::VertexAttribIPointer))
                QUB_GL(VertexAttribIPointer, (GLuint)loc, components, type, l.m_stride, offset);
            else
                QUB_GL(VertexAttribPointer, (GLuint)loc, components, type, GL_FALSE, l.m_stride, offset);
            break;
        }
    }
}

void VertexDeclaration::Unbind()
{
    for (int i = 0; i < m_count; ++i)
    {
        int32_t reg = m_elements[i].m_reg;
        if (reg < 0)
            continue;
        // Several elements of one stream share a location: disable it once.
        for (int j = i + 1; j < m_count; ++j)
            if (m_elements[j].m_reg == reg)
                m_elements[j].m_reg = -1;
        QUB_GL(DisableVertexAttribArray, (GLuint)reg);
    }
    QUB_GL(BindBuffer, GL_ARRAY_BUFFER, 0);
}

void VertexDeclaration::Draw(PrimitiveType type, int count) const
{
    bool lines = type == PrimitiveType::Lines;
    int vertices = (lines ? 2 : 3) * count;
    if (vertices <= 0)
        return;
    QUB_GL(DrawArrays, lines ? GL_LINES : GL_TRIANGLES, 0, vertices);
}

void VertexDeclaration::DrawQuads(QuadIndices const &quads, int first, int count) const
{
    if (count <= 0)
        return;
    if (quads.Native())
    {
        QUB_GL(DrawArrays, GL_QUADS, 4 * first, 4 * count);
        return;
    }
    // Six 4-byte indices per quad: first = 2 starts at byte 48 of the bound element array buffer,
    // where the native path starts at vertex 8.
    void const *offset = (void const *)(uintptr_t)((size_t)first * 6 * sizeof(GLuint));
    QUB_GL(DrawElements, GL_TRIANGLES, 6 * count, GL_UNSIGNED_INT, offset);
}

} // namespace qub
