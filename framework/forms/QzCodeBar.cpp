/*
 * Builds the window around a bar-code list: a strip of tool buttons, a grid over the list's own
 * memory table, and two groups of inputs for fixed and serial codes. A click on a generate button
 * passes the current inputs to the list, while the save and read buttons ask for a file name
 * first. The list does the checking and returns a reason when it refuses, which the window shows
 * as a message. Because the grid reads the same table the list writes to, no records are copied
 * between them.
 */
#include "framework/forms/QzCodeBar.h"

#include "framework/controls/widgets/QzEdits.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "platform/DataSource.h"
#include "platform/MessageService.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

namespace {

const QString kFilter = QStringLiteral("*.Bar");

// The file dialogs carry the default extension "Bar".
QString askFileName(QWidget *owner, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(mode);
    dialog.setNameFilter(kFilter);
    dialog.setDefaultSuffix(QStringLiteral("Bar"));
    // Reading needs a file that is already there, while saving keeps the dialog's default mode so
    // that a new name can be typed.
    if (mode == QFileDialog::AcceptOpen)
        dialog.setFileMode(QFileDialog::ExistingFile);
    // Cancelling gives an empty string, and value(0) gives the same for an empty selection, so
    // callers need only test isEmpty().
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

void showRefusal(const QString &why)
{
    error(QStringLiteral("提示"), why);
}

QSpinBox *countSpin(QWidget *parent, const char *name)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    // Zero is a permitted count: the list then appends nothing and reports no error.
    spin->setRange(0, 99999);
    spin->setValue(1);
    return spin;
}

TQZEdit *codeEdit(QWidget *parent, const char *name)
{
    auto *edit = new TQZEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // The limit is the width of the code field, so a fixed code typed here fits it. The name and
    // price inputs are made by this helper too and share the limit.
    edit->setMaxLength(CodeBarList::CodeLength);
    return edit;
}

void addRow(QGridLayout *layout, int row, const QString &caption, QWidget *field)
{
    // The label gets the field's parent, the group box, which therefore owns and deletes both.
    auto *label = new QLabel(caption, field->parentWidget());
    label->setBuddy(field);
    layout->addWidget(label, row, 0);
    layout->addWidget(field, row, 1);
}

} // namespace

