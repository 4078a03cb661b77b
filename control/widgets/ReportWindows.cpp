#include "control/widgets/ReportWindows.h"

#include "control/widgets/RuleWizardWindow.h"
#include "control/widgets/RunDialogs.h"
#include "control/engine/RuleWizard.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/data/widgets/QzDBGridServices.h"
#include "framework/data/widgets/QzGridLayout.h"
#include "framework/data/widgets/QzGridWordExport.h"
#include "framework/data/widgets/QzTranOut.h"
#include "framework/print/widgets/QZPrintGrid.h"
#include "platform/Clock.h"
#include "control/engine/CurrencyCells.h"
#include "platform/AdoConnection.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "platform/ValueStream.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <utility>

namespace qz {

ResultRowStyle ResultRowStyleOf(int kind)
{
    switch (kind) {
    case int(RowKind::Header): return {true, true, -1};
    case int(RowKind::Total): return {true, false, -1};
    default: return {};
    }
}

GridPrintSettings ResultPrintSettings()
{
    // The fonts are given in pixels of the screen; the report measures points.
    auto songti = [](int pixels, bool bold) {
        ReportFontDef f;
        f.family = QStringLiteral("宋体");
        f.pointSize = pixels * 72.0 / gridpx::PerInch;
        f.bold = bold;
        return f;
    };
    GridPrintSettings s;
    s.Page.SetPaperSize(TPGPage::A4);
    s.Page.SetOrientation(QPageLayout::Portrait);
    s.Page.TopMargin = 20;
    s.Page.BottomMargin = 20;
    s.Page.LeftMargin = 15;
    s.Page.RightMargin = 15;
    s.PrintGridLine = true;
    s.PageTitle1Font = songti(19, false);
    s.PageTitle2Font = songti(16, true);
    const ReportFontDef text = songti(12, false);
    for (ReportFontDef *f : {&s.PageHeadFont, &s.PageFootFont, &s.GridHeadExprFont, &s.GridFootExprFont, &s.GridHeadFont,
                             &s.DataFont, &s.GroupFont, &s.SumFont})
        *f = text;
    s.GridFootExpr = {QStringLiteral("'第 '+PAGENUM+' 页'+IF(SPANPAGENUM>1,' (续页)',' ')")};
    s.AllowSpanPage = true;
    s.AutoPageVertToHorz = true;
    s.PrintLastPageFooter = true;
    s.MasterForceNewPage = true;
    s.ZoomToPageWidth = false;
    s.SumOnEachPage = false;
    return s;
}

QString ResultLayoutFileName(const QString &reportName)
{
    return GridLayoutFileName(reportName, QStringLiteral("dbgrid"));
}

namespace {

QPushButton *findButton(const QWidget *w, const QString &caption)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

bool isYearMonthDay(const QString &receiver)
{
    const QString head = receiver.section(QLatin1Char(':'), 0, 0).trimmed();
    for (const char *w : {"Year", "Month", "Day"})
        if (sameRuleName(head, QLatin1String(w)))
            return true;
    return false;
}

} // namespace

TFrmReportData::TFrmReportData(const QString &op, const TQZQueryControl &run, const ResultSource &source,
                               QWidget *parent)
    : TResultWindowBase(parent), m_op(op), m_source(source), m_dataSource(std::make_unique<TDataSource>()),
      m_conditionSummary(run.ConditionSummary),
      m_printer([](TQZCustomDBGrid *grid, const GridPrintSettings &settings, const QString &title1,
                   const QString &title2, const QString &footExpr, bool preview) {
          PrintDBGrid(grid, settings, title1, title2, footExpr, preview);
      })
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The own rule: the stored one, not the run's copy with typed values.
    if (source.rules) {
        RuleTable(*source.rules, source.hostFolder).selectRule(m_ruleRow, source.formName, source.reportName);
        m_editor.setReportData(&m_ruleRow);
        if (!m_ruleRow.IsEmpty())
            m_editor.LoadRule();
        m_pageTitle = ResultPageTitle(source.rules->database(),
                                      source.data ? DataDatabaseName(source.data->params()) : QString());
    }

