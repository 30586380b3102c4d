/*
 * Hands out the installed interface, or the library's own when none is installed.
 */
#include "queryui.h"

QueryUi::~QueryUi() = default;

namespace {

QueryUi *g_current = nullptr;

} // namespace

QueryUi &queryUi() { return g_current ? *g_current : dialogQueryUi(); }

void KVQW_SetQueryUi(QueryUi *ui) { g_current = ui; }
