/*
 * Edits a report's layout in a dialog: a canvas draws the bands to scale, a table shows the
 * properties of the selection, and a row of buttons adds, removes, previews and saves. The
 * selection is shared state: m_band holds the band's name and m_item an index into its items, with
 * -1 for the band itself. Canvas, keys, buttons and table change the design through m_model and
 * then call refresh, directly or through select, which repairs the selection and redraws all
 * views. Saving passes the report to the caller's callback, and closing asks first when changes
 * are unsaved.
 */
#include "framework/print/widgets/ReportDesigner.h"

#include "framework/print/ReportEngine.h"
#include "framework/print/ReportTemplate.h"
#include "framework/print/widgets/NetScapePreview.h"
#include "platform/MessageService.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace qz {

namespace {

// Scale of the canvas: the model holds millimetres, the widget pixels. An item 10 mm wide is drawn
// 40 pixels wide.
constexpr double kPxPerMm = 4.0;
constexpr int kCaptionPx = 16;
const QString kCaption = QStringLiteral("报表设计");

// The text shown in an item's box. Brackets mark what is worked out at print time, such as
// [link.field], or [field] when there is no link; a label shows its caption bare. Other kinds give
// an empty string.
QString itemText(const ReportItem &item)
{
    if (auto *l = dynamic_cast<const ReportLabel *>(&item))
        return l->caption;
    if (auto *e = dynamic_cast<const ReportExprItem *>(&item))
        return QLatin1Char('[') + e->expression + QLatin1Char(']');
    if (auto *d = dynamic_cast<const ReportDataText *>(&item))
        return QLatin1Char('[') + (d->link.isEmpty() ? d->field : d->link + QLatin1Char('.') + d->field)
               + QLatin1Char(']');
    return QString();
}

} // namespace

// The bands drawn one under the other, each with its caption strip.
class ReportDesignCanvas : public QWidget {
public:
    // StrongFocus lets a click or the Tab key give the canvas the focus, which handleKey requires
    // before Delete removes anything.
    explicit ReportDesignCanvas(TfrmReportDesigner *owner) : QWidget(owner), m_owner(owner)
    {
        setObjectName(QStringLiteral("DesignCanvas"));
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
    }

