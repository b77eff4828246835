#include <cstdio>

#include "VtBuildVersion.h"

int main()
{
    std::printf("%s %d.%d.%d.%d\n", VT_PRODUCT_NAME, VT_VERSION_MAJOR, VT_VERSION_MINOR, VT_VERSION_PATCH,
                VT_VERSION_BUILD);
    return 0;
}
