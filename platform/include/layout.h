// Records that cross a library boundary have fixed bytes on the handheld. On a 64-bit host their pointers widen, and
// both sides go by sizeof; the checks below then have nothing to say.
#pragma once

#include <cstddef>

#define TESSU_PIN_SIZE(Record, bytes) static_assert(sizeof(void*) != 4 || sizeof(Record) == (bytes))
#define TESSU_PIN_OFFSET(Record, field, bytes) static_assert(sizeof(void*) != 4 || offsetof(Record, field) == (bytes))
