#include "thing.h"

#include "scene.h"
#include "tileset.h"

using namespace qub;

namespace
{

// A thing's position is its sprite's anchor, this far right of and above
// the lower left corner of its 20 x 20 tile.
constexpr float kAnchor = 9.0f;

} // namespace

void AddSheetTiles(TileSet *tiles)
{
    // In tile order: ship (0, 1), V enemy (2, 3), unused (4), shot (5),
    // pickup (6, 7), bullet (8), unused (9), column enemy (10, 11), ship
    // holding a shot (12, 13).
    static ibox2 const rects[] = {
        {0, 0, 20, 20},    {20, 0, 40, 20},   {40, 0, 60, 20},    {60, 0, 80, 20},
        {0, 20, 20, 40},   {20, 20, 40, 40},  {40, 20, 60, 40},   {60, 20, 80, 40},
        {80, 20, 100, 40}, {100, 20, 120, 40}, {80, 0, 100, 20},  {100, 0, 120, 20},
        {120, 0, 140, 20}, {140, 0, 160, 20},
    };
    for (ibox2 const &rect : rects)
        tiles->AddTile(rect);
}

Thing::Thing(GameView const *game, int tile) : m_dead(false), m_tile(tile), m_game(game) {}

void Thing::TickDraw(float seconds)
{
    WorldEntity::TickDraw(seconds);
    if (m_dead)
        return;
    vec3 cam = m_game->m_camera;
    vec3 pos(m_position.x - cam.x - kAnchor, m_position.y - cam.y - kAnchor, m_position.z - cam.z);
    g_scene->AddTile(m_game->m_tiles, m_tile, pos, vec2(1.0f, 1.0f));
}

void Thing::Animate(float sine)
{
    m_tile |= 1;
    if (sine > 0.0f)
        m_tile -= 1;
}
