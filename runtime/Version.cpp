#include "Version.h"

namespace rt {

std::string_view programVersion()
{
    return COORDBOARD_VERSION;
}

} // namespace rt
