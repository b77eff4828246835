#pragma once
// Formatted numeric edit: a single-line edit that holds one value written through a
// printf-style format. Numbers are shown in a display unit and read/written in base units;
// typed characters are filtered by the format's class, the text is reformatted and
// range-checked on commit (Enter or leaving the control), and Escape restores the entry text.
// Every refusal beeps and leaves a note at the edit (entry/MvFieldNote.h) saying what happened.
#include <cstdint>
#include <functional>
#include <optional>

#include <QLineEdit>
#include <QLocale>
#include <QString>
#include <QVariant>

// Class of a format string, deciding the key filter, parsing and writing.
enum class MvFormatClass { String, Pair, Integer, General, Floating, None };

// Value-side class (string, pair, integer, floating/general, none), tested in that order.
MvFormatClass FormatValueClass(const QString& fmt);
// Filter-side class (pair, integer, general, floating, none), tested in that order.
MvFormatClass FormatFilterClass(const QString& fmt);
// True when the character passes the filter of the given format.
bool FormatAcceptsChar(const QString& fmt, QChar ch);

// The locale whose numbers the user types: the user's own (QLocale::system(), which the
// process-wide "C" number format leaves alone).
QLocale TypingLocale();
// Stands in for the user's locale (tests); no value gives the user's own back.
void SetTypingLocale(std::optional<QLocale> locale);
// True when the user's locale writes a decimal comma: a comma typed or pasted into a number
// then stands for the decimal point, and the field shows it as ".".
bool TypingDecimalComma();

// Holds a value to [lo, hi] as a number field takes it: a value that misses a limit by no more
// than 0.5 % of that limit stands as it is; one that misses it by more becomes that limit.
// True when the value stands. An empty range (lo = hi) holds nothing.
bool HoldToRange(double& value, double lo, double hi);

class MvCustomEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MvCustomEdit(QWidget* parent = nullptr);
    ~MvCustomEdit() override;

    // --- value in base units ---
    // Number (double; qlonglong for the integer class) or, for string and pair formats and for
    // text that does not convert, a string.
    QVariant GetValue() const;
    void SetValue(const QVariant& value);

    // --- format, units, range ---
    QString FormatStr() const { return FormatStr_; }
    // Stores the format and re-derives Decimals from it (the text is not reformatted).
    void SetFormatStr(const QString& s);
    std::uint8_t UnitCategory() const { return UnitCategory_; }
    void SetUnitCategory(std::uint8_t c) { UnitCategory_ = c; }
    int UnitIndex() const { return UnitIndex_; }
    // Clamps the index to the category's list, then ApplyUnits.
    void SetUnitIndex(int index);
    int BaseIndex() const { return BaseIndex_; }
    void SetBaseIndex(int index) { BaseIndex_ = index; }
    double Factor() const { return Factor_; }
    void SetFactor(double f) { Factor_ = f; }
    double Offset() const { return Offset_; }
    void SetOffset(double o) { Offset_ = o; }
    // Name of the display unit from the last ApplyUnits (empty for category 0).
    QString UnitName() const { return UnitName_; }
    // Re-reads unit name, factor, offset and format for the current category/unit and
    // rewrites the value so that it stays the same physical value.
    void ApplyUnits();

    double RangeLo() const { return RangeLo_; }
    double RangeHi() const { return RangeHi_; }
    void SetRangeLo(double v) { RangeLo_ = v; }
    void SetRangeHi(double v) { RangeHi_ = v; }

    int Decimals() const { return Decimals_; }
    void SetDecimals(int d) { Decimals_ = d; }
    // 0 significant digits, 1 FormatStr, 2 FormatStr from 10^(2 - Decimals) up, else digits.
    std::uint8_t DisplayMode() const { return DisplayMode_; }
    void SetDisplayMode(std::uint8_t m) { DisplayMode_ = m; }
    int Digits() const { return Digits_; }
    void SetDigits(int d) { Digits_ = d; }

    // 0 = no limit, -1 = the text may not be changed (the grid's "read-only cell"), else a limit.
    int MaxLength() const { return MaxLength_; }
    void SetMaxLength(int n);

    // --- state ---
    bool Modified() const { return Modified_; }
    void SetModified(bool m) { Modified_ = m; }
    QString OrigText() const { return OrigText_; }
    void SetOrigText(const QString& s) { OrigText_ = s; }
    int ClickX() const { return ClickX_; }
    // Entry step: clears Modified and takes the current text as the text Escape restores.
    void EnterEdit();

    // --- selection ---
    int GetSelStart() const;
    int GetSelEnd() const;
    void SetSel(int start, int end);
    void SetCaretPos(int pos); // clamped to 0..length, selection emptied there
    int TextLength() const { return text().size(); }

    // Sets the text only when it differs (no change notification otherwise).
    void SetTextIfDiffers(const QString& s);

    // Filter for one typed character: sets Modified, accepts by format class; a refused key
    // beeps and is noted at the edit. A decimal comma of the user's locale comes back as ".".
    bool IsValidChar(QChar& key);

    // Runs one typed character through the key-press path (filter, insertion), as if typed.
    void TypeChar(QChar ch);

    // Pastes the clipboard text through the same filter as typed characters.
    void PasteFiltered();

    // --- overridable steps ---
    virtual bool EditCanModify() const { return true; }
    virtual void Reset();
    // Reformats and range-checks Text into the control; false when a value was out of range
    // or a number did not parse.
    virtual bool FormatText(const QString& text);
    virtual void ValidateError();
    // Commits the typed text (reformat and range check of a modified text).
    virtual void ValidateEdit();
    // Whether the last ValidateEdit took the text as typed (true when there was nothing to
    // check): false when a number was set to its limit, had to be cleaned or was none.
    bool LastValidateOk() const { return LastValidateOk_; }

    // Key handling, overridable by descendants. KeyDown gets every key first; setting key to 0
    // consumes it. KeyPress gets typed characters; setting key to QChar() consumes it.
    virtual void KeyDown(int& key, Qt::KeyboardModifiers shift);
    virtual void KeyPress(QChar& key);

    // Owner events.
    std::function<void(MvCustomEdit&)> OnUnitsEdited; // for owners; never fired by the edit
    std::function<void(MvCustomEdit&, int& key, Qt::KeyboardModifiers)> OnKeyDown;
    std::function<void(MvCustomEdit&, QChar& key)> OnKeyPress;

