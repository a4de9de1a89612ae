// The draw pass's scenarios: the clear that starts it, the scene's batches
// through the game's camera (scenesupport.h), and tile sets uploaded in it
// and released in it. Run on the recorder by tests/unit/video_test.cpp,
// scenebatch_test.cpp and tileset_test.cpp, and on GL by their namesakes in
// tests/gl/ (see scenarios.h).
#pragma once

#include <string>
#include <vector>

#include "camera.h"
#include "imagefixtures.h"
#include "scenarios.h"
#include "texture.h"
#include "tileset.h"

namespace qub::test::scenario
{

// A draw pass clears colour, depth and stencil, once, to the renderer's
// clear colour (green here).
struct EveryDrawPassStartsWithAClear
{
    Look<> before = {}; // before the clear colour is set
    Look<> drawn = {};  // after the draw pass
    void Run() const;
};

// The scenes below draw tiles 0 and 1 of `sheet` (red and green, 16 x 16)
// and tile 0 of `blue`, with the draw groups' log installed
// (scenesupport.h's GroupLog).

// Red, green, blue and green again (over the blue, at its depth) are three
// runs of one tile set each: three draw calls, in that order; a hundred
// tiles of the sheet are one.
struct EachRunOfOneTileSetIsOneDrawCallInListOrder
{
    TileSet *sheet = nullptr;
    TileSet *blue = nullptr;
    Look<> drawn = {};   // the frame after the one that uploaded
    Look<> one_run = {}; // the hundred tiles' frame
    void Run() const;
};

// Two lines queued before a pass are drawn with its first group, in one
// call from a buffer made and deleted there, and forgotten after.
struct LinesAreDrawnInOneCallAndThenForgotten
{
    Look<> drawn = {}; // the pass that drew them
    Look<> next = {};  // the pass after it
    void Run() const;
};

// After quitting began the sprites still draw through *camera, the game's,
// while it is on the stack; once popped (and *camera set to null) nothing
// is drawn, and everything then dies without a poke.
struct AfterQuittingBeganOnlyCamerasStillOnTheStackDraw
{
    TileSet *sheet = nullptr;
    Camera **camera = nullptr;
    Look<> drawn = {};       // a frame after quitting began
    Look<> camera_gone = {}; // a frame after the camera was popped
    void Run() const;
};

// Puts a picture where Image::Create(name) finds it.
using WritePicture = std::function<void(std::string const &name, Bytes const &png)>;

// A 3 x 2 picture becomes a 4 x 2 texture in the first draw tick, with
// nearest filtering, its rows copied into the top left; the image's
// reference goes back; the next draw tick uploads nothing.
struct TheFirstDrawTickUploadsOnceAndGivesTheImageBack
{
    WritePicture write = {};
    // After the first draw tick: the texture, and the 4 x 2 RGBA texels it
    // must hold.
    Look<Texture const *, std::vector<uint8_t> const &> uploaded = {};
    Look<Texture const *, std::vector<uint8_t> const &> again = {}; // after the second
    void Run() const;
};

// The texture of a tile set that dies in a game tick is deleted in the next
// draw pass, not in the game tick.
struct ADyingTileSetsTextureGoesInTheNextDrawPass
{
    WritePicture write = {};
    Look<GLuint> made = {};    // the texture's name, after its upload
    Look<GLuint> dead = {};    // after the tile set died, before the draw pass
    Look<GLuint> deleted = {}; // after the draw pass
    void Run() const;
};

} // namespace qub::test::scenario
