// The editor control's search and replace: the scope from the caret or the selection, the walk
// over the lines with the search engine's hits, prompting, and replace-all as one undo step
// (each line rewritten once with all its hits).
#include "editor/CodeEdit.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace {

int Length(const std::string& s)
{
    return static_cast<int>(std::min<std::size_t>(s.size(), INT_MAX - 1));
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

void TCustomCodeEdit::DoOnReplaceText(const std::string& ASearch, const std::string& AReplace, int Line, int Column,
                                      TCodeReplaceAction& Action)
{
    if (OnReplaceText) OnReplaceText(this, ASearch, AReplace, Line, Column, Action);
}

bool TCustomCodeEdit::SelectionIsSearchHit()
{
    if (!SelAvail() || FActiveSelectionMode != smNormal) return false;
    const TBufferCoord b = BlockBegin(), e = BlockEnd();
    if (b.Line != e.Line || b.Line < 1 || b.Line > FLines->Count()) return false;
    // The engine decides, so that case folding and whole words count as they do for a search.
    const int n = FSearchEngine->FindAll(FLines->Get(b.Line - 1));
    for (int i = 0; i < n; ++i)
        if (FSearchEngine->GetResult(i) == b.Char && FSearchEngine->GetLength(i) == e.Char - b.Char) return true;
    return false;
}

void TCustomCodeEdit::SelectSearchHit(const TBufferCoord& HitStart, const TBufferCoord& HitEnd, bool Backwards)
{
    SetActiveSelectionMode(smNormal);
    SetBlockBegin(HitStart);
    // The line in the middle of the window, from its first column.
    SetCaretXYEx(false, BufferCoord(1, HitStart.Line));
    EnsureCursorPosVisibleEx(true);
    SetBlockEnd(HitEnd);
    InternalCaretXY(Backwards ? HitStart : HitEnd);
    // A hit far to the right is scrolled into view as well.
    EnsureCursorPosVisible();
}

int TCustomCodeEdit::SearchReplace(const std::string& ASearch, const std::string& AReplace, TCodeSearchOptions AOptions)
{
    if (!FSearchEngine) throw ECodeEditError("No search engine has been assigned");
    if (ASearch.empty()) return 0;
    // A read-only text is searched, never changed (as the editing commands refuse it).
    if (ReadOnly()) AOptions -= {soReplace, soReplaceAll};
    bool replace = AOptions.Contains(soReplace);
    bool replaceAll = AOptions.Contains(soReplaceAll);
    // The engine works line by line: a line break in the replacement would corrupt the lines.
    if ((replace || replaceAll) && AReplace.find_first_of("\r\n") != std::string::npos)
        throw ECodeEditError("The replacement text cannot contain a line break");
    if (FLines->Count() == 0) return 0;

    const bool backwards = AOptions.Contains(soBackwards);
    const bool fromCursor = !AOptions.Contains(soEntireScope);
    bool prompt = AOptions.Contains(soPrompt);
    const bool selectedOnly = AOptions.Contains(soSelectedOnly) && SelAvail();
    if (!selectedOnly) AOptions -= {soSelectedOnly};
    const TCodeSelectionMode scopeMode = FActiveSelectionMode;
    const bool columnScope = selectedOnly && scopeMode == smColumn;
    const bool lineScope = selectedOnly && scopeMode == smLine;

    FSearchEngine->SetOptions(AOptions);
    FSearchEngine->SetPattern(ASearch);

    // The scope.
    TBufferCoord ptStart, ptEnd;
    int leftColumn = 0, rightColumn = 0; // display columns of a column scope
    if (selectedOnly) {
        ptStart = BlockBegin();
        ptEnd = BlockEnd();
        if (lineScope) {
            ptStart.Char = 1;
            ptEnd.Char = Length(FLines->Get(ptEnd.Line - 1)) + 1;
        } else if (columnScope) {
            leftColumn = ColumnOf(ptStart);
            rightColumn = ColumnOf(ptEnd);
            if (leftColumn > rightColumn) std::swap(leftColumn, rightColumn);
        }
    } else {
        ptStart = BufferCoord(1, 1);
        ptEnd = BufferCoord(Length(FLines->Get(FLines->Count() - 1)) + 1, FLines->Count());
        if (fromCursor) {
            // A hit shown selected is the one a replacement takes first, not the next one.
            const bool startAtSelection = (replace || replaceAll) && SelectionIsSearchHit();
            if (backwards)
                ptEnd = startAtSelection ? BlockEnd() : CaretXY();
            else
                ptStart = startAtSelection ? BlockBegin() : CaretXY();
        }
    }

    // Whether a hit at Column with Len characters on Line lies in the scope.
    auto inScope = [&](int Line, int Column, int Len) {
        if (lineScope) return true;
        if (columnScope) {
            // A scope narrower than one column takes every hit.
            if (rightColumn - leftColumn < 1) return true;
            return ColumnOf(BufferCoord(Column, Line)) >= leftColumn &&
                   ColumnOf(BufferCoord(Column + Len, Line)) <= rightColumn;
        }
        if (Line == ptStart.Line && Column < ptStart.Char) return false;
        if (Line == ptEnd.Line && Column + Len > ptEnd.Char) return false;
        return true;
    };

    int result = 0;
    DoOnPaintTransient(ttBefore);

    // Replace-all without prompting: one paint lock, one undo block, and the lines rewritten
    // whole, one store update for all of them.
    bool allOpen = false;
    bool storeUpdate = false;
    // Lines rewritten whole: the first and last, their old texts in the order visited, and where
    // the last replacement ended.
    int fastFirst = 0, fastLast = 0;
    std::vector<std::pair<int, std::string>> fastOld;
    TBufferCoord fastCaret{0, 0};

    auto openAll = [&] {
        if (allOpen) return;
        allOpen = true;
        IncPaintLock();
        BeginUndoBlock();
    };
    auto finish = [&] {
        if (storeUpdate) {
            storeUpdate = false;
            FLines->EndUpdate();
        }
        if (!fastOld.empty()) {
            // One record for the lines rewritten whole: their new span and the old text.
            std::string old;
            std::size_t k = backwards ? fastOld.size() : 0;
            for (int y = fastFirst; y <= fastLast; ++y) {
                if (y > fastFirst) old += "\r\n";
                const std::pair<int, std::string>* saved = nullptr;
                if (backwards) {
                    if (k > 0 && fastOld[k - 1].first == y) saved = &fastOld[--k];
                } else if (k < fastOld.size() && fastOld[k].first == y) {
                    saved = &fastOld[k++];
                }
                old += saved ? saved->second : FLines->Get(y - 1);
            }
            fastOld.clear();
            AddUndo(crInsert, BufferCoord(1, fastFirst), BufferCoord(Length(FLines->Get(fastLast - 1)) + 1, fastLast),
                    old, smNormal);
        }
        if (fastCaret.Line > 0) {
            SetActiveSelectionMode(smNormal);
            SetCaretXYEx(false, BufferCoord(1, fastCaret.Line));
            EnsureCursorPosVisibleEx(true);
            SetCaretAndSelection(fastCaret, fastCaret, fastCaret);
            EnsureCursorPosVisible();
            fastCaret = BufferCoord(0, 0);
        }
        if (allOpen) {
            allOpen = false;
            EndUndoBlock();
            DecPaintLock();
        }
    };

    // Rewrites Line with every hit in scope replaced.
    auto replaceLine = [&](int Line) {
        const std::string& s = FLines->Get(Line - 1);
        const int n = FSearchEngine->FindAll(s);
        if (n == 0) return;
        std::string out;
        std::size_t pos = 0;
        int hits = 0;
        TBufferCoord caret{0, 0};
        for (int j = 0; j < n; ++j) {
            const int col = FSearchEngine->GetResult(j), len = FSearchEngine->GetLength(j);
            if (!inScope(Line, col, len)) continue;
            if (hits == 0) out.reserve(s.size() + 16);
            ++hits;
            out.append(s, pos, static_cast<std::size_t>(col - 1) - pos);
            out += FSearchEngine->Replace(s.substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(len)),
                                          AReplace);
            pos = static_cast<std::size_t>(col - 1 + len);
            // Forwards the last hit of the line ends the run so far, backwards its first.
            if (!backwards || hits == 1) caret = BufferCoord(static_cast<int>(out.size()) + 1, Line);
        }
        if (hits == 0) return;
        result += hits;
        out.append(s, pos, std::string::npos);
        if (FOptions.Contains(eoTrimTrailingSpaces))
            while (!out.empty() && IsBlank(out.back())) out.pop_back();
        // Lines are visited in the walk's order: the last one visited holds the run's end.
        fastCaret = caret;
        if (out == s) return;
        if (!storeUpdate) {
            storeUpdate = true;
            FLines->BeginUpdate();
        }
        if (fastOld.empty()) fastFirst = fastLast = Line;
        fastFirst = std::min(fastFirst, Line);
        fastLast = std::max(fastLast, Line);
        fastOld.emplace_back(Line, s);
        FLines->Put(Line - 1, out);
    };

    try {
        if (replaceAll && !prompt) openAll();
        bool done = false;
        for (int line = backwards ? ptEnd.Line : ptStart.Line;
             !done && (backwards ? line >= ptStart.Line : line <= ptEnd.Line); line += backwards ? -1 : 1) {
            if (allOpen && !prompt) {
                replaceLine(line);
                continue;
            }
            const int n = FSearchEngine->FindAll(FLines->Get(line - 1));
            if (n == 0) continue;
            // The hits of the line as found; replacements move the later ones by the offset.
            std::vector<std::pair<int, int>> hits;
            hits.reserve(static_cast<std::size_t>(n));
            for (int j = 0; j < n; ++j) hits.emplace_back(FSearchEngine->GetResult(j), FSearchEngine->GetLength(j));
            int offset = 0;
            for (int k = 0; k < n && !done; ++k) {
                const auto& hit = hits[static_cast<std::size_t>(backwards ? n - 1 - k : k)];
                const int col = hit.first + offset, len = hit.second;
                if (!inScope(line, col, len)) continue;
                ++result;
                SelectSearchHit(BufferCoord(col, line), BufferCoord(col + len, line), backwards);
                if (!replace && !replaceAll) {
                    done = true;
                    break;
                }
                TCodeReplaceAction action = raReplace;
                if (prompt && OnReplaceText) {
                    action = raCancel;
                    DoOnReplaceText(ASearch, AReplace, line, col, action);
                    if (action == raCancel) {
                        done = true;
                        break;
                    }
                }
                int replaceLen = 0;
                if (action != raSkip) {
                    if (action == raReplaceAll) {
                        // The rest goes without asking, as one undo step from here.
                        replaceAll = true;
                        prompt = false;
                        openAll();
                    }
                    SetSelTextExternal(FSearchEngine->Replace(SelText(), AReplace));
                    replaceLen = FCaretX - col;
                }
                if (!backwards) {
                    InternalCaretXY(BufferCoord(col + replaceLen, line));
                    if (action != raSkip && len != replaceLen) {
                        offset += replaceLen - len;
                        if (!columnScope && line == ptEnd.Line) {
                            ptEnd.Char += replaceLen - len;
                            // The selection still marks what is left of the scope.
                            if (selectedOnly) SetBlockEnd(ptEnd);
                        }
                    }
                }
                if (!replaceAll) done = true;
            }
        }
        finish();
    } catch (...) {
        finish();
        DoOnPaintTransient(ttAfter);
        throw;
    }
    DoOnPaintTransient(ttAfter);
    return result;
}
