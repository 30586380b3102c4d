#include "runtime/binaryio.h"
#include "runtime/codepage.h"
#include "runtime/wincharset.h"
#include "runtime/wmf.h"

#include <QBuffer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Page images as the report engine writes them: what goes in comes back out
// through the reader, the files carry no stray text marks, broken files are
// refused without a loop or a crash, and an outside converter accepts them.
class TestWmf : public QObject
{
    Q_OBJECT

    static Wmf::Document readBytes(const QByteArray &bytes)
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        return Wmf::read(buffer);
    }

    // Every record kind the writer makes, with Windows-1252 text only.
    static void writeWindows1252Page(Wmf::Writer &w)
    {
        Wmf::Font bold;
        bold.weight = 700;
        bold.height = 200;
        w.setFont(bold);
        w.setTextColor(0x000080);
        w.text(500, 500, QStringLiteral("Products - Browse"));
        w.setFont(Wmf::Font{});
        w.setTextColor(0);
        w.text(500, 900, QString::fromUtf8("Café 5 € – naïve “quoted” ’s Œuvre ß ÿ"), QRect(500, 900, 3000, 200));
        w.text(500, 1100, QString(300, QLatin1Char('x')) + QString::fromUtf8("…end"), std::nullopt,
               [](QStringView s) { return int(s.size()) * 50; });
        w.text(500, 1150, QStringLiteral("tab\there"));
        w.setPen(0, 10);
        w.setBrush(0xFFFFFF, true);
        w.line(500, 1200, 8000, 1200);
        w.rectangle(QRect(500, 1300, 3000, 1000));
        w.ellipse(QRect(600, 2400, 500, 300));
        w.polyline({QPoint(500, 2800), QPoint(900, 3000), QPoint(1300, 2800)});
        w.setFont(Wmf::Font{QStringLiteral("Courier New"), 120, 400, true, true, false});
        w.text(0x0A32, 0x0A32, QStringLiteral("At 2610"));
    }

