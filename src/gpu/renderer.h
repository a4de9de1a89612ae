// The keeper of the GL render state the engine changes: viewport, clear
// colour and depth, alpha test, blending, depth test and writes, face
// culling, polygon mode and the scissor box. Each setter compares with the
// value it sent last and calls GL only on a change. RenderContext overrides
// states for one drawing routine and puts them back when it ends.
//
// The cache is right only while every change of these states goes through
// here; shaders, textures and buffers are outside its scope.
//
// Threads: the setters and RenderContext on the main thread only
// (Video::Setup, draw ticks, scene rendering). The getters only read the
// cache, so entity code may call them on whichever thread is ticking (a
// Camera reads the viewport when it is made).
#pragma once

#include <cstdint>
#include <tuple>
#include <type_traits>

#include "math/vector.h"

namespace qub
{

// AlphaFunc and DepthFunc share their codes.
enum class AlphaFunc : int32_t
{
    Disabled = 0,
    Never,
    Less,
    Equal,
    LessOrEqual,
    Greater,
    NotEqual,
    GreaterOrEqual,
    Always,
};

enum class DepthFunc : int32_t
{
    Disabled = 0,
    Never,
    Less,
    Equal,
    LessOrEqual,
    Greater,
    NotEqual,
    GreaterOrEqual,
    Always,
};

enum class BlendFunc : int32_t
{
    Disabled = 0,
    Zero,
    One,
    SrcColor,
    OneMinusSrcColor,
    DstColor,
    OneMinusDstColor,
    SrcAlpha,
    OneMinusSrcAlpha,
    DstAlpha,
    OneMinusDstAlpha,
    ConstantColor,
    OneMinusConstantColor,
    ConstantAlpha,
    OneMinusConstantAlpha,
};

enum class CullMode : int32_t
{
    None = 0,
    // Triangles wound clockwise on screen are discarded.
    Clockwise,
    CounterClockwise,
};

enum class PolygonMode : int32_t
{
    Fill = 0,
    Line,
    Point,
};

class Renderer
{
public:
    // Initialises GLEW (a failure ends the process) and sends the default
    // state; size is the drawable size in pixels.
    explicit Renderer(ivec2 size);

    void SetViewport(ibox2 viewport);
    void SetClearColor(vec4 color);
    void SetClearDepth(float depth);
    void SetAlphaFunc(AlphaFunc func, float value);
    void SetBlendFunc(BlendFunc src, BlendFunc dst);
    void SetDepthFunc(DepthFunc func);
    void SetDepthMask(bool mask);
    void SetCullMode(CullMode mode);
    void SetPolygonMode(PolygonMode mode);
    // Limits drawing to a window rectangle in pixels (corner A lower left);
    // an empty box switches the limit off, as it starts.
    void SetScissor(ibox2 box);

    ibox2 GetViewport() const { return m_viewport; }
    vec4 GetClearColor() const { return m_clear_color; }
    float GetClearDepth() const { return m_clear_depth; }
    AlphaFunc GetAlphaFunc() const { return m_alpha_func; }
    float GetAlphaValue() const { return m_alpha_value; }
    BlendFunc GetBlendFuncSrc() const { return m_blend_src; }
    BlendFunc GetBlendFuncDst() const { return m_blend_dst; }
    DepthFunc GetDepthFunc() const { return m_depth_func; }
    bool GetDepthMask() const { return m_depth_mask != 0; }
    CullMode GetCullMode() const { return m_cull_mode; }
    PolygonMode GetPolygonMode() const { return m_polygon_mode; }
    ibox2 GetScissor() const { return m_scissor; }

private:
    ibox2 m_viewport;
    vec4 m_clear_color;
    float m_clear_depth;
    AlphaFunc m_alpha_func;
    float m_alpha_value;
    BlendFunc m_blend_src;
    BlendFunc m_blend_dst;
    DepthFunc m_depth_func;
    int32_t m_depth_mask;
    CullMode m_cull_mode;
    PolygonMode m_polygon_mode;
    ibox2 m_scissor; // empty: off
};

// Created by Video::Setup, never destroyed.
extern Renderer *g_renderer;

// Scoped override of g_renderer's states: each state keeps the value it had
// before its first change here, and the destructor restores every changed
// state. Lives on the stack; nested contexts unwind in reverse order.
class RenderContext
{
public:
    RenderContext() = default;
    ~RenderContext();

    RenderContext(RenderContext const &) = delete;
    RenderContext &operator=(RenderContext const &) = delete;

    void SetViewport(ibox2 viewport) { m_viewport.Change(viewport); }
    void SetClearColor(vec4 color) { m_clear_color.Change(color); }
    void SetClearDepth(float depth) { m_clear_depth.Change(depth); }
    void SetAlphaFunc(AlphaFunc func, float value) { m_alpha.Change(func, value); }
    void SetBlendFunc(BlendFunc src, BlendFunc dst) { m_blend.Change(src, dst); }
    void SetDepthFunc(DepthFunc func) { m_depth_func.Change(func); }
    void SetDepthMask(bool mask) { m_depth_mask.Change(mask); }
    void SetCullMode(CullMode mode) { m_cull_mode.Change(mode); }
    void SetPolygonMode(PolygonMode mode) { m_polygon_mode.Change(mode); }
    void SetScissor(ibox2 box) { m_scissor.Change(box); }

private:
    // One state, named by the renderer's setter for it and the getters of
    // the values that setter takes. The first Change saves those values;
    // Restore hands them back to the setter, when anything was saved.
    template <auto Set, auto... Get>
    class Saved
    {
    public:
        template <typename... Args>
        void Change(Args... args)
        {
            if (!m_saved)
            {
                m_values = {(g_renderer->*Get)()...};
                m_saved = true;
            }
            (g_renderer->*Set)(args...);
        }

        void Restore() const
        {
            if (m_saved)
                std::apply([](auto... values) { (g_renderer->*Set)(values...); }, m_values);
        }

    private:
        std::tuple<std::invoke_result_t<decltype(Get), Renderer const &>...> m_values{};
        bool m_saved = false;
    };

    Saved<&Renderer::SetViewport, &Renderer::GetViewport> m_viewport;
    Saved<&Renderer::SetClearColor, &Renderer::GetClearColor> m_clear_color;
    Saved<&Renderer::SetClearDepth, &Renderer::GetClearDepth> m_clear_depth;
    Saved<&Renderer::SetAlphaFunc, &Renderer::GetAlphaFunc, &Renderer::GetAlphaValue> m_alpha;
    Saved<&Renderer::SetBlendFunc, &Renderer::GetBlendFuncSrc, &Renderer::GetBlendFuncDst> m_blend;
    Saved<&Renderer::SetDepthFunc, &Renderer::GetDepthFunc> m_depth_func;
    Saved<&Renderer::SetDepthMask, &Renderer::GetDepthMask> m_depth_mask;
    Saved<&Renderer::SetCullMode, &Renderer::GetCullMode> m_cull_mode;
    Saved<&Renderer::SetPolygonMode, &Renderer::GetPolygonMode> m_polygon_mode;
    Saved<&Renderer::SetScissor, &Renderer::GetScissor> m_scissor;
};

} // namespace qub
