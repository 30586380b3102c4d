#include "dbasecodepage.h"

#include "dbaseformat.h"
#include "regularfile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

struct Driver
{
    quint8 byte;
    int page;
};

// The language drivers of dBase and FoxPro tables and the code page of each;
// 0x57 (the writer's ANSI page) is told apart.
constexpr Driver Drivers[] = {
    {0x01, 437},  {0x02, 850},  {0x03, 1252},  {0x04, 10000}, {0x08, 865},   {0x09, 437},  {0x0A, 850},  {0x0B, 437},
    {0x0D, 437},  {0x0E, 850},  {0x0F, 437},   {0x10, 850},   {0x11, 437},   {0x12, 850},  {0x13, 932},  {0x14, 850},
    {0x15, 437},  {0x16, 850},  {0x17, 865},   {0x18, 437},   {0x19, 437},   {0x1A, 850},  {0x1B, 437},  {0x1C, 863},
    {0x1D, 850},  {0x1F, 852},  {0x22, 852},   {0x23, 852},   {0x24, 860},   {0x25, 850},  {0x26, 866},  {0x37, 850},
    {0x40, 852},  {0x4D, 936},  {0x4E, 949},   {0x4F, 950},   {0x50, 874},   {0x58, 1252}, {0x59, 1252}, {0x64, 852},
    {0x65, 866},  {0x66, 865},  {0x67, 861},   {0x68, 895},   {0x69, 620},   {0x6A, 737},  {0x6B, 857},  {0x6C, 863},
    {0x78, 950},  {0x79, 949},  {0x7A, 936},   {0x7B, 932},   {0x7C, 874},   {0x7D, 1255}, {0x7E, 1256}, {0x86, 737},
    {0x87, 852},  {0x88, 857},  {0x96, 10007}, {0x97, 10029}, {0x98, 10006}, {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254},
    {0xCB, 1253}, {0xCC, 1257},
};

// The driver a writer marks for a page: of the several that name it, the
// one other programs write.
constexpr Driver Marks[] = {
    {0x01, 437},  {0x02, 850},  {0x03, 1252}, {0x64, 852},  {0x65, 866},  {0x66, 865},  {0x67, 861},
    {0x6A, 737},  {0x6B, 857},  {0x6C, 863},  {0x24, 860},  {0x7C, 874},  {0x7D, 1255}, {0x7E, 1256},
    {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254}, {0xCB, 1253}, {0xCC, 1257},
};

// The drivers of Marks that common readers do not know (GDAL reads the text
// of 0x7D, Windows-1255, and 0x7E, Windows-1256, as bytes).
constexpr quint8 LittleKnownMarks[] = {0x7D, 0x7E};

DBase::Declaration pageDeclaration(int page, const QString &what)
{
    if (!CodePage::isKnown(page))
        return {DBase::Declaration::Kind::Unknown, page, what};
    return {DBase::Declaration::Kind::Page, page, what};
}

// The digits that make up all of `text`, as a number; nullopt when there
// are none or anything else.
std::optional<int> number(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 6)
        return std::nullopt;
    int n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// `text` without `prefix` and one separator after it; nullopt when it does
// not begin with the prefix.
std::optional<QByteArrayView> after(QByteArrayView text, QByteArrayView prefix)
{
    if (!text.startsWith(prefix))
        return std::nullopt;
    text = text.sliced(prefix.size());
    if (!text.isEmpty() && (text.front() == ' ' || text.front() == '-' || text.front() == '_'))
        text = text.sliced(1);
    return text;
}

} // namespace

