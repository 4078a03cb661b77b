#include "control/engine/QueryControl.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/data/QzDbTrans.h"
#include "framework/data/QzDocxWriter.h"
#include "framework/data/QzExcelWriter.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/print/GridTextExport.h"
#include "framework/print/ReportEngine.h"
#include "framework/print/ReportPageFile.h"
#include "framework/print/ReportTemplate.h"
#include "platform/DataSource.h"
#include "platform/WholeFile.h"
#include "tests/framework/data/MemTableRows.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <sys/stat.h>

using namespace qz;
using namespace qz::test;

// Every file the program writes is written whole or not at all: a write
// that runs out of room keeps the earlier file byte for byte and says that
// the file was not saved and why; a write with room replaces it.
class TestWholeFiles : public QObject {
    Q_OBJECT
private slots:
    void writers_data();
    void writers();
    void wholeFileParts_data();
    void wholeFileParts();
};

namespace {

// Where a disk "runs out of room": no file grows past this many bytes.
constexpr rlim_t Room = 64;

const QByteArray EarlierIni = QStringLiteral("[配置参数]\n启用库存管理=是\n车辆档案高度=180\n[参数]\n每日提醒=是\n"
                                             "[联系公司]\n车牌前导=粤\n")
                                  .toUtf8();

std::unique_ptr<TQzMemTable> sampleTable()
{
    QList<QVariantList> rows;
    for (int i = 1; i <= 12; ++i)
        rows << QVariantList{QStringLiteral("G%1").arg(i), QStringLiteral("打蜡抛光服务项目%1").arg(i), 100 + i};
    return memTable({{QStringLiteral("Code"), TFieldType::ftString, 10},
                     {QStringLiteral("Name"), TFieldType::ftString, 20},
                     {QStringLiteral("Qty"), TFieldType::ftInteger}},
                    rows);
}

QList<TQZExportColumn> exportColumns()
{
    return {{QStringLiteral("Code"), QStringLiteral("编码"), true},
            {QStringLiteral("Name"), QStringLiteral("名称"), true},
            {QStringLiteral("Qty"), QStringLiteral("数量"), true}};
}

Report sampleReport()
{
    Report r;
    r.title = QStringLiteral("日报");
    ReportBand *b = r.addBand(BandKind::Detail, QStringLiteral("d"));
    auto *l = b->add<ReportLabel>(QStringLiteral("remark"), QRectF(0, 0, 120, 5));
    l->caption = QStringLiteral("本日共完成洗车、打蜡、抛光等服务项目二十三项，收款合计壹仟贰佰元整。");
    return r;
}

ReportDocument sampleDocument()
{
    Report r = sampleReport();
    ReportEngine engine(r);
    return engine.prepare();
}

// A writer as the program calls it: empty when the file was saved, else
// what it says (the text of the error it raised or handed back).
using Writer = std::function<QString(const QString &file)>;

// A table whose picture column changes with every export, so that each
// export writes a side file other than the one before.
std::unique_ptr<TQzMemTable> pictureTable(int exportNo)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= 6; ++i)
        rows << QVariantList{QStringLiteral("车辆照片%1").arg(i), QByteArray(i + exportNo % 5, char('a' + exportNo % 26))};
    return memTable({{QStringLiteral("Name"), TFieldType::ftString, 20}, {QStringLiteral("Pic"), TFieldType::ftBlob}},
                    rows);
}

