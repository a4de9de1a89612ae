#include "gpu/gl.h"

#include "base/assert.h"
#include "ticker.h"

namespace qub::Gl
{

namespace
{

char const *const kNames[] = {
#define QUB_GL_NAME(name) "gl" #name,
    QUB_GL_FUNCTIONS(QUB_GL_NAME)
#undef QUB_GL_NAME
};
static_assert(sizeof(kNames) / sizeof(*kNames) == FunctionCount);

int g_counts[FunctionCount];

} // namespace

void Note(Function f)
{
    // Cheaper than any GL call, so it stays on in every build.
    if (Ticker::IsGameThread())
        QUB_FATAL("%s called on the game thread\n", kNames[f]);
    ++g_counts[f];
}

char const *Name(Function f) { return kNames[f]; }

int Count(Function f) { return g_counts[f]; }

int TotalCount()
{
    int total = 0;
    for (int n : g_counts)
        total += n;
    return total;
}

void ResetCounts()
{
    for (int &n : g_counts)
        n = 0;
}

} // namespace qub::Gl
