// The "Install notice" dialog of the start-up merge.
#include "foundation/MvInstallDataConfirm.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>
#include <filesystem>
#include <memory>

namespace {

// Joins the lines with "\n" and no trailing line break, so an empty list gives empty text;
// fromLatin1 maps each byte to the character of the same code, so no byte sequence can fail to
// decode.
QString FromData(const std::vector<std::string>& lines)
{
    // Data files are 8-bit text: every byte shows as the character of the same code.
    QString text;
    for (const std::string& line : lines) {
        if (!text.isEmpty()) text += '\n';
        text += QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
    }
    return text;
}

QPushButton* MakeButton(const char* name, const QString& caption, const QString& hint, QWidget* parent)
{
    // The parent owns the button, and the 95 by 25 minimum keeps the captions from being squeezed
    // in the layouts below.
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setMinimumSize(95, 25);
    return b;
}

// A panel with its button at the top left and its memo below.
QWidget* MakeMemoPanel(const char* name, QPushButton*& button, QPlainTextEdit*& memo, const char* buttonName,
                       const QString& caption, const QString& hint, const char* memoName, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    button = MakeButton(buttonName, caption, hint, panel);
    memo = new QPlainTextEdit(panel);
    memo->setObjectName(memoName);
    memo->setReadOnly(true);
    // No wrapping keeps each data line on one row, and the fixed-pitch font lets the two memos be
    // compared column by column.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(button, 0, Qt::AlignLeft);
    // Stretch 1 gives the memo all the height the panel has beyond its button.
    layout->addWidget(memo, 1);
    return panel;
}

} // namespace

TConfirmChangeDlg::TConfirmChangeDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName("ConfirmChangeDlg");
    setWindowTitle("Install notice");

    // The top bar has a fixed 39-pixel height; the stretch added before its buttons pushes "Decide
    // later" and "Accept All" to the right edge.
    TopPanel = new QWidget(this);
    TopPanel->setObjectName("TopPanel");
    TopPanel->setFixedHeight(39);
    LaterBtn = MakeButton("LaterBtn", "&Decide later", "Decide all later", TopPanel);
    LaterBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    AllBtn = MakeButton("AllBtn", "&Accept All", "Accept all installed data", TopPanel);
    AllBtn->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    auto* top = new QHBoxLayout(TopPanel);
    top->setContentsMargins(4, 7, 18, 7);
    top->setSpacing(17);
    top->addStretch(1);
    top->addWidget(LaterBtn);
    top->addWidget(AllBtn);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setHandleWidth(3);
    // The user's panel sits above the installed panel, and neither can be collapsed to nothing.
    Splitter1->setChildrenCollapsible(false);
    UserPanel = MakeMemoPanel("UserPanel", UserBtn, UserMemo, "UserBtn", "Keep your data",
                              "Keep your data and ignore installed data", "UserMemo", Splitter1);
    InstallPanel = MakeMemoPanel("InstallPanel", InstallBtn, InstallMemo, "InstallBtn", "Use install data",
                                 "Replace your data with install data", "InstallMemo", Splitter1);
    Splitter1->addWidget(UserPanel);
    Splitter1->addWidget(InstallPanel);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);

    // Turning off auto-default on the other three buttons leaves InstallBtn as the only default,
    // so Enter answers "use install data" wherever the focus is.
    for (QPushButton* b : {LaterBtn, AllBtn, UserBtn}) b->setAutoDefault(false);
    InstallBtn->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TopPanel);
    layout->addWidget(Splitter1, 1);
    resize(397, 465);
    // The user panel gets 465 - 39 - 3 - 204 = 219 pixels: the dialog height, less the top bar,
    // the splitter handle and the 204 pixels given to the install panel.
    Splitter1->setSizes({465 - 39 - 3 - 204, 204});

    connect(UserBtn, &QPushButton::clicked, this, [this] { Choose(crKeepYourData); });
    connect(InstallBtn, &QPushButton::clicked, this, [this] { Choose(crUseInstallData); });
    connect(LaterBtn, &QPushButton::clicked, this, [this] { Choose(crDecideLater); });
    connect(AllBtn, &QPushButton::clicked, this, [this] { Choose(crAcceptAll); });
    // The close box and Escape reject the dialog: that is "decide later", never an earlier answer.
    connect(this, &QDialog::rejected, this, [this] { Result = crDecideLater; });
}

void TConfirmChangeDlg::SetQuestion(const TMergeQuestion& Question)
{
    UserMemo->setPlainText(FromData(Question.UserLines));
    InstallMemo->setPlainText(FromData(Question.InstallLines));
    const std::string name = std::filesystem::path(Question.UserFile).filename().string();
    // Only the file name of the user's file appears in the caption, decoded with the local 8-bit
    // encoding.
    setWindowTitle("Install notice: " + QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(name.size())));
}

int TConfirmChangeDlg::Execute(const TMergeQuestion& Question)
{
    SetQuestion(Question);
    exec();
    // exec() blocks until a button calls accept() or the dialog is rejected, so Result holds this
    // showing's answer.
    return Result;
}

void TConfirmChangeDlg::showEvent(QShowEvent* event)
{
    // A dialog reused for a file's further sections starts each showing at "decide later", so the
    // previous answer is never returned.
    Result = crDecideLater;
    QDialog::showEvent(event);
    InstallBtn->setFocus();
}

void TConfirmChangeDlg::Choose(int result)
{
    // Result is set before accept(), which does not emit rejected, so the handler connected to
    // rejected leaves the chosen code in place.
    Result = result;
    accept();
}

TMergeDecision ConfirmChangeDecision()
{
    struct Asker {
        std::unique_ptr<TConfirmChangeDlg> dialog;
        std::string file;
    };
    // The shared Asker lets every copy of the returned function use one dialog; a question about
    // another file replaces it, and the unique_ptr destroys the old one.
    auto asker = std::make_shared<Asker>();
    return [asker](const TMergeQuestion& question) {
        if (!asker->dialog || asker->file != question.UserFile) {
            asker->dialog = std::make_unique<TConfirmChangeDlg>();
            asker->file = question.UserFile;
        }
        return asker->dialog->Execute(question);
    };
}
