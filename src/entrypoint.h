// For the one file that defines main: the window system's entry wrapper.
// SDL's renames main where it has an entry of its own (Windows: SDLmain's
// WinMain, which also sends standard output and error to stdout.txt and
// stderr.txt beside the program, then calls main under its new name); both
// SDL implementations of windowsystem.h come with it.
#pragma once

#include <SDL.h>
