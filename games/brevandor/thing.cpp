#include "thing.h"

#include "scene.h"
#include "tileset.h"

using namespace qub;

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
    // The sprite's anchor sits 9 units right of and above its tile's lower
    // left corner.
    vec3 cam = m_game->m_camera;
    vec3 pos(m_position.x - cam.x - 9.0f, m_position.y - cam.y - 9.0f, m_position.z - cam.z);
    g_scene->AddTile(m_game->m_tiles, m_tile, pos, vec2(1.0f, 1.0f));
}

void Thing::Animate(float sine)
{
    m_tile |= 1;
    if (sine > 0.0f)
        m_tile -= 1;
}
