// The main program's side of the side-by-side test: started on a start-up
// folder and a data path, it runs the main program's start-up, adds a
// product and holds Products open ("ready"); on a line from its standard
// input it looks for the other program's product ("seen") and closes down.
#include "dictionary/dictionary.h"
#include "varmain/core/programstart.h"

#include <QApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    setStartupFolder(QString::fromLocal8Bit(argv[1]));
    programStartUp();
    setDataPath(QString::fromLocal8Bit(argv[2]));
    SetDataFileNames();
    if (ProductsAccess->open() != 0)
        return 3;
    Record mine = ProductsAccess->newRecord();
    mine.setText(PRO::Description, QStringLiteral("From the main program"));
    if (ProductsAccess->insert(mine) != 0)
        return 4;
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 5;
    Record wanted(&productsDef());
    wanted.setText(PRO::Description, QStringLiteral("From import/export"));
    Record found;
    const bool seen = ProductsAccess->tryFetch(PRO::KEYDESCRIPTION, wanted, found) == 0;
    ProductsAccess->close();
    programCloseDown();
    std::printf(seen ? "seen\n" : "not seen\n");
    return 0;
}
