#pragma once
// Window placement and fonts for Qt widgets, over the plain routines of MvRegistryTools.
#include <QColor>
#include <QFont>
#include <memory>
#include <string>

#include "foundation/MvRegistryTools.h"

class QWidget;

// Section = the widget's objectName. Placement is taken against the widget's screen
// (the primary screen when it has none yet). Left, Top, Width and Height are those of the
// window's client area (QWidget::geometry), saved and restored alike.
void LoadFormPlacement(QWidget& Form, bool RestoreVisible, bool RestoreSize);
void SaveFormPlacement(const QWidget& Form);

// A window hidden and shown again (a dialog run again) comes back exactly where it was,
// also where the user moved it; Qt would otherwise centre a dialog over its parent anew.
void KeepPlaceWhenShownAgain(QWidget& Form);

// A colour as the settings store it, 0x00BBGGRR, and back.
int ColorValue(const QColor& Color);
QColor ColorFromValue(int Value);

TFontSettings FontSettingsFromQFont(const QFont& Font, const QColor& Color);
void ApplyFontSettings(const TFontSettings& Settings, QFont& Font, QColor& Color);
void SaveFontSettings(const QFont& Font, const QColor& Color, const std::string& Section);
void LoadFontSettings(QFont& Font, QColor& Color, const std::string& Section);
