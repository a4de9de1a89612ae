#include "tileset.h"

#include <cstring>

#include "gpu/gl.h"
#include "gpu/glfeatures.h"
#include "image/image.h"
#include "log.h"
#include "texture.h"

namespace qub
{

namespace
{

int PowerOfTwoAtLeast(int size)
{
    // Copies the highest set bit into all lower ones, then adds 1: 33 gives 32, smeared to 63, so
    // 64. Subtracting 1 first keeps exact powers, 32 giving 31 and then 32.
    int p = size - 1;
    p |= p >> 16;
    p |= p >> 8;
    p |= p >> 4;
    p |= p >> 2;
    p |= p >> 1;
    return p + 1;
}

} // namespace

ivec2 TileSet::TextureSizeFor(ivec2 s) { return ivec2(PowerOfTwoAtLeast(s.x), PowerOfTwoAtLeast(s.y)); }

TileSet::TileSet(char const *path)
  : m_name(String("<tileset> ") + path), m_image(Image::Create(path))
{
    m_image_size = m_image->GetSize();
    m_texture_size = TextureSizeFor(m_image_size);
    // The first draw group, so the upload comes before the later groups of the same pass are
    // ticked.
    m_drawgroup = DRAWGROUP_BEFORE;
}

TileSet::TileSet(char const *path, ivec2 size, ivec2 count) : TileSet(path)
{
    if (count.x <= 0 || count.y <= 0)
    {
        if (size.x < 1 || size.y < 1)
            size = ivec2(32, 32);
        // Rounds down: a 100 pixel wide image cut at 32 gives 3 tiles and leaves out the last 4
        // columns.
        count = ivec2(m_image_size.x / size.x, m_image_size.y / size.y);
        count.x = count.x < 1 ? 1 : count.x;
        count.y = count.y < 1 ? 1 : count.y;
    }
    else
        size = ivec2(m_image_size.x / count.x, m_image_size.y / count.y);

    for (int j = 0; j < count.y; ++j)
        for (int i = 0; i < count.x; ++i)
            AddTile(ibox2(i * size.x, j * size.y, (i + 1) * size.x, (j + 1) * size.y));
}

TileSet::~TileSet()
{
    // Died before its first draw tick.
    if (m_image)
        Image::Destroy(m_image);
    delete m_texture;
}

char const *TileSet::GetName() { return m_name.C(); }

int TileSet::AddTile(ibox2 r)
{
    float tx = (float)m_texture_size.x, ty = (float)m_texture_size.y;
    // Divides by the padded size, not the image's: in a 100 pixel wide image padded to 128, pixels
    // 32 to 64 become 0.25 to 0.5.
    Tile t{r, {(float)r.A.x / tx, (float)r.A.y / ty, (float)r.B.x / tx, (float)r.B.y / ty}};
    m_tiles.Push(t);
    return m_tiles.Count() - 1;
}

ivec2 TileSet::GetTileSize(int id) const { return m_tiles[id].m_rect.B - m_tiles[id].m_rect.A; }

vec4 TileSet::GetTileTexRect(int id) const
{
    float const *t = m_tiles[id].m_tex;
    return vec4(t[0], t[1], t[2], t[3]);
}

void TileSet::TickDraw(float seconds)
{
    Entity::TickDraw(seconds);
    if (!m_image)
        return;

    PixelFormat format = m_image->GetFormat();
    int b = format == PixelFormat::Rgb8 ? 3 : format == PixelFormat::R8 ? 1 : 4;
    ivec2 t = m_texture_size, s = m_image_size;
    char const *path = m_name.C() + strlen("<tileset> ");

    // The driver would refuse it anyway, and quietly: say so, and draw
    // nothing of this set rather than a texture the tiles do not fit.
    GLint most = 0;
    QUB_GL(GetIntegerv, GL_MAX_TEXTURE_SIZE, &most);
    if (t.x > most || t.y > most)
    {
        Log::Error("cannot make a texture of %s: %d x %d texels, more than this driver's %d\n", path, t.x, t.y,
                   (int)most);
        Image::Destroy(m_image);
        m_image = nullptr;
        return;
    }

    uint8_t const *pixels = m_image->GetData();
    uint8_t *copy = nullptr;
    if (!(t == s))
    {
        // Zeroed, so the texels outside the image are transparent black
        // rather than whatever the allocator held.
        copy = new uint8_t[(size_t)t.x * (size_t)t.y * (size_t)b]();
        size_t row = (size_t)s.x * (size_t)b, stride = (size_t)t.x * (size_t)b;
        for (int y = 0; y < s.y; ++y)
            memcpy(copy + (size_t)y * stride, pixels + (size_t)y * row, row);
        pixels = copy;
    }

    // An error of earlier GL work is not this texture's: take it off first
    // and say whose it is not. GL keeps one flag per kind of error, so a few
    // reads clear them all; the bound is for a GL that answers for ever.
    for (int i = 0; i < 8; ++i)
    {
        GLenum earlier = QUB_GL(GetError);
        if (earlier == GL_NO_ERROR)
            break;
        Log::Warn("GL error 0x%04x left by earlier GL work, before the texture of %s\n", (unsigned)earlier, path);
    }

    m_texture = new Texture(t, format);
    m_texture->Upload(pixels);
    if (GLenum error = QUB_GL(GetError); error != GL_NO_ERROR)
        Log::Error("error 0x%04x uploading the texture of %s\n", (unsigned)error, path);

    delete[] copy;
    Image::Destroy(m_image);
    m_image = nullptr;
}

void TileSet::Bind()
{
    if (!IsReady())
        return;
    if (Gl::GetFeatures().m_texture2denable)
        QUB_GL(Enable, GL_TEXTURE_2D);
    m_texture->Bind();
}

TileSet::Corners TileSet::CornersOf(int id, vec3 p, vec2 k) const
{
    Tile const &tile = m_tiles[id];
    int w = tile.m_rect.B.x - tile.m_rect.A.x;
    int h = tile.m_rect.B.y - tile.m_rect.A.y;
    float s0t = tile.m_tex[0], t0t = tile.m_tex[1], s1t = tile.m_tex[2], t1t = tile.m_tex[3];

    int dx = (int)((float)w * k.x);
    int dy = (int)((float)h * k.y);

    // Exactly one negative component would wind the triangles clockwise
    // (and culling would drop them): swap the horizontal ends instead.
    float x0, ts, ds;
    if (k.x * k.y < 0.0f)
    {
        // With k (-1, 1), a 32 wide tile at x 100 gets x0 68 and x1 100: the same span, with s
        // running backwards to mirror it.
        x0 = p.x + (float)dx;
        dx = -dx;
        ts = s1t;
        ds = -(s1t - s0t);
    }
    else
    {
        x0 = p.x;
        ts = s0t;
        ds = s1t - s0t;
    }
    float dt = t1t - t0t;

    Corners c;
    // A 1/128 inset on each side keeps neighbouring tiles from bleeding in.
    c.s0 = ts + ds / 128.0f;
    // 63/64 is 126/128, so the far end also stops 1/128 short.
    c.s1 = c.s0 + ds * 63.0f / 64.0f;
    c.t0 = t0t + dt / 128.0f;
    c.t1 = c.t0 + dt * 63.0f / 64.0f;
    c.x0 = x0;
    c.x1 = x0 + (float)dx;
    c.y0 = p.y;
    c.y1 = p.y + (float)dy;
    c.z = p.z;
    return c;
}

void TileSet::BlitTile(int id, vec3 p, vec2 k, float *v, float *uv) const
{
    if (!IsReady())
    {
        // Triangles with all corners equal cover no pixels, so the caller can queue them as usual.
        memset(v, 0, 18 * sizeof(float));
        memset(uv, 0, 12 * sizeof(float));
        return;
    }
    Corners c = CornersOf(id, p, k);
    float const out[18] = {c.x1, c.y1, c.z, c.x0, c.y1, c.z, c.x1, c.y0, c.z,
                           c.x1, c.y0, c.z, c.x0, c.y1, c.z, c.x0, c.y0, c.z};
    // t0 goes with y1, which puts the tile's first image row at the high y edge when k.y is
    // positive.
    float const tex[12] = {c.s1, c.t0, c.s0, c.t0, c.s1, c.t1, c.s1, c.t1, c.s0, c.t0, c.s0, c.t1};
    memcpy(v, out, sizeof(out));
    memcpy(uv, tex, sizeof(tex));
}

void TileSet::BlitQuad(int id, vec3 p, vec2 k, float *v, float *uv) const
{
    if (!IsReady())
    {
        memset(v, 0, 12 * sizeof(float));
        memset(uv, 0, 8 * sizeof(float));
        return;
    }
    Corners c = CornersOf(id, p, k);
    // Four corners in order around the tile, without the two that BlitTile repeats for its second
    // triangle.
    float const out[12] = {c.x1, c.y1, c.z, c.x0, c.y1, c.z, c.x0, c.y0, c.z, c.x1, c.y0, c.z};
    float const tex[8] = {c.s1, c.t0, c.s0, c.t0, c.s0, c.t1, c.s1, c.t1};
    memcpy(v, out, sizeof(out));
    memcpy(uv, tex, sizeof(tex));
}

} // namespace qub
