#include "queryui.h"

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

StderrQueryUi g_default;
QueryUi *g_current = &g_default;

} // namespace

QueryUi &queryUi() { return *g_current; }

void KVQW_SetQueryUi(QueryUi *ui) { g_current = ui ? ui : &g_default; }
