#include "sources/voc_file_source.h"

bool VocFileSource::open(const char*)
{
    error_message = "voc files not supported yet!";
    return false;
}
