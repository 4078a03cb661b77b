/*
 * Turns the print dialog's choices into a list of page numbers and checks a typed page range,
 * working on the arguments alone with no shared state.
 */
#include "framework/print/PrintPageOrder.h"

#include <QRegularExpression>

namespace qz {

QList<int> printPageOrder(const PrintRequest &request, int pageCount, int currentPage)
{
    int from = 1, to = pageCount;
    if (request.range == PrintRequest::Range::Current)
        from = to = currentPage;
    else if (request.range == PrintRequest::Range::Pages) {
        from = request.from;
        to = request.to;
    }
    from = std::max(from, 1);
    to = std::min(to, pageCount);
    const int copies = std::clamp(request.copies, 1, 999);
    const bool collate = copies == 1 || request.collate;
    QList<int> order;
    // A page count of zero or a range beyond the last page gives an empty list.
    if (from > to)
        return order;
    // Two copies of pages 1 to 3 give 1 2 3 1 2 3 collated and 1 1 2 2 3 3 otherwise.
    if (collate) {
        for (int c = 0; c < copies; ++c)
            for (int p = from; p <= to; ++p)
                order << p;
    } else {
        for (int p = from; p <= to; ++p)
            for (int c = 0; c < copies; ++c)
                order << p;
    }
    return order;
}

std::optional<QString> checkPrintRange(const QString &from, const QString &to, int pageCount)
{
    // Nine digits at most fit in an int, so toInt() below cannot overflow.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    const QString message = QStringLiteral("请输入正确的页码范围（1 - %1）！").arg(pageCount);
    if (!digits.match(from).hasMatch() || !digits.match(to).hasMatch())
        return message;
    const int f = from.toInt(), t = to.toInt();
    if (f < 1 || f > t || t > pageCount)
        return message;
    return std::nullopt;
}

} // namespace qz
