/*
 * Shows a finished report result in a modal grid window that can print it, export it, save its
 * display settings and open further reports. The window works with two rule objects: the run
 * supplies the result rows and condition text while the window is built, and m_editor holds the
 * stored rule, whose sections drive widths, visibility, money cells and drill-down. A drill-down
 * reads values from the table's current row, puts them into the called rule's conditions, runs
 * that rule and opens another window of the same kind on top. The settings dialog edits the same
 * m_editor sections that the cell painter looks up, so a repaint is enough to show its changes.
 */
#include "control/widgets/ReportWindows.h"

#include "control/widgets/RunDialogs.h"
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

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace qz {

// Header and total rows differ only in the second flag; any other kind gets the default style.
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
        // At 96 pixels per inch, 12 pixels would give 12 * 72 / 96 = 9 points.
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
    // One 12-pixel font serves the page head and foot and all the grid parts; only the two page
    // titles have their own.
    const ReportFontDef text = songti(12, false);
    for (ReportFontDef *f : {&s.PageHeadFont, &s.PageFootFont, &s.GridHeadExprFont, &s.GridFootExprFont, &s.GridHeadFont,
                             &s.DataFont, &s.GroupFont, &s.SumFont})
        *f = text;
    // This is an expression, not finished text: the parts in single quotes are literals, and the
    // continuation mark is added only when SPANPAGENUM is above 1.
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
    // The second argument is the same text as the object name the window gives its grid.
    return GridLayoutFileName(reportName, QStringLiteral("dbgrid"));
}

namespace {

// Only the part before the first colon counts, trimmed, so "Month: x" matches as "Month". Text
// without a colon is compared whole.
bool isYearMonthDay(const QString &receiver)
{
    const QString head = receiver.section(QLatin1Char(':'), 0, 0).trimmed();
    for (const char *w : {"Year", "Month", "Day"})
        if (sameRuleName(head, QLatin1String(w)))
            return true;
    return false;
}

} // namespace

