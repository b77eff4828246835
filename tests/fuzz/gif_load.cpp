// Any byte string: loading may fail with GIFException and warn, but never crash, hang or
// allocate without bound; a loaded picture renders.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gif/GIFImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vt::gif::TGIFImage image;
    image.OnWarning = [](vt::gif::TGIFImage&, vt::gif::TGIFSeverity, const std::string&) {};
    try {
        vt::gif::TGIFStream s(data, size);
        image.LoadFromStream(s);
    } catch (const vt::gif::GIFException&) {
    }
    try {
        if (const QImage* b = image.GetBitmap()) (void)b->width();
    } catch (const vt::gif::GIFException&) {
    }
    return 0;
}
