/*
 * Tests what happens to a form when it is dressed: captions go from simplified to traditional
 * characters by way of a code table, labels take colours from the settings, and labelled edits
 * follow the structure of their data set. DressForm works on a finished widget tree, so the tests
 * build the children first and compare captions, colours and visibility afterwards. Language
 * setting, code table source and installed TdmDatabase are shared by the whole process, so the
 * tests reset them for the ones that follow.
 */
#include "framework/controls/QzLanguage.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/controls/widgets/QzStdCtrls.h"
#include "framework/data/QzDataModule.h"
#include "framework/data/QzRctStr.h"
#include "framework/data/widgets/Base.h"
#include "framework/forms/QzDressForm.h"
#include "platform/DataSource.h"

#include <QCheckBox>
#include <QMenu>
#include <QTabWidget>
#include <QTextCodec>
#include <QtTest>

using namespace qz;

class TestDressForm : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void codeTable_data();
    void codeTable();
    void languageZeroKeepsCaptions();
    void languageThreeConverts();
    void languageTwoInTheControls();
    void greenLabelTakesFontColor_data();
    void greenLabelTakesFontColor();
    void labelledEditsFromStructure();
};

namespace {

// A code table of `size` bytes with an entry for each GB2312 character of
// `mapped` (the Big5 bytes of `to`), and an entry of two zero bytes for 乙.
QByteArray fixtureTable(int size = 0x10000)
{
    // Starts as zeros, so a character that is not passed to put, such as 乙, keeps an empty entry.
    QByteArray table(size, '\0');
    QTextCodec *gb = QTextCodec::codecForName("GBK");
    QTextCodec *big5 = QTextCodec::codecForName("Big5");
    auto put = [&](const QString &from, const QString &to) {
        const QByteArray g = gb->fromUnicode(from);
        const QByteArray b = big5->fromUnicode(to);
        // Both bytes count from 0xA1, with 256 entries of two bytes for each lead byte. 这 is D5 E2
        // in GBK, which gives (0x34 * 256 + 0x41) * 2 = 0x6882.
        const int offset = ((quint8(g.at(0)) - 0xA1) * 256 + (quint8(g.at(1)) - 0xA1)) * 2;
        // Both bytes of an entry must fit; in a smaller table the character gets no entry at all.
        if (offset + 1 < table.size()) {
            table[offset] = b.at(0);
            table[offset + 1] = b.at(1);
        }
    };
    put(QStringLiteral("这"), QStringLiteral("這"));
    put(QStringLiteral("个"), QStringLiteral("個"));
    put(QStringLiteral("编"), QStringLiteral("編"));
    put(QStringLiteral("号"), QStringLiteral("號"));
    return table;
}

// Switches language and code table for one scope. The destructor also runs when a failed check
// leaves the test early, so the next test starts with language 0 and no table source.
struct Language {
    Language(int language, const QByteArray &table)
    {
        SetLanguageSetting(language);
        // The callback holds its own copy of the table, so it does not depend on the argument
        // staying alive.
        SetCodeTableSource([table] { return table; });
    }
    ~Language()
    {
        SetLanguageSetting(0);
        SetCodeTableSource(nullptr);
    }
};

} // namespace

void TestDressForm::cleanup()
{
    // QtTest calls this after each test function and data row, also after a failed one. Tests
    // install the address of a local TdmDatabase, which no later test may find.
    TdmDatabase::install(nullptr);
}

void TestDressForm::codeTable_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("converted");
    const QByteArray full = fixtureTable();
    QTest::newRow("mapped, ASCII copied") << full << "a这个b" << "a這個b";
    QTest::newRow("zero entry dropped") << full << "这乙个" << "這個";
    // The entry for 这 at 0x6882 lies outside a table of 0x2000 bytes, so the character is dropped
    // and nothing is read past the end.
    QTest::newRow("entry beyond a short table dropped") << fixtureTable(0x2000) << "a这" << "a";
    // 齄 (lead byte 0xF7) lies beyond a table that ends before it.
    QTest::newRow("high lead byte beyond the table") << full.left(0x9000) << "这齄" << "這";
    // ASCII does not need the table: x survives even without one, while 这 is dropped.
    QTest::newRow("empty table") << QByteArray() << "这x" << "x";
}