// The order of the steps matters: the stored rule is loaded before setUpColumns and subReports
// read its sections, and the table is filled before the grid and the row counter use it. The run
// is read only in here and no reference to it is kept, so it need not outlive the constructor.
TFrmReportData::TFrmReportData(const QString &op, const TQZQueryControl &run, const ResultSource &source,
                               QWidget *parent)
    : TResultWindowBase(parent), m_op(op), m_source(source), m_dataSource(std::make_unique<TDataSource>()),
      m_conditionSummary(run.ConditionSummary),
      m_printer([](TQZCustomDBGrid *grid, const GridPrintSettings &settings, const QString &title1,
                   const QString &title2, const QString &footExpr, bool preview) {
          PrintDBGrid(grid, settings, title1, title2, footExpr, preview);
      })
{
    // Show() keeps the window on the stack, so Qt must not delete it when it closes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The own rule: the stored one, not the run's copy with typed values.
    if (source.rules) {
        RuleTable(*source.rules, source.hostFolder).selectRule(m_ruleRow, source.formName, source.reportName);
        m_editor.setReportData(&m_ruleRow);
        // Without a stored rule m_editor is left unloaded, and the lookups in its sections below
        // then run against whatever an unloaded rule holds.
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
    // A run without conditions would otherwise show the bare prefix.
    m_condition->setVisible(!m_conditionSummary.isEmpty());

    loadResultIntoTable(run.Result(), m_table);
    m_dataSource->setDataSet(&m_table);
    m_grid = new TQZDBGrid(this);
    m_grid->setObjectName(QStringLiteral("dbgrid"));
    m_grid->SetReadOnly(true);
    m_grid->SetDataSource(m_dataSource.get());
    setUpColumns(run);
    // From here on the handler below is responsible for painting the cells, background included.
    m_grid->SetDefaultDrawing(false);
    // The result's column number is used later as an index into the table's fields, so the table
    // has to keep the result's column order. It is captured by value.
    const int kindIndex = run.Result().kindColumn();
    m_grid->OnDrawColumnCell = [this, kindIndex](QObject *, QPainter &p, const QRect &rect, int, TQZColumn *column,
                                                 TSWGridDrawState state) {
        TField *field = column ? column->GetField() : nullptr;
        int kind = 0;
        // Without a kind column each row is styled as kind 0.
        if (kindIndex >= 0)
            kind = m_table.Fields().at(kindIndex)->AsInteger();
        const ResultRowStyle style = ResultRowStyleOf(kind);
        QFont font = p.font();
        if (style.bold) {
            font.setBold(true);
            // pointSize() is -1 for a font sized in pixels, and a change of -1 would bring size 1
            // down to 0, which Qt rejects. A 9-point font becomes 8.
            if (font.pointSize() > 1)
                font.setPointSize(font.pointSize() + style.pointDelta);
        }
        p.fillRect(rect, style.shaded ? palette().color(QPalette::Button) : palette().color(QPalette::Base));
        p.setFont(font);
        p.setPen(palette().color(QPalette::Text));
        const bool right = field && (field->DataType() == TFieldType::ftCurrency || field->DataType() == TFieldType::ftFloat ||
                                     field->DataType() == TFieldType::ftLargeint);
        // The section is looked up on each paint rather than cached, so a change made in the
        // settings dialog shows at the next repaint.
        const int setting = field ? m_editor.DataSections()->IndexOf(field->FieldName()) : -1;
        if (right && setting >= 0 && m_editor.DataSections()->Items(setting)->IsMoney) {
            // Measured from the styled font, so the digit cells fit the bold, resized text of
            // header and total rows too.
            const QFontMetrics fm(font);
            const CurrencyCellMetrics metrics{fm.horizontalAdvance(QLatin1Char('0')), fm.height(), 0};
            // A null value is laid out as 0.0.
            const CurrencyCellLayout cells =
                currencyCellLayout(rect, field->IsNull() ? 0.0 : field->AsFloat(), CurrencyCellSettings{}, metrics);
            // The rules are one pixel wide, run the full height of the cell and are drawn first,
            // so digits lie on top of them.
            for (const CurrencyRule &r : cells.rules)
                p.fillRect(QRect(r.x, rect.top(), 1, rect.height()), QColor(QRgb(r.color)));
            for (const CurrencyCell &c : cells.cells)
                if (!c.text.isEmpty())
                    p.drawText(QPoint(c.textX, cells.textY + fm.ascent()), c.text);
            // Going on would draw the plain number over the digit cells.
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
    // The context menu appears only when there is a choice to make; a single sub-report is reached
    // by double-click.
    if (m_drillMenu->actions().size() >= 2) {
        m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_grid, &QWidget::customContextMenuRequested, this,
                [this](const QPoint &pos) { m_drillMenu->popup(m_grid->mapToGlobal(pos)); });
    }
    // Double-click opens the first sub-report in rule order, even when the menu offers several.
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
    // The handler reacts only to later scrolling, so the first text is set by hand.
    updateCounter();
    // Comes after setUpColumns, so the layout kept for this report name is applied over the widths
    // and visibility taken from the rule.
    LoadGridLayout(m_grid, m_source.reportName);
    resize(900, 600);
}

TFrmReportData::~TFrmReportData()
{
    // Cut the callback before the members are torn down, so that a late scroll cannot reach
    // updateCounter() on a half-destroyed window.
    m_table.AfterScroll = nullptr;
}

// Works in two passes: the fields get visibility and number format from the run, then the columns
// get width and visibility from the stored rule.
void TFrmReportData::setUpColumns(const TQZQueryControl &run)
{
    for (TField *f : m_table.Fields()) {
        const QString name = f->FieldName();
        // The row kind and the group fields stay in the table, where the painter and drill-down
        // can still read them, but are hidden from view.
        if (sameRuleName(name, rowKindColumnName()) || run.GroupFieldSections()->IndexOf(name) >= 0)
            f->setVisible(false);
        if (f->DataType() == TFieldType::ftCurrency || f->DataType() == TFieldType::ftFloat) {
            f->setAlignment(TAlignment::taRightJustify);
            // 1234.5 is shown as 1,234.50.
            f->setDisplayFormat(QStringLiteral("#,##0.00"));
        }
    }
    TQZDBGridColumns *columns = m_grid->Columns();
    for (int i = 0; i < columns->Count(); ++i) {
        TQZColumn *c = columns->GetColumn(i);
        const int s = m_editor.DataSections()->IndexOf(c->FieldName());
        // A column the rule has no section for keeps the grid's defaults.
        if (s < 0)
            continue;
        const TDataSection *d = m_editor.DataSections()->Items(s);
        c->SetVisible(d->Visible);
        // A TitleLen of 0 or less means no stored width. SaveDisplaySettings writes the column
        // width back into the same member.
        if (d->TitleLen > 0)
            c->SetWidth(d->TitleLen);
    }
}

// A report called with several values has one call section for each, so names are reduced to the
// first occurrence: A, B, A gives A, B. The order is kept because double-click takes the first.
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

// Reads the value for one call section from the table's current row. The flag is set only when no
// field has the wanted name; a field that is merely empty counts as found.
QString TFrmReportData::CallValue(const TCallSection &call, bool *missing) const
{
    if (missing)
        *missing = false;
    // Returns empty without setting the flag, so the caller raises no message for date-part
    // receivers.
    if (isYearMonthDay(call.DCondition))
        return QString();
    for (TField *f : m_table.Fields())
        if (sameRuleName(f->FieldName(), call.SCondition))
            return f->AsString();
    if (missing)
        *missing = true;
    return QString();
}

// Loads the called rule, fills its conditions from the current row, runs it and shows the result.
// It gives up silently when the rule is not found or not loadable, or when the run returns false.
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
        // Several sections may name the same report, each filling one condition, so the loop does
        // not stop at the first match.
        if (!sameRuleName(call.CallName, reportName))
            continue;
        // QueryIndex 1 keeps its conditions in a different list. The casts give both lists one
        // type for the lookup; the value itself is set through the concrete list further down.
        TNamedSections *receivers = called.QueryIndex == 1 ? static_cast<TNamedSections *>(called.SQLConditions())
                                                            : static_cast<TNamedSections *>(called.Conditions());
        const int target = receivers->IndexOf(call.DCondition);
        if (target < 0)
            continue;
        bool missing = false;
        const QString value = CallValue(call, &missing);
        // A wrong setting is reported but does not stop the drill-down; that condition keeps the
        // value loaded with the rule.
        if (missing) {
            inform(QString(), QStringLiteral("设置有误！！") + call.SCondition + QStringLiteral("不存在"));
            continue;
        }
        // CallValue returned an empty string for these, and writing it would wipe out what the
        // called rule holds.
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
    // The copy keeps the same rules, data and host folder, so the new window can drill down
    // further in turn.
    ResultSource inner = m_source;
    inner.formName = formName;
    inner.reportName = reportName;
    // Blocks until the inner window closes, which keeps the local rule object and source alive as
    // long as they are needed.
    Show(m_op, called, inner, this);
}

// Brings the rule's data sections in line with the grid's columns, then stores the rule. The
// sections are updated in memory even when there is no stored row and the result is false.
bool TFrmReportData::SaveDisplaySettings()
{
    TQZDBGridColumns *columns = m_grid->Columns();
    QStringList names;
    for (int i = 0; i < columns->Count(); ++i) {
        TQZColumn *c = columns->GetColumn(i);
        names << c->FieldName();
        int s = m_editor.DataSections()->IndexOf(c->FieldName());
        // An existing section is reused, so its IsMoney choice survives; only name, width and
        // visibility are overwritten.
        TDataSection *d = s >= 0 ? m_editor.DataSections()->Items(s) : m_editor.DataSections()->Add();
        d->FieldName = c->FieldName();
        d->TitleLen = c->Width();
        d->Visible = c->Visible();
    }
    // Runs backwards because Delete moves later sections down: after deleting index 2, the old 3
    // becomes 2, which has already been checked.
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

// The dialog changes m_editor in memory only; SaveDisplaySettings is what stores the choice.
void TFrmReportData::SelectGridFields()
{
    TFrmSetField dialog(m_grid, m_editor, this);
    if (dialog.exec() == QDialog::Accepted)
        m_grid->update();
}

// Lists the numeric columns with a check mark for those drawn as money cells. Nothing is written
// to the rule until apply() runs.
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
        // A column without a field has no type to test, so it is left out along with the
        // non-numeric ones.
        if (!f || !(f->DataType() == TFieldType::ftCurrency || f->DataType() == TFieldType::ftFloat ||
                    f->DataType() == TFieldType::ftLargeint || f->DataType() == TFieldType::ftInteger))
            continue;
        // The caption is the item's only link to its column, since apply() finds the column again
        // by this text. Passing the list as parent also inserts the item.
        auto *item = new QListWidgetItem(c->Title()->Caption(), m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const int s = rule.DataSections()->IndexOf(c->FieldName());
        item->setCheckState(s >= 0 && rule.DataSections()->Items(s)->IsMoney ? Qt::Checked : Qt::Unchecked);
    }
    // With this policy Qt builds the right-click menu from the list's own actions, added below.
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *all = new QAction(QStringLiteral("全部选定"), m_list);
    auto *none = new QAction(QStringLiteral("全部清空"), m_list);
    connect(all, &QAction::triggered, this, [this] { setAll(true); });
    connect(none, &QAction::triggered, this, [this] { setAll(false); });
    m_list->addActions({all, none});
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    connect(ok, &QPushButton::clicked, this, [this] {
        // Must come before accept(), as the caller repaints the grid as soon as exec() returns.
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

// Copies the check marks into the rule's data sections, for unchecked items as well, so that
// clearing a mark takes effect.
void TFrmSetField::apply()
{
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        TQZColumn *c = FindColumnByCaption(m_grid, item->text());
        if (!c)
            continue;
        const int s = m_rule.DataSections()->IndexOf(c->FieldName());
        TDataSection *d = s >= 0 ? m_rule.DataSections()->Items(s) : m_rule.DataSections()->Add();
        // A new section takes over the column's present visibility; an existing one keeps its own.
        if (s < 0) {
            d->FieldName = c->FieldName();
            d->Visible = c->Visible();
        }
        d->IsMoney = item->checkState() == Qt::Checked;
    }
}

void TFrmReportData::updateCounter()
{
    // An empty table shows row 0 of 0 instead of asking for a record number.
    m_counter->setText(QStringLiteral("第%1行  共%2行   ").arg(m_table.IsEmpty() ? 0 : m_table.RecNo()).arg(m_table.RecordCount()));
}

QString TFrmReportData::reportMemo() const
{
    // Without a stored rule row there is no memo to read, and the exports get an empty text.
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

// Prints or previews through m_printer, which the constructor sets to PrintDBGrid; an empty
// m_printer makes this a no-op. The foot carries the conditions, today's date and the operator
// text, one entry to a line.
void TFrmReportData::PrintResult(bool preview)
{
    if (!m_printer)
        return;
    const QString foot = ResultPrintFoot(m_conditionSummary, Clock::today(), m_op).join(QLatin1Char('\n'));
    m_printer(m_grid, ResultPrintSettings(), m_pageTitle, m_source.reportName, foot, preview);
}

void TFrmReportData::closeEvent(QCloseEvent *event)
{
    // Saved while the grid still exists, under the report name that the constructor loads it by.
    SaveGridLayout(m_grid, m_source.reportName);
    TFrmBase::closeEvent(event);
}

// Runs the window modally and returns once it is closed.
void TFrmReportData::Show(const QString &op, const TQZQueryControl &run, const ResultSource &source, QWidget *parent)
{
    TFrmReportData window(op, run, source, parent);
    window.exec();
    // Saves again after exec() returns, so the layout is kept however the dialog was ended.
    SaveGridLayout(window.grid(), source.reportName);
}

} // namespace qz
