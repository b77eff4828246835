// Any byte string as a JPEG logo: decoding may fail with EJPEGError, but never crash, leak or
// allocate without bound.
#include <cstddef>
#include <cstdint>

#include "reports/JpegPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const QImage image = DecodeJPEG(data, size);
        (void)image.pixel(0, 0);
    } catch (const EJPEGError&) {
    }
    return 0;
}
