/*
 * Lays out and writes a banded report as a series of page drawings. A Report owns its bands and
 * controls; between open() and close(), each print() of a detail or totals band closes and opens
 * the break groups around it, placing group footers and headers, then the band itself, and then
 * adds its values into the running totals. place() turns the page when a band does not fit, and
 * startPage() and endPage() draw the page headers and footers and hand each finished drawing to
 * the page files. Text that runs past its box carries on over the following pages through
 * printRunOn(), and image controls copy another page's drawing records into a box, scaled.
 */
#include "report.h"

#include "textmeasure.h"

#include "runtime/binaryio.h"
#include "runtime/picture.h"
#include "runtime/textwidth.h"

#include <algorithm>
#include <cmath>

namespace {

// The report that target() hands out; setTarget() sets it, and the report's destructor clears it
// if it is still that report.
Report *g_target = nullptr;

// Where a box's caption stands on its top edge, and the blank left on each
// side of it (thousandths of an inch).
constexpr int BoxCaptionIndent = 100;
constexpr int BoxCaptionMargin = 40;

// Font metrics in logical units.
const TextMeasure &metricsFor(const Wmf::Font &font) { return TextMeasure::of(font); }

// Applies a picture to a text value; an empty picture, or one Picture::parse rejects, returns the
// value unchanged.
QString formatted(const QString &picture, const QString &value)
{
    if (picture.isEmpty())
        return value;
    const std::optional<Picture> p = Picture::parse(picture);
    return p ? p->format(value) : value;
}

// The same for numbers: without a usable picture the decimal's own toString() is shown.
QString formattedNumber(const QString &picture, const Decimal &value)
{
    const std::optional<Picture> p = picture.isEmpty() ? std::nullopt : Picture::parse(picture);
    return p ? p->format(value) : value.toString();
}

// The lines of `text` that fit `width`, broken at blanks where possible and
// inside a word that alone is wider, between whole characters as the user
// sees them (never between a letter and its accent, nor inside a pair of
// surrogates); a character wider than `width` stands whole on its line.
QStringList wrapped(const QString &text, int width, const TextMeasure &fm)
{
    QStringList lines;
    // A CR LF pair counts as one break, and each piece is wrapped on its own, so an empty piece
    // still yields one empty line.
    const QStringList paragraphs
        = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    for (const QString &para : paragraphs) {
        QString line;
        // Splits at single blanks: a run of blanks yields empty words, which keep their blanks
        // inside the line.
        const QStringList words = para.split(QLatin1Char(' '));
        for (const QString &word : words) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            // A word always goes onto an empty line, even a too-wide one, which the loop below
            // then breaks. E.g. if "aa bb" fits but "aa bb cc" does not, "aa bb" is kept and "cc"
            // begins the next line.
            if (fm.horizontalAdvance(candidate) <= width || line.isEmpty()) {
                line = candidate;
            } else {
                lines.append(line);
                line = word;
            }
            while (fm.horizontalAdvance(line) > width) {
                const qsizetype first = firstCharacterLength(line);
                // A line of one character cannot be cut, so it stays whole however wide it is.
                if (first >= line.size())
                    break;
                // Shortens from the end one code unit at a time until the front fits, stopping at
                // the first character, so each cut takes at least one whole character and the loop
                // always advances.
                qsizetype cut = line.size() - 1;
                while (cut > first && fm.horizontalAdvance(line.left(cut)) > width)
                    --cut;
                // Moves the cut back to a character boundary, but never below the first character.
                cut = qMax(first, wholeCharactersWithin(line, cut));
                lines.append(line.left(cut));
                line = line.mid(cut);
            }
        }
        // The last, partial line of each paragraph.
        lines.append(line);
    }
    return lines;
}

