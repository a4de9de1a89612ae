// A bitmap font: one image of 256 equal glyph cells in a 16 x 16 grid, one
// per byte value, row by row from the top left. Print queues one tile per
// character on the scene, except for a blank, which only takes its width; it
// draws nothing itself and interprets nothing else (a newline is glyph 10,
// not a line break).
//
// Fonts are shared by path through g_font_dict, and their glyph tile sets
// through g_tileset_dict.
//
// Threads: construction and destruction on the game thread (or at
// start-up); Print on the main thread, in draw ticks.
#pragma once

#include "base/string.h"
#include "entity.h"
#include "math/vector.h"

namespace qub
{

class TileSet;

class Font : public Entity
{
public:
    // The font every text of the program uses.
    static constexpr char const *kDefaultPath = "data/font.png";

    explicit Font(char const *path);
    // Gives the glyph tile set back.
    ~Font() override;

    // "<font> " and the path: the dictionary's key.
    char const *GetName() override;

    // One tile per byte of text, spaces skipped but advanced over, each
    // glyph width * scale.x to the right of the previous one.
    void Print(vec3 pos, char const *text, vec2 scale);

    ivec2 GetGlyphSize() const { return m_glyph_size; }
    TileSet *GetTileSet() const { return m_tileset; }

private:
    String m_name;
    TileSet *m_tileset;
    ivec2 m_glyph_size;
};

} // namespace qub
