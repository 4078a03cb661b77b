#include "framework/data/widgets/QzGridImages.h"

#include "framework/controls/widgets/QzBitmaps.h"

#include <QHash>

// Resources of a static library are registered by hand (outside any namespace).
static void initDataWidgetResources()
{
    Q_INIT_RESOURCE(QzDataWidgets);
}

namespace qz {

QImage LoadGridBitmap(const QString &name)
{
    static const bool registered = (initDataWidgetResources(), true);
    Q_UNUSED(registered);
    static QHash<QString, QImage> cache;
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QImage image(QStringLiteral(":/qz/data/") + name);
    if (image.isNull())
        image = LoadFrameworkBitmap(name); // pictures the controls share
    cache.insert(name, image);
    return image;
}

} // namespace qz
