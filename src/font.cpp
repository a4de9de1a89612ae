/*
 * Turns text into scene tiles, with each byte as the tile index. The constructor ends up with one
 * use of the shared tile set, taken by MakeSlot on a hit and by SetEntity otherwise, and the
 * destructor returns it.
 */
#include "font.h"

#include "dict.h"
#include "scene.h"
#include "tileset.h"

namespace qub
{

Font::Font(char const *path) : m_name(String("<font> ") + path)
{
    int slot = g_tileset_dict.MakeSlot(path);
    if (!g_tileset_dict.GetEntity(slot))
        g_tileset_dict.SetEntity(slot, new TileSet(path, ivec2(0, 0), ivec2(16, 16)));
    m_tileset = static_cast<TileSet *>(g_tileset_dict.GetEntity(slot));
    m_glyph_size = m_tileset->GetTileSize(0);
    m_drawgroup = DRAWGROUP_BEFORE;
}

Font::~Font() { g_tileset_dict.RemoveSlot(m_tileset); }

char const *Font::GetName() { return m_name.C(); }

void Font::Print(vec3 pos, char const *text, vec2 scale)
{
    float x = pos.x;
    float advance = (float)m_glyph_size.x * scale.x;
    // Unsigned bytes keep upper codes positive: 0xE9 is tile 233, not a negative index.
    for (unsigned char const *c = (unsigned char const *)text; *c; ++c)
    {
        if (*c != ' ')
            g_scene->AddTile(m_tileset, *c, vec3(x, pos.y, pos.z), scale);
        x += advance;
    }
}

} // namespace qub