    Report &report() const { return m_owner->m_model.report(); }
    // Width between the side margins. A page 210 mm wide with margins of 10 mm gives 190 mm, or
    // 760 pixels. The floor of 10 mm keeps the bands visible when the margins eat up the page.
    double widthMm() const
    {
        const QSizeF page = report().pageSizeMm();
        return std::max(10.0, page.width() - report().marginsMm.left() - report().marginsMm.right());
    }
    // Top of the band's drawing area (below its caption strip) in pixels.
    int bandTop(int index) const
    {
        int y = 0;
        // Painting and hit testing round the height the same way, so clicks land on what is drawn.
        // With a first band of 10 mm, bandTop(0) is 16 and bandTop(1) is 16 + 40 + 16 = 72.
        for (int i = 0; i < index; ++i)
            y += kCaptionPx + int(std::lround(report().bands.at(i)->heightMm * kPxPerMm));
        return y + kCaptionPx;
    }
    void updateSize()
    {
        // An index one past the last band is allowed: it gives the bottom of all bands plus one
        // caption strip. The scroll area does not resize the canvas, so the minimum size is what
        // makes it grow with the report.
        int h = bandTop(int(report().bands.size())) + 20;
        setMinimumSize(int(widthMm() * kPxPerMm) + 2, h);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(235, 235, 235));
        const int w = int(widthMm() * kPxPerMm);
        for (int bi = 0; bi < int(report().bands.size()); ++bi) {
            const ReportBand &b = *report().bands.at(bi);
            const int top = bandTop(bi);
            const int h = int(std::lround(b.heightMm * kPxPerMm));
            // The strip is highlighted only while the band itself is selected; with an item
            // selected, the item's blue outline shows the selection instead.
            p.fillRect(QRect(0, top - kCaptionPx, w, kCaptionPx),
                       b.name == m_owner->m_band && m_owner->m_item < 0 ? QColor(150, 190, 240) : QColor(200, 210, 225));
            p.setPen(Qt::black);
            p.drawText(QRect(4, top - kCaptionPx, w - 8, kCaptionPx), Qt::AlignVCenter,
                       ReportDesignModel::bandKindCaption(b.kind) + QStringLiteral(": ") + b.name);
            p.fillRect(QRect(0, top, w, h), Qt::white);
            // The 5 mm grid dots (the items snap to every millimetre).
            p.setPen(QColor(210, 210, 210));
            for (double x = 0; x < w; x += 5 * kPxPerMm)
                for (double y = 0; y < h; y += 5 * kPxPerMm)
                    p.drawPoint(QPointF(x, top + y));
            // Items are painted in list order, so a later one covers an earlier one; hit searches
            // from the end to match.
            for (int ii = 0; ii < int(b.items.size()); ++ii) {
                const ReportItem &item = *b.items.at(ii);
                const QRectF r(item.rectMm.x() * kPxPerMm, top + item.rectMm.y() * kPxPerMm,
                               item.rectMm.width() * kPxPerMm, item.rectMm.height() * kPxPerMm);
                const bool selected = b.name == m_owner->m_band && ii == m_owner->m_item;
                if (item.kind() == ReportItem::Kind::Line) {
                    p.setPen(QPen(Qt::black, 1));
                    // A line item is drawn along the top of its rectangle, whatever its height.
                    p.drawLine(r.topLeft(), r.topRight());
                } else {
                    // An item without a frame still gets a dotted grey box, so that it can be seen
                    // and grabbed.
                    p.setPen(QPen(item.frame.any() ? Qt::black : QColor(170, 170, 170), 1,
                                  item.frame.any() ? Qt::SolidLine : Qt::DotLine));
                    p.drawRect(r);
                    p.setPen(Qt::black);
                    Qt::Alignment align = Qt::AlignLeft;
                    if (auto *t = dynamic_cast<const ReportTextItem *>(&item))
                        align = t->alignment == ReportAlign::Right    ? Qt::AlignRight
                                : t->alignment == ReportAlign::Center ? Qt::AlignHCenter
                                                                      : Qt::AlignLeft;
                    p.drawText(r.adjusted(2, 0, -2, 0), int(align | Qt::AlignVCenter) | Qt::TextSingleLine,
                               itemText(item));
                }
                if (selected) {
                    p.setPen(QPen(Qt::blue, 2));
                    p.drawRect(r.adjusted(-1, -1, 1, 1));
                }
            }
            p.setPen(QColor(120, 120, 120));
            p.drawLine(0, top + h, w, top + h);
        }
    }

    // Where a pixel point falls: band index, item index (-1 none), and
    // whether it is on the band's lower edge.
    void hit(QPoint pt, int &band, int &item, bool &edge) const
    {
        band = -1;
        item = -1;
        edge = false;
        for (int bi = 0; bi < int(report().bands.size()); ++bi) {
            const int top = bandTop(bi);
            const int h = int(std::lround(report().bands.at(bi)->heightMm * kPxPerMm));
            // The caption strip belongs to the band below it, and three pixels past the lower edge
            // still belong to the band above. The first match wins: with a band ending at y 56, a
            // press at 58 takes its edge although the next strip starts at 56.
            if (pt.y() < top - kCaptionPx || pt.y() > top + h + 3)
                continue;
            band = bi;
            // The edge is tested before the items, so an item reaching down to it does not stop
            // the band from being resized there.
            if (std::abs(pt.y() - (top + h)) <= 3) {
                edge = true;
                return;
            }
            const auto &items = report().bands.at(bi)->items;
            for (int ii = int(items.size()) - 1; ii >= 0; --ii) {
                const QRectF r = items.at(ii)->rectMm;
                // Each side counts as at least 4 pixels here, otherwise a line of no height could
                // hardly be clicked.
                const QRectF px(r.x() * kPxPerMm, top + r.y() * kPxPerMm, std::max(4.0, r.width() * kPxPerMm),
                                std::max(4.0, r.height() * kPxPerMm));
                if (px.contains(pt)) {
                    item = ii;
                    return;
                }
            }
            return;
        }
    }

    // Starts a possible drag: the start point is kept and the count of applied millimetres goes
    // back to zero. A press outside the bands leaves the selection alone. On an edge the band is
    // selected instead of an item, so the drag that follows changes its height.
    void mousePressEvent(QMouseEvent *e) override
    {
        setFocus();
        int band, item;
        bool edge;
        hit(e->position().toPoint(), band, item, edge);
        m_pressed = e->position();
        m_doneMm = QPointF();
        m_sizingBand = edge;
        if (band < 0)
            return;
        m_owner->select(report().bands.at(band)->name, edge ? -1 : item);
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (!(e->buttons() & Qt::LeftButton) || m_owner->m_band.isEmpty())
            return;
        // Whole millimetres dragged so far, applied as they are reached.
        const QPointF mm((e->position().x() - m_pressed.x()) / kPxPerMm, (e->position().y() - m_pressed.y()) / kPxPerMm);
        // trunc rounds towards zero, so a drag has to cover a whole millimetre in either
        // direction. At 11 pixels (2.75 mm) the step is 2; at 13 pixels (3.25 mm) it is 3, and
        // only the difference of 1 is applied, because moveItem takes relative distances.
        const QPointF steps(std::trunc(mm.x()), std::trunc(mm.y()));
        const QPointF delta = steps - m_doneMm;
        if (delta.isNull())
            return;
        ReportDesignModel &model = m_owner->m_model;
        if (m_sizingBand) {
            ReportBand *b = report().band(m_owner->m_band);
            if (b)
                model.setBandHeight(b->name, b->heightMm + delta.y());
        } else if (m_owner->m_item >= 0) {
            model.moveItem(m_owner->m_band, m_owner->m_item, delta.x(), delta.y());
        }
        m_doneMm = steps;
        m_owner->refresh();
    }

    // The arrow keys move the selection; the scroll area around would
    // take them otherwise.
    void keyPressEvent(QKeyEvent *e) override
    {
        // A key the designer used ends here. Others go to QWidget, which ignores them so that they
        // travel on to the parents.
        if (!m_owner->handleKey(e))
            QWidget::keyPressEvent(e);
    }

