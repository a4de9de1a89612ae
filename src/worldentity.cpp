/*
 * Zeroes position and velocity, and gives subclasses without their own GetName one shared name.
 */
#include "worldentity.h"

namespace qub
{

WorldEntity::WorldEntity() : m_position(vec3::zero), m_velocity(vec3::zero) {}

char const *WorldEntity::GetName() { return "<worldentity>"; }

} // namespace qub
