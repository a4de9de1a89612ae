// The game tests' way into the private state of Game, Wave and Hud, which
// name this struct their friend: the fields themselves, by reference, for
// tests that set up a situation or read its outcome. A test fixture derives
// from it to call these unqualified. Only tests include this header.
#pragma once

#include "base/array.h"
#include "game.h"
#include "hud.h"
#include "wave.h"

namespace qub
{
class Camera;
class Text;
class TileSet;
} // namespace qub

struct GameTestAccess
{
    static Thing *Player(Game *g) { return g->m_player; }
    static qub::Array<Thing *> &Shots(Game *g) { return g->m_shots; }
    static qub::Array<Thing *> &Bullets(Game *g) { return g->m_bullets; }
    static qub::Array<Thing *> &Pickups(Game *g) { return g->m_pickups; }
    static qub::Array<Wave *> &Waves(Game *g) { return g->m_waves; }
    static qub::Array<Explosion *> &Explosions(Game *g) { return g->m_explosions; }
    static qub::Array<qub::Text *> &Popups(Game *g) { return g->m_popups; }
    static int &Ammo(Game *g) { return g->m_ammo; }
    static int &Score(Game *g) { return g->m_score; }
    static int &Multiplier(Game *g) { return g->m_multiplier; }
    static double &Time(Game *g) { return g->m_time; }
    static double &PrevTime(Game *g) { return g->m_prev_time; }
    static qub::TileSet *Tiles(Game *g) { return g->m_tiles; }
    static qub::vec3 CameraOffset(Game *g) { return g->m_camera; }

    static qub::Array<Thing *> &Things(Wave *w) { return w->m_things; }
    static qub::Array<double> &Cooldowns(Wave *w) { return w->m_cooldowns; }
    static double Time(Wave *w) { return w->m_time; }
    static int Kind(Wave *w) { return w->m_kind; }

    static Game *RunningGame(Hud *h) { return h->m_game; }
    static qub::Array<qub::Text *> &Lines(Hud *h) { return h->m_lines; }
    static qub::Array<qub::Text *> &Scores(Hud *h) { return h->m_scores; }
    static int Screen(Hud *h) { return h->m_screen; }
    static int HighScore(Hud *h) { return h->m_highscore; }
    static qub::Camera *HudCamera(Hud *h) { return h->m_camera; }
};
