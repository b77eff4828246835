// The grid's streaming of its cell extents (column widths, row heights, column formats).
#include "entry/MvGrids.h"

#include <QDataStream>
#include <QIODevice>

// ---------------------------------------------------------------------------------------------
// streaming

namespace {
// Column widths, column format strings and row heights are written into a QDataStream byte array
// as a magic number followed by named sections, each made of a name, a count and that many values.
// ReadCellExtents applies the sections in the order they appear through SetColWidths,
// SetColFormatStr and SetRowHeights. It throws EInvalidGridOperation on a wrong magic number, a
// stream error, a negative count or an unknown name. Both sides fix the stream version to Qt_6_0
// so they agree on the encoding.
constexpr quint32 kExtentsMagic = 0x56474558; // "VGEX"
}

QByteArray MvCustomGrid::WriteCellExtents() const
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    s << kExtentsMagic;
    // With SaveCellExtents_ off, only the magic number is written, and reading it back changes
    // nothing.
    if (!SaveCellExtents_)
        return out;
    // A section is written only when its per-index storage exists. The count is the grid's current
    // column or row count.
    if (ColWidths_) {
        s << QString("ColWidths") << qint32(ColCount_);
        for (int i = 0; i < ColCount_; ++i)
            s << qint32(ColWidths(i));
    }
    if (ColFormats_) {
        s << QString("ColFormatStr") << qint32(ColCount_);
        for (int i = 0; i < ColCount_; ++i)
            s << ColFormatStr(i);
    }
    if (RowHeights_) {
        s << QString("RowHeights") << qint32(RowCount_);
        for (int i = 0; i < RowCount_; ++i)
            s << qint32(RowHeights(i));
    }
    return out;
}

void MvCustomGrid::ReadCellExtents(const QByteArray& data)
{
    QDataStream s(data);
    s.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    s >> magic;
    if (magic != kExtentsMagic)
        throw EInvalidGridOperation("Invalid grid extents stream");
    // Sections are read until the data ends, in any order and repeated if present. Later values
    // overwrite earlier ones.
    while (!s.atEnd()) {
        QString name;
        qint32 n = 0;
        s >> name >> n;
        if (s.status() != QDataStream::Ok || n < 0)
            throw EInvalidGridOperation("Invalid grid extents stream");
        // Values go to indices 0 to n-1 as they are read, so a section that fails partway leaves
        // its earlier entries applied.
        for (qint32 i = 0; i < n; ++i) {
            if (name == QLatin1String("ColFormatStr")) {
                QString v;
                s >> v;
                if (s.status() != QDataStream::Ok)
                    throw EInvalidGridOperation("Invalid grid extents stream");
                SetColFormatStr(i, v);
            } else {
                qint32 v = 0;
                s >> v;
                if (s.status() != QDataStream::Ok)
                    throw EInvalidGridOperation("Invalid grid extents stream");
                if (name == QLatin1String("ColWidths"))
                    SetColWidths(i, v);
                else if (name == QLatin1String("RowHeights"))
                    SetRowHeights(i, v);
                else
                    throw EInvalidGridOperation("Invalid grid extents stream");
            }
        }
    }
}

