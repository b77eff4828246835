// Reading and writing the block structure: signatures, tables, extensions, hostile layouts.
#include <gtest/gtest.h>

#include "tests/gif/GIFTestUtil.h"

using namespace vt::gif;
using namespace vt::gif::test;

namespace {

// One 2x1 image (pixels 1, 0) coded with minimum code size 2.
Bytes TinyImageData() { return CodeStream(2, {{4, 3}, {1, 3}, {0, 3}, {5, 3}}); }

// Loads the bytes into a fresh image and returns the GIFException message, or an empty string when
// the load succeeds; only GIFException is caught, so any other exception still fails the test.
std::string LoadError(const Bytes& b)
{
    TGIFImage img;
    try {
        img.LoadFromBytes(b);
    } catch (const GIFException& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(GIFStream, BitsPerPixel)
{
    // Each pair is a colour count and the expected bits: counts round up to the next power of two,
    // so 5 needs 3 bits (4 < 5 ≤ 8) and 129 needs 8, while 1 and 2 both take 1 bit and 0 takes 0.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {129, 8}, {256, 8}};
    for (auto [count, bits] : cases) EXPECT_EQ(TGIFColorMap::BitsPerPixelOf(count), bits) << count;
}

TEST(GIFStream, Signatures)
{
    const Bytes body = Cat({Descriptor(2, 1), TinyImageData(), {';'}});
    const Bytes h = Header(2, 1);
    // The header without its six signature bytes: the logical screen and global table, so a case
    // can put another signature in front of them.
    const Bytes screen(h.begin() + 6, h.end());
    struct Case {
        Bytes bytes;
        std::string error;
    };
    // Only the first three letters decide. Lower-case "gif" and an unknown version "xyz" load,
    // "XIF" is refused, and four stray bytes ahead of a full header are accepted. Empty input and
    // a bare "GIF" fail on the signature, while a signature followed by three screen bytes fails
    // as premature end.
    const Case cases[] = {
        {Cat({Header(2, 1), body}), ""},
        {Cat({Str("gif89a"), screen, body}), ""},
        {Cat({Str("GIFxyz"), screen, body}), ""},
        {Cat({Str("abcd"), Header(2, 1), body}), ""},
        {Cat({Str("XIF89a"), screen, body}), "Invalid GIF signature"},
        {Bytes{}, "Invalid GIF signature"},
        {Str("GIF"), "Invalid GIF signature"},
        {Str("GIF89a\x01\x00\x01"), "Premature end of data"},
    };
    for (const auto& c : cases) {
        // std::min keeps the trace within the empty and three-byte inputs, which have fewer than
        // six bytes.
        SCOPED_TRACE(std::string(c.bytes.begin(), c.bytes.begin() + std::min<size_t>(6, c.bytes.size())));
        EXPECT_EQ(LoadError(c.bytes), c.error);
    }
    // The prefixed file is loaded once more to show it decodes to the right pixels, not merely
    // that it does not throw.
    TGIFImage img;
    img.LoadFromBytes(Cat({Str("abcd"), Header(2, 1), body}));
    ASSERT_EQ(img.Images().Count(), 1);
    EXPECT_EQ(img.Images()[0].Data(), (std::vector<uint8_t>{1, 0}));
}

TEST(GIFStream, HeaderTableErrors)
{
    // Global flag with size bits 7: 256 entries, file ends inside them.
    Bytes h = Str("GIF89a");
    // Screen 1 x 1, little-endian. Packed byte 0x87 sets the global flag with size bits 7, so
    // 2^(7+1) = 256 entries, or 768 bytes. Only 100 entries (300 bytes) follow, so the table read
    // runs out of data.
    h.insert(h.end(), {1, 0, 1, 0, 0x87, 0, 0});
    h.resize(h.size() + 100 * 3, 0);
    EXPECT_EQ(LoadError(h), "Premature end of data");
}

TEST(GIFStream, BlockLayoutsAndWarnings)
{
    struct Case {
        const char* name;
        Bytes bytes;
        int blocks;
        std::vector<std::string> warnings;
    };
    // Descriptor and image data with no trailer, so each case decides what follows the blocks.
    const Bytes img = Cat({Descriptor(2, 1), TinyImageData()});
    // Each case gives the blocks kept and the exact warning sequence. Zero bytes between blocks
    // pass silently, and so does a missing trailer. A stray 'X' ends reading after the block
    // before it, with two warnings. A comment extension left before the trailer with no image
    // still counts as a block.
    const Case cases[] = {
        {"zeros between blocks, no trailer", Cat({Header(2, 1), {0, 0}, img, {0}, img}), 2, {}},
        {"stray byte between blocks", Cat({Header(2, 1), img, {'X'}, img, {';'}}), 1,
         {"Unknown GIF block type", "Invalid Image trailer"}},
        {"stray byte after an extension",
         Cat({Header(2, 1), {'!', 0xFE, 2, 'h', 'i', 0}, {'X'}, img, {';'}}),
         1,
         {"Invalid extension introducer", "Unknown GIF block type", "Invalid Image trailer"}},
        {"zero byte after an extension", Cat({Header(2, 1), {'!', 0xFE, 2, 'h', 'i', 0}, {0}, img, {';'}}), 2,
         {"Invalid extension introducer"}},
        {"zero byte in place of the second introducer",
         Cat({Header(2, 1), {'!', 0xFE, 2, 'h', 'i', 0}, {0, 0xF9, 4, 0, 0, 0, 0, 0}, img, {';'}}), 1,
         {"Invalid extension introducer", "Unknown GIF block type", "Invalid Image trailer"}},
        {"bad trailer", Cat({Header(2, 1), img, {'!', 0xFE, 0}, {';'}}), 2, {}},
        {"zero size takes the screen", Cat({Header(2, 1), Descriptor(0, 0), TinyImageData(), {';'}}), 1,
         {"Image exceeds Logical Screen size"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TGIFImage image;
        WarningLog log;
        // Attached before the load so that warnings raised while reading are recorded.
        log.Attach(image);
        image.LoadFromBytes(c.bytes);
        EXPECT_EQ(image.Images().Count(), c.blocks);
        EXPECT_EQ(log.messages, c.warnings);
    }
}

TEST(GIFStream, ExtensionsRoundTrip)
{
    TGIFImage image;
    // The raw pointer keeps the block reachable for setup after ownership moves into the image;
    // the test relies on Add keeping that same object.
    auto block = std::make_unique<TGIFSubImage>(&image);
    auto* b = block.get();
    image.Add(std::move(block));
    b->SetSize(2, 1);
    b->Data() = {1, 0};
    b->ColorMap().Add({0, 0, 0});
    b->ColorMap().Add({255, 255, 255});
    auto gce = std::make_unique<TGIFGraphicControlExtension>(b);
    auto* g = gce.get();
    b->Extensions().Add(std::move(gce));
    g->SetDelay(25);
    g->SetDisposal(2);
    g->SetTransparentColorIndex(1);
    g->SetTransparent(true);
    auto loop = std::make_unique<TGIFAppExtNSLoop>(b);
    loop->Loops = 7;
    // Four distinct bytes, so a byte-order mistake in writing or reading the field would show in
    // the read-back value.
    loop->BufferSize = 0x01020304;
    b->Extensions().Add(std::move(loop));
    auto comment = std::make_unique<TGIFCommentExtension>(b);
    comment->Text = {std::string(300, 'c'), "short"};
    b->Extensions().Add(std::move(comment));
    auto text = std::make_unique<TGIFTextExtension>(b);
    text->Text = {"plain text"};
    b->Extensions().Add(std::move(text));

    // A block with these extensions is saved with the 89a signature.
    const auto bytes = image.SaveToBytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");

    TGIFImage back;
    back.LoadFromBytes(bytes);
    ASSERT_EQ(back.Images().Count(), 1);
    auto& r = back.Images()[0];
    ASSERT_EQ(r.Extensions().Count(), 4);
    // The extensions come back in the order they were added, so each index is cast to the type
    // stored there.
    auto* rg = dynamic_cast<TGIFGraphicControlExtension*>(r.Extensions().ItemPtr(0));
    ASSERT_NE(rg, nullptr);
    EXPECT_EQ(rg->Delay(), 25);
    EXPECT_EQ(rg->Disposal(), 2);
    EXPECT_EQ(rg->TransparentColorIndex(), 1);
    // Transparency is checked on the block itself, which reports what the graphic control
    // extension carries.
    EXPECT_TRUE(r.Transparent());
    EXPECT_EQ(r.TransparentIndex(), 1);
    auto* rl = dynamic_cast<TGIFAppExtNSLoop*>(r.Extensions().ItemPtr(1));
    ASSERT_NE(rl, nullptr);
    EXPECT_EQ(rl->Loops, 7);
    EXPECT_EQ(rl->BufferSize, 0x01020304u);
    auto* rc = dynamic_cast<TGIFCommentExtension*>(r.Extensions().ItemPtr(2));
    ASSERT_NE(rc, nullptr);
    // A 300-byte line is written as two sub-blocks and read back as two lines.
    EXPECT_EQ(rc->Text, (TStringList{std::string(255, 'c'), std::string(45, 'c'), "short"}));
    auto* rt = dynamic_cast<TGIFTextExtension*>(r.Extensions().ItemPtr(3));
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->Text, (TStringList{"plain text"}));
    EXPECT_EQ(r.Data(), (std::vector<uint8_t>{1, 0}));
}

TEST(GIFStream, ApplicationExtensionsOfAnySize)
{
    const Bytes img = Cat({Descriptor(2, 1), TinyImageData(), {';'}});
    struct Case {
        const char* name;
        Bytes ext;
        const char* kind; // "loop", "unknown", "app"
    };
    // With block size 11, either loop identifier becomes a loop extension. Its sub-block {3, 1, 5,
    // 0} is 3 bytes: id 1, then loop count 5 little-endian. The same bytes with size 10, or any
    // other identifier, give an unknown application extension. Size 14 gives a plain application
    // extension.
    const Case cases[] = {
        {"NETSCAPE2.0", Cat({{'!', 0xFF, 11}, Str("NETSCAPE2.0"), {3, 1, 5, 0, 0}}), "loop"},
        {"ANIMEXTS1.0", Cat({{'!', 0xFF, 11}, Str("ANIMEXTS1.0"), {3, 1, 5, 0, 0}}), "loop"},
        {"size 10", Cat({{'!', 0xFF, 10}, Str("NETSCAPE2."), {3, 1, 5, 0, 0}}), "unknown"},
        {"other app", Cat({{'!', 0xFF, 11}, Str("XMP DataXMP"), {4, 1, 2, 3, 4, 2, 9, 9, 0}}), "unknown"},
        // Larger block sizes: the extra bytes and all the data sub-blocks are passed over.
        {"size 14", Cat({{'!', 0xFF, 14}, Str("ABCDEFGH123xyz"), {4, 1, 2, 3, 4, 0}}), "app"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TGIFImage image;
        WarningLog log;
        log.Attach(image);
        image.LoadFromBytes(Cat({Header(2, 1), c.ext, img}));
        ASSERT_EQ(image.Images().Count(), 1);
        auto& b = image.Images()[0];
        ASSERT_EQ(b.Extensions().Count(), 1);
        auto* ext = b.Extensions().ItemPtr(0);
        if (std::string(c.kind) == "loop") {
            auto* l = dynamic_cast<TGIFAppExtNSLoop*>(ext);
            ASSERT_NE(l, nullptr);
            EXPECT_EQ(l->Loops, 5);
        } else if (std::string(c.kind) == "unknown") {
            EXPECT_NE(dynamic_cast<TGIFUnknownAppExtension*>(ext), nullptr);
        } else {
            EXPECT_EQ(dynamic_cast<TGIFUnknownAppExtension*>(ext), nullptr);
            EXPECT_NE(dynamic_cast<TGIFApplicationExtension*>(ext), nullptr);
        }
        EXPECT_EQ(b.Data(), (std::vector<uint8_t>{1, 0}));
        // None of the sizes warns, including those that are passed over.
        EXPECT_TRUE(log.messages.empty());
    }
    // Block size 9 is refused outright, as is the unassigned label 0x77. A loop sub-block of 2
    // bytes, one short of its 3, is refused as invalid data.
    EXPECT_EQ(LoadError(Cat({Header(2, 1), {'!', 0xFF, 9}, Str("ABCDEFGHI"), {0}, img})),
              "Unsupported Application Extension block size");
    EXPECT_EQ(LoadError(Cat({Header(2, 1), {'!', 0x77, 0}, img})), "Unknown extension type");
    EXPECT_EQ(LoadError(Cat({Header(2, 1), {'!', 0xFF, 11}, Str("NETSCAPE2.0"), {2, 1, 5, 0}, img})),
              "Invalid GIF data");
}

TEST(GIFStream, ImageSizeLimit)
{
    // 65535 x 65535 claimed by a few bytes: refused before anything is allocated.
    EXPECT_EQ(LoadError(Cat({Header(65535, 65535), Descriptor(65535, 65535), TinyImageData(), {';'}})),
              "Invalid image dimensions");
    // Refused even though the screen is only 1 x 1, so the check applies to the block's own 72
    // Mpixel size.
    EXPECT_EQ(LoadError(Cat({Header(1, 1), Descriptor(9000, 8000), TinyImageData(), {';'}})),
              "Invalid image dimensions");
}

TEST(GIFStream, HeaderTableSizeMatchesGlobalTable)
{
    // Global table of 4 entries, local table of 256: the header must announce 4 entries.
    TGIFImage image;
    // Global table of four entries, which should be announced as 2^(1+1).
    for (int i = 0; i < 4; ++i) image.Header().ColorMap().Add({uint8_t(i), 0, 0});
    auto block = std::make_unique<TGIFSubImage>(&image);
    auto* b = block.get();
    image.Add(std::move(block));
    b->SetSize(1, 1);
    for (int i = 0; i < 256; ++i) b->ColorMap().Add({0, uint8_t(i), 0});
    const auto bytes = image.SaveToBytes();
    // Byte 10 is the packed screen field (6 signature bytes plus 4 size bytes). Masking with 0x87
    // checks the global flag and size bits 1, meaning 4 entries; masking with 0x70 checks that the
    // colour resolution bits are all set.
    EXPECT_EQ(bytes[10] & 0x87, 0x81);
    EXPECT_EQ(bytes[10] & 0x70, 0x70);
    TGIFImage back;
    back.LoadFromBytes(bytes);
    EXPECT_EQ(back.Header().ColorMap().Count(), 4);
    EXPECT_EQ(back.Images()[0].ColorMap().Count(), 256);
}

TEST(GIFStream, ColorMapOperations)
{
    TGIFColorMap map;
    for (int i = 0; i < 3; ++i) map.Add({uint8_t(i), 0, 0});
    TGIFStream s;
    map.SaveToStream(s);
    EXPECT_EQ(s.Size(), 12u); // 3 entries plus one zero triple
    // The colour is already at index 1, so AddUnique returns that index instead of appending.
    EXPECT_EQ(map.AddUnique({1, 0, 0}), 1);
    EXPECT_EQ(map.IndexOf({9, 9, 9}), -1);
    // With three entries, index 3 is one past the end.
    try {
        map.Delete(3);
        FAIL();
    } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), "Invalid color index");
    }
    EXPECT_EQ(map.Colors(7), (TGIFColor{0, 0, 0})); // warns, gives entry 0
    TGIFColorMap empty;
    // An empty table has no entry 0 to fall back on, so even index 0 throws.
    EXPECT_THROW(empty.Colors(0), GIFException);
    TGIFColorMap full;
    for (int i = 0; i < 256; ++i) full.Add({uint8_t(i), 0, 0});
    try {
        // A 257th colour exceeds the 256-entry limit.
        full.Add({1, 1, 1});
        FAIL();
    } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), "Color table overflow");
    }
    TGIFStream s2;
    TGIFColorMap big;
    // 129 entries need 8 bits, so the table is written as 256 triples: 768 bytes.
    for (int i = 0; i < 129; ++i) big.Add({uint8_t(i), 0, 0});
    big.SaveToStream(s2);
    EXPECT_EQ(s2.Size(), 768u);
}

