// Page files: prepared pages saved and read back draw the same; cut,
// foreign, newer and bit-flipped files load nothing and keep the pages.
#include "ReportTestData.h"
#include "framework/print/ReportEngine.h"
#include "framework/print/ReportPageFile.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QRandomGenerator>
#include <QtTest>

using namespace qz;
using namespace qz::reporttest;

namespace {

ReportDocument samplePages()
{
    Report r;
    r.title = QStringLiteral("库存清单");
    r.pageSize = QPageSize(QPageSize::A6);
    ReportBand *d = r.addBand(BandKind::Detail, "d");
    auto *l = d->add<ReportLabel>("remark", QRectF(0, 0, 40, 5));
    l->caption = QString(400, QChar(0x4FDD)) + QStringLiteral(" end");
    l->autoSize = false;
    l->autoStretch = true;
    l->frame = ReportFrame{true, true, true, true, 0.5, Qt::darkGreen};
    QImage img(8, 8, QImage::Format_ARGB32);
    img.fill(Qt::magenta);
    auto *p = d->add<ReportPicture>("p", QRectF(50, 0, 10, 10));
    p->image = img;
    p->stretch = true;
    d->add<ReportShape>("s", QRectF(62, 0, 8, 8))->shape = ReportShape::Shape::RoundedRectangle;
    ReportEngine engine(r);
    return engine.prepare();
}

QByteArray withVersion(QByteArray bytes, quint32 version)
{
    QByteArray v;
    QDataStream(&v, QIODevice::WriteOnly) << version;
    bytes.replace(8, 4, v);
    return bytes;
}

// A file whose checksum is right but whose first count claims more
// entries than there are bytes.
QByteArray hugeCount()
{
    QByteArray body;
    QDataStream s(&body, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_4);
    s << QStringLiteral("t") << quint32(0xFFFFFFF0);
    QByteArray out("QZRPAGES");
    QDataStream h(&out, QIODevice::Append);
    h << quint32(1) << quint64(body.size());
    out += body;
    out += QCryptographicHash::hash(body, QCryptographicHash::Sha256);
    return out;
}

} // namespace

class TestReportPageFile : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void damaged_data();
    void damaged();
    void flippedBits();
    void missingFileKeepsThePages();
};

void TestReportPageFile::roundTrip()
{
    const ReportDocument doc = samplePages();
    QVERIFY(doc.pageCount() >= 2);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pages.QRP"));
    QString error;
    QVERIFY2(reportpagefile::saveFile(doc, file, &error), qPrintable(error));
    ReportDocument back;
    QVERIFY2(reportpagefile::loadFile(file, back, &error), qPrintable(error));
    QCOMPARE(back.pageCount(), doc.pageCount());
    QVERIFY(back.pages == doc.pages);
    QCOMPARE(back.title, doc.title);
    for (int p = 0; p < doc.pageCount(); ++p)
        QCOMPARE(back.renderPage(p, 120), doc.renderPage(p, 120));
}

void TestReportPageFile::damaged_data()
{
    const QByteArray good = reportpagefile::save(samplePages());
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QByteArray() << "不是报表文件";
    QTest::newRow("foreign") << QByteArray("PK\x03\x04 something else entirely") << "不是报表文件";
    QTest::newRow("cut in the header") << good.left(10) << "不是报表文件";
    QTest::newRow("cut in the pages") << good.left(good.size() / 2) << "长度不符";
    QTest::newRow("cut at the end") << good.chopped(1) << "长度不符";
    QTest::newRow("newer version") << withVersion(good, 2) << "版本 2";
    QTest::newRow("count beyond the bytes") << hugeCount() << "不能读取";
}

void TestReportPageFile::damaged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    ReportDocument doc = samplePages();
    const int pages = doc.pageCount();
    QString error;
    QVERIFY(!reportpagefile::load(bytes, doc, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(doc.pageCount(), pages);
}

void TestReportPageFile::flippedBits()
{
    const QByteArray good = reportpagefile::save(samplePages());
    QRandomGenerator rng(7031);
    for (int trial = 0; trial < 300; ++trial) {
        QByteArray bad = good;
        const qsizetype at = qsizetype(rng.bounded(quint32(bad.size())));
        bad[at] = char(bad.at(at) ^ char(1 << rng.bounded(8)));
        ReportDocument doc;
        QString error;
        QVERIFY2(!reportpagefile::load(bad, doc, &error), qPrintable(QString::number(at)));
        QVERIFY(!error.isEmpty());
        QCOMPARE(doc.pageCount(), 0);
    }
}

void TestReportPageFile::missingFileKeepsThePages()
{
    ReportDocument doc = samplePages();
    const int pages = doc.pageCount();
    QString error;
    QVERIFY(!reportpagefile::loadFile(QStringLiteral("/nonexistent/pages.QRP"), doc, &error));
    QCOMPARE(error, QStringLiteral("文件不存在！"));
    QCOMPARE(doc.pageCount(), pages);
}

QTEST_MAIN(TestReportPageFile)
#include "tst_reportpagefile.moc"
