#pragma once
// A small up-down control: two stacked arrow buttons that step an integer position between
// Min and Max. Clicked() fires after the position changed (never when it sat at a limit).
#include <QWidget>

class QToolButton;

class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);

    int Min() const { return FMin; }
    int Max() const { return FMax; }
    int Position() const { return FPosition; }
    void SetMin(int value);
    void SetMax(int value);
    // Clamped to [Min, Max]; fires nothing.
    void SetPosition(int value);

    // What the arrow buttons do; public so keyboard users and tests take the same road.
    void StepUp() { Step(+1); }
    void StepDown() { Step(-1); }

    QToolButton* UpButton() const { return FUp; }
    QToolButton* DownButton() const { return FDown; }

    QSize sizeHint() const override;

signals:
    void Clicked(int position);

private:
    void Step(int delta);
    void UpdateButtons();

    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    QToolButton* FUp;
    QToolButton* FDown;
};