private:
    TfrmReportDesigner *m_owner;
    QPointF m_pressed;
    // Whole millimetres of the current drag already passed to the model; subtracting them keeps a
    // distance from being applied twice.
    QPointF m_doneMm;
    bool m_sizingBand = false;
};

// The widgets are made before the first refresh at the end, which uses the canvas, the property
// table and the status label. The model comes first of all, since the field list is filled from
// it.
TfrmReportDesigner::TfrmReportDesigner(Report &report, std::function<bool(const Report &)> save, QWidget *parent)
    : QDialog(parent), m_model(report), m_save(std::move(save))
{
    setObjectName(QStringLiteral("frmReportDesigner"));
    setWindowTitle(kCaption + QStringLiteral(" - ") + report.title);

    auto *tools = new QHBoxLayout;
    auto add = [&](const char *name, const QString &caption, const QString &hint) {
        QToolButton *b = addButton(name, caption, hint);
        tools->addWidget(b);
        return b;
    };
    connect(add("BtnPage", QStringLiteral("页面设置"), QStringLiteral("纸张、方向和页边距")), &QToolButton::clicked,
            this, &TfrmReportDesigner::pageSetup);
    addBandMenu(add("BtnAddBand", QStringLiteral("增加区域"), QStringLiteral("增加一个区域")));
    connect(add("BtnLabel", QStringLiteral("文字"), QStringLiteral("在选中的区域上放一段文字")), &QToolButton::clicked,
            this, [this] {
                // A new item is appended to its band, so its index is the new size minus one. The
                // other insert buttons select their item the same way.
                if (!m_band.isEmpty() && m_model.addLabel(m_band, newItemPlace(), QStringLiteral("文字")))
                    select(m_band, int(m_model.report().band(m_band)->items.size()) - 1);
            });
    connect(add("BtnField", QStringLiteral("字段"), QStringLiteral("放入字段列表中选中的字段")), &QToolButton::clicked,
            this, &TfrmReportDesigner::addFieldFromList);
    connect(add("BtnExpr", QStringLiteral("表达式"), QStringLiteral("用表达式生成器放一个表达式")),
            &QToolButton::clicked, this, &TfrmReportDesigner::addExpression);
    connect(add("BtnLine", QStringLiteral("线条"), QStringLiteral("放一条横线")), &QToolButton::clicked, this, [this] {
        if (!m_band.isEmpty() && m_model.addLine(m_band, newItemPlace()))
            select(m_band, int(m_model.report().band(m_band)->items.size()) - 1);
    });
    connect(add("BtnShape", QStringLiteral("方框"), QStringLiteral("放一个方框")), &QToolButton::clicked, this, [this] {
        if (!m_band.isEmpty() && m_model.addShape(m_band, newItemPlace()))
            select(m_band, int(m_model.report().band(m_band)->items.size()) - 1);
    });
    connect(add("BtnRemove", QStringLiteral("删除"), QStringLiteral("删除选中的项目或区域")), &QToolButton::clicked,
            this, &TfrmReportDesigner::removeSelected);
    connect(add("BtnUndo", QStringLiteral("撤销"), QStringLiteral("撤销上一步修改")), &QToolButton::clicked, this,
            [this] {
                if (m_model.undo()) {
                    // An undo can change which items a band has, so the old index may no longer
                    // mean the same item; the band itself is selected instead.
                    m_item = -1;
                    refresh();
                }
            });
    connect(add("BtnPreview", QStringLiteral("预览"), QStringLiteral("用当前数据预览")), &QToolButton::clicked, this,
            &TfrmReportDesigner::previewDesign);
    connect(add("BtnSave", QStringLiteral("保存"), QStringLiteral("保存到报表")), &QToolButton::clicked, this,
            &TfrmReportDesigner::save);
    connect(add("BtnSaveFile", QStringLiteral("存为文件"), QStringLiteral("把报表存为文件")), &QToolButton::clicked,
            this, &TfrmReportDesigner::saveToFile);
    connect(add("BtnOpenFile", QStringLiteral("打开文件"), QStringLiteral("从文件读入报表")), &QToolButton::clicked,
            this, &TfrmReportDesigner::openFromFile);
    // close() leads to closeEvent, so this button asks about unsaved changes too.
    connect(add("BtnClose", QStringLiteral("退出"), QStringLiteral("关闭设计窗口")), &QToolButton::clicked, this,
            &TfrmReportDesigner::close);
    tools->addStretch();

    m_canvas = new ReportDesignCanvas(this);
    auto *scroll = new QScrollArea;
    scroll->setWidget(m_canvas);
    scroll->setWidgetResizable(false);

    m_fields = new QListWidget;
    m_fields->setObjectName(QStringLiteral("LstFields"));
    m_fields->addItems(m_model.fieldList());
    connect(m_fields, &QListWidget::itemDoubleClicked, this, &TfrmReportDesigner::addFieldFromList);
    m_props = new QTableWidget(0, 2);
    m_props->setObjectName(QStringLiteral("TblProperties"));
    m_props->setHorizontalHeaderLabels({QStringLiteral("属性"), QStringLiteral("值")});
    m_props->horizontalHeader()->setStretchLastSection(true);
    m_props->verticalHeader()->hide();
    // cellChanged also fires while the program fills the table; propertyEdited tells the two apart
    // by m_filling.
    connect(m_props, &QTableWidget::cellChanged, this, &TfrmReportDesigner::propertyEdited);

    auto *fieldsLabel = new QLabel(QStringLiteral("字段列表"));
    fieldsLabel->setBuddy(m_fields);
    auto *propsLabel = new QLabel(QStringLiteral("属性"));
    propsLabel->setBuddy(m_props);
    auto *side = new QWidget;
    auto *sideCol = new QVBoxLayout(side);
    sideCol->setContentsMargins(0, 0, 0, 0);
    sideCol->addWidget(fieldsLabel);
    sideCol->addWidget(m_fields, 1);
    sideCol->addWidget(propsLabel);
    sideCol->addWidget(m_props, 2);
    auto *split = new QSplitter;
    split->addWidget(scroll);
    split->addWidget(side);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setSizes({720, 280});

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("LblStatus"));
    auto *col = new QVBoxLayout(this);
    col->addLayout(tools);
    col->addWidget(split, 1);
    col->addWidget(m_status);
    resize(1000, 680);
    // Starting on the first band means that the insert buttons work at once. In a report without
    // bands m_band stays empty and those buttons do nothing.
    if (!m_model.report().bands.empty())
        m_band = m_model.report().bands.front()->name;
    refresh();
}