// The lengths of a layout as a page draws them: at a scale below 1 (a fixed
// layout fitted to a smaller sheet) every size, font and pen is that much
// smaller and every position that much nearer the sheet's clear margin, so
// what stood inside that margin stays inside it; at 1 each is drawn as it is.
struct Scaled
{
    double s = 1;
    // Scales a length, rounding to the nearest unit; e.g. at 0.5 a pen width of 10 becomes 5.
    int operator()(int v) const { return s == 1 ? v : int(std::lround(v * s)); }
    int at(int v) const
    {
        // Scales a position about the clear margin M: at 0.5, M + 1000 becomes M + 500, and M
        // itself stays where it is.
        return s == 1 ? v : ReportPaper::ClearMargin + int(std::lround((v - ReportPaper::ClearMargin) * s));
    }
    QPoint point(const QPoint &p) const { return {at(p.x()), at(p.y())}; }
    QRect rect(const QRect &r) const
    {
        // Scales both corners, taking the exclusive bottom-right so that width and height scale as
        // lengths, then steps back one unit for QRect's inclusive corner.
        return QRect(point(r.topLeft()), point(r.topLeft() + QPoint(r.width(), r.height())) - QPoint(1, 1));
    }
    Wmf::Font font(Wmf::Font f) const
    {
        // The scaled font is never less than 1 unit high.
        f.height = qMax(1, (*this)(f.height));
        return f;
    }
};

// Draws the lines of one text control on the page being filled, in the
// control's font at the page's scale; made once per control and page.
struct LinePen
{
    Wmf::Writer &w;
    const ReportControl &c;
    Scaled k;
    const TextMeasure &fm;      // in the layout's lengths
    const TextMeasure &drawnFm; // as drawn
    // Line advance from the unscaled font's spacing, rounded, at least 1; lines are laid out in
    // layout lengths and only their drawing is scaled.
    int lineHeight;

    // Selects the scaled font and the text colour on the writer, so a pen must be made before its
    // lines are drawn and after anything else has changed them.
    LinePen(Wmf::Writer &writer, const ReportControl &control, double scale)
        : w(writer)
        , c(control)
        , k{scale}
        , fm(metricsFor(control.font.toWmf()))
        , drawnFm(metricsFor(k.font(control.font.toWmf())))
        , lineHeight(qMax(1, int(fm.lineSpacing() + 0.5)))
    {
        w.setFont(k.font(c.font.toWmf()));
        w.setTextColor(c.font.color);
    }

    // Draws `text` as the line at `y` of the control at `r` (on the page),
    // cut where it passes its box's width or `clipBottom`.
    void draw(const QString &text, const QRect &r, int y, int clipBottom) const
    {
        const int width = int(fm.horizontalAdvance(text) + 0.5);
        int x = r.left();
        if (c.alignment == Alignment::Right)
            x = r.left() + r.width() - width;
        else if (c.alignment == Alignment::Center)
            x = r.left() + (r.width() - width) / 2;
        const bool overflows = r.width() > 0 && (x < r.left() || x + width > r.left() + r.width());
        const bool cutAtBottom = y + lineHeight > clipBottom;
        std::optional<QRect> clip;
        if (overflows || cutAtBottom)
            clip = QRect(r.left(), y, r.width() > 0 ? r.width() : width, qMin(lineHeight, clipBottom - y));
        if (clip)
            clip = k.rect(*clip);
        // Coordinates are scaled only here; the callback measures pieces in the drawn font, so the
        // writer's widths match what it draws.
        w.text(k.at(x), k.at(y), text, clip,
               [this](QStringView s) { return int(drawnFm.horizontalAdvance(s.toString()) + 0.5); });
    }
};

