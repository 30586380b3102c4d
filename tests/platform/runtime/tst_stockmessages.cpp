#include "runtime/stockmessages.h"

#include <QSet>
#include <QTest>

class TestStockMessages : public QObject
{
    Q_OBJECT
private slots:
    void expansion_data();
    void expansion();
    void tableIsComplete();
    void valuesAreNotExpandedAgain();
};

void TestStockMessages::expansion_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");

    using A = MessageAnswer;
    QTest::newRow("record added") << int(Msg::RecordAdded) << "Products"
                                  << ""
                                  << "" << 0 << "Record Added"
                                  << "This record has been added to the file. Do you want to add another record?"
                                  << (A::Yes | A::No) << int(A::Yes);
    QTest::newRow("confirm delete") << int(Msg::ConfirmDelete) << ""
                                    << ""
                                    << "" << 0 << "Confirm Delete"
                                    << "Are you sure you want to delete the highlighted record?" << (A::Yes | A::No)
                                    << int(A::No);
    QTest::newRow("file creation") << int(Msg::CreateFailed) << "Products"
                                   << ""
                                   << "Access denied" << 5 << "File Creation Error"
                                   << "Error: (Access denied) creating Products." << int(A::Ok) << int(A::Ok);
    QTest::newRow("duplicate key") << int(Msg::DuplicateKey) << "Lookup"
                                   << "LOO:KeyCategory"
                                   << "" << 40 << "Duplicate Key Error"
                                   << "Adding this record creates a duplicate entry for the key: LOO:KeyCategory"
                                   << int(A::Ok) << int(A::Ok);
    QTest::newRow("file load") << int(Msg::FileLoadError) << "DUPES.TXT"
                               << ""
                               << "File Not Found" << 2 << "File Load Error"
                               << "DUPES.TXT File Load Error.  Error: File Not Found." << int(A::Ok) << int(A::Ok);
    QTest::newRow("invalid request") << int(Msg::InvalidRequest) << ""
                                     << ""
                                     << "" << 0 << "Invalid Request"
                                     << "This form cannot be used to insert a record" << int(A::Ok) << int(A::Ok);
    QTest::newRow("procedure not defined")
        << int(Msg::ProcedureNotDefined) << ""
        << "SelectStates"
        << "" << 0 << "Procedure not defined"
        << "The Procedure SelectStates has not been defined." << int(A::Ok) << int(A::Ok);
    QTest::newRow("save record") << int(Msg::SaveRecord) << ""
                                 << ""
                                 << "" << 0 << "Save Record"
                                 << "Do you want to save the changes to this record?" << (A::Yes | A::No | A::Cancel)
                                 << int(A::Cancel);
    QTest::newRow("not updated") << int(Msg::RecordNotUpdated) << "Currency"
                                 << ""
                                 << "Creates Duplicate Key" << 40 << "Record was not updated"
                                 << "An error (Creates Duplicate Key) was experienced when making changes to the "
                                    "Currency file."
                                 << int(A::Ok) << int(A::Ok);
    QTest::newRow("update failed offers retry")
        << int(Msg::UpdateFailed) << "Vendors"
        << ""
        << "disk full" << 13 << "Record Update Error"
        << "An error was experienced changing this record in the Vendors file.|Error: disk full (13).|"
           "Do you want to try to save again?"
        << (A::Yes | A::No | A::Cancel) << int(A::Cancel);
    QTest::newRow("no records") << int(Msg::NoRecords) << ""
                                << ""
                                << "" << 0 << "No Records"
                                << "There are no records available to process." << int(A::Ok) << int(A::Ok);
    QTest::newRow("unknown number") << 777 << "Paths"
                                    << ""
                                    << "odd" << 9 << "Error"
                                    << "An unexpected error was experienced (message 777) with the Paths file.|"
                                       "Error: odd (9)."
                                    << int(A::Ok) << int(A::Ok);
}

void TestStockMessages::expansion()
{
    QFETCH(int, number);
    QFETCH(QString, file);
    QFETCH(QString, message);
    QFETCH(QString, errorText);
    QFETCH(int, errorCode);
    ErrorContext ctx;
    ctx.file = file;
    ctx.message = message;
    ctx.errorText = errorText;
    ctx.errorCode = errorCode;
    const StockMessage m = expandedStockMessage(number, ctx);
    QTEST(m.title, "title");
    QTEST(m.text, "text");
    QTEST(m.buttons, "buttons");
    QTEST(int(m.defaultButton), "defaultButton");
    QVERIFY(m.buttons & int(m.defaultButton));
}

void TestStockMessages::tableIsComplete()
{
    QSet<int> numbers;
    for (const StockMessage &m : stockMessages()) {
        QVERIFY2(!numbers.contains(m.number), qPrintable(QString::number(m.number)));
        numbers.insert(m.number);
        QVERIFY(!m.title.isEmpty() && !m.text.isEmpty());
        QVERIFY(m.buttons & int(m.defaultButton));
    }
    for (int n = Msg::SaveRecord; n <= Msg::DeletedByAnotherStation; ++n)
        QVERIFY2(findStockMessage(n), qPrintable(QString::number(n)));
    QVERIFY(findStockMessage(Msg::CreateFailed)->endsProgram);
    QVERIFY(!findStockMessage(Msg::DuplicateKey)->endsProgram);
}

void TestStockMessages::valuesAreNotExpandedAgain()
{
    ErrorContext ctx;
    ctx.file = QStringLiteral("%ErrorText");
    ctx.errorText = QStringLiteral("bad");
    QCOMPARE(expandMessageMacros(u"%File/%ErrorText/%Field/%Unknown", ctx), QStringLiteral("%ErrorText/bad//%Unknown"));
}

QTEST_GUILESS_MAIN(TestStockMessages)
#include "tst_stockmessages.moc"