TfrmReportDesigner::~TfrmReportDesigner() = default;

QToolButton *TfrmReportDesigner::addButton(const char *name, const QString &caption, const QString &hint)
{
    auto *b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setAccessibleName(caption);
    // Without focus of its own a button leaves it where it was, so the arrow keys and Delete go on
    // working on the canvas after a click.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// An index that names no item of the band falls back to -1, which selects the band. This makes it
// usable with whatever hit or an insert answers.
void TfrmReportDesigner::select(const QString &band, int item)
{
    m_band = band;
    m_item = m_model.item(band, item) ? item : -1;
    refresh();
}

// Brings all views in line with the model and is to be called after each change. It repairs the
// selection first: a band that no longer exists is replaced by the first one, or by an empty name
// when there is none, and an item that is gone by -1. The steps after that rely on a valid
// selection.
void TfrmReportDesigner::refresh()
{
    if (!m_model.report().band(m_band)) {
        m_band = m_model.report().bands.empty() ? QString() : m_model.report().bands.front()->name;
        m_item = -1;
    }
    if (!m_model.item(m_band, m_item))
        m_item = -1;
    m_canvas->updateSize();
    fillProperties();
    m_status->setText(m_band.isEmpty() ? QStringLiteral("没有区域：请先增加区域")
                                       : QStringLiteral("选中：%1%2").arg(m_band, m_item >= 0
                                                                                 ? QStringLiteral(" / ") + m_model.item(m_band, m_item)->name
                                                                                 : QString()));
}

// Rebuilds the table for the selection. The first column carries the property's key and the second
// its typed value, both in UserRole, so that propertyEdited needs nothing but the row.
void TfrmReportDesigner::fillProperties()
{
    // Setting the cells fires cellChanged; without this flag each one would be taken for an edit
    // and written back to the model.
    m_filling = true;
    const auto props = m_model.properties(m_band, m_item);
    m_props->setRowCount(int(props.size()));
    for (int r = 0; r < props.size(); ++r) {
        auto *k = new QTableWidgetItem(props.at(r).caption);
        k->setData(Qt::UserRole, props.at(r).key);
        k->setFlags(Qt::ItemIsEnabled);
        m_props->setItem(r, 0, k);
        const QVariant v = props.at(r).value;
        auto *val = new QTableWidgetItem(v.typeId() == QMetaType::Bool ? (v.toBool() ? QStringLiteral("是")
                                                                                      : QStringLiteral("否"))
                                                                        : v.toString());
        val->setData(Qt::UserRole, v);
        // These cells are enabled but not editable. A band's name is fixed because the selection
        // finds the band by it; an item is found by its index, so its name can be edited.
        if (props.at(r).key == QLatin1String("kind") || (m_item < 0 && props.at(r).key == QLatin1String("name")))
            val->setFlags(Qt::ItemIsEnabled);
        m_props->setItem(r, 1, val);
    }
    m_filling = false;
}

// Takes an edit by the user in the value column and passes it to the model under the row's key.
// The old value's type decides how the text is read.
void TfrmReportDesigner::propertyEdited(int row, int column)
{
    if (m_filling || column != 1)
        return;
    const QString key = m_props->item(row, 0)->data(Qt::UserRole).toString();
    const QVariant old = m_props->item(row, 1)->data(Qt::UserRole);
    QString text = m_props->item(row, 1)->text().trimmed();
    QVariant value = text;
    // For a yes/no value, 是, 1 and true in any case mean yes and all other text means no. Other
    // types are passed as text, and setProperty judges whether it fits.
    if (old.typeId() == QMetaType::Bool)
        value = text == QStringLiteral("是") || text == QStringLiteral("1") || text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    if (!m_model.setProperty(m_band, m_item, key, value))
        warn(kCaption, QStringLiteral("“%1”不是可用的值").arg(text));
    // The table is filled again once the edited cell's signal has returned
    // (filling replaces the cell that is still being changed).
    QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
}

// Place of a new item in the band, in millimetres: 2 from the left and at most 1 from the top,
// less when the band is low. A height of 20 gives y = 1, 5.5 gives 0.5, and 4 would give -1 and is
// raised to 0.
QPointF TfrmReportDesigner::newItemPlace() const
{
    const ReportBand *b = m_model.report().band(m_band);
    return QPointF(2, b ? std::max(0.0, std::min(1.0, b->heightMm - 5)) : 0);
}

void TfrmReportDesigner::addBandMenu(QToolButton *button)
{
    auto *menu = new QMenu(button);
    for (BandKind kind : {BandKind::Title, BandKind::PageHeader, BandKind::ColumnHeader, BandKind::Detail,
                          BandKind::Summary, BandKind::PageFooter, BandKind::GroupHeader, BandKind::GroupFooter,
                          BandKind::SubDetail, BandKind::Child})
        menu->addAction(ReportDesignModel::bandKindCaption(kind), this, [this, kind] {
            // The band is added before the data link is looked at. A masterLink already set is
            // kept, and without a data set of that name it stays empty.
            ReportBand *b = m_model.addBand(kind);
            // The detail band walks the first line data set a caller handed in.
            if (kind == BandKind::Detail && m_model.report().masterLink.isEmpty()
                && m_model.report().dataSet(QStringLiteral("DltDataset1")))
                m_model.report().masterLink = QStringLiteral("DltDataset1");
            select(b->name, -1);
        });
    button->setMenu(menu);
    // With InstantPopup a click opens the menu directly, so the button needs no slot of its own.
    button->setPopupMode(QToolButton::InstantPopup);
}

// An item goes without a question, a band only after a yes, because its items go with it. Clearing
// m_band makes refresh select the first remaining band; after a no it is still the same band.
void TfrmReportDesigner::removeSelected()
{
    if (m_band.isEmpty())
        return;
    if (m_item >= 0) {
        m_model.removeItem(m_band, m_item);
        m_item = -1;
    } else if (askYesNo(kCaption, QStringLiteral("删除区域“%1”和它上面的全部项目？").arg(m_band), true)) {
        m_model.removeBand(m_band);
        m_band.clear();
    }
    refresh();
}

// Serves both the button and a double click in the list, which makes the clicked field current
// before the signal comes. Without a band or a current field nothing happens.
void TfrmReportDesigner::addFieldFromList()
{
    if (m_band.isEmpty() || !m_fields->currentItem())
        return;
    if (m_model.addField(m_band, newItemPlace(), m_fields->currentItem()->text()))
        select(m_band, int(m_model.report().band(m_band)->items.size()) - 1);
}

void TfrmReportDesigner::addExpression()
{
    if (m_band.isEmpty())
        return;
    const QString text = buildExpression(m_model.fieldList(), QString(), this);
    // An empty text means the dialog was cancelled or left blank, and neither adds an item.
    if (!text.isEmpty() && m_model.addExpression(m_band, newItemPlace(), text))
        select(m_band, int(m_model.report().band(m_band)->items.size()) - 1);
}

// Gets the keys that the focused child did not use. What handleKey declines goes to QDialog, which
// needs it for Esc and Enter.
void TfrmReportDesigner::keyPressEvent(QKeyEvent *e)
{
    if (!handleKey(e))
        QDialog::keyPressEvent(e);
}

// Shared by the dialog and the canvas; answers true when the key was used, and the caller must
// then not pass it on.
bool TfrmReportDesigner::handleKey(QKeyEvent *e)
{
    int dx = 0, dy = 0;
    switch (e->key()) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    case Qt::Key_Delete:
        // Delete counts only with the focus on the canvas, so pressing it in the property table or
        // the field list does not remove the selected item.
        if (m_canvas->hasFocus()) {
            removeSelected();
            return true;
        }
        break;
    case Qt::Key_Z:
        if (e->modifiers() & Qt::ControlModifier) {
            if (m_model.undo())
                refresh();
            // Ctrl+Z is taken even when there is nothing to undo.
            return true;
        }
        break;
    default: break;
    }
    // Both lists need the arrows to move their own current row, so the item stays put while one of
    // them has the focus.
    if ((dx || dy) && m_item >= 0 && !m_props->hasFocus() && !m_fields->hasFocus()) {
        const double step = ReportDesignModel::GridMm;
        // Shift turns the move into a resize by the same step: Shift+Right widens the item by
        // GridMm, Shift+Up makes it lower.
        if (e->modifiers() & Qt::ShiftModifier)
            m_model.resizeItem(m_band, m_item, dx * step, dy * step);
        else
            m_model.moveItem(m_band, m_item, dx * step, dy * step);
        refresh();
        return true;
    }
    return false;
}

