#include "app/stock/widgets/CategoryWindows.h"

#include "app/shell/DmData.h"
#include "app/stock/MaterialCategories.h"
#include "framework/controls/QzFormUtils.h"

#include <QFileInfo>
#include <QPushButton>

namespace qz {

TFrmSortSetEditpj::TFrmSortSetEditpj(QWidget *parent)
    : TCategoryEntry(QStringLiteral("FrmSortSetEditpj"), QStringLiteral("材料分类"), parent)
{
}

TFrmSortSetpj::TFrmSortSetpj(QWidget *parent)
    : TCategoryDialog({QStringLiteral("FrmSortSetpj"), QStringLiteral("材料分类"), QStringLiteral("配件分类编号"),
                       QStringLiteral("配件分类名称"), QString()},
                      parent)
{
    BtnHelp()->hide();
}

std::unique_ptr<CategoryStore> TFrmSortSetpj::categories(Database &db) const
{
    return std::make_unique<MaterialCategories>(db);
}

std::unique_ptr<TCategoryEntry> TFrmSortSetpj::newEntry()
{
    return std::make_unique<TFrmSortSetEditpj>(this);
}

// The categories' help: the topic lbxz.htm of Peltosoft.chm in the program
// folder. Help opens as the main menu's 系统帮助 opens it, with the desktop's
// default action for the file; that action takes a file, and a .chm topic
// has no address outside its own viewer ("file::topic" is HH.exe's), so the
// help file opens at its start. Without that file the program's help
// (Qelmrhelp.chm, the one 系统帮助 opens) does; without either nothing opens.
QString TFrmSortSetpj::helpFile() const
{
    for (const char *name : {"Peltosoft.chm", "Qelmrhelp.chm"})
        if (const QString path = AppFilePath(QString::fromLatin1(name)); QFileInfo::exists(path))
            return path;
    return QString();
}

} // namespace qz
