#include "queryui.h"

#include <QApplication>

#include <cstdio>

QueryUi::~QueryUi() = default;

namespace {

// Without a host's interface: messages go to stderr, questions take their
// default button, descriptions are accepted as they are.
class StderrQueryUi : public QueryUi
{
public:
    void message(const QString &title, const QString &text, MessageIcon) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    }
    MessageAnswer question(const QString &title, const QString &text, MessageIcon, int,
                           MessageAnswer defaultButton) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        return defaultButton;
    }
    void halt(const QString &endText) override { std::fprintf(stderr, "%s\n", qPrintable(endText)); }
    void beginProgress(const QString &) override {}
    void endProgress() override {}
    bool editQueryDescription(bool, QString &) override { return true; }
};

StderrQueryUi g_stderr;
QueryUi *g_current = nullptr;

} // namespace

QueryUi &queryUi()
{
    if (g_current)
        return *g_current;
    // A widget program shows everything through its dialog service.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        return dialogQueryUi();
    return g_stderr;
}

void KVQW_SetQueryUi(QueryUi *ui) { g_current = ui; }
