#pragma once
// Small text and number routines shared by the entry side, the tube database, the data-file
// merge and the reports.
#include <string>
#include <string_view>
#include <vector>

// S with every blank removed.
std::string RemoveSpaces(std::string_view S);
// The digit after the first "." of a printf format ("%0.3f" -> 3); 0 without one.
int DecimalsFromFormat(std::string_view Format);
// Decimals that show Value with Digits significant digits, at most MaxDecimals.
int DecimalsForSignificant(int Digits, int MaxDecimals, double Value);
// "%0.<decimals>f" for DecimalsForSignificant.
std::string SignificantFormatStr(int Digits, int MaxDecimals, double Value);
// The N-th (from 1) field of S cut at Delim; empty when S has fewer fields.
void ExtractDelimitedField(int N, char Delim, std::string_view S, std::string& Field);
// S cut at Delim into Strings (cleared first): fields before a Delim as they are, the rest trimmed.
void SplitToStrings(std::string_view S, char Delim, std::vector<std::string>& Strings);
void SplitToArray(std::string_view S, char Delim, std::vector<std::string>& Items);
// Tidies a typed number before it is read ("1 . 5e-3" -> "1.5E-3", "--5" -> "-5", "" -> "0").
std::string CleanNumberText(std::string_view S);
// "3/4" -> A 3, B 4, true; "7" -> A 7, B unchanged, false. Throws EConvertError on non-numbers.
bool ParseNumberPair(std::string_view S, double& A, double& B);
// The file's lines (each ended by CR LF, a lone LF or a lone CR, as platform::NextLineBreak finds
// them) replace the first entries of Lines, which grows to the line count; a missing or empty file
// leaves Lines as it is. Read errors throw std::runtime_error.
void ReadTextFileLines(const std::string& FileName, std::vector<std::string>& Lines);
