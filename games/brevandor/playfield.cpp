#include "playfield.h"

#include <cstdlib>

int GameRand()
{
    // Keeps the high bits: they are the better ones in common generators.
    return (int)((unsigned)rand() / (((unsigned)RAND_MAX + 1u) / 32768u));
}
