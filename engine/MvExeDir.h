#pragma once
// The program folder, where "Tubes.ini" and "Limits.ini" live (trailing '/').
#include "foundation/MvApplicationPath.h"

#include <string>

namespace engine {

inline const std::string& ExeDir()
{
    return ApplicationDir();
}

} // namespace engine
