#pragma once
// The simple mail sender: hands one message with recipients and file attachments to the
// desktop's mail program and reports the outcome through three events.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

#include "platform/Mail.h"

class TMapiControl : public QObject {
    Q_OBJECT
public:
    explicit TMapiControl(QObject* owner = nullptr);
    ~TMapiControl() override;

    QString Subject;
    QString Body;
    QString FromName;
    QString FromAdress;
    QStringList Recipients;      // main recipients, one address per entry
    QStringList CopyTo;          // carbon copies
    QStringList BlindCopyTo;     // blind copies
    QStringList AttachedFiles;   // full paths
    QStringList DisplayFileName; // the attachments' names as shown; refilled by every send
    bool ShowDialog = false;

    std::function<void(TMapiControl* Sender)> OnUserAbort;
    std::function<void(TMapiControl* Sender, int ErrorCode)> OnMapiError;
    std::function<void(TMapiControl* Sender)> OnSuccess;

    // Builds the message and hands it over. The matching event fires when the outcome is known:
    // at once where it is known at once, otherwise later from the event loop. Raises nothing.
    void SendMail();

    // The message records as they are handed over (fills DisplayFileName).
    platform::MailMessage BuildMessage();

private:
    void Finished(int result);
};

// "SMTP:" + the entry; an entry that already carries the prefix keeps it once.
std::string SmtpAddress(const QString& entry);

// The text a window shows when a send failed with `ErrorCode`.
std::string MapiErrorText(int ErrorCode);
