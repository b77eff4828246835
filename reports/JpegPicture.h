#pragma once
// JPEG report logos, decoded with the system's JPEG library.
#include <QImage>
#include <stdexcept>
#include <string>

// A failure of the JPEG library: "JPEG error #" and the library's message code.
class EJPEGError : public std::runtime_error {
public:
    EJPEGError(int code);
    int Code() const { return FCode; }

private:
    int FCode;
};

// The picture of a JPEG file or data block as a 32-bit RGB bitmap. A file that cannot be read
// raises std::runtime_error; bad data raises EJPEGError.
QImage LoadJPEGFile(const std::string& FileName);
QImage DecodeJPEG(const unsigned char* Data, std::size_t Size);
