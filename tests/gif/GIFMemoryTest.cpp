// Peak memory of loading hostile GIF files: every allocation of this test program is counted,
// so the test sees what a load holds at its worst, not only what it keeps.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

#include "tests/gif/GIFTestUtil.h"

namespace {
std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gPeak{0};

void* Counted(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    const int64_t now = gLive += static_cast<int64_t>(malloc_usable_size(p));
    int64_t peak = gPeak.load();
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void Uncounted(void* p) noexcept
{
    if (!p) return;
    gLive -= static_cast<int64_t>(malloc_usable_size(p));
    std::free(p);
}
} // namespace

void* operator new(std::size_t size) { return Counted(size); }
void* operator new[](std::size_t size) { return Counted(size); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { Uncounted(p); }

using namespace vt::gif;
using namespace vt::gif::test;

namespace {

// Peak of live bytes above the level before the load, and whether the load raised.
struct LoadCost {
    int64_t peak = 0;
    int blocks = 0;
    std::string error;
};

LoadCost Load(const Bytes& file)
{
    LoadCost cost;
    TGIFImage image;
    image.OnWarning = [](TGIFImage&, TGIFSeverity, const std::string&) {};
    const int64_t before = gLive.load();
    gPeak = before;
    try {
        image.LoadFromBytes(file);
    } catch (const GIFException& e) {
        cost.error = e.what();
    }
    cost.peak = gPeak.load() - before;
    cost.blocks = image.Images().Count();
    return cost;
}

// About 1 MB of frames, each built from the same bytes.
Bytes MegabyteOf(const Bytes& header, const Bytes& frame)
{
    Bytes file = header;
    while (file.size() + frame.size() < 1024 * 1024) file.insert(file.end(), frame.begin(), frame.end());
    file.push_back(';');
    return file;
}

} // namespace

TEST(GIFMemory, AMegabyteOfFramesLoadsInBoundedMemory)
{
    struct Case {
        const char* name;
        Bytes file;
        bool raises;
    };
    // 16 zero bytes of data decode as valid codes, for a frame that claims 64 K pixels.
    const Bytes claiming = Cat({Descriptor(256, 256), {0x02, 16}, Bytes(16, 0), {0}});
    // The smallest frames there are: one pixel each, and extension blocks of three bytes.
    const Bytes tiny = Cat({Descriptor(1, 1), CodeStream(2, {{4, 3}, {1, 3}, {5, 3}})});
    const Bytes comments = {'!', 0xFE, 0};
    const Case cases[] = {
        {"frames claiming more than their data", MegabyteOf(Header(256, 256, 1), claiming), true},
        {"one-pixel frames", MegabyteOf(Header(1, 1, 1), tiny), false},
        {"empty extension blocks", MegabyteOf(Header(1, 1, 1), Cat({comments, tiny})), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadCost cost = Load(c.file);
        EXPECT_EQ(!cost.error.empty(), c.raises) << cost.error;
        // Pixels within the cap plus a bounded cost per byte of the file.
        const int64_t bound = static_cast<int64_t>(kGIFMaxLoadPixels) + 32 * static_cast<int64_t>(c.file.size());
        EXPECT_LE(cost.peak, bound) << "peak " << cost.peak << " for " << c.file.size() << " bytes in "
                                    << cost.blocks << " blocks";
        std::printf("[ %s ] %zu bytes, %d blocks, peak %lld bytes\n", c.name, c.file.size(), cost.blocks,
                    static_cast<long long>(cost.peak));
    }
}
