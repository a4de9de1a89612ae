// The base of every object that takes part in a frame. The ticker calls
// TickGame on the game thread and TickDraw on the main thread. Every
// override calls the base operation once; the ticker logs a tick that never
// reached it. First is the rule, so an override builds on what its base did
// in this tick. Where the base is Entity's or WorldEntity's own, which only
// records that the tick got there, last is as right: the HUD does its work
// and then calls it. Entities are created with new and never deleted by
// their users: see Ticker::Ref / Ticker::Unref.
#pragma once

namespace qub
{

struct TickerImpl;

class Entity
{
    friend class Ticker;
    friend struct TickerImpl;

public:
    Entity();
    virtual char const *GetName();
    // Only the ticker deletes entities, on the game thread.
    virtual ~Entity();

    // Once, on the game thread, when the entity joins its tick lists.
    virtual void InitGame();
    // Never called by the ticker, and meant so: GPU objects are made in the
    // first draw tick that needs them instead. Kept for the slot order.
    virtual void InitDraw();
    virtual void TickGame(float seconds);
    virtual void TickDraw(float seconds);
    virtual void SetState(int state);

    int RefCount() const { return m_ref; }
    bool IsAutoreleased() const { return m_autorelease != 0; }
    bool IsScheduled() const { return m_destroy != 0; }
    int GameGroup() const { return m_gamegroup; }
    int DrawGroup() const { return m_drawgroup; }

    enum
    {
        GAMEGROUP_BEFORE = 0,
        GAMEGROUP_DEFAULT,
        GAMEGROUP_AFTER,
        GAMEGROUP_END = 5,
        DRAWGROUP_BEFORE = GAMEGROUP_END,
        DRAWGROUP_CAMERA = 7,
        DRAWGROUP_DEFAULT = 8,
        DRAWGROUP_HUD = 12,
        DRAWGROUP_END = 14,
    };

protected:
    int m_gamegroup = GAMEGROUP_DEFAULT;
    int m_drawgroup = DRAWGROUP_DEFAULT;
    // 0 idle, 1 game tick called, 2 game base reached, 3 draw tick called,
    // 4 draw base reached.
    int m_tickstate = 0;
    int m_state;
    int m_ref = 1;
    int m_autorelease = 1;
    int m_destroy = 0;
};

} // namespace qub
