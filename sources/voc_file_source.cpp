/*
 * Refuses to open any voc file and reports the format as unsupported.
 */
#include "sources/voc_file_source.h"

bool VocFileSource::open(const char*)
{
    return fail("voc files not supported yet!");
}
