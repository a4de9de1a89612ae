// The checked-in pictures, read by the engine's own PNG codec: what the
// game and the font rely on (sizes, where the tiles are, transparency).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/pngimagedata.h"
#include "logcapture.h"

using namespace qub;

namespace
{

struct Rgba
{
    uint8_t r, g, b, a;
};

class Picture
{
public:
    explicit Picture(std::string const &path)
    {
        qub::test::LogCapture log;
        m_ok = m_data.OpenPath(path.c_str());
        m_lines = log.Lines();
    }

    bool Ok() const { return m_ok; }
    std::vector<std::string> const &Lines() const { return m_lines; }
    ivec2 Size() const { return m_data.m_size; }
    Rgba At(int x, int y)
    {
        uint8_t const *p = m_data.GetData() + (y * m_data.m_size.x + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    // Bounding box of the opaque pixels in the rectangle; empty (A == B)
    // when there are none.
    ibox2 Opaque(ibox2 r)
    {
        ibox2 box(r.B, r.A);
        for (int y = r.A.y; y < r.B.y; ++y)
            for (int x = r.A.x; x < r.B.x; ++x)
                if (At(x, y).a)
                {
                    box.A = ivec2(std::min(box.A.x, x), std::min(box.A.y, y));
                    box.B = ivec2(std::max(box.B.x, x + 1), std::max(box.B.y, y + 1));
                }
        return box.A.x < box.B.x ? box : ibox2();
    }

    bool SameRect(ibox2 a, ibox2 b)
    {
        for (int y = 0; y < a.B.y - a.A.y; ++y)
            for (int x = 0; x < a.B.x - a.A.x; ++x)
            {
                Rgba p = At(a.A.x + x, a.A.y + y), q = At(b.A.x + x, b.A.y + y);
                if (p.r != q.r || p.g != q.g || p.b != q.b || p.a != q.a)
                    return false;
            }
        return true;
    }

private:
    PngImageData m_data;
    bool m_ok = false;
    std::vector<std::string> m_lines;
};

// The tile table of the game: tile id -> left, top.
ivec2 const kTileAt[14] = {
    {0, 0}, {20, 0}, {40, 0}, {60, 0}, {0, 20}, {20, 20}, {40, 20},
    {60, 20}, {80, 20}, {100, 20}, {80, 0}, {100, 0}, {120, 0}, {140, 0},
};

ibox2 TileRect(int id) { return ibox2(kTileAt[id], kTileAt[id] + ivec2(20, 20)); }

} // namespace

TEST(ArtTest, SpriteSheetHoldsTheFourteenTiles)
{
    Picture sheet(QUB_SOURCE_DIR "games/brevandor/data/tiles.png");
    ASSERT_TRUE(sheet.Ok()) << (sheet.Lines().empty() ? "" : sheet.Lines()[0]);
    ASSERT_EQ(sheet.Size(), ivec2(160, 40));

    // Crisp edges: nothing half transparent for the alpha test to cut.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 160; ++x)
        {
            uint8_t a = sheet.At(x, y).a;
            ASSERT_TRUE(a == 0 || a == 255) << x << "," << y;
        }

    for (int id = 0; id < 14; ++id)
    {
        SCOPED_TRACE("tile " + std::to_string(id));
        ibox2 box = sheet.Opaque(TileRect(id));
        if (id == 4 || id == 9)
        {
            // Not used by the game.
            EXPECT_EQ(box.A, box.B);
            continue;
        }
        ASSERT_NE(box.A, box.B);
        // The game draws a tile 9 units left of and below the thing's
        // position (so its top is 11 above), and hit tests measure from
        // the position: sprites centre on the line between columns 8 and
        // 9, and near the one between rows 10 and 11.
        float cx = (box.A.x + box.B.x) / 2.0f - kTileAt[id].x;
        EXPECT_NEAR(cx, 9.0f, 0.5f);
        float cy = (box.A.y + box.B.y) / 2.0f - kTileAt[id].y;
        EXPECT_NEAR(cy, 11.0f, 2.0f);
    }

    // Animation frames and the ship's states are told apart.
    int const differ[][2] = {{0, 1}, {12, 13}, {0, 12}, {1, 13}, {2, 3}, {10, 11}, {6, 7}, {2, 10}};
    for (auto const &d : differ)
        EXPECT_FALSE(sheet.SameRect(TileRect(d[0]), TileRect(d[1]))) << d[0] << " and " << d[1];
}

TEST(ArtTest, FontHasEveryPrintableCharacterInItsCell)
{
    Picture font(QUB_SOURCE_DIR "src/data/font.png");
    ASSERT_TRUE(font.Ok()) << (font.Lines().empty() ? "" : font.Lines()[0]);
    ASSERT_EQ(font.Size(), ivec2(128, 128));

    for (int c = 0; c < 256; ++c)
    {
        SCOPED_TRACE("byte " + std::to_string(c));
        ibox2 cell(ivec2(c % 16 * 8, c / 16 * 8), ivec2(c % 16 * 8 + 8, c / 16 * 8 + 8));
        ibox2 ink = font.Opaque(cell);
        if (c == 0 || c == 32)
        {
            EXPECT_EQ(ink.A, ink.B);
            continue;
        }
        ASSERT_NE(ink.A, ink.B);
        if (c < 33 || c > 126)
            continue;
        // Printable glyphs: opaque white ink on transparent ground, so the
        // shader draws them as they are and discards the rest.
        for (int y = cell.A.y; y < cell.B.y; ++y)
            for (int x = cell.A.x; x < cell.B.x; ++x)
            {
                Rgba p = font.At(x, y);
                ASSERT_TRUE(p.a == 0 || (p.a == 255 && p.r == 255 && p.g == 255 && p.b == 255)) << x << "," << y;
            }
    }
}
