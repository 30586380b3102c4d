// The program's pictures: every name the programs use has its drawing in the
// one registry (none falls back to the neutral square), and a name is drawn
// the same whoever asks for it.

#include "pvbase/previewicons.h"

#include "framework/drawnicons.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

namespace {

// The folders of the programs and libraries, from the source tree's root.
const char *const SourceFolders[]
    = {"platform", "dictionary", "querykit", "reportkit", "preview", "appkit", "varmain", "portdesk"};

// Every picture name written in the sources, with the file that names it:
// a picture file name in quotes ("PV_FRSTP.ICO", "~greenb.ico"), or the
// name handed to a picture function (drawnIcon(u"QHIT")).
QMultiMap<QString, QString> picturesNamedInSources()
{
    static const QRegularExpression fileName(QStringLiteral("\"(~?[A-Za-z0-9_]+\\.(?:ico|gif|bmp|cur))\""),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression handed(QStringLiteral(
        "\\b(?:drawnIcon|drawnPixmap|previewIcon|previewCursor)\\(\\s*(?:u|QStringLiteral\\()?\"([^\"]+)\""));
    QMultiMap<QString, QString> names;
    const QString root = QStringLiteral(VARN_FIXTURES "/../..");
    for (const char *folder : SourceFolders) {
        QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(f.readAll());
            for (const QRegularExpression *re : {&fileName, &handed}) {
                auto m = re->globalMatch(text);
                while (m.hasNext())
                    names.insert(m.next().captured(1), path.mid(root.size() + 1));
            }
        }
    }
    return names;
}

QImage imageOf(const QIcon &icon) { return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32); }

} // namespace

class TestPictures : public QObject
{
    Q_OBJECT
private slots:
    void everyNamedPictureIsDrawn();
    void printingOptionPicturesAreDrawn();
    void oneDrawingPerName_data();
    void oneDrawingPerName();
    void unknownNameGivesTheNeutralSquare();
};

void TestPictures::everyNamedPictureIsDrawn()
{
    const QMultiMap<QString, QString> named = picturesNamedInSources();
    // The scan reads the sources: names of each kind are among them.
    for (const char *sample : {"PV_FRSTP.ICO", "~PV_PGS_1.ICO", "PV_2FILE.ICO", "QHIT", "product5g.gif", "QWPICK.ICO"})
        QVERIFY2(named.contains(QLatin1String(sample)), sample);
    QStringList missing;
    for (auto it = named.cbegin(); it != named.cend(); ++it)
        if (!hasPicture(it.key()))
            missing << it.key() + QStringLiteral(" (") + it.value() + QLatin1Char(')');
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
}

// The names the printing options make from the choices.
void TestPictures::printingOptionPicturesAreDrawn()
{
    QStringList missing;
    for (int up = 1; up <= 3; ++up)
        for (bool landscape : {false, true})
            for (bool duplex : {false, true})
                for (int border = 1; border <= 3; ++border)
                    if (!hasPicture(layoutPictureName(up, landscape, duplex, border)))
                        missing << layoutPictureName(up, landscape, duplex, border);
    for (bool collated : {false, true})
        for (bool reversed : {false, true})
            if (!hasPicture(collationPictureName(collated, reversed)))
                missing << collationPictureName(collated, reversed);
    for (int perSheet : {2, 4})
        for (bool landscape : {false, true})
            if (!hasPicture(sheetPictureName(perSheet, landscape)))
                missing << sheetPictureName(perSheet, landscape);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
}

// A name is drawn the same whatever its spelling and whichever library asks;
// a second drawing for a name that has one is refused.
void TestPictures::oneDrawingPerName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("spelledAgain");
    QTest::newRow("printer") << "PV_PRINT.ICO"
                             << "pv_print";
    QTest::newRow("flag") << "~PV_FLAG1.ICO"
                          << "PV_FLAG1.ico";
    QTest::newRow("single page") << "~PV_PGS_1.ICO"
                                 << "PV_PGS_1";
    QTest::newRow("to a file") << "~PV_2FILE.ICO"
                               << "PV_2FILE.ICO";
    QTest::newRow("calendar") << "Cal4.gif"
                              << "CAL4.ICO";
    QTest::newRow("stop navigation") << "QHIT"
                                     << "qhit.ico";
}

void TestPictures::oneDrawingPerName()
{
    QFETCH(QString, name);
    QFETCH(QString, spelledAgain);
    QVERIFY(hasPicture(name));
    QCOMPARE(pictureKey(name), pictureKey(spelledAgain));
    const QImage framework = imageOf(drawnIcon(name));
    QCOMPARE(imageOf(drawnIcon(spelledAgain)), framework);
    QCOMPARE(imageOf(previewIcon(spelledAgain)), framework);
    QVERIFY(!addPicture(spelledAgain, QSize(16, 16), [](QPainter &) {}));
    QCOMPARE(imageOf(drawnIcon(name)), framework);
}

void TestPictures::unknownNameGivesTheNeutralSquare()
{
    QVERIFY(!hasPicture(u"NoSuchPicture.ico"));
    const QImage square = imageOf(drawnIcon(u"NoSuchPicture.ico"));
    QVERIFY(!square.isNull());
    QCOMPARE(imageOf(drawnIcon(u"~AnotherMissing")), square);
    QVERIFY(imageOf(drawnIcon(u"PV_PRINT.ICO")) != square);
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
