// Field-definition strings and the numbering of a field list in memory.

#include "querykit/fieldsqueue.h"
#include "support_querykit.h"

#include <QTest>

// Each slot tests one field-list helper through its public call. A slot ending in _data supplies
// the rows that QTest runs its partner slot with, once per row.
class TestFieldDefinition : public QObject
{
    Q_OBJECT
private slots:
    void parsesRecords();
    void malformedDefinitions_data();
    void malformedDefinitions();
    void errorOnEntryDoesNothing();
    void latin1BytesCarryTheSeparators();
    void ranksByUpperCasedDescription();
    void newFieldsTakeTheSmallestFreeNumbers_data();
    void newFieldsTakeTheSmallestFreeNumbers();
};

void TestFieldDefinition::parsesRecords()
{
    // The definition holds four records of nine texts each: a date field, a field with an option
    // list, an all-empty record, and one whose texts are too long and whose numbers are bad. In
    // the last, "x12" is not a number and 70000 is above 255, the top of the quint8 data type.
    const QString def
        = fieldRecord({"Customer Date", "0", "CUS:CustDate", "@d17B", "4", "2", "1", "", ""})
          + fieldRecord(
              {"Phone Type", "0", "CUS:PhoneType", "@s8", "8", "1", "3", "", "Home|Work|Cellular|Pager|Fax|Other"})
          + fieldRecord({"", "", "", "", "", "", "", "", ""})
          + fieldRecord({QString(50, u'd'), "1", QString(70, u'n'), "@s30", "x12", "70000", "2", "PRO:Lookup", "A|B"});
    KVQW_FIELDSQUEUE q;
    qint32 error = 0;
    // The error argument goes in as 0 because errorOnEntryDoesNothing shows that a nonzero value
    // on entry turns the call into a no-op.
    KV_ADDFIELDSQUEUEDATA(q, error, def);
    QCOMPARE(error, 0);
    QCOMPARE(q.size(), 4);

    // The whole entry is compared, so every member left unset here, such as the type, options,
    // lookup and both pointers, must come out at its default.
    KVQW_FIELDSQUEUE_ENTRY date;
    date.QWFLDDESC = "Customer Date";
    date.QWFLDNAME = "CUS:CustDate";
    date.QWFLDPICTURE = "@d17B";
    date.QWFLDLENGTH = 4;
    date.QWFLDDATATYPE = 2;
    date.QWFLDCONTROL = 1;
    QCOMPARE(q[0], date);
    QCOMPARE(q[1].QWFLDCONTROL, quint8(3));
    QCOMPARE(q[1].QWFLDOPTIONS, QStringLiteral("Home|Work|Cellular|Pager|Fax|Other"));
    QCOMPARE(q[2], KVQW_FIELDSQUEUE_ENTRY()); // empty texts: blanks and zeros

    // Texts are cut to their widths; numbers that are not numbers, or do not
    // fit their field, give 0.
    QCOMPARE(q[3].QWFLDDESC, QString(40, u'd'));
    // The name is cut to 60 characters, as the description above is cut to 40.
    QCOMPARE(q[3].QWFLDNAME, QString(60, u'n'));
    QCOMPARE(q[3].QWFLDFIELDTYPE, quint8(1));
    QCOMPARE(q[3].QWFLDLENGTH, quint16(0));
    // 70000 gives 0 rather than the 112 that wrapping into a byte would give (70000 - 273 * 256).
    QCOMPARE(q[3].QWFLDDATATYPE, quint8(0));
    QCOMPARE(q[3].QWFLDLOOKUP, QStringLiteral("PRO:Lookup"));
}

void TestFieldDefinition::malformedDefinitions_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<qint32>("error");
    const QString good = fieldRecord({"A", "0", "X:A", "@s1", "1", "1", "1", "", ""});
    // Two error codes are told apart. An empty definition, or one with a blank after its last
    // record, gives -2. A record with eight or ten texts instead of nine gives -1.
    QTest::newRow("padded with a blank") << good + " " << qint32(-2);
    QTest::newRow("empty") << QString() << qint32(-2);
    QTest::newRow("eight texts") << good + fieldRecord({"B", "0", "X:B", "@s1", "1", "1", "1", ""}) << qint32(-1);
    QTest::newRow("ten texts") << good + fieldRecord({"B", "0", "X:B", "@s1", "1", "1", "1", "", "", ""}) << qint32(-1);
}

