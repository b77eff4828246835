// The mail hand-off: xdg-email for the compose window, an .eml copy where that is not possible.
#include "platform/Mail.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QRandomGenerator>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/ChildProcess.h"
#include "platform/Machine.h"
#include "platform/Profile.h"
#include "platform/Seams.h"

namespace platform {
namespace {

MailHandler g_handler;
int g_handOverCount = 0;
std::string g_program;

const char* const kCrLf = "\r\n";

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string AppTitle()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? std::string("Vantrel") : name.toStdString();
}

// Header values are one line: a line break in a subject or an address must not start a
// header of its own.
std::string OneLine(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    return out;
}

bool PlainAscii(std::string_view s)
{
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

std::string Base64(std::string_view bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

// Base64 in lines of 76 characters, each ended with CRLF.
std::string Base64Lines(std::string_view bytes)
{
    const std::string all = Base64(bytes);
    std::string out;
    out.reserve(all.size() + all.size() / 38 + 2);
    for (std::size_t i = 0; i < all.size(); i += 76) {
        out.append(all, i, 76);
        out += kCrLf;
    }
    return out;
}

// Encoded words ("=?UTF-8?B?...?="), each at most 75 characters and cut between characters,
// joined by folding white space.
std::string EncodedWords(std::string_view s)
{
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t end = std::min(s.size(), i + 45);
        while (end < s.size() && end > i + 1 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + Base64(s.substr(i, end - i)) + "?=";
        i = end;
    }
    return out;
}

// Unstructured header text (the subject).
std::string HeaderText(std::string_view s)
{
    const std::string line = OneLine(s);
    if (PlainAscii(line) && line.find("=?") == std::string::npos && line.size() <= 900) return line;
    return EncodedWords(line);
}

// A display name as a quoted string, or encoded words where it is not plain ASCII.
std::string DisplayName(std::string_view s)
{
    const std::string line = OneLine(s);
    if (!PlainAscii(line) || line.find("=?") != std::string::npos) return EncodedWords(line);
    std::string out = "\"";
    for (char c : line) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string Mailbox(const MailRecipient& r)
{
    const std::string address = OneLine(PlainMailAddress(r.address));
    const std::string name = OneLine(r.name);
    // The sender lists the entry itself as the name: write a name only where it adds something.
    if (name.empty() || name == address || PlainMailAddress(name) == address) return address;
    return DisplayName(name) + " <" + address + ">";
}

void AddressField(std::string& out, const char* field, const std::vector<MailRecipient>& recipients, int recipClass)
{
    std::string list;
    for (const MailRecipient& r : recipients) {
        if (r.recipClass != recipClass || PlainMailAddress(r.address).empty()) continue;
        if (!list.empty()) list += ",\r\n ";
        list += Mailbox(r);
    }
    if (!list.empty()) out += std::string(field) + ": " + list + kCrLf;
}

// A parameter value (a file name): quoted where it is plain ASCII, otherwise in the extended
// form name*=UTF-8''%XX...
std::string Parameter(const char* name, std::string_view value)
{
    const std::string line = OneLine(value);
    if (PlainAscii(line) && line.find_first_of("\"\\") == std::string::npos)
        return std::string(name) + "=\"" + line + "\"";
    static const char hex[] = "0123456789ABCDEF";
    std::string out = std::string(name) + "*=UTF-8''";
    for (unsigned char c : line) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Text with every line break as CRLF.
std::string CrLfLines(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + s.size() / 16);
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out += kCrLf;
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else if (s[i] == '\n') {
            out += kCrLf;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Text with every line break as LF, as a command line takes it.
std::string LfLines(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out += '\n';
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The file's bytes; a missing or unreadable file raises the matching result code.
std::string ReadAttachment(const MailFile& file)
{
    const QFileInfo info(Q(file.pathName));
    if (file.pathName.empty() || !info.exists() || !info.isFile())
        throw EMailError(mailAttachmentNotFound, "Attachment not found: " + file.pathName);
    QFile f(info.filePath());
    if (!f.open(QIODevice::ReadOnly))
        throw EMailError(mailAttachmentOpenFailure, "Attachment cannot be read: " + file.pathName);
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EMailError(mailAttachmentOpenFailure, "Attachment cannot be read: " + file.pathName);
    return bytes.toStdString();
}

// Raises the result code of the first attachment that cannot be sent.
void CheckAttachments(const MailMessage& message)
{
    for (const MailFile& file : message.files) {
        const QFileInfo info(Q(file.pathName));
        if (file.pathName.empty() || !info.exists() || !info.isFile())
            throw EMailError(mailAttachmentNotFound, "Attachment not found: " + file.pathName);
        if (!info.isReadable())
            throw EMailError(mailAttachmentOpenFailure, "Attachment cannot be read: " + file.pathName);
    }
}

std::string Timestamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
}

// The message could not go to a mail program: it is saved, and the user told where. Nothing is
// lost, but no mail program took it, which counts as a user abort; only a message that could
// neither go nor be saved is a failure.
void SaveInstead(const MailMessage& message, const std::string& why, const MailDone& done)
{
    std::string path;
    try {
        path = SaveMailCopy(message);
    } catch (const EMailError& e) {
        done(e.Code);
        return;
    }
    MessageRequest request;
    request.title = AppTitle();
    request.icon = MsgIcon::Information;
    request.text = why + "\n\nThe message was saved as\n" + path + "\n\nOpen it with your mail program to send it.";
    ShowMessage(request);
    done(mailUserAbort);
}

// Mail programs still running when the program quit. Never deleted: deleting a QProcess kills
// its program.
std::vector<QProcess*>& LeftRunning()
{
    static auto* processes = new std::vector<QProcess*>;
    return *processes;
}

void RunMailProgram(const MailMessage& message, const MailDone& done)
{
    try {
        CheckAttachments(message);
    } catch (const EMailError& e) {
        done(e.Code);
        return;
    }
    if (!QCoreApplication::instance()) {
        SaveInstead(message, "No mail program can be started here.", done);
        return;
    }
    const std::string program = g_program.empty() ? std::string("xdg-email") : g_program;
    QStringList arguments;
    for (const std::string& a : MailProgramArguments(message)) arguments << Q(a);

    // The mail program may stay until its compose window closes: nothing waits for it. Its
    // output is not read, so no pipe can fill up and stop it.
    QCoreApplication* app = QCoreApplication::instance();
    auto* process = new QProcess(app);
    process->setProgram(Q(program));
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    StartApart(*process);
    auto answered = std::make_shared<bool>(false);
    auto finish = [process, answered, message, done, program](int exitCode, bool started, bool crashed) {
        if (*answered) return;
        *answered = true;
        process->deleteLater();
        if (started && !crashed && exitCode == 0) {
            done(mailSuccess);
        } else if (!started) {
            SaveInstead(message, "No mail program was found (" + program + " could not be started).", done);
        } else if (crashed) {
            SaveInstead(message, "The mail program stopped before it took the message.", done);
        } else if (exitCode == 3) {
            SaveInstead(message, "No mail program is set up on this desktop.", done);
        } else {
            SaveInstead(message,
                        "The mail program could not take the message (" + program + " ended with code " +
                            std::to_string(exitCode) + ").",
                        done);
        }
    };
    QObject::connect(process, &QProcess::finished, process, [finish](int exitCode, QProcess::ExitStatus status) {
        finish(exitCode, true, status == QProcess::CrashExit);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) finish(-1, false, false);
    });
    // The program quits while the compose window is still open: the application would delete
    // the process with itself, which kills the mail program and the user's unsent message, and
    // reports a failure after the windows are gone. Leave it running and answer nothing.
    QObject::connect(app, &QCoreApplication::aboutToQuit, process, [process, answered] {
        *answered = true;
        QObject::disconnect(process, nullptr, nullptr, nullptr);
        process->setParent(nullptr);
        LeftRunning().push_back(process);
    });
    process->start();
}

} // namespace

std::string PlainMailAddress(std::string_view address)
{
    if (address.size() >= 5 && SameTextAscii(address.substr(0, 5), "SMTP:")) address.remove_prefix(5);
    return std::string(address);
}

std::vector<std::string> MailProgramArguments(const MailMessage& message)
{
    std::vector<std::string> args{"--utf8"};
    // The mail program refuses an empty subject or body: leave them out instead.
    if (!message.subject.empty()) args.insert(args.end(), {"--subject", OneLine(message.subject)});
    if (!message.noteText.empty()) args.insert(args.end(), {"--body", LfLines(message.noteText)});
    for (const MailRecipient& r : message.recipients) {
        const std::string address = OneLine(PlainMailAddress(r.address));
        if (address.empty()) continue;
        const char* option = r.recipClass == mailCc ? "--cc" : r.recipClass == mailBcc ? "--bcc" : "--to";
        args.insert(args.end(), {option, address});
    }
    for (const MailFile& f : message.files) args.insert(args.end(), {"--attach", f.pathName});
    return args;
}

std::string ComposeMailMessage(const MailMessage& message, const std::string& date)
{
    // Attachments first: one that cannot be read stops the message before anything is built.
    std::vector<std::string> contents;
    contents.reserve(message.files.size());
    for (const MailFile& f : message.files) contents.push_back(ReadAttachment(f));

    const std::string boundary =
        "=_part_" + QString::number(QRandomGenerator::global()->generate64(), 16).toStdString();
    std::string out;
    out += "MIME-Version: 1.0\r\n";
    out += "Date: " +
           (date.empty() ? QDateTime::currentDateTime().toString(Qt::RFC2822Date).toStdString() : OneLine(date)) +
           kCrLf;
    if (!message.originator.address.empty() || !message.originator.name.empty()) {
        MailRecipient from = message.originator;
        if (PlainMailAddress(from.address).empty()) from.address = from.name;
        out += "From: " + Mailbox(from) + kCrLf;
    }
    AddressField(out, "To", message.recipients, mailTo);
    AddressField(out, "Cc", message.recipients, mailCc);
    AddressField(out, "Bcc", message.recipients, mailBcc);
    out += "Subject: " + HeaderText(message.subject) + kCrLf;
    // Mail programs open a message marked so as a draft to address and send.
    out += "X-Unsent: 1\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
    out += kCrLf;
    out += "This is a message in MIME format.\r\n";

    out += "\r\n--" + boundary + kCrLf;
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    out += Base64Lines(CrLfLines(message.noteText));

    const QMimeDatabase types;
    for (std::size_t i = 0; i < message.files.size(); ++i) {
        const MailFile& f = message.files[i];
        const std::string shown = f.fileName.empty() ? QFileInfo(Q(f.pathName)).fileName().toStdString() : f.fileName;
        std::string type = types.mimeTypeForFile(Q(f.pathName)).name().toStdString();
        if (type.empty()) type = "application/octet-stream";
        out += "\r\n--" + boundary + kCrLf;
        out += "Content-Type: " + type + "; " + Parameter("name", shown) + kCrLf;
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment; " + Parameter("filename", shown) + "\r\n\r\n";
        out += Base64Lines(contents[i]);
    }
    out += "\r\n--" + boundary + "--\r\n";
    return out;
}

std::string MailFolder() { return OwnSubFolder(DataHome(), "Morvane/Mail/"); }

std::string SaveMailCopy(const MailMessage& message)
{
    const std::string bytes = ComposeMailMessage(message);
    const std::string folder = MailFolder();
    if (folder.empty()) throw EMailError(mailFailure, "There is no folder of your own to save the message in.");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string stem = folder + "Message-" + Timestamp();
    std::string path = stem + ".eml";
    for (int n = 2; std::filesystem::exists(path, ec); ++n) path = stem + "-" + std::to_string(n) + ".eml";
    // The message is the user's own: others may not read it.
    if (!WriteFileAtomicMode(path, bytes, 0600)) throw EMailError(mailFailure, "Unable to write " + path);
    return path;
}

void HandOverMail(const MailMessage& message, bool showDialog, MailDone done)
{
    ++g_handOverCount;
    if (!done) done = [](int) {};
    if (g_handler) {
        g_handler(message, showDialog, std::move(done));
        return;
    }
    RunMailProgram(message, done);
}

void SetMailHandler(MailHandler handler) { g_handler = std::move(handler); }
int MailHandOverCount() { return g_handOverCount; }
void SetMailProgram(const std::string& program) { g_program = program; }

} // namespace platform