    const OutputBar bar = makeOutputBar();
    QPushButton *settings = addBarButton(bar, QStringLiteral("设置"));
    auto *settingsMenu = new QMenu(settings);
    settingsMenu->addAction(QStringLiteral("财务线设置"), this, [this] { SelectGridFields(); });
    QAction *adjust = settingsMenu->addAction(QStringLiteral("调整显示状态"));
    adjust->setCheckable(true);
    settings->setMenu(settingsMenu);
    QPushButton *save = addBarButton(bar, QStringLiteral("保存设置"));
    finishOutputBar(bar);

    m_title = makeTitle(source.reportName);
    m_title->setStyleSheet(QStringLiteral("color: green"));
    m_condition = new QLabel(QStringLiteral("条件：") + m_conditionSummary, this);
    m_condition->setVisible(!m_conditionSummary.isEmpty());

    loadResultIntoTable(run.Result(), m_table);
    m_dataSource->setDataSet(&m_table);
    m_grid = new TQZDBGrid(this);
    m_grid->setObjectName(QStringLiteral("dbgrid"));
    m_grid->SetReadOnly(true);
    m_grid->SetDataSource(m_dataSource.get());
    setUpColumns(run);
    m_grid->SetDefaultDrawing(false);
    const int kindIndex = run.Result().kindColumn();
    m_grid->OnDrawColumnCell = [this, kindIndex](QObject *, QPainter &p, const QRect &rect, int, TQZColumn *column,
                                                 TSWGridDrawState state) {
        TField *field = column ? column->GetField() : nullptr;
        int kind = 0;
        if (kindIndex >= 0)
            kind = m_table.Fields().at(kindIndex)->AsInteger();
        const ResultRowStyle style = ResultRowStyleOf(kind);
        QFont font = p.font();
        if (style.bold) {
            font.setBold(true);
            if (font.pointSize() > 1)
                font.setPointSize(font.pointSize() + style.pointDelta);
        }
        p.fillRect(rect, style.shaded ? palette().color(QPalette::Button) : palette().color(QPalette::Base));
        p.setFont(font);
        p.setPen(palette().color(QPalette::Text));
        const bool right = field && (field->DataType() == TFieldType::ftCurrency || field->DataType() == TFieldType::ftFloat ||
                                     field->DataType() == TFieldType::ftLargeint);
        const int setting = field ? m_editor.DataSections()->IndexOf(field->FieldName()) : -1;
        if (right && setting >= 0 && m_editor.DataSections()->Items(setting)->IsMoney) {
            const QFontMetrics fm(font);
            const CurrencyCellMetrics metrics{fm.horizontalAdvance(QLatin1Char('0')), fm.height(), 0};
            const CurrencyCellLayout cells =
                currencyCellLayout(rect, field->IsNull() ? 0.0 : field->AsFloat(), CurrencyCellSettings{}, metrics);
            for (const CurrencyRule &r : cells.rules)
                p.fillRect(QRect(r.x, rect.top(), 1, rect.height()), QColor(QRgb(r.color)));
            for (const CurrencyCell &c : cells.cells)
                if (!c.text.isEmpty())
                    p.drawText(QPoint(c.textX, cells.textY + fm.ascent()), c.text);
            return;
        }
        // Styled as the row's kind says, then drawn as the grid draws a cell.
        m_grid->DrawFieldCell(p, rect, field, state);
    };

