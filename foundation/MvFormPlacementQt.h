#pragma once
// Window placement for Qt widgets (defined with the other Qt parts of MvRegistryToolsQt). A header
// of its own, free of the settings' font-style names, so that the editor's windows, whose own
// font styles have the same names, can include it.
class QWidget;

// Section = the widget's objectName. Placement is taken against the widget's screen
// (the primary screen when it has none yet). Left, Top, Width and Height are those of the
// window's client area (QWidget::geometry), saved and restored alike.
void LoadFormPlacement(QWidget& Form, bool RestoreVisible, bool RestoreSize);
void SaveFormPlacement(const QWidget& Form);