protected:
    // Called after every change of the text (user edits and reformatting), not while loading.
    virtual void Changed() {}
    // Puts the focus back after a failed validation (deferred to the event loop).
    virtual void RefocusAfterError();
    // Range check of one display-unit value; may change it; true when accepted.
    bool RangeCheck(double& value) const;
    // Writes one display-unit floating value by DisplayMode.
    QString WriteFloat(double display) const;

    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override; // middle-button paste goes through the filter
    void inputMethodEvent(QInputMethodEvent* e) override; // composed text goes through the filter
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool event(QEvent* e) override; // claims Escape while modified

    // While set, text changes are loads, not edits.
    bool Loading_ = false;

private:
    // What typing or pasting the text over the selection puts in (a decimal comma of the
    // user's locale as "."), or false with the reason for the note.
    bool AdmitText(const QString& typed, bool pasted, QString& put, QString& why) const;
    // What a number field takes, for the notes.
    QString TakesText() const;
    // A refusal: the beep and the note.
    void Refuse(const QString& why);
    void InsertTyped(QChar ch);
    // Inserts the filtered part of a text (first line only); beeps when something was refused.
    void InsertFiltered(const QString& text);
    void DeleteBackward();

    int ClickX_ = 0;
    QString OrigText_;
    double RangeLo_ = 0.0;
    double RangeHi_ = 0.0;
    std::uint8_t UnitCategory_ = 0;
    int UnitIndex_ = 0;
    int BaseIndex_ = 0;
    double Factor_ = 1.0;
    double Offset_ = 0.0;
    int Decimals_ = 1;
    std::uint8_t DisplayMode_ = 1;
    int Digits_ = 5;
    QString FormatStr_ = QStringLiteral("%0.1f");
    QString UnitName_;
    int MaxLength_ = 0;
    bool Modified_ = false;
    bool ParseFailed_ = false;
    bool LastValidateOk_ = true;
    QString LimitNote_; // the limits the last FormatText applied, for the note
    QString ReadNote_;  // how the last FormatText read a text it had to clean, for the note
};

// The edit as a form control.
using TFmtEdit = MvCustomEdit;
