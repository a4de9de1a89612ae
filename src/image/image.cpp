/*
 * Keeps one Image per name and decides which codec supplies its pixels. Codecs link themselves
 * into a priority-ordered list during static initialisation; Image::Create walks that list on a
 * cache miss and stores the result, which later calls with the same name share. The remaining
 * functions are what codecs call while opening a file: limits on size and scans, a throttled stop
 * check, and an opener that logs failures.
 */
#include "image/image.h"

#include <atomic>
#include <cstring>

#include "base/assert.h"
#include "base/map.h"
#include "base/string.h"
#include "log.h"
#include "platform.h"

namespace qub
{

namespace
{

// Constant-initialised, so it is empty before the first codec registers,
// whichever unit's initialisers run first.
constinit ImageLoader *g_loaders = nullptr;

} // namespace

// Images live to the end of the process; the cache frees them at static
// teardown so leak checkers see a clean exit.
struct ImageCache
{
    ~ImageCache()
    {
        // The array owns the images; the map holds the same pointers and frees none.
        for (int i = 0; i < m_images.Count(); ++i)
            delete m_images[i];
    }

    Map<String, Image *> m_map;
    Array<Image *> m_images;
};

namespace
{

constinit ImageCache g_cache;

} // namespace

bool ImageSizeAllowed(char const *path, long long width, long long height)
{
    // Tested before the byte count so that the multiplication below works on bounded sides.
    if (width > kMaxImageSide || height > kMaxImageSide)
    {
        Log::Error("error loading %s: %lld x %lld pixels exceeds the limit of %d x %d\n", path, width, height,
                   kMaxImageSide, kMaxImageSide);
        return false;
    }
    if (width * height * 4 > kMaxImageBytes)
    {
        Log::Error("error loading %s: %lld x %lld pixels would take %lld MiB, more than the %lld MiB allowed\n",
                   path, width, height, (width * height * 4) >> 20, kMaxImageBytes >> 20);
        return false;
    }
    return true;
}

namespace
{

std::atomic<DecodeInterruptFn> g_decodecheck{nullptr};

} // namespace

void SetDecodeInterruptCheck(DecodeInterruptFn check) { g_decodecheck = check; }

bool DecodeShouldStop(int64_t &lastlook)
{
    // Loaded once, so the pointer tested is the one called even if another thread replaces it in
    // between.
    DecodeInterruptFn check = g_decodecheck.load();
    if (!check)
        return false;
    int64_t now = Platform::Counter();
    // A lastlook of 0 means no look yet, so the first call always asks. After that the check runs
    // at most once per 50 ms: at 10,000,000 ticks a second, 500,000 ticks must pass.
    if (lastlook && now - lastlook < Platform::CounterFrequency() / 20)
        return false;
    lastlook = now;
    return check();
}

bool JpegScansAllowed(char const *path, int scans)
{
    if (scans <= kMaxJpegScans)
        return true;
    Log::Error("error loading %s: more than %d scans, which no real JPEG has\n", path, kMaxJpegScans);
    return false;
}

FILE *OpenImageFile(char const *path)
{
    Platform::OpenError why;
    int error;
    FILE *f = Platform::OpenDataFile(path, true, &why, &error);
    // Other reasons, such as a missing file, return null without a log line.
    if (!f && why == Platform::OpenError::NotRegular)
        Log::Error("error loading %s: not a regular file\n", path);
    else if (!f && why == Platform::OpenError::Failed)
        Log::Error("error loading %s: %s\n", path, strerror(error));
    return f;
}

int BytesPerPixel(PixelFormat format)
{
    switch (format)
    {
    case PixelFormat::Rgb8:
        return 3;
    case PixelFormat::Rgba8:
    case PixelFormat::Rgba8Alt:
    case PixelFormat::Bgra8:
        return 4;
    case PixelFormat::R8:
        return 1;
    case PixelFormat::Unknown:
        break;
    }
    return 0;
}

ImageData::~ImageData() {}

bool ImageLoader::Register(ImageLoader *entry)
{
    Insert(&g_loaders, entry);
    return true;
}

void ImageLoader::Insert(ImageLoader **head, ImageLoader *entry)
{
    ImageLoader **link = head;
    // Strictly greater, so an entry goes ahead of those with equal priority: a new 50 put into
    // 100, 50, 0 lands right after the 100.
    while (*link && (*link)->m_priority > entry->m_priority)
        link = &(*link)->m_next;
    entry->m_next = *link;
    *link = entry;
}

ImageLoader *ImageLoader::First() { return g_loaders; }

Image::~Image()
{
    if (m_data)
    {
        m_data->Close();
        delete m_data;
    }
}

Image *Image::Create(char const *name)
{
    QUB_ASSERT(name);
    String key = name;
    Image *img;
    if (Image **found = g_cache.m_map.Find(key))
        img = *found;
    else
    {
        img = new Image();
        // Highest priority first, ending at the first codec that returns data.
        for (ImageLoader *l = g_loaders; l && !img->m_data; l = l->m_next)
            img->m_data = l->m_factory(name);
        // The test pattern always decodes; without it nothing is registered.
        QUB_ASSERT(img->m_data);
        g_cache.m_map.Set(key, img);
        g_cache.m_images.Push(img);
    }
    ++img->m_data->m_refcount;
    return img;
}

void Image::Destroy(Image *img)
{
    QUB_ASSERT(img->m_data->m_refcount > 0);
    // Only the count drops; the image stays cached, and a later Create of the name decodes
    // nothing.
    --img->m_data->m_refcount;
}

void Image::ResetForTest()
{
    // Ignores reference counts, so pointers obtained earlier from Create dangle afterwards.
    for (int i = 0; i < g_cache.m_images.Count(); ++i)
        delete g_cache.m_images[i];
    g_cache.m_images.Clear();
    g_cache.m_map = Map<String, Image *>();
}

} // namespace qub
