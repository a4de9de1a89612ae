// Hud: the screens of the program (title, play, dying, game over), the
// camera everything is seen through, the title and message lines, and the
// score and high-score lines. It creates the Game when fire is pressed on
// the title screen and releases it when fire is pressed on the game-over
// screen. The only menu input is a fresh press of fire (a pad's A and Start
// count as fire).
//
// Lives from start-up to shutdown on its autorelease reference; nobody
// references it. Threads: constructed on the main thread before the loop
// starts; game ticks and the destructor on the game thread; the draw tick
// (clear colour only) on the main thread.
#pragma once

#include "base/array.h"
#include "controls.h"
#include "worldentity.h"

namespace qub
{
class Camera;
class Controller;
class Entity;
class Text;
class Timer;
} // namespace qub

class Game;

class Hud : public qub::WorldEntity
{
public:
    enum Screen
    {
        ScreenReset = -1, // title lines go up on the next tick
        ScreenTitle = 0,
        ScreenPlaying = 1,
        ScreenDying = 2,  // the ship is gone; waiting a second
        ScreenGameOver = 4,
    };

    Hud();
    ~Hud() override;

    void TickGame(float seconds) override;
    void TickDraw(float seconds) override;

private:
    friend struct GameTestAccess;

    qub::Controller *m_controller;
    qub::Camera *m_camera;
    Game *m_game;
    // Seven centred message lines; line 3 is never filled.
    qub::Array<qub::Text *> m_lines;
    // Score (left) and high score (right) at the top of the screen.
    qub::Array<qub::Text *> m_scores;
    qub::Timer *m_timer;
    // The sprite sheet, held from the first game on (one dictionary use).
    qub::Entity *m_sheet = nullptr;
    // Best score since the program started; never stored.
    int m_highscore;
    int m_screen;
    // The first pad, on fire too; the controls line names it while a pad
    // answers.
    PadBinder m_pads{PadBinder::UseMenu};
    bool m_padshown = false;
};