// Copies the drawing of a page image into another page, scaled into
// `target`: the image control of n-up sheets.
void copyPage(Wmf::Writer &writer, const Wmf::Document &doc, const QRect &target)
{
    const QRect src = doc.bounds;
    if (src.width() <= 0 || src.height() <= 0)
        return;
    // The x and y factors are independent, so the page is stretched to fill the target exactly. mx
    // and my map a source point and round it; e.g. with target left 100, source left 0 and sx 0.5,
    // x 300 maps to 250.
    const double sx = double(target.width()) / src.width();
    const double sy = double(target.height()) / src.height();
    auto mx = [&](int x) { return target.left() + int((x - src.left()) * sx + 0.5); };
    auto my = [&](int y) { return target.top() + int((y - src.top()) * sy + 0.5); };
    // Reads a signed 16-bit little-endian parameter, or 0 when the record is too short.
    auto s16 = [](const QByteArray &p, int at) { return p.size() >= at + 2 ? int(qint16(BinaryIo::le16(p, at))) : 0; };
    // The object table: a new object takes the lowest free slot.
    QList<std::pair<bool, std::optional<Wmf::Font>>> objects;
    // The current pen position in source coordinates, set by MoveTo and moved on by each LineTo.
    QPoint pos;
    // Each decoded text carries the index of its record; records are walked in order, so nextText
    // only ever moves forward.
    const QList<Wmf::Text> texts = Wmf::texts(doc);
    qsizetype nextText = 0;
    for (qsizetype index = 0; index < doc.records.size(); ++index) {
        const Wmf::Record &r = doc.records[index];
        const QByteArray &p = r.params;
        switch (r.function) {
        case Wmf::CreateFontIndirect:
        case Wmf::CreatePenIndirect:
        case Wmf::CreateBrushIndirect:
        case 0x00F7: // palette
        case 0x01F9: // pattern brush
        case 0x0142: // DIB pattern brush
        case 0x06FF: // region
        {
            // Every created object takes a slot, fonts with their settings and other objects with
            // none, so that the indexes later records select and delete stay in step.
            std::optional<Wmf::Font> f;
            if (r.function == Wmf::CreateFontIndirect && p.size() >= 18) {
                Wmf::Font font;
                // The height is taken as its absolute value and scaled by the vertical factor
                // only; the face is the Latin-1 bytes up to the first zero.
                font.height = qMax(1, int(qAbs(s16(p, 0)) * sy + 0.5));
                font.weight = s16(p, 8);
                font.italic = p[10];
                font.underline = p[11];
                font.strikeOut = p[12];
                const QByteArray face = p.mid(18);
                const qsizetype end = face.indexOf('\0');
                font.face = QString::fromLatin1(end < 0 ? face : face.left(end));
                f = font;
            }
            // E.g. with slots [used, free, used] the new object goes into slot 1; with no slot
            // free it is appended.
            qsizetype slot = 0;
            while (slot < objects.size() && objects[slot].first)
                ++slot;
            if (slot == objects.size())
                objects.append({true, f});
            else
                objects[slot] = {true, f};
            break;
        }
        case Wmf::DeleteObject: {
            const int i = s16(p, 0);
            if (i >= 0 && i < objects.size())
                objects[i] = {false, std::nullopt};
            break;
        }
        case Wmf::SelectObject: {
            const int i = s16(p, 0);
            // Only fonts are selected; other objects leave the writer's current pen and brush as
            // they are.
            if (i >= 0 && i < objects.size() && objects[i].second)
                writer.setFont(*objects[i].second);
            break;
        }
        case Wmf::SetTextColor:
            if (p.size() >= 3)
                writer.setTextColor((quint32(quint8(p[0])) << 16) | (quint32(quint8(p[1])) << 8) | quint8(p[2]));
            break;
        // The parameters hold y before x.
        case Wmf::MoveTo: pos = QPoint(s16(p, 2), s16(p, 0)); break;
        case Wmf::LineTo: {
            const QPoint to(s16(p, 2), s16(p, 0));
            writer.line(mx(pos.x()), my(pos.y()), mx(to.x()), my(to.y()));
            pos = to;
            break;
        }
        case Wmf::Rectangle: {
            // The parameters hold bottom, right, top and left. The corners are mapped, and the
            // size passed is the distance between them.
            const QRect rr(QPoint(mx(s16(p, 6)), my(s16(p, 4))), QPoint(mx(s16(p, 2)), my(s16(p, 0))));
            writer.rectangle(QRect(rr.topLeft(), QSize(rr.width() - 1, rr.height() - 1)));
            break;
        }
        case Wmf::ExtTextOut:
        case Wmf::TextOut: {
            // A text cut at its box on the page is cut at that box, scaled,
            // on the sheet too.
            std::optional<QRect> clip;
            // The clip rectangle follows the options word in the parameters; its right and bottom
            // are exclusive, hence the minus one.
            if (r.function == Wmf::ExtTextOut && p.size() >= 16 && (BinaryIo::le16(p, 6) & Wmf::EtoClipped))
                clip = QRect(QPoint(mx(s16(p, 8)), my(s16(p, 10))), QPoint(mx(s16(p, 12)) - 1, my(s16(p, 14)) - 1));
            while (nextText < texts.size() && texts[nextText].record < index)
                ++nextText;
            // A record with no decoded text draws nothing.
            if (nextText < texts.size() && texts[nextText].record == index)
                writer.text(mx(texts[nextText].x), my(texts[nextText].y), texts[nextText].text, clip);
            break;
        }
        default: break;
        }
    }
}

} // namespace

int reportTextWidth(const ReportFont &font, const QString &text)
{
    return int(std::ceil(metricsFor(font.toWmf()).horizontalAdvance(text)));
}

