// Scenarios staged once and run on both GLs: the GL door's recorder in
// tests/unit/, where a test looks at the calls the engine made, and a real
// driver in tests/gl/, where it looks at what GL holds or shows. Each
// scenario is a struct named after its test case: the test fills in the
// looks it has (members called at the scenario's points, with what they need
// to see) and calls Run. What the engine itself reports there (its caches,
// the release queue, the draw groups' log, the door's call counts) is
// checked by the scenario, once for both; a look left empty is skipped.
// rendererscenarios.h, vertexscenarios.h and drawscenarios.h hold them.
//
// Main thread only, like every GL call.
#pragma once

#include <functional>

#include "gpu/gl.h"
#include "gpu/glrecorder.h"

namespace qub::test::scenario
{

template <typename... Args>
using Look = std::function<void(Args...)>;

template <typename... Args, typename... Given>
void Call(Look<Args...> const &look, Given &&...args)
{
    if (look)
        look(std::forward<Given>(args)...);
}

// From here on the door counts afresh, and the recorder (when it is the GL
// in use) records afresh: what a look then sees is what came after.
inline void Mark()
{
    Gl::ResetCounts();
    Gl::Recorder::ClearCalls();
}

} // namespace qub::test::scenario
