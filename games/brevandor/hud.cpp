#include "hud.h"

#include "base/string.h"
#include "camera.h"
#include "controls.h"
#include "dict.h"
#include "game.h"
#include "gpu/renderer.h"
#include "input/controller.h"
#include "scene.h"
#include "text.h"
#include "ticker.h"
#include "timer.h"

using namespace qub;

namespace
{

constexpr float kTextDepth = 50.0f;
constexpr float kGameOverDelay = 1.0f; // seconds from death to "GAME OVER"
// The score lines' baseline below the top edge, and their ends' distance
// from the side edges.
constexpr float kScoreDrop = 20.0f;
constexpr float kScoreInset = 5.0f;

// The seven message lines, top to bottom, by what the title screen shows
// there; the game-over screen uses two of them.
enum MessageLine
{
    LineTitle,
    LineCentre,
    LineDedication,
    LineEmpty, // left empty on every screen
    LineHint,
    LinePrompt,
    LineControls,
};

float const kLineY[] = {30.0f, 0.0f, -23.5f, -46.5f, -70.0f, -90.0f, -110.0f};
static_assert(sizeof(kLineY) / sizeof(*kLineY) == LineControls + 1, "one height a line");

struct ScreenLine
{
    MessageLine line;
    char const *text;
};

// LineControls is set apart: it names a pad while one answers.
ScreenLine const kTitleLines[] = {
    {LineTitle, "BREVANDOR"},
    {LineCentre, "a game by Tembrowicks"},
    {LineDedication, "for Frovinkale 28"},
    {LineHint, "you only get one shot! () to reload"},
    {LinePrompt, "press fire to play"},
};

ScreenLine const kGameOverLines[] = {
    {LineCentre, "GAME OVER"},
    {LineHint, "press fire"},
};

// The controls line, without and with a pad.
char const *const kControls[] = {"move: W A S D   fire: Space", "move: WASD/stick   fire: Space/pad A"};

} // namespace

Hud::Hud() : m_game(nullptr)
{
    m_timer = new Timer();
    m_highscore = 0;
    m_screen = ScreenReset;

    // Not referenced: it lives on its autorelease reference until shutdown.
    m_controller = new Controller("Menu");
    for (char const *key : kFireKeys)
        m_controller->GetKey(SlotFire).Bind("Keyboard", key);

    vec2 half = SCREEN_SIZE * 0.5f;
    m_camera = new Camera();
    m_camera->SetView(mat4::identity);
    m_camera->SetProjection(mat4::ortho(-half.x, half.x, -half.y, half.y, -100.0f, 100.0f));
    Ticker::Ref(m_camera);
    g_scene->PushCamera(m_camera);

    for (float y : kLineY)
    {
        Text *line = new Text(String(""));
        line->SetPos(vec3(0.0f, y, kTextDepth));
        line->SetAlign(TextAlign::Center);
        m_lines.Push(line);
    }
    for (Text *line : m_lines)
        Ticker::Ref(line);

    Text *score = new Text(String(""));
    score->SetPos(vec3(-(half.x - kScoreInset), half.y - kScoreDrop, kTextDepth));
    m_scores.Push(score);
    Text *high = new Text(String(""));
    high->SetPos(vec3(half.x - kScoreInset, half.y - kScoreDrop, kTextDepth));
    high->SetAlign(TextAlign::Right);
    m_scores.Push(high);
    for (Text *line : m_scores)
        Ticker::Ref(line);
}

Hud::~Hud()
{
    if (m_game)
        Ticker::Unref(m_game);
    for (Text *line : m_lines)
        Ticker::Unref(line);
    for (Text *line : m_scores)
        Ticker::Unref(line);
    g_scene->PopCamera(m_camera);
    Ticker::Unref(m_camera);
    if (m_sheet)
        g_tileset_dict.RemoveSlot(m_sheet);
    delete m_timer;
}

void Hud::TickGame(float seconds)
{
    // A fresh press only: the press that leaves one screen never also acts
    // on the next.
    bool fire = m_controller->GetKey(SlotFire).WasPressed();
    bool pad = m_pads.Update(m_controller);

    switch (m_screen)
    {
    case ScreenReset:
        for (auto const &l : kTitleLines)
            m_lines[l.line]->SetText(l.text);
        m_lines[LineControls]->SetText(kControls[pad]);
        m_padshown = pad;
        m_screen = ScreenTitle;
        break;
    case ScreenTitle:
        if (pad != m_padshown)
        {
            m_lines[LineControls]->SetText(kControls[pad]);
            m_padshown = pad;
        }
        if (fire)
        {
            for (Text *line : m_lines)
                line->SetText("");
            m_game = new Game();
            Ticker::Ref(m_game);
            // One use of the sheet for the whole run, so that it stays in
            // the dictionary for the next game.
            if (!m_sheet)
                m_sheet = g_tileset_dict.GetEntity(g_tileset_dict.MakeSlot(kSheetPath));
            m_screen = ScreenPlaying;
        }
        break;
    case ScreenPlaying:
        if (m_game->IsPlayerDead())
        {
            (void)m_timer->Get();
            m_screen = ScreenDying;
        }
        break;
    case ScreenDying:
        if (m_timer->Poll() > kGameOverDelay)
        {
            for (ScreenLine const &l : kGameOverLines)
                m_lines[l.line]->SetText(l.text);
            m_screen = ScreenGameOver;
        }
        break;
    case ScreenGameOver:
        if (fire)
        {
            Ticker::Unref(m_game);
            m_game = nullptr;
            m_screen = ScreenReset;
        }
        break;
    }

    // The game keeps scoring after the ship is gone; that counts too.
    if (m_game && m_game->Score() > m_highscore)
        m_highscore = m_game->Score();

    m_scores[0]->SetText(String::Printf("SCORE %08d", m_game ? m_game->Score() : 0).C());
    m_scores[1]->SetText(String::Printf("HIGH %08d", m_highscore).C());

    WorldEntity::TickGame(seconds);
}

void Hud::TickDraw(float seconds)
{
    WorldEntity::TickDraw(seconds);
    g_renderer->SetClearColor(vec4(0.0f, 0.0f, 0.0f, 1.0f));
}
