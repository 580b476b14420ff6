#pragma once

#include <QByteArray>
#include <QtGlobal>

// A JPEG grown to exactly `size` bytes (0 or less: as it is) by comment segments after its
// start-of-image marker; it still decodes to the same picture.
inline QByteArray padded_jpeg(const QByteArray& jpeg, qsizetype size)
{
    QByteArray padding;
    qsizetype need = size > 0 ? size - jpeg.size() : 0;
    while (need > 0) {
        qsizetype segment = qMin<qsizetype>(need, 65537);
        if (need - segment > 0 && need - segment < 4)
            segment = need - 4;
        const int length = int(segment - 2);
        padding += "\xff\xfe";
        padding += char(length >> 8);
        padding += char(length & 0xff);
        padding += QByteArray(length - 2, 'p');
        need -= segment;
    }
    return jpeg.left(2) + padding + jpeg.mid(2);
}
