/*
 * Draws the menu pictures at run time, each a rounded tile with a colour gradient and one white
 * character, both chosen by the index. mainMenuIcon() wraps the drawing in a cache without a lock,
 * so it belongs on the GUI thread, as QPixmap does.
 */
#include "app/shell/widgets/MainMenuImages.h"

#include "app/shell/MainMenuTree.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace qz {

namespace {

// The sign drawn on each tile, by image index.
const char *const kSigns[MainMenuImageCount] = {"单", "快", "派", "销", "退", "购", "库", "盘", "调", "¥", "车", "醒", "出",
                                                "卡", "礼", "档", "项", "类", "码", "统", "设", "权", "数", "?", "报"};

} // namespace

QImage mainMenuPicture(int index)
{
    if (index < 0 || index >= MainMenuImageCount)
        return {};
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Spreads the hues evenly round the colour circle from 200. With 25 pictures, index 0 gets 200
    // and index 12 gets 172 + 200 = 372, which wraps to 12.
    const QColor base = QColor::fromHsv((index * 360 / MainMenuImageCount + 200) % 360, 170, 200);
    QLinearGradient g(0, 0, 0, 16);
    g.setColorAt(0, base.lighter(135));
    g.setColorAt(1, base.darker(115));
    QPainterPath tile;
    // The half-pixel inset centres the one-pixel outline on the border pixels, which keeps it
    // sharp.
    tile.addRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    p.fillPath(tile, g);
    p.setPen(base.darker(140));
    p.drawPath(tile);
    QFont f;
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromUtf8(kSigns[index]));
    return img;
}

QIcon mainMenuIcon(int index)
{
    static QHash<int, QIcon> icons;
    if (index < 0 || index >= MainMenuImageCount)
        return {};
    auto it = icons.find(index);
    if (it == icons.end())
        it = icons.insert(index, QIcon(QPixmap::fromImage(mainMenuPicture(index))));
    return *it;
}

} // namespace qz
