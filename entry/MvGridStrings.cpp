// Sparse storage and the string grid.
#include <QDataStream>
#include <QIODevice>
#include <QPainter>

#include <algorithm>
#include <string>

#include "entry/MvGrids.h"

namespace {

// Marked [[noreturn]] so callers can treat the throw as the end of their path. The message carries
// the rejected index.
[[noreturn]] void ListIndexError(int index)
{
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

// Shared by TStringGridStrings::Insert and TStringGridStrings::Delete, which always refuse: a grid
// row or column has the length set by the grid's counts.
const char* const kCannotInsertDelete = "Cannot insert or delete rows from grid";

} // namespace

// ---------------------------------------------------------------------------------------------
// TSparsePointerArray

TSparsePointerArray::TSparsePointerArray(MvSparseQuantum quantum)
    : Quantum_(quantum), Shift_(quantum == MvSparseQuantum::Small ? 4 : 8),
      Mask_(quantum == MvSparseQuantum::Small ? 15 : 255)
{
}

TSparsePointerArray::~TSparsePointerArray() = default;

// An index is split into a section number (index >> Shift_) and a slot (index & Mask_). With the
// Small quantum (shift 4, mask 15), index 37 reads section 2, slot 5. With Large (shift 8, mask
// 255) it reads section 0, slot 37. A missing section or slot reads as nullptr.
void* TSparsePointerArray::Get(int index) const
{
    if (index < 0)
        return nullptr;
    // A one-entry cache of the last lookup. It also remembers misses, so a repeated Get of an
    // absent index returns the cached nullptr without touching the sections.
    if (index == CacheIndex_)
        return CacheValue_;
    void* result = nullptr;
    const auto sec = static_cast<std::size_t>(index >> Shift_);
    if (sec < Sections_.size() && Sections_[sec])
        result = Sections_[sec][static_cast<std::size_t>(index & Mask_)];
    // The cache is filled even when the result is nullptr. Put drops it when that same index is
    // written, so it never serves a stale value.
    CacheIndex_ = index;
    CacheValue_ = result;
    return result;
}

// Negative indexes are ignored silently. TSparseList rejects them earlier with an exception.
void TSparsePointerArray::Put(int index, void* item)
{
    if (index < 0)
        return;
    const auto sec = static_cast<std::size_t>(index >> Shift_);
    const auto slot = static_cast<std::size_t>(index & Mask_);
    // Without this reset, the next Get of this index would return the old cached pointer.
    if (index == CacheIndex_)
        CacheIndex_ = -1;
    // Storing nullptr only clears an existing slot. It never allocates a section, and a section
    // stays allocated after its last slot is cleared.
    if (!item) {
        if (sec >= Sections_.size() || !Sections_[sec] || !Sections_[sec][slot])
            return; // absent already: nothing to allocate
        Sections_[sec][slot] = nullptr;
        // HighBound_ is the highest index holding a non-null item. Clearing a lower index cannot
        // change it, so the full rescan runs only when the top item goes.
        if (index == HighBound_)
            RecomputeHighBound();
        return;
    }
    // The section table grows to sec + 1 entries. The new entries are null and get a block only
    // when an item is stored in them.
    if (sec >= Sections_.size())
        Sections_.resize(sec + 1);
    if (!Sections_[sec])
        Sections_[sec] = std::make_unique<void*[]>(static_cast<std::size_t>(Mask_) + 1); // zeroed
    Sections_[sec][slot] = item;
    HighBound_ = std::max(HighBound_, index);
}

// Scans from the last section and its last slot downwards, so the first non-null item found is the
// highest. Example, Small quantum: section 2, slot 5 gives (2 << 4) | 5 = 37. An empty array gives
// -1.
void TSparsePointerArray::RecomputeHighBound()
{
    for (int sec = static_cast<int>(Sections_.size()) - 1; sec >= 0; --sec) {
        const auto& s = Sections_[static_cast<std::size_t>(sec)];
        if (!s)
            continue;
        for (int slot = Mask_; slot >= 0; --slot)
            if (s[static_cast<std::size_t>(slot)]) {
                HighBound_ = (sec << Shift_) | slot;
                return;
            }
    }
    HighBound_ = -1;
}

// Visits the non-null items in ascending index order. It stops at the first callback that returns
// non-zero and passes that value back. If every callback returns 0, the result is 0.
int TSparsePointerArray::ForAll(const std::function<int(int, void*)>& fn) const
{
    for (std::size_t sec = 0; sec < Sections_.size(); ++sec) {
        const auto& s = Sections_[sec];
        if (!s)
            continue;
        for (int slot = 0; slot <= Mask_; ++slot) {
            void* item = s[static_cast<std::size_t>(slot)];
            if (!item)
                continue;
            // Rebuilds the index from section and slot, the inverse of the split in Get.
            const int r = fn((static_cast<int>(sec) << Shift_) | slot, item);
            if (r != 0)
                return r;
        }
    }
    return 0;
}

// Counts allocated section blocks. A block whose slots have all been cleared is still counted,
// because Put never frees sections.
int TSparsePointerArray::SectionCount() const
{
    return static_cast<int>(std::count_if(Sections_.begin(), Sections_.end(), [](const auto& s) { return s != nullptr; }));
}

// ---------------------------------------------------------------------------------------------
// TSparseList

TSparseList::TSparseList(MvSparseQuantum quantum) : List_(std::make_unique<TSparsePointerArray>(quantum)) {}

// Only negative indexes are errors. There is no upper bound, since any non-negative index can be
// stored sparsely.
void TSparseList::CheckIndex(int index)
{
    if (index < 0)
        ListIndexError(index);
}

void* TSparseList::Get(int index) const
{
    CheckIndex(index);
    return List_->Get(index);
}

// Count_ follows the highest stored item. Storing nullptr at the top index therefore shrinks
// Count_ to one past the next item below it.
void TSparseList::Put(int index, void* item)
{
    CheckIndex(index);
    List_->Put(index, item);
    Count_ = List_->HighBound() + 1;
}

// Every item from HighBound down to index moves up by one slot. The walk goes downward so that no
// item is overwritten before it has moved. Example: items at 2 and 5, Insert(3, x) moves 5 to 6
// and leaves items at 2, 3 and 6.
void TSparseList::Insert(int index, void* item)
{
    CheckIndex(index);
    for (int i = List_->HighBound(); i >= index; --i)
        List_->Put(i + 1, List_->Get(i));
    List_->Put(index, item);
    // An insert past the end extends Count_ to index + 1. Inside the list it counts one more
    // position, even when the inserted item is nullptr.
    if (index >= Count_)
        Count_ = index + 1;
    else
        ++Count_;
}

// Indexes outside 0..Count_-1 are ignored without an error. Items above index shift down by one,
// then the old top slot is cleared. Example: items at 1 and 4, Count_ 5, Delete(2) leaves items at
// 1 and 3, with Count_ 4.
void TSparseList::Delete(int index)
{
    if (index < 0 || index >= Count_)
        return;
    const int high = List_->HighBound();
    for (int i = index; i < high; ++i)
        List_->Put(i, List_->Get(i + 1));
    // When index lies above the highest item, nothing moved, so there is no slot to clear.
    if (high >= index)
        List_->Put(high, nullptr);
    --Count_;
}

// Both indexes are read before either is written, so the swap needs no temporary slot. Count_ can
// only grow here: swapping an item into index 9 raises Count_ to at least 10.
void TSparseList::Exchange(int index1, int index2)
{
    CheckIndex(index1);
    CheckIndex(index2);
    void* a = List_->Get(index1);
    void* b = List_->Get(index2);
    List_->Put(index1, b);
    List_->Put(index2, a);
    Count_ = std::max(Count_, List_->HighBound() + 1);
}

// Implemented as Delete then Insert, so newIndex is taken in the list as it stands after the
// removal. Get checks curIndex first, so a negative curIndex throws before anything changes.
void TSparseList::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    void* item = Get(curIndex);
    Delete(curIndex);
    Insert(newIndex, item);
}