private slots:
    void textComesBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("clipped");
        QTest::addColumn<int>("expectedY");
        QTest::addColumn<QString>("expectedText");
        QTest::newRow("plain") << "Products - Browse" << 500 << 750 << false << 750 << "Products - Browse";
        QTest::newRow("clipped") << "Total" << 10 << 5 << true << 5 << "Total";
        QTest::newRow("Y 0 moves to 1") << "Top" << 100 << 0 << false << 1 << "Top";
        QTest::newRow("Windows-1252") << QString::fromUtf8("Café 5 € – naïve") << 300 << 300 << false << 300
                                      << QString::fromUtf8("Café 5 € – naïve");
        // Held by one other code page: one record in its character set.
        QTest::newRow("Greek") << QString::fromUtf8("Ωmega") << 300 << 300 << false << 300
                               << QString::fromUtf8("Ωmega");
        QTest::newRow("Polish, clipped") << QString::fromUtf8("Zażółć gęślą jaźń – “cudzysłów”") << 300 << 300 << true
                                         << 300 << QString::fromUtf8("Zażółć gęślą jaźń – “cudzysłów”");
        QTest::newRow("Cyrillic") << QString::fromUtf8("Привет, мир") << 300 << 300 << false << 300
                                  << QString::fromUtf8("Привет, мир");
        QTest::newRow("control characters") << "a\tb\nc" << 300 << 300 << true << 300 << "a b c";
    }
    void textComesBack()
    {
        QFETCH(QString, text);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(bool, clipped);
        QFETCH(int, expectedY);
        QFETCH(QString, expectedText);
        Wmf::Writer writer;
        writer.setFont(Wmf::Font{});
        writer.text(x, y, text, clipped ? std::optional<QRect>(QRect(x, y, 2000, 200)) : std::nullopt);
        const QByteArray file = writer.finish();
        const Wmf::Document doc = readBytes(file);
        QVERIFY2(doc.isValid(), qPrintable(doc.error));
        QVERIFY(doc.placeable);
        QCOMPARE(doc.unitsPerInch, 1000);
        QCOMPARE(doc.bounds, QRect(0, 0, 8500, 11000));
        const QList<Wmf::Text> texts = Wmf::texts(doc);
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts[0].text, expectedText);
        QCOMPARE(texts[0].x, x);
        QCOMPARE(texts[0].y, expectedY);
        // The offset names the text's first byte in the file.
        QCOMPARE(file.mid(texts[0].offset, texts[0].bytes.size()), texts[0].bytes);
        QCOMPARE(texts[0].bytes.size(), expectedText.size());
        QVERIFY(Wmf::Writer::strayTextMarks(file).isEmpty());
    }

    // Text that no single code page holds: pieces in the character sets
    // that hold them, a "?" for a character none holds, and the exact text in
    // a comment after the last piece, which gives each piece its characters.
    void textOfSeveralCharacterSets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("charsets");     // of the pieces
        QTest::addColumn<QStringList>("bytesAsRead"); // each piece's bytes read in its set
        QTest::newRow("Greek, Polish, euro, quotes, emoji")
            << QString::fromUtf8("Ωμέγα łś € ’q’ 😀") << QList<int>{161, 238}
            << QStringList{QString::fromUtf8("Ωμέγα "), QString::fromUtf8("łś € ’q’ ?")};
        QTest::newRow("emoji alone") << QString::fromUtf8("😀") << QList<int>{0} << QStringList{"?"};
        QTest::newRow("Western with an emoji")
            << QString::fromUtf8("Café 😀😀 ok") << QList<int>{0} << QStringList{QString::fromUtf8("Café ?? ok")};
        QTest::newRow("Chinese") << QString::fromUtf8("价格 5 €") << QList<int>{0} << QStringList{"?? 5 €"};
        // U+FEFF in front is a character of the text, kept by the comment.
        QTest::newRow("U+FEFF in front") << QString(QChar(0xFEFF) + QString::fromUtf8("😀")) << QList<int>{0}
                                         << QStringList{"??"};
        // A surrogate without its partner is no character: it reads as U+FFFD.
        QTest::newRow("half a pair") << QString(QStringLiteral("a") + QChar(0xD83D)) << QList<int>{0}
                                     << QStringList{"a?"};
    }
    void textOfSeveralCharacterSets()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, charsets);
        QFETCH(QStringList, bytesAsRead);
        Wmf::Writer writer;
        writer.setFont(Wmf::Font{});
        writer.text(400, 600, text, std::nullopt, [](QStringView piece) { return int(piece.size()) * 10; });
        const QByteArray file = writer.finish();
        QCOMPARE(Wmf::Writer::strayTextMarks(file), QList<qsizetype>());
        const Wmf::Document doc = readBytes(file);
        QVERIFY2(doc.isValid(), qPrintable(doc.error));
        const QList<Wmf::Text> texts = Wmf::texts(doc);
        QCOMPARE(texts.size(), charsets.size());
        QString joined;
        QList<int> fontCharsets;
        for (const Wmf::Record &r : doc.records)
            if (r.function == Wmf::CreateFontIndirect)
                fontCharsets.append(quint8(r.params[13]));
        for (qsizetype k = 0; k < texts.size(); ++k) {
            QCOMPARE(WinCharset::decode(texts[k].bytes, quint8(charsets[k])), bytesAsRead[k]);
            QCOMPARE(texts[k].continued, k > 0);
            QCOMPARE(texts[k].y, 600);
            QVERIFY(fontCharsets.contains(charsets[k]));
            joined += texts[k].text;
        }
        QString expected = text;
        if (expected.back().isHighSurrogate()) // half a pair
            expected.back() = QChar(0xFFFD);
        QCOMPARE(joined, expected);
        // Each piece starts where the one before ends (10 units a UTF-16 unit).
        if (texts.size() == 2)
            QCOMPARE(texts[1].x, 400 + 10 * 6);
        // Exactly one comment, after the last piece.
        qsizetype comments = 0, lastText = 0, comment = 0;
        for (qsizetype i = 0; i < doc.records.size(); ++i) {
            if (doc.records[i].function == Wmf::ExtTextOut)
                lastText = i;
            if (doc.records[i].function == Wmf::Escape) {
                ++comments;
                comment = i;
            }
        }
        QCOMPARE(comments, 1);
        QVERIFY(comment > lastText);
    }

    // A long text is cut into pieces of 255 characters, never inside a pair
    // of surrogates, and each piece's width is asked of whole characters.
    void piecesNeverSplitAPair()
    {
        QString text;
        for (int i = 0; i < 400; ++i)
            text += QString::fromUtf8(i % 3 ? "😀" : "Ω");
        QStringList asked;
        Wmf::Writer writer;
        writer.text(100, 100, text, std::nullopt, [&](QStringView piece) {
            asked << piece.toString();
            return int(piece.size());
        });
        const QByteArray file = writer.finish();
        QCOMPARE(Wmf::Writer::strayTextMarks(file), QList<qsizetype>());
        const QList<Wmf::Text> texts = Wmf::texts(readBytes(file));
        QString joined;
        for (const Wmf::Text &t : texts) {
            QVERIFY(t.bytes.size() <= Wmf::MaxTextBytes);
            QVERIFY(!t.text.front().isLowSurrogate() && !t.text.back().isHighSurrogate());
            joined += t.text;
        }
        QCOMPARE(joined, text);
        QCOMPARE(asked.join(QString()), text);
        for (const QString &piece : std::as_const(asked))
            QVERIFY(!piece.front().isLowSurrogate() && !piece.back().isHighSurrogate());
    }

    // A byte changed after the page was written (a page number over its
    // placeholder) reads as the byte says; the other characters stay exact.
    void changedBytesReadAsWritten()
    {
        Wmf::Writer writer;
        writer.text(100, 100, QString::fromUtf8("Ω PageNumber## 😀"));
        QByteArray file = writer.finish();
        const QList<Wmf::Text> before = Wmf::texts(readBytes(file));
        QCOMPARE(before.size(), 1);
        const qsizetype at = file.indexOf("PageNumber##");
        QCOMPARE(at, before[0].offset + 2);
        file.replace(at, 12, "7 of 9      ");
        const QList<Wmf::Text> after = Wmf::texts(readBytes(file));
        QCOMPARE(after.size(), 1);
        QCOMPARE(after[0].text, QString::fromUtf8("Ω 7 of 9       😀"));
    }

    // The comment's sizes never spell a text mark, whatever the length of
    // its text (its UTF-8 holds no 0x0A).
    void commentNeverSpellsTheMark()
    {
        for (int n = 2595; n < 2615; ++n) {
            for (const char c : {'x', '2'}) {
                const QString text = QString(n, QLatin1Char(c)) + QString::fromUtf8("😀");
                Wmf::Writer writer;
                writer.text(100, 100, text);
                const QByteArray file = writer.finish();
                QVERIFY2(Wmf::Writer::strayTextMarks(file).isEmpty(), qPrintable(QString::number(n)));
                QString joined;
                for (const Wmf::Text &t : Wmf::texts(readBytes(file)))
                    joined += t.text;
                QCOMPARE(joined, text);
            }
        }
        // A record size of 0x0A32 words needs a text of about 5200 bytes.
        for (int n = 5195; n < 5225; ++n) {
            Wmf::Writer writer;
            writer.text(100, 100, QString(n, QLatin1Char('a')) + QString::fromUtf8("😀"));
            QVERIFY2(Wmf::Writer::strayTextMarks(writer.finish()).isEmpty(), qPrintable(QString::number(n)));
        }
    }

    // A page of Windows-1252 text is written byte for byte as before other
    // character sets were written (the fixture was made by that writer).
    void windows1252PageUnchanged()
    {
        Wmf::Writer w;
        writeWindows1252Page(w);
        QFile fixture(QStringLiteral(VARN_FIXTURES "/page-windows-1252.wmf"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        QCOMPARE(w.finish().toHex(), fixture.readAll().toHex());
    }

    void longTextIsSplitIntoPiecesOf255()
    {
        const QString text = QString(600, QLatin1Char('x')) + QStringLiteral("END");
        Wmf::Writer writer;
        writer.text(1000, 2000, text, std::nullopt, [](QStringView piece) { return int(piece.size()) * 10; });
        const Wmf::Document doc = readBytes(writer.finish());
        QVERIFY(doc.isValid());
        const QList<Wmf::Text> texts = Wmf::texts(doc);
        QCOMPARE(texts.size(), 3);
        QString joined;
        for (const Wmf::Text &t : texts) {
            QVERIFY(t.text.size() <= 255);
            joined += t.text;
        }
        QCOMPARE(joined, text);
        QCOMPARE(texts[1].x, 1000 + 2550);
        QCOMPARE(texts[2].x, 1000 + 5100);
    }

    // Values whose bytes would spell 0x32 0x0A outside a text record's
    // function: inside a coordinate, across two fields, in a colour, and at
    // a record boundary after a text ending in "2".
    void noStrayTextMarks()
    {
        Wmf::Writer writer(QSize(0x0A32, 0x0A32));
        writer.setTextColor(0x320A00);
        writer.setPen(0x00320A);
        writer.setBrush(0x320A32, false);
        writer.text(0x0A32, 0x0A32, QStringLiteral("At 2610"));
        writer.text(10, 0x3200, QStringLiteral("High Y")); // Y's high byte 0x32, X's low byte 0x0A
        writer.text(500, 500, QStringLiteral("a2"));       // ends in "2", next record is 10 words long
        writer.text(500, 700, QStringLiteral("abcde"));
        writer.line(0x0A32, 10, 0x320A, 0x0A32);
        writer.rectangle(QRect(0x0A32, 0x0A32, 100, 100));
        for (int v = 2600; v < 2620; ++v)
            writer.text(v, v, QStringLiteral("22"));
        const QByteArray file = writer.finish();
        QCOMPARE(Wmf::Writer::strayTextMarks(file), QList<qsizetype>());
        const Wmf::Document doc = readBytes(file);
        QVERIFY2(doc.isValid(), qPrintable(doc.error));
        const QList<Wmf::Text> texts = Wmf::texts(doc);
        QCOMPARE(texts.size(), 24);
        QVERIFY(qAbs(texts[0].x - 0x0A32) <= 2);
        QCOMPARE(texts[3].text, QStringLiteral("abcde"));

        // The checker itself finds a planted mark.
        QByteArray planted = file;
        planted[Wmf::PlaceableHeaderSize + 4] = 0x32;
        planted[Wmf::PlaceableHeaderSize + 5] = 0x0A;
        QCOMPARE(Wmf::Writer::strayTextMarks(planted).size(), 1);
    }

    // Many page sizes, so that some file sizes spell the mark in the header.
    void headerNeverSpellsTheMark()
    {
        for (int n = 0; n < 300; ++n) {
            Wmf::Writer writer;
            for (int i = 0; i < n; ++i)
                writer.text(100, 100 + i, QStringLiteral("x"));
            const QByteArray file = writer.finish();
            QVERIFY2(Wmf::Writer::strayTextMarks(file).isEmpty(), qPrintable(QString::number(n)));
            QVERIFY(readBytes(file).isValid());
        }
    }

    void brokenFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("recordsKept");
        Wmf::Writer writer;
        writer.text(100, 100, QStringLiteral("one"));
        writer.text(100, 300, QStringLiteral("two"));
        const QByteArray good = writer.finish();
        const qsizetype first = Wmf::PlaceableHeaderSize + Wmf::MetaHeaderSize;
        auto withSize = [&](quint32 words) {
            QByteArray b = good;
            BinaryIo::putLe32(b, first, words);
            return b;
        };
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("header only") << good.left(first) << 0;
        QTest::newRow("cut in a record") << good.left(good.size() - 20) << -1;
        QTest::newRow("record size 0") << withSize(0) << 0;
        QTest::newRow("record size 2") << withSize(2) << 0;
        QTest::newRow("record size past the end") << withSize(0x7FFFFFFF) << 0;
        QTest::newRow("not a metafile") << QByteArray("GIF89a and some more bytes to fill a header") << 0;
        QTest::newRow("no end record") << good.left(good.size() - 6) << -1;
    }
    void brokenFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, recordsKept);
        const Wmf::Document doc = readBytes(bytes);
        QVERIFY(!doc.isValid());
        if (recordsKept >= 0)
            QCOMPARE(doc.records.size(), recordsKept);
        Wmf::texts(doc); // what was read can still be scanned
    }

    // Other programs write META_TEXTOUT (string before the position) and
    // EXTTEXTOUT with ETO_OPAQUE and its rectangle.
    void textRecordsOfOtherPrograms()
    {
        Wmf::Writer writer;
        QByteArray file = writer.finish();
        file.chop(6); // META_EOF
        QByteArray textOut = QByteArray::fromHex("0900000021050500") + QByteArray("Hello") + QByteArray(1, '\0');
        BinaryIo::putLe32(textOut, 0, quint32((textOut.size() + 4) / 2));
        textOut += QByteArray::fromHex("2c01c800"); // y 300, x 200
        QByteArray opaque = QByteArray::fromHex("00000000320a64003200020002000000000000000000") + QByteArray("Hi");
        BinaryIo::putLe32(opaque, 0, quint32(opaque.size() / 2));
        file += textOut + opaque + QByteArray::fromHex("030000000000");
        const Wmf::Document doc = readBytes(file);
        QVERIFY2(doc.isValid(), qPrintable(doc.error));
        const QList<Wmf::Text> texts = Wmf::texts(doc);
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts[0].text, QStringLiteral("Hello"));
        QCOMPARE(QPoint(texts[0].x, texts[0].y), QPoint(200, 300));
        QCOMPARE(texts[1].text, QStringLiteral("Hi"));
        QCOMPARE(QPoint(texts[1].x, texts[1].y), QPoint(50, 100));
        QCOMPARE(file.mid(texts[1].offset, 2), QByteArray("Hi"));
    }

    void headerlessFileHasTheDefaultSheet()
    {
        Wmf::Writer writer(QSize(11000, 8500));
        writer.text(100, 100, QStringLiteral("one"));
        QByteArray file = writer.finish();
        const Wmf::Document landscape = readBytes(file);
        QCOMPARE(landscape.bounds, QRect(0, 0, 11000, 8500));
        const Wmf::Document bare = readBytes(file.mid(Wmf::PlaceableHeaderSize));
        QVERIFY(bare.isValid());
        QVERIFY(!bare.placeable);
        QCOMPARE(bare.bounds, QRect(0, 0, 8500, 11000));
        QCOMPARE(Wmf::texts(bare).value(0).text, QStringLiteral("one"));
    }

    // libwmf's converter reads every record kind the writer makes.
    void outsideConverterAcceptsThePage()
    {
        const QString converter = QStandardPaths::findExecutable(QStringLiteral("wmf2svg"));
        if (converter.isEmpty())
            QSKIP("wmf2svg (Debian packages libwmf-bin and gsfonts) is not installed; scripts/setup.sh installs it");
        Wmf::Writer writer;
        writeWindows1252Page(writer);
        // Pieces in other character sets and the text comment after them.
        writer.text(500, 3500, QString::fromUtf8("Ωμέγα łś € ’q’ 😀"));
        QTemporaryDir dir;
        const QString page = dir.filePath(QStringLiteral("page.wmf"));
        QFile out(page);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(writer.finish());
        out.close();
        const QString svg = dir.filePath(QStringLiteral("page.svg"));
        QProcess run;
        run.start(converter, {QStringLiteral("-o"), svg, page});
        QVERIFY(run.waitForFinished(60000));
        QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
        QFile result(svg);
        QVERIFY(result.open(QIODevice::ReadOnly));
        const QByteArray content = result.readAll();
        QVERIFY(content.contains("<svg"));
        QVERIFY(content.contains("Products - Browse"));
        QVERIFY(content.contains("Caf\xE9 5 \x80"));
    }
};

QTEST_GUILESS_MAIN(TestWmf)
#include "tst_wmf.moc"