// The widest text the picture can produce, measured in this font; 0 when the picture does not
// parse.
int widestValueWidth(const QString &picture, const ReportFont &font)
{
    const std::optional<Picture> p = Picture::parse(picture);
    int widest = 0;
    for (const QString &text : p ? p->fullWidthTexts() : QStringList())
        widest = qMax(widest, reportTextWidth(font, text));
    return widest;
}

Wmf::Font ReportFont::toWmf() const
{
    Wmf::Font f;
    f.face = face;
    // Converts points to thousandths of an inch, rounded to the nearest unit: 12 pt gives (12000 +
    // 36) / 72 = 167.
    f.height = qMax(1, (points * 1000 + 36) / 72);
    f.weight = bold ? 700 : 400;
    f.italic = italic;
    f.underline = underline;
    return f;
}

QString ReportControl::currentText(int pageNumber) const
{
    switch (kind) {
    case ControlKind::String: return text;
    // A variable with no source shows an empty text put through the picture.
    case ControlKind::Variable: return formatted(picture, variable ? variable() : QString());
    // A text control shows its source's value, or its fixed text when it has no source, with no
    // picture applied.
    case ControlKind::Text: return variable ? variable() : text;
    case ControlKind::PageNumber: return formatted(picture, QString::number(pageNumber));
    case ControlKind::Total: {
        Decimal value = m_sum;
        // An average divides to at least two places, so a sum of 10 over 4 gives 2.5 to two
        // places; no count, or a failed division, gives zero.
        if (totalKind == TotalKind::Average) {
            const int places = qMax(m_sum.places(), 2);
            value = m_count ? m_sum.dividedBy(Decimal::fromInt(m_count), places).value_or(Decimal()) : Decimal();
        }
        return formattedNumber(picture, value);
    }
    case ControlKind::Box: return text;
    default: return QString();
    }
}

int ReportBand::height() const
{
    // A negative height means the band is as tall as its lowest control: controls at 0 with height
    // 200 and at 150 with height 100 make 250. A control with a negative height counts only its
    // top.
    if (rect.height() >= 0)
        return rect.height();
    int bottom = 0;
    for (const ReportControl *c : controls)
        bottom = qMax(bottom, c->rect.top() + qMax(0, c->rect.height()));
    return bottom;
}

Report::Report() = default;

Report::~Report()
{
    if (g_target == this)
        g_target = nullptr;
    clear();
}

void Report::clear()
{
    // Every band and control, nested ones included, is owned through m_bands and m_controls; m_top
    // only points into them.
    qDeleteAll(m_controls);
    qDeleteAll(m_bands);
    m_controls.clear();
    m_bands.clear();
    m_top.clear();
}

Report *Report::target() { return g_target; }

void Report::setTarget(Report *report) { g_target = report; }

void Report::setPaper(int code) { m_paper = code; }

void Report::setLandscape(bool on) { m_landscape = on; }

double Report::drawingScale() const
{
    // Compares the room inside the clear margins on the design sheet and on the actual sheet; e.g.
    // 7000 wide by design and 5250 available gives 0.75. The smaller ratio of the two keeps the
    // proportions, and the clamp never enlarges and never goes below 0.01. A design sheet with no
    // room inside is drawn at 1.
    const QSize inside = m_designSheet - 2 * QSize(ReportPaper::ClearMargin, ReportPaper::ClearMargin);
    if (inside.width() <= 0 || inside.height() <= 0)
        return 1;
    const QSize room = sheet() - 2 * QSize(ReportPaper::ClearMargin, ReportPaper::ClearMargin);
    return std::clamp(std::min(double(room.width()) / inside.width(), double(room.height()) / inside.height()), 0.01,
                      1.0);
}

QSize Report::sheet() const
{
    // An explicit sheet size wins over the paper code; landscape swaps width and height.
    const QSize s = m_sheetSize.isValid() && !m_sheetSize.isEmpty() ? m_sheetSize : ReportPaper::size(m_paper);
    return m_landscape ? s.transposed() : s;
}

