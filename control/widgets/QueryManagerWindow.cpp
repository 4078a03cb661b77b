/*
 * The report manager works on one data set, m_query, whose rows are the stored rules; the caption
 * dialog feeds its bulk rename. Running, designing, exporting and renaming first settle a pending
 * row through postPending; the first three then load the current row into a rule. The text boxes
 * beside the grid mirror the current row through the scroll handlers, which m_filling mutes while
 * the window itself moves the cursor or fills the group box. Callers set form or group first, then
 * call Prepare and show the window, or SelectRule and RunCurrent without showing it.
 */
#include "control/widgets/ReportWindows.h"

#include "control/widgets/RuleWizardWindow.h"
#include "control/widgets/RunDialogs.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "platform/AdoConnection.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "platform/ValueStream.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <utility>

// The report manager (the rules of the library, run, designed, imported and
// exported) and its dialog that renames captions in every rule.

namespace qz {

namespace {

// Searches by caption, so a caption changed in the constructor must be changed where Prepare names
// it too; with duplicates the first found wins.
QPushButton *findButton(const QWidget *w, const QString &caption)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- rename

TFrmChangCFieldName::TFrmChangCFieldName(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmChangCFieldName"));
    setWindowTitle(QStringLiteral("批修改字段显示名称"));
    m_byField = new QRadioButton(QStringLiteral("原字段名称"), this);
    m_byCaption = new QRadioButton(QStringLiteral("原显示名称"), this);
    m_byCaption->setChecked(true);
    m_old = new QLineEdit(this);
    m_old->setObjectName(QStringLiteral("EdtOldName"));
    m_new = new QLineEdit(this);
    m_new->setObjectName(QStringLiteral("EdtNewName"));
    auto *choice = new QHBoxLayout;
    choice->addWidget(m_byField);
    choice->addWidget(m_byCaption);
    choice->addStretch();
    auto *form = new QFormLayout;
    form->addRow(choice);
    // The edit takes the name of the choice made above it.
    auto *oldLabel = new QLabel(m_byCaption->text(), this);
    oldLabel->setBuddy(m_old);
    form->addRow(oldLabel, m_old);
    auto *newLabel = new QLabel(QStringLiteral("新显示名称"), this);
    newLabel->setBuddy(m_new);
    form->addRow(newLabel, m_new);
    // A change fires toggled on both buttons, one going off and one on; only the one going on sets
    // the label. The default was checked before this connection, so the label's first text is set
    // by hand above.
    for (QRadioButton *r : {m_byField, m_byCaption})
        connect(r, &QRadioButton::toggled, this, [this, oldLabel](bool on) {
            if (on)
                oldLabel->setText(m_byField->isChecked() ? m_byField->text() : m_byCaption->text());
        });
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TFrmChangCFieldName::accept);
    connect(cancel, &QPushButton::clicked, this, &TFrmChangCFieldName::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

CaptionMatch TFrmChangCFieldName::match() const
{
    return m_byField->isChecked() ? CaptionMatch::FieldName : CaptionMatch::DisplayName;
}

void TFrmChangCFieldName::setMatch(CaptionMatch match)
{
    (match == CaptionMatch::FieldName ? m_byField : m_byCaption)->setChecked(true);
}

QString TFrmChangCFieldName::oldName() const
{
    return m_old->text().trimmed();
}

QString TFrmChangCFieldName::newName() const
{
    return m_new->text().trimmed();
}

// Keeps the dialog open until both names are there. The getters trim, so a name of blanks counts
// as empty, and what reaches the rename has no blanks at its ends.
void TFrmChangCFieldName::accept()
{
    if (oldName().isEmpty()) {
        inform(QString(), QStringLiteral("请输入要修改的%1！").arg(match() == CaptionMatch::FieldName
                                                                      ? m_byField->text()
                                                                      : m_byCaption->text()));
        m_old->setFocus();
        return;
    }
    if (newName().isEmpty()) {
        inform(QString(), QStringLiteral("请输入新显示名称！"));
        m_new->setFocus();
        return;
    }
    TFrmBase::accept();
}

// ---------------------------------------------------------------- manager

TFrmOpenQuery::TFrmOpenQuery(TADOConnection &rules, TADOConnection &data, const QString &hostFolder, QWidget *parent)
    : TFrmBase(parent), m_table(rules, hostFolder), m_data(data), m_hostFolder(hostFolder)
{
    setWindowTitle(QStringLiteral("报表管理"));
    m_rule.QueryIndex = 1;
    m_rule.setReportData(&m_query);
    auto *bar = new QHBoxLayout;
    auto addButton = [&](const QString &caption) {
        auto *b = new QPushButton(caption, this);
        // Otherwise Enter in the grid or an edit could press one of these buttons, as a dialog
        // makes its push buttons auto-default.
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    QPushButton *add = addButton(QStringLiteral("增加"));
    QPushButton *design = addButton(QStringLiteral("设定"));
    QPushButton *remove = addButton(QStringLiteral("删除"));
    QPushButton *run = addButton(QStringLiteral("查询"));
    QPushButton *exportButton = addButton(QStringLiteral("导出"));
    QPushButton *importButton = addButton(QStringLiteral("导入"));
    QPushButton *rename = addButton(QStringLiteral("批改显示名称"));
    bar->addStretch();
    QPushButton *quit = addButton(QStringLiteral("退出"));
    connect(design, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString caption = QStringLiteral("为了保护系统安全请输入系统设计密码");
        const QString password = QInputDialog::getText(this, caption, caption, QLineEdit::Password, QString(), &ok);
        if (!ok)
            return;
        // The dictionary comes from the rules' connection, not from the data connection. The
        // password is checked in DesignCurrent, not here.
        Database *dictionary = &m_table.connection().database();
        DesignCurrent(password, [this, dictionary](TQZQueryControl &rule) { return RunWizard(rule, dictionary, this); });
    });

    m_groups = new QComboBox(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(&m_query);
    m_grid = new TQZDBGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    struct Col {
        const char *field;
        const char *title;
        int width;
    };
    // The order counts: Prepare locks column 0, the order number, and AddRule puts the cursor into
    // column 1, the name.
    for (const Col &c : {Col{"OrderIndex", "序号", 40}, Col{"ReportName", "报表名称", 280}}) {
        TQZColumn *col = m_grid->Columns()->Add();
        col->SetFieldName(QString::fromLatin1(c.field));
        col->Title()->SetCaption(QString::fromUtf8(c.title));
        col->SetWidth(c.width);
    }
    m_grid->SetDataSource(m_source);
    m_description = new QPlainTextEdit(this);
    m_memo = new QPlainTextEdit(this);
    m_version = new QLabel(this);
    m_picture = new QLabel(this);
    m_picture->setMinimumSize(200, 150);
    m_picture->installEventFilter(this);
    auto *left = new QVBoxLayout;
    left->addWidget(m_groups);
    left->addWidget(m_grid, 1);
    auto *right = new QVBoxLayout;
    auto *descLabel = new QLabel(QStringLiteral("说明"), this);
    descLabel->setBuddy(m_description);
    right->addWidget(descLabel);
    right->addWidget(m_description);
    auto *versionLabel = new QLabel(QStringLiteral("版本号"), this);
    versionLabel->setBuddy(m_version);
    right->addWidget(versionLabel);
    right->addWidget(m_version);
    right->addWidget(m_picture, 1);
    auto *memoLabel = new QLabel(QStringLiteral("  打印脚注："), this);
    memoLabel->setBuddy(m_memo);
    right->addWidget(memoLabel);
    right->addWidget(m_memo);
    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(body, 1);
    layout->addWidget(new QLabel(QStringLiteral("[F9]直接查询"), this));

    connect(m_groups, &QComboBox::currentTextChanged, this, [this] {
        // Prepare's clearing and filling of the box also changes its text; without the guard each
        // change would query a list.
        if (!m_filling)
            listGroup();
    });
    // The description and footnote of a row are kept before another row
    // becomes current; the new row's are shown.
    m_query.BeforeScroll = [this](TDataSet *) {
        if (!m_filling)
            saveDetails();
    };
    m_query.AfterScroll = [this](TDataSet *) {
        if (!m_filling)
            showCurrent();
    };
    m_query.OnNewRecord = [this](TDataSet *) { newRow(); };
    // checkRow raises EAbort to stop the post before anything is stored; after a post that went
    // through, grantNamedRow uses what checkRow noted.
    m_query.BeforePost = [this](TDataSet *) { checkRow(); };
    m_query.AfterPost = [this](TDataSet *) { grantNamedRow(); };
    connect(add, &QPushButton::clicked, this, &TFrmOpenQuery::AddRule);
    connect(remove, &QPushButton::clicked, this, &TFrmOpenQuery::DeleteRule);
    connect(run, &QPushButton::clicked, this, [this] { RunCurrent(); });
    connect(rename, &QPushButton::clicked, this, [this] { RenameCaptions(); });
    connect(exportButton, &QPushButton::clicked, this, [this] {
        if (m_query.IsEmpty())
            return;
        const QString name = QFileDialog::getSaveFileName(
            this, QString(), QDir::home().filePath(m_query.FieldByName(QStringLiteral("ReportName"))->AsString()),
            QStringLiteral("报表模板文件 (*.QZE)"));
        // Cancel gives an empty name. The ending is added unless it is there in upper or lower
        // case: "a.qze" stays, "a" becomes "a.QZE".
        if (!name.isEmpty())
            ExportCurrent(name.endsWith(QStringLiteral(".QZE"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".QZE"));
    });
    connect(importButton, &QPushButton::clicked, this, [this] {
        const QString name = QFileDialog::getOpenFileName(this, QString(), QDir::homePath(),
                                                          QStringLiteral("报表模板文件 (*.QZE)"));
        if (!name.isEmpty())
            ImportFile(name);
    });
    connect(quit, &QPushButton::clicked, this, [this] {
        // A row added or edited in the grid is kept, or the window stays.
        if (!postPending())
            return;
        // postPending returns at once when the row is only being browsed, so changed texts beside
        // the grid still have to be stored here.
        saveDetails();
        reject();
    });
    resize(760, 520);
}

TFrmOpenQuery::~TFrmOpenQuery()
{
    // The members go before the child widgets do: the grid must not reach m_query through its
    // source any more, and closing the query must not call handlers that reach into a window half
    // destroyed.
    m_grid->SetDataSource(nullptr);
    m_query.BeforeScroll = m_query.AfterScroll = m_query.OnNewRecord = m_query.BeforePost = m_query.AfterPost =
        nullptr;
}

QPushButton *TFrmOpenQuery::button(const QString &caption) const
{
    return findButton(this, caption);
}

void TFrmOpenQuery::Prepare()
{
    m_filling = true;
    m_groups->clear();
    m_groups->addItems(m_table.groups());
    m_filling = false;
    // A fixed group goes before a form name. The buttons not named here (查询, 批改显示名称, 退出) stay
    // usable.
    if (!m_fixedGroup.isEmpty()) {
        for (const char *c : {"增加", "设定", "删除", "导出", "导入"})
            if (QPushButton *b = button(QString::fromUtf8(c)))
                b->setEnabled(false);
        if (TQZColumn *order = m_grid->Columns()->GetColumn(0))
            order->SetReadOnly(true);
        m_filling = true;
        m_groups->setCurrentText(m_fixedGroup);
        m_groups->setEditText(m_fixedGroup);
        m_filling = false;
        m_groups->setEnabled(false);
        m_table.selectGroup(m_query, m_fixedGroup);
    } else if (m_formName == QStringLiteral("报表中心")) {
        // Lists by the group box and refreshes by itself, hence the return before the refresh
        // below.
        listGroup();
        return;
    } else {
        m_table.selectForm(m_query, m_formName);
    }
    refreshList();
}

void TFrmOpenQuery::SelectRule(const QString &reportName)
{
    m_table.selectRule(m_query, m_formName, reportName);
    refreshList();
}

void TFrmOpenQuery::listGroup()
{
    // The fixed group is taken from the member, not the box; an empty group lists all rules.
    const QString group = !m_fixedGroup.isEmpty() ? m_fixedGroup : m_groups->currentText().trimmed();
    if (group.isEmpty())
        m_table.selectAll(m_query);
    else
        m_table.selectGroup(m_query, group);
    refreshList();
}

void TFrmOpenQuery::refreshList()
{
    if (m_query.Active() && !m_query.IsEmpty()) {
        // The boxes still show the row of the previous list. Unguarded, First could fire
        // BeforeScroll, and saveDetails would write those texts into a row of the new list. As the
        // guard also mutes AfterScroll, showCurrent is called by hand below.
        m_filling = true;
        m_query.First();
        m_filling = false;
    }
    showCurrent();
}

void TFrmOpenQuery::showCurrent()
{
    // A row being added or edited counts as none here, so the boxes are cleared; AddRule relies on
    // that to give a new row empty texts.
    const bool any = m_query.Active() && !m_query.IsEmpty() && m_query.State() == TDataSetState::dsBrowse;
    m_description->setPlainText(any ? m_query.FieldByName(QStringLiteral("Descrition"))->AsString() : QString());
    m_memo->setPlainText(any ? m_query.FieldByName(QStringLiteral("ReportMemo"))->AsString() : QString());
    m_version->setText(any ? m_query.FieldByName(QStringLiteral("VersionIndex"))->AsString() : QString());
    QImage image;
    // Empty or unreadable bytes leave the image null, and the picture is cleared.
    if (any)
        image.loadFromData(m_query.FieldByName(QStringLiteral("SampleIMG"))->AsBytes());
    m_picture->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image).scaled(m_picture->size(), Qt::KeepAspectRatio));
}

void TFrmOpenQuery::saveDetails()
{
    if (!m_query.Active() || m_query.IsEmpty())
        return;
    const QString desc = m_description->toPlainText(), memo = m_memo->toPlainText();
    TField *descField = m_query.FieldByName(QStringLiteral("Descrition"));
    TField *memoField = m_query.FieldByName(QStringLiteral("ReportMemo"));
    // Called before scrolls, so an unchanged row must not be written again.
    if (desc == descField->AsString() && memo == memoField->AsString())
        return;
    // A row being added or edited in the grid takes them with its own post.
    const bool browsing = m_query.State() == TDataSetState::dsBrowse;
    // Only an edit begun here is posted here. That post passes checkRow as well, so it can raise
    // EAbort.
    if (browsing)
        m_query.Edit();
    descField->setAsString(desc);
    memoField->setAsString(memo);
    if (browsing)
        m_query.Post();
}

// Gate for whatever needs a stored row: true when nothing is pending or the post went through,
// false after the reason was shown. Callers stop on false.
bool TFrmOpenQuery::postPending()
{
    if (!m_query.Active() || m_query.State() == TDataSetState::dsBrowse)
        return true;
    try {
        // Before the post, so the texts beside the grid go into the same write as the row. EAbort
        // is caught first, and a refusal by checkRow brings no second message.
        saveDetails();
        m_query.Post();
    } catch (const EAbort &) {
        return false; // checkRow said why
    } catch (const std::exception &e) {
        ShowExceptionMessage(e);
        return false;
    }
    return true;
}

void TFrmOpenQuery::newRow()
{
    // The row gets the form and group the current list is chosen by, so it belongs to that list.
    // Without a form it is 报表中心, the same default as in ImportFile.
    m_query.FieldByName(QStringLiteral("FormName"))
        ->setAsString(m_formName.isEmpty() ? QStringLiteral("报表中心") : m_formName);
    m_query.FieldByName(QStringLiteral("GroupCode"))
        ->setAsString(!m_fixedGroup.isEmpty() ? m_fixedGroup : m_groups->currentText().trimmed());
    m_query.FieldByName(QStringLiteral("OrderIndex"))->setAsInteger(99999);
    m_query.FieldByName(QStringLiteral("VersionIndex"))->setAsInteger(0);
}

void TFrmOpenQuery::checkRow()
{
    TField *name = m_query.FieldByName(QStringLiteral("ReportName"));
    const QString text = name->AsString().trimmed();
    if (text.isEmpty()) {
        inform(QString(), QStringLiteral("报表名称不能为空！"));
        throw EAbort();
    }
    // The trimmed name is what gets stored: " A " becomes "A", the same text the test for an
    // existing name uses.
    if (text != name->AsString())
        name->setAsString(text);
    const QString form = m_query.FieldByName(QStringLiteral("FormName"))->AsString();
    // Another row of the form by that name (the row's own stored name is no clash).
    const bool renamed = m_query.State() == TDataSetState::dsInsert ||
                         !sameRuleName(name->OldValue().toString().trimmed(), text);
    if (renamed && m_table.exists(form, text)) {
        inform(QString(), QStringLiteral("报表[%1]已存在").arg(text));
        throw EAbort();
    }
    // Noted now because after the post the row's state and old value no longer tell whether it was
    // new or renamed; grantNamedRow needs the answer.
    m_namedAnew = renamed;
}

void TFrmOpenQuery::grantNamedRow()
{
    // Read and cleared in one step: one check allows one grant. A post that only changed texts or
    // the order number ends here.
    if (!std::exchange(m_namedAnew, false))
        return;
    const QString form = m_query.FieldByName(QStringLiteral("FormName"))->AsString();
    const QString name = m_query.FieldByName(QStringLiteral("ReportName"))->AsString();
    try {
        runUnit(m_table.connection().database(),
                [&](Transaction &tx) { m_table.grantToAdministrator(tx, form, name); });
    } catch (const std::exception &e) {
        // The rule is stored; the set's next opening grants what is missing.
        ShowExceptionMessage(e);
    }
}

bool TFrmOpenQuery::RunCurrent()
{
    if (!m_query.Active() || m_query.IsEmpty() || !postPending())
        return false;
    m_rule.setReportData(&m_query);
    if (!m_rule.LoadRule())
        return false;
    // The preset values go into the loaded rule, so they can only be applied after LoadRule; with
    // an empty list the rule runs as stored.
    if (!m_values.isEmpty())
        ApplyConditionValues(m_rule, m_values);
    WidgetRunUi ui(this);
    if (!RunRuleWithTotals(m_rule, m_data.database(), m_hostFolder, &ui))
        return false;
    ResultSource source{&m_table.connection(), &m_data.database(), m_hostFolder,
                        m_query.FieldByName(QStringLiteral("FormName"))->AsString(),
                        m_query.FieldByName(QStringLiteral("ReportName"))->AsString()};
    // A manager run by an export without being shown cannot carry a visible window, so its parent
    // does.
    TFrmReportData::Show(m_op, m_rule, source, isVisible() ? this : parentWidget());
    return true;
}

bool TFrmOpenQuery::RunWizard(TQZQueryControl &rule, Database *dictionary, QWidget *parent)
{
    TFrmSetQueryControl wizard(rule, dictionary, parent);
    wizard.exec();
    return wizard.OK();
}

bool TFrmOpenQuery::DesignCurrent(const QString &password, const std::function<bool(TQZQueryControl &)> &wizard)
{
    // The password comes first, so a wrong one changes nothing, not even a pending row.
    // saveDetails follows for a row only browsed, before LoadRule reads it.
    if (!IsDesignPassword(password) || !postPending())
        return false;
    saveDetails();
    const bool hasRow = m_query.Active() && !m_query.IsEmpty();
    // A rule of its own: m_rule, used for runs and exports, is not touched by a design given up.
    TQZQueryControl rule;
    rule.QueryIndex = 1;
    rule.setReportData(&m_query);
    // Without a row the wizard still opens, on an empty rule, but nothing is saved and the result
    // is false.
    if (hasRow && !rule.LoadRule())
        return false;
    if (!wizard(rule) || !hasRow)
        return false;
    return rule.SaveRule();
}

void TFrmOpenQuery::AddRule()
{
    if (!m_query.Active())
        return;
    // The texts still belong to the row being left, so they are stored before Append makes another
    // one current.
    saveDetails();
    m_query.Append();
    showCurrent();
    // The name is typed straight into the new row.
    m_grid->SetSelectedIndex(1);
    m_grid->setFocus();
}

void TFrmOpenQuery::DeleteRule()
{
    if (!m_query.Active() || m_query.IsEmpty())
        return;
    // A row not stored yet is given up without asking.
    if (m_query.State() == TDataSetState::dsInsert) {
        m_query.Cancel();
        refreshList();
        return;
    }
    if (!postPending())
        return;
    if (!askYesNo(QString(), QStringLiteral("真的要删除吗？")))
        return;
    m_query.Delete();
    refreshList();
}

bool TFrmOpenQuery::ExportCurrent(const QString &fileName)
{
    if (!m_query.Active() || m_query.IsEmpty() || !postPending())
        return false;
    m_rule.setReportData(&m_query);
    if (!m_rule.LoadRule())
        return false;
    try {
        m_rule.SaveRuleToFile(fileName);
    } catch (const StreamError &e) {
        // The file was not saved (the earlier one stays): the message names it and why.
        error(QString(), e.message());
        return false;
    }
    return true;
}

bool TFrmOpenQuery::ImportFile(const QString &fileName)
{
    // The file names its own row: a row being added is given up for it.
    if (m_query.Active() && m_query.State() == TDataSetState::dsInsert)
        m_query.Cancel();
    if (!postPending())
        return false;
    const QString form = m_formName.isEmpty() ? QStringLiteral("报表中心") : m_formName;
    bool imported = false;
    try {
        // The rule goes into this window's form and the group shown in the box. False is reported
        // as a name the form already has; a failing file raises StreamError instead.
        imported = m_table.importRule(fileName, form, m_groups->currentText());
    } catch (const StreamError &e) {
        error(QString(), e.message());
        return false;
    }
    if (!imported) {
        inform(QString(), QStringLiteral("报表[%1]已存在").arg(FileReportName(fileName)));
        return false;
    }
    m_query.Requery();
    refreshList();
    return true;
}

bool TFrmOpenQuery::SetPicture(const QString &fileName)
{
    if (!m_query.Active() || m_query.IsEmpty() || !postPending())
        return false;
    QFile file(fileName);
    // Files over 16 MiB (16 * 1024 * 1024 = 16777216 bytes) are refused before they are read into
    // memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 16 * 1024 * 1024)
        return false;
    const QByteArray bytes = file.readAll();
    // The bytes are stored as they are in the file; the trial decoding ensures that showCurrent
    // can draw them later.
    if (QImage::fromData(bytes).isNull())
        return false;
    m_query.Edit();
    m_query.FieldByName(QStringLiteral("SampleIMG"))->setAsBytes(bytes);
    m_query.Post();
    showCurrent();
    return true;
}

bool TFrmOpenQuery::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_picture && event->type() == QEvent::MouseButtonDblClick) {
        const QString name = QFileDialog::getOpenFileName(this, QString(), QDir::homePath(),
                                                          QStringLiteral("所有的图片文件 (*.bmp *.gif *.jpg *.png)"));
        if (!name.isEmpty())
            SetPicture(name);
        // The double click counts as handled even when the file dialog was cancelled.
        return true;
    }
    return TFrmBase::eventFilter(watched, event);
}

void TFrmOpenQuery::RenameCaptions()
{
    TFrmChangCFieldName dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        RenameCaptions(dialog.match(), dialog.oldName(), dialog.newName());
}

bool TFrmOpenQuery::RenameCaptions(CaptionMatch match, const QString &name, const QString &newCaption)
{
    if (!m_query.Active() || m_query.IsEmpty() || !postPending())
        return false;
    // Afterwards the rows may be read again and the boxes refilled from them, which would lose
    // texts not stored yet.
    saveDetails();
    RulesRenamed done;
    try {
        done = RenameFieldCaptionsInRules(m_table.connection().database(), m_table.name(), m_query, match, name,
                                          newCaption);
    } catch (const std::exception &) {
        error(QString(), QStringLiteral("存盘失败！"));
        return false;
    }
    if (done.rules > 0) {
        // Requery may move the cursor, so the row is found again by its Id. The guard keeps
        // saveDetails from writing the boxes' old texts into whatever row is passed on the way.
        const QVariant here = m_query.FieldByName(QStringLiteral("Id"))->Value();
        m_filling = true;
        m_query.Requery();
        m_query.Locate(QStringLiteral("Id"), here);
        m_filling = false;
        showCurrent();
    }
    // With 5 fields changed in 2 rules and 1 clash, the text says 2 reports and 5 fields, and a
    // second line counts the 1 field left alone.
    QString text = done.fields == 0
                       ? QStringLiteral("没有找到要修改的字段[%1]").arg(name.trimmed())
                       : QStringLiteral("已修改%1个报表中%2个字段的显示名称").arg(done.rules).arg(done.fields);
    if (done.clashes > 0)
        text += QStringLiteral("\n%1个字段未修改：同一个表中已有显示名称[%2]").arg(done.clashes).arg(newCaption.trimmed());
    inform(QString(), text);
    return done.rules > 0;
}

bool TFrmOpenQuery::FormKeyDown(QKeyEvent *event)
{
    // Esc first gives up a row being added or edited in the grid.
    if (event->key() == Qt::Key_Escape && m_query.Active() && m_query.State() != TDataSetState::dsBrowse) {
        // showCurrent brings back the stored texts; returning true keeps the same key from the
        // base class.
        m_query.Cancel();
        showCurrent();
        return true;
    }
    if (event->key() == Qt::Key_F9) {
        RunCurrent();
        return true;
    }
    return TFrmBase::FormKeyDown(event);
}

} // namespace qz