// The whole array is replaced by a fresh one with the same quantum, which frees every section. The
// pointed-to items are not deleted here; owners such as TStringSparseList::Clear delete them
// first.
void TSparseList::Clear()
{
    List_ = std::make_unique<TSparsePointerArray>(List_->Quantum());
    Count_ = 0;
}

int TSparseList::ForAll(const std::function<int(int, void*)>& fn) const { return List_->ForAll(fn); }

// ---------------------------------------------------------------------------------------------
// TStringSparseList

struct TStringSparseList::Record {
    // The object pointer is only stored. Records are deleted by this list, but Obj never is.
    QObject* Obj = nullptr;
    QString Str;
};

TStringSparseList::TStringSparseList(MvSparseQuantum quantum) : List_(quantum) {}

// Records are heap allocations owned by this list, so each one still stored is freed here.
TStringSparseList::~TStringSparseList()
{
    List_.ForAll([](int, void* p) {
        delete static_cast<Record*>(p);
        return 0;
    });
}

TStringSparseList::Record* TStringSparseList::Rec(int index) const { return static_cast<Record*>(List_.Get(index)); }

// Fired after every mutating call except Exchange.
void TStringSparseList::Changed()
{
    if (OnChange)
        OnChange();
}

// A cell that has no record reads as an empty string.
QString TStringSparseList::Get(int index) const
{
    const Record* r = Rec(index);
    return r ? r->Str : QString();
}