template <typename Call> QString raised(Call &&call)
{
    try {
        call();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

QString handedBack(const std::function<bool(QString *)> &call)
{
    QString error;
    return call(&error) ? QString() : (error.isEmpty() ? QStringLiteral("<failed without a word>") : error);
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

Q_DECLARE_METATYPE(Writer)

void TestWholeFiles::writers_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("earlier");
    QTest::addColumn<Writer>("write");
    QTest::addColumn<bool>("namesTheCause"); // the disk is full, in Chinese
    QTest::addColumn<qint64>("room");          // below 0: that many bytes short of the whole file
    QTest::addColumn<QStringList>("together"); // files written with it, replaced with it or not at all
    QTest::addColumn<bool>("throughLink");     // the file is a symbolic link to a file in another folder

    // Each writer over a plain file and over a link to one.
    const auto row = [](const char *name, const char *fileName, const QByteArray &earlier, const Writer &write,
                        bool namesTheCause, qint64 room, const QStringList &together = {}) {
        for (const bool link : {false, true})
            QTest::newRow(link ? qPrintable(QString::fromUtf8(name) + QStringLiteral(", through a link")) : name)
                << QString::fromUtf8(fileName) << earlier << write << namesTheCause << room << together << link;
    };
    row("settings INC.ini", "INC.ini", EarlierIni, Writer([](const QString &f) {
        return raised([&] { WriteIniValue(f, QStringLiteral("配置参数"), QStringLiteral("车辆档案高度"), "240"); });
    }), true, qint64(Room));
    row("grid layout", "日报dbgList.dbg", QByteArray("earlier layout"), Writer([](const QString &f) {
        auto table = sampleTable();
        TDataSource source;
        source.setDataSet(table.get());
        TQZDBGrid grid;
        grid.SetDataSource(&source);
        TQZDBGridColumns *columns = grid.Columns();
        columns->Clear();
        for (const char *name : {"Code", "Name", "Qty"}) {
            TQZColumn *c = columns->Add();
            c->SetFieldName(QString::fromLatin1(name));
            c->Title()->SetCaption(QStringLiteral("列 ") + QString::fromLatin1(name));
        }
        return raised([&] { columns->SaveToFile(f); });
    }), true, qint64(Room));
    row("Txt export", "out.txt", QByteArray("earlier text"), Writer([](const QString &f) {
        auto table = sampleTable();
        return raised([&] { TQZDatasetToText().SaveToFile(table.get(), exportColumns(), f); });
    }), true, qint64(Room));
    // The side file of the pictures is whole and small; the text file that
    // names its sizes runs out of room: neither of them is replaced.
    const auto exports = std::make_shared<int>(0);
    row("Txt export with its side file", "out.txt", QByteArray("earlier text"), Writer([exports](const QString &f) {
        auto table = pictureTable(++*exports);
        const QList<TQZExportColumn> columns{{QStringLiteral("Name"), QStringLiteral("名称"), true},
                                             {QStringLiteral("Pic"), QStringLiteral("照片"), true}};
        return raised([&] { TQZDatasetToText().SaveToFile(table.get(), columns, f); });
    }), true, qint64(Room), {QStringLiteral("out.mem")});
    row("Html export", "out.htm", QByteArray("earlier html"), Writer([](const QString &f) {
        auto table = sampleTable();
        return raised([&] { TQZDataSetToHTML().SaveToFile(table.get(), exportColumns(), f); });
    }), true, qint64(Room));
    const Writer dbfExport = [](const QString &f) {
        auto table = sampleTable();
        TQZDataSetToDBF dbf;
        dbf.DataSet = table.get();
        return raised([&] { dbf.SaveToFile(f); });
    };
    row("DBF export", "out.dbf", QByteArray("earlier dbf"), dbfExport, true, qint64(Room));
    // Every record written, only the library's closing flush finds no room.
    row("DBF export, last byte", "out.dbf", QByteArray("earlier dbf"), dbfExport, true, qint64(-1));
    row("settings INC.ini, last byte", "INC.ini", EarlierIni, Writer([](const QString &f) {
        return raised([&] { WriteIniValue(f, QStringLiteral("配置参数"), QStringLiteral("车辆档案高度"), "240"); });
    }), true, qint64(-1));
    // The workbook library writes its own temporary file first, which runs
    // out of room as well: the file is not saved, in that library's words.
    row("Excel export", "out.xlsx", QByteArray("earlier workbook"), Writer([](const QString &f) {
        auto table = sampleTable();
        return raised([&] {
            WriteDataSetToXlsx(table.get(), {{"Code", "编码", 60}, {"Name", "名称", 100}}, f);
        });
    }), false, qint64(Room));
    row("Word export", "out.docx", QByteArray("earlier document"), Writer([](const QString &f) {
        TQzDocxWriter doc;
        doc.AddParagraph(QStringLiteral("车辆档案"));
        return raised([&] { doc.SaveToFile(f); });
    }), true, qint64(Room));
    row("PDF", "日报.pdf", QByteArray("earlier pdf"), Writer([](const QString &f) {
        const ReportDocument doc = sampleDocument();
        return handedBack([&](QString *error) { return doc.writePdf(f, {}, error); });
    }), true, qint64(Room));
    row("report text", "日报.txt", QByteArray("earlier report text"), Writer([](const QString &f) {
        const ReportDocument doc = sampleDocument();
        return handedBack([&](QString *error) { return writeReportText(doc, f, error); });
    }), true, qint64(Room));
    row("report file", "日报.QRP", QByteArray("earlier pages"), Writer([](const QString &f) {
        const ReportDocument doc = sampleDocument();
        return handedBack([&](QString *error) { return reportpagefile::saveFile(doc, f, error); });
    }), true, qint64(Room));
    row("report template", "日报.qzr", QByteArray("earlier template"), Writer([](const QString &f) {
        const Report report = sampleReport();
        return handedBack([&](QString *error) { return reporttemplate::saveFile(report, f, error); });
    }), true, qint64(Room));
    row("rule export", "月报.QZE", QByteArray("earlier rule"), Writer([](const QString &f) {
        TQZQueryControl rule;
        rule.AnalyzerSQL = QStringLiteral("Select BillNo, Amount From tBill Where 1=1 :qqBDate");
        rule.JCKeyfields = QStringLiteral("BillNo");
        return raised([&] { rule.SaveRuleToFile(f); });
    }), true, qint64(Room));
    row("memory table file", "tables.mem", QByteArray("earlier table"), Writer([](const QString &f) {
        auto table = sampleTable();
        return raised([&] { table->SaveToFile(f); });
    }), true, qint64(Room));
}

void TestWholeFiles::writers()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, earlier);
    QFETCH(Writer, write);
    QFETCH(bool, namesTheCause);
    QFETCH(qint64, room);
    QFETCH(QStringList, together);
    QFETCH(bool, throughLink);
    QTemporaryDir dir;
    const QString file = dir.filePath(fileName);
    // Where the file's bytes live: the file, or the target of the link.
    const QString kept = throughLink ? dir.filePath(QStringLiteral("kept/") + fileName) : file;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("kept"))));
    const QStringList files = QStringList{fileName} + together;
    for (const QString &name : files) {
        const QString path = name == fileName ? kept : dir.filePath(name);
        QFile earlierFile(path);
        QVERIFY(earlierFile.open(QIODevice::WriteOnly));
        earlierFile.write(name == fileName ? earlier : earlier + ' ' + name.toUtf8());
        earlierFile.close();
        // The shop's own choice of who may read it, which a save keeps.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    }
    if (throughLink)
        QVERIFY(QFile::link(kept, file));
    const auto modeOf = [](const QString &path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    const auto everyFile = [&] {
        QList<QByteArray> out;
        for (const QString &name : files)
            out << bytesOf(dir.filePath(name)) << QByteArray::number(modeOf(dir.filePath(name)), 8);
        return out;
    };
    const auto entries = [](const QString &folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    };
    QStringList inDir = files;
    inDir.sort();

    // With room the file is replaced, as it always was, its mode kept and a
    // link still a link to the file that was replaced.
    QCOMPARE(write(file), QString());
    const QByteArray whole = bytesOf(file);
    QVERIFY(whole != earlier);
    QCOMPARE(QFileInfo(file).isSymLink(), throughLink);
    QCOMPARE(bytesOf(kept), whole);
    QCOMPARE(modeOf(kept), 0600);
    const QList<QByteArray> written = everyFile();
    if (room < 0)
        room += whole.size();
    QVERIFY2(whole.size() > room, "the row must write more than the room there is");
    if (fileName == QLatin1String("INC.ini"))
        QCOMPARE(ReadIniValue(file, QStringLiteral("配置参数"), QStringLiteral("启用库存管理"), "否").toString(),
                 QStringLiteral("是"));

    // Out of room: the files written a moment ago stay byte for byte with
    // their modes, the failure is told, and nothing is left beside them.
    QString said;
    {
        FileSizeLimit limit{rlim_t(room)};
        said = write(file);
    }
    QCOMPARE(everyFile(), written);
    QCOMPARE(QFileInfo(file).isSymLink(), throughLink);
    QVERIFY2(said.contains(QStringLiteral("未能保存")), qPrintable(said));
    for (const QString &name : files)
        QVERIFY2(said.contains(QDir::toNativeSeparators(dir.filePath(name))), qPrintable(said));
    if (namesTheCause)
        QVERIFY2(said.contains(QStringLiteral("文件太大")), qPrintable(said));
    QCOMPARE(entries(dir.path()), inDir);
    QCOMPARE(entries(dir.filePath(QStringLiteral("kept"))), throughLink ? QStringList{fileName} : QStringList{});
}

void TestWholeFiles::wholeFileParts_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("bytes") << "bytes";
    QTest::newRow("a stream through the device") << "stream";
    QTest::newRow("a finished file moved into place") << "place";
}

