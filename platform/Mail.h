#pragma once
// The mail hand-off: one message with recipients and file attachments goes to the desktop's mail
// program (xdg-email, run without waiting for it); where there is none, or it fails, the message is
// saved as an .eml file in the user's mail folder and the user is told where it is. Tests install
// a handler that takes the message instead, so nothing opens.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Results of a hand-over, numbered as the classic simple mail interface numbers them.
enum MailResult : int {
    mailSuccess = 0,
    mailUserAbort = 1, // also: no usable mail program on this desktop
    mailFailure = 2,
    mailAttachmentNotFound = 11,
    mailAttachmentOpenFailure = 12,
};

// Recipient classes: originator, main, copy, blind copy.
enum MailRecipientClass : int { mailOrig = 0, mailTo = 1, mailCc = 2, mailBcc = 3 };

struct MailRecipient {
    int recipClass = mailTo;
    std::string name;    // display name
    std::string address; // address with its transport prefix, "SMTP:someone@example.org"
};

struct MailFile {
    std::string pathName; // the file to attach
    std::string fileName; // the name the receiver sees
};

struct MailMessage {
    std::string subject;
    std::string noteText; // UTF-8; lines end with "\n", "\r\n" or "\r"
    MailRecipient originator;
    std::vector<MailRecipient> recipients; // in the order they are to appear
    std::vector<MailFile> files;
};

// A hand-over that could not even be tried or saved: the result code and why.
class EMailError : public std::runtime_error {
public:
    EMailError(int code, const std::string& text) : std::runtime_error(text), Code(code) {}
    int Code;
};

// Runs once with the result of a hand-over.
using MailDone = std::function<void(int result)>;
using MailHandler = std::function<void(const MailMessage& message, bool showDialog, MailDone done)>;

// Hands `message` over. `done` runs exactly once: before HandOverMail returns when the result is
// known at once (a missing attachment, a handler that answers straight away), otherwise later
// from the event loop when the mail program has ended. The desktop offers no sending without
// the compose window, so the mail program always shows it, whatever `showDialog` says. When the
// program quits first, the mail program is left running and `done` never runs.
void HandOverMail(const MailMessage& message, bool showDialog, MailDone done);
void SetMailHandler(MailHandler handler);
int MailHandOverCount();

// The program that opens the compose window; "xdg-email" from the search path when empty.
void SetMailProgram(const std::string& program);

// The arguments for the mail program: subject, body, recipients by class, attachments.
std::vector<std::string> MailProgramArguments(const MailMessage& message);

// The message as an Internet message: multipart/mixed with the text as a text/plain UTF-8 part
// and each file as a base64 part with its name and type. `date` is the Date field's value
// (the current time when empty). Raises EMailError when an attachment cannot be read.
std::string ComposeMailMessage(const MailMessage& message, const std::string& date = {});

// Where messages that could not be handed over are saved: $XDG_DATA_HOME/Morvane/Mail/
// (default ~/.local/share/Morvane/Mail/), with trailing '/'; empty when that folder, or one on
// the way to it, is not the user's own (see OwnSubFolder).
std::string MailFolder();

// Saves the composed message under a new name in MailFolder() and returns its path. Raises
// EMailError when an attachment cannot be read or the file cannot be written.
std::string SaveMailCopy(const MailMessage& message);

// The address without a leading transport prefix "SMTP:" (any case).
std::string PlainMailAddress(std::string_view address);

} // namespace platform
