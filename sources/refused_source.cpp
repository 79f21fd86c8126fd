/*
 * Opening never succeeds: it records the refusal text the source was built with.
 */
#include "sources/refused_source.h"

bool RefusedSource::open(const char*)
{
    return fail(refusal);
}