QObject* TStringSparseList::GetObject(int index) const
{
    const Record* r = Rec(index);
    return r ? r->Obj : nullptr;
}

// A record exists only while it holds a non-empty string or an object. Emptying the string of a
// record with no object frees it. The slot is nulled before the delete, so the list never holds a
// freed pointer.
void TStringSparseList::Put(int index, const QString& s)
{
    Record* r = Rec(index);
    if (r) {
        if (s.isEmpty() && !r->Obj) {
            List_.Put(index, nullptr);
            delete r;
        } else {
            r->Str = s;
        }
    } else if (!s.isEmpty()) {
        // The unique_ptr keeps ownership until List_.Put has stored the pointer. If Put throws,
        // the record is freed rather than lost.
        auto rec = std::make_unique<Record>();
        rec->Str = s;
        List_.Put(index, rec.get());
        rec.release();
    } else {
        // An empty string for an empty slot stores nothing. Get still runs the index check, so a
        // negative index throws as it does in the other branches.
        List_.Get(index); // index check only
    }
    Changed();
}

// Mirrors Put. The record is dropped once both its object and its string are empty, and a null
// object for an empty slot stores nothing.
void TStringSparseList::PutObject(int index, QObject* obj)
{
    Record* r = Rec(index);
    if (r) {
        r->Obj = obj;
        if (!obj && r->Str.isEmpty()) {
            List_.Put(index, nullptr);
            delete r;
        }
    } else if (obj) {
        auto rec = std::make_unique<Record>();
        rec->Obj = obj;
        List_.Put(index, rec.get());
        rec.release();
    }
    Changed();
}

// An empty string inserts a null slot. Later cells still shift up by one, but no record is
// allocated.
void TStringSparseList::Insert(int index, const QString& s)
{
    if (s.isEmpty()) {
        List_.Insert(index, nullptr);
    } else {
        auto rec = std::make_unique<Record>();
        rec->Str = s;
        List_.Insert(index, rec.get());
        rec.release();
    }
    Changed();
}

// The record is freed before the list shifts over it. The range test matches TSparseList::Delete,
// so an index it would ignore frees nothing either.
void TStringSparseList::Delete(int index)
{
    if (index >= 0 && index < List_.Count())
        delete Rec(index);
    List_.Delete(index);
    Changed();
}

void TStringSparseList::Exchange(int index1, int index2) { List_.Exchange(index1, index2); }

void TStringSparseList::Move(int curIndex, int newIndex)
{
    List_.Move(curIndex, newIndex);
    Changed();
}

// Records are deleted before List_.Clear drops the pointers to them. Their objects are not
// deleted.
void TStringSparseList::Clear()
{
    List_.ForAll([](int, void* p) {
        delete static_cast<Record*>(p);
        return 0;
    });
    List_.Clear();
    Changed();
}

// Counts allocated records, not positions. A list with Count() of 10 holding two non-empty cells
// returns 2.
int TStringSparseList::RecordCount() const
{
    int n = 0;
    List_.ForAll([&n](int, void*) {
        ++n;
        return 0;
    });
    return n;
}

