/*
 * Checks that the tables behind the main menu agree with each other: menus, commands, rights and
 * pictures. It also tests how a report's name is taken from its menu caption. The tables are only
 * read, so the tests may run in any order.
 */
#include "app/shell/MainMenuTree.h"

#include <QSet>
#include <QtTest>

using namespace qz;

class TestMainMenuTree : public QObject {
    Q_OBJECT
private slots:
    void everyDispatchHasAWindow();
    void captionsAreUnique();
    void everyItemHasAPicture();
    void reportCaption_data();
    void reportCaption();
};

void TestMainMenuTree::everyDispatchHasAWindow()
{
    for (const MenuItemDef &m : mainMenuItems()) {
        QVERIFY2(mainMenus().contains(m.menu), qPrintable(m.menu));
        if (m.action == MenuAction::Dispatch) {
            // The caption is the link: it finds the command and is also the operation of the right
            // under 主, so renaming an item touches all three.
            QVERIFY2(findCommand(m.caption), qPrintable(m.caption));
            QCOMPARE(m.rightModule, QStringLiteral("主"));
            QCOMPARE(m.rightOperation, m.caption);
        }
        if (m.action == MenuAction::OpenChild)
            QVERIFY2(!m.className.isEmpty() && !m.objectName.isEmpty(), qPrintable(m.caption));
    }
    QVERIFY(!findCommand(QStringLiteral("不存在")));
}

void TestMainMenuTree::everyItemHasAPicture()
{
    for (const MenuItemDef &m : mainMenuItems())
        QVERIFY2(m.imageIndex >= 0 && m.imageIndex < ReportMenuImageIndex, qPrintable(m.caption));
    // The report picture is the last one, and the fixed items must stay below its index.
    QCOMPARE(MainMenuImageCount, ReportMenuImageIndex + 1);
}

void TestMainMenuTree::captionsAreUnique()
{
    QSet<QString> captions, names;
    for (const CommandDef &c : commandTable()) {
        QVERIFY2(!captions.contains(c.caption), qPrintable(c.caption));
        // Object names are compared in lower case, so two that differ only in case count as
        // duplicates.
        QVERIFY2(!names.contains(c.objectName.toLower()), qPrintable(c.objectName));
        captions << c.caption;
        names << c.objectName.toLower();
    }
}

void TestMainMenuTree::reportCaption_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("name");
    QTest::newRow("accelerator") << "日报(&D)" << "日报";
    QTest::newRow("plain") << "月报" << "月报";
    // Brackets are dropped only with an accelerator inside: (&D) goes, (旧) stays in the name.
    QTest::newRow("parenthesis without &") << "月报(旧)" << "月报(旧)";
}

void TestMainMenuTree::reportCaption()
{
    QFETCH(QString, caption);
    QFETCH(QString, name);
    QCOMPARE(reportNameOfCaption(caption), name);
}

QTEST_GUILESS_MAIN(TestMainMenuTree)
#include "tst_mainmenutree.moc"
