#pragma once

#include <QImage>

class QPainter;

namespace qz {

// A copy of a picture as 24-bit pixels, blue, green, red, top row first,
// each row padded to a multiple of four bytes: the buffer the image buttons
// blend their two pictures in.
class TEffectBmp {
public:
    explicit TEffectBmp(const QImage &picture);
    TEffectBmp(int width, int height);

    int Width() const { return m_pixels.width(); }
    int Height() const { return m_pixels.height(); }
    // Bytes of one row: Width x 3 + Width mod 4.
    int RowLength() const { return int(m_pixels.bytesPerLine()); }
    int Size() const { return Height() * RowLength(); }

    uchar *ScanLine(int row) { return m_pixels.scanLine(row); }
    const uchar *ScanLine(int row) const { return m_pixels.constScanLine(row); }
    // Copies one row's pixel bytes (Width x 3) out of / into the buffer.
    void ReadRow(int row, uchar *dest) const;
    void WriteRow(int row, const uchar *src);

    void PaintTo(QPainter &p, int x, int y) const;
    const QImage &Image() const { return m_pixels; }

    // Moves every colour byte toward the other buffer's: (1 - t) x own +
    // t x other, rounded half to even; t is clamped to 0..1. Buffers of
    // different sizes are left alone.
    void BlendToward(const TEffectBmp &other, double t);

private:
    QImage m_pixels;
};

} // namespace qz
