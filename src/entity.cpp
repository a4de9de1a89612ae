/*
 * Registers each entity with the ticker on construction and records in m_tickstate that a tick
 * reached its base, moving it from 1 to 2 or from 3 to 4.
 */
#include "entity.h"

#include "log.h"
#include "ticker.h"

namespace qub
{

Entity::Entity() { Ticker::Register(this); }

Entity::~Entity()
{
    if (!m_destroy)
        Log::Error("entity destructor called directly\n");
}

char const *Entity::GetName() { return "<entity>"; }

void Entity::InitGame() {}
void Entity::InitDraw() {}

void Entity::TickGame(float)
{
    // A second base call within one tick finds 2 here and is logged.
    if (m_tickstate != 1)
        Log::Error("invalid entity game tick\n");
    m_tickstate = 2;
}

void Entity::TickDraw(float)
{
    if (m_tickstate != 3)
        Log::Error("invalid entity draw tick\n");
    m_tickstate = 4;
}

void Entity::SetState(int state) { m_state = state; }

} // namespace qub