TEST(GIFStream, OptimizeSortsByUseAndRemaps)
{
    TGIFImage image;
    auto block = std::make_unique<TGIFSubImage>(&image);
    auto* b = block.get();
    image.Add(std::move(block));
    b->SetSize(6, 1);
    // Entries hold 0, 10, 20, 30. Index 2 is used three times, 1 twice and 0 once.
    for (int i = 0; i < 4; ++i) b->ColorMap().Add({uint8_t(10 * i), 0, 0});
    b->Data() = {2, 2, 2, 1, 1, 0}; // entry 3 unused
    // Optimize sorts by use, most used first, drops the unused entry and remaps the pixels (2→0,
    // 1→1, 0→2).
    EXPECT_TRUE(b->ColorMap().Optimize());
    EXPECT_TRUE(b->ColorMap().Optimized());
    ASSERT_EQ(b->ColorMap().Count(), 3);
    EXPECT_EQ(b->ColorMap()[0], (TGIFColor{20, 0, 0}));
    EXPECT_EQ(b->ColorMap()[1], (TGIFColor{10, 0, 0}));
    EXPECT_EQ(b->ColorMap()[2], (TGIFColor{0, 0, 0}));
    EXPECT_EQ(b->Data(), (std::vector<uint8_t>{0, 0, 0, 1, 1, 2}));
    // A sorted table makes the block (and the file) 89a.
    const auto bytes = image.SaveToBytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
}

