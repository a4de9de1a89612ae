// The render list. Entities do not draw sprites themselves: in their draw
// ticks they add tiles (a tile of a tile set at a position, with a scale)
// and lines, and after each draw group the ticker's draw pass has the scene
// draw what the group added, through the camera on top of its stack, and
// empty its lists. Tiles are drawn in batches, one draw call per run of
// consecutive tiles of one tile set; each draw group is a layer over the
// groups before it.
//
// One scene, g_scene, made by Video::Setup with the window size and never
// destroyed by the program. Its own camera sits at the bottom of the stack
// until the ticker begins quitting: then the scene lets go of it, so that
// the camera dies with the other entities, and draws nothing while no
// camera is left.
//
// Two ways to layer. The depth path (the default) gives the window a depth
// buffer and lets the depth test put near tiles over far ones, six
// vertices a tile. The flat path is for 2D programs: the window has no
// depth buffer, each draw group's tiles are drawn in z order (a stable
// sort, far first: lowest z first, for cameras looking down -z), four
// vertices a tile (GL_QUADS where the GL has them, else a shared index
// buffer), from vertex buffers kept from frame to frame. Both draw the same pixels wherever the z order of
// overlapping tiles agrees with their draw groups (but for the driver's
// rounding: llvmpipe breaks ties at edges on pixel centres apart for quads
// and triangles, one row at most). They differ where it
// does not: a later group's far tile is hidden by the depth path and drawn
// over by the flat one; and where semi-transparent texels overlap a tile
// farther back, the flat path blends the far tile under the near one where
// the depth path hides it.
//
// The default camera: ortho over the window (0, width, 0, height, depth
// +-1000) through the camera's own view, which in the depth path is the
// camera's tilted look-at from (0, 50, 50): a program that pushes no
// camera of its own sees its sprites skewed. In the flat path its view is
// the identity, so the default camera is ready for 2D: one unit a pixel,
// the origin at the bottom left.
//
// Threads: AddTile, AddLine, Reset and Render on the main thread (draw
// ticks and the draw pass); PushCamera, PopCamera and ReleaseDefaultCamera
// from entity code on whichever thread is ticking (or at start-up). The
// passes never overlap; nothing is locked.
#pragma once

#include "base/array.h"
#include "gpu/shader.h"
#include "math/vector.h"

namespace qub
{

enum class SceneMode
{
    Depth, // depth-buffered layering, six vertices a tile
    Flat,  // z-sorted layering without a depth buffer, four vertices a tile
};

class Camera;
class QuadIndices;
class TileSet;
class VertexBuffer;
class VertexDeclaration;

class Scene
{
public:
    struct TileRecord
    {
        TileSet *m_tileset;
        int m_id;
        vec3 m_pos;
        vec2 m_scale;
    };

    struct LineRecord
    {
        vec3 m_a;
        vec3 m_b;
        vec4 m_color;
    };

    // Creates the default camera, ortho (0, width, 0, height, -1000, 1000),
    // and pushes it. Makes no GL call.
    Scene(int width, int height, SceneMode mode = SceneMode::Depth);
    // For tests that need a fresh scene: gives back the camera references
    // and frees the buffers. The program never destroys its scene.
    ~Scene();

    Scene(Scene const &) = delete;
    Scene &operator=(Scene const &) = delete;

    // id must be below the tile set's tile count.
    void AddTile(TileSet *tileset, int id, vec3 pos, vec2 scale);
    void AddLine(vec3 a, vec3 b, vec4 color);

    // Takes a reference; the camera draws everything from the next render.
    void PushCamera(Camera *camera);
    // Removes the topmost entry of camera and gives its reference back; a
    // camera that is not on the stack is a programming error.
    void PopCamera(Camera *camera);
    // Null when the stack is empty (only once quitting began).
    Camera *GetCamera() const;
    int GetCameraCount() const { return m_cameras.Count(); }
    // Null once released.
    Camera *GetDefaultCamera() const { return m_default_camera; }
    // Gives back the default camera's reference and takes it off the stack;
    // from the ticker's shutdown hook. A second call does nothing.
    void ReleaseDefaultCamera();

