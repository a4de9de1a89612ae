#include "brevandor.h"

Brevandor::Brevandor() {}

Brevandor::~Brevandor() {}

void Brevandor::TickGame(float seconds) { Entity::TickGame(seconds); }

void Brevandor::TickDraw(float seconds) { Entity::TickDraw(seconds); }