    m_counter = new QLabel(this);
    QHBoxLayout *status = makeKeyLine();
    status->addWidget(m_counter);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar.layout);
    layout->addWidget(m_title);
    layout->addWidget(m_condition);
    layout->addWidget(m_grid, 1);
    layout->addLayout(status);

    m_drillMenu = new QMenu(this);
    for (const QString &name : subReports())
        m_drillMenu->addAction(name, this, [this, name] { RunSubReport(QStringLiteral("报表中心"), name); });
    if (m_drillMenu->actions().size() >= 2) {
        m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_grid, &QWidget::customContextMenuRequested, this,
                [this](const QPoint &pos) { m_drillMenu->popup(m_grid->mapToGlobal(pos)); });
    }
    m_grid->OnDblClick = [this](QObject *) {
        const QStringList names = subReports();
        if (!names.isEmpty())
            RunSubReport(QStringLiteral("报表中心"), names.first());
    };

    connectOutputs(bar, m_grid);
    connect(bar.word, &QPushButton::clicked, this, &TFrmReportData::exportToWord);
    connect(bar.excel, &QPushButton::clicked, this, &TFrmReportData::exportToExcel);
    connect(save, &QPushButton::clicked, this, [this] { SaveDisplaySettings(); });
    m_table.AfterScroll = [this](TDataSet *) { updateCounter(); };
    updateCounter();
    LoadGridLayout(m_grid, m_source.reportName);
    resize(900, 600);
}

TFrmReportData::~TFrmReportData()
{
    m_table.AfterScroll = nullptr;
}

void TFrmReportData::setUpColumns(const TQZQueryControl &run)
{
    for (TField *f : m_table.Fields()) {
        const QString name = f->FieldName();
        if (sameRuleName(name, rowKindColumnName()) || run.GroupFieldSections()->IndexOf(name) >= 0)
            f->setVisible(false);
        if (f->DataType() == TFieldType::ftCurrency || f->DataType() == TFieldType::ftFloat) {
            f->setAlignment(TAlignment::taRightJustify);
            f->setDisplayFormat(QStringLiteral("#,##0.00"));
        }
    }
    TQZDBGridColumns *columns = m_grid->Columns();
    for (int i = 0; i < columns->Count(); ++i) {
        TQZColumn *c = columns->GetColumn(i);
        const int s = m_editor.DataSections()->IndexOf(c->FieldName());
        if (s < 0)
            continue;
        const TDataSection *d = m_editor.DataSections()->Items(s);
        c->SetVisible(d->Visible);
        if (d->TitleLen > 0)
            c->SetWidth(d->TitleLen);
    }
}

QStringList TFrmReportData::subReports() const
{
    QStringList names;
    for (int i = 0; i < m_editor.CallSections()->Count(); ++i) {
        const QString n = m_editor.CallSections()->Items(i)->CallName;
        if (!n.isEmpty() && !names.contains(n))
            names << n;
    }
    return names;
}

QString TFrmReportData::CallValue(const TCallSection &call, bool *missing) const
{
    if (missing)
        *missing = false;
    if (isYearMonthDay(call.DCondition))
        return QString();
    for (TField *f : m_table.Fields())
        if (sameRuleName(f->FieldName(), call.SCondition))
            return f->AsString();
    if (missing)
        *missing = true;
    return QString();
}

void TFrmReportData::RunSubReport(const QString &formName, const QString &reportName)
{
    if (!m_source.rules || !m_source.data)
        return;
    RuleTable rules(*m_source.rules, m_source.hostFolder);
    TADOQuery row;
    rules.selectRule(row, formName, reportName);
    if (row.IsEmpty())
        return;
    // Each drill-down has its own rule object and window.
    TQZQueryControl called;
    called.setReportData(&row);
    if (!called.LoadRule())
        return;
    for (int i = 0; i < m_editor.CallSections()->Count(); ++i) {
        const TCallSection &call = *m_editor.CallSections()->Items(i);
        if (!sameRuleName(call.CallName, reportName))
            continue;
        TNamedSections *receivers = called.QueryIndex == 1 ? static_cast<TNamedSections *>(called.SQLConditions())
                                                            : static_cast<TNamedSections *>(called.Conditions());
        const int target = receivers->IndexOf(call.DCondition);
        if (target < 0)
            continue;
        bool missing = false;
        const QString value = CallValue(call, &missing);
        if (missing) {
            inform(QString(), QStringLiteral("设置有误！！") + call.SCondition + QStringLiteral("不存在"));
            continue;
        }
        if (isYearMonthDay(call.DCondition))
            continue;
        if (called.QueryIndex == 1)
            called.SQLConditions()->Items(target)->FieldValue = value;
        else
            called.Conditions()->Items(target)->FieldValue = value;
    }
    WidgetRunUi ui(this);
    if (!RunRuleWithTotals(called, *m_source.data, m_source.hostFolder, &ui))
        return;
    ResultSource inner = m_source;
    inner.formName = formName;
    inner.reportName = reportName;
    Show(m_op, called, inner, this);
}