// Writes the layout that ReadList expects: the string "List", a qint32 record count, then one
// (qint32 index, string) pair per record in ascending index order. Objects are not written.
// Pinning the stream version to Qt_6_0 keeps the encoding fixed.
QByteArray TStringSparseList::WriteList() const
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    s << QString("List") << qint32(RecordCount());
    List_.ForAll([&s](int index, void* p) {
        s << qint32(index) << static_cast<Record*>(p)->Str;
        return 0;
    });
    return out;
}

// Each pair goes through Insert, which shifts any existing items at or after that index. Read into
// an empty list, ascending pairs land at their own indexes: (2, "a") and (7, "b") give items at 2
// and 7, with Count() 8.
void TStringSparseList::ReadList(const QByteArray& data)
{
    QDataStream s(data);
    s.setVersion(QDataStream::Qt_6_0);
    QString name;
    qint32 n = 0;
    s >> name >> n;
    // A truncated stream leaves the status other than Ok, and that is rejected here. A negative
    // record count is rejected as well.
    if (s.status() != QDataStream::Ok || name != QLatin1String("List") || n < 0)
        throw EListError("Invalid list stream");
    for (qint32 i = 0; i < n; ++i) {
        qint32 index = 0;
        QString str;
        s >> index >> str;
        // Pairs read before a failure stay inserted, so a stream that is bad partway leaves the
        // list partly filled.
        if (s.status() != QDataStream::Ok)
            throw EListError("Invalid list stream");
        Insert(index, str);
    }
}

// ---------------------------------------------------------------------------------------------
// TStringGridStrings

TStringGridStrings::TStringGridStrings(MvStringGrid* grid, int index) : Grid_(grid), Index_(index) {}

// Index_ picks the line this view stands for. A positive value is row Index_ - 1, whose length is
// the column count. A negative value is column -Index_ - 1, whose length is the row count. Zero
// names no line and reads as empty. Example: Index_ 3 is row 2, and Index_ -1 is column 0.
int TStringGridStrings::Count() const
{
    if (Index_ == 0)
        return 0;
    return Index_ > 0 ? Grid_->ColCount() : Grid_->RowCount();
}

QString TStringGridStrings::Get(int index) const
{
    if (Index_ == 0)
        return {};
    // The grid takes (column, row). A row view therefore passes index as the column, and a column
    // view passes it as the row.
    return Index_ > 0 ? Grid_->GetCells(index, Index_ - 1) : Grid_->GetCells(-Index_ - 1, index);
}

// With Index_ 0 writes are dropped, matching Get, which reads nothing.
void TStringGridStrings::Put(int index, const QString& s)
{
    if (Index_ > 0)
        Grid_->SetCells(index, Index_ - 1, s);
    else if (Index_ < 0)
        Grid_->SetCells(-Index_ - 1, index, s);
}

QObject* TStringGridStrings::GetObject(int index) const
{
    if (Index_ == 0)
        return nullptr;
    return Index_ > 0 ? Grid_->Objects(index, Index_ - 1) : Grid_->Objects(-Index_ - 1, index);
}

void TStringGridStrings::PutObject(int index, QObject* obj)
{
    if (Index_ > 0)
        Grid_->SetObjects(index, Index_ - 1, obj);
    else if (Index_ < 0)
        Grid_->SetObjects(-Index_ - 1, index, obj);
}

// While updating, each cell write only marks the grid for repaint. EndUpdate then repaints the
// whole grid once.
void TStringGridStrings::Clear()
{
    BeginUpdate();
    for (int i = 0; i < Count(); ++i) {
        PutObject(i, nullptr);
        Put(i, QString());
    }
    EndUpdate();
}

// Fills the first empty cell of the line and returns its index. The line never grows, so a full
// line returns -1.
int TStringGridStrings::Add(const QString& s)
{
    for (int i = 0; i < Count(); ++i)
        if (Get(i).isEmpty()) {
            Put(i, s);
            return i;
        }
    return -1;
}

// Only the first min(Count(), source size) cells are written; cells past the end of source keep
// their values. A missing or short objects vector puts nullptr on those cells.
void TStringGridStrings::Assign(const QStringList& source, const std::vector<QObject*>* objects)
{
    BeginUpdate();
    const int n = std::min(Count(), static_cast<int>(source.size()));
    for (int i = 0; i < n; ++i) {
        Put(i, source[i]);
        const bool hasObj = objects && i < static_cast<int>(objects->size());
        PutObject(i, hasObj ? (*objects)[static_cast<std::size_t>(i)] : nullptr);
    }
    EndUpdate();
}

