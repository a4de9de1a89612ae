// A line of text at a position, printed with the shared font in every draw
// tick (draw group 12, over the ordinary entities). It queues tiles only;
// the scene draws them, a whole text in one batch.
//
// Threads: construction, setters and destruction on the game thread (or at
// start-up); a setter takes effect in the next draw pass. TickDraw on the
// main thread.
#pragma once

#include "base/string.h"
#include "entity.h"
#include "math/vector.h"

namespace qub
{

// Other values draw like Left.
enum class TextAlign : int
{
    Left = 0,   // starts at the position
    Right = 1,  // ends at the position
    Center = 2, // centred on it, rounded toward the position
};

class Text : public Entity
{
public:
    // font: the font's path; every text of the game uses the default.
    explicit Text(String text, char const *font = nullptr);
    // Gives the font back.
    ~Text() override;

    void TickDraw(float seconds) override;

    void SetText(char const *text) { m_text = text; }
    void SetPos(vec3 pos) { m_pos = pos; }
    void SetAlign(TextAlign align) { m_align = align; }

    String const &GetText() const { return m_text; }
    vec3 GetPos() const { return m_pos; }
    TextAlign GetAlign() const { return m_align; }

    // x offset of the first glyph from the position, for n glyphs of width
    // glyph_width.
    static int Offset(TextAlign align, int n, int glyph_width);

private:
    int m_font;
    TextAlign m_align;
    String m_text;
    vec3 m_pos;
};

} // namespace qub