// Answers false when there is no callback or it refuses. The model is marked as saved only after
// the callback succeeded, so after a failure closeEvent still asks.
bool TfrmReportDesigner::save()
{
    if (!m_save || !m_save(m_model.report()))
        return false;
    m_model.setSaved();
    m_status->setText(QStringLiteral("已保存"));
    return true;
}

void TfrmReportDesigner::closeEvent(QCloseEvent *e)
{
    if (m_model.isModified()) {
        const int answer = showMessage(kCaption, QStringLiteral("报表已修改，是否保存？"), MsgKind::Confirmation,
                                       MsgYes | MsgNo | MsgCancel, MsgYes);
        // The window stays open on Cancel, on a question closed without an answer, and on a Yes
        // whose save failed. save() runs only for Yes, as the last part of the test. No closes the
        // window with the changes unsaved.
        if (answer == MsgCancel || answer == MsgNone || (answer == MsgYes && !save())) {
            e->ignore();
            return;
        }
    }
    QDialog::closeEvent(e);
}

void TfrmReportDesigner::previewDesign()
{
    // The engine works on the design as it stands now, saved or not.
    ReportEngine engine(m_model.report());
    previewReport(engine, m_model.report().title, this);
}

// Writes a copy as a template. It does not call setSaved, so changes not yet handed to the
// callback are still asked about on closing.
void TfrmReportDesigner::saveToFile()
{
    QString file = QFileDialog::getSaveFileName(this, QStringLiteral("存为文件"), m_model.report().title,
                                                QStringLiteral("报表模板 (*.qzr)"));
    if (file.isEmpty())
        return;
    // The ending is compared without regard to case: "list" becomes "list.qzr", while "list.QZR"
    // is kept.
    if (!file.endsWith(QStringLiteral(".qzr"), Qt::CaseInsensitive))
        file += QStringLiteral(".qzr");
    QString why;
    if (!reporttemplate::saveFile(m_model.report(), file, &why))
        warn(kCaption, why);
}

