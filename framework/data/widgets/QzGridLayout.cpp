#include "framework/data/widgets/QzGridLayout.h"

#include "framework/controls/QzFormUtils.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "platform/MessageService.h"

#include <QFileInfo>

namespace qz {

namespace {

// Longest file name the file systems take, in bytes.
constexpr int MaxNameBytes = 255;

QString safeNamePart(QString text)
{
    // "/" separates folders and NUL ends a name: neither can be in one.
    text.replace(QLatin1Char('/'), QLatin1Char('_'));
    text.remove(QChar(0));
    return text;
}

} // namespace

QString GridLayoutFileName(const QString &caption, const QString &gridName)
{
    const QString suffix = safeNamePart(gridName) + QStringLiteral(".dbg");
    QString name = safeNamePart(caption) + suffix;
    // A caption too long for a file name is shortened; the grid name stays.
    while (name.toUtf8().size() > MaxNameBytes && name.size() > suffix.size())
        name.remove(name.size() - suffix.size() - 1, 1);
    if (name == suffix && name.startsWith(QLatin1Char('.')))
        name.prepend(QLatin1Char('_'));
    return AppFilePath(name);
}

bool LoadGridLayout(TQZCustomDBGrid *grid, const QString &caption)
{
    const QString fileName = GridLayoutFileName(caption, grid->objectName());
    if (!QFileInfo::exists(fileName))
        return false;
    try {
        grid->Columns()->LoadFromFile(fileName);
        return true;
    } catch (const std::exception &e) {
        warn(QStringLiteral("提示"),
             QStringLiteral("表格格式文件“%1”已损坏或不是本系统的格式，未能读入，表格仍用原来的格式。\n%2")
                 .arg(QFileInfo(fileName).fileName(), QString::fromUtf8(e.what())));
    }
    return false;
}

bool SaveGridLayout(const TQZCustomDBGrid *grid, const QString &caption)
{
    const QString fileName = GridLayoutFileName(caption, grid->objectName());
    try {
        grid->Columns()->SaveToFile(fileName);
        return true;
    } catch (const std::exception &e) {
        // The message names the file and why; the earlier layout stays.
        warn(QStringLiteral("提示"), QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace qz