// The source is copied into local lists before anything is written. Assigning a line from one that
// overlaps it therefore reads only the old values.
void TStringGridStrings::Assign(const TStringGridStrings& source)
{
    QStringList strings;
    std::vector<QObject*> objects;
    for (int i = 0; i < source.Count(); ++i) {
        strings << source.Get(i);
        objects.push_back(source.GetObject(i));
    }
    Assign(strings, &objects);
}

QStringList TStringGridStrings::ToStringList() const
{
    QStringList out;
    for (int i = 0; i < Count(); ++i)
        out << Get(i);
    return out;
}

void TStringGridStrings::Insert(int, const QString&) { throw EInvalidGridOperation(kCannotInsertDelete); }
void TStringGridStrings::Delete(int) { throw EInvalidGridOperation(kCannotInsertDelete); }
// The grid keeps a single flag, not a counter. The first EndUpdate flushes the pending repaint
// even inside an outer BeginUpdate.
void TStringGridStrings::BeginUpdate() { Grid_->SetUpdateState(true); }
void TStringGridStrings::EndUpdate() { Grid_->SetUpdateState(false); }

// ---------------------------------------------------------------------------------------------
// MvStringGrid

MvStringGrid::MvStringGrid(QWidget* parent) : MvDrawGrid(parent) { Initialize(); }

// Data_ holds a TStringSparseList per row, and Rows_ and Cols_ hold the line views. The sparse
// lists store raw pointers, so each object is deleted explicitly here.
MvStringGrid::~MvStringGrid()
{
    // The editor goes first: it writes through the grid while it is torn down.
    DropEditor();
    if (Data_)
        Data_->ForAll([](int, void* p) {
            delete static_cast<TStringSparseList*>(p);
            return 0;
        });
    for (TSparseList* views : {Rows_.get(), Cols_.get()})
        if (views)
            views->ForAll([](int, void* p) {
                delete static_cast<TStringGridStrings*>(p);
                return 0;
            });
}

// The section size is chosen from the counts at construction. More than 512 columns or 256 rows
// gives the Large quantum, otherwise Small. Data_ is indexed by row, so it shares the row quantum.
void MvStringGrid::Initialize()
{
    const MvSparseQuantum colQ = ColCount() > 512 ? MvSparseQuantum::Large : MvSparseQuantum::Small;
    const MvSparseQuantum rowQ = RowCount() > 256 ? MvSparseQuantum::Large : MvSparseQuantum::Small;
    Cols_ = std::make_unique<TSparseList>(colQ);
    Rows_ = std::make_unique<TSparseList>(rowQ);
    Data_ = std::make_unique<TSparseList>(rowQ);
}

// Returns nullptr for a row that has never been written. A negative row throws from
// TSparseList::Get.
TStringSparseList* MvStringGrid::RowList(int aRow) const
{
    return static_cast<TStringSparseList*>(Data_->Get(aRow));
}

// A row's column list takes its quantum from the column count at the moment the row is first
// written.
TStringSparseList& MvStringGrid::EnsureRow(int aRow)
{
    TStringSparseList* row = RowList(aRow);
    if (!row) {
        auto list = std::make_unique<TStringSparseList>(ColCount() > 512 ? MvSparseQuantum::Large
                                                                          : MvSparseQuantum::Small);
        Data_->Put(aRow, list.get());
        row = list.release();
    }
    return *row;
}

// A row view gets Index_ aRow + 1 so that row 0 maps to 1 and never to the empty marker 0. Views
// are created once and kept until the grid is destroyed, so references returned by Rows() stay
// usable.
TStringGridStrings* MvStringGrid::EnsureRowView(int aRow)
{
    auto* v = static_cast<TStringGridStrings*>(Rows_->Get(aRow));
    if (!v) {
        auto view = std::make_unique<TStringGridStrings>(this, aRow + 1);
        Rows_->Put(aRow, view.get());
        v = view.release();
    }
    return v;
}

