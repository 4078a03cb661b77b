#include "framework/controls/widgets/QzEffectBmp.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace qz {

namespace {

// Rounds a value in 0..2^51 half to even, as the current (default,
// to-nearest-even) rounding mode does: adding and taking away 1.5 x 2^52
// leaves no bits below the unit. No library call or branch per byte.
inline int roundHalfEven(double v)
{
    constexpr double shift = 6755399441055744.0;
    return int((v + shift) - shift);
}

} // namespace

TEffectBmp::TEffectBmp(const QImage &picture)
    : m_pixels(picture.convertToFormat(QImage::Format_BGR888))
{
}

TEffectBmp::TEffectBmp(int width, int height)
    : m_pixels(width, height, QImage::Format_BGR888)
{
    m_pixels.fill(Qt::black);
}

void TEffectBmp::ReadRow(int row, uchar *dest) const
{
    std::memcpy(dest, ScanLine(row), size_t(Width()) * 3);
}

void TEffectBmp::WriteRow(int row, const uchar *src)
{
    std::memcpy(ScanLine(row), src, size_t(Width()) * 3);
}

void TEffectBmp::PaintTo(QPainter &p, int x, int y) const
{
    p.drawImage(x, y, m_pixels);
}

void TEffectBmp::BlendToward(const TEffectBmp &other, double t)
{
    if (Width() != other.Width() || Height() != other.Height() || m_pixels.isNull())
        return;
    t = std::clamp(t, 0.0, 1.0);
    // The two products of every byte value, worked out once per blend.
    std::array<double, 256> keepOwn;
    std::array<double, 256> takeOther;
    for (int v = 0; v < 256; ++v) {
        keepOwn[size_t(v)] = (1.0 - t) * v;
        takeOther[size_t(v)] = t * v;
    }
    const int bytes = Width() * 3;
    std::vector<uchar> own(static_cast<size_t>(bytes));
    std::vector<uchar> theirs(static_cast<size_t>(bytes));
    for (int row = 0; row < Height(); ++row) {
        ReadRow(row, own.data());
        other.ReadRow(row, theirs.data());
        for (size_t i = 0; i < size_t(bytes); ++i)
            own[i] = uchar(std::clamp(roundHalfEven(keepOwn[own[i]] + takeOther[theirs[i]]), 0, 255));
        WriteRow(row, own.data());
    }
}

} // namespace qz
