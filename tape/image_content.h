#pragma once

#include "uef/uef_image.h"

// What a conversion writes into an image, seen from outside.

// True when chunk is a lead-in's dummy byte: a data chunk of one byte, which no tape block can be.
bool is_dummy_byte(const UefChunk& chunk);