bool TFrmReportData::SaveDisplaySettings()
{
    TQZDBGridColumns *columns = m_grid->Columns();
    QStringList names;
    for (int i = 0; i < columns->Count(); ++i) {
        TQZColumn *c = columns->GetColumn(i);
        names << c->FieldName();
        int s = m_editor.DataSections()->IndexOf(c->FieldName());
        TDataSection *d = s >= 0 ? m_editor.DataSections()->Items(s) : m_editor.DataSections()->Add();
        d->FieldName = c->FieldName();
        d->TitleLen = c->Width();
        d->Visible = c->Visible();
    }
    for (int i = m_editor.DataSections()->Count() - 1; i >= 0; --i) {
        bool kept = false;
        for (const QString &n : std::as_const(names))
            kept = kept || sameRuleName(n, m_editor.DataSections()->Items(i)->FieldName);
        if (!kept)
            m_editor.DataSections()->Delete(i);
    }
    if (!m_ruleRow.Active() || m_ruleRow.IsEmpty())
        return false;
    return m_editor.SaveRule();
}

void TFrmReportData::SelectGridFields()
{
    TFrmSetField dialog(m_grid, m_editor, this);
    if (dialog.exec() == QDialog::Accepted)
        m_grid->update();
}

TFrmSetField::TFrmSetField(TQZDBGrid *grid, TQZQueryControl &rule, QWidget *parent)
    : TFrmBase(parent), m_grid(grid), m_rule(rule), m_list(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("设置货币财务线显示列"));
    m_list->setFlow(QListView::TopToBottom);
    m_list->setViewMode(QListView::ListMode);
    TQZDBGridColumns *columns = grid->Columns();
    for (int i = 0; i < columns->Count(); ++i) {
        TQZColumn *c = columns->GetColumn(i);
        TField *f = c->GetField();
        if (!f || !(f->DataType() == TFieldType::ftCurrency || f->DataType() == TFieldType::ftFloat ||
                    f->DataType() == TFieldType::ftLargeint || f->DataType() == TFieldType::ftInteger))
            continue;
        auto *item = new QListWidgetItem(c->Title()->Caption(), m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const int s = rule.DataSections()->IndexOf(c->FieldName());
        item->setCheckState(s >= 0 && rule.DataSections()->Items(s)->IsMoney ? Qt::Checked : Qt::Unchecked);
    }
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *all = new QAction(QStringLiteral("全部选定"), m_list);
    auto *none = new QAction(QStringLiteral("全部清空"), m_list);
    connect(all, &QAction::triggered, this, [this] { setAll(true); });
    connect(none, &QAction::triggered, this, [this] { setAll(false); });
    m_list->addActions({all, none});
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    connect(ok, &QPushButton::clicked, this, [this] {
        apply();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
}

void TFrmSetField::setAll(bool on)
{
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TFrmSetField::apply()
{
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        TQZColumn *c = FindColumnByCaption(m_grid, item->text());
        if (!c)
            continue;
        const int s = m_rule.DataSections()->IndexOf(c->FieldName());
        TDataSection *d = s >= 0 ? m_rule.DataSections()->Items(s) : m_rule.DataSections()->Add();
        if (s < 0) {
            d->FieldName = c->FieldName();
            d->Visible = c->Visible();
        }
        d->IsMoney = item->checkState() == Qt::Checked;
    }
}

void TFrmReportData::updateCounter()
{
    m_counter->setText(QStringLiteral("第%1行  共%2行   ").arg(m_table.IsEmpty() ? 0 : m_table.RecNo()).arg(m_table.RecordCount()));
}

QString TFrmReportData::reportMemo() const
{
    return m_ruleRow.Active() && !m_ruleRow.IsEmpty() ? m_ruleRow.FieldByName(QStringLiteral("ReportMemo"))->AsString()
                                                      : QString();
}

void TFrmReportData::exportToWord()
{
    ExportGridToWord(m_grid, m_source.reportName, reportMemo(), m_grid, QStringLiteral("Word没有正确安装"));
}

void TFrmReportData::exportToExcel()
{
    m_grid->ExportToExcel(m_source.reportName, reportMemo());
}

void TFrmReportData::PrintResult(bool preview)
{
    if (!m_printer)
        return;
    const QString foot = ResultPrintFoot(m_conditionSummary, Clock::today(), m_op).join(QLatin1Char('\n'));
    m_printer(m_grid, ResultPrintSettings(), m_pageTitle, m_source.reportName, foot, preview);
}

void TFrmReportData::closeEvent(QCloseEvent *event)
{
    SaveGridLayout(m_grid, m_source.reportName);
    TFrmBase::closeEvent(event);
}

void TFrmReportData::Show(const QString &op, const TQZQueryControl &run, const ResultSource &source, QWidget *parent)
{
    TFrmReportData window(op, run, source, parent);
    window.exec();
    SaveGridLayout(window.grid(), source.reportName);
}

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
        saveDetails();
        reject();
    });
    resize(760, 520);
}

