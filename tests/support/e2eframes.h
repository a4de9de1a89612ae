// The screens the end-to-end tests read, kept for a person to look at:
// <build>/e2e-frames/<name>.png. Test binaries only (QUB_BINARY_DIR).
#pragma once

#include <string>
#include <sys/stat.h>

#include "gameprocess.h"

namespace qub::test
{

inline bool SaveScreen(GameProcess &game, char const *name, tools::Shot &shot)
{
    std::string dir = std::string(QUB_BINARY_DIR) + "e2e-frames/";
    mkdir(dir.c_str(), 0755);
    return game.CaptureTo(dir + name + ".png", &shot);
}

} // namespace qub::test
