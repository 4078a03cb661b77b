#include "framework/controls/widgets/QzBitmaps.h"

#include <QHash>

// Resources of a static library are registered by hand (outside any namespace).
static void initControlResources()
{
    Q_INIT_RESOURCE(QzControls);
}

namespace qz {

QImage LoadFrameworkBitmap(const QString &name)
{
    static const bool registered = (initControlResources(), true);
    Q_UNUSED(registered);
    static QHash<QString, QImage> cache;
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QImage image(QStringLiteral(":/qz/controls/") + name);
    cache.insert(name, image);
    return image;
}

} // namespace qz