void TfrmReportDesigner::openFromFile()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("打开文件"), QString(),
                                                      QStringLiteral("报表模板 (*.qzr)"));
    if (file.isEmpty())
        return;
    QFile f(file);
    if (!f.exists()) {
        warn(kCaption, QStringLiteral("文件不存在！"));
        return;
    }
    // The size is checked before the file is opened, so one over the limit is not read into
    // memory.
    if (f.size() > reporttemplate::MaxBytes || !f.open(QIODevice::ReadOnly)) {
        warn(kCaption, QStringLiteral("报表模板太大或不能读取"));
        return;
    }
    QString why;
    if (!m_model.loadTemplate(f.readAll(), &why))
        warn(kCaption, why);
    // The index belonged to the design before loading. The band is kept if the loaded report has
    // one of the same name; otherwise refresh takes the first.
    m_item = -1;
    refresh();
}

// Shows the page values in a dialog and writes them back through setPage on OK; on Cancel the
// report is not touched.
void TfrmReportDesigner::pageSetup()
{
    Report &r = m_model.report();
    QDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("页面设置"));
    auto *paper = new QComboBox;
    const QList<QPageSize::PageSizeId> ids = {QPageSize::A4, QPageSize::A5, QPageSize::B5, QPageSize::Letter};
    for (QPageSize::PageSizeId id : ids)
        paper->addItem(QPageSize(id).name(), int(id));
    // Page size ids are not negative, so -1 can mark the custom entry. It must stay last, because
    // a size outside the list selects count() - 1.
    paper->addItem(QStringLiteral("自定义"), -1);
    const QSizeF size = r.pageSize.size(QPageSize::Millimeter);
    auto spin = [](double v, double lo, double hi) {
        auto *s = new QDoubleSpinBox;
        s->setRange(lo, hi);
        // The decimals are set before the value, which is rounded to a tenth of a millimetre and
        // brought into the range when shown.
        s->setDecimals(1);
        s->setValue(v);
        return s;
    };
    auto *width = spin(size.width(), 10, 2000), *height = spin(size.height(), 10, 2000);
    const int known = ids.indexOf(r.pageSize.id());
    paper->setCurrentIndex(known >= 0 ? known : paper->count() - 1);
    // The two exclude each other without a button group, because they share the dialog as their
    // parent.
    auto *portrait = new QRadioButton(QStringLiteral("纵向"));
    auto *landscape = new QRadioButton(QStringLiteral("横向"));
    (r.orientation == QPageLayout::Landscape ? landscape : portrait)->setChecked(true);
    auto *left = spin(r.marginsMm.left(), 0, 200), *top = spin(r.marginsMm.top(), 0, 200),
         *right = spin(r.marginsMm.right(), 0, 200), *bottom = spin(r.marginsMm.bottom(), 0, 200);
    auto *form = new QFormLayout(&dlg);
    form->addRow(QStringLiteral("纸张"), paper);
    form->addRow(QStringLiteral("宽(毫米)"), width);
    form->addRow(QStringLiteral("高(毫米)"), height);
    auto *orient = new QHBoxLayout;
    orient->addWidget(portrait);
    orient->addWidget(landscape);
    form->addRow(QStringLiteral("方向"), orient);
    form->addRow(QStringLiteral("左边距"), left);
    form->addRow(QStringLiteral("上边距"), top);
    form->addRow(QStringLiteral("右边距"), right);
    form->addRow(QStringLiteral("下边距"), bottom);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(box);
    // Width and height can be edited only for a custom size. The call below sets this up once, as
    // the index was chosen before the signal was connected.
    auto custom = [=] {
        const bool c = paper->currentData().toInt() < 0;
        width->setEnabled(c);
        height->setEnabled(c);
    };
    connect(paper, &QComboBox::currentIndexChanged, &dlg, custom);
    custom();
    if (dlg.exec() != QDialog::Accepted)
        return;
    const int id = paper->currentData().toInt();
    // A listed size is rebuilt from its id and the width and height boxes are ignored; only the
    // custom entry reads them.
    const QPageSize ps = id >= 0 ? QPageSize(QPageSize::PageSizeId(id))
                                 : QPageSize(QSizeF(width->value(), height->value()), QPageSize::Millimeter);
    m_model.setPage(ps, landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait,
                    QMarginsF(left->value(), top->value(), right->value(), bottom->value()));
    refresh();
}

