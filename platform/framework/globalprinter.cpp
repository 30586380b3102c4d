#include "globalprinter.h"

#include "report.h"

#include <QDataStream>
#include <QIODevice>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

constexpr quint32 SnapshotMagic = 0x56505254; // "VPRT"
constexpr quint16 SnapshotVersion = 1;

QPrinter::DuplexMode duplexMode(int mode)
{
    switch (mode) {
    case 2: return QPrinter::DuplexLongSide;
    case 3: return QPrinter::DuplexShortSide;
    default: return QPrinter::DuplexNone;
    }
}

} // namespace

GlobalPrinter &GlobalPrinter::instance()
{
    // Made on first use and kept to the end of the process: a QPrinter must
    // not be destroyed after the application object is gone.
    static GlobalPrinter *printer = new GlobalPrinter;
    return *printer;
}

GlobalPrinter::GlobalPrinter() : m_printer(new QPrinter(QPrinter::HighResolution))
{
    m_device = m_printer->printerName() == QPrinterInfo::defaultPrinter().printerName() ? QString()
                                                                                        : m_printer->printerName();
    apply();
}

GlobalPrinter::~GlobalPrinter()
{
    delete m_printer;
}

QPrinter &GlobalPrinter::printer()
{
    return *m_printer;
}

QStringList GlobalPrinter::installedPrinters()
{
    return QPrinterInfo::availablePrinterNames();
}

QString GlobalPrinter::deviceName() const
{
    return m_device;
}

bool GlobalPrinter::setDeviceName(const QString &name)
{
    const QString wanted = name.trimmed();
    if (!wanted.isEmpty() && !installedPrinters().contains(wanted))
        return false;
    m_device = wanted;
    apply();
    return true;
}

QString GlobalPrinter::port() const
{
    const QPrinterInfo info = m_device.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(m_device);
    return info.location();
}

int GlobalPrinter::copies() const { return m_copies; }
void GlobalPrinter::setCopies(int copies) { m_copies = qMax(1, copies); apply(); }
int GlobalPrinter::paper() const { return m_paper; }
void GlobalPrinter::setPaper(int code)
{
    m_paper = code;
    m_paperSize = ReportPaper::size(code);
    apply();
}
QSize GlobalPrinter::paperSize() const { return m_paperSize; }
void GlobalPrinter::setPaperSize(const QSize &size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return;
    m_paperSize = size;
    m_paper = ReportPaper::size(m_paper) == size ? m_paper : 0;
    apply();
}
int GlobalPrinter::paperBin() const { return m_bin; }
void GlobalPrinter::setPaperBin(int bin) { m_bin = bin; apply(); }
bool GlobalPrinter::landscape() const { return m_landscape; }
void GlobalPrinter::setLandscape(bool on) { m_landscape = on; apply(); }
int GlobalPrinter::duplex() const { return m_duplex; }
void GlobalPrinter::setDuplex(int mode) { m_duplex = (mode == 2 || mode == 3) ? mode : 1; apply(); }
bool GlobalPrinter::printToFile() const { return m_toFile; }
QString GlobalPrinter::outputFile() const { return m_file; }
void GlobalPrinter::setPrintToFile(bool on, const QString &file)
{
    m_toFile = on;
    m_file = on ? file : QString();
    apply();
}

void GlobalPrinter::apply()
{
    QPrinter &p = *m_printer;
    if (m_toFile && !m_file.isEmpty()) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(m_file);
    } else {
        p.setOutputFileName(QString());
        p.setOutputFormat(QPrinter::NativeFormat);
        p.setPrinterName(m_device.isEmpty() ? QPrinterInfo::defaultPrinter().printerName() : m_device);
    }
    p.setCopyCount(m_copies);
    const QPageSize::PageSizeId id = m_paper ? ReportPaper::pageSizeId(m_paper) : QPageSize::Custom;
    p.setPageSize(id == QPageSize::Custom
                      ? QPageSize(QSizeF(m_paperSize.width() / 1000.0, m_paperSize.height() / 1000.0),
                                  QPageSize::Inch)
                      : QPageSize(id));
    p.setPageOrientation(m_landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    p.setPaperSource(QPrinter::PaperSource(qBound(0, m_bin, int(QPrinter::LastPaperSource))));
    p.setDuplex(duplexMode(m_duplex));
    p.setFullPage(true);
}

PrinterCapabilities GlobalPrinter::capabilities() const
{
    PrinterCapabilities caps;
    const QPrinterInfo info = m_device.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(m_device);
    if (info.isNull())
        return caps; // printing to a file: the usual settings, no duplex
    caps.paper = !info.supportedPageSizes().isEmpty();
    caps.paperWidth = caps.paperHeight = info.supportsCustomPageSizes();
    caps.duplex = info.supportedDuplexModes().size() > 1;
    return caps;
}

QByteArray GlobalPrinter::snapshot() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << SnapshotMagic << SnapshotVersion << m_device << qint32(m_copies) << qint32(m_paper) << m_paperSize
        << qint32(m_bin) << m_landscape << qint32(m_duplex) << m_toFile << m_file;
    return bytes;
}

bool GlobalPrinter::restore(const QByteArray &snapshot)
{
    QDataStream in(snapshot);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint16 version = 0;
    QString device, file;
    qint32 copies = 0, paper = 0, bin = 0, duplex = 0;
    QSize size;
    bool landscape = false, toFile = false;
    in >> magic >> version >> device >> copies >> paper >> size >> bin >> landscape >> duplex >> toFile >> file;
    if (in.status() != QDataStream::Ok || magic != SnapshotMagic || version != SnapshotVersion || !in.atEnd())
        return false;
    // A printer removed since the snapshot leaves the default one.
    m_device = device.isEmpty() || installedPrinters().contains(device) ? device : QString();
    m_copies = qMax(1, int(copies));
    m_paper = paper;
    m_paperSize = size.isValid() && !size.isEmpty() ? size : ReportPaper::size(paper);
    m_bin = bin;
    m_landscape = landscape;
    m_duplex = (duplex == 2 || duplex == 3) ? duplex : 1;
    m_toFile = toFile;
    m_file = toFile ? file : QString();
    apply();
    return true;
}

bool printPageImages(const QStringList &pages, QPrinter &printer, const QString &jobName)
{
    if (!jobName.isEmpty())
        printer.setDocName(jobName);
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    bool first = true;
    for (const QString &page : pages) {
        if (!first && !printer.newPage())
            return false;
        first = false;
        // The sheet, whatever the printer's margins: page images carry their own.
        const QRectF sheet = printer.pageLayout().fullRectPixels(printer.resolution());
        if (page.trimmed().isEmpty())
            painter.fillRect(sheet, Qt::white);
        else
            paintPage(page, painter, sheet);
    }
    return painter.end();
}
