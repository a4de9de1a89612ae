// Brevandor: the game's root entity. Start-up creates it once; its only
// work is to create the Hud, which runs everything else. Neither is
// referenced by anyone: both live until Ticker::Shutdown.
//
// Threads: constructed on the main thread before the main loop.
#pragma once

#include "scene.h"
#include "worldentity.h"

class Brevandor : public qub::WorldEntity
{
public:
    Brevandor();

    // How the game's scene layers its sprites, and so whether its window
    // has a depth buffer.
    static constexpr qub::SceneMode kSceneMode = qub::SceneMode::Flat;
};
