#include "gpu/lazyframe.h"

#include <cstdlib>
#include <cstring>

#include "base/array.h"
#include "gpu/gl.h"

namespace qub
{

namespace
{

struct Item
{
    int m_offset;
    int m_size;
    bool m_keyed; // false: never repeats
    LazyFrame::PlayFn m_play;
    void *m_owner;
    int m_index;
};

struct Record
{
    Array<unsigned char> m_keys;
    Array<Item> m_items;

    void Clear()
    {
        m_keys.Clear();
        m_items.Clear();
    }
};

struct LazyData
{
    bool m_enabled = false;
    bool m_inframe = false;
    // The frame on screen, and the one being drawn.
    Record m_records[2];
    int m_shown = 0;
    // The frame on screen was made of offered work only.
    bool m_shownpure = false;
    bool m_damaged = false;
    int m_skipped = 0;
    // Still repeating the frame on screen, items [m_played, count) held.
    bool m_holding = false;
    int m_played = 0;
    // The door's call count at Begin, and how many of the calls since were
    // the offered work's own.
    unsigned long long m_beginserial = 0;
    unsigned long long m_own = 0;
    // The count at the last End (plus the finish), to see calls between
    // frames.
    unsigned long long m_endserial = 0;
};

LazyData g_lazy;

Record &Current() { return g_lazy.m_records[1 - g_lazy.m_shown]; }
Record &Shown() { return g_lazy.m_records[g_lazy.m_shown]; }

// Nothing but offered work reached the GL in this frame so far.
bool Pure() { return Gl::Serial() == g_lazy.m_beginserial + g_lazy.m_own; }

void PlayItem(Item const &item)
{
    unsigned long long before = Gl::Serial();
    item.m_play(item.m_owner, item.m_index);
    g_lazy.m_own += Gl::Serial() - before;
}

// Stops holding: what was held goes to the GL, in order.
void PlayHeld()
{
    Gl::SetPending(nullptr);
    g_lazy.m_holding = false;
    Record &cur = Current();
    while (g_lazy.m_played < cur.m_items.Count())
        PlayItem(cur.m_items[g_lazy.m_played++]);
}

bool SameAsShown(int i)
{
    Record const &cur = Current(), &shown = Shown();
    if (i >= shown.m_items.Count())
        return false;
    Item const &a = cur.m_items[i], &b = shown.m_items[i];
    return a.m_keyed && b.m_keyed && a.m_size == b.m_size &&
           !memcmp(cur.m_keys.Data() + a.m_offset, shown.m_keys.Data() + b.m_offset, (size_t)a.m_size);
}

void Add(Item item, bool hold)
{
    Record &cur = Current();
    cur.m_items.Push(item);
    int i = cur.m_items.Count() - 1;
    if (hold && g_lazy.m_holding && Pure() && SameAsShown(i))
    {
        Gl::SetPending(PlayHeld);
        return;
    }
    PlayHeld();
}

} // namespace

void LazyFrame::Enable(bool on)
{
    g_lazy.m_enabled = on;
    Reset();
}

bool LazyFrame::Enabled() { return g_lazy.m_enabled; }

bool LazyFrame::EveryFrameAsked()
{
    char const *v = getenv("QUB_DRAW_EVERY_FRAME");
    return v && *v && strcmp(v, "0") != 0;
}

void LazyFrame::Begin()
{
    LazyData &z = g_lazy;
    if (!z.m_enabled)
        return;
    z.m_inframe = true;
    Current().Clear();
    z.m_played = 0;
    z.m_own = 0;
    z.m_beginserial = Gl::Serial();
    z.m_holding = z.m_shownpure && !z.m_damaged && z.m_skipped < kMaxSkipped && z.m_beginserial == z.m_endserial;
    z.m_damaged = false;
}

void LazyFrame::Offer(Bytes const *key, int pieces, PlayFn play, void *owner, int index)
{
    // A frame that reached the GL by other ways is never repeated by
    // skipping, nor is the next one: its key would be copied for nothing
    // (in play, every frame's vertex data).
    if (!g_lazy.m_inframe || !Pure())
    {
        Play(play, owner, index);
        return;
    }
    Record &cur = Current();
    int offset = cur.m_keys.Count();
    int size = 0;
    for (int p = 0; p < pieces; ++p)
        size += key[p].m_size;
    if (offset + size > cur.m_keys.Reserved())
        cur.m_keys.Reserve(2 * (offset + size));
    cur.m_keys.Resize(offset + size);
    for (int p = 0, at = offset; p < pieces; at += key[p++].m_size)
        if (key[p].m_size)
            memcpy(cur.m_keys.Data() + at, key[p].m_data, (size_t)key[p].m_size);
    Add(Item{offset, cur.m_keys.Count() - offset, true, play, owner, index}, true);
}

void LazyFrame::Play(PlayFn play, void *owner, int index)
{
    if (!g_lazy.m_inframe)
    {
        play(owner, index);
        return;
    }
    Add(Item{Current().m_keys.Count(), 0, false, play, owner, index}, false);
}

bool LazyFrame::End()
{
    LazyData &z = g_lazy;
    if (!z.m_inframe)
        return false;
    z.m_inframe = false;
    if (z.m_holding && Pure() && Current().m_items.Count() == Shown().m_items.Count())
    {
        // The frame on screen stays, and its record with it.
        Gl::SetPending(nullptr);
        z.m_holding = false;
        ++z.m_skipped;
        z.m_endserial = Gl::Serial();
        return true;
    }
    PlayHeld();
    z.m_shownpure = Pure();
    z.m_shown = 1 - z.m_shown;
    z.m_skipped = 0;
    z.m_endserial = Gl::Serial();
    return false;
}

void LazyFrame::Damage() { g_lazy.m_damaged = true; }

void LazyFrame::Reset()
{
    LazyData &z = g_lazy;
    Gl::SetPending(nullptr);
    z.m_inframe = false;
    z.m_holding = false;
    z.m_shownpure = false;
    z.m_skipped = 0;
    z.m_records[0].Clear();
    z.m_records[1].Clear();
}

void LazyFrame::Finish()
{
    QUB_GL(Finish);
    g_lazy.m_endserial = Gl::Serial();
}

int LazyFrame::Skipped() { return g_lazy.m_skipped; }

} // namespace qub
