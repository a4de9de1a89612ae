// An entity with a place in the world. What the velocity means is up to the
// subclass; the ticker reads neither field.
#pragma once

#include "entity.h"
#include "math/vector.h"

namespace qub
{

class WorldEntity : public Entity
{
public:
    WorldEntity();
    char const *GetName() override;

    vec3 m_position;
    vec3 m_velocity;
};

} // namespace qub