// Column views use -aCol - 1, so column 0 maps to -1.
TStringGridStrings* MvStringGrid::EnsureColView(int aCol)
{
    auto* v = static_cast<TStringGridStrings*>(Cols_->Get(aCol));
    if (!v) {
        auto view = std::make_unique<TStringGridStrings>(this, -aCol - 1);
        Cols_->Put(aCol, view.get());
        v = view.release();
    }
    return v;
}

// Each cell that is written makes sure its row view and its column view exist.
void MvStringGrid::EnsureViews(int aCol, int aRow)
{
    EnsureColView(aCol);
    EnsureRowView(aRow);
}

QString MvStringGrid::GetCells(int aCol, int aRow) const
{
    const TStringSparseList* row = RowList(aRow);
    return row ? row->Get(aCol) : QString();
}

// Writing an empty string to a row that has no list allocates nothing. A row list stays allocated
// after its last cell is emptied; only SizeChanged removes row lists.
void MvStringGrid::SetCells(int aCol, int aRow, const QString& value)
{
    TStringSparseList* row = RowList(aRow);
    if (!row) {
        if (value.isEmpty()) {
            // Nothing stored and nothing to store; still an index check and a refresh.
            if (aCol < 0)
                ListIndexError(aCol);
            // The refresh still runs, so a reload of the current cell's open editor happens the
            // same way as for a real write.
            Update(aCol, aRow);
            return;
        }
        row = &EnsureRow(aRow);
    }
    row->Put(aCol, value);
    EnsureViews(aCol, aRow);
    Update(aCol, aRow);
}

QObject* MvStringGrid::Objects(int aCol, int aRow) const
{
    const TStringSparseList* row = RowList(aRow);
    return row ? row->GetObject(aCol) : nullptr;
}

// Follows SetCells: a null object for a row that has no list allocates nothing but still checks
// the column and refreshes.
void MvStringGrid::SetObjects(int aCol, int aRow, QObject* obj)
{
    TStringSparseList* row = RowList(aRow);
    if (!row && !obj) {
        if (aCol < 0)
            ListIndexError(aCol);
        Update(aCol, aRow);
        return;
    }
    EnsureRow(aRow).PutObject(aCol, obj);
    EnsureViews(aCol, aRow);
    Update(aCol, aRow);
}

// The view is created on first use, so these calls never return a dangling reference.
TStringGridStrings& MvStringGrid::Rows(int aRow) { return *EnsureRowView(aRow); }
TStringGridStrings& MvStringGrid::Cols(int aCol) { return *EnsureColView(aCol); }

void MvStringGrid::SetRows(int aRow, const QStringList& values) { Rows(aRow).Assign(values); }
void MvStringGrid::SetCols(int aCol, const QStringList& values) { Cols(aCol).Assign(values); }

// While Updating_ is set, single-cell repaints collapse into one whole-grid repaint when
// SetUpdateState(false) runs.
void MvStringGrid::Update(int aCol, int aRow)
{
    if (Updating_)
        NeedsUpdating_ = true;
    else
        InvalidateCell(aCol, aRow);
    // A program write into the current cell reloads an open editor; the editor's own writes do not.
    if (aCol == Col() && aRow == Row() && EditUpdate_ == 0)
        InvalidateEditor();
}

// Repeated calls with the same state do nothing. Leaving the update state repaints only if some
// write happened meanwhile.
void MvStringGrid::SetUpdateState(bool updating)
{
    if (Updating_ == updating)
        return;
    Updating_ = updating;
    if (!updating && NeedsUpdating_) {
        InvalidateGrid();
        NeedsUpdating_ = false;
    }
}

// The callback may replace the text the editor shows without changing the stored cell.
QString MvStringGrid::GetEditText(int aCol, int aRow)
{
    QString result = GetCells(aCol, aRow);
    if (OnGetEditText)
        OnGetEditText(*this, aCol, aRow, result);
    return result;
}

// EditUpdate_ is raised around the write so that Update does not reload the editor with its own
// text. An unchanged value skips the write altogether. The catch restores the counter before
// rethrowing, so a failed write does not leave editor reloads switched off.
void MvStringGrid::SetEditText(int aCol, int aRow, const QString& value)
{
    ++EditUpdate_;
    try {
        if (value != GetCells(aCol, aRow))
            SetCells(aCol, aRow, value);
    } catch (...) {
        --EditUpdate_;
        throw;
    }
    --EditUpdate_;
    MvDrawGrid::SetEditText(aCol, aRow, value);
}