ReportBand *Report::addBand(int number, BandKind kind, ReportBand *parent)
{
    auto *b = new ReportBand;
    // A number of 0, or one already taken, leaves the band unnumbered.
    b->number = (number != 0 && !band(number)) ? number : 0;
    b->kind = kind;
    b->parent = parent;
    // Page headers and footers sit at fixed page positions, a header at y 250 and a footer just
    // below the body; other bands are placed where they print. A height of -1 makes height()
    // follow the controls.
    if (kind == BandKind::PageHeader || kind == BandKind::PageFooter)
        b->rect = QRect(m_body.left(), kind == BandKind::PageHeader ? 250 : m_body.bottom() + 1, m_body.width(), -1);
    else
        b->rect = QRect(0, 0, m_body.width(), -1);
    (parent ? parent->children : m_top).append(b);
    m_bands.append(b);
    return b;
}

ReportControl *Report::addControl(int number, ControlKind kind, ReportBand *owner)
{
    // A control needs a band; without one nothing is made.
    if (!owner)
        return nullptr;
    auto *c = new ReportControl;
    // A number of 0, or one already taken, leaves the control unnumbered.
    c->number = (number != 0 && !control(number)) ? number : 0;
    c->kind = kind;
    // Each control starts with a copy of the report's current default font.
    c->font = defaultFont;
    c->band = owner;
    owner->controls.append(c);
    m_controls.append(c);
    return c;
}

ReportBand *Report::band(int number) const
{
    // 0 means unnumbered and never matches.
    if (number == 0)
        return nullptr;
    for (ReportBand *b : m_bands)
        if (b->number == number)
            return b;
    return nullptr;
}

ReportControl *Report::control(int number) const
{
    if (number == 0)
        return nullptr;
    for (ReportControl *c : m_controls)
        if (c->number == number)
            return c;
    return nullptr;
}

Result<> Report::open()
{
    // Drops earlier pages unless takePages() has already taken them.
    discardPages();
    m_files = std::make_unique<PageFiles>();
    if (!m_files->isValid()) {
        m_files.reset();
        return StoreError(StoreCode::FileSystemError,
                          QStringLiteral("The folder for the report's pages could not be made."));
    }
    m_writer.reset(); // made for the sheet as it is when the first page starts
    m_pageError = StoreError();
    m_isOpen = true;
    m_pageOpen = false;
    m_pageNumber = 0;
    m_openBreaks.clear();
    m_runOn.clear();
    m_runOnBottom = 0;
    // Clears every band's group state and every control's totals and snapshot, so the same report
    // can be run again from the start.
    for (ReportBand *b : m_bands) {
        b->m_open = false;
        b->m_value.clear();
    }
    for (ReportControl *c : m_controls) {
        c->m_sum = Decimal();
        c->m_count = 0;
        c->m_snapshot.clear();
    }
    return {};
}

QStringList Report::pages() const { return m_files ? m_files->files() : QStringList(); }

// Hands over the page files. Afterwards pages() is empty, and endPage() fails until open() makes
// new ones.
std::unique_ptr<PageFiles> Report::takePages() { return std::move(m_files); }

void Report::discardPages() { m_files.reset(); }

QList<ReportBand *> Report::breaksAround(ReportBand *band) const
{
    QList<ReportBand *> chain;
    // Outermost break first, since each enclosing break is put in front of the rest.
    for (ReportBand *p = band->parent; p; p = p->parent)
        if (p->kind == BandKind::Break)
            chain.prepend(p);
    return chain;
}

namespace {

// Keeps the last failure of the steps of one call.
void keepFailure(Result<> &outcome, Result<> step)
{
    // A success never clears an earlier failure; of two failures, the later one is kept.
    if (!step)
        outcome = std::move(step);
}

} // namespace

Result<> Report::print(int bandNumber) { return print(band(bandNumber)); }