TFrmOpenQuery::~TFrmOpenQuery()
{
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
        m_filling = true;
        m_query.First();
        m_filling = false;
    }
    showCurrent();
}

void TFrmOpenQuery::showCurrent()
{
    const bool any = m_query.Active() && !m_query.IsEmpty() && m_query.State() == TDataSetState::dsBrowse;
    m_description->setPlainText(any ? m_query.FieldByName(QStringLiteral("Descrition"))->AsString() : QString());
    m_memo->setPlainText(any ? m_query.FieldByName(QStringLiteral("ReportMemo"))->AsString() : QString());
    m_version->setText(any ? m_query.FieldByName(QStringLiteral("VersionIndex"))->AsString() : QString());
    QImage image;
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
    if (desc == descField->AsString() && memo == memoField->AsString())
        return;
    // A row being added or edited in the grid takes them with its own post.
    const bool browsing = m_query.State() == TDataSetState::dsBrowse;
    if (browsing)
        m_query.Edit();
    descField->setAsString(desc);
    memoField->setAsString(memo);
    if (browsing)
        m_query.Post();
}

bool TFrmOpenQuery::postPending()
{
    if (!m_query.Active() || m_query.State() == TDataSetState::dsBrowse)
        return true;
    try {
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
    m_namedAnew = renamed;
}

void TFrmOpenQuery::grantNamedRow()
{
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
    if (!m_values.isEmpty())
        ApplyConditionValues(m_rule, m_values);
    WidgetRunUi ui(this);
    if (!RunRuleWithTotals(m_rule, m_data.database(), m_hostFolder, &ui))
        return false;
    ResultSource source{&m_table.connection(), &m_data.database(), m_hostFolder,
                        m_query.FieldByName(QStringLiteral("FormName"))->AsString(),
                        m_query.FieldByName(QStringLiteral("ReportName"))->AsString()};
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
    if (!IsDesignPassword(password) || !postPending())
        return false;
    saveDetails();
    const bool hasRow = m_query.Active() && !m_query.IsEmpty();
    TQZQueryControl rule;
    rule.QueryIndex = 1;
    rule.setReportData(&m_query);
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
    m_rule.SaveRuleToFile(fileName);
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
    if (!file.open(QIODevice::ReadOnly) || file.size() > 16 * 1024 * 1024)
        return false;
    const QByteArray bytes = file.readAll();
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
        const QVariant here = m_query.FieldByName(QStringLiteral("Id"))->Value();
        m_filling = true;
        m_query.Requery();
        m_query.Locate(QStringLiteral("Id"), here);
        m_filling = false;
        showCurrent();
    }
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
