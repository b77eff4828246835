#pragma once
// Shared types of editor printing (units, frame kinds, job status) and the two text routines
// of the page layout: Roman numerals and wrap positions at break characters.
#include <string>
#include <string_view>
#include <vector>

#include "editor/CodeEditMiscProcs.h"

enum TUnitSystem { usMM = 0, usCM = 1, usInch = 2, muThousandthsOfInches = 3 };

enum TFrameType { ftLine = 1, ftBox = 2, ftShaded = 4 };
// Set of TFrameType values: the bits above, combined.
using TFrameTypes = unsigned;

enum TCodePrintStatus { psBegin, psNewPage, psEnd };

enum TAlignment { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

// Break positions of one line: each entry is the 1-based index of the last character of a row.
using TWrapPos = int;
using TWrapPosList = std::vector<TWrapPos>;

// "MCMXCIV" for 1994; empty for 0 or less.
std::string RomanNumeral(int value);

// Rows of at most MaxCol characters for Line, broken after characters of BreakChars.
// True with nothing added when the line fits. Otherwise true when at least one break fell on a
// break character; rows that no break character can shorten enough are cut hard at MaxCol, so
// no row is ever wider than MaxCol. False, with List unchanged, when no break character could
// be used at all (the caller then tries other break characters or cuts every MaxCol characters).
// A MaxCol below 1 counts as 1.
bool FindWrapPositions(std::string_view Line, const TCodeCharSet& BreakChars, int MaxCol, TWrapPosList& List);