TEST(GIFStream, SaveWithoutBlocksFails)
{
    // An image with no blocks cannot be saved; the error reports the version.
    TGIFImage image;
    try {
        image.SaveToBytes();
        FAIL();
    } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), "Unsupported GIF version");
    }
}

TEST(GIFStream, ApplicationAndTextExtensionsSurviveASave)
{
    // Read, saved and read again: identifier, data blocks and the text grid bytes are kept,
    // also for an application block of 10 identifier bytes.
    const Bytes img = Cat({Descriptor(2, 1), TinyImageData()});
    // Label 0x01 and block size 12, then the grid: left 1, top 2, width 30, height 40, cell 5 x 6
    // and colours 7 and 8. One "ab" sub-block and a terminator follow. Raw is compared with the
    // size byte plus those 12 bytes.
    const Bytes text = Cat({{'!', 0x01, 12, 1, 0, 2, 0, 30, 0, 40, 0, 5, 6, 7, 8}, {2}, Str("ab"), {0}});
    struct Case {
        const char* name;
        Bytes ext;
        std::string ident;
        std::vector<Bytes> blocks;
    };
    // A 10-byte identifier reads back as 11 bytes with a trailing zero. The data sub-blocks come
    // back without their size bytes.
    const Case cases[] = {
        {"size 10", Cat({{'!', 0xFF, 10}, Str("NETSCAPE2."), {3, 1, 5, 0, 0}}), std::string("NETSCAPE2.") + '\0',
         {{1, 5, 0}}},
        {"other app", Cat({{'!', 0xFF, 11}, Str("XMP DataXMP"), {4, 1, 2, 3, 4, 2, 9, 9, 0}}), "XMP DataXMP",
         {{1, 2, 3, 4}, {9, 9}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = Cat({Header(2, 1), c.ext, text, img, {';'}});
        TGIFImage first;
        first.LoadFromBytes(file);
        const auto saved = first.SaveToBytes();
        // The extension bytes appear in the saved file as they were read.
        EXPECT_NE(std::search(saved.begin(), saved.end(), c.ext.begin(), c.ext.end()), saved.end());
        EXPECT_NE(std::search(saved.begin(), saved.end(), text.begin(), text.end()), saved.end());
        TGIFImage back;
        back.LoadFromBytes(saved);
        ASSERT_EQ(back.Images().Count(), 1);
        auto& b = back.Images()[0];
        ASSERT_EQ(b.Extensions().Count(), 2);
        // Both cases come back as unknown application extensions at index 0, with the text
        // extension at index 1.
        auto* app = dynamic_cast<TGIFUnknownAppExtension*>(b.Extensions().ItemPtr(0));
        ASSERT_NE(app, nullptr);
        EXPECT_EQ(app->Identifier(), c.ident);
        std::vector<Bytes> blocks;
        for (const auto& blk : app->Blocks) blocks.push_back(blk.Bytes);
        EXPECT_EQ(blocks, c.blocks);
        auto* t = dynamic_cast<TGIFTextExtension*>(b.Extensions().ItemPtr(1));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(Bytes(t->Raw.begin(), t->Raw.end()), Bytes(text.begin() + 2, text.begin() + 15));
        EXPECT_EQ(t->Text, (TStringList{"ab"}));
    }
}
