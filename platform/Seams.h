#pragma once
// Injectable seams for everything that would block or reach outside in a headless test:
// beeps, message boxes, opening a URL. The GUI installs real handlers at start-up;
// tests install counters. Without a handler, beeps are counted only and messages go to stderr.
#include <functional>
#include <string>

namespace platform {

// Buttons and results of a message box (values as the classic message-box API).
enum MsgButtons { mbOK = 0, mbOKCancel = 1, mbYesNoCancel = 3, mbYesNo = 4 };
enum MsgResult { mrNone = 0, mrOK = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };
enum class MsgIcon { None, Information, Warning, Error, Question };

struct MessageRequest {
    std::string title;
    std::string text;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = mbOK;
    // The button Enter presses; mrNone (or one the box does not have): its first, OK or Yes.
    MsgResult defaultButton = mrNone;
};

// The answer of the request's default button.
MsgResult DefaultAnswer(const MessageRequest& request);

using BeepHandler = std::function<void()>;
using MessageHandler = std::function<MsgResult(const MessageRequest&)>;
using OpenUrlHandler = std::function<bool(const std::string& url)>;

// Beep: the system's audible warning for a refused key or an out-of-range value.
void Beep();
void SetBeepHandler(BeepHandler handler);
int BeepCount(); // beeps since start (or since ResetBeepCount), whatever the handler
void ResetBeepCount();

// Message box. Returns the button pressed; without a handler the default button's answer.
MsgResult ShowMessage(const MessageRequest& request);
MsgResult ShowMessage(const std::string& text, const std::string& title = "Vantrel", MsgIcon icon = MsgIcon::None);
void SetMessageHandler(MessageHandler handler);
int MessageCount();
const std::string& LastMessageText();

// Opens a document or URL with the desktop's default application ("open" verb).
// Returns false when nothing could open it.
bool OpenUrl(const std::string& url);
void SetOpenUrlHandler(OpenUrlHandler handler);

} // namespace platform
