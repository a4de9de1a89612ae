// Sharing of expensive entities by name (tile sets by image path, fonts by
// font path). Every user takes its reference through the dictionary and
// gives it back through it; the slot empties when the last use is given
// back, and the ticker then destroys the entity as usual.
//
// A slot's name is not stored: it is the entity's GetName() without its
// leading "<tag>" and blanks, compared without regard to ASCII case.
//
// No lock: dictionaries are used from entity constructors, destructors and
// ticks, which the ticker runs on one thread at a time.
#pragma once

#include "base/array.h"

namespace qub
{

class Entity;

class Dict
{
public:
    Dict() = default;
    // Logs "still %i entities in dict" for slots never given back; does not
    // touch the entities.
    ~Dict();

    // The slot of a live entity of that name, with a reference taken for
    // the caller; otherwise an empty slot (the first empty one, or a new
    // one) for the caller to fill with SetEntity. The walk stops at the
    // first empty slot, so a name stored after it is not found there.
    int MakeSlot(char const *name);
    // Null for an empty slot.
    Entity *GetEntity(int id);
    // Takes a reference on entity (for a new entity, the ticker's
    // autorelease one) and stores it, overwriting the slot.
    void SetEntity(int id, Entity *entity);
    // Gives back one use; empties the slot with the last one.
    void RemoveSlot(int id);
    // The same for the lowest slot holding entity; logs an error and
    // changes nothing when no slot holds it.
    void RemoveSlot(Entity *entity);

    int SlotCount() const { return m_entities.Count(); }
    int UsedSlotCount() const { return m_slotcount; }

    // The slot name of an entity name: "<tileset> data/a.png" -> "data/a.png".
    static char const *SlotName(char const *entityname);

private:
    Entity *&Slot(int id);

    Array<Entity *> m_entities;
    int m_slotcount = 0;
};

// The two process-wide dictionaries, built before main in the fixed start-up
// order (tile sets first, fonts after the ticker and the profiler) and torn
// down in reverse. Tile sets are keyed by image path ("data/tiles.png"),
// fonts by font path ("data/font.png").
extern Dict g_tileset_dict;
extern Dict g_font_dict;

} // namespace qub
