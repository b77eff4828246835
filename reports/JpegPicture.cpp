// JPEG report logos, decoded with the system's JPEG library.
#include "reports/JpegPicture.h"

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include <jpeglib.h>

#include "foundation/MvFormat.h"

EJPEGError::EJPEGError(int code) : std::runtime_error(Format("JPEG error #%d", code)), FCode(code) {}

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    int code = 0;
};

[[noreturn]] void ErrorExit(j_common_ptr info)
{
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    err->code = info->err->msg_code;
    std::longjmp(err->jump, 1);
}

void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}

// Pictures larger than this are refused rather than allocated (a damaged header can claim
// anything). The header is checked before the library sizes its buffers from it.
constexpr long long kMaxPixels = 16LL * 1024 * 1024;
// What the library may hold for a picture within kMaxPixels: a progressive one keeps every
// coefficient (2 bytes for each of up to 4 components a pixel) while it is read.
constexpr long kMaxLibraryMemory = static_cast<long>(kMaxPixels * 4 * 2 + 64L * 1024 * 1024);

// Fills Out and returns 0, or returns the library's message code. Nothing with a destructor
// lives in this frame: the library's errors arrive by long jump.
int Decode(const unsigned char* data, std::size_t size, QImage* out)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.emit_message = IgnoreMessage;
    err.pub.output_message = IgnoreOutput;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return err.code != 0 ? err.code : -1;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxLibraryMemory;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    const long long pixels = static_cast<long long>(cinfo.image_width) * cinfo.image_height;
    if (pixels <= 0 || pixels > kMaxPixels) {
        jpeg_destroy_decompress(&cinfo);
        return -2;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    *out = QImage(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height), QImage::Format_RGB32);
    if (out->isNull()) {
        jpeg_destroy_decompress(&cinfo);
        return -2;
    }
    const int components = cinfo.output_components;
    // The row buffer comes from the library's pool, which its destroy call frees on every path.
    JSAMPARRAY rows = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                 cinfo.output_width * static_cast<JDIMENSION>(components), 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, rows, 1);
        auto* line = reinterpret_cast<QRgb*>(out->scanLine(y));
        for (unsigned x = 0; x < cinfo.output_width; ++x) {
            const JSAMPLE* p = rows[0] + static_cast<std::size_t>(x) * static_cast<std::size_t>(components);
            if (cmyk) {
                // Stored inverted, as the common writers do.
                const int k = p[3];
                line[x] = qRgb(p[0] * k / 255, p[1] * k / 255, p[2] * k / 255);
            } else if (components >= 3) {
                line[x] = qRgb(p[0], p[1], p[2]);
            } else {
                line[x] = qRgb(p[0], p[0], p[0]);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return 0;
}

} // namespace

QImage DecodeJPEG(const unsigned char* Data, std::size_t Size)
{
    QImage image;
    const int code = Decode(Data, Size, &image);
    if (code != 0) throw EJPEGError(code);
    return image;
}

QImage LoadJPEGFile(const std::string& FileName)
{
    std::ifstream in(FileName, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot open file \"" + FileName + "\"");
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return DecodeJPEG(bytes.data(), bytes.size());
}
