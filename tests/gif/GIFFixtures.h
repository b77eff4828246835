#pragma once
// A small feature-rich GIF built in code: global table, comment, text, loop and unknown
// application extensions, a transparent interlaced frame with a local table and a second frame.
#include "tests/gif/GIFTestUtil.h"

namespace vt::gif::test {

inline Bytes RichFixture()
{
    const Bytes gce0{'!', 0xF9, 4, 0x09, 10, 0, 3, 0};
    const Bytes gce1{'!', 0xF9, 4, 0x04, 20, 0, 0, 0};
    const Bytes comment = Cat({{'!', 0xFE, 5}, Str("hello"), {3}, Str("gif"), {0}});
    const Bytes text = Cat({{'!', 0x01, 12, 0, 0, 0, 0, 8, 0, 8, 0, 4, 4, 1, 0, 4}, Str("text"), {0}});
    const Bytes loop = Cat({{'!', 0xFF, 11}, Str("NETSCAPE2.0"), {3, 1, 0, 0, 0}});
    const Bytes app = Cat({{'!', 0xFF, 11}, Str("OTHERAPP1.0"), {2, 7, 7, 0}});
    // Frame 0: 4x4, interlaced, local table of 4; frame 1: 2x2 at (1, 1) with the global table.
    Bytes local;
    for (int i = 0; i < 4; ++i) local.insert(local.end(), {uint8_t(i * 80), uint8_t(255 - i * 80), 40});
    TGIFStream f0;
    TLZWEncoder e0;
    const std::vector<uint8_t> px0{0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 1, 1, 2, 2, 3, 3};
    e0.Compress(f0, 2, 4, px0.data(), true, 4, 4, {});
    TGIFStream f1;
    TLZWEncoder e1;
    const std::vector<uint8_t> px1{1, 0, 0, 1};
    e1.Compress(f1, 1, 2, px1.data(), false, 2, 2, {});
    return Cat({Header(4, 4, 1), comment, loop, app, gce0, Descriptor(4, 4, 0xC1), local, f0.Bytes(), text, gce1,
                Descriptor(2, 2, 0, 1, 1), f1.Bytes(), {';'}});
}

} // namespace vt::gif::test
