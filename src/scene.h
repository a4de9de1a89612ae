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

class Camera;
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
    Scene(int width, int height);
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

    // Frees the previous frame's tile buffers. Before the first draw group.
    void Reset();
    // Draws and empties the tile list, then the line list. After each draw
    // group. With nothing queued, no GL call.
    void Render();

    // What was queued since the last render, in order.
    Array<TileRecord> const &GetTiles() const { return m_tiles; }
    Array<LineRecord> const &GetLines() const { return m_lines; }

    static char const *TileShaderSource();
    static char const *LineShaderSource();

private:
    void RenderTiles();
    void RenderLines();

    Array<LineRecord> m_lines;
    Shader *m_line_shader = nullptr;
    VertexDeclaration *m_line_vdecl;
    Array<TileRecord> m_tiles;
    Shader *m_tile_shader = nullptr;
    VertexDeclaration *m_tile_vdecl;
    Array<VertexBuffer *> m_bufs;
    Camera *m_default_camera;
    Array<Camera *> m_cameras;

    // Looked up once, when the shaders are built.
    ShaderAttrib m_tile_pos, m_tile_tex, m_line_pos, m_line_color;
    ShaderUniform m_tile_projection, m_tile_view, m_tile_model, m_tile_texture, m_tile_texsize;
    ShaderUniform m_line_projection, m_line_view;
};

static_assert(sizeof(Scene::LineRecord) == 40, "a line record is 40 bytes");

// Made by Video::Setup.
extern Scene *g_scene;

} // namespace qub
