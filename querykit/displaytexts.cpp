#include "displaytexts.h"

#include "querykit.h"
#include "runtime/record.h" // clipped

#include <QHash>

#include <algorithm>
#include <array>

namespace {

constexpr int Byte = 0;

constexpr std::array<DisplayTextSlot, 124> kTable{{
    // operator names, by operation code
    {1, 30},
    {2, 30},
    {3, 30},
    {4, 30},
    {5, 30},
    {6, 30},
    {7, 30},
    {8, 30},
    {9, 30},
    {10, 30},
    {11, 30},
    {12, 30},
    // wizard messages: title, text
    {31, 40},
    {32, 150},
    {33, 40},
    {34, 200},
    {35, 40},
    {36, 70},
    {37, 40},
    {38, 350},
    {39, 40},
    {40, 150},
    {41, 40},
    {42, 70},
    // wizard fonts: face, size
    {71, 60},
    {72, Byte},
    {73, 60},
    {74, Byte},
    {75, 60},
    {76, Byte},
    {77, 60},
    {78, Byte},
    {79, 60},
    {80, Byte},
    // help keyword, then each button's status-line message, tooltip, caption
    {100, 60},
    {101, 60},
    {102, 35},
    {103, 15},
    {104, 60},
    {105, 35},
    {106, 15},
    {107, 60},
    {108, 35},
    {109, 15},
    {110, 60},
    {111, 35},
    {112, 15},
    {113, 60},
    {114, 35},
    {115, 15},
    {116, 60},
    {117, 35},
    {118, 15},
    {119, 60},
    {120, 35},
    {121, 15},
    {122, 60},
    {123, 35},
    {124, 15},
    {125, 60},
    {126, 35},
    {127, 15},
    // wizard pages
    {151, 26},
    {152, 26},
    {153, 26},
    {154, 30},
    {155, 70},
    {156, 70},
    {157, 50},
    {158, 30},
    {159, 40},
    {160, 30},
    {161, 70, 40},
    {162, 70, 40},
    {163, 60},
    {164, 30},
    {165, 30},
    {166, 50},
    {167, 40},
    {168, 70},
    {169, 30},
    {170, 120},
    {171, 30},
    // saved-query list
    {200, 60},
    {201, 40},
    {202, 60},
    {203, 50},
    {204, 25},
    {205, 15},
    {206, 50},
    {207, 25},
    {208, 15},
    {209, 50},
    {210, 25},
    {211, 15},
    {212, 50},
    {213, 25},
    {214, 15},
    {215, 50},
    {216, 25},
    {217, 15},
    {218, 60},
    {219, Byte},
    {220, 40},
    {221, 250},
    // description form
    {230, 60},
    {231, 120},
    {232, 120},
    {233, 40},
    {234, 40},
    {235, 40},
    {236, 30},
    {237, 50},
    {238, 25},
    {239, 15},
    {240, 50},
    {241, 25},
    {242, 15},
    {243, 60},
    {244, Byte},
    // progress texts and the fixed entries of the query list
    {300, 70},
    {301, 70},
    {302, 60},
    {303, 60},
}};

struct TextState
{
    QHash<int, QString> texts;       // cut to width, clipped
    QHash<int, QString> secondLines; // ids 161, 162
    QHash<int, quint8> fontSizes;
};

TextState &state()
{
    static TextState s;
    return s;
}

const DisplayTextSlot *findSlot(int id)
{
    auto it
        = std::lower_bound(kTable.begin(), kTable.end(), id, [](const DisplayTextSlot &s, int v) { return s.id < v; });
    return it != kTable.end() && it->id == id ? &*it : nullptr;
}

QString cut(QStringView text, int width) { return clipped(text.left(width)); }

// A size text as a number, kept to its low eight bits as a BYTE would; a
// text that is no number gives 0 (the designed size).
quint8 fontSizeOf(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    qint64 n = t.toLongLong(&ok);
    if (!ok) {
        const double d = t.toDouble(&ok);
        if (!ok || d > 1e15 || d < -1e15)
            return 0;
        n = qint64(d);
    }
    return quint8(n & 0xFF);
}

} // namespace

std::span<const DisplayTextSlot> displayTextTable() { return kTable; }

void KV_SETQWDISPLAYTEXT(qint32 TextId, const QString &DisplayText)
{
    const DisplayTextSlot *slot = findSlot(TextId);
    if (!slot)
        return; // not one of the library's texts: ignored without a message
    TextState &s = state();
    if (slot->width == Byte) {
        s.fontSizes[TextId] = fontSizeOf(DisplayText);
    } else if (slot->secondWidth > 0) {
        const qsizetype bar = DisplayText.indexOf(u'|');
        const QStringView all(DisplayText);
        s.texts[TextId] = cut(bar < 0 ? all : all.left(bar), slot->width);
        s.secondLines[TextId] = bar < 0 ? QString() : cut(all.mid(bar + 1), slot->secondWidth);
    } else {
        s.texts[TextId] = cut(DisplayText, slot->width);
    }
}

QString displayText(int id) { return state().texts.value(id); }

QString displayTextSecondLine(int id) { return state().secondLines.value(id); }

quint8 displayFontSize(int id) { return state().fontSizes.value(id, 0); }

QString operatorName(int code) { return code >= 1 && code <= 12 ? displayText(code) : QString(); }

void clearDisplayTexts() { state() = TextState(); }
