// SFML 2.5's side of the peer comparison: the peer sheet as one texture,
// N sprites as one sf::VertexArray of quads (four vertices a sprite)
// written anew every frame, drawn in one call with alpha blending, in a
// 640 x 480 sf::RenderWindow with vsync off (--depth: the same with a
// depth buffer in the window).
#include <SFML/Graphics.hpp>
#include <SFML/OpenGL.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "peerrun.h"
#include "ppm.h"
#include "sheet.h"
#include "swarm.h"

using namespace qub::peers;

namespace
{

void WriteQuads(Swarm const &swarm, sf::VertexArray &quads)
{
    float const s = (float)kSpriteSize;
    for (int i = 0; i < swarm.Count(); ++i)
    {
        float x = (float)swarm.X(i), y = (float)swarm.Y(i), u = (float)(swarm.Frame(i) * kSpriteSize);
        sf::Vertex *q = &quads[(size_t)i * 4];
        q[0] = sf::Vertex(sf::Vector2f(x, y), sf::Vector2f(u, 0.0f));
        q[1] = sf::Vertex(sf::Vector2f(x + s, y), sf::Vector2f(u + s, 0.0f));
        q[2] = sf::Vertex(sf::Vector2f(x + s, y + s), sf::Vector2f(u + s, s));
        q[3] = sf::Vertex(sf::Vector2f(x, y + s), sf::Vector2f(u, s));
    }
}

// The back buffer of the frame drawn last, before display().
bool Dump(char const *path)
{
    std::vector<uint8_t> up((size_t)kWindowWidth * kWindowHeight * 3), rgb(up.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWindowWidth, kWindowHeight, GL_RGB, GL_UNSIGNED_BYTE, up.data());
    size_t row = (size_t)kWindowWidth * 3;
    for (size_t y = 0; y < (size_t)kWindowHeight; ++y)
        std::copy_n(up.data() + ((size_t)kWindowHeight - 1 - y) * row, row, rgb.data() + y * row);
    return WritePpm(path, kWindowWidth, kWindowHeight, rgb.data());
}

} // namespace

int main(int argc, char **argv)
{
    RunArgs args;
    if (!ParseArgs(argc, argv, kTakesDepth, &args))
        return 2;

    // No depth or stencil buffer and no multisampling: SFML's defaults,
    // spelt out. --depth asks for the scene's 16 depth bits, which SFML
    // never uses: llvmpipe, for one, draws slower with any depth buffer.
    sf::ContextSettings settings(args.m_depth ? 16 : 0, 0, 0);
    sf::RenderWindow window(sf::VideoMode(kWindowWidth, kWindowHeight), "sfml_sprites", sf::Style::Titlebar | sf::Style::Close,
                            settings);
    window.setVerticalSyncEnabled(false);
    window.setActive(true);

    std::vector<uint8_t> rgba = MakeSheet();
    sf::Image image;
    image.create(kSheetWidth, kSheetHeight, rgba.data());
    sf::Texture texture;
    if (!texture.loadFromImage(image))
    {
        fprintf(stderr, "sfml_sprites: cannot make the sheet's texture\n");
        return 1;
    }
    texture.setSmooth(false);
    sf::RenderStates states(sf::BlendAlpha);
    states.texture = &texture;

    Swarm swarm(args.m_count);
    sf::VertexArray quads(sf::Quads, (size_t)args.m_count * 4);
    std::vector<double> times;
    bool dumped = true;
    for (int k = 1; k <= args.TotalFrames(); ++k)
    {
        Clock::time_point t0 = Clock::now();
        sf::Event event;
        while (window.pollEvent(event))
        {
        }
        swarm.Move();
        WriteQuads(swarm, quads);
        window.clear(sf::Color::Black);
        window.draw(quads, states);
        if (args.Dumped(k))
            dumped = Dump(args.m_dump.c_str());
        window.display();
        if (args.Timed(k))
            times.push_back(Ms(t0, Clock::now()));
    }

    // SFML 2.5 draws through X11 alone on Linux.
    PrintResult("sfml_sprites", args, times, (int)window.getSettings().depthBits, "x11",
                (char const *)glGetString(GL_RENDERER));
    return dumped ? 0 : 1;
}
