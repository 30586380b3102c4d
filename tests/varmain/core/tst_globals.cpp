/*
 * Checks two pieces of global setup. First, fillStates must build Glo::states as a complete list
 * of state and province codes, sorted by code. Second, writeKitOptionFiles must write the
 * calculator and calendar option files with the expected Options keys, write the same bytes when
 * it runs again over its own output, and set Glo_calendaroption.
 */
#include "framework/kitcalls.h"
#include "runtime/inifile.h"
#include "varmain/core/globals.h"

#include <QTemporaryDir>
#include <QTest>

class TestGlobals : public QObject
{
    Q_OBJECT
private slots:
    void statesSortedAndWhole()
    {
        fillStates();
        QCOMPARE(Glo::states.size(), 63); // with Maryland
        QCOMPARE(Glo::states.first().code, QString("AB"));
        QCOMPARE(Glo::states.last().code, QString("WY"));
        // A strict less-than on each neighbouring pair proves both the sort order and that no code
        // appears twice.
        for (int i = 1; i < Glo::states.size(); ++i)
            QVERIFY(Glo::states[i - 1].code < Glo::states[i].code);
        // Each flag is kept across the whole loop, so both entries are found wherever they sit in
        // the list.
        bool hasBc = false, hasMd = false;
        for (const auto &s : Glo::states) {
            hasMd = hasMd || (s.code == "MD" && s.desc == "Maryland");
            hasBc = hasBc || (s.code == "BC" && s.desc == "British Columbia");
        }
        QVERIFY(hasBc);
        QVERIFY(hasMd);
    }
    void kitOptionFilesRewrittenAlike()
    {
        QTemporaryDir dir;
        writeKitOptionFiles(dir.path());
        QFile f(dir.filePath("GCALC.INI"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray first = f.readAll();
        f.close();
        // Writing a second time into the same folder must give byte-identical content, so a
        // rewrite must not append to or reorder what is already there.
        writeKitOptionFiles(dir.path());
        // After close() the same QFile opens again at offset zero, so readAll() returns the whole
        // rewritten file.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), first);
        const IniFile calc(dir.filePath("GCALC.INI"));
        QCOMPARE(calc.keys(u"Options"), QStringList({"CALC1", "CALC2", "CALC3", "CALC4", "WHIDE", "FHIDE", "ENTER"}));
        QCOMPARE(calc.value(u"Options", u"CALC1"), QString("~Calculator_with_tape"));
        const IniFile cal(dir.filePath("GCAL.INI"));
        QCOMPARE(cal.keys(u"Options"), QStringList({"CAL1", "CAL2", "CAL3", "CAL4", "CAL5"}));
        QCOMPARE(cal.value(u"Options", u"CAL5"), QString("~Calendar"));
        QCOMPARE(Glo_calendaroption, QString("1"));
    }
};

QTEST_GUILESS_MAIN(TestGlobals)
#include "tst_globals.moc"
