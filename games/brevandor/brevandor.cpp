#include "brevandor.h"

#include "hud.h"

// The Hud lives on its autorelease reference; no pointer is kept.
Brevandor::Brevandor() { new Hud(); }
