#pragma once
// Routines of the editor's units: clamping, position order, tab expansion, character index to
// column conversion, character-set scans, character classes and the gradient fill.
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/CodeEditTypes.h"

class QPainter;
class QRect;

// x limited to High, then raised to Low (Low wins when the range is empty).
int ClampValue(int x, int Low, int High);
void SwapInt(int& a, int& b);
// The earlier of two positions (smaller line, then smaller character); a when equal.
TBufferCoord MinBufferCoord(const TBufferCoord& a, const TBufferCoord& b);

// Whether Line holds a tab; CountBefore gets the number of characters before the first tab (the
// whole length when there is none).
bool ScanForTab(std::string_view Line, int& CountBefore);

// Tab expanders. Each tab becomes tab characters up to the next tab stop (the painter recognises
// expanded tabs by them); the one-space expander turns each tab into one blank. A line without
// tabs comes back unchanged. The Ex forms also tell whether the line held a tab.
using TTabExpander = std::string (*)(std::string_view Line, int TabWidth);
using TTabExpanderEx = std::string (*)(std::string_view Line, int TabWidth, bool& HasTabs);

std::string ExpandTabsOneSpace(std::string_view Line, int TabWidth);
std::string ExpandTabsOneSpaceEx(std::string_view Line, int TabWidth, bool& HasTabs);
// TabWidth a power of two.
std::string ExpandTabsPow2(std::string_view Line, int TabWidth);
std::string ExpandTabsPow2Ex(std::string_view Line, int TabWidth, bool& HasTabs);
std::string ExpandTabsGeneral(std::string_view Line, int TabWidth);
std::string ExpandTabsGeneralEx(std::string_view Line, int TabWidth, bool& HasTabs);

// Below 2 the one-space expander, a power of two from 2 to 65536 the fast one, else the general one.
TTabExpander SelectTabExpander(int TabWidth);
TTabExpanderEx SelectTabExpanderEx(int TabWidth);

// Length of the line after tab expansion, without building it (at most the largest int).
// HasTabs tells whether it held a tab.
int ExpandedLength(std::string_view Line, int TabWidth);
int ExpandedLength(std::string_view Line, int TabWidth, bool& HasTabs);

// 1-based display column of the 1-based character Index in Line with tabs expanded; characters
// beyond the end of the line count one column each.
int CharIndexToColumn(int Index, int TabWidth, std::string_view Line);

// Sets of 8-bit characters for the scans.
using TCodeCharSet = std::bitset<256>;
TCodeCharSet MakeCharSet(std::string_view Chars);

// 1-based index of the first character at or after Start that is in Set; 0 when none or when
// Start lies outside the line.
int ScanForCharInSet(std::string_view Line, int Start, const TCodeCharSet& Set);
// 1-based index of the last character at or before Start that is in Set; 0 when none.
int ScanBackForCharInSet(std::string_view Line, int Start, const TCodeCharSet& Set);
// Lines are 8-bit single-byte text: there are no double-byte lead bytes, so both give 0.
int ScanForLeadByte(std::string_view Line, int Start);
int ScanBackForLeadByte(std::string_view Line, int Start);

// First position at or after p holding a zero, LF or CR.
const char* EndOfLine(const char* p);

// Character class from the flags of the third character-type set: 0 other, 1 half-width
// alphanumeric, 2 half-width symbol, 3 half-width katakana, 4 full-width alphanumeric,
// 5 full-width symbol, 6 full-width katakana, 7 hiragana, 8 ideograph, 9 control.
int CharClassFromType(uint16_t TypeFlags);

// a × b / c rounded to the nearest integer (halves away from zero); -1 when c is 0 or the
// result does not fit.
int MulDiv(int a, int b, int c);

// Fills Rect with Steps bands (clamped to 2..256) running from StartColor to EndColor, across
// the width when Horizontal, else down the height.
void GradientFill(QPainter& Canvas, TColor StartColor, TColor EndColor, int Steps, const QRect& Rect,
                  bool Horizontal);
