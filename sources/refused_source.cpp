#include "sources/refused_source.h"

bool RefusedSource::open(const char*)
{
    error_message = refusal;
    error_number = 0;
    return false;
}
