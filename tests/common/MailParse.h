/*
 * ParseMailPart splits text at its first blank line into unfolded headers and a raw body.
 * ParseMultipart cuts a body at its boundary delimiters and passes each piece back through
 * ParseMailPart, so nested parts are read by calling it again on a part's body. HeaderParameter
 * pulls values such as a boundary out of a header value, and the two decoders turn base64 bodies
 * and encoded header words back into bytes. The functions keep no state between calls.
 */
#pragma once
// Reads a composed Internet message back (headers, multipart parts, base64 and encoded words),
// independently of the code that wrote it.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace vt::test {

struct MailPart {
    std::map<std::string, std::string> headers; // lower-case name -> unfolded value
    std::vector<std::string> headerOrder;       // lower-case names as they came
    std::string body;                           // raw, as in the message

    // Keys are stored lower-cased, so the name must be lower case too; a missing header gives the
    // same empty string as an empty one.
    std::string Header(const std::string& name) const
    {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

inline std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Headers up to the first empty line; continuation lines (beginning with a blank) are unfolded.
inline MailPart ParseMailPart(const std::string& text)
{
    MailPart part;
    // With no blank line the whole text is header and the body stays empty.
    const std::size_t end = text.find("\r\n\r\n");
    const std::string head = text.substr(0, end);
    part.body = end == std::string::npos ? std::string() : text.substr(end + 4);
    std::string current;
    auto flush = [&] {
        if (current.empty()) return;
        const std::size_t colon = current.find(':');
        std::string name = Lower(current.substr(0, colon));
        std::string value = colon == std::string::npos ? std::string() : current.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        // A repeated header keeps its last value here, but headerOrder lists it each time.
        part.headers[name] = value;
        part.headerOrder.push_back(name);
        current.clear();
    };
    std::size_t pos = 0;
    // The "<=" lets a last line without CRLF be read: for head "A: 1", eol is 4 and pos becomes 6.
    // An empty head yields one empty line, which flush ignores.
    while (pos <= head.size()) {
        std::size_t eol = head.find("\r\n", pos);
        if (eol == std::string::npos) eol = head.size();
        const std::string line = head.substr(pos, eol - pos);
        // The continuation keeps its leading blank, so "Subject: a" then " b" become "Subject: a
        // b".
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t'))
            current += line;
        else {
            flush();
            current = line;
        }
        pos = eol + 2;
    }
    flush();
    return part;
}

// A parameter of a structured header value: name="value" or name=value.
inline std::string HeaderParameter(const std::string& value, const std::string& name)
{
    const std::string key = Lower(name) + "=";
    const std::string lower = Lower(value);
    std::size_t at = lower.find(key);
    while (at != std::string::npos && at > 0 && lower[at - 1] != ' ' && lower[at - 1] != ';') at = lower.find(key, at + 1);
    if (at == std::string::npos) return {};
    std::size_t start = at + key.size();
    if (start < value.size() && value[start] == '"') {
        const std::size_t close = value.find('"', start + 1);
        // With no closing quote the rest of the value is returned.
        return value.substr(start + 1, close - start - 1);
    }
    const std::size_t stop = value.find(';', start);
    return value.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
}

// The parts between "--boundary" lines, up to "--boundary--".
inline std::vector<MailPart> ParseMultipart(const std::string& body, const std::string& boundary)
{
    std::vector<MailPart> parts;
    const std::string delimiter = "\r\n--" + boundary;
    // Each delimiter is sought with its leading line break, so a CRLF is prepended to let a
    // delimiter at the very start of the body match.
    std::string text = "\r\n" + body;
    std::size_t pos = text.find(delimiter);
    while (pos != std::string::npos) {
        const std::size_t start = pos + delimiter.size();
        // "--" right after the boundary marks the closing delimiter.
        if (text.compare(start, 2, "--") == 0) break;
        const std::size_t next = text.find(delimiter, start);
        // A part with no delimiter after it is dropped.
        if (next == std::string::npos) break;
        // Skipping two bytes drops the CRLF ending the delimiter line; the CRLF before the next
        // delimiter belongs to that delimiter, not to the part.
        parts.push_back(ParseMailPart(text.substr(start + 2, next - start - 2)));
        pos = next;
    }
    return parts;
}

inline std::string DecodeBase64(const std::string& text)
{
    return QByteArray::fromBase64(QByteArray::fromStdString(text)).toStdString();
}

// Unstructured header text with encoded words ("=?UTF-8?B?...?=") decoded; blanks between two
// encoded words vanish.
inline std::string DecodeHeaderText(const std::string& value)
{
    std::string out;
    std::size_t pos = 0;
    bool lastWasEncoded = false;
    while (pos < value.size()) {
        const std::size_t at = value.find("=?", pos);
        if (at == std::string::npos) {
            out += value.substr(pos);
            break;
        }
        std::string between = value.substr(pos, at - pos);
        // Text before the first encoded word is kept, but only blanks between two encoded words
        // are dropped.
        if (!(lastWasEncoded && between.find_first_not_of(" \t") == std::string::npos)) out += between;
        const std::size_t q1 = value.find('?', at + 2);
        const std::size_t q2 = value.find('?', q1 + 1);
        const std::size_t close = value.find("?=", q2 + 1);
        // An encoded word without its closing "?=" is copied through as it stands with everything
        // after it.
        if (q1 == std::string::npos || q2 == std::string::npos || close == std::string::npos) {
            out += value.substr(at);
            break;
        }
        const std::string encoding = Lower(value.substr(q1 + 1, q2 - q1 - 1));
        const std::string payload = value.substr(q2 + 1, close - q2 - 1);
        // Only B encoding is decoded; any other payload is copied unchanged, and the charset is
        // not applied.
        out += encoding == "b" ? DecodeBase64(payload) : payload;
        lastWasEncoded = true;
        pos = close + 2;
    }
    return out;
}

} // namespace vt::test