// exec keeps the call here until the window closes, so the designer can live on the stack. The
// edited report reaches the caller's storage through `save`.
void designReport(Report &report, const std::function<bool(const Report &)> &save, QWidget *parent)
{
    TfrmReportDesigner designer(report, save, parent);
    designer.setWindowModality(Qt::ApplicationModal);
    designer.exec();
}

// Answers the trimmed expression, or an empty string on Cancel, so a caller cannot tell a blank
// one from a cancelled one. The text is not checked here.
QString buildExpression(const QStringList &fields, const QString &start, QWidget *parent)
{
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("frmExpression"));
    dlg.setWindowTitle(QStringLiteral("表达式"));
    auto *edit = new QLineEdit(start);
    edit->setObjectName(QStringLiteral("EdtExpression"));
    auto *fieldList = new QListWidget;
    fieldList->setObjectName(QStringLiteral("LstFields"));
    fieldList->addItems(fields);
    auto *functions = new QListWidget;
    functions->setObjectName(QStringLiteral("LstFunctions"));
    for (const auto &[name, description] : ReportDesignModel::functionList()) {
        auto *item = new QListWidgetItem(name, functions);
        item->setToolTip(description);
        item->setData(Qt::UserRole, description);
    }
    auto *about = new QLabel;
    about->setObjectName(QStringLiteral("LblDescription"));
    about->setWordWrap(true);
    QObject::connect(functions, &QListWidget::currentItemChanged, about, [about](QListWidgetItem *i) {
        // The current item is null when the list loses it, and the description is then cleared.
        about->setText(i ? i->data(Qt::UserRole).toString() : QString());
    });
    // insert works at the cursor and replaces selected text, so names can be put into the middle
    // of an expression.
    QObject::connect(fieldList, &QListWidget::itemDoubleClicked, edit,
                     [edit](QListWidgetItem *i) { edit->insert(i->text()); });
    // The parentheses come with the name, and the cursor ends up behind them; arguments have to be
    // typed in between.
    QObject::connect(functions, &QListWidget::itemDoubleClicked, edit,
                     [edit](QListWidgetItem *i) { edit->insert(i->text() + QStringLiteral("()")); });
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    QObject::connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto *lists = new QHBoxLayout;
    auto *fieldsLabel = new QLabel(QStringLiteral("字段"));
    fieldsLabel->setBuddy(fieldList);
    auto *functionsLabel = new QLabel(QStringLiteral("函数"));
    functionsLabel->setBuddy(functions);
    auto *left = new QVBoxLayout;
    left->addWidget(fieldsLabel);
    left->addWidget(fieldList);
    auto *right = new QVBoxLayout;
    right->addWidget(functionsLabel);
    right->addWidget(functions);
    lists->addLayout(left);
    lists->addLayout(right);
    auto *form = new QFormLayout(&dlg);
    form->addRow(QStringLiteral("表达式"), edit);
    form->addRow(lists);
    form->addRow(about);
    form->addRow(box);
    dlg.resize(640, 420);
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    return edit->text().trimmed();
}

} // namespace qz