// The piece itself, each way a writer uses it; a long write goes past the
// file device's own buffer, a short one stays in it until the commit.
void TestWholeFiles::wholeFileParts()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.dat"));
    const QByteArray earlier("earlier");
    for (const qsizetype size : {qsizetype(200), qsizetype(100000)}) {
        {
            QFile earlierFile(file);
            QVERIFY(earlierFile.open(QIODevice::WriteOnly));
            earlierFile.write(earlier);
        }
        const QByteArray data(size, 'x');
        auto write = [&]() -> FileSaveFailure {
            if (how == QLatin1String("bytes"))
                return WholeFile::save(file, data);
            if (how == QLatin1String("stream")) {
                WholeFile w(file);
                if (w.open()) {
                    QDataStream out(w.device());
                    out.writeRawData(data.constData(), int(data.size()));
                    w.commit();
                }
                return w.failure();
            }
            const QString part = dir.filePath(QStringLiteral(".a.dat.part"));
            QFile f(part);
            f.open(QIODevice::WriteOnly);
            const bool complete = f.write(data) == data.size() && f.flush();
            const int error = complete ? 0 : EFBIG;
            f.close();
            return WholeFile::place(part, file, complete, error);
        };
        FileSaveFailure failure;
        {
            FileSizeLimit limit(Room);
            failure = write();
        }
        QCOMPARE(bytesOf(file), earlier);
        QVERIFY(failure.failed());
        // The process's file-size limit: the file is too large for the
        // folder, whatever room its disk has.
        QCOMPARE(failure.fault, StorageFault::FileTooLarge);
        QCOMPARE(failure.message(), QStringLiteral("文件“%1”未能保存：文件太大,超出了“%2”允许的文件大小")
                                        .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(dir.path())));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("a.dat")});

        QVERIFY(!write().failed());
        QCOMPARE(bytesOf(file), data);
    }
}

QTEST_MAIN(TestWholeFiles)
#include "tst_wholefiles.moc"
