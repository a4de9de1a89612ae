#include "thing.h"

#include "game.h"
#include "scene.h"

using namespace qub;

Thing::Thing(Game *game, int tile) : m_dead(false), m_game(game), m_tile(tile) {}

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