// Every allocated row list moves its own cell. Rows without a list hold nothing to move. The views
// address cells by index, so they need no change.
void MvStringGrid::ColumnMoved(int fromIndex, int toIndex)
{
    Data_->ForAll([fromIndex, toIndex](int, void* p) {
        static_cast<TStringSparseList*>(p)->Move(fromIndex, toIndex);
        return 0;
    });
    InvalidateGrid();
    MvDrawGrid::ColumnMoved(fromIndex, toIndex);
}

// Whole row lists move, because Data_ is indexed by row.
void MvStringGrid::RowMoved(int fromIndex, int toIndex)
{
    Data_->Move(fromIndex, toIndex);
    InvalidateGrid();
    MvDrawGrid::RowMoved(fromIndex, toIndex);
}

// Called once the counts already hold the new size, so RowCount() and ColCount() here are the new
// values.
void MvStringGrid::SizeChanged(int oldColCount, int oldRowCount)
{
    // Cells that fall off the grid are dropped, so growing the grid again shows empty cells.
    for (int r = RowCount(); r < oldRowCount; ++r) {
        if (TStringSparseList* row = RowList(r)) {
            Data_->Put(r, nullptr);
            delete row;
        }
    }
    if (ColCount() < oldColCount) {
        // Clearing both the object and the string of a cell frees its record, so dropped columns
        // leave no allocations behind.
        Data_->ForAll([this, oldColCount](int, void* p) {
            auto* row = static_cast<TStringSparseList*>(p);
            for (int c = ColCount(); c < oldColCount; ++c) {
                row->PutObject(c, nullptr);
                row->Put(c, QString());
            }
            return 0;
        });
    }
    MvDrawGrid::SizeChanged(oldColCount, oldRowCount);
}

// The row is moved to the end by adjacent MoveRow steps, and the count then shrinks. SizeChanged
// frees the data of the row that falls off. The current row is set first, to no less than the
// first non-fixed row.
void MvStringGrid::DeleteRow(int aRow)
{
    if (aRow < 0 || aRow >= RowCount())
        throw EInvalidGridOperation("Grid index out of range");
    for (int i = aRow + 1; i < RowCount(); ++i)
        MoveRow(i, i - 1);
    SetRow(std::max(aRow, FixedRows()));
    SetRowCount(RowCount() - 1);
}

// Counts rows that have a list, including rows whose cells have all been emptied again.
int MvStringGrid::AllocatedRowCount() const
{
    int n = 0;
    Data_->ForAll([&n](int, void*) {
        ++n;
        return 0;
    });
    return n;
}

// Sums the records of every row list: the number of cells holding a string or an object.
int MvStringGrid::AllocatedCellCount() const
{
    int n = 0;
    Data_->ForAll([&n](int, void* p) {
        n += static_cast<TStringSparseList*>(p)->RecordCount();
        return 0;
    });
    return n;
}

// Default drawing writes the text as a single line, inset 2 pixels from the cell's top-left
// corner, and then the base class draws its part.
void MvStringGrid::DrawCell(int aCol, int aRow, const QRect& rect, MvGridDrawState state)
{
    QPainter* p = Canvas();
    if (DefaultDrawing() && p) {
        const QString text = GetCells(aCol, aRow);
        if (!text.isEmpty())
            p->drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    MvDrawGrid::DrawCell(aCol, aRow, rect, state);
    // When a selected cell is drawn and the grid is disabled or lacks the focus, the cell is
    // refilled with the plain cell colour. Its text is then drawn again in the normal text colour,
    // so it looks like an unselected cell.
    if ((state & gdSelected) && !(isEnabled() && IsActiveControl()) && p) {
        // The selection shows highlighted only while the grid has the focus.
        p->fillRect(rect, Color());
        p->setPen(palette().color(QPalette::Text));
        const QString text = GetCells(aCol, aRow);
        if (!text.isEmpty())
            p->drawText(QRect(rect.left() + 2, rect.top() + 2, rect.width(), rect.height()),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text);
    }
}
