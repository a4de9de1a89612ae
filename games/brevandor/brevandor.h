// The game's root entity: created once by main, never referenced, lives
// until shutdown.
#pragma once

#include "entity.h"

class Brevandor : public qub::Entity
{
public:
    Brevandor();
    ~Brevandor() override;

    void TickGame(float seconds) override;
    void TickDraw(float seconds) override;
};