Result<> Report::print(ReportBand *b)
{
    if (!m_isOpen)
        return StoreError(StoreCode::FileNotOpen);
    if (!b || (b->kind != BandKind::Detail && b->kind != BandKind::Totals))
        return StoreError(StoreCode::RecordNotFound);
    const QList<ReportBand *> chain = breaksAround(b);
    // Groups of structures this band is not inside close first.
    int keep = 0;
    // E.g. with open breaks [A, B] and this band inside [A, C], only A is kept and B's group
    // closes.
    while (keep < chain.size() && keep < m_openBreaks.size() && m_openBreaks[keep] == chain[keep])
        ++keep;
    Result<> outcome = closeGroups(keep);
    // Next, the outermost break that is not open or whose grouping value changed closes and
    // reopens, along with every break inside it. changed never passes keep, since only keep breaks
    // are still open.
    int changed = int(chain.size());
    for (int i = 0; i < chain.size(); ++i) {
        const QString value = chain[i]->groupBy ? chain[i]->groupBy() : QString();
        if (i >= m_openBreaks.size() || value != chain[i]->m_value) {
            changed = i;
            break;
        }
    }
    keepFailure(outcome, closeGroups(changed));
    // Opening a break records its new value and places its visible headers, outermost first.
    for (int i = changed; i < chain.size(); ++i) {
        ReportBand *br = chain[i];
        br->m_value = br->groupBy ? br->groupBy() : QString();
        br->m_open = true;
        m_openBreaks.append(br);
        for (ReportBand *child : br->children)
            if (child->kind == BandKind::GroupHeader && !child->hidden)
                keepFailure(outcome, place(child, false));
    }
    if (!b->hidden)
        keepFailure(outcome, place(b, false));
    // Totals take in this band's values after it is drawn. The snapshots then hold this record's
    // values for a footer that may close the group at the next print.
    tally(b);
    takeSnapshots();
    return outcome;
}

Result<> Report::closeGroups(int from)
{
    Result<> outcome;
    // Innermost first, so inner footers print before outer ones.
    for (int i = int(m_openBreaks.size()) - 1; i >= from; --i) {
        ReportBand *br = m_openBreaks[i];
        for (ReportBand *child : br->children) {
            if (child->kind != BandKind::GroupFooter || child->hidden)
                continue;
            keepFailure(outcome, place(child, true));
            if (child->newPageAfter)
                keepFailure(outcome, endPage());
        }
        // Totals that reset on this break are cleared only after its footers have shown them.
        for (ReportControl *c : m_controls) {
            if (c->kind == ControlKind::Total && c->resetBreak != 0 && c->resetBreak == br->number) {
                c->m_sum = Decimal();
                c->m_count = 0;
            }
        }
        br->m_open = false;
        m_openBreaks.removeAt(i);
    }
    return outcome;
}

void Report::tally(const ReportBand *b)
{
    for (ReportControl *c : m_controls) {
        if (c->kind != ControlKind::Total || !c->variable)
            continue;
        // With no bands named, a total counts every detail band except the one it sits in;
        // otherwise it counts only the named bands.
        const bool counts
            = c->tallyBands.isEmpty() ? b->kind == BandKind::Detail && c->band != b : c->tallyBands.contains(b->number);
        if (!counts)
            continue;
        // A value that does not parse adds zero but still counts, which lowers an average.
        const std::optional<Decimal> v = Decimal::parse(c->variable().trimmed());
        const Decimal value = v.value_or(Decimal());
        // A sum that would overflow stays as it was.
        if (const std::optional<Decimal> sum = c->m_sum.plus(value))
            c->m_sum = *sum;
        ++c->m_count;
    }
}

void Report::takeSnapshots()
{
    for (ReportControl *c : m_controls) {
        // Only variable and text controls in group footers need the previous record's value.
        if ((c->kind == ControlKind::Variable || c->kind == ControlKind::Text) && c->band
            && c->band->kind == BandKind::GroupFooter)
            c->m_snapshot = c->currentText(m_pageNumber);
    }
}

void Report::startPage()
{
    ++m_pageNumber;
    m_pageOpen = true;
    m_y = m_body.top();
    // The layout may turn the page after open() (the run-time builder does).
    if (!m_writer || m_writer->sheet() != sheet())
        m_writer = std::make_unique<Wmf::Writer>(sheet());
    // The scale follows the current sheet, so it can differ from page to page.
    m_drawScale = drawingScale();
    for (ReportBand *b : m_top)
        if (b->kind == BandKind::PageHeader && !b->hidden)
            drawBand(b, b->rect.topLeft(), sheet().height(), false);
}

Result<> Report::place(ReportBand *b, bool snapshot)
{
    const int h = b->height();
    if (!m_pageOpen)
        startPage();
    else if (m_y + h > m_body.top() + m_body.height() && m_y > m_body.top()) {
        if (Result<> ended = endPage(); !ended)
            return ended;
        startPage();
    }
    const int bottom = m_body.top() + m_body.height();
    // drawControl raises this past any run-on text drawn in this band.
    m_runOnBottom = 0;
    drawBand(b, QPoint(m_body.left() + b->rect.left(), m_y), bottom, snapshot);
    // The next band goes below this one or below its run-on text, but never past the body bottom;
    // e.g. with the body at 1000 and 8000 high, a 9500 band at the top leaves m_y at 9000.
    m_y = qMax(qMin(bottom, m_y + h), m_runOnBottom);
    // Lines left over go onto the following pages now.
    return printRunOn();
}

