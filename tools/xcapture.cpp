/*
 * Reads pixels and names from an X11 display and sends close requests to its windows. Each public
 * call that talks to X opens its own connection and closes it before returning, so window ids pass
 * between calls as plain numbers and may go stale in between. Capture converts the server's image
 * into tightly packed RGBA rows, the layout that At indexes and SavePng hands to libpng.
 */
#include "xcapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <png.h>

namespace qub::tools
{

// Outside the image the answer is 0, the same as a black pixel. Alpha is dropped.
uint32_t Shot::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    uint8_t const *p = &rgba[((size_t)y * width + x) * 4];
    return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
}

namespace
{

// Windows come and go while we look (a game quitting between the listing of
// the tree and the query of one of its windows): Xlib's default handler
// would end the whole test program over that. The failing call returns 0.
int IgnoreError(Display *, XErrorEvent *)
{
    return 0;
}

// One colour channel of a pixel, scaled to 0..255 whatever its width: a
// 16-bit visual has 5 or 6 bits a channel, where full white reads 31 or 63.
uint8_t Channel(unsigned long pixel, unsigned long mask, int shift)
{
    unsigned long most = mask >> shift;
    if (!most)
        return 0;
    // With mask 0xF800 and shift 11, most is 31, so a raw 16 becomes 16 * 255 / 31 = 131.
    return (uint8_t)(((pixel & mask) >> shift) * 255 / most);
}

// The handler is process-wide and replaces whichever was set before. The caller must close the
// display it gets.
Display *Open()
{
    XSetErrorHandler(IgnoreError);
    return XOpenDisplay(nullptr);
}

// Depth first, testing a window before its children; the first exact match ends the search. A
// window that vanished fails both queries and counts as no match.
Window Search(Display *dpy, Window w, std::string const &name)
{
    char *n = nullptr;
    if (XFetchName(dpy, w, &n) && n)
    {
        bool match = name == n;
        XFree(n);
        if (match)
            return w;
    }
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &count))
    {
        for (unsigned int i = 0; i < count && !found; ++i)
            found = Search(dpy, children[i], name);
        if (children)
            XFree(children);
    }
    return found;
}

// Position of the lowest set bit: 0xF800 gives 11. An empty mask gives 0, which Channel then turns
// into black.
int Shift(unsigned long mask)
{
    int s = 0;
    while (mask && !(mask & 1))
    {
        mask >>= 1;
        ++s;
    }
    return s;
}

} // namespace

unsigned long FindWindow(std::string const &name)
{
    Display *dpy = Open();
    if (!dpy)
        return 0;
    Window w = Search(dpy, DefaultRootWindow(dpy), name);
    XCloseDisplay(dpy);
    return w;
}

bool Capture(unsigned long window, Shot &shot)
{
    Display *dpy = Open();
    if (!dpy)
        return false;
    Window w = window ? window : DefaultRootWindow(dpy);
    XWindowAttributes attr;
    bool ok = false;
    if (XGetWindowAttributes(dpy, w, &attr))
    {
        // Null when the server refuses, for instance for an unmapped window; shot is then left
        // untouched.
        XImage *img = XGetImage(dpy, w, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap);
        if (img)
        {
            shot.width = attr.width;
            shot.height = attr.height;
            shot.rgba.assign((size_t)attr.width * attr.height * 4, 0);
            int rs = Shift(img->red_mask), gs = Shift(img->green_mask), bs = Shift(img->blue_mask);
            for (int y = 0; y < attr.height; ++y)
                for (int x = 0; x < attr.width; ++x)
                {
                    unsigned long px = XGetPixel(img, x, y);
                    uint8_t *p = &shot.rgba[((size_t)y * attr.width + x) * 4];
                    p[0] = Channel(px, img->red_mask, rs);
                    p[1] = Channel(px, img->green_mask, gs);
                    p[2] = Channel(px, img->blue_mask, bs);
                    // X's masks describe no alpha, so each pixel is made opaque, or the PNG would
                    // be transparent.
                    p[3] = 255;
                }
            XDestroyImage(img);
            ok = true;
        }
    }
    XCloseDisplay(dpy);
    return ok;
}

bool SavePng(Shot const &shot, std::string const &path)
{
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = (png_uint_32)shot.width;
    img.height = (png_uint_32)shot.height;
    img.format = PNG_FORMAT_RGBA;
    // A row stride of 0 tells libpng the rows are packed without padding.
    return png_image_write_to_file(&img, path.c_str(), 0, shot.rgba.data(), 0, nullptr) != 0;
}

bool CloseWindow(unsigned long window)
{
    Display *dpy = Open();
    if (!dpy)
        return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    ev.xclient.data.l[1] = CurrentTime;
    // Success means the request was sent, not that the window has closed: its program decides
    // that.
    bool ok = XSendEvent(dpy, window, False, NoEventMask, &ev) != 0;
    XFlush(dpy);
    XCloseDisplay(dpy);
    return ok;
}

} // namespace qub::tools
