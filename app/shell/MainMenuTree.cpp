/*
 * Holds the fixed content of the main menu as data: which items exist, the right each one asks
 * for, what it does and which picture it shows. Dispatch items carry only a caption, which
 * findCommand resolves to a window class and object name, while other items name their class
 * directly where they have one. Captions are therefore the keys that join the command table, the
 * menu items and the picture groups, and must be spelled alike in each. The tables are built on
 * first use and then handed out by constant reference.
 */
#include "app/shell/MainMenuTree.h"

#include <QHash>
#include <QStringList>
#include <iterator>

namespace qz {

// The object name can't be derived by dropping the T from the class name, since the letter case
// may differ: TFrmDayIn goes with FrmDayin. Captions must stay unique, because findCommand stops
// at the first match.
const QList<CommandDef> &commandTable()
{
    static const QList<CommandDef> table = {
        {QStringLiteral("工单管理"), QStringLiteral("TFrmDayIn"), QStringLiteral("FrmDayin")},
        {QStringLiteral("采购管理"), QStringLiteral("TFrmAinBowser"), QStringLiteral("FrmAinBowser")},
        {QStringLiteral("库存管理"), QStringLiteral("TFrmAstock"), QStringLiteral("FrmAStock")},
        {QStringLiteral("销售管理"), QStringLiteral("TFrmAOutBowser"), QStringLiteral("FrmAOutBowser")},
        {QStringLiteral("其他收支"), QStringLiteral("TFrmADayAccount"), QStringLiteral("FrmADayAccount")},
        {QStringLiteral("支付凭证"), QStringLiteral("TFrmAPayBowser"), QStringLiteral("FrmAPayBowser")},
        {QStringLiteral("车辆档案"), QStringLiteral("TFrmAVehicle"), QStringLiteral("FrmaVehicle")},
        {QStringLiteral("财务统计"), QStringLiteral("TFrmtj"), QStringLiteral("Frmtj")},
        {QStringLiteral("统计分析"), QStringLiteral("TFrmTotal"), QStringLiteral("FrmTotal")},
        {QStringLiteral("固定资料"), QStringLiteral("TFrmAShareBase"), QStringLiteral("FrmASharebase")},
        {QStringLiteral("电话本"), QStringLiteral("TFrmAClient"), QStringLiteral("FrmAClient")},
        {QStringLiteral("会员卡管理"), QStringLiteral("TFrmACard"), QStringLiteral("FrmACard")},
        {QStringLiteral("分类统计"), QStringLiteral("TFrmTotal2"), QStringLiteral("FrmTotal2")},
        {QStringLiteral("车辆年季审"), QStringLiteral("TFrmACheck"), QStringLiteral("FrmACheck")},
        {QStringLiteral("会员卡充值"), QStringLiteral("TFrmACardAdd"), QStringLiteral("FrmACardAdd")},
        {QStringLiteral("每日提醒"), QStringLiteral("TFrmAlerk"), QStringLiteral("FrmAlerk")},
        {QStringLiteral("盘点管理"), QStringLiteral("TFrmCheckBowser"), QStringLiteral("FrmCheckBowser")},
        {QStringLiteral("客户档案"), QStringLiteral("TFrmAClientFile"), QStringLiteral("FrmAClientFile")},
        {QStringLiteral("供应商档案"), QStringLiteral("TFrmASupplierFile"), QStringLiteral("FrmASupplierFile")},
        {QStringLiteral("美容项目"), QStringLiteral("TFrmAServiceItem"), QStringLiteral("FrmAServiceItem")},
        {QStringLiteral("会员卡类型"), QStringLiteral("TFrmACardTypeFileBrow"), QStringLiteral("FrmACardTypeFileBrow")},
        {QStringLiteral("会员卡查询"), QStringLiteral("TFrmACardCheck"), QStringLiteral("FrmACardCheck")},
        {QStringLiteral("快速工单"), QStringLiteral("TFrmDayInQs"), QStringLiteral("FrmDayinqs")},
        {QStringLiteral("美容派工"), QStringLiteral("TFrmRptControl"), QStringLiteral("FrmRptControl")},
        {QStringLiteral("服务套餐设置"), QStringLiteral("TFrmAMultiTypeBrow"), QStringLiteral("FrmAMultiTypeBrow")},
        {QStringLiteral("工具库存"), QStringLiteral("TFrmAToolstock"), QStringLiteral("FrmAToolstock")},
        {QStringLiteral("工具借出"), QStringLiteral("TFrmAToolBorrow"), QStringLiteral("FrmAToolBorrow")},
        {QStringLiteral("工具归还"), QStringLiteral("TFrmAToolReturn"), QStringLiteral("FrmAToolReturn")},
        {QStringLiteral("特殊工单"), QStringLiteral("TFrmDayRctOther"), QStringLiteral("FrmDayRctOther")},
        {QStringLiteral("快速美容项目"), QStringLiteral("TFrmASItemQsBrow"), QStringLiteral("FrmASItemQsBrow")},
        {QStringLiteral("员工档案"), QStringLiteral("TFrmAWorker"), QStringLiteral("FrmAWorker")},
        {QStringLiteral("销售退货"), QStringLiteral("TFrmAOutTBowser"), QStringLiteral("FrmAOutTBowser")},
        {QStringLiteral("采购退货"), QStringLiteral("TFrmAinTBowser"), QStringLiteral("FrmAinTBowser")},
        {QStringLiteral("赠送礼品设置"), QStringLiteral("TFrmACardZsItem"), QStringLiteral("FrmACardZsItem")},
        {QStringLiteral("积分换礼"), QStringLiteral("TFrmACardZs"), QStringLiteral("FrmACardZs")},
        {QStringLiteral("材料档案"), QStringLiteral("TFrmAMaterial"), QStringLiteral("FrmAMaterial")},
        {QStringLiteral("仓库档案"), QStringLiteral("TFrmAStorage"), QStringLiteral("FrmAStorage")},
        {QStringLiteral("调拨管理"), QStringLiteral("TFrmAMoveStkBowser"), QStringLiteral("FrmAMoveStkBowser")},
    };
    return table;
}

// Compares the caption exactly, blanks and case included. The pointer refers into the static
// table, so it stays valid after the call and must not be deleted.
const CommandDef *findCommand(const QString &caption)
{
    for (const CommandDef &c : commandTable())
        if (c.caption == caption)
            return &c;
    return nullptr;
}

// The menu field of an item has to equal one of these texts. 统计分析 is both a menu here and an item
// inside that menu, so a caption alone doesn't tell which is meant.
QStringList mainMenus()
{
    return {QStringLiteral("每天作业"), QStringLiteral("会员管理"), QStringLiteral("基础资料"),
            QStringLiteral("工具管理"), QStringLiteral("报表中心"), QStringLiteral("统计分析"),
            QStringLiteral("系统管理"), QStringLiteral("帮助")};
}

namespace {

// The caption doubles as the operation of the rights check, so renaming an item also changes the
// right it asks for. Class and object name stay empty because the command table supplies them; a
// caption used here needs an entry there.
MenuItemDef dispatch(const QString &menu, const QString &caption)
{
    return {menu, caption, mainRightModule(), caption, MenuAction::Dispatch, {}, {}, true};
}

// For items whose right or action differs from the dispatch pattern. Passing {} as the module
// means that no right is checked.
MenuItemDef item(const QString &menu, const QString &caption, const QString &module, const QString &operation,
                  MenuAction action, const QString &cls = {}, const QString &obj = {}, bool visible = true)
{
    return {menu, caption, module, operation, action, cls, obj, visible};
}

} // namespace

// The lambda runs once, on the first call, and the list is constant afterwards. Nothing inside it
// may call mainMenuItems(), as that would re-enter the initialisation of the same static. Items
// are appended menu by menu, in the order of mainMenus().
const QList<MenuItemDef> &mainMenuItems()
{
    static const QList<MenuItemDef> items = [] {
        QList<MenuItemDef> l;
        const QString main = mainRightModule();
        const QString daily = QStringLiteral("每天作业");
        // These are narrow literals decoded with fromUtf8, so the compiler has to store them as
        // UTF-8; otherwise the captions would no longer match the command table.
        for (const char *c : {"快速工单", "工单管理", "美容派工", "特殊工单", "销售管理", "销售退货", "采购管理",
                              "采购退货", "库存管理", "盘点管理", "调拨管理", "其他收支", "支付凭证", "车辆年季审"})
            l << dispatch(daily, QString::fromUtf8(c));
        // Stays in the list but hidden, and has no class name to open.
        l << item(daily, QStringLiteral("日结"), {}, {}, MenuAction::Modal, {}, {}, false);
        // Shown modally from the menu although the command table also has an entry for this
        // caption.
        l << item(daily, QStringLiteral("每日提醒"), {}, {}, MenuAction::Modal, QStringLiteral("TFrmAlerk"));
        l << item(daily, QStringLiteral("退出系统"), {}, {}, MenuAction::CloseMain);

        const QString members = QStringLiteral("会员管理");
        for (const char *c : {"会员卡类型", "会员卡管理", "会员卡查询", "赠送礼品设置", "积分换礼"})
            l << dispatch(members, QString::fromUtf8(c));
        // The right is filed under the module 会员卡管理 with the operation 发卡, so neither part follows
        // from the item's own caption.
        l << item(members, QStringLiteral("会员卡发卡"), QStringLiteral("会员卡管理"), QStringLiteral("发卡"),
                  MenuAction::Modal, QStringLiteral("TFrmACardVinEdit"));
        // Repeats the class and object name of the command table. Both places must agree, because
        // an open window is found again by its object name. The same holds for 固定资料 and 分类统计
        // below.
        l << item(members, QStringLiteral("会员卡充值"), main, QStringLiteral("会员卡充值"), MenuAction::OpenChild,
                  QStringLiteral("TFrmACardAdd"), QStringLiteral("FrmACardAdd"));

        const QString basics = QStringLiteral("基础资料");
        for (const char *c : {"车辆档案", "材料档案", "美容项目", "快速美容项目", "客户档案", "电话本", "供应商档案",
                              "员工档案", "仓库档案", "服务套餐设置"})
            l << dispatch(basics, QString::fromUtf8(c));
        l << item(basics, QStringLiteral("固定资料"), main, QStringLiteral("固定资料"), MenuAction::OpenChild,
                  QStringLiteral("TFrmAShareBase"), QStringLiteral("FrmASharebase"));
        l << item(basics, QStringLiteral("项目分类"), main, QStringLiteral("项目分类"), MenuAction::Modal,
                  QStringLiteral("TFrmSortSet"));
        l << item(basics, QStringLiteral("材料分类"), main, QStringLiteral("材料分类"), MenuAction::Modal,
                  QStringLiteral("TFrmSortSetpj"));

        const QString tools = QStringLiteral("工具管理");
        for (const char *c : {"工具库存", "工具借出", "工具归还"})
            l << dispatch(tools, QString::fromUtf8(c));

        const QString reports = QStringLiteral("报表中心");
        // The menu caption serves as the rights module too, so changing the text of `reports`
        // would also change the right that is checked.
        l << item(reports, QStringLiteral("报表设置"), reports, QStringLiteral("报表设置"), MenuAction::ReportSetup);

        const QString stats = QStringLiteral("统计分析");
        // This item and the next have no entry in the command table, so their class and object
        // name are given only here.
        l << item(stats, QStringLiteral("材料进销存明细"), main, QStringLiteral("材料进销存明细"), MenuAction::OpenChild,
                  QStringLiteral("TFrmTotalStkDlt"), QStringLiteral("FrmTotalstkdlt"));
        l << item(stats, QStringLiteral("材料进销存汇总"), main, QStringLiteral("材料进销存汇总"), MenuAction::OpenChild,
                  QStringLiteral("TFrmTotalStk"), QStringLiteral("FrmTotalstk"));
        l << dispatch(stats, QStringLiteral("财务统计"));
        l << dispatch(stats, QStringLiteral("统计分析"));
        l << item(stats, QStringLiteral("分类统计"), main, QStringLiteral("分类统计"), MenuAction::OpenChild,
                  QStringLiteral("TFrmTotal2"), QStringLiteral("FrmTotal2"));
        // Sits in the statistics menu, but its right belongs to the report-centre module.
        l << item(stats, QStringLiteral("美容派工统计"), reports, QStringLiteral("美容派工统计"), MenuAction::OpenChild,
                  QStringLiteral("TFrmpgtj"), QStringLiteral("Frmpgtj"));

        const QString system = QStringLiteral("系统管理");
        l << item(system, QStringLiteral("更换用户"), {}, {}, MenuAction::ChangeUser);
        l << item(system, QStringLiteral("系统设置"), main, QStringLiteral("系统设置"), MenuAction::Modal,
                  QStringLiteral("TFrmSystemSetup"));
        // The module is the caption of the item above it, not the main module. The initialise,
        // upgrade and restore items below use the same module.
        l << item(system, QStringLiteral("操作员及权限"), QStringLiteral("系统设置"), QStringLiteral("操作员及权限"),
                  MenuAction::Modal, QStringLiteral("TFrmRightSet"));
        l << item(system, QStringLiteral("条码打印"), {}, {}, MenuAction::Modal, QStringLiteral("TFrmCodeBar"));
        // The operation is 初始化, shorter than the caption, so the two can't be derived from each
        // other.
        l << item(system, QStringLiteral("数据初始化"), QStringLiteral("系统设置"), QStringLiteral("初始化"),
                  MenuAction::Modal, QStringLiteral("TFrmClearData"));
        l << item(system, QStringLiteral("压缩数据"), {}, {}, MenuAction::Shrink);
        l << item(system, QStringLiteral("数据升级"), QStringLiteral("系统设置"), QStringLiteral("数据升级"),
                  MenuAction::Modal, QStringLiteral("TFrmUpData"));
        l << item(system, QStringLiteral("备份数据"), {}, {}, MenuAction::Backup);
        l << item(system, QStringLiteral("恢复数据"), QStringLiteral("系统设置"), QStringLiteral("恢复数据"),
                  MenuAction::Restore);

        const QString help = QStringLiteral("帮助");
        l << item(help, QStringLiteral("系统帮助"), {}, {}, MenuAction::Help);
        // This item and the next share an action and differ only in caption, so the caption has to
        // decide which page is opened.
        l << item(help, QStringLiteral("技术服务"), {}, {}, MenuAction::WebPage);
        l << item(help, QStringLiteral("问题解答"), {}, {}, MenuAction::WebPage);
        l << item(help, QStringLiteral("快 捷 导 航"), {}, {}, MenuAction::Modal, {}, {}, false);
        l << item(help, QStringLiteral("关 于本软件"), {}, {}, MenuAction::About);
        // Runs after the last append, since an item added later would keep the default -1 and show
        // no picture.
        for (MenuItemDef &d : l)
            d.imageIndex = mainMenuImageIndex(d.caption);
        return l;
    }();
    return items;
}

// The position of a group in the array is its picture number, so inserting or moving a group
// shifts the pictures of those after it. The 24 groups give 0 to 23, and ReportMenuImageIndex
// follows with 24; a new group means adjusting that constant and MainMenuImageCount as well.
int mainMenuImageIndex(const QString &caption)
{
    // Items of one kind share a picture (0 work orders ... 23 help).
    static const QHash<QString, int> images = [] {
        // Six is the size of the largest group, so a seventh caption in a row needs a wider array.
        // Shorter rows are filled up with null pointers.
        const char *const groups[][6] = {
            {"工单管理", "特殊工单"}, {"快速工单"}, {"美容派工", "美容派工统计"}, {"销售管理"},
            {"销售退货", "采购退货"}, {"采购管理"}, {"库存管理", "工具库存"}, {"盘点管理"},
            {"调拨管理", "工具借出", "工具归还"}, {"其他收支", "支付凭证", "会员卡充值"}, {"车辆年季审", "车辆档案"},
            {"每日提醒", "日结"}, {"退出系统"}, {"会员卡类型", "会员卡管理", "会员卡查询", "会员卡发卡"},
            {"赠送礼品设置", "积分换礼"}, {"材料档案", "客户档案", "供应商档案", "员工档案", "仓库档案", "电话本"},
            {"美容项目", "快速美容项目", "服务套餐设置", "固定资料"}, {"项目分类", "材料分类", "分类统计"},
            {"条码打印"}, {"材料进销存明细", "材料进销存汇总", "财务统计", "统计分析"}, {"系统设置", "报表设置"},
            {"更换用户", "操作员及权限"}, {"数据初始化", "压缩数据", "数据升级", "备份数据", "恢复数据"},
            {"系统帮助", "技术服务", "问题解答", "快 捷 导 航", "关 于本软件"},
        };
        QHash<QString, int> h;
        // The null check skips the padding of short rows. 美容派工统计 is in the third row, so it gets
        // 2. A caption listed in two groups would keep the later number.
        for (int i = 0; i < int(std::size(groups)); ++i)
            for (const char *c : groups[i])
                if (c)
                    h.insert(QString::fromUtf8(c), i);
        return h;
    }();
    // The match is exact, including the blanks inside 快 捷 导 航. A new menu item missing from the
    // groups gets -1 without any error.
    return images.value(caption, -1);
}

// Cuts at the first "(&": in "日报(&D)" it is found at 2, which leaves "日报". A bracket without the
// ampersand belongs to the name, so such a caption comes back whole; one that starts with "(&"
// gives an empty name.
QString reportNameOfCaption(const QString &caption)
{
    int i = caption.indexOf(QStringLiteral("(&"));
    return i < 0 ? caption : caption.left(i);
}

} // namespace qz
