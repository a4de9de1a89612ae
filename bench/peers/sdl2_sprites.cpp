// SDL2's side of the peer comparison: its OpenGL renderer with batching
// on, the peer sheet as one texture, one SDL_RenderCopy a sprite with alpha
// blending, SDL_RenderPresent, in a 640 x 480 window with vsync off.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "peerrun.h"
#include "ppm.h"
#include "sheet.h"
#include "swarm.h"

using namespace qub::peers;

namespace
{

// Call it after the frame's copies and before SDL_RenderPresent, since the back buffer's contents
// are undefined once presented. The read also flushes copies still batched.
bool Dump(SDL_Renderer *renderer, char const *path)
{
    std::vector<uint8_t> rgb((size_t)kWindowWidth * kWindowHeight * 3);
    // RGB24 is three bytes a pixel in R, G, B order, and the pitch of 640 * 3 = 1920 bytes leaves
    // no row padding. SDL returns rows from the top, as WritePpm takes them, so nothing is
    // flipped.
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), kWindowWidth * 3) < 0)
    {
        fprintf(stderr, "sdl2_sprites: cannot read the frame back: %s\n", SDL_GetError());
        return false;
    }
    return WritePpm(path, kWindowWidth, kWindowHeight, rgb.data());
}

} // namespace

int main(int argc, char **argv)
{
    RunArgs args;
    if (!ParseArgs(argc, argv, kTakesNone, &args))
        return 2;

    // With SDL_MAIN_HANDLED this main replaces SDL's own, so this call has to precede SDL_Init.
    SDL_SetMainReady();
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    // Naming a driver by hint makes SDL leave batching off unless it is asked for.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
    {
        fprintf(stderr, "sdl2_sprites: cannot initialise SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window *window = SDL_CreateWindow("sdl2_sprites", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          kWindowWidth, kWindowHeight, SDL_WINDOW_OPENGL);
    // No SDL_RENDERER_PRESENTVSYNC: vsync off.
    SDL_Renderer *renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    SDL_RendererInfo info;
    // The driver hint is only a preference: SDL may fall back to another renderer, so the name is
    // checked.
    if (!renderer || SDL_GetRendererInfo(renderer, &info) < 0 || strcmp(info.name, "opengl"))
    {
        fprintf(stderr, "sdl2_sprites: no OpenGL renderer: %s\n", renderer ? info.name : SDL_GetError());
        SDL_Quit();
        return 1;
    }

    std::vector<uint8_t> rgba = MakeSheet();
    // RGBA32 means bytes in R, G, B, A order on either endianness, matching MakeSheet.
    SDL_Texture *sheet =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, kSheetWidth, kSheetHeight);
    if (!sheet || SDL_UpdateTexture(sheet, nullptr, rgba.data(), kSheetWidth * 4) < 0 ||
        SDL_SetTextureBlendMode(sheet, SDL_BLENDMODE_BLEND) < 0)
    {
        fprintf(stderr, "sdl2_sprites: cannot make the sheet's texture: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }

    Swarm swarm(args.m_count);
    std::vector<double> times;
    bool dumped = true;
    // Counted from 1, as Timed and Dumped expect: with W = 10, FRAMES = 200 and a dump, frames 11
    // to 210 are timed and 211 is dumped.
    for (int k = 1; k <= args.TotalFrames(); ++k)
    {
        Clock::time_point t0 = Clock::now();
        SDL_Event event;
        // Events are drained and dropped, so a close request does not end the run.
        while (SDL_PollEvent(&event))
        {
        }
        swarm.Move();
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (int i = 0; i < swarm.Count(); ++i)
        {
            SDL_Rect src{swarm.Frame(i) * kSpriteSize, 0, kSpriteSize, kSpriteSize};
            SDL_Rect dst{swarm.X(i), swarm.Y(i), kSpriteSize, kSpriteSize};
            SDL_RenderCopy(renderer, sheet, &src, &dst);
        }
        if (args.Dumped(k))
            dumped = Dump(renderer, args.m_dump.c_str());
        SDL_RenderPresent(renderer);
        if (args.Timed(k))
            times.push_back(Ms(t0, Clock::now()));
    }

    // Stays -1 if the query fails. This and glGetString need the GL context, so both come before
    // the renderer is destroyed.
    int depth_bits = -1;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth_bits);
    PrintResult("sdl2_sprites", args, times, depth_bits, SDL_GetCurrentVideoDriver(),
                (char const *)glGetString(GL_RENDERER));
    SDL_DestroyTexture(sheet);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    // A failed dump changes only the exit code; the result line is already printed.
    return dumped ? 0 : 1;
}
