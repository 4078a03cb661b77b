/*
 * Edits a report rule in a dialog of pages, with a small formula editor beside it. The table pages
 * write through their models into the working rule held by m_state, while plain controls are
 * filled once and read back by takeEdits. Each step forward or back takes those edits, lets
 * m_state choose the page and then calls showPage to bring the widgets into line. The caller's
 * rule is written in finish alone, so cancelling leaves it as it was.
 */
#include "control/widgets/RuleWizardWindow.h"

#include "platform/MessageService.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace qz {

// ---------------------------------------------------------- formula editor

TFrmExpression::TFrmExpression(const QStringList &fields, const QString &formula, QWidget *parent)
    : TFrmBase(parent), m_fields(new QListWidget(this)), m_formula(new QLineEdit(formula, this))
{
    setWindowTitle(QStringLiteral("公式设定"));
    // Sorts a copy, so the caller's list keeps its order.
    QStringList sorted = fields;
    sorted.sort();
    m_fields->addItems(sorted);
    auto *globals = new QListWidget(this);
    auto *fieldsLabel = new QLabel(QStringLiteral("字段列表："), this);
    fieldsLabel->setBuddy(m_fields);
    auto *globalsLabel = new QLabel(QStringLiteral("全局变量列表："), this);
    globalsLabel->setBuddy(globals);
    auto *formulaLabel = new QLabel(QStringLiteral("公式："), this);
    formulaLabel->setBuddy(m_formula);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Activating an entry, by double click or Enter depending on the platform, puts its reference
    // into the formula.
    connect(m_fields, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { insertField(item->text()); });
    auto *lists = new QHBoxLayout;
    auto *l1 = new QVBoxLayout;
    l1->addWidget(fieldsLabel);
    l1->addWidget(m_fields);
    auto *l2 = new QVBoxLayout;
    l2->addWidget(globalsLabel);
    l2->addWidget(globals);
    lists->addLayout(l1);
    lists->addLayout(l2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addWidget(formulaLabel);
    layout->addWidget(m_formula);
    layout->addLayout(buttons);
}

QString TFrmExpression::formula() const
{
    return m_formula->text();
}

// Appends at the end of the formula wherever the cursor stands, and adds no operator: "[销售.数量]*"
// with "[销售.单价]" becomes "[销售.数量]*[销售.单价]". Focus and cursor then go to the end, so that typing
// can continue there.
void TFrmExpression::insertField(const QString &reference)
{
    m_formula->setText(m_formula->text() + reference);
    m_formula->setFocus();
    m_formula->setCursorPosition(int(m_formula->text().size()));
}

// ---------------------------------------------------------------- wizard

namespace {

using Col = CollectionTableModel::Column;

// Searches nested children too, and the first exact match wins. Captions such as "增加" or ">" occur
// on more than one page, so for those the result is just one of several buttons.
QPushButton *findButton(const QWidget *w, const QString &caption)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

// The grids' cells with a pick list get a combo box of the choices the
// wizard offers for them (typing stays possible); other cells the usual
// editor.
class ChoiceDelegate : public QStyledItemDelegate {
public:
    ChoiceDelegate(RuleWizardState &state, CollectionTableModel *model, QObject *parent)
        : QStyledItemDelegate(parent), m_state(state), m_model(model)
    {
    }
    // The choices are asked for each time a cell is opened, by collection, row and property, so
    // they can follow what the rule holds at that moment. An empty list means a free cell, which
    // gets the standard editor.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QStringList choices = m_state.cellChoices(m_model->collection(), index.row(), m_model->property(index.column()));
        if (choices.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *box = new QComboBox(parent);
        box->setEditable(true);
        box->addItems(choices);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            // On an editable box this shows the stored text even when it is not among the choices,
            // so opening a cell does not change an unlisted value.
            box->setCurrentText(index.data(Qt::EditRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            // Stores the text and not the index of the choice, because a typed value has no index.
            model->setData(index, box->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    // Belongs to the dialog, which must outlive any editing done through this delegate.
    RuleWizardState &m_state;
    CollectionTableModel *m_model;
};

} // namespace

// Makes a page with a hint, a table over one collection and buttons to add and remove rows. The
// collection's identity decides the extras: starting values for new rows, and the formula button
// for calculated fields. The model must therefore stand on a collection of m_state.work(), not on
// a copy.
QWidget *TFrmSetQueryControl::tablePage(const QString &hint, CollectionTableModel *model)
{
    // Registered so that showPage refreshes it. Two models can stand on one collection, as the two
    // totals pages do, and a row added through one would otherwise not show in the other.
    m_models << model;
    auto *page = new QWidget(this);
    auto *view = new QTableView(page);
    view->setModel(model);
    view->setItemDelegate(new ChoiceDelegate(m_state, model, view));
    view->horizontalHeader()->setStretchLastSection(true);
    auto *add = new QPushButton(QStringLiteral("增加"), page);
    auto *remove = new QPushButton(QStringLiteral("删除"), page);
    connect(add, &QPushButton::clicked, this, [model, this] {
        // Starting values are keyed by property name. A new join compares with "等于", a new total
        // is a "合计" and a new condition is linked by "并且"; rows of other collections start without
        // defaults.
        QHash<QString, QVariant> defaults;
        if (model->collection() == m_state.work().JoinSections())
            defaults.insert(QStringLiteral("LogicChar"), QStringLiteral("等于"));
        if (model->collection() == m_state.work().SumFieldSections())
            defaults.insert(QStringLiteral("FieldValue"), QStringLiteral("合计"));
        if (model->collection() == m_state.work().Conditions())
            defaults.insert(QStringLiteral("LogicalChar"), QStringLiteral("并且"));
        model->addRow(defaults);
    });
    // Without a current cell the row is -1, and that is what removeRowAt receives.
    connect(remove, &QPushButton::clicked, this, [model, view] { model->removeRowAt(view->currentIndex().row()); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(hint, page));
    layout->addWidget(view);
    layout->addLayout(buttons);
    // Only the calculated fields have formulas. The button is added after the stretch, so it sits
    // at the right end of the button line.
    if (model->collection() == m_state.work().CalcFieldSections()) {
        auto *formula = new QPushButton(QStringLiteral("公式设定"), page);
        buttons->addWidget(formula);
        connect(formula, &QPushButton::clicked, this, [this, model, view] {
            // The formula belongs to an existing row, so nothing opens until one is current.
            const int row = view->currentIndex().row();
            if (row < 0)
                return;
            QStringList refs;
            TQZQueryControl &w = m_state.work();
            // What a formula may refer to depends on the kind of query. With QueryIndex 1 it is
            // the group sums, written as "[计算.名称]"; otherwise it is the chosen fields, written as
            // table and field caption.
            if (w.QueryIndex == 1) {
                for (int i = 0; i < w.GroupSumSections()->Count(); ++i)
                    refs << QStringLiteral("[计算.%1]").arg(w.GroupSumSections()->Items(i)->FieldName);
            } else {
                for (int i = 0; i < w.FieldSections()->Count(); ++i) {
                    const TFieldSection *f = w.FieldSections()->Items(i);
                    // Formulas calculate, so only whole numbers, floats and money are offered. A
                    // money field "金额" of table "销售" gives "[销售.金额]", while a field of another
                    // kind is left out. Passing both names to one arg call keeps a "%" sequence in
                    // the first name from being replaced by the second.
                    const ValueKind k = DictTypeToValueKind(f->FieldType);
                    if (k == ValueKind::Integer || k == ValueKind::Float || k == ValueKind::Money)
                        refs << QStringLiteral("[%1.%2]").arg(f->CTableName, f->CFieldName);
                }
            }
            // Column 1 has to be Expression, so the order of columns given for the calculated
            // fields in the constructor must stay as it is.
            const QModelIndex cell = model->index(row, 1);
            // The editor works on a copy of the text; the cell is written only after 确定.
            TFrmExpression editor(refs, model->data(cell, Qt::EditRole).toString(), this);
            if (editor.exec() == QDialog::Accepted)
                model->setData(cell, editor.formula(), Qt::EditRole);
        });
    }
    return page;
}

// Builds all pages at once, whichever kind of query the rule has. The order of the addWidget calls
// on m_pages is binding: showPage uses the number of the state's page as the index, from 0 for the
// query type, 1 for tables and 2 for fields up to 11 for the SQL totals. A page inserted or moved
// here needs the same change in RuleWizardState.
TFrmSetQueryControl::TFrmSetQueryControl(TQZQueryControl &rule, Database *dictionary, QWidget *parent)
    : TFrmBase(parent), m_rule(rule), m_dictionary(dictionary), m_state(rule)
{
    setWindowTitle(QStringLiteral("设定查询"));
    // A reference to the working rule, not to the caller's. The models below are built on its
    // collections, which therefore have to stay in place while the dialog lives.
    TQZQueryControl &w = m_state.work();
    m_pages = new QStackedWidget(this);

    // 查询类型
    auto *typePage = new QWidget(this);
    m_wizardKind = new QRadioButton(QStringLiteral("向导选择表方式"), typePage);
    m_sqlKind = new QRadioButton(QStringLiteral("分组汇总"), typePage);
    (w.QueryIndex == 1 ? m_sqlKind : m_wizardKind)->setChecked(true);
    m_statement = new QPlainTextEdit(w.AnalyzerSQL, typePage);
    // The radio button was checked before the connection below existed, so the first visibility is
    // set by hand; later changes follow the toggle.
    m_statement->setVisible(w.QueryIndex == 1);
    connect(m_sqlKind, &QRadioButton::toggled, m_statement, &QWidget::setVisible);
    auto *typeLayout = new QVBoxLayout(typePage);
    typeLayout->addWidget(new QLabel(QStringLiteral("开始：选择您要查询设置类型（SQL、选择表）"), typePage));
    typeLayout->addWidget(m_wizardKind);
    typeLayout->addWidget(m_sqlKind);
    typeLayout->addWidget(m_statement);
    m_pages->addWidget(typePage);

    // 数据库
    auto *tablesPage = new QWidget(this);
    m_sourceTables = new QListWidget(tablesPage);
    m_chosenTables = new QListWidget(tablesPage);
    // Filled in the order of TableNameList. The rows of this list must keep matching it, because
    // removal passes the row number to the state.
    m_chosenTables->addItems(w.TableNameList());
    // Without a dictionary the left list stays empty, and the tables already in the rule can still
    // be seen and removed.
    if (m_dictionary)
        for (const QString &t : DictionaryTables(*m_dictionary))
            if (!w.TableNameList().contains(t))
                m_sourceTables->addItem(t);
    auto *addTable = new QPushButton(QStringLiteral(">"), tablesPage);
    auto *removeTable = new QPushButton(QStringLiteral("<"), tablesPage);
    // The entry moves only when the state accepts the table. Its text is copied to the right list
    // before the delete, which also takes the item out of the left one.
    connect(addTable, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem *item = m_sourceTables->currentItem())
            if (m_state.addTable(item->text())) {
                m_chosenTables->addItem(item->text());
                delete item;
            }
    });
    // The same row number serves the list and the state, so both removals have to happen together.
    // The name goes back to the left list first, as the item holding it is then deleted; takeItem
    // passes its ownership to the caller.
    connect(removeTable, &QPushButton::clicked, this, [this] {
        const int row = m_chosenTables->currentRow();
        if (row < 0)
            return;
        m_sourceTables->addItem(m_chosenTables->item(row)->text());
        delete m_chosenTables->takeItem(row);
        m_state.removeTable(row);
    });
    auto *tl = new QGridLayout(tablesPage);
    tl->addWidget(new QLabel(QStringLiteral("第一步：选择您要查询的数据库"), tablesPage), 0, 0, 1, 3);
    tl->addWidget(new QLabel(QStringLiteral("数据库列表:"), tablesPage), 1, 0);
    tl->addWidget(new QLabel(QStringLiteral("选定数据库列表:"), tablesPage), 1, 2);
    tl->addWidget(m_sourceTables, 2, 0, 2, 1);
    tl->addWidget(addTable, 2, 1);
    tl->addWidget(removeTable, 3, 1);
    tl->addWidget(m_chosenTables, 2, 2, 2, 1);
    m_pages->addWidget(tablesPage);

    // 字段
    auto *fieldsPage = new QWidget(this);
    m_fieldTable = new QComboBox(fieldsPage);
    m_sourceFields = new QListWidget(fieldsPage);
    auto *fieldModel = new CollectionTableModel(
        w.FieldSections(), {Col{QStringLiteral("CTableName"), QStringLiteral("表名"), true}, Col{QStringLiteral("CFieldName"), QStringLiteral("字段名"), true},
                            Col{QStringLiteral("Sumtype"), QStringLiteral("类型")}, Col{QStringLiteral("Visible"), QStringLiteral("可见")}},
        this);
    // This page is not built by tablePage, so its model has to be registered for the refresh in
    // showPage here.
    m_models << fieldModel;
    auto *fieldView = new QTableView(fieldsPage);
    fieldView->setModel(fieldModel);
    auto *addField = new QPushButton(QStringLiteral(">"), fieldsPage);
    auto *addAll = new QPushButton(QStringLiteral(">>>"), fieldsPage);
    auto *removeField = new QPushButton(QStringLiteral("<"), fieldsPage);
    connect(m_fieldTable, &QComboBox::currentTextChanged, this, [this] { fillSourceFields(); });
    // The row of the left list is also the index into m_offered. The state adds the field behind
    // the model's back, hence the refresh, and the refill then drops the field from the offer.
    connect(addField, &QPushButton::clicked, this, [this, fieldModel] {
        const int row = m_sourceFields->currentRow();
        if (row >= 0 && row < m_offered.size() && m_state.addField(m_offered[row]))
            fieldModel->refresh();
        fillSourceFields();
    });
    // The refill has to wait until the loop is over, because fillSourceFields clears and rebuilds
    // m_offered, the very list being walked.
    connect(addAll, &QPushButton::clicked, this, [this, fieldModel] {
        for (const DictionaryField &f : std::as_const(m_offered))
            m_state.addField(f);
        fieldModel->refresh();
        fillSourceFields();
    });
    // A removed field no longer counts as chosen, so the refill offers it again if it belongs to
    // the table selected in the combo box.
    connect(removeField, &QPushButton::clicked, this, [this, fieldModel, fieldView] {
        fieldModel->removeRowAt(fieldView->currentIndex().row());
        fillSourceFields();
    });
    auto *fl = new QGridLayout(fieldsPage);
    fl->addWidget(new QLabel(QStringLiteral("第二步：选择数据库中您要查询的数据"), fieldsPage), 0, 0, 1, 3);
    fl->addWidget(m_fieldTable, 1, 0);
    fl->addWidget(new QLabel(QStringLiteral("选择字段列表（可见字段'是'将在结果中显示）"), fieldsPage), 1, 2);
    fl->addWidget(m_sourceFields, 2, 0, 3, 1);
    fl->addWidget(addField, 2, 1);
    fl->addWidget(addAll, 3, 1);
    fl->addWidget(removeField, 4, 1);
    fl->addWidget(fieldView, 2, 2, 3, 1);
    m_pages->addWidget(fieldsPage);

    // Expression must remain the second column, since the formula button reads and writes column
    // 1.
    m_pages->addWidget(tablePage(QStringLiteral("第三步：设定您要统计的计算公式（可省略）"),
                                 new CollectionTableModel(w.CalcFieldSections(),
                                                          {Col{QStringLiteral("FieldName"), QStringLiteral("名称")},
                                                           Col{QStringLiteral("Expression"), QStringLiteral("公式")}},
                                                          this)));
    m_pages->addWidget(tablePage(
        QStringLiteral("第四步：设定您查询的条件（可省略）"),
        new CollectionTableModel(w.Conditions(),
                                 {Col{QStringLiteral("TableName"), QStringLiteral("表")}, Col{QStringLiteral("FieldName"), QStringLiteral("数据")},
                                  Col{QStringLiteral("OperateChar"), QStringLiteral("比较符")}, Col{QStringLiteral("FieldValue"), QStringLiteral("数据值")},
                                  Col{QStringLiteral("LogicalChar"), QStringLiteral("关系")}, Col{QStringLiteral("InputType"), QStringLiteral("输入类型")}},
                                 this)));
    // These totals share their collection with the last page, which shows the same rows without
    // the table column.
    m_pages->addWidget(tablePage(QStringLiteral("第五步：设定您查询合计项目（可省略）"),
                                 new CollectionTableModel(w.SumFieldSections(),
                                                          {Col{QStringLiteral("TableName"), QStringLiteral("表")},
                                                           Col{QStringLiteral("FieldName"), QStringLiteral("字段")},
                                                           Col{QStringLiteral("FieldValue"), QStringLiteral("合计类型")}},
                                                          this)));
    m_pages->addWidget(tablePage(QStringLiteral("设置调用子报表或子过程(可省)"),
                                 new CollectionTableModel(w.CallSections(),
                                                          {Col{QStringLiteral("CallName"), QStringLiteral("调用模块名称")},
                                                           Col{QStringLiteral("SCondition"), QStringLiteral("源条件")},
                                                           Col{QStringLiteral("DCondition"), QStringLiteral("目标条件")}},
                                                          this)));
    m_pages->addWidget(tablePage(
        QStringLiteral("第五步：设定数据库连接及查询的显示字段"),
        new CollectionTableModel(w.JoinSections(),
                                 {Col{QStringLiteral("STableName"), QStringLiteral("关联字段_数据表")}, Col{QStringLiteral("SFieldName"), QStringLiteral("关联字段_数据字段")},
                                  Col{QStringLiteral("LogicChar"), QStringLiteral("关系")}, Col{QStringLiteral("DTableName"), QStringLiteral("关联字段_数据表")},
                                  Col{QStringLiteral("DFieldName"), QStringLiteral("关联字段_数据字段")}},
                                 this)));

    // SQL条件
    auto *paramModel = new CollectionTableModel(
        w.SQLConditions(),
        {Col{QStringLiteral("FieldName"), QStringLiteral("参数名称"), true}, Col{QStringLiteral("ParName"), QStringLiteral("参数表达式")},
         Col{QStringLiteral("CFieldName"), QStringLiteral("中文名称")}, Col{QStringLiteral("FieldType"), QStringLiteral("类型")},
         Col{QStringLiteral("FieldValue"), QStringLiteral("数据值")}, Col{QStringLiteral("InputType"), QStringLiteral("输入类型")}},
        this);
    QWidget *paramPage = tablePage(QString(), paramModel);
    auto *scan = new QPushButton(QStringLiteral("设置参数"), paramPage);
    // tablePage has given the page its vertical layout, so the button lands under the row of 增加
    // and 删除.
    paramPage->layout()->addWidget(scan);
    // The edits are taken first, because the statement box is not bound to the rule and the scan
    // would otherwise work on the text from the last page change. The refresh shows what the scan
    // did to the collection.
    connect(scan, &QPushButton::clicked, this, [this, paramModel] {
        takeEdits();
        m_state.scanParameters();
        paramModel->refresh();
    });
    m_pages->addWidget(paramPage);

    // 分组设定
    auto *groupPage = new QWidget(this);
    // Two tables share this page. Each comes from its own tablePage call, so each has its own pair
    // of row buttons, and adding or removing touches only the table above them.
    auto *keys = new CollectionTableModel(
        w.GroupFieldSections(),
        {Col{QStringLiteral("PreFix"), QStringLiteral("前导字")}, Col{QStringLiteral("FieldName"), QStringLiteral("字段名")},
         Col{QStringLiteral("CdisFieldName"), QStringLiteral("显示位置")}, Col{QStringLiteral("FieldLen"), QStringLiteral("总长度")}},
        this);
    auto *sums = new CollectionTableModel(w.GroupSumSections(),
                                          {Col{QStringLiteral("FieldName"), QStringLiteral("统计项名称")},
                                           Col{QStringLiteral("LogicSQL"), QStringLiteral("统计类型")}},
                                          this);
    m_subtotals = new QCheckBox(QStringLiteral("加小计"), groupPage);
    m_subtotals->setChecked(w.GSSum);
    auto *gl = new QVBoxLayout(groupPage);
    gl->addWidget(new QLabel(QStringLiteral("分组关键字段:"), groupPage));
    gl->addWidget(tablePage(QString(), keys));
    gl->addWidget(new QLabel(QStringLiteral("统计项设置:"), groupPage));
    gl->addWidget(tablePage(QString(), sums));
    gl->addWidget(m_subtotals);
    m_pages->addWidget(groupPage);

    // 交叉表设置
    auto *crossPage = new QWidget(this);
    // The line edits, check box and mode buttons of this page are copies of the rule's values and
    // reach it again through takeEdits; the table at the bottom writes to its collection through
    // its model.
    m_keyFields = new QLineEdit(w.JCKeyfields, crossPage);
    m_crossSum = new QCheckBox(QStringLiteral("加合计:"), crossPage);
    m_crossSum->setChecked(w.JCSum);
    m_crossField = new QLineEdit(w.JCField, crossPage);
    m_resultField = new QLineEdit(w.JCResultField, crossPage);
    m_crossAuto = new QRadioButton(QStringLiteral("方式一  自动多档账生成"), crossPage);
    m_crossCustom = new QRadioButton(QStringLiteral("方式二  定制设置多档账"), crossPage);
    // The group makes the two modes exclude each other, yet neither is checked when JCType is
    // other than 1 or 2.
    auto *modes = new QButtonGroup(crossPage);
    modes->addButton(m_crossAuto);
    modes->addButton(m_crossCustom);
    m_crossAuto->setChecked(w.JCType == 1);
    m_crossCustom->setChecked(w.JCType == 2);
    auto *cl = new QFormLayout(crossPage);
    cl->addRow(QStringLiteral("主键字段:"), m_keyFields);
    cl->addRow(m_crossSum);
    cl->addRow(QStringLiteral("交叉字段："), m_crossField);
    cl->addRow(QStringLiteral("结果字段："), m_resultField);
    cl->addRow(m_crossAuto);
    cl->addRow(m_crossCustom);
    cl->addRow(tablePage(QString(), new CollectionTableModel(w.JCSections(),
                                                             {Col{QStringLiteral("JCName"), QStringLiteral("名称")},
                                                              Col{QStringLiteral("JCCondition"), QStringLiteral("条件")},
                                                              Col{QStringLiteral("JCResult"), QStringLiteral("结果")}},
                                                             this)));
    m_pages->addWidget(crossPage);

    // SQL合计
    m_pages->addWidget(tablePage(QString(), new CollectionTableModel(w.SumFieldSections(),
                                                                     {Col{QStringLiteral("FieldName"), QStringLiteral("合计项")},
                                                                      Col{QStringLiteral("FieldValue"), QStringLiteral("合计类型")}},
                                                                     this)));

    m_back = new QPushButton(QStringLiteral("<<上一步"), this);
    m_next = new QPushButton(QStringLiteral("下一步>>"), this);
    m_ok_button = new QPushButton(QStringLiteral("确定"), this);
    m_finish = new QPushButton(QStringLiteral("完成"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    connect(m_back, &QPushButton::clicked, this, &TFrmSetQueryControl::back);
    connect(m_next, &QPushButton::clicked, this, &TFrmSetQueryControl::next);
    // Both closing buttons do the same; showPage decides which of them is seen on which page.
    connect(m_ok_button, &QPushButton::clicked, this, &TFrmSetQueryControl::finish);
    connect(m_finish, &QPushButton::clicked, this, &TFrmSetQueryControl::finish);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {m_back, m_next, m_ok_button, m_finish, cancel})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    // Has to come after all pages and buttons exist, as it touches each of them.
    showPage();
    resize(760, 520);
}

TFrmSetQueryControl::~TFrmSetQueryControl() = default;

QPushButton *TFrmSetQueryControl::button(const QString &caption) const
{
    return findButton(this, caption);
}

// Copies the plain controls of all pages into the working rule, not just those of the visible one,
// so it can run at any step. Anything that reads the working rule after user input must call it
// first. Table cells have no part here, since their models write them.
void TFrmSetQueryControl::takeEdits()
{
    TQZQueryControl &w = m_state.work();
    m_state.setQueryKind(m_sqlKind->isChecked() ? 1 : 0);
    w.AnalyzerSQL = m_statement->toPlainText();
    w.GSSum = m_subtotals->isChecked();
    w.JCKeyfields = m_keyFields->text();
    w.JCField = m_crossField->text();
    w.JCResultField = m_resultField->text();
    w.JCSum = m_crossSum->isChecked();
    // With neither mode checked JCType keeps its value: a rule that came with 0 still has 0 after
    // passing through the dialog.
    if (m_crossAuto->isChecked())
        w.JCType = 1;
    else if (m_crossCustom->isChecked())
        w.JCType = 2;
}

void TFrmSetQueryControl::fillSourceFields()
{
    if (m_fieldTable->count() != m_state.work().TableNameList().size()) {
        // Clearing and filling the box would emit currentTextChanged, which is connected to this
        // very method, and so run it again in the middle of its own work.
        const QSignalBlocker block(m_fieldTable);
        m_fieldTable->clear();
        m_fieldTable->addItems(m_state.work().TableNameList());
    }
    // The two lists are cleared and filled together, because the buttons use a row of the one as
    // an index into the other.
    m_sourceFields->clear();
    m_offered.clear();
    if (!m_dictionary || m_fieldTable->currentText().isEmpty())
        return;
    // A field counts as chosen by its pair of table and field captions, so fields with the same
    // caption in different tables stay apart.
    for (const DictionaryField &f : DictionaryFields(*m_dictionary, m_fieldTable->currentText()))
        if (m_state.work().FieldSections()->IndexOfCaption(f.tableCaption, f.fieldCaption) < 0) {
            m_offered << f;
            // A field without a caption shows its database name. The text is for display only:
            // adding goes through m_offered.
            m_sourceFields->addItem(f.fieldCaption.isEmpty() ? f.field : f.fieldCaption);
        }
}

// Brings the window into line with the page the state is on, and changes nothing in the rule. It
// must follow every move of the state, or the buttons would belong to another page than the one
// shown.
void TFrmSetQueryControl::showPage()
{
    m_pages->setCurrentIndex(int(m_state.page()));
    m_back->setEnabled(m_state.previousPage().has_value());
    m_next->setVisible(!m_state.isLastPage());
    // The dialog can be confirmed on two pages only, Joins with 确定 and SqlTotals with 完成.
    m_ok_button->setVisible(m_state.page() == RuleWizardState::Joins);
    m_finish->setVisible(m_state.page() == RuleWizardState::SqlTotals);
    // The tables may have changed since the last visit, so the offer is made anew on entering the
    // page.
    if (m_state.page() == RuleWizardState::Fields)
        fillSourceFields();
    for (CollectionTableModel *m : std::as_const(m_models))
        m->refresh();
}

// The edits go in before the state judges the step. A refusal comes back as text and keeps the
// page, with what was typed already in the working rule; an empty text means the state has moved
// on.
void TFrmSetQueryControl::next()
{
    takeEdits();
    const QString refusal = m_state.goNext();
    if (!refusal.isEmpty()) {
        inform(QString(), refusal);
        return;
    }
    showPage();
}

// Going back cannot be refused, but the edits are taken all the same, so a half-filled page keeps
// its values for the next visit.
void TFrmSetQueryControl::back()
{
    takeEdits();
    m_state.goBack();
    showPage();
}

// The order matters: the controls are read first, then apply carries the working rule into the
// caller's, and accept comes last, so that the caller finds the result ready when the dialog
// closes.
void TFrmSetQueryControl::finish()
{
    takeEdits();
    m_ok = true;
    m_state.apply(m_rule);
    accept();
}

} // namespace qz
