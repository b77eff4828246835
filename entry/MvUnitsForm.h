#pragma once
// The unit picker: a small borderless list that pops up at the mouse over a row's units
// cell and lets the user pick another unit of the row's category.
#include <functional>

#include <QDialog>

class QListWidget;
class TField;
class TNumField;

class TUnitsForm : public QDialog {
    Q_OBJECT
public:
    explicit TUnitsForm(QWidget* parent = nullptr);

    // The field whose unit is picked; its UnitIndex takes the highlighted unit on closing.
    void SetField(TNumField* field) { Field_ = field; }
    TNumField* Field() const { return Field_; }

    // Lists the units of the field's category, highlights the field's unit and sizes the form.
    void FillList();

    // Puts the top-left corner at (x, y) in screen coordinates, kept on the screen.
    void PlaceAt(int x, int y);

    void done(int result) override;

    QListWidget* ListBox1 = nullptr;

    static constexpr int ItemHeight = 13;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TNumField* Field_ = nullptr;
    bool FieldPath_ = true; // the highlighted unit goes to the field on closing
};

// The form while PopupUnits shows it (null otherwise).
extern TUnitsForm* UnitsForm;

// Units-popup routine of the entry grid: grid, row, mouse position on the screen, the row's field.
using TUnitsPopupProc = std::function<void(QWidget* grid, int row, int x, int y, TField* field)>;

// Shows the unit picker for a numeric field with a unit category and, when the grid is an
// entry grid, applies the picked unit to the row. Other fields are ignored.
void PopupUnits(QWidget* grid, int row, int x, int y, TField* field);