namespace DBase {

Declaration languageDriverDeclaration(quint8 driver)
{
    if (driver == LanguageDriverNone)
        return {};
    const QString byte = QStringLiteral("0x") + QString::number(driver, 16).toUpper().rightJustified(2, u'0');
    if (driver == LanguageDriverAnsi)
        return {Declaration::Kind::Ansi, 0, QStringLiteral("ANSI (language driver %1)").arg(byte)};
    for (const Driver &d : Drivers)
        if (d.byte == driver)
            return pageDeclaration(d.page, QStringLiteral("code page %1 (language driver %2)").arg(d.page).arg(byte));
    // A byte that names no driver declares nothing, as 0x00 does: other
    // writers put what they please there (0xF0 before UTF-8 text).
    return {};
}

Declaration codePageFileDeclaration(QByteArrayView contents)
{
    if (contents.startsWith(CodePage::Utf8Bom))
        contents = contents.sliced(sizeof CodePage::Utf8Bom - 1);
    const qsizetype lineEnd = contents.indexOf('\n');
    const QByteArray line = (lineEnd < 0 ? contents : contents.first(lineEnd)).trimmed().toByteArray();
    if (line.isEmpty())
        return {};
    const QString what = u'"' + QString::fromUtf8(line.left(40)) + u'"';
    const QByteArray text = line.toUpper();
    if (text == "UTF-8" || text == "UTF8")
        return {Declaration::Kind::Page, CodePage::Utf8, what};
    if (text == "ANSI")
        return {Declaration::Kind::Ansi, 0, what};
    if (text == "OEM")
        return {Declaration::Kind::Oem, 0, what};
    const QByteArrayView iso = after(text, "ISO").value_or(QByteArrayView(text));
    if (const auto part = after(iso, "8859")) {
        const auto n = number(*part);
        return n && *n >= 1 && *n <= 16 ? pageDeclaration(CodePage::Iso8859 + *n, what)
                                        : Declaration{Declaration::Kind::Unknown, 0, what};
    }
    for (const char *prefix : {"WINDOWS", "ANSI", "OEM", "CP", "IBM", "DOS", ""}) {
        if (const auto digits = after(text, prefix))
            if (const auto n = number(*digits))
                return pageDeclaration(*n, what);
    }
    return {Declaration::Kind::Unknown, 0, what};
}

Declaration tableDeclaration(const QString &tablePath, quint8 languageDriver)
{
    const QString path = codePageFilePath(tablePath);
    if (path.isEmpty())
        return languageDriverDeclaration(languageDriver);
    const QString name = QFileInfo(path).fileName();
    // Beside the user's table anything may stand under its name: a named
    // pipe or a device is refused without waiting on it.
    QFile file;
    if (const ::Result<> opened = openRegularFile(file, path); !opened) {
        const QString why = opened.detail.startsWith(path)
                                ? opened.detail
                                : QStringLiteral("%1 cannot be read: %2").arg(path, opened.detail);
        return {Declaration::Kind::Unreadable, 0, why};
    }
    // One short line; what lies beyond it says nothing.
    Declaration d = codePageFileDeclaration(file.read(256));
    if (d.kind == Declaration::Kind::None)
        return languageDriverDeclaration(languageDriver);
    d.what = QStringLiteral("%1 (in %2)").arg(d.what, name);
    return d;
}

std::optional<int> readingPage(const Declaration &declaration, CodePage::Set choice)
{
    switch (declaration.kind) {
    case Declaration::Kind::None: return CodePage::codePage(choice);
    case Declaration::Kind::Ansi: return CodePage::codePage(CodePage::Set::Ansi);
    case Declaration::Kind::Oem: return CodePage::codePage(CodePage::Set::Oem);
    case Declaration::Kind::Page: return declaration.page;
    case Declaration::Kind::Unknown:
    case Declaration::Kind::Unreadable: break;
    }
    return std::nullopt;
}

quint8 languageDriverFor(int page)
{
    for (const Driver &d : Marks)
        if (d.page == page)
            return d.byte;
    return LanguageDriverNone;
}

bool needsCodePageFile(int page)
{
    const quint8 driver = languageDriverFor(page);
    return driver == LanguageDriverNone
           || std::find(std::begin(LittleKnownMarks), std::end(LittleKnownMarks), driver) != std::end(LittleKnownMarks);
}

QByteArray codePageFileText(int page)
{
    if (page == CodePage::Utf8)
        return "UTF-8";
    if (page > CodePage::Iso8859 && page <= CodePage::Iso8859 + 16)
        return "8859-" + QByteArray::number(page - CodePage::Iso8859);
    return QByteArray::number(page);
}

} // namespace DBase
