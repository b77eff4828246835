#pragma once
// The text report window: a plain, tab-aligned report that the user prints, copies, sends as the
// text of an e-mail, and shows in a font of his choice that the settings keep between runs.
#include <QColor>
#include <QDialog>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

class QLabel;
class QPaintDevice;
class QPrinter;
class QStatusBar;
class QTextEdit;
class QToolBar;
class QToolButton;
class TMapiControl;
namespace platform {
enum class PrintOutcome;
}

class TReportForm : public QDialog {
    Q_OBJECT
public:
    explicit TReportForm(QWidget* parent = nullptr);
    ~TReportForm() override;

    // Removes all lines (the tab stops stay).
    void ClearReport();
    // Appends S as one line; line breaks inside S start further lines.
    void AddLine(const QString& S);
    // Tab stops in points, converted to pixels of the device that shows or prints the text.
    // They are the stops for the default font: a column whose text in the chosen font would
    // run into the next gets more room (see TabStopsInForce).
    void SetTabStops(const std::vector<int>& Stops);
    const std::vector<int>& TabStops() const { return FTabStops; }
    // The stops the lines are laid out with, in points: each column has at least the room the
    // given stops leave it, and at least the room its widest text needs in the report font
    // with two blanks after it, where more text follows on its row.
    const std::vector<int>& TabStopsInForce() const { return FStopsInForce; }

    // The whole text, lines joined with line breaks.
    QString ReportText() const;
    QString Status() const;
    QColor FontColor() const { return FFontColor; }
    int FontCharset() const { return FFontCharset; }

    // Where the text goes on a page of `device`: ten "X" of the report font from the left, six
    // of its lines from the top, up to the page's right and bottom edges (device pixels).
    QRect PageRect(QPaintDevice& device) const;
    // Prints the text on `printer`, paginated within PageRect: the pages chosen in its set-up,
    // all by default. Stops between pages when the program is to end.
    platform::PrintOutcome PrintOn(QPrinter& printer);
    // The printer that printing and the set-up dialog use (made on first use).
    QPrinter& Printer();

    // Components.
    QToolBar* ToolBar1;
    QToolButton* ButtonPrint;
    QToolButton* ButtonCopy;
    QToolButton* ButtonEMail;
    QToolButton* ButtonSetup;
    QToolButton* ButtonFont;
    QToolButton* ButtonClose;
    QStatusBar* StatusBar1;
    QWidget* TabPanel;
    QTextEdit* RichEdit1;
    TMapiControl* MapiControl1;

    // The application's title: print job title and e-mail subject.
    QString Title;

    // Event handlers.
    void ButtonPrintClick();
    void ButtonCopyClick();
    void ButtonEMailClick();
    void ButtonSetupClick();
    void ButtonFontClick();
    void ButtonCloseClick();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void FormCreate();
    void FormActivate();
    void FormDeactivate();
    // Writes placement and font; a store that cannot be written raises.
    void SaveFormSettings();
    void SetStatus(const QString& text);
    void ApplyTabStops();
    // Widens the column needs for the text of one line in the report font; true when one grew.
    bool MeasureColumns(const QString& Line);
    // The report font changed: the columns are measured again, and the window is fitted.
    void FontChanged();
    double PointsPerPixel() const;
    // The least white space after a column's text: two blanks of the report font.
    double GapInPoints() const;
    void SetFontColor(const QColor& color);

    // The width the text needs unwrapped, for the window as a whole.
    int WidthForText() const;
    // Notes whether the user has given the window another width than it was fitted to.
    void NoteChosenWidth();
    // Until the user sizes the window: wide enough for the text, within the screen.
    void FitWidthToText();

    QLabel* FStatusPanel;
    // The user has sized the window (in this run, or in one before and stored): its width is
    // his and no longer fitted to the text.
    bool FWidthChosen = false;
    // The width the window was last fitted to its text; 0 while it has not been.
    int FFittedWidth = 0;
    std::vector<int> FTabStops;
    std::vector<int> FStopsInForce;
    // Per column: the widest text followed by more text on its row, in points of the font.
    std::vector<double> FColumnNeeds;
    int FLineCount = 0;
    int FFontCharset = 1;
    QColor FFontColor;
    std::unique_ptr<QPrinter> FPrinter;
};
