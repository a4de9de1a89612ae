// One image cut into rectangular tiles, named by their index (the tile id):
// the game's sprites and the font's glyphs. The image becomes a GL texture
// in the tile set's first draw tick; from then on BlitTile writes the two
// triangles of a tile for the scene's batches, with no GL call.
//
// Tile sets are shared by image path through g_tileset_dict (see dict.h):
// MakeSlot(path), a new TileSet stored with SetEntity when the slot is
// empty, RemoveSlot when done.
//
// Threads: construction, AddTile and the destructor on the game thread (or
// at start-up); TickDraw, Bind and BlitTile on the main thread. A dying tile
// set hands its texture to GpuRelease; one that dies before its first draw
// tick gives its image use back.
#pragma once

#include "base/array.h"
#include "base/string.h"
#include "entity.h"
#include "math/vector.h"

namespace qub
{

class Image;
class Texture;

class TileSet : public Entity
{
public:
    // No tiles yet; the caller adds them.
    explicit TileSet(char const *path);
    // A grid. With a count of 0 on either axis, cells of size (32 x 32 when
    // size has a side below 1) and as many as fit, at least one each way;
    // otherwise count cells of the image size divided by count. Ids run row
    // by row from the top left.
    TileSet(char const *path, ivec2 size, ivec2 count);
    ~TileSet() override;

    // "<tileset> " and the path: the dictionary's key.
    char const *GetName() override;
    // The upload, once.
    void TickDraw(float seconds) override;

    // rect: left and top inclusive, right and bottom exclusive, in image
    // pixels with y downwards. Returns the new tile's id.
    int AddTile(ibox2 rect);
    int GetTileCount() const { return m_tiles.Count(); }
    ivec2 GetTileSize(int id) const;
    // Per axis the smallest power of two not below the image size.
    ivec2 GetTextureSize() const { return m_texture_size; }
    ivec2 GetImageSize() const { return m_image_size; }
    // Left, top, right, bottom in texture coordinates.
    vec4 GetTileTexRect(int id) const;
    // Uploaded and ready to draw.
    // False until the first draw tick has uploaded the texture, and for
    // good when the driver cannot hold it.
    bool IsReady() const { return !m_image && m_texture; }
    Texture const *GetTexture() const { return m_texture; }

    // Enables texturing and binds the texture; nothing before the upload.
    void Bind();
    // The tile's two triangles, wound counter-clockwise whatever the signs
    // of scale: 18 position floats (x, y, z) and 12 texture floats (u, v).
    // The tile covers pos to pos + size * scale, each side truncated to
    // whole units; a negative component mirrors that axis. Before the
    // upload every float is 0, so the tile draws nothing.
    void BlitTile(int id, vec3 pos, vec2 scale, float *vertices, float *texcoords) const;
    // The same tile as a quad (gpu/quadindices.h): 12 position floats and
    // 8 texture floats, the corners in order round it, wound as the
    // triangles above.
    void BlitQuad(int id, vec3 pos, vec2 scale, float *vertices, float *texcoords) const;

    // The texture size for an image size: 20 -> 32, 256 -> 256, 0 -> 0.
    static ivec2 TextureSizeFor(ivec2 image_size);

private:
    struct Tile
    {
        ibox2 m_rect;
        float m_tex[4];
    };
    struct Corners
    {
        float x0, x1, y0, y1, z;
        float s0, s1, t0, t1;
    };

    Corners CornersOf(int id, vec3 pos, vec2 scale) const;

    String m_name;
    Array<Tile> m_tiles;
    ivec2 m_image_size;
    ivec2 m_texture_size;
    Image *m_image;
    Texture *m_texture = nullptr;
};

} // namespace qub
