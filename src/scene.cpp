#include "scene.h"

#include "base/assert.h"
#include "camera.h"
#include "gpu/gl.h"
#include "gpu/glfeatures.h"
#include "gpu/lazyframe.h"
#include "gpu/quadindices.h"
#include "gpu/renderer.h"
#include "gpu/vertexbuffer.h"
#include "gpu/vertexdeclaration.h"
#include "texture.h"
#include "ticker.h"
#include "tileset.h"

#include <algorithm>

namespace qub
{

Scene *g_scene = nullptr;

namespace
{

// Six vertices a tile: 3 position floats and 2 texture floats each.
constexpr int kTilePosFloats = 18;
constexpr int kTileTexFloats = 12;
// Four a quad in the flat path.
constexpr int kQuadPosFloats = 12;
constexpr int kQuadTexFloats = 8;
// Two vertices a line: position then colour, 7 floats each.
constexpr int kLineFloats = 14;

// A vertex buffer's memory comes from new[], aligned for any type.
float *Floats(VertexBuffer *b) { return static_cast<float *>(static_cast<void *>(b->Lock())); }

// The tile shader in pieces, so that the flat path's text can leave out
// the discard: with the alpha test on, it drops nothing the test keeps, and
// without a depth buffer there is no depth write to hold back. Costly too:
// llvmpipe's shader with both runs about a sixth longer.
#define QUB_TILE_SHADER_HEAD \
    "[vert.glsl]\n" \
    "#version 130\n" \
    "attribute vec3 in_Position;\n" \
    "attribute vec2 in_TexCoord;\n" \
    "varying vec2 pass_TexCoord;\n" \
    "uniform mat4 u_projection;\n" \
    "uniform mat4 u_view;\n" \
    "uniform mat4 u_model;\n" \
    "void main()\n" \
    "{\n"
#define QUB_TILE_SHADER_POSITION \
    "    gl_Position = u_projection * u_view * u_model\n" \
    "                * vec4(in_Position, 1.0);\n"
// Right to left: three matrix-vector products a vertex instead of two
// matrix-matrix ones as well.
#define QUB_FLAT_TILE_SHADER_POSITION \
    "    gl_Position = u_projection * (u_view * (u_model\n" \
    "                * vec4(in_Position, 1.0)));\n"
#define QUB_TILE_SHADER_FRAGMENT \
    "    pass_TexCoord = in_TexCoord;\n" \
    "}\n" \
    "[frag.glsl]\n" \
    "#version 130\n" \
    "#if defined GL_ES\n" \
    "precision mediump float;\n" \
    "#endif\n" \
    "uniform sampler2D in_Texture;\n" \
    "uniform vec2 in_TexSize;\n" \
    "varying vec2 pass_TexCoord;\n" \
    "void main()\n" \
    "{\n" \
    "    vec4 col = texture2D(in_Texture, pass_TexCoord);\n"
#define QUB_TILE_SHADER_DISCARD \
    "    if (col.a == 0.0)\n" \
    "        discard;\n"
#define QUB_TILE_SHADER_TAIL \
    "    gl_FragColor = col;\n" \
    "}\n" \
    "[vert.hlsl]\n" \
    "void main(float4 in_Position : POSITION,\n" \
    "          float2 in_TexCoord : TEXCOORD0,\n" \
    "          uniform float4x4 u_projection,\n" \
    "          uniform float4x4 u_view,\n" \
    "          uniform float4x4 u_model,\n" \
    "          uniform float2 in_TexSize,\n" \
    "          out float2 out_TexCoord : TEXCOORD0,\n" \
    "          out float4 out_Position : POSITION)\n" \
    "{\n" \
    "#if _XBOX\n" \
    "    float2 delta = float2(-0.5, -0.5) / in_TexSize;\n" \
    "#else\n" \
    "    float2 delta = float2(0.0, 0.0);\n" \
    "#endif\n" \
    "    out_Position = mul(u_projection, mul(u_view, mul(u_model, in_Position)));\n" \
    "    out_TexCoord = in_TexCoord + delta;\n" \
    "}\n" \
    "[frag.hlsl]\n" \
    "void main(float2 in_TexCoord : TEXCOORD0,\n" \
    "          uniform sampler2D in_Texture,\n" \
    "          out float4 out_FragColor : COLOR)\n" \
    "{\n" \
    "    float4 col = tex2D(in_Texture, in_TexCoord);\n" \
    "    out_FragColor = col;\n" \
    "}\n"

char const *const kTileShader = QUB_TILE_SHADER_HEAD QUB_TILE_SHADER_POSITION QUB_TILE_SHADER_FRAGMENT
    QUB_TILE_SHADER_DISCARD QUB_TILE_SHADER_TAIL;
char const *const kFlatTileShader = QUB_TILE_SHADER_HEAD QUB_FLAT_TILE_SHADER_POSITION QUB_TILE_SHADER_FRAGMENT
    QUB_TILE_SHADER_TAIL;

#undef QUB_TILE_SHADER_HEAD
#undef QUB_TILE_SHADER_POSITION
#undef QUB_FLAT_TILE_SHADER_POSITION
#undef QUB_TILE_SHADER_FRAGMENT
#undef QUB_TILE_SHADER_DISCARD
#undef QUB_TILE_SHADER_TAIL

char const *const kLineShader =
    "[vert.glsl]\n"
    "#version 130\n"
    "attribute vec3 in_Position;\n"
    "attribute vec4 in_Color;\n"
    "varying vec4 pass_Color;\n"
    "uniform mat4 u_projection;\n"
    "uniform mat4 u_view;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = u_projection * u_view\n"
    "                * vec4(in_Position, 1.0);\n"
    "    pass_Color = in_Color;\n"
    "}\n"
    "[frag.glsl]\n"
    "#version 130\n"
    "#if defined GL_ES\n"
    "precision mediump float;\n"
    "#endif\n"
    "varying vec4 pass_Color;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = pass_Color;\n"
    "}\n"
    "[vert.hlsl]\n"
    "void main(float4 in_Position : POSITION,\n"
    "          float4 in_Color : COLOR,\n"
    "          uniform float4x4 u_projection,\n"
    "          uniform float4x4 u_view,\n"
    "          out float4 out_Color : COLOR,\n"
    "          out float4 out_Position : POSITION)\n"
    "{\n"
    "    out_Position = mul(u_projection, mul(u_view, in_Position));\n"
    "    out_Color = in_Color;\n"
    "}\n"
    "[frag.hlsl]\n"
    "void main(float4 in_Color : COLOR,\n"
    "          out float4 out_FragColor : COLOR)\n"
    "{\n"
    "    out_FragColor = in_Color;\n"
    "}\n";

} // namespace

char const *Scene::TileShaderSource() { return kTileShader; }
char const *Scene::FlatTileShaderSource() { return kFlatTileShader; }
char const *Scene::LineShaderSource() { return kLineShader; }

Scene::Scene(int width, int height, SceneMode mode)
  : m_mode(mode)
{
    m_default_camera = new Camera();
    m_default_camera->SetProjection(mat4::ortho(0.0f, (float)width, 0.0f, (float)height, -1000.0f, 1000.0f));
    if (mode == SceneMode::Flat)
        m_default_camera->SetView(mat4::identity);
    PushCamera(m_default_camera);

    m_tile_vdecl = new VertexDeclaration(VertexStream{{VertexType::Vec3, VertexUsage::Position}},
                                         VertexStream{{VertexType::Vec2, VertexUsage::TexCoord}});
    m_line_vdecl = new VertexDeclaration(
        VertexStream{{VertexType::Vec3, VertexUsage::Position}, {VertexType::Vec4, VertexUsage::Color}});
}

Scene::~Scene()
{
    // Nothing held may point here any more, nor play while the buffers go.
    LazyFrame::Reset();
    for (VertexBuffer *b : m_oldbufs)
        delete b;
    for (VertexBuffer *b : m_bufs)
        delete b;
    for (Stream &st : m_streams)
    {
        delete st.m_pos;
        delete st.m_tex;
    }
    delete m_quads;
    for (Held *h : m_heldtiles)
        delete h;
    for (Held *h : m_heldlines)
        delete h;
    for (int i = m_cameras.Count(); i-- > 0;)
        Ticker::Unref(m_cameras[i]);
    delete m_tile_vdecl;
    delete m_line_vdecl;
}

void Scene::AddTile(TileSet *tileset, int id, vec3 pos, vec2 scale)
{
    QUB_ASSERT(id < tileset->GetTileCount());
    m_tiles.Push(TileRecord{tileset, id, pos, scale});
}

void Scene::AddLine(vec3 a, vec3 b, vec4 color) { m_lines.Push(LineRecord{a, b, color}); }

void Scene::PushCamera(Camera *camera)
{
    Ticker::Ref(camera);
    m_cameras.Push(camera);
}

void Scene::PopCamera(Camera *camera)
{
    for (int i = m_cameras.Count(); i-- > 0;)
        if (m_cameras[i] == camera)
        {
            Ticker::Unref(camera);
            m_cameras.Remove(i);
            return;
        }
    AssertFailed(__FILE__, __LINE__, "trying to pop a nonexistent camera from the scene");
}

Camera *Scene::GetCamera() const { return m_cameras.Count() ? m_cameras.Last() : nullptr; }

void Scene::ReleaseDefaultCamera()
{
    if (!m_default_camera)
        return;
    // It sits at the bottom, under whatever the game pushed.
    for (int i = 0; i < m_cameras.Count(); ++i)
        if (m_cameras[i] == m_default_camera)
        {
            m_cameras.Remove(i);
            Ticker::Unref(m_default_camera);
            break;
        }
    m_default_camera = nullptr;
}

void Scene::Reset()
{
    // A held frame makes no buffers; the ones of the frame on screen wait
    // for the next frame drawn.
    m_oldbufs += m_bufs;
    m_bufs.Clear();
    m_tilenext = 0;
    m_linenext = 0;
    // Freeing leaves no trace in the picture: the same key every frame.
    static char const kFree[] = "free";
    LazyFrame::Bytes const key[] = {{kFree, (int)sizeof kFree}};
    LazyFrame::Offer(key, 1, PlayRelease, this, 0);
}

void Scene::PlayRelease(void *scene, int)
{
    Scene *self = static_cast<Scene *>(scene);
    for (VertexBuffer *b : self->m_oldbufs)
        delete b;
    self->m_oldbufs.Clear();
}

void Scene::Render()
{
    // Nothing to draw through once the last camera is gone.
    if (!GetCamera())
    {
        m_tiles.Clear();
        m_lines.Clear();
        return;
    }
    RenderTiles();
    RenderLines();
}

namespace
{

// Tiles and lines draw alike: depth-tested, alpha-blended, and texels that
// are all but transparent leave no trace. Each list sets this state for
// its own draw and puts back what was there when it is done.
class BatchState
{
public:
    explicit BatchState(SceneMode mode)
    {
        // Without a depth buffer the test would pass anyway; off, the
        // rasteriser need not look.
        m_rc.SetDepthFunc(mode == SceneMode::Flat ? DepthFunc::Disabled : DepthFunc::LessOrEqual);
        m_rc.SetBlendFunc(BlendFunc::SrcAlpha, BlendFunc::OneMinusSrcAlpha);
        m_rc.SetAlphaFunc(AlphaFunc::GreaterOrEqual, 0.01f);
    }

private:
    RenderContext m_rc;
};

// Builds one of the scene's shaders and looks up what both of them are
// given: the position input and the camera's two matrices.
Shader *BuildShader(char const *source, ShaderAttrib *pos, ShaderUniform *projection, ShaderUniform *view)
{
    Shader *shader = Shader::Create(source);
    *pos = shader->GetAttribLocation(VertexUsage::Position, 0);
    *projection = shader->GetUniformLocation("u_projection");
    *view = shader->GetUniformLocation("u_view");
    return shader;
}

// One past the run of tiles of one tile set that starts at `first`.
int RunEnd(Array<Scene::TileRecord> const &tiles, int first)
{
    int end = first + 1;
    while (end < tiles.Count() && tiles[end].m_tileset == tiles[first].m_tileset)
        ++end;
    return end;
}

// Binds shader and sets the camera's matrices.
void BindThrough(Shader *shader, mat4 const &cprojection, mat4 const &cview, ShaderUniform projection,
                 ShaderUniform view)
{
    shader->Bind();
    shader->SetUniform(projection, cprojection);
    shader->SetUniform(view, cview);
}

} // namespace

Scene::Held &Scene::HeldAt(Array<Held *> &list, int index)
{
    if (index == list.Count())
        list.Push(new Held());
    return *list[index];
}

void Scene::RenderTiles()
{
    if (!m_tiles.Count())
        return;
    int index = m_tilenext++;
    Held &held = HeldAt(m_heldtiles, index);
    if (m_mode == SceneMode::Flat)
        OfferFlatTiles(held, index);
    else
        OfferDepthTiles(held, index);
    m_tiles.Clear();
}

void Scene::KeepRuns(Held &held)
{
    int n = m_tiles.Count();
    held.m_projection = GetCamera()->GetProjection();
    held.m_view = GetCamera()->GetView();
    held.m_count = n;
    held.m_runs.Clear();
    for (int first = 0; first < n;)
    {
        TileSet *tileset = m_tiles[first].m_tileset;
        int end = RunEnd(m_tiles, first);
        ivec2 size = tileset->GetTextureSize();
        unsigned name = tileset->IsReady() ? (unsigned)tileset->GetTexture()->GetName() : 0u;
        held.m_runs.Push(Run{tileset, name, size.x, size.y, first, end - first});
        first = end;
    }

    // What the draw sends, but for the tile sets' addresses (their textures
    // stand for them).
    held.m_runkey.Clear();
    for (Run const &run : held.m_runs)
        held.m_runkey << (int)run.m_texture << run.m_width << run.m_height << run.m_first << run.m_count;
}

void Scene::OfferDepthTiles(Held &held, int index)
{
    KeepRuns(held);
    // The records stand for the vertices the draw makes of them (with the
    // tile sets' addresses too: a key stricter than it need be), so a frame
    // drawn anyway copies nothing and blits once.
    held.m_tiles.Swap(m_tiles);
    LazyFrame::Bytes const key[] = {
        {&held.m_count, (int)sizeof held.m_count},
        {&held.m_projection, (int)sizeof held.m_projection},
        {&held.m_view, (int)sizeof held.m_view},
        {held.m_runkey.Data(), held.m_runkey.Count() * (int)sizeof(int)},
        {held.m_tiles.Data(), held.m_count * (int)sizeof(TileRecord)},
    };
    LazyFrame::Offer(key, (int)(sizeof key / sizeof *key), PlayTiles, this, index);
}

void Scene::PlayTiles(void *scene, int index) { static_cast<Scene *>(scene)->DrawTiles(index); }

void Scene::DrawTiles(int index)
{
    Held const &held = *m_heldtiles[index];
    BatchState state(m_mode);
    if (Gl::GetFeatures().m_texture2denable)
        QUB_GL(Enable, GL_TEXTURE_2D);

    if (!m_tile_shader)
    {
        // Without the alpha test the discard is what drops see-through texels.
        bool flatshader = m_mode == SceneMode::Flat && Gl::GetFeatures().m_alphatest;
        m_tile_shader = BuildShader(flatshader ? kFlatTileShader : kTileShader, &m_tile_pos, &m_tile_projection,
                                    &m_tile_view);
        m_tile_tex = m_tile_shader->GetAttribLocation(VertexUsage::TexCoord, 0);
        m_tile_model = m_tile_shader->GetUniformLocation("u_model");
        m_tile_texture = m_tile_shader->GetUniformLocation("in_Texture");
        m_tile_texsize = m_tile_shader->GetUniformLocation("in_TexSize");
    }

    BindThrough(m_tile_shader, held.m_projection, held.m_view, m_tile_projection, m_tile_view);
    m_tile_shader->SetUniform(m_tile_model, mat4::identity);
    m_tile_shader->SetUniform(m_tile_texture, 0);

    if (m_mode == SceneMode::Flat)
        DrawFlatTileRuns(held, m_streams[index]);
    else
        DrawTileRuns(held);

    m_tile_shader->Unbind();
    if (Gl::GetFeatures().m_texture2denable)
        QUB_GL(Disable, GL_TEXTURE_2D);
}

void Scene::DrawTileRuns(Held const &held)
{
    // Batches are maximal runs of one tile set, in list order: the same set
    // in two separate runs makes two batches, so what was added later is
    // drawn later.
    for (Run const &run : held.m_runs)
    {
        TileSet *tileset = run.m_tileset;
        int count = run.m_count;

        VertexBuffer *pos = new VertexBuffer(count * kTilePosFloats * (int)sizeof(float));
        VertexBuffer *tex = new VertexBuffer(count * kTileTexFloats * (int)sizeof(float));
        m_bufs.Push(pos);
        m_bufs.Push(tex);

        float *v = Floats(pos);
        float *t = Floats(tex);
        for (int k = 0; k < count; ++k)
        {
            TileRecord const &r = held.m_tiles[run.m_first + k];
            tileset->BlitTile(r.m_id, r.m_pos, r.m_scale, v + kTilePosFloats * k, t + kTileTexFloats * k);
        }
        pos->Unlock();
        tex->Unlock();

        tileset->Bind();
        m_tile_shader->SetUniform(m_tile_texsize, vec2((float)run.m_width, (float)run.m_height));

        m_tile_vdecl->SetStream(pos, m_tile_pos);
        m_tile_vdecl->SetStream(tex, m_tile_tex);
        m_tile_vdecl->Draw(PrimitiveType::Triangles, 2 * count);
        m_tile_vdecl->Unbind();
    }
}

void Scene::OfferFlatTiles(Held &held, int index)
{
    // Layers by z within the group, far first; equal z keeps the order of
    // the calls, as the depth test's less-or-equal does.
    auto farther = [](TileRecord const &a, TileRecord const &b) { return a.m_pos.z < b.m_pos.z; };
    // Most frames come in order already (one z, or layers added far first);
    // the check costs a tenth of a sort that changes nothing.
    if (!std::is_sorted(m_tiles.begin(), m_tiles.end(), farther))
        std::stable_sort(m_tiles.begin(), m_tiles.end(), farther);

    int n = m_tiles.Count();
    if (index == m_streams.Count())
        m_streams.Push(Stream{nullptr, nullptr});
    Stream &st = m_streams[index];
    int posbytes = n * kQuadPosFloats * (int)sizeof(float);
    int texbytes = n * kQuadTexFloats * (int)sizeof(float);
    if (!st.m_pos || st.m_pos->GetSize() < posbytes)
    {
        // Room to grow by half, so a scene that grows slowly is not remade
        // every frame.
        delete st.m_pos;
        delete st.m_tex;
        st.m_pos = new VertexBuffer(posbytes + posbytes / 2);
        st.m_tex = new VertexBuffer(texbytes + texbytes / 2);
    }

    float *v = Floats(st.m_pos);
    float *t = Floats(st.m_tex);
    for (int k = 0; k < n; ++k)
    {
        TileRecord const &r = m_tiles[k];
        r.m_tileset->BlitQuad(r.m_id, r.m_pos, r.m_scale, v + kQuadPosFloats * k, t + kQuadTexFloats * k);
    }

    KeepRuns(held);
    LazyFrame::Bytes const key[] = {
        {&held.m_count, (int)sizeof held.m_count},
        {&held.m_projection, (int)sizeof held.m_projection},
        {&held.m_view, (int)sizeof held.m_view},
        {held.m_runkey.Data(), held.m_runkey.Count() * (int)sizeof(int)},
        {v, posbytes},
        {t, texbytes},
    };
    LazyFrame::Offer(key, (int)(sizeof key / sizeof *key), PlayTiles, this, index);
}

void Scene::DrawFlatTileRuns(Held const &flat, Stream const &st)
{
    int n = flat.m_count;
    st.m_pos->Stream(n * kQuadPosFloats * (int)sizeof(float));
    st.m_tex->Stream(n * kQuadTexFloats * (int)sizeof(float));

    if (!m_quads)
        m_quads = new QuadIndices();
    m_quads->Bind(n);
    m_tile_vdecl->SetStream(st.m_pos, m_tile_pos);
    m_tile_vdecl->SetStream(st.m_tex, m_tile_tex);
    // One draw per run of one tile set, all from the same buffers.
    for (Run const &run : flat.m_runs)
    {
        run.m_tileset->Bind();
        m_tile_shader->SetUniform(m_tile_texsize, vec2((float)run.m_width, (float)run.m_height));
        m_tile_vdecl->DrawQuads(*m_quads, run.m_first, run.m_count);
    }
    m_tile_vdecl->Unbind();
    m_quads->Unbind();
}

void Scene::RenderLines()
{
    int n = m_lines.Count();
    if (!n)
        return;
    int index = m_linenext++;
    Held &held = HeldAt(m_heldlines, index);
    held.m_projection = GetCamera()->GetProjection();
    held.m_view = GetCamera()->GetView();
    held.m_count = n;
    // Swapped, not copied, as the depth path's tile records are.
    held.m_lines.Swap(m_lines);
    m_lines.Clear();
    LazyFrame::Bytes const key[] = {
        {&held.m_projection, (int)sizeof held.m_projection},
        {&held.m_view, (int)sizeof held.m_view},
        {held.m_lines.Data(), n * (int)sizeof(LineRecord)},
    };
    LazyFrame::Offer(key, (int)(sizeof key / sizeof *key), PlayLines, this, index);
}

void Scene::PlayLines(void *scene, int index)
{
    Scene *self = static_cast<Scene *>(scene);
    self->DrawLines(*self->m_heldlines[index]);
}

void Scene::DrawLines(Held const &held)
{
    int n = held.m_count;
    BatchState state(m_mode);

    if (!m_line_shader)
    {
        m_line_shader = BuildShader(kLineShader, &m_line_pos, &m_line_projection, &m_line_view);
        m_line_color = m_line_shader->GetAttribLocation(VertexUsage::Color, 0);
    }

    VertexBuffer *buf = new VertexBuffer(n * kLineFloats * (int)sizeof(float));
    float *f = Floats(buf);
    for (int i = 0; i < n; ++i)
    {
        LineRecord const &l = held.m_lines[i];
        float const line[kLineFloats] = {
            l.m_a.x, l.m_a.y, l.m_a.z, l.m_color.x, l.m_color.y, l.m_color.z, l.m_color.w,
            l.m_b.x, l.m_b.y, l.m_b.z, l.m_color.x, l.m_color.y, l.m_color.z, l.m_color.w,
        };
        for (int j = 0; j < kLineFloats; ++j)
            f[kLineFloats * i + j] = line[j];
    }
    buf->Unlock();

    BindThrough(m_line_shader, held.m_projection, held.m_view, m_line_projection, m_line_view);

    m_line_vdecl->SetStream(buf, m_line_pos, m_line_color);
    m_line_vdecl->Draw(PrimitiveType::Lines, n);
    m_line_vdecl->Unbind();
    m_line_shader->Unbind();

    delete buf;
}

} // namespace qub
