/*
 * Builds the control's two arrow buttons in a zero-margin column and keeps FPosition inside [FMin,
 * FMax]. Every setter and each step clamps first, then calls UpdateButtons, so an arrow is
 * disabled exactly when a step that way could not move.
 */
#include "app/UpDown.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

TUpDown::TUpDown(QWidget* parent) : QWidget(parent), FUp(new QToolButton(this)), FDown(new QToolButton(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* b : {FUp, FDown}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        b->setFixedWidth(17);
        layout->addWidget(b);
    }
    FUp->setArrowType(Qt::UpArrow);
    FDown->setArrowType(Qt::DownArrow);
    connect(FUp, &QToolButton::clicked, this, [this] { StepUp(); });
    connect(FDown, &QToolButton::clicked, this, [this] { StepDown(); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    UpdateButtons();
}

QSize TUpDown::sizeHint() const { return {17, 22}; }

void TUpDown::SetMin(int value)
{
    FMin = value;
    // Raising Min above Max drags Max along; for example, Min 150 with Max 100 gives the range
    // 150..150, so clamp never gets a low bound above its high.
    if (FMax < FMin) FMax = FMin;
    FPosition = std::clamp(FPosition, FMin, FMax);
    UpdateButtons();
}

void TUpDown::SetMax(int value)
{
    FMax = value;
    if (FMin > FMax) FMin = FMax;
    FPosition = std::clamp(FPosition, FMin, FMax);
    UpdateButtons();
}

void TUpDown::SetPosition(int value)
{
    FPosition = std::clamp(value, FMin, FMax);
    UpdateButtons();
}

void TUpDown::Step(int delta)
{
    const int next = std::clamp(FPosition + delta, FMin, FMax);
    // At a limit the step changes nothing and Clicked is not emitted, so held auto-repeat does
    // nothing there.
    if (next == FPosition) return;
    FPosition = next;
    UpdateButtons();
    emit Clicked(FPosition);
}

void TUpDown::UpdateButtons()
{
    FUp->setEnabled(FPosition < FMax);
    FDown->setEnabled(FPosition > FMin);
}
