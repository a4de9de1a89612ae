/*
 * Draws a string with one Print call per draw tick, using a font shared through a dictionary slot
 * that is taken on construction and given back on destruction.
 */
#include "text.h"

#include "dict.h"
#include "font.h"

namespace qub
{

Text::Text(String text, char const *font) : m_text(text)
{
    if (!font)
        font = Font::kDefaultPath;
    m_font = g_font_dict.MakeSlot(font);
    // Another text may have filled this slot already; its font is then reused.
    if (!g_font_dict.GetEntity(m_font))
        g_font_dict.SetEntity(m_font, new Font(font));
    m_pos = vec3::zero;
    m_align = TextAlign::Left;
    m_drawgroup = DRAWGROUP_HUD;
}

Text::~Text() { g_font_dict.RemoveSlot(m_font); }

int Text::Offset(TextAlign align, int n, int w)
{
    switch (align)
    {
    case TextAlign::Right:
        return -(n * w);
    case TextAlign::Center:
        // Three glyphs 5 wide: 15 / 2 is 7, so the text starts 7 left.
        return -((n * w) / 2);
    default:
        return 0;
    }
}

void Text::TickDraw(float seconds)
{
    Entity::TickDraw(seconds);
    int n = m_text.Count();
    if (!n)
        return;
    Font *font = static_cast<Font *>(g_font_dict.GetEntity(m_font));
    float d = (float)Offset(m_align, n, font->GetGlyphSize().x);
    font->Print(vec3(m_pos.x + d, m_pos.y, m_pos.z), m_text.C(), vec2(1.0f, 1.0f));
}

} // namespace qub