    SceneMode GetMode() const { return m_mode; }

    // Frees the tile buffers of the last frame drawn (the flat path keeps
    // its own for the next frame). Before the first draw group; offered to
    // the lazy frame, so that a frame held to its end frees nothing.
    void Reset();
    // Draws and empties the tile list, then the line list. After each draw
    // group. With nothing queued, no GL call. Tiles and lines are offered
    // to the lazy frame (gpu/lazyframe.h), keyed by what they send: a
    // render that repeats the frame on screen may be held back, to be drawn
    // later in the pass or not at all.
    void Render();

    // What was queued since the last render, in order.
    Array<TileRecord> const &GetTiles() const { return m_tiles; }
    Array<LineRecord> const &GetLines() const { return m_lines; }

    static char const *TileShaderSource();
    // The flat path's, where the alpha test exists: the same without the
    // discard, and its products taken right to left.
    static char const *FlatTileShaderSource();
    static char const *LineShaderSource();

private:
    // The vertex buffers of one render of the flat path, kept for the same
    // render of the next frame.
    struct Stream
    {
        VertexBuffer *m_pos;
        VertexBuffer *m_tex;
    };

    // One run of one tile set in a render, and what its draw sends.
    struct Run
    {
        TileSet *m_tileset;
        unsigned m_texture; // GL name, 0 before the upload
        int m_width, m_height;
        int m_first, m_count;
    };
    // What one render of the frame draws, kept until the next frame's
    // render of the same index, so that held work can be played later.
    struct Held
    {
        mat4 m_projection;
        mat4 m_view;
        int m_count = 0;           // tiles or lines
        Array<Run> m_runs;         // tiles
        Array<int> m_runkey;       // their key: texture, size, first, count
        Array<TileRecord> m_tiles; // the depth path's
        Array<LineRecord> m_lines;
    };

    void RenderTiles();
    // The camera, count and runs of m_tiles into held, and their key.
    void KeepRuns(Held &held);
    void OfferFlatTiles(Held &held, int index);
    void OfferDepthTiles(Held &held, int index);
    // index: the render's held record (and the flat path's stream).
    void DrawTiles(int index);
    void DrawTileRuns(Held const &held);
    void DrawFlatTileRuns(Held const &flat, Stream const &st);
    void RenderLines();
    void DrawLines(Held const &held);
    Held &HeldAt(Array<Held *> &list, int index);
    static void PlayTiles(void *scene, int index);
    static void PlayLines(void *scene, int index);
    static void PlayRelease(void *scene, int index);

    SceneMode m_mode;
    Array<Stream> m_streams;
    // Per tile render and per line render of the frame.
    Array<Held *> m_heldtiles;
    Array<Held *> m_heldlines;
    int m_tilenext = 0;
    int m_linenext = 0;
    QuadIndices *m_quads = nullptr;

    Array<LineRecord> m_lines;
    Shader *m_line_shader = nullptr;
    VertexDeclaration *m_line_vdecl;
    Array<TileRecord> m_tiles;
    Shader *m_tile_shader = nullptr;
    VertexDeclaration *m_tile_vdecl;
    // The depth path's: made by this frame's renders, and by the last
    // frame drawn (freed when the next one is).
    Array<VertexBuffer *> m_bufs;
    Array<VertexBuffer *> m_oldbufs;
    Camera *m_default_camera;
    Array<Camera *> m_cameras;

    // Looked up once, when the shaders are built.
    ShaderAttrib m_tile_pos, m_tile_tex, m_line_pos, m_line_color;
    ShaderUniform m_tile_projection, m_tile_view, m_tile_model, m_tile_texture, m_tile_texsize;
    ShaderUniform m_line_projection, m_line_view;
};

static_assert(sizeof(Scene::LineRecord) == 40, "a line record is 40 bytes");
// Keys hold tile records as bytes: no padding.
static_assert(sizeof(Scene::TileRecord) == sizeof(TileSet *) + sizeof(int) + sizeof(vec3) + sizeof(vec2),
              "a tile record has no padding");

// Made by Video::Setup.
extern Scene *g_scene;

} // namespace qub
