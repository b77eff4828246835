#pragma once
// Window placement for Qt widgets (defined with the other Qt parts of MvRegistryToolsQt). A header
// of its own, free of the settings' font-style names, so that the editor's windows, whose own
// font styles have the same names, can include it.
class QWidget;

// Section = the widget's objectName. Placement is taken against the widget's screen
// (the primary screen when it has none yet). Left, Top, Width and Height are those of the
// window's client area (QWidget::geometry), saved and restored alike.
// A window placed here opens wholly inside the available area of the screen that holds the
// centre of its place (the primary screen when none does), frame included: moved in at its size,
// or made to fit where it is larger than that area.
void LoadFormPlacement(QWidget& Form, bool RestoreVisible, bool RestoreSize);
void SaveFormPlacement(const QWidget& Form);
// The same for a window with nothing stored, wherever it is put: at every showing it is brought
// wholly inside that screen's available area. LoadFormPlacement does this too.
void KeepWhollyOnScreen(QWidget& Form);
// For a shown window whose size the program has just changed: brought wholly inside the
// available area of its screen as at a showing (moved in, or made to fit).
void BringWhollyOnScreen(QWidget& Form);