Result<> Report::endPage()
{
    // With no open page there is nothing to finish, so a second call returns success without
    // writing.
    if (!m_isOpen || !m_pageOpen)
        return {};
    for (ReportBand *b : m_top)
        if (b->kind == BandKind::PageFooter && !b->hidden)
            drawBand(b, b->rect.topLeft(), sheet().height(), false);
    m_pageOpen = false;
    // The page counts as ended even if writing fails; the error is kept in m_pageError as well.
    const QByteArray bytes = m_writer->finish();
    const Result<QString> name
        = m_files ? m_files->write(bytes) : Result<QString>(StoreError(StoreCode::FileSystemError));
    if (!name) {
        m_pageError = StoreError(StoreCode::FileSystemError, name.error().detail.isEmpty()
                                                                 ? QStringLiteral("The page could not be written.")
                                                                 : name.error().detail);
        return m_pageError;
    }
    if (onPage)
        onPage(*name);
    return {};
}

Result<> Report::close()
{
    if (!m_isOpen)
        return StoreError(StoreCode::FileNotOpen);
    // Every group closes first, so its footers come before the totals bands, which print in tree
    // order, parents before children.
    Result<> outcome = closeGroups(0);
    QList<ReportBand *> all;
    for (ReportBand *b : m_top)
        collect(b, &all);
    for (ReportBand *b : all)
        if (b->kind == BandKind::Totals && !b->hidden)
            keepFailure(outcome, place(b, false));
    // The report is marked closed even when a step failed.
    keepFailure(outcome, endPage());
    m_isOpen = false;
    return outcome;
}

void Report::collect(ReportBand *b, QList<ReportBand *> *out) const
{
    out->append(b);
    for (ReportBand *c : b->children)
        collect(c, out);
}

void Report::drawBand(ReportBand *b, QPoint origin, int clipBottom, bool snapshot)
{
    for (const ReportControl *c : b->controls)
        if (!c->hidden)
            drawControl(c, origin, clipBottom, snapshot);
}