// The list and the data source are members, whereas the widgets are children owned through Qt's
// parent chain. The two are destroyed at different times, which is why the destructor has work to
// do.
TFrmCodeBar::TFrmCodeBar(QWidget *parent) : TFrmBase(parent), m_source(std::make_unique<TDataSource>())
{
    setObjectName(QStringLiteral("FrmCodeBar"));
    setWindowTitle(QStringLiteral("条形码设置器"));
    // Closing deletes the form, so it has to be created with new, and no pointer to it may be used
    // after it closes.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *band = new QHBoxLayout;
    band->setSpacing(0);
    QToolButton *clear = toolButton(QStringLiteral("BtnClear"), QStringLiteral("清空"),
                                    style()->standardIcon(QStyle::SP_TrashIcon));
    QToolButton *save = toolButton(QStringLiteral("BtnSave"), QStringLiteral("保存"),
                                   style()->standardIcon(QStyle::SP_DialogSaveButton));
    QToolButton *read = toolButton(QStringLiteral("BtnRead"), QStringLiteral("读出"),
                                   style()->standardIcon(QStyle::SP_DialogOpenButton));
    QToolButton *print = toolButton(QStringLiteral("BtnPrint"), QStringLiteral("打印"),
                                    style()->standardIcon(QStyle::SP_FileIcon));
    QToolButton *quit = toolButton(QStringLiteral("BtnExit"), QStringLiteral("退出"),
                                   style()->standardIcon(QStyle::SP_DialogCloseButton));
    for (QToolButton *b : {clear, save, read, print, quit})
        band->addWidget(b);
    band->addStretch(1);
    connect(clear, &QToolButton::clicked, this, [this] { m_list.clear(); });
    connect(save, &QToolButton::clicked, this, [this] {
        const QString name = askFileName(this, QFileDialog::AcceptSave);
        if (!name.isEmpty())
            SaveList(name);
    });
    connect(read, &QToolButton::clicked, this, [this] {
        const QString name = askFileName(this, QFileDialog::AcceptOpen);
        if (!name.isEmpty())
            ReadList(name);
    });
    connect(quit, &QToolButton::clicked, this, &QWidget::close);

    // The source holds the address of the list's table. m_list is declared before m_source, so
    // members are destroyed in the order source, then list, and the table outlives the source.
    m_source->setDataSet(&m_list.table());
    m_grid = new TQZDBGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->SetDataSource(m_source.get());
    const char *const fields[] = {"itemcode", "itemname", "saleprice", "remark"};
    const QString titles[] = {QStringLiteral("条码"), QStringLiteral("名称"), QStringLiteral("销售价"),
                              QStringLiteral("说明")};
    // Starting from no columns makes the four below the only ones, in this order. Their field
    // names have to match those that CodeBarList defines.
    m_grid->Columns()->Clear();
    // Both arrays are read by the same index, so a further column needs an entry in each and a new
    // loop bound.
    for (int i = 0; i < 4; ++i) {
        TQZColumn *c = m_grid->Columns()->Add();
        c->SetFieldName(QString::fromLatin1(fields[i]));
        c->Title()->SetCaption(titles[i]);
        c->Title()->SetAlignment(TAlignment::taCenter);
    }
    m_grid->setFixedWidth(537);

    auto *fixed = new QGroupBox(QStringLiteral("固定条码："), this);
    fixed->setObjectName(QStringLiteral("GroupBox1"));
    m_edtCode = codeEdit(fixed, "EdtCode");
    m_spnCount = countSpin(fixed, "SpnCount");
    m_edtName = codeEdit(fixed, "EdtName");
    m_edtPrice = codeEdit(fixed, "EdtPrice");
    auto *makeFixed = new QPushButton(QStringLiteral("生成"), fixed);
    makeFixed->setObjectName(QStringLiteral("BtnFixed"));
    auto *fixedLayout = new QGridLayout(fixed);
    addRow(fixedLayout, 0, QStringLiteral("条码："), m_edtCode);
    addRow(fixedLayout, 1, QStringLiteral("份数："), m_spnCount);
    addRow(fixedLayout, 2, QStringLiteral("名称："), m_edtName);
    addRow(fixedLayout, 3, QStringLiteral("销售价："), m_edtPrice);
    fixedLayout->addWidget(makeFixed, 4, 1, Qt::AlignRight);
    // The inputs are read at the moment of the click, so nothing has to be kept in step while the
    // user types.
    connect(makeFixed, &QPushButton::clicked, this, &TFrmCodeBar::GenerateFixed);

    auto *serial = new QGroupBox(QStringLiteral("自动序号条码："), this);
    serial->setObjectName(QStringLiteral("GroupBox2"));
    m_edtStart = codeEdit(serial, "EdtStart");
    m_spnSerialCount = countSpin(serial, "SpnSerialCount");
    auto *makeSerial = new QPushButton(QStringLiteral("生成"), serial);
    makeSerial->setObjectName(QStringLiteral("BtnSerial"));
    auto *serialLayout = new QGridLayout(serial);
    addRow(serialLayout, 0, QStringLiteral("起始："), m_edtStart);
    addRow(serialLayout, 1, QStringLiteral("份数："), m_spnSerialCount);
    serialLayout->addWidget(makeSerial, 2, 1, Qt::AlignRight);
    connect(makeSerial, &QPushButton::clicked, this, &TFrmCodeBar::GenerateSerial);

    auto *right = new QVBoxLayout;
    right->addWidget(fixed);
    right->addWidget(serial);
    right->addStretch(1);
    auto *body = new QHBoxLayout;
    body->addWidget(m_grid);
    body->addLayout(right, 1);
    auto *form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->addLayout(band);
    form->addLayout(body, 1);
    // The window cannot be resized. The grid takes 537 of the 806 pixels, which leaves 269, less
    // the spacing, for the two groups on the right.
    setFixedSize(806, 529);
}

TFrmCodeBar::~TFrmCodeBar()
{
    // The grid is a child widget and is deleted by the base class destructor, after m_source and
    // m_list are already gone. Detaching it here keeps it from reaching a destroyed data source.
    m_grid->SetDataSource(nullptr);
}

QToolButton *TFrmCodeBar::toolButton(const QString &name, const QString &caption, const QIcon &icon)
{
    auto *b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(caption);
    b->setIcon(icon);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setFixedSize(48, 39);
    return b;
}

// The price goes over as typed, and the list parses it. An empty code or a count of 0 comes back
// as success, so no message appears in those cases.
void TFrmCodeBar::GenerateFixed()
{
    QString why;
    if (!m_list.addFixed(m_edtCode->text(), m_spnCount->value(), m_edtName->text(), m_edtPrice->text(), &why))
        showRefusal(why);
}

// The run is accepted or refused as a whole: if the last code would be too long, none of the codes
// is appended.
void TFrmCodeBar::GenerateSerial()
{
    QString why;
    if (!m_list.addSerial(m_edtStart->text(), m_spnSerialCount->value(), &why))
        showRefusal(why);
}

void TFrmCodeBar::SaveList(const QString &fileName)
{
    QString why;
    if (!m_list.save(fileName, &why))
        showRefusal(why);
}

// A file that is read replaces the current records instead of adding to them. If it is refused,
// the grid still shows the old ones, because load fills a separate table first.
void TFrmCodeBar::ReadList(const QString &fileName)
{
    QString why;
    if (!m_list.load(fileName, &why))
        showRefusal(why);
}

} // namespace qz
