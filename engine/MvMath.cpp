/*
 * Throws EMathError with a message naming the failed operation and the calling site.
 */
#include "engine/MvMath.h"

namespace engine {

void RaiseZeroDivide(const char* where)
{
    throw EMathError(std::string("Floating point division by zero (") + where + ")");
}

void RaiseInvalidOp(const char* where)
{
    throw EMathError(std::string("Invalid floating point operation (") + where + ")");
}

} // namespace engine
