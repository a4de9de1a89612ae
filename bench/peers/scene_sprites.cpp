// The engine's side of the peer comparison: N moving sprites of the peer
// sheet through the scene, in a 640 x 480 window opened as the game opens
// it (windowsystem.h: OpenGL, double-buffered, 16-bit depth requested), frames
// turned by the real loop (Ticker::TickFrame on two threads, then the
// swap) without pacing. The sprites are one entity: it moves them in its
// game tick and queues them with AddTile in its draw tick, through a
// camera in window pixels (y upwards, so the sheet's rows go top down).
//
// --flat draws through the scene's flat 2D path: a window without a depth
// buffer, 4-vertex quads layered by z.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "camera.h"
#include "entity.h"
#include "gpu/framecapture.h"
#include "gpu/gl.h"
#include "gpu/renderer.h"
#include "image/pngwriter.h"
#include "peerrun.h"
#include "ppm.h"
#include "scene.h"
#include "sheet.h"
#include "swarm.h"
#include "ticker.h"
#include "tileset.h"
#include "video.h"
#include "windowsystem.h"

using namespace qub;
using namespace qub::peers;

namespace
{

// Before any entity exists, so that a failure can simply return.
// Empty when the file cannot be written.
std::string WriteSheet()
{
    std::vector<uint8_t> rgba = MakeSheet();
    char const *tmp = getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/qub-peer-sheet-XXXXXX.png";
    // The tile set loads images by path only: the sheet goes through a
    // temporary PNG.
    int fd = mkstemps(path.data(), 4);
    bool ok = fd >= 0 && close(fd) == 0
              && WritePng(path.c_str(), rgba.data(), ivec2(kSheetWidth, kSheetHeight));
    if (ok)
        return path;
    fprintf(stderr, "scene_sprites: cannot write the sheet to %s\n", path.c_str());
    if (fd >= 0)
        unlink(path.c_str());
    return std::string();
}

// The file goes once decoded, which the tile set does as it is made.
TileSet *LoadSheet(std::string const &path)
{
    TileSet *ts = new TileSet(path.c_str());
    unlink(path.c_str());
    for (int i = 0; i < kSheetFrames; ++i)
        ts->AddTile(ibox2(kSpriteSize * i, 0, kSpriteSize * (i + 1), kSpriteSize));
    return ts;
}

class Sprites : public Entity
{
public:
    // Ends the run from the game tick after the last frame's, as the game
    // ends its own.
    Sprites(TileSet *ts, Camera *camera, int count, int frames)
      : m_tileset(ts), m_camera(camera), m_swarm(count), m_frames(frames)
    {
        Ticker::Ref(ts);
    }
    ~Sprites() override { Ticker::Unref(m_tileset); }

    char const *GetName() override { return "<peer sprites>"; }

    void TickGame(float seconds) override
    {
        Entity::TickGame(seconds);
        if (m_swarm.Steps() < m_frames)
            m_swarm.Move();
        else if (!m_done)
        {
            m_done = true;
            g_scene->PopCamera(m_camera);
            Ticker::Shutdown();
        }
    }

    void TickDraw(float seconds) override
    {
        Entity::TickDraw(seconds);
        if (m_done)
            return;
        int n = m_swarm.Count();
        for (int i = 0; i < n; ++i)
        {
            // Window pixels, y upwards: the sprite's bottom-left corner.
            vec3 pos((float)m_swarm.X(i), (float)(kWindowHeight - kSpriteSize - m_swarm.Y(i)), 0.0f);
            g_scene->AddTile(m_tileset, m_swarm.Frame(i), pos, vec2(1, 1));
        }
    }

private:
    TileSet *m_tileset;
    Camera *m_camera;
    Swarm m_swarm;
    int m_frames;
    bool m_done = false;
};

bool Dump(char const *path)
{
    FrameCapture frame = FrameCapture::Read(ivec2(kWindowWidth, kWindowHeight));
    std::vector<uint8_t> rgb((size_t)kWindowWidth * kWindowHeight * 3);
    for (size_t i = 0; i < (size_t)kWindowWidth * kWindowHeight; ++i)
        for (size_t c = 0; c < 3; ++c)
            rgb[3 * i + c] = frame.Data()[4 * i + c];
    return WritePpm(path, kWindowWidth, kWindowHeight, rgb.data());
}

} // namespace

int main(int argc, char **argv)
{
    RunArgs args;
    if (!ParseArgs(argc, argv, kTakesFlat, &args))
        return 2;
    std::string sheet_path = WriteSheet();
    if (sheet_path.empty())
        return 1;

    // The window's own Error line says why it failed.
    if (!WindowSystem::Open(ivec2(kWindowWidth, kWindowHeight), !args.m_flat, false))
    {
        unlink(sheet_path.c_str());
        return 1;
    }
    WindowSystem::SetCaption("scene_sprites");
    GLint depth_bits = -1;
    glGetIntegerv(GL_DEPTH_BITS, &depth_bits);

    Ticker::Setup(0.0f);
    Video::Setup(WindowSystem::ViewportSize(), args.m_flat ? SceneMode::Flat : SceneMode::Depth);
    g_renderer->SetClearColor(vec4(0, 0, 0, 1));

    TileSet *sheet = LoadSheet(sheet_path);
    // The scene's own camera looks at the world from above and behind;
    // sprites need the window's pixels.
    Camera *camera = new Camera();
    camera->SetView(mat4::identity);
    camera->SetProjection(mat4::ortho(0.0f, (float)kWindowWidth, 0.0f, (float)kWindowHeight, -1000.0f, 1000.0f));
    g_scene->PushCamera(camera);
    new Sprites(sheet, camera, args.m_count, args.TotalFrames());

    std::vector<double> times;
    bool dumped = true;
    for (int k = 1; !Ticker::Finished(); ++k)
    {
        Clock::time_point t0 = Clock::now();
        WindowSystem::PumpEvents();
        Ticker::TickFrame();
        if (args.Dumped(k))
            dumped = Dump(args.m_dump.c_str());
        WindowSystem::Present();
        if (args.Timed(k))
            times.push_back(Ms(t0, Clock::now()));
    }

    PrintResult("scene_sprites", args, times, depth_bits, WindowSystem::DriverName(),
                (char const *)glGetString(GL_RENDERER));
    WindowSystem::Close();
    return dumped ? 0 : 1;
}
