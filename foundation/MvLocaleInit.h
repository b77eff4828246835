#pragma once
// The process-wide number format: "." decimal and "," thousands separator whatever the
// user's locale. Call InitNumberFormat() first thing in main() and again right after creating
// the QApplication (which adopts the user's locale for LC_NUMERIC).
inline constexpr char DecimalSeparator = '.';
inline constexpr char ThousandSeparator = ',';

// Sets LC_NUMERIC back to "C" for the C library.
void InitNumberFormat();