void TestDressForm::codeTable()
{
    QFETCH(QByteArray, table);
    QFETCH(QString, text);
    QFETCH(QString, converted);
    QCOMPARE(GBTextToCodes(table, text), converted);
}

void TestDressForm::languageZeroKeepsCaptions()
{
    // A working table is supplied, so captions that stay as they are prove the effect of language
    // 0 and not of a missing table.
    SetCodeTableSource([] { return fixtureTable(); });
    TQZBitBtn plain(QStringLiteral("这个"));
    QCOMPARE(plain.text(), QStringLiteral("这个"));
    TFrmBase form;
    form.setWindowTitle(QStringLiteral("这个"));
    auto *label = new TQZLabel(QStringLiteral("编号"), &form);
    auto *check = new QCheckBox(QStringLiteral("这个"), &form);
    auto *panel = new TQZPanel(&form);
    panel->setCaption(QStringLiteral("编号"));
    auto *tabs = new QTabWidget(&form);
    tabs->addTab(new QWidget, QStringLiteral("这个"));
    auto *menu = new QMenu(&form);
    QAction *item = menu->addAction(QStringLiteral("编号"));
    DressForm(&form);
    QCOMPARE(form.windowTitle(), QStringLiteral("这个"));
    QCOMPARE(label->text(), QStringLiteral("编号"));
    QCOMPARE(check->text(), QStringLiteral("这个"));
    QCOMPARE(panel->caption(), QStringLiteral("编号"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("这个"));
    QCOMPARE(item->text(), QStringLiteral("编号"));
    // The language was not changed here, so the table source is all there is to put back.
    SetCodeTableSource(nullptr);
}

void TestDressForm::languageThreeConverts()
{
    // Comes before the widgets, since a control may convert its caption while it is being made, as
    // languageTwoInTheControls shows for the button.
    Language language(3, fixtureTable());
    QWidget form;
    form.setWindowTitle(QStringLiteral("这个"));
    auto *label = new TQZLabel(QStringLiteral("编号:"), &form);
    // The middle character has an empty entry and disappears from the converted caption.
    auto *button = new TQZBitBtn(QStringLiteral("这乙个"), &form);
    auto *menu = new QMenu(&form);
    QAction *item = menu->addAction(QStringLiteral("编号"));
    DressForm(&form);
    QCOMPARE(form.windowTitle(), QStringLiteral("這個"));
    QCOMPARE(label->text(), QStringLiteral("編號:"));
    QCOMPARE(button->text(), QStringLiteral("這個"));
    QCOMPARE(item->text(), QStringLiteral("編號"));
}

void TestDressForm::languageTwoInTheControls()
{
    Language language(2, fixtureTable());
    TQZLabel label;
    label.setCaption(QStringLiteral("编号"));
    QCOMPARE(label.text(), QStringLiteral("編號"));
    // A bitmap button converts the caption it is made with; text set later
    // is the caller's and stays.
    TQZBitBtn button(QStringLiteral("这个"));
    QCOMPARE(button.text(), QStringLiteral("這個"));
    button.setText(QStringLiteral("编号"));
    QCOMPARE(button.text(), QStringLiteral("编号"));
    // The dressing itself converts only with 3.
    QWidget form;
    auto *check = new QCheckBox(QStringLiteral("编号"), &form);
    DressForm(&form);
    QCOMPARE(check->text(), QStringLiteral("编号"));
}

void TestDressForm::greenLabelTakesFontColor_data()
{
    QTest::addColumn<QColor>("designed");
    QTest::addColumn<bool>("withSettings");
    QTest::addColumn<QColor>("shown");
    // The lowest byte of the setting is red: 0x332211 gives red 0x11, green 0x22 and blue 0x33.
    QTest::newRow("clGreen takes the setting") << QColor(0, 128, 0) << true << QColor(0x11, 0x22, 0x33);
    QTest::newRow("another colour stays") << QColor(Qt::yellow) << true << QColor(Qt::yellow);
    // A TdmDatabase is installed in this case too; it is FontColor that keeps its initial value.
    QTest::newRow("no setting: clGreen stays") << QColor(0, 128, 0) << false << QColor(0, 128, 0);
}

void TestDressForm::greenLabelTakesFontColor()
{
    QFETCH(QColor, designed);
    QFETCH(bool, withSettings);
    QFETCH(QColor, shown);
    TdmDatabase dm;
    if (withSettings)
        dm.Settings.FontColor = 0x332211; // stored as 0x00BBGGRR
    TdmDatabase::install(&dm);
    QWidget form;
    auto *label = new TQZLabel(QStringLiteral("x"), &form);
    label->setColor(designed);
    DressForm(&form);
    QCOMPARE(label->color(), shown);
}

void TestDressForm::labelledEditsFromStructure()
{
    TQZRctStr s;
    TMstSection *code = s.MstSections()->AddSection();
    code->FieldName = QStringLiteral("ItemCode");
    code->CFieldName = QStringLiteral("编号");
    code->CanNull = false;
    TMstSection *hidden = s.MstSections()->AddSection();
    hidden->FieldName = QStringLiteral("Cost");
    hidden->CFieldName = QStringLiteral("成本");
    hidden->Visible = false;
    // The sections carry caption and visibility, the field definitions the type and size. Both
    // name the same two fields and are complete before CreateTable and Open.
    s.FieldDefs().Add(QStringLiteral("ItemCode"), TFieldType::ftString, 20);
    s.FieldDefs().Add(QStringLiteral("Cost"), TFieldType::ftString, 20);
    s.CreateTable();
    s.Open();
    TDataSource source;
    source.setDataSet(&s);
    TdmDatabase dm;
    dm.Settings.LineColor = 0x0000FF; // red
    TdmDatabase::install(&dm);
    // Declared after the data set, the source and the module, so the form and its edits are
    // destroyed before the objects they refer to.
    QWidget form;
    auto *codeEdit = new tQZDBLabelEdit(&form);
    codeEdit->SetDataSource(&source);
    codeEdit->SetDataField(QStringLiteral("ItemCode"));
    // This caption must give way to the one from the structure; the edit without a data source
    // below keeps its own.
    codeEdit->SetLabelCaption(QStringLiteral("designed"));
    auto *costEdit = new tQZDBLabelEdit(&form);
    costEdit->SetDataSource(&source);
    costEdit->SetDataField(QStringLiteral("Cost"));
    auto *plain = new tQZDBLabelEdit(&form);
    plain->SetLabelCaption(QStringLiteral("自由"));
    // A child of a form not yet shown reports that it is invisible. Showing the form first makes
    // the later check on costEdit prove that DressForm has hidden it.
    form.show();
    QVERIFY(costEdit->isVisible());
    DressForm(&form);
    QCOMPARE(codeEdit->LabelCaption(), QStringLiteral("编号"));
    QCOMPARE(codeEdit->LabelColor(), QColor(0, 0, 128));
    QVERIFY(codeEdit->isVisible());
    QVERIFY(!costEdit->isVisible());
    QCOMPARE(costEdit->LabelColor(), tQZDBLabelEdit::DefaultLabelColor());
    QCOMPARE(plain->LabelCaption(), QStringLiteral("自由"));
    QCOMPARE(codeEdit->lineColor(), QColor(Qt::red));
}

QTEST_MAIN(TestDressForm)
#include "tst_dressform.moc"
