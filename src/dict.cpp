/*
 * Shares entities through numbered slots that hold plain pointers, while the use counts live in
 * the entities. MakeSlot finds or opens a slot, SetEntity fills an empty one, and RemoveSlot gives
 * a use back. MakeSlot counts a slot as used when it hands it out, so the caller must fill it
 * before the next MakeSlot, which would otherwise hand out and count the same slot again.
 */
#include "dict.h"

#include "base/assert.h"
#include "entity.h"
#include "log.h"
#include "statics.h"
#include "ticker.h"

namespace qub
{

Dict g_tileset_dict QUB_STATIC_INIT(QUB_INIT_TILESET_DICT);
Dict g_font_dict QUB_STATIC_INIT(QUB_INIT_FONT_DICT);

namespace
{

char Lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

bool SameNameIgnoringCase(char const *a, char const *b)
{
    for (; *a && *b; ++a, ++b)
        if (Lower(*a) != Lower(*b))
            return false;
    // Both names must end together: "ab" against "abc" stops at 0 and 'c' and differs.
    return *a == *b;
}

} // namespace

Dict::~Dict()
{
    if (m_slotcount)
        Log::Error("still %i entities in dict\n", m_slotcount);
}

char const *Dict::SlotName(char const *name)
{
    if (*name != '<')
        return name;
    // A tag without its '>' runs to the end of the name and gives an empty slot name.
    while (*name && *name != '>')
        ++name;
    while (*name == '>')
        ++name;
    while (*name == ' ' || *name == '\t')
        ++name;
    return name;
}

Entity *&Dict::Slot(int id)
{
    // The array lets index 0 of an empty array through; a dict has no
    // slot 0 then.
    QUB_ASSERT(m_entities.Count() > 0);
    return m_entities[id];
}

int Dict::MakeSlot(char const *name)
{
    QUB_ASSERT(name);
    int n = 0;
    for (; n < m_entities.Count(); ++n)
    {
        Entity *e = m_entities[n];
        if (!e)
            break;
        if (SameNameIgnoringCase(name, SlotName(e->GetName())))
        {
            // A hit already carries the caller's reference; calling SetEntity on it as well would
            // take a second one.
            Ticker::Ref(e);
            return n;
        }
    }
    if (n == m_entities.Count())
        m_entities.Push(nullptr);
    ++m_slotcount;
    return n;
}

Entity *Dict::GetEntity(int id) { return Slot(id); }

void Dict::SetEntity(int id, Entity *entity)
{
    Entity *&slot = Slot(id);
    Ticker::Ref(entity);
    slot = entity;
}

void Dict::RemoveSlot(int id)
{
    Entity *&slot = Slot(id);
    // The pointer has to go with the last reference, because MakeSlot calls GetName on whatever a
    // slot still holds.
    if (Ticker::Unref(slot) == 0)
    {
        slot = nullptr;
        --m_slotcount;
    }
}

void Dict::RemoveSlot(Entity *entity)
{
    QUB_ASSERT(entity);
    for (int n = 0; n < m_entities.Count(); ++n)
        if (m_entities[n] == entity)
        {
            RemoveSlot(n);
            return;
        }
    Log::Error("removing unregistered entity %p (%s)\n", (void *)entity, entity->GetName());
}

} // namespace qub
