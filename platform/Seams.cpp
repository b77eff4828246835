/*
 * Keeps one optional handler per seam in file-local globals, with counters beside them. Each call
 * first counts or records itself, then defers to the installed handler. Without a handler it falls
 * back: a beep does nothing more, a message is printed to stderr and answered with its default
 * button, and a URL goes to QDesktopServices. Every Set call replaces the previous handler.
 */
#include "platform/Seams.h"

#include <QDesktopServices>
#include <QUrl>
#include <cstdio>

namespace platform {
namespace {
BeepHandler g_beep;
MessageHandler g_message;
OpenUrlHandler g_openUrl;
int g_beepCount = 0;
int g_messageCount = 0;
std::string g_lastMessage;
} // namespace

void Beep()
{
    // Counted before the handler runs, so the count holds whether or not a handler is installed.
    ++g_beepCount;
    if (g_beep) g_beep();
}

void SetBeepHandler(BeepHandler handler) { g_beep = std::move(handler); }
int BeepCount() { return g_beepCount; }
void ResetBeepCount() { g_beepCount = 0; }

MsgResult DefaultAnswer(const MessageRequest& request)
{
    const MsgResult d = request.defaultButton;
    // A default the box lacks falls to its first button: mbYesNo with mrCancel gives mrYes, and
    // mbOKCancel with mrNo gives mrOK.
    switch (request.buttons) {
    case mbOKCancel: return d == mrCancel ? mrCancel : mrOK;
    case mbYesNoCancel: return d == mrNo || d == mrCancel ? d : mrYes;
    case mbYesNo: return d == mrNo ? mrNo : mrYes;
    case mbOK: return mrOK;
    }
    return mrOK;
}

MsgResult ShowMessage(const MessageRequest& request)
{
    ++g_messageCount;
    // Kept even when a handler answers, so tests can check the last text shown.
    g_lastMessage = request.text;
    if (g_message) return g_message(request);
    std::fprintf(stderr, "%s: %s\n", request.title.c_str(), request.text.c_str());
    return DefaultAnswer(request);
}

MsgResult ShowMessage(const std::string& text, const std::string& title, MsgIcon icon)
{
    return ShowMessage(MessageRequest{title, text, icon, mbOK});
}

void SetMessageHandler(MessageHandler handler) { g_message = std::move(handler); }
int MessageCount() { return g_messageCount; }
const std::string& LastMessageText() { return g_lastMessage; }

bool OpenUrl(const std::string& url)
{
    if (g_openUrl) return g_openUrl(url);
    // fromUserInput also accepts a bare path or host name; an invalid result returns false without
    // asking the desktop.
    QUrl u = QUrl::fromUserInput(QString::fromStdString(url));
    return u.isValid() && QDesktopServices::openUrl(u);
}

void SetOpenUrlHandler(OpenUrlHandler handler) { g_openUrl = std::move(handler); }

} // namespace platform