void Report::drawControl(const ReportControl *c, QPoint origin, int clipBottom, bool snapshot)
{
    Wmf::Writer &w = *m_writer;
    const QRect r = c->rect.translated(origin);
    // A control that starts at or below the clip is left out entirely.
    if (r.top() >= clipBottom)
        return;
    // Laid out in the layout's lengths, drawn at the page's scale.
    const Scaled k{m_drawScale};
    const Wmf::Font font = c->font.toWmf();
    switch (c->kind) {
    case ControlKind::Line: {
        // The line runs from the top left by the control's width and height, and its lower end is
        // held at clipBottom.
        w.setPen(c->font.color, k(10));
        const int y2 = qMin(clipBottom, r.top() + qMax(0, c->rect.height()));
        w.line(k.at(r.left()), k.at(r.top()), k.at(r.left() + c->rect.width()), k.at(y2));
        return;
    }
    case ControlKind::Box: {
        QRect box = r;
        // A box cut by the page bottom ends one unit above it.
        box.setBottom(qMin(box.bottom(), clipBottom - 1));
        if (c->text.isEmpty()) {
            w.setPen(c->font.color, k(10));
            w.setBrush(0xFFFFFF, c->transparent);
            w.rectangle(k.rect(box));
            return;
        }
        // A captioned box is drawn as a group box is: its caption sits on
        // the top edge, the edge breaks behind it, and the caption stands
        // on blank paper, so no line under it runs through its letters.
        const TextMeasure &fm = metricsFor(font);
        const int captionLeft = r.left() + BoxCaptionIndent;
        // The caption's vertical middle sits on the top edge.
        const int captionTop = r.top() - int(fm.height() / 2);
        const QRect blank(captionLeft - BoxCaptionMargin, captionTop,
                          int(fm.horizontalAdvance(c->text) + 0.5) + 2 * BoxCaptionMargin, int(fm.height() + 0.5));
        // The box gets a white fill first unless it is transparent, and the blank behind the
        // caption is always filled white.
        w.setPen(0, 0, 5);
        w.setBrush(0xFFFFFF, false);
        if (!c->transparent)
            w.rectangle(k.rect(box));
        w.rectangle(k.rect(blank));
        w.setPen(c->font.color, k(10));
        // The outline starts at the gap's right end and goes round the box to the gap's left end,
        // leaving the top edge open behind the caption; both ends are held within the box's width.
        const QPoint gapEnd(qMin(blank.right(), box.right()), box.top());
        const QPoint gapStart(qMax(blank.left(), box.left()), box.top());
        QList<QPoint> edge{gapEnd, box.topRight(), box.bottomRight(), box.bottomLeft(), box.topLeft(), gapStart};
        for (QPoint &p : edge)
            p = k.point(p);
        w.polyline(edge);
        w.setFont(k.font(font));
        w.setTextColor(c->font.color);
        w.text(k.at(captionLeft), k.at(captionTop), c->text);
        return;
    }
    case ControlKind::Image: {
        Wmf::Document read;
        // Uses the loaded picture when there is one; otherwise it reads the file named by the text
        // each time the control is drawn.
        const Wmf::Document &doc = c->image ? *c->image : (read = Wmf::readFile(c->text));
        if (!doc.records.isEmpty())
            copyPage(w, doc, k.rect(r));
        return;
    }
    default: break;
    }
    // In group footers, variables show the snapshot taken after the group's last record.
    const QString shown = snapshot && (c->kind == ControlKind::Variable || c->kind == ControlKind::Text)
                              ? c->m_snapshot
                              : c->currentText(m_pageNumber);
    if (shown.isEmpty())
        return;
    const LinePen pen(w, *c, m_drawScale);
    // A box with no height lets its text reach clipBottom.
    const int boxBottom = c->rect.height() > 0 ? qMin(clipBottom, r.top() + c->rect.height()) : clipBottom;
    // Only text controls wrap; others draw their text as one line, cut at the box.
    QStringList lines = c->kind == ControlKind::Text ? wrapped(shown, r.width(), pen.fm) : QStringList{shown};
    // A run-on text goes on below its box, down to the bottom of the body;
    // empty lines at its end take no room.
    const bool runOn = c->kind == ControlKind::Text && c->runOn && c->band && c->band->kind != BandKind::PageHeader
                       && c->band->kind != BandKind::PageFooter;
    if (runOn)
        while (!lines.isEmpty() && lines.constLast().trimmed().isEmpty())
            lines.removeLast();
    // Run-on text may fill the space down to the body bottom, and the rest queues for the next
    // pages.
    const int textBottom = runOn ? clipBottom : boxBottom;
    int y = r.top();
    qsizetype drawn = 0;
    for (; drawn < lines.size(); ++drawn) {
        if (c->kind == ControlKind::Text && y + pen.lineHeight > textBottom)
            break; // wrapped text ends at the bottom of its box
        if (y >= clipBottom)
            break;
        pen.draw(lines.at(drawn), r, y, clipBottom);
        y += pen.lineHeight;
    }
    if (runOn) {
        // Records how far run-on text reached, so that place() moves the next band below it.
        m_runOnBottom = qMax(m_runOnBottom, qMin(clipBottom, y));
        if (drawn < lines.size())
            m_runOn.append({c, r, lines.mid(drawn)});
    }
}

Result<> Report::printRunOn()
{
    if (m_runOn.isEmpty())
        return {};
    const int bottom = m_body.top() + m_body.height();
    while (!m_runOn.isEmpty()) {
        // Takes the whole queue, so lines still left after this round queue again for another
        // page.
        const QList<RunOn> pending = std::exchange(m_runOn, {});
        if (Result<> ended = endPage(); !ended)
            return ended;
        startPage();
        for (const RunOn &run : pending) {
            const LinePen pen(*m_writer, *run.control, m_drawScale);
            QRect r = run.rect;
            // The text continues at the top of the body, in the same horizontal place.
            r.moveTop(m_body.top());
            int y = r.top();
            qsizetype drawn = 0;
            // A line a page at least, however tall, so that the text moves on.
            for (; drawn < run.lines.size() && (drawn == 0 || y + pen.lineHeight <= bottom); ++drawn) {
                pen.draw(run.lines.at(drawn), r, y, bottom);
                y += pen.lineHeight;
            }
            if (drawn < run.lines.size())
                m_runOn.append({run.control, run.rect, run.lines.mid(drawn)});
        }
    }
    // The pages the lines went on are theirs: what follows starts a new one.
    m_y = bottom;
    return {};
}