void TestFieldDefinition::malformedDefinitions()
{
    QFETCH(QString, definition);
    QFETCH(qint32, error);
    // Entries of an earlier call go as well.
    KVQW_FIELDSQUEUE q = sampleFields();
    qint32 e = 0;
    KV_ADDFIELDSQUEUEDATA(q, e, definition);
    QCOMPARE(e, error);
    // The queue is cleared even though the call fails, so an earlier list never survives a bad
    // definition.
    QVERIFY(q.isEmpty());
}

void TestFieldDefinition::errorOnEntryDoesNothing()
{
    KVQW_FIELDSQUEUE q;
    // An error already set on entry leaves both the error and the queue as they were, even with a
    // good definition.
    qint32 error = -1;
    KV_ADDFIELDSQUEUEDATA(q, error, sampleDefinition());
    QCOMPARE(error, -1);
    QVERIFY(q.isEmpty());
}

void TestFieldDefinition::latin1BytesCarryTheSeparators()
{
    // One record of nine texts, the last two empty, written as raw bytes. fromLatin1 below maps
    // each byte to the character with the same code, so the parser must find its separators among
    // those characters.
    QByteArray bytes("Company\xA6"
                     "0\xA6"
                     "CUS:Company\xA6@s30\xA6"
                     "30\xA6"
                     "1\xA6"
                     "1\xA6\xA6\xA6\xAB");
    KVQW_FIELDSQUEUE q;
    qint32 error = 0;
    KV_ADDFIELDSQUEUEDATA(q, error, QString::fromLatin1(bytes));
    QCOMPARE(error, 0);
    QCOMPARE(q.size(), 1);
    QCOMPARE(q[0].QWFLDNAME, QStringLiteral("CUS:Company"));
    QCOMPARE(q[0].QWFLDLENGTH, quint16(30));
}

void TestFieldDefinition::ranksByUpperCasedDescription()
{
    KVQW_FIELDSQUEUE q;
    // Upper-cased, the descriptions are BETA, ALPHA, GAMMA, ALPHA. ALPHA at index 1 ranks 1, ALPHA
    // at index 3 ranks 2, BETA ranks 3 and GAMMA ranks 4, which gives {3, 1, 4, 2}.
    for (const char *d : {"beta", "Alpha", "gamma", "ALPHA"}) {
        KVQW_FIELDSQUEUE_ENTRY e;
        e.QWFLDDESC = QString::fromLatin1(d);
        q.append(e);
    }
    rankByDescription(q);
    QList<qint16> ranks;
    for (const auto &e : q)
        ranks << e.QWFLDQPOINTER;
    QCOMPARE(ranks, (QList<qint16>{3, 1, 4, 2})); // equal descriptions keep queue order
    // Sorting on the ranks just given puts "Alpha" (rank 1) first and "gamma" (rank 4) last.
    sortByQueuePointer(q);
    QCOMPARE(q[0].QWFLDDESC, QStringLiteral("Alpha"));
    QCOMPARE(q[3].QWFLDDESC, QStringLiteral("gamma"));
}

void TestFieldDefinition::newFieldsTakeTheSmallestFreeNumbers_data()
{
    QTest::addColumn<QList<qint16>>("pointers");
    QTest::addColumn<QList<qint16>>("after");
    // -1 marks a new field. In "gaps first" the numbers 1, 2 and 4 are taken, so the new entries
    // get 3 and then 5 in queue order. In "nothing new" there is no -1, so 7 and 3 stay even
    // though 1 and 2 are free.
    QTest::newRow("gaps first") << QList<qint16>{1, -1, 2, 4, -1} << QList<qint16>{1, 3, 2, 4, 5};
    QTest::newRow("new class") << QList<qint16>{-1, -1, -1} << QList<qint16>{1, 2, 3};
    QTest::newRow("freed number reused") << QList<qint16>{2, -1} << QList<qint16>{2, 1};
    QTest::newRow("nothing new") << QList<qint16>{7, 3} << QList<qint16>{7, 3};
}

void TestFieldDefinition::newFieldsTakeTheSmallestFreeNumbers()
{
    QFETCH(QList<qint16>, pointers);
    QFETCH(QList<qint16>, after);
    KVQW_FIELDSQUEUE q;
    for (qint16 p : pointers) {
        KVQW_FIELDSQUEUE_ENTRY e;
        e.QWFLDFIELDPOINTER = p;
        q.append(e);
    }
    assignNewFieldPointers(q);
    QList<qint16> got;
    for (const auto &e : q)
        got << e.QWFLDFIELDPOINTER;
    QCOMPARE(got, after);
}

QTEST_GUILESS_MAIN(TestFieldDefinition)
#include "tst_fielddefinition.moc"
