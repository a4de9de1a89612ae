// What the real game asks of SDL, SDL_mixer and GL, as the libraries see it
// (tests/calltrace/calltrace.c, loaded with LD_PRELOAD): start-up's SDL and
// audio parameters, and, in the build of the game on the scene's depth
// path, what that path is made of: a 16-bit depth buffer, the colour, depth
// and stencil clear, six vertices a tile, the tile shader's text. Its
// screens are then the flat game's, pixel for pixel, where both must draw
// the same: the title, and the ship and texts at the start of play.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/hash.h"
#include "e2eframes.h"
#include "gameprocess.h"
#include "gpu/shadertext.h"
#include "scene.h"
#include "screen.h"

using namespace qub::test;
using qub::tools::Shot;

namespace
{

struct GameRun
{
    std::vector<std::string> trace;
    Shot title, play;
    int status = -1;
    std::string err;
};

// The title for a second, fire, the first frames of play, the close.
GameRun Play(char const *binary, std::string const &name)
{
    GameRun run;
    std::string trace = std::string(QUB_BINARY_DIR) + "calltrace-" + name + ".txt";
    unlink(trace.c_str());
    Launch launch;
    launch.env = PreloadEnv(QUB_CALLTRACE_LIBRARY);
    launch.env.push_back("QUB_CALL_TRACE=" + trace);
    // SDL's audio starts without a sound card, so the mixer is asked too.
    launch.env.push_back("SDL_AUDIODRIVER=dummy");
    GameProcess game(binary, launch);
    if (!game.WaitForWindow())
    {
        ADD_FAILURE() << name << ": no window\n" << game.Stderr();
        return run;
    }
    GameProcess::Sleep(1.0);
    EXPECT_TRUE(SaveScreen(game, (name + "-title").c_str(), run.title));
    game.Tap("space");
    // Before the first pickup (2 s) and the first enemies (4.8 s).
    GameProcess::Sleep(0.7);
    EXPECT_TRUE(SaveScreen(game, (name + "-play").c_str(), run.play));
    run.status = game.Close();
    run.err = game.Stderr();
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);)
        run.trace.push_back(line);
    return run;
}

std::vector<std::string> Starting(std::vector<std::string> const &trace, std::string const &prefix)
{
    std::vector<std::string> out;
    for (std::string const &line : trace)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

std::string Attribute(int attr, int value)
{
    return "SDL_GL_SetAttribute " + std::to_string(attr) + " " + std::to_string(value);
}

// The trace's line for a stage text as a driver of GLSL 1.30 or later gets
// it from the shader builder.
std::string StageLine(char const *source, char const *section, bool vertex)
{
    qub::ShaderText text(source);
    char const *stage = text.Find(section);
    std::vector<char> patched(qub::ShaderText::PatchedSize(stage));
    qub::ShaderText::Patch(patched.data(), patched.size(), stage, vertex, 130);
    char buf[64];
    snprintf(buf, sizeof buf, "glShaderSource %zu 0x%08x", strlen(patched.data()), qub::Crc32(patched.data()));
    return buf;
}

// The pixels both paths must draw alike: those of sprites and texts, which
// are bright where the stars (at most 60 %) are not.
int BrightDifferences(Shot const &a, Shot const &b)
{
    int n = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if ((Bright(a.At(x, y)) || Bright(b.At(x, y))) && a.At(x, y) != b.At(x, y))
                ++n;
    return n;
}

void ExpectStartUp(GameRun const &run, int depth_size, char const *name)
{
    static_assert((SDL_INIT_AUDIO | SDL_INIT_VIDEO) == 0x30);
    static_assert(AUDIO_S16LSB == 0x8010);
    std::vector<std::string> inits = Starting(run.trace, "SDL_Init ");
    ASSERT_FALSE(inits.empty()) << name;
    EXPECT_EQ(inits[0], "SDL_Init 0x30") << name;
    EXPECT_EQ(Starting(run.trace, "SDL_GL_SetAttribute "),
              (std::vector<std::string>{Attribute(SDL_GL_DOUBLEBUFFER, 1), Attribute(SDL_GL_DEPTH_SIZE, depth_size)}))
        << name;
    static_assert(SDL_OPENGL == 0x2);
    EXPECT_EQ(Starting(run.trace, "SDL_SetVideoMode "), (std::vector<std::string>{"SDL_SetVideoMode 640 480 0 0x2"}))
        << name;
    EXPECT_EQ(Starting(run.trace, "Mix_OpenAudio "),
              (std::vector<std::string>{"Mix_OpenAudio 22050 0x8010 2 1024"}))
        << name;
}

} // namespace

TEST(DepthGameTest, DrawsTheDepthPathAndTheFlatGamesPixels)
{
    GameRun depth = Play(QUB_DEPTH_GAME_BINARY, "depth-game");
    GameRun flat = Play(QUB_GAME_BINARY, "flat-game");
    for (GameRun const *run : {&depth, &flat})
    {
        EXPECT_EQ(run->status, 0) << run->err;
        EXPECT_EQ(run->err.find("assertion at"), std::string::npos) << run->err;
        EXPECT_NE(run->err.find("frames required to quit\n"), std::string::npos) << run->err;
    }
    ASSERT_FALSE(depth.trace.empty()) << "no trace: " << depth.err;
    ExpectStartUp(depth, 16, "depth");
    ExpectStartUp(flat, 0, "flat");

    // A depth buffer of at least the 16 bits asked for, cleared with colour
    // and stencil every frame.
    std::vector<std::string> bits = Starting(depth.trace, "depth bits ");
    ASSERT_EQ(bits.size(), 1u);
    EXPECT_GE(atoi(bits[0].c_str() + strlen("depth bits ")), 16) << bits[0];
    EXPECT_EQ(Starting(depth.trace, "glClear "), (std::vector<std::string>{"glClear 0x4500"}));
    EXPECT_EQ(Starting(flat.trace, "glClear "), (std::vector<std::string>{"glClear 0x4000"}));

    // Triangles only, six vertices a tile (the effects' quads are six too).
    std::vector<std::string> draws = Starting(depth.trace, "glDrawArrays ");
    EXPECT_FALSE(draws.empty());
    for (std::string const &d : draws)
    {
        unsigned mode = 0;
        int count = 0;
        ASSERT_EQ(sscanf(d.c_str(), "glDrawArrays %u %d", &mode, &count), 2) << d;
        EXPECT_EQ(mode, (unsigned)GL_TRIANGLES) << d;
        EXPECT_EQ(count % 6, 0) << d;
    }
    EXPECT_EQ(Starting(depth.trace, "glDrawElements "), std::vector<std::string>{});

    // The tile shader as the engine's text gives it.
    std::vector<std::string> sources = Starting(depth.trace, "glShaderSource ");
    for (auto [section, vertex] : {std::pair{"vert.glsl", true}, std::pair{"frag.glsl", false}})
    {
        std::string want = StageLine(qub::Scene::TileShaderSource(), section, vertex);
        EXPECT_NE(std::find(sources.begin(), sources.end(), want), sources.end())
            << section << ": " << want << " not among what the driver got";
    }

    ASSERT_EQ(depth.title.rgba.size(), flat.title.rgba.size());
    EXPECT_TRUE(depth.title.rgba == flat.title.rgba) << "the title screens differ";
    EXPECT_GT(CountIf(depth.title, TextLine(30.0f, 9), White), 100) << "BREVANDOR";
    EXPECT_EQ(BrightDifferences(depth.play, flat.play), 0) << "the ship or the texts differ";
    EXPECT_NEAR(ShipX(depth.play), Px(0.0f), 12.0) << "the ship at the bottom centre";
}
